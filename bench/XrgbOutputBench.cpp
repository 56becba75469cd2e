// The passes a stabilized 1280 x 720 colour frame takes after the warp: blackening the
// pixels the warp left uncovered and clipping the bicubic overshoot, as separate passes over
// an inverted mask (BM_BlackenThenClip) and as the one pass the engine takes
// (BM_ClearInvalidAndClip); then the packing to 24-bit BGR that the raw output writes
// (BM_PackBGR); and the one pass that blackens, clips and packs the warped frame straight
// into the bottom-up rows of a bitmap, as the filter's output samples take it
// (BM_PackBGRClipped).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "BenchSupport.h"
#include "CpuDispatch.h"
#include "iUcharField.h"
#include "iXRGB.h"

namespace {

constexpr long kNv = 720;
constexpr long kNh = 1280;

// A warped frame: samples with some overshoot above 255, as the bicubic warp leaves them.
iXRGB WarpedFrame() {
  iXRGB img(kNv, kNh, iClear::Yes);
  bench::ForPixelsWithNoise(kNv, kNh, [&img](long v, long h, uint32_t word) {
    XRGBPixel& p = img.Rows()[v][h];
    p.B = static_cast<uint16_t>((v + h + (word >> 28)) % 270);
    p.G = static_cast<uint16_t>((2 * v + (word >> 24)) % 270);
    p.R = static_cast<uint16_t>((3 * h + (word >> 26)) % 270);
    p.X = 0;
  });
  return img;
}

// The warp's valid mask of a typical correction: a border of a few pixels uncovered.
iUcharField ValidMask() {
  iUcharField mask(kNv, kNh, iClear::Yes);
  for (long v = 14; v < kNv - 12; ++v)
    for (long h = 16; h < kNh - 18; ++h) mask.SetElement(v, h, 1);
  return mask;
}

// range(0): 0 the widest kernel path, 1 scalar; range(1): threads (0 = default).
void Setup(benchmark::State& state) {
  bench::UseKernelPaths(state.range(0) == 1, state.range(1));
  state.SetLabel(KernelPathName(ActiveKernelPath()));
}

void BM_BlackenThenClip(benchmark::State& state) {
  Setup(state);
  const iXRGB warped = WarpedFrame();
  iUcharField mask = ValidMask();
  iXRGB frame(warped);
  for (auto _ : state) {
    if (!mask.isFull()) {
      mask.Not();
      frame.ClearWhere(mask);
      mask.Not();
    }
    frame.Clip();
    benchmark::DoNotOptimize(frame.Data());
  }
  bench::CountPixels(state, kNv, kNh);
  bench::RestoreKernelPaths();
}

void BM_ClearInvalidAndClip(benchmark::State& state) {
  Setup(state);
  const iXRGB warped = WarpedFrame();
  const iUcharField mask = ValidMask();
  iXRGB frame(warped);
  for (auto _ : state) {
    frame.ClearInvalidAndClip(mask);
    benchmark::DoNotOptimize(frame.Data());
  }
  bench::CountPixels(state, kNv, kNh);
  bench::RestoreKernelPaths();
}

void BM_PackBGR(benchmark::State& state) {
  Setup(state);
  iXRGB frame = WarpedFrame();
  frame.ClearInvalidAndClip(ValidMask());
  std::vector<unsigned char> bytes(static_cast<size_t>(kNv * kNh * 3));
  for (auto _ : state) {
    benchmark::DoNotOptimize(frame.PackBGR(bytes.data()));
    benchmark::ClobberMemory();
  }
  bench::CountPixels(state, kNv, kNh);
  bench::RestoreKernelPaths();
}

void BM_PackBGRClipped(benchmark::State& state) {
  Setup(state);
  const iXRGB warped = WarpedFrame();
  const iUcharField mask = ValidMask();
  // Rows of 3840 bytes, a multiple of 4: no padding.
  const ptrdiff_t stride = 3 * kNh;
  std::vector<unsigned char> bitmap(static_cast<size_t>(kNv * stride));
  unsigned char* top = bitmap.data() + (kNv - 1) * stride;
  for (auto _ : state) {
    warped.PackBGRClipped(top, -stride, 0, 0, kNv, kNh, &mask);
    benchmark::ClobberMemory();
  }
  bench::CountPixels(state, kNv, kNh);
  bench::RestoreKernelPaths();
}

// Widest path with the default threads, then on one thread the widest path and scalar.
void PathArgs(benchmark::internal::Benchmark* b) {
  b->Args({0, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_BlackenThenClip)->Apply(PathArgs);
BENCHMARK(BM_ClearInvalidAndClip)->Apply(PathArgs);
BENCHMARK(BM_PackBGR)->Apply(PathArgs);
BENCHMARK(BM_PackBGRClipped)->Apply(PathArgs);
