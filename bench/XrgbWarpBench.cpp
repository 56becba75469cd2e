// Slot 34 of the packed colour image, the stabilizer's warp of every frame: the fixed-point
// road at PAL size and the floating-point road that HD frames take.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "CpuDispatch.h"
#include "Parallel.h"
#include "iGlobalTrafo.h"
#include "iImageUC.h"
#include "iRealField.h"
#include "iXRGB.h"

namespace {

iXRGB Frame(long nv, long nh) {
  iXRGB img(nv, nh, iClear::Yes);
  uint32_t state = 12345;
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) {
      state = state * 1664525u + 1013904223u;
      XRGBPixel& p = img.Rows()[v][h];
      p.B = static_cast<uint16_t>((v + h + (state >> 28)) & 255);
      p.G = static_cast<uint16_t>((2 * v + (state >> 24)) & 255);
      p.R = static_cast<uint16_t>((3 * h + (state >> 26)) & 255);
      p.X = 0;
    }
  return img;
}

// A stabilizer's typical correction: a small rotation, a slight zoom and a pan.
iGlobalTrafo Correction() {
  const double zoom = 1.02, angle = 0.01;
  iRealField m(3, 3, iClear::Yes);
  m.SetElement(0, 0, static_cast<RealDat>(zoom * std::cos(angle)));
  m.SetElement(0, 1, static_cast<RealDat>(-zoom * std::sin(angle)));
  m.SetElement(0, 2, 2.3f);
  m.SetElement(1, 0, static_cast<RealDat>(zoom * std::sin(angle)));
  m.SetElement(1, 1, static_cast<RealDat>(zoom * std::cos(angle)));
  m.SetElement(1, 2, -1.7f);
  m.SetElement(2, 2, 1.0f);
  return iGlobalTrafo(m);
}

// range(0): 0 packed, 1 scalar; range(1): threads (0 = default).
void WarpCubic(benchmark::State& state, long nv, long nh) {
  SetScalarPaths(state.range(0) == 1);
  SetParallelThreadCount(static_cast<int>(state.range(1)));
  const iXRGB src = Frame(nv, nh);
  iXRGB out(nv, nh, iClear::Yes);
  iImageUC S;
  const iGlobalTrafo T = Correction();
  for (auto _ : state) {
    out.MoveBackGlobalBorderCubic(S, &src, T, 0, 0, 0, 0);
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetItemsProcessed(state.iterations() * nv * nh);
  SetScalarPaths(false);
  SetParallelThreadCount(0);
}

void BM_XrgbCubic720x576(benchmark::State& state) {
  WarpCubic(state, 576, 720);
}
void BM_XrgbCubic1920x1080(benchmark::State& state) {
  WarpCubic(state, 1080, 1920);
}

}  // namespace

BENCHMARK(BM_XrgbCubic720x576)->Args({0, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XrgbCubic1920x1080)->Args({0, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);
