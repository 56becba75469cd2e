// Pixel replication of motion fields, run for every pyramid level of every frame.

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "iImageR.h"

namespace {

// args: big rows, big columns, threads (0: default), scalar path (1) or packed (0).
void BM_ExpandMotionHaarTo(benchmark::State& state) {
  const long nvBig = state.range(0);
  const long nhBig = state.range(1);
  bench::UseKernelPaths(state.range(3) != 0, state.range(2));
  iImageR small((nvBig + 1) / 2, (nhBig + 1) / 2, iClear::No);
  for (size_t i = 0; i < small.Size(); ++i) small.Data()[i] = static_cast<RealDat>(i % 97) * 0.25f;
  iImageR big(nvBig, nhBig, iClear::Yes);
  for (auto _ : state) {
    big.ExpandMotionHaarTo(small, nvBig, nhBig);
    benchmark::DoNotOptimize(big.Data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(big.Size()) *
                          static_cast<int64_t>(sizeof(RealDat)));
  bench::RestoreKernelPaths();
}

BENCHMARK(BM_ExpandMotionHaarTo)
    ->ArgNames({"nv", "nh", "threads", "scalar"})
    ->Args({720, 1280, 1, 1})
    ->Args({720, 1280, 1, 0})
    ->Args({720, 1280, 0, 0})
    ->Args({1080, 1920, 1, 1})
    ->Args({1080, 1920, 1, 0})
    ->Args({1080, 1920, 0, 0})
    ->UseRealTime();

}  // namespace
