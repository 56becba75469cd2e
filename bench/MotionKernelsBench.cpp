// The motion-compensation kernels of the real and colour images at PAL and HD sizes: dense
// backward warps (MoveBackRegion with full- and half-size motion, MoveBackCubic), forward splats
// (TrueMoveRegionNoF), both combinations (Combine by masks and by fraction arrays) and the
// in-between interpolation (DirectIntPolB). Each runs on the default threads, on one thread and
// on one thread with the scalar twins; kernels without a packed form give the same figure on
// both one-thread runs. The motion is smooth, up to 3 pixels, as between video frames.

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>

#include "BenchSupport.h"
#include "CpuFeatures.h"
#include "iImageI.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iImgArrI.h"
#include "iImgArrR.h"
#include "iRGB.h"
#include "iRealField.h"
#include "iUcharField.h"
#include "iXRGB.h"

namespace {

// Each kernel is timed through Time, which makes an empty output of the source's own type, sets
// the CPU feature override and the kernel mode, runs the body in the timed loop, then restores
// both and writes the label. The pictures and motion fields come from PicturesFor, which builds
// them once per size and shares them by reference among every benchmark of that size. The kind
// argument picks the source member; kXrgbPortable reads the same iXRGB picture as kXrgb and
// differs only in the feature override. Splats, masks and next frames are built before Time,
// outside the timed loop.
enum Kind : int64_t { kReal = 0, kRgb = 1, kXrgb = 2, kXrgbPortable = 3 };
// Indexed by the Kind value when Time writes the label, so the order must stay the same as the
// enum.
constexpr const char* kKindNames[] = {"iImageR", "iRGB", "iXRGB", "iXRGB portable rule"};

using bench::Motion;
using bench::SmoothMotion;

// A picture of each kind, made once per size.
struct Pictures {
  iImageR m_real;
  iRGB m_rgb;
  iXRGB m_xrgb;
  Motion m_full;
  // Motion at half resolution, each side rounded up: 576 x 720 gives 288 x 360 and 1080 x 1920
  // gives 540 x 960.
  Motion m_half;
};

// The lambda runs only when this size has no cached Pictures yet; later calls return that same
// object.
const Pictures& PicturesFor(long nv, long nh) {
  return bench::CachedForSize<Pictures>(nv, nh, [nv, nh] {
    Pictures p;
    p.m_real = bench::TexturedFrame(nv, nh);
    // Left uncleared because all three planes are assigned on the next lines.
    p.m_rgb = iRGB(nv, nh, iClear::No);
    p.m_rgb.GetR() = p.m_real;
    p.m_rgb.GetG() = bench::TexturedFrame(nv, nh);
    // Blue is the red plane scaled by 0.75, so the channels are not all equal.
    p.m_rgb.GetB() = p.m_real;
    p.m_rgb.GetB() *= 0.75f;
    // The packed colour picture is made from the three planes, so iRGB and iXRGB hold the same
    // content.
    p.m_xrgb.FromRGB(p.m_rgb);
    p.m_full = SmoothMotion(nv, nh, 3.0);
    p.m_half = SmoothMotion((nv + 1) / 2, (nh + 1) / 2, 3.0);
    return p;
  });
}

// The default branch serves both kXrgb and kXrgbPortable.
iImage* Source(const Pictures& p, int64_t kind) {
  switch (kind) {
    case kReal:
      return const_cast<iImageR*>(&p.m_real);
    case kRgb:
      return const_cast<iRGB*>(&p.m_rgb);
    default:
      return const_cast<iXRGB*>(&p.m_xrgb);
  }
}

// Runs body on an output of the kind in the mode of range(3), with the feature word that the
// kind asks for; the label names both.
void Time(benchmark::State& state, const std::function<void(iImage&)>& body) {
  const long nv = static_cast<long>(state.range(0));
  const long nh = static_cast<long>(state.range(1));
  const int64_t kind = state.range(2);
  // The output is created once per run and written again on every iteration.
  std::unique_ptr<iImage> out(Source(PicturesFor(nv, nh), kind)->NewInstance());
  // Only the portable kind sets the override, and it is set before UseMode.
  if (kind == kXrgbPortable) SetCpuFeaturesOverride(cpufeature::kAlways);
  bench::UseMode(state, state.range(3));
  for (auto _ : state) {
    body(*out);
    benchmark::ClobberMemory();
  }
  // Both restores run after the loop, so the next benchmark starts from the default paths and
  // features.
  bench::RestoreKernelPaths();
  SetCpuFeaturesOverride(0);
  state.SetLabel(std::string(kKindNames[kind]) + ", " +
                 (state.range(3) == bench::kDefault     ? "packed, threads"
                  : state.range(3) == bench::kOneThread ? "packed, one thread"
                                                        : "scalar, one thread"));
  // Throughput is counted from nv x nh, whatever the kind.
  bench::CountPixels(state, nv, nh);
}

void BM_MoveBackRegion(benchmark::State& state) {
  const Pictures& p = PicturesFor(state.range(0), state.range(1));
  iImageUC S;
  Time(state, [&](iImage& out) {
    // The output size is the full picture size in both MoveBackRegion runs; only the resolution of
    // the motion field changes.
    out.MoveBackRegion(S, Source(p, state.range(2)), p.m_full.DV, p.m_full.DH, p.m_real.Getnv(),
                       p.m_real.Getnh());
  });
}

void BM_MoveBackRegionHalf(benchmark::State& state) {
  const Pictures& p = PicturesFor(state.range(0), state.range(1));
  iImageUC S;
  Time(state, [&](iImage& out) {
    out.MoveBackRegion(S, Source(p, state.range(2)), p.m_half.DV, p.m_half.DH, p.m_real.Getnv(),
                       p.m_real.Getnh());
  });
}

void BM_MoveBackCubic(benchmark::State& state) {
  const Pictures& p = PicturesFor(state.range(0), state.range(1));
  iImageUC S;
  Time(state,
       [&](iImage& out) { out.MoveBackCubic(S, Source(p, state.range(2)), p.m_full.DV, p.m_full.DH); });
}

void BM_TrueMoveRegionNoF(benchmark::State& state) {
  const Pictures& p = PicturesFor(state.range(0), state.range(1));
  // Starts null and is passed by address; whatever it points to after the run is deleted below.
  iImgArr* frac = nullptr;
  Time(state, [&](iImage& out) {
    out.TrueMoveRegionNoF(&frac, Source(p, state.range(2)), p.m_full.DV, p.m_full.DH, p.m_real.Getnv(),
                          p.m_real.Getnh(), 0.01f, true);
  });
  delete frac;
}

void BM_TrueMoveRegionNoFHalf(benchmark::State& state) {
  const Pictures& p = PicturesFor(state.range(0), state.range(1));
  iImgArr* frac = nullptr;
  Time(state, [&](iImage& out) {
    out.TrueMoveRegionNoF(&frac, Source(p, state.range(2)), p.m_half.DV, p.m_half.DH, p.m_real.Getnv(),
                          p.m_real.Getnh(), 0.01f, true);
  });
  delete frac;
}

// Two splats of the picture, forward and backward by the motion, with their fraction arrays.
struct Splats {
  std::unique_ptr<iImage> m_first, m_second;
  std::unique_ptr<iImgArr> m_frac1, m_frac2;
};

Splats MakeSplats(const Pictures& p, int64_t kind, bool normalise) {
  Splats s;
  const iImage* src = Source(p, kind);
  s.m_first.reset(src->NewInstance());
  s.m_second.reset(src->NewInstance());
  iImgArr* f1 = nullptr;
  iImgArr* f2 = nullptr;
  // Negated copies of the full motion give the splat in the opposite direction.
  iRealField backV(p.m_full.DV), backH(p.m_full.DH);
  backV *= -1.0f;
  backH *= -1.0f;
  // Splats use the source's own size.
  s.m_first->TrueMoveRegionNoF(&f1, src, p.m_full.DV, p.m_full.DH, src->Getnv(), src->Getnh(), 0.01f,
                               normalise);
  s.m_second->TrueMoveRegionNoF(&f2, src, backV, backH, src->Getnv(), src->Getnh(), 0.01f, normalise);
  // The unique_ptrs take over the fraction arrays so they are freed with the Splats.
  s.m_frac1.reset(f1);
  s.m_frac2.reset(f2);
  return s;
}

template <bool kNormalised>
void TimeCombineFractions(benchmark::State& state) {
  const Pictures& p = PicturesFor(state.range(0), state.range(1));
  // The splats are made with the same normalise flag that Combine receives, outside the timing.
  const Splats s = MakeSplats(p, state.range(2), kNormalised);
  Time(state, [&](iImage& out) {
    benchmark::DoNotOptimize(out.Combine(s.m_first.get(), s.m_frac1.get(), s.m_second.get(), s.m_frac2.get(),
                                         0.05f, kNormalised, 0.4f, 8, 0.1f, 1));
  });
}

void BM_CombineFractions(benchmark::State& state) {
  TimeCombineFractions<false>(state);
}
void BM_CombineFractionsNormalised(benchmark::State& state) {
  TimeCombineFractions<true>(state);
}

void BM_CombineMasks(benchmark::State& state) {
  const Pictures& p = PicturesFor(state.range(0), state.range(1));
  const iImage* src = Source(p, state.range(2));
  std::unique_ptr<iImage> warped(src->NewInstance());
  iImageUC S1, S2;
  warped->MoveBackRegion(S2, src, p.m_full.DV, p.m_full.DH, src->Getnv(), src->Getnh());
  // The second mask comes from the warp, and the first is a copy of it, so both inputs carry the
  // same mask.
  S1 = S2;
  Time(state, [&](iImage& out) {
    benchmark::DoNotOptimize(out.Combine(src, S1, warped.get(), S2, 0.4f, 8, 0.1f, 1));
  });
}

void BM_DirectIntPolB(benchmark::State& state) {
  const Pictures& p = PicturesFor(state.range(0), state.range(1));
  const iImage* src = Source(p, state.range(2));
  std::unique_ptr<iImage> next(src->NewInstance());
  iImageUC S;
  // The second frame is the source warped back by the full motion.
  next->MoveBackRegion(S, src, p.m_full.DV, p.m_full.DH, src->Getnv(), src->Getnh());
  Time(state, [&](iImage& out) {
    benchmark::DoNotOptimize(out.DirectIntPolB(src, next.get(), p.m_full.DV, p.m_full.DH, 0.4f, 8, 0.1f, 1));
  });
}

void BM_DirectIntPolBHalf(benchmark::State& state) {
  const Pictures& p = PicturesFor(state.range(0), state.range(1));
  const iImage* src = Source(p, state.range(2));
  std::unique_ptr<iImage> next(src->NewInstance());
  iImageUC S;
  next->MoveBackRegion(S, src, p.m_full.DV, p.m_full.DH, src->Getnv(), src->Getnh());
  Time(state, [&](iImage& out) {
    // The next frame is still made with the full motion; only the interpolation uses the half
    // fields.
    benchmark::DoNotOptimize(out.DirectIntPolB(src, next.get(), p.m_half.DV, p.m_half.DH, 0.4f, 8, 0.1f, 1));
  });
}

// (rows, columns, kind, mode) for the given kinds: PAL and HD, default threads, one thread, one
// thread scalar.
void Args(benchmark::internal::Benchmark* b, std::initializer_list<int64_t> kinds) {
  // Two sizes and three modes per kind, so AllKinds registers 18 runs and WithPortableRule 24.
  for (const int64_t kind : kinds)
    for (const bench::Size& size : {bench::Size{576, 720}, bench::Size{1080, 1920}})
      for (const int64_t mode : {bench::kDefault, bench::kOneThread, bench::kScalarOneThread})
        b->Args({size.first, size.second, kind, mode});
  // Real time is reported because the default mode spreads the work over threads.
  b->ArgNames({"nv", "nh", "kind", "mode"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

void AllKinds(benchmark::internal::Benchmark* b) {
  Args(b, {kReal, kRgb, kXrgb});
}
void WithPortableRule(benchmark::internal::Benchmark* b) {
  Args(b, {kReal, kRgb, kXrgb, kXrgbPortable});
}

}  // namespace

BENCHMARK(BM_MoveBackRegion)->Apply(AllKinds);
BENCHMARK(BM_MoveBackRegionHalf)->Apply(AllKinds);
BENCHMARK(BM_MoveBackCubic)->Apply(AllKinds);
// Only this benchmark and BM_CombineFractions also run the portable rule.
BENCHMARK(BM_TrueMoveRegionNoF)->Apply(WithPortableRule);
BENCHMARK(BM_TrueMoveRegionNoFHalf)->Apply(AllKinds);
BENCHMARK(BM_CombineMasks)->Apply(AllKinds);
BENCHMARK(BM_CombineFractions)->Apply(WithPortableRule);
BENCHMARK(BM_CombineFractionsNormalised)->Apply(AllKinds);
BENCHMARK(BM_DirectIntPolB)->Apply(AllKinds);
BENCHMARK(BM_DirectIntPolBHalf)->Apply(AllKinds);
