// The floating-point colour road that wide frames take: the packed frame unpacked into
// three real planes (SetFromXRGB), and the bicubic global warp of the three planes at
// once (MoveBackGlobalBorderCubic of iRGB), all borders 0, at 1920 x 1080. Also the luminance
// of a buffered frame of BGR bytes: widened first and then taken (as the engine did), or
// straight from the bytes one row at a time (GetYRealOfBGR), at 1280 x 720 and 1920 x 1080.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BenchSupport.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iRGB.h"
#include "iXRGB.h"

namespace {

// The grey test picture's shading in three colours with some fine texture, words in 0..255.
iXRGB Frame(long nv, long nh) {
  iXRGB img(nv, nh, iClear::Yes);
  bench::ForPixelsWithNoise(nv, nh, [&img](long v, long h, uint32_t word) {
    const double smooth = bench::SmoothShade(v, h);
    const int noise = static_cast<int>(word >> 28);
    XRGBPixel& p = img.Rows()[v][h];
    p.R = static_cast<uint16_t>(static_cast<int>(smooth) + noise);
    p.G = static_cast<uint16_t>(static_cast<int>(255 - smooth) + noise);
    p.B = static_cast<uint16_t>(static_cast<int>(smooth / 2) + noise);
    p.X = 0;
  });
  return img;
}

void BM_RGBFromXRGB(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  const iXRGB frame = Frame(nv, nh);
  iRGB planes;
  bench::TimeInMode(state, nv, nh, [&] {
    planes.SetFromXRGB(frame);
    benchmark::DoNotOptimize(planes.GetB().Data());
  });
}

void BM_RGBWarpCubic(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  iRGB src;
  src.SetFromXRGB(Frame(nv, nh));
  const iGlobalTrafo T = bench::TypicalCorrection();
  iRGB out;
  iImageUC S;
  bench::TimeInMode(state, nv, nh, [&] {
    out.MoveBackGlobalBorderCubic(S, &src, T, 0, 0, 0, 0);
    benchmark::DoNotOptimize(out.GetB().Data());
    benchmark::DoNotOptimize(S.Data());
  });
}

void BM_LuminanceWidenedFirst(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  std::vector<unsigned char> bgr(static_cast<size_t>(nv * nh * 3));
  Frame(nv, nh).PackBGR(bgr.data());
  iXRGB wide;
  iImageR y;
  bench::TimeInMode(state, nv, nh, [&] {
    wide.UnpackBGR(bgr.data(), nv, nh);
    wide.GetYReal(y);
    benchmark::DoNotOptimize(y.Data());
  });
}

void BM_LuminanceOfBGR(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  std::vector<unsigned char> bgr(static_cast<size_t>(nv * nh * 3));
  Frame(nv, nh).PackBGR(bgr.data());
  iImageR y;
  bench::TimeInMode(state, nv, nh, [&] {
    iXRGB::GetYRealOfBGR(bgr.data(), nv, nh, y);
    benchmark::DoNotOptimize(y.Data());
  });
}

void LuminanceModes(benchmark::internal::Benchmark* b) {
  bench::ModeArgs(b, {{720, 1280}, {1080, 1920}}, {"nv", "nh", "mode"});
}

void Modes(benchmark::internal::Benchmark* b) {
  bench::ModeArgs(b, {{1080, 1920}}, {"nv", "nh", "mode"});
}

BENCHMARK(BM_RGBFromXRGB)->Apply(Modes);
BENCHMARK(BM_RGBWarpCubic)->Apply(Modes);
BENCHMARK(BM_LuminanceWidenedFirst)->Apply(LuminanceModes);
BENCHMARK(BM_LuminanceOfBGR)->Apply(LuminanceModes);

}  // namespace
