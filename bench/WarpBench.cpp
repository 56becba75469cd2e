// The per-frame warp of the stabilizer: bicubic global backward warp (MoveBackGlobalBorderCubic) by
// a small rotation and zoom, all borders 0, at the common HD frame sizes. The scalar and
// one-thread runs show what the packed loop and the row threads each bring.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "CpuDispatch.h"
#include "Parallel.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iRealField.h"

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

// Rotation by about 0.5 degree and zoom by 1.01 with a small pan: a typical correction.
iGlobalTrafo Correction() {
  const double a = 0.5 * 3.14159265358979323846 / 180.0;
  const double z = 1.01;
  iRealField m(3, 3, iClear::Yes);
  m.Rows()[0][0] = static_cast<RealDat>(z * std::cos(a));
  m.Rows()[0][1] = static_cast<RealDat>(-z * std::sin(a));
  m.Rows()[0][2] = 1.3f;
  m.Rows()[1][0] = static_cast<RealDat>(z * std::sin(a));
  m.Rows()[1][1] = static_cast<RealDat>(z * std::cos(a));
  m.Rows()[1][2] = -2.7f;
  m.Rows()[2][2] = 1.0f;
  iGlobalTrafo t;
  t.SetTrafoMatrix(m);
  return t;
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

void BM_WarpCubic(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  const iImageR src = Frame(nv, nh);
  const iGlobalTrafo T = Correction();
  iImageR out;
  iImageUC S;
  SetMode(state, state.range(2));
  for (auto _ : state) {
    out.MoveBackGlobalBorderCubic(S, &src, T, 0, 0, 0, 0);
    benchmark::DoNotOptimize(out.Data());
    benchmark::DoNotOptimize(S.Data());
  }
  RestoreMode();
  state.SetItemsProcessed(state.iterations() * nv * nh);
}

void BM_WarpBilinear(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  const iImageR src = Frame(nv, nh);
  const iGlobalTrafo T = Correction();
  iImageR out;
  iImageUC S;
  state.SetLabel("threads (no packed loop)");
  for (auto _ : state) {
    out.MoveBackGlobalBorder(S, &src, T, 0, 0, 0, 0);
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetItemsProcessed(state.iterations() * nv * nh);
}

void CubicArgs(benchmark::internal::Benchmark* b) {
  for (const int64_t mode : {kDefault, kScalar, kOneThread, kScalarOneThread}) {
    b->Args({720, 1280, mode});
    b->Args({1080, 1920, mode});
  }
  b->ArgNames({"nv", "nh", "mode"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BilinearArgs(benchmark::internal::Benchmark* b) {
  b->Args({720, 1280});
  b->Args({1080, 1920});
  b->ArgNames({"nv", "nh"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_WarpCubic)->Apply(CubicArgs);
BENCHMARK(BM_WarpBilinear)->Apply(BilinearArgs);

}  // namespace
