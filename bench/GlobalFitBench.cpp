// The global motion fit of one frame pair, on motion fields of the sizes the estimator
// fits at (its output level of 720x576 and 1280x720 frames), with a quarter of bad
// vectors. The one-thread runs show what the parallel trials bring.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>

#include "BenchSupport.h"
#include "GlobalFit.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"

namespace {

struct Field {
  iImageR Dv;
  iImageR Dh;
  iImageUC valid;
};

// Pan, 1% zoom and a small rotation with noise, random vectors on a quarter of the
// pixels and about 10% of the pixels masked out.
Field MakeField(long nv, long nh) {
  Field f{iImageR(nv, nh, iClear::Yes), iImageR(nv, nh, iClear::Yes), iImageUC(nv, nh, iClear::Yes)};
  uint32_t noise = bench::kNoiseSeed;
  auto unit = [&noise] { return static_cast<double>(bench::NextNoise(noise) >> 8) / 16777216.0; };
  for (long i = 0; i < nv; ++i) {
    for (long j = 0; j < nh; ++j) {
      const double x = i - (nv - 1) * 0.5;
      const double y = j - (nh - 1) * 0.5;
      double dv = 2.0 + 0.01 * x - 0.005 * y + (unit() - 0.5) * 0.2;
      double dh = -1.0 + 0.005 * x + 0.01 * y + (unit() - 0.5) * 0.2;
      if (unit() < 0.25) {
        dv = (unit() - 0.5) * 30;
        dh = (unit() - 0.5) * 30;
      }
      f.Dv.Rows()[i][j] = static_cast<RealDat>(dv);
      f.Dh.Rows()[i][j] = static_cast<RealDat>(dh);
      f.valid.Rows()[i][j] = unit() < 0.9 ? 1 : 0;
    }
  }
  return f;
}

// Arguments: nv, nh, model type, threads (0 = default).
void BM_GlobalFit(benchmark::State& state) {
  const long nv = state.range(0);
  const long nh = state.range(1);
  const long type = state.range(2);
  bench::UseKernelPaths(false, state.range(3));
  const Field f = MakeField(nv, nh);
  for (auto _ : state) {
    iGlobalTrafo T(type);
    EstPanZoomRotwPolygon(T, f.Dv, f.Dh, f.valid, 0.2f);
    benchmark::DoNotOptimize(T);
  }
  bench::RestoreKernelPaths();
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"nv", "nh", "type", "threads"});
  for (long threads : {0L, 1L}) {
    for (const auto& s :
         {std::pair<long, long>{144, 180}, {288, 360}, {576, 720}, {180, 320}, {360, 640}, {720, 1280}}) {
      b->Args({s.first, s.second, 0, threads});
    }
    b->Args({288, 360, 1, threads});
    b->Args({288, 360, 2, threads});
    // Long thin fields (the output level of 8192x2 and 16384x2 frames): time grows with the
    // length, not with its square.
    b->Args({1, 4096, 0, threads});
    b->Args({1, 8192, 0, threads});
  }
}

BENCHMARK(BM_GlobalFit)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace
