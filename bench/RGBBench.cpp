// The floating-point colour road that wide frames take: the packed frame unpacked into
// three real planes (SetFromXRGB), and the bicubic global warp of the three planes at
// once (slot 34 of iRGB), all borders 0, at 1920 x 1080.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "CpuDispatch.h"
#include "Parallel.h"
#include "iGlobalTrafo.h"
#include "iImageUC.h"
#include "iRGB.h"
#include "iRealField.h"
#include "iXRGB.h"

namespace {

enum Mode : int64_t { kDefault = 0, kScalar = 1, kOneThread = 2, kScalarOneThread = 3 };

// A smooth colour picture with some fine texture, words in 0..255.
iXRGB Frame(long nv, long nh) {
  iXRGB img(nv, nh, iClear::Yes);
  uint32_t state = 12345;
  for (long v = 0; v < nv; ++v) {
    for (long h = 0; h < nh; ++h) {
      state = state * 1664525u + 1013904223u;
      const double smooth = 128.0 + 60.0 * std::sin(v * 0.05) * std::cos(h * 0.03);
      const int noise = static_cast<int>(state >> 28);
      XRGBPixel& p = img.Rows()[v][h];
      p.R = static_cast<uint16_t>(static_cast<int>(smooth) + noise);
      p.G = static_cast<uint16_t>(static_cast<int>(255 - smooth) + noise);
      p.B = static_cast<uint16_t>(static_cast<int>(smooth / 2) + noise);
      p.X = 0;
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

void BM_RGBFromXRGB(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  const iXRGB frame = Frame(nv, nh);
  iRGB planes;
  SetMode(state, state.range(2));
  for (auto _ : state) {
    planes.SetFromXRGB(frame);
    benchmark::DoNotOptimize(planes.GetB().Data());
  }
  RestoreMode();
  state.SetItemsProcessed(state.iterations() * nv * nh);
}

void BM_RGBWarpCubic(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  iRGB src;
  src.SetFromXRGB(Frame(nv, nh));
  const iGlobalTrafo T = Correction();
  iRGB out;
  iImageUC S;
  SetMode(state, state.range(2));
  for (auto _ : state) {
    out.MoveBackGlobalBorderCubic(S, &src, T, 0, 0, 0, 0);
    benchmark::DoNotOptimize(out.GetB().Data());
    benchmark::DoNotOptimize(S.Data());
  }
  RestoreMode();
  state.SetItemsProcessed(state.iterations() * nv * nh);
}

void Modes(benchmark::internal::Benchmark* b) {
  for (const int64_t mode : {kDefault, kScalar, kOneThread, kScalarOneThread}) b->Args({1080, 1920, mode});
  b->ArgNames({"nv", "nh", "mode"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_RGBFromXRGB)->Apply(Modes);
BENCHMARK(BM_RGBWarpCubic)->Apply(Modes);

}  // namespace
