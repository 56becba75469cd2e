// The per-frame warp of the stabilizer: bicubic global backward warp (MoveBackGlobalBorderCubic) by
// a small rotation and zoom, all borders 0, at the common HD frame sizes. The scalar and
// one-thread runs show what the packed loop and the row threads each bring.

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"

namespace {

// The bicubic warp runs in every mode; the bilinear one has no packed loop and runs on the
// default threads.
template <bool kCubic>
void TimeWarp(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  const iImageR src = bench::TexturedFrame(nv, nh);
  const iGlobalTrafo T = bench::TypicalCorrection();
  iImageR out;
  iImageUC S;
  if constexpr (kCubic) {
    bench::TimeInMode(state, nv, nh, [&] {
      out.MoveBackGlobalBorderCubic(S, &src, T, 0, 0, 0, 0);
      benchmark::DoNotOptimize(out.Data());
      benchmark::DoNotOptimize(S.Data());
    });
  } else {
    state.SetLabel("threads (no packed loop)");
    for (auto _ : state) {
      out.MoveBackGlobalBorder(S, &src, T, 0, 0, 0, 0);
      benchmark::DoNotOptimize(out.Data());
    }
    bench::CountPixels(state, nv, nh);
  }
}

void BM_WarpCubic(benchmark::State& state) {
  TimeWarp<true>(state);
}

void BM_WarpBilinear(benchmark::State& state) {
  TimeWarp<false>(state);
}

void CubicArgs(benchmark::internal::Benchmark* b) {
  bench::ModeArgs(b, {{720, 1280}, {1080, 1920}}, {"nv", "nh", "mode"});
}

void BilinearArgs(benchmark::internal::Benchmark* b) {
  b->Args({720, 1280});
  b->Args({1080, 1920});
  b->ArgNames({"nv", "nh"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_WarpCubic)->Apply(CubicArgs);
BENCHMARK(BM_WarpBilinear)->Apply(BilinearArgs);

}  // namespace
