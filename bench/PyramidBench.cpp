// The per-frame kernels of the motion estimator: the Haar pyramid (every level from the
// frame down, into level images that keep their sizes from frame to frame), the 3-tap
// smoothing FiltFast, the per-pixel tent filter FiltLocal (half-widths up to 6, edge
// repeated, as the Horn & Schunck solver calls it) and the structure mask, at the common
// HD frame sizes. The scalar and one-thread runs show what the packed loops and the row
// threads each bring.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "CpuDispatch.h"
#include "Parallel.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iVectorR.h"

namespace {

enum Mode : int64_t { kDefault = 0, kScalar = 1, kOneThread = 2, kScalarOneThread = 3 };

// A smooth picture with some fine texture, values in 0..255.
iImageR Frame(long nv, long nh) {
  iImageR img(nv, nh, iClear::No);
  uint32_t state = 12345;
  for (long v = 0; v < nv; ++v) {
    for (long h = 0; h < nh; ++h) {
      state = state * 1664525u + 1013904223u;
      const double smooth = 128.0 + 60.0 * std::sin(v * 0.05) * std::cos(h * 0.03);
      img.Rows()[v][h] = static_cast<RealDat>(smooth + static_cast<double>(state >> 24) / 8.0);
    }
  }
  return img;
}

// Half-widths 0..6 in smooth patches, as the blur maps of the solver look.
iImageUC BlurMap(long nv, long nh, int phase) {
  iImageUC map(nv, nh, iClear::No);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h)
      map.Rows()[v][h] = static_cast<unsigned char>(3.5 + 3.49 * std::sin((v + phase) * 0.02) * std::cos(h * 0.015));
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

void SetMode(benchmark::State& state, int64_t mode) {
  SetScalarPaths(mode == kScalar || mode == kScalarOneThread);
  SetParallelThreadCount(mode == kOneThread || mode == kScalarOneThread ? 1 : 0);
  const char* labels[] = {"packed, threads", "scalar, threads", "packed, one thread", "scalar, one thread"};
  state.SetLabel(labels[mode]);
}

void RestoreMode() {
  SetScalarPaths(false);
  SetParallelThreadCount(0);
}

void BM_HaarPyramid(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  const iImageR frame = Frame(nv, nh);
  std::vector<iImageR> levels(static_cast<size_t>(PyramidLevels(nv, nh)));
  SetMode(state, state.range(2));
  for (auto _ : state) {
    levels[1].ReduceHaar(frame);
    for (size_t i = 2; i < levels.size(); ++i) levels[i].ReduceHaar(levels[i - 1]);
    benchmark::DoNotOptimize(levels.back().Data());
  }
  RestoreMode();
  state.SetItemsProcessed(state.iterations() * nv * nh);
}

void BM_FiltFast(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  const iImageR frame = Frame(nv, nh);
  iImageR image(frame);
  const iVectorR mask("0.25, 0.5, 0.25");
  SetMode(state, state.range(2));
  for (auto _ : state) {
    image.FiltFast(mask);
    benchmark::DoNotOptimize(image.Data());
  }
  RestoreMode();
  state.SetItemsProcessed(state.iterations() * nv * nh);
}

void BM_FiltLocal(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  iImageR image = Frame(nv, nh);
  const iImageUC mapV = BlurMap(nv, nh, 0);
  const iImageUC mapH = BlurMap(nv, nh, 40);
  SetMode(state, state.range(2));
  for (auto _ : state) {
    image.FiltLocal(mapV, mapH, false, 6);
    benchmark::DoNotOptimize(image.Data());
  }
  RestoreMode();
  state.SetItemsProcessed(state.iterations() * nv * nh);
}

void BM_StructureMask(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  const iImageR frame = Frame(nv, nh);
  iImageUC S;
  SetMode(state, state.range(2));
  for (auto _ : state) {
    frame.GetStructureMask(S);
    benchmark::DoNotOptimize(S.Data());
  }
  RestoreMode();
  state.SetItemsProcessed(state.iterations() * nv * nh);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t mode : {kDefault, kScalar, kOneThread, kScalarOneThread}) {
    b->Args({720, 1280, mode});
    b->Args({1080, 1920, mode});
  }
  b->ArgNames({"rows", "cols", "mode"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_HaarPyramid)->Apply(Sizes);
BENCHMARK(BM_FiltFast)->Apply(Sizes);
BENCHMARK(BM_FiltLocal)->Apply(Sizes);
BENCHMARK(BM_StructureMask)->Apply(Sizes);
