// The YUV 4:2:0 image's per-frame kernels: RGB to YUV and back (the filter's fill road does
// both for every frame), the byte image's bitmap kernel, and the bicubic global warp that the
// stabilizer applies to every frame, at PAL and HD sizes, each on the packed and the scalar
// path, on the default threads and on one.

#include <benchmark/benchmark.h>

#include <vector>

#include "BenchSupport.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iYUV420.h"
#include "iYUV420UC.h"

namespace {

/// A colour picture: three textured planes, shifted against each other.
struct RgbPlanes {
  iImageR R;
  iImageR G;
  iImageR B;
};

const RgbPlanes& Planes(long nv, long nh) {
  return bench::CachedForSize<RgbPlanes>(nv, nh, [nv, nh] {
    RgbPlanes p{bench::TexturedFrame(nv, nh), bench::TexturedFrame(nv, nh), bench::TexturedFrame(nv, nh)};
    p.G *= 0.8f;
    p.B += 20.0f;
    return p;
  });
}

const iYUV420& Frame(long nv, long nh) {
  return bench::CachedForSize<iYUV420>(nv, nh, [nv, nh] {
    const RgbPlanes& p = Planes(nv, nh);
    iYUV420 yuv;
    yuv.FromRGB(p.R, p.G, p.B, false);
    return yuv;
  });
}

void BM_YuvFromRGB(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  const RgbPlanes& p = Planes(nv, nh);
  iYUV420 out(nv, nh, iClear::No);
  bench::TimeInMode(state, nv, nh, [&] {
    out.FromRGB(p.R, p.G, p.B, false);
    benchmark::DoNotOptimize(out.GetU().Data());
  });
}

void BM_YuvToRGB(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  const iYUV420& yuv = Frame(nv, nh);
  iImageR R(nv, nh, iClear::No), G(nv, nh, iClear::No), B(nv, nh, iClear::No);
  bench::TimeInMode(state, nv, nh, [&] {
    yuv.ToRGB(R, G, B, false);
    benchmark::DoNotOptimize(B.Data());
  });
}

void BM_YuvBytesToBGR(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  iYUV420UC bytes;
  bytes.FromReal(Frame(nv, nh));
  std::vector<unsigned char> dib(static_cast<size_t>(nv) * static_cast<size_t>((3 * nh + 3) & ~3L));
  bench::TimeInMode(state, nv, nh, [&] {
    bytes.ToBGR(dib.data(), 0);
    benchmark::DoNotOptimize(dib.data());
  });
}

void BM_YuvWarpCubic(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  const iYUV420& src = Frame(nv, nh);
  const iGlobalTrafo T = bench::TypicalCorrection();
  iYUV420 out;
  iImageUC S;
  bench::TimeInMode(state, nv, nh, [&] {
    out.MoveBackGlobalBorderCubic(S, &src, T, 0, 0, 0, 0);
    benchmark::DoNotOptimize(out.GetV().Data());
    benchmark::DoNotOptimize(S.Data());
  });
}

void Sizes(benchmark::internal::Benchmark* b) {
  bench::ModeArgs(b, {{576, 720}, {1080, 1920}}, {"nv", "nh", "mode"});
}

BENCHMARK(BM_YuvFromRGB)->Apply(Sizes);
BENCHMARK(BM_YuvToRGB)->Apply(Sizes);
BENCHMARK(BM_YuvBytesToBGR)->Apply(Sizes);
BENCHMARK(BM_YuvWarpCubic)->Apply(Sizes);

}  // namespace
