// MoveBackGlobalBorderCubic of the packed colour image, the stabilizer's warp of every frame:
// the fixed-point road at PAL size and the floating-point road that frames wider than 1024
// take (1280 x 720 and 1920 x 1080). BM_XrgbCubicQuads times the floating-point road's bicubic
// kernel alone on one thread, on the groups of four pixels a 1280 x 720 frame hands it.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CpuDispatch.h"
#include "XrgbFloatWarp.h"
#include "iGlobalTrafo.h"
#include "iImageUC.h"
#include "iXRGB.h"

namespace {

iXRGB Frame(long nv, long nh) {
  iXRGB img(nv, nh, iClear::Yes);
  bench::ForPixelsWithNoise(nv, nh, [&img](long v, long h, uint32_t word) {
    XRGBPixel& p = img.Rows()[v][h];
    p.B = static_cast<uint16_t>((v + h + (word >> 28)) & 255);
    p.G = static_cast<uint16_t>((2 * v + (word >> 24)) & 255);
    p.R = static_cast<uint16_t>((3 * h + (word >> 26)) & 255);
    p.X = 0;
  });
  return img;
}

// range(0): 0 the widest kernel path, 1 scalar, 2 SSE2, 3 AVX2; range(1): threads (0 = default).
void WarpCubic(benchmark::State& state, long nv, long nh) {
  bench::UseKernelPaths(state.range(0) == 1, state.range(1));
  if (state.range(0) == 2) SetKernelPath(KernelPath::SSE2);
  if (state.range(0) == 3) SetKernelPath(KernelPath::AVX2);
  state.SetLabel(KernelPathName(ActiveKernelPath()));
  const iXRGB src = Frame(nv, nh);
  iXRGB out(nv, nh, iClear::Yes);
  iImageUC S;
  // A stabilizer's typical correction: a small rotation, a slight zoom and a pan.
  const iGlobalTrafo T = bench::Correction(1.02, 0.01, 2.3f, -1.7f);
  for (auto _ : state) {
    out.MoveBackGlobalBorderCubic(S, &src, T, 0, 0, 0, 0);
    benchmark::DoNotOptimize(out.Data());
  }
  bench::CountPixels(state, nv, nh);
  bench::RestoreKernelPaths();
}

void BM_XrgbCubic720x576(benchmark::State& state) {
  WarpCubic(state, 576, 720);
}
void BM_XrgbCubic1280x720(benchmark::State& state) {
  WarpCubic(state, 720, 1280);
}
void BM_XrgbCubic1920x1080(benchmark::State& state) {
  WarpCubic(state, 1080, 1920);
}

// range(0): the kernel path (0 scalar, 1 SSE2, 2 AVX2, 3 AVX-512); range(1): 1 blocks side by side, as
// near the identity, 0 blocks gathered from four places. The quads cover one 1280 x 720
// output frame with fractions of a small rotation.
void BM_XrgbCubicQuads(benchmark::State& state) {
  constexpr long kNv = 720, kNh = 1280;
  const auto path = static_cast<KernelPath>(state.range(0));
  if (path > ProcessorKernelPath()) {
    state.SkipWithError("the processor does not run this path");
    return;
  }
  const bool adjacent = state.range(1) == 1;
  state.SetLabel(std::string(KernelPathName(path)) + (adjacent ? ", side by side" : ", gathered"));
  const iXRGB src = Frame(kNv, kNh);
  iXRGB out(kNv, kNh, iClear::Yes);
  std::vector<xrgbfloat::CubicQuad> quads;
  for (long i = 1; i + 3 < kNv; ++i) {
    for (long j = 1; j + 7 < kNh; j += 4) {
      xrgbfloat::CubicQuad q{};
      q.m_adjacent = adjacent;
      for (int l = 0; l < 4; ++l) {
        // A gathered pixel takes its block from the mirrored column, on the same rows.
        const long c = adjacent ? j + l - 1 : kNh - 5 - j - l;
        q.m_at[l] = (i - 1) * kNh + c;
        q.m_fr[l] = static_cast<float>(std::fmod(0.3 + 0.01 * static_cast<double>(j + l), 1.0));
        q.m_fc[l] = static_cast<float>(std::fmod(0.6 + 0.01 * static_cast<double>(i), 1.0));
      }
      q.m_out = i * kNh + j;
      quads.push_back(q);
    }
  }
  for (auto _ : state) {
    xrgbfloat::CubicQuads(src.Data(), kNh, out.Data(), quads.data(), quads.size(), path);
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(quads.size()) * 4);
}

// Widest path with threads, then on one thread the widest path, AVX2, SSE2 and scalar.
void PathArgs(benchmark::internal::Benchmark* b) {
  b->Args({0, 0})->Args({0, 1})->Args({3, 1})->Args({2, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_XrgbCubic720x576)->Apply(PathArgs);
BENCHMARK(BM_XrgbCubic1280x720)->Apply(PathArgs);
BENCHMARK(BM_XrgbCubic1920x1080)->Apply(PathArgs);
BENCHMARK(BM_XrgbCubicQuads)
    ->ArgsProduct({{3, 2, 1, 0}, {1, 0}})
    ->ArgNames({"path", "adjacent"})
    ->Unit(benchmark::kMillisecond);
