// The motion-compensation kernels of the YUV 4:2:0 images at PAL size: the dense backward warps
// (MoveBackRegion with full- and half-size motion, MoveBackCubic), the forward splat
// (TrueMoveRegionNoF), both combinations and the in-between interpolation (DirectIntPolB) of the
// real-valued image, and the byte image's fixed-point global warps against the float warps of
// the real-valued image with the same correction. Each runs on the default threads and on one,
// with the packed kernels and with the scalar twins (kernels without a packed form give the
// same figure for both).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iImgArrR.h"
#include "iRealField.h"
#include "iUcharField.h"
#include "iYUV420.h"
#include "iYUV420UC.h"

namespace {

using bench::Motion;
using bench::SmoothMotion;

// Two frames, their byte forms, motion at both sizes, and two splats with their fractions.
struct Pictures {
  iYUV420 m_a, m_b;
  iYUV420UC m_bytes;
  Motion m_full, m_half;
  iYUV420 m_splatA, m_splatB;
  std::unique_ptr<iImgArrR> m_fracA, m_fracB;
  iUcharField m_maskA, m_maskB;
};

const Pictures& PicturesFor(long nv, long nh) {
  return bench::CachedForSize<Pictures>(nv, nh, [nv, nh] {
    Pictures p;
    const iImageR y = bench::TexturedFrame(nv, nh);
    const iImageR c = bench::TexturedFrame(nv / 2, nh / 2);
    p.m_a = iYUV420(nv, nh, iClear::No);
    p.m_a.GetY() = y;
    p.m_a.GetU() = c;
    p.m_a.GetU() -= 128.0f;
    p.m_a.GetV() = c;
    p.m_a.GetV() -= 120.0f;
    p.m_b = p.m_a;
    p.m_b.GetY() += 3.0f;
    p.m_bytes.FromReal(p.m_a);
    p.m_full = SmoothMotion(nv, nh, 3.0);
    p.m_half = SmoothMotion(nv / 2, nh / 2, 3.0);
    p.m_fracA.reset(new iImgArrR());
    p.m_fracB.reset(new iImgArrR());
    p.m_splatA.TrueMoveRegionNoF(*p.m_fracA, p.m_a, p.m_full.DV, p.m_full.DH, nv, nh, 0.01f, true);
    p.m_splatB.TrueMoveRegionNoF(*p.m_fracB, p.m_b, p.m_half.DV, p.m_half.DH, nv, nh, 0.01f, true);
    iYUV420 warped;
    iImageUC maskA, maskB;
    warped.MoveBackRegion(maskA, &p.m_a, p.m_full.DV, p.m_full.DH, nv, nh);
    warped.MoveBackRegion(maskB, &p.m_b, p.m_half.DV, p.m_half.DH, nv, nh);
    p.m_maskA = maskA;
    p.m_maskB = maskB;
    return p;
  });
}

enum DenseKernel : int64_t {
  kWarpFull = 0,
  kWarpHalf,
  kWarpCubic,
  kSplatFull,
  kSplatHalf,
  kCombineFractions,
  kCombineMasks,
  kInterpolate
};
constexpr const char* kDenseNames[] = {
    "MoveBackRegion full",    "MoveBackRegion half", "MoveBackCubic", "TrueMoveRegionNoF full",
    "TrueMoveRegionNoF half", "Combine fractions",   "Combine masks", "DirectIntPolB half"};

void BM_YuvDenseKernel(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  const auto kernel = static_cast<DenseKernel>(state.range(3));
  const Pictures& p = PicturesFor(nv, nh);
  iYUV420 out;
  iImageUC S;
  iImgArrR frac;
  bench::TimeInMode(state, nv, nh, [&] {
    switch (kernel) {
      case kWarpFull:
        out.MoveBackRegion(S, &p.m_a, p.m_full.DV, p.m_full.DH, nv, nh);
        break;
      case kWarpHalf:
        out.MoveBackRegion(S, &p.m_a, p.m_half.DV, p.m_half.DH, nv, nh);
        break;
      case kWarpCubic:
        out.MoveBackCubic(S, &p.m_a, p.m_full.DV, p.m_full.DH);
        break;
      case kSplatFull:
        out.TrueMoveRegionNoF(frac, p.m_a, p.m_full.DV, p.m_full.DH, nv, nh, 0.01f, true);
        break;
      case kSplatHalf:
        out.TrueMoveRegionNoF(frac, p.m_a, p.m_half.DV, p.m_half.DH, nv, nh, 0.01f, true);
        break;
      case kCombineFractions:
        benchmark::DoNotOptimize(
            out.Combine(p.m_splatA, *p.m_fracA, p.m_splatB, *p.m_fracB, 0.01f, true, 0.4f, 20, 0.5f, 1));
        break;
      case kCombineMasks:
        benchmark::DoNotOptimize(out.Combine(p.m_a, p.m_maskA, p.m_b, p.m_maskB, 0.4f, 20, 0.5f, 1));
        break;
      case kInterpolate:
        benchmark::DoNotOptimize(
            out.DirectIntPolB(p.m_a, p.m_b, p.m_half.DV, p.m_half.DH, 0.4f, 20, 0.5f, 1));
        break;
    }
    benchmark::DoNotOptimize(out.GetV().Data());
  });
  static const char* const kModes[] = {"packed, threads", "scalar, threads", "packed, one thread",
                                       "scalar, one thread"};
  state.SetLabel(std::string(kDenseNames[kernel]) + ", " + kModes[state.range(2)]);
}

void DenseArgs(benchmark::internal::Benchmark* b) {
  for (int64_t kernel = kWarpFull; kernel <= kInterpolate; ++kernel)
    for (const int64_t mode : bench::kAllModes) b->Args({576, 720, mode, kernel});
  b->ArgNames({"nv", "nh", "mode", "kernel"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The global warps with the same correction: the byte image's fixed-point warps and the real
// image's float warps. warp: 0 bilinear border warp, 1 bicubic border warp, 2 window warp.
void BM_YuvGlobalWarp(benchmark::State& state) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  const bool fixed = state.range(3) == 1;
  const int64_t warp = state.range(4);
  const Pictures& p = PicturesFor(nv, nh);
  const iGlobalTrafo T = bench::TypicalCorrection();
  iYUV420 real;
  iYUV420UC bytes;
  iImageUC S;
  bench::TimeInMode(state, nv, nh, [&] {
    iImage& out = fixed ? static_cast<iImage&>(bytes) : static_cast<iImage&>(real);
    const iImage* src = fixed ? static_cast<const iImage*>(&p.m_bytes) : static_cast<const iImage*>(&p.m_a);
    if (warp == 0) out.MoveBackGlobalBorder(S, src, T, 0, 0, 0, 0);
    if (warp == 1) out.MoveBackGlobalBorderCubic(S, src, T, 0, 0, 0, 0);
    if (warp == 2) out.MoveBackGlobal(src, T, nv, nh, 0, 0);
    benchmark::DoNotOptimize(S.Data());
  });
  static const char* const kWarps[] = {"border bilinear", "border bicubic", "window bilinear"};
  state.SetLabel(std::string(fixed ? "fixed-point " : "float ") + kWarps[warp] +
                 (state.range(2) == bench::kOneThread ? ", one thread" : ", threads"));
}

void GlobalArgs(benchmark::internal::Benchmark* b) {
  for (int64_t warp = 0; warp < 3; ++warp)
    for (const int64_t mode : {bench::kDefault, bench::kOneThread})
      for (int64_t fixed = 0; fixed < 2; ++fixed) b->Args({576, 720, mode, fixed, warp});
  b->ArgNames({"nv", "nh", "mode", "fixed", "warp"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_YuvDenseKernel)->Apply(DenseArgs);
BENCHMARK(BM_YuvGlobalWarp)->Apply(GlobalArgs);

}  // namespace
