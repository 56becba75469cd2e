// The per-frame kernels of the motion estimator: the Haar pyramid (every level from the
// frame down, into level images that keep their sizes from frame to frame), the 3-tap
// smoothing FiltFast, the per-pixel tent filter FiltLocal (half-widths up to 6, edge
// repeated, as the Horn & Schunck solver calls it) and the structure mask, at the common
// HD frame sizes. The scalar and one-thread runs show what the packed loops and the row
// threads each bring.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BenchSupport.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iVectorR.h"

namespace {

// Half-widths 0..6 in smooth patches, as the blur maps of the solver look.
iImageUC BlurMap(long nv, long nh, int phase) {
  iImageUC map(nv, nh, iClear::No);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h)
      map.Rows()[v][h] =
          static_cast<unsigned char>(3.5 + 3.49 * std::sin((v + phase) * 0.02) * std::cos(h * 0.015));
  return map;
}

// Levels of the estimator's pyramid: halve the smaller side until it falls below 4.
long PyramidLevels(long nv, long nh) {
  long b = std::min(nv, nh);
  for (long k = 1; k <= 10; ++k) {
    b /= 2;
    if (b < 4) return k;
  }
  return 10;
}

void BM_HaarPyramid(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  const iImageR frame = bench::TexturedFrame(nv, nh);
  std::vector<iImageR> levels(static_cast<size_t>(PyramidLevels(nv, nh)));
  bench::TimeInMode(state, nv, nh, [&] {
    levels[1].ReduceHaar(frame);
    for (size_t i = 2; i < levels.size(); ++i) levels[i].ReduceHaar(levels[i - 1]);
    benchmark::DoNotOptimize(levels.back().Data());
  });
}

void BM_FiltFast(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  iImageR image = bench::TexturedFrame(nv, nh);
  const iVectorR mask("0.25, 0.5, 0.25");
  bench::TimeInMode(state, nv, nh, [&] {
    image.FiltFast(mask);
    benchmark::DoNotOptimize(image.Data());
  });
}

void BM_FiltLocal(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  iImageR image = bench::TexturedFrame(nv, nh);
  const iImageUC mapV = BlurMap(nv, nh, 0);
  const iImageUC mapH = BlurMap(nv, nh, 40);
  bench::TimeInMode(state, nv, nh, [&] {
    image.FiltLocal(mapV, mapH, false, 6);
    benchmark::DoNotOptimize(image.Data());
  });
}

void BM_StructureMask(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  const iImageR frame = bench::TexturedFrame(nv, nh);
  iImageUC S;
  bench::TimeInMode(state, nv, nh, [&] {
    frame.GetStructureMask(S);
    benchmark::DoNotOptimize(S.Data());
  });
}

void Sizes(benchmark::internal::Benchmark* b) {
  bench::ModeArgs(b, {{720, 1280}, {1080, 1920}}, {"rows", "cols", "mode"});
}

}  // namespace

BENCHMARK(BM_HaarPyramid)->Apply(Sizes);
BENCHMARK(BM_FiltFast)->Apply(Sizes);
BENCHMARK(BM_FiltLocal)->Apply(Sizes);
BENCHMARK(BM_StructureMask)->Apply(Sizes);
