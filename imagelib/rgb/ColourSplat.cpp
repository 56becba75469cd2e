// Forward splat and combination of the colour images. iRGB runs the real planes' kernels on
// its three planes with one fraction plane and one decision per pixel on the channel sums;
// iXRGB splats its packed pixels in fixed point (XrgbSplat.cpp) and combines by masks in
// integers. The fraction-array combination of iXRGB is in XrgbCombine.cpp.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "CpuFeatures.h"
#include "ErrExit.h"
#include "FracHandover.h"
#include "LibUtil.h"
#include "Parallel.h"
#include "RealCombine.h"
#include "RealSplat.h"
#include "XrgbMotion.h"
#include "XrgbSplat.h"
#include "iImageI.h"
#include "iImageR.h"
#include "iImgArrI.h"
#include "iImgArrR.h"
#include "iRGB.h"
#include "iUcharField.h"
#include "iXRGB.h"

namespace {

/// Above this relative position the second picture is the base (real planes).
constexpr double kSwapAbove = 0.500001;
/// Channels whose sums the colour decisions compare.
constexpr double kChannels = 3.0;
/// Fewest rows per thread chunk of the integer combination.
constexpr long kMinRowsPerChunk = 16;

const iImageR* const* PlanesOf(const iRGB& img, const iImageR* (&out)[3]) {
  out[0] = &img.GetR();
  out[1] = &img.GetG();
  out[2] = &img.GetB();
  return out;
}

// True when counted / pixels exceeds limit; an empty picture never does.
bool TooMany(size_t counted, long nv, long nh, double limit) {
  const double pixels = static_cast<double>(nv) * static_cast<double>(nh);
  return pixels > 0 && static_cast<double>(counted) / pixels > limit;
}

void CheckTolerances(const char* where, RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff) {
  if (!(diffTol1 >= 0)) ErrExit(where, "diffTol1 must be >= 0");
  if (!(diffTol2 >= 0)) ErrExit(where, "diffTol2 must be >= 0");
  if (!(maxMeanDiff >= 0)) ErrExit(where, "maxMeanDiff must be >= 0");
}

// The samples of f, or a copy of them when f is one of the objects the call is about to
// resize or overwrite.
template <class IsOutput>
const RealDat* Kept(const iRealField& f, IsOutput isOutput, std::vector<RealDat>& keep) {
  return densewarp::KeepIfAliased(f.Data(), f.Size(), isOutput(f), keep);
}

// ---- iRGB splat ----

void RgbSplatInto(iRGB& out, iImgArrR& frac, const iRGB& src, const iRealField& DV, const iRealField& DH,
                  long nv, long nh, RealDat tolerance, bool normalise) {
  const char* where = "iRGB::TrueMoveRegionNoF";
  if (DV.Getnv() != DH.Getnv() || DV.Getnh() != DH.Getnh()) ErrExit(where, "Size of motion images differ");
  if (nv < 0 || nh < 0) ErrExit(where, "Output (%ld,%ld) size must be >= 0", nv, nh);
  if (!(tolerance >= 0)) ErrExit(where, "FracTolerance (%g) must be >= 0.", static_cast<double>(tolerance));
  // Inputs that sizing the outputs would destroy (a plane of this image or an image of the
  // array) are read from copies.
  const auto isOutput = [&](const iRealField& f) {
    if (&f == &out.GetR() || &f == &out.GetG() || &f == &out.GetB()) return true;
    for (long k = 0; k < frac.GetLength(); ++k)
      if (&f == static_cast<const iRealField*>(frac(k))) return true;
    return false;
  };
  std::vector<RealDat> keep[5];
  const iImageR* from[3];
  PlanesOf(src, from);
  realwarps::PlaneSet planes;
  planes.m_count = 3;
  for (int k = 0; k < 3; ++k) planes.m_src[k] = Kept(*from[k], isOutput, keep[k]);
  densewarp::MotionField field;
  field.m_nv = DV.Getnv();
  field.m_nh = DV.Getnh();
  if (DV.Size() > 0) {
    field.m_dv = Kept(DV, isOutput, keep[3]);
    field.m_dh = Kept(DH, isOutput, keep[4]);
  }
  const long srcNv = from[0]->Getnv();
  const long srcNh = from[0]->Getnh();
  out.ResizeAndClear(nv, nh);
  frac.Resize(1);
  iImageR& weights = *frac(0);
  weights.ResizeAndClear(nv, nh);
  if (srcNv == 0 || srcNh == 0) return;
  const long f = CalcRedFact(srcNv, srcNh, field.m_nv, field.m_nh);
  if (f == 2) ErrExit(where, "Two times reduced motion images disabled (#ifndef __WARPR2__)");
  if (f > 1) ErrExit(where, "Not supported reduce factor (%ld) of motion fields", f);
  planes.m_dst[0] = out.GetR().Data();
  planes.m_dst[1] = out.GetG().Data();
  planes.m_dst[2] = out.GetB().Data();
  realsplat::Splat(planes, weights.Data(), srcNv, srcNh, nv, nh, field, f == 1, tolerance);
  if (normalise) realsplat::Normalise(planes, weights.Data(), out.GetR().Size(), true);
}

}  // namespace

// ==== iRGB ====

void iRGB::TrueMoveRegionNoF(iImgArr** pFrac, const iImage* pI, const iRealField& DV, const iRealField& DH,
                             long outNv, long outNh, RealDat FracTolerance, bool normalise) {
  const char* where = "iRGB::TrueMoveRegionNoF";
  const iRGB* src = iImageAs<iRGB>(pI);
  if (!src) ErrExit(where, "pI must point to iRGB object");
  frachandover::WithFractionArray<iImgArrR>(pFrac, where, [&](iImgArrR& frac) {
    RgbSplatInto(*this, frac, *src, DV, DH, outNv, outNh, FracTolerance, normalise);
  });
}

bool iRGB::Combine(const iImage* pI1, const iUcharField& S1, const iImage* pI2, const iUcharField& S2,
                   RealDat relpos, RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff) {
  const char* where = "iRGB::Combine";
  const iRGB* I1 = iImageAs<iRGB>(pI1);
  const iRGB* I2 = iImageAs<iRGB>(pI2);
  if (!I1 || !I2) ErrExit(where, "pI1 and pI2 must point to iRGB objects");
  const long nv = I1->Getnv();
  const long nh = I1->Getnh();
  if (I2->Getnv() != nv || I2->Getnh() != nh) ErrExit(where, "Size of input images differ");
  if (S1.Getnv() != nv || S1.Getnh() != nh) ErrExit(where, "Size of S1 does not match");
  if (S2.Getnv() != nv || S2.Getnh() != nh) ErrExit(where, "Size of S2 does not match");
  CheckTolerances(where, diffTol1, diffTol2, maxMeanDiff);
  if (!(relpos >= 0 && relpos <= 1))
    ErrExit(where, "relpos (%g) must be in [0;1]", static_cast<double>(relpos));
  // Same size as the inputs: an output that is one of them keeps its planes, and every pixel
  // reads its inputs before it is written.
  Resize(nv, nh);
  const bool swap = relpos > kSwapAbove;
  const iRGB& base = swap ? *I2 : *I1;
  const iRGB& other = swap ? *I1 : *I2;
  realcombine::Planes p;
  p.m_count = 3;
  p.m_nv = nv;
  p.m_nh = nh;
  const iImageR *b[3], *o[3];
  PlanesOf(base, b);
  PlanesOf(other, o);
  iImageR* out[3] = {R, G, B};
  for (int k = 0; k < 3; ++k) {
    p.m_base[k] = b[k]->Data();
    p.m_other[k] = o[k]->Data();
    p.m_out[k] = out[k]->Data();
  }
  const RealDat w = swap ? static_cast<RealDat>(1.0 - relpos) : relpos;
  const realcombine::Tolerances tol{kChannels * diffTol1, diffTol2};
  const size_t counted =
      realcombine::CombineMasks(p, (swap ? S2 : S1).Data(), (swap ? S1 : S2).Data(), w, tol);
  return TooMany(counted, nv, nh, maxMeanDiff);
}

bool iRGB::Combine(const iImage* pI1, const iImgArr* pFrac1, const iImage* pI2, const iImgArr* pFrac2,
                   RealDat FracTolerance, bool normalised, RealDat alpha, RealDat diffTol1, RealDat diffTol2,
                   RealDat maxMeanDiff) {
  const char* where = "iRGB::Combine";
  const iRGB* I1 = iImageAs<iRGB>(pI1);
  const iRGB* I2 = iImageAs<iRGB>(pI2);
  if (!I1 || !I2) ErrExit(where, "pI1 and pI2 must point to iRGB objects");
  const iImgArrR* A1 = dynamic_cast<const iImgArrR*>(pFrac1);
  const iImgArrR* A2 = dynamic_cast<const iImgArrR*>(pFrac2);
  if (!A1 || !A2) ErrExit(where, "pFrac1 and pFrac2 must point to iImgArrR objects");
  const long nv = I1->Getnv();
  const long nh = I1->Getnh();
  if (I2->Getnv() != nv || I2->Getnh() != nh) ErrExit(where, "Size of input images differ");
  if (A1->GetLength() != 1 || A2->GetLength() != 1) ErrExit(where, "Fraction arrays must have length one");
  const iImageR& F1 = *(*A1)(0);
  const iImageR& F2 = *(*A2)(0);
  if (F1.Getnv() != nv || F1.Getnh() != nh) ErrExit(where, "Size of Frac1(0) does not match");
  if (F2.Getnv() != nv || F2.Getnh() != nh) ErrExit(where, "Size of Frac2(0) does not match");
  if (!(FracTolerance >= 0))
    ErrExit(where, "FracTolerance (%g) must be >= 0.", static_cast<double>(FracTolerance));
  if (!(alpha >= 0 && alpha <= 1)) ErrExit(where, "alpha (%g) must be in [0;1]", static_cast<double>(alpha));
  CheckTolerances(where, diffTol1, diffTol2, maxMeanDiff);

  const bool swap = alpha > kSwapAbove;
  const iRGB& base = swap ? *I2 : *I1;
  const iRGB& other = swap ? *I1 : *I2;
  // The output first becomes a copy of the base: inputs that this would overwrite are kept.
  const auto isOutput = [this](const iRealField& f) { return &f == R || &f == G || &f == B; };
  std::vector<RealDat> keep[5];
  realcombine::Planes p;
  p.m_count = 3;
  const iImageR* o[3];
  PlanesOf(other, o);
  for (int k = 0; k < 3; ++k) p.m_other[k] = Kept(*o[k], isOutput, keep[k]);
  realcombine::FractionRule rule;
  rule.m_baseFrac = Kept(swap ? F2 : F1, isOutput, keep[3]);
  rule.m_otherFrac = Kept(swap ? F1 : F2, isOutput, keep[4]);
  if (&base != this) *this = base;
  iImageR* out[3] = {R, G, B};
  for (int k = 0; k < 3; ++k) p.m_base[k] = p.m_out[k] = out[k]->Data();
  p.m_nv = nv;
  p.m_nh = nh;
  rule.m_wOther = swap ? static_cast<RealDat>(1.0 - alpha) : alpha;
  rule.m_wBase = static_cast<RealDat>(1.0 - rule.m_wOther);
  rule.m_tolerance = FracTolerance;
  rule.m_normalised = normalised;
  unsigned char* mask = realcombine::ScratchMask(static_cast<size_t>(nv) * static_cast<size_t>(nh));
  const realcombine::Tolerances tol{kChannels * diffTol1, diffTol2};
  const size_t counted = realcombine::CombineFractions(p, rule, tol, mask);
  const bool flag = TooMany(counted, nv, nh, maxMeanDiff);
  if (!flag) realcombine::FillHoles(p, mask);
  return flag;
}

// ==== iXRGB ====

namespace {

/// Motion of the fixed-point splat in 1/64 pixel.
constexpr RealDat kSplatMotionScale = 64.0f;
/// Integer parameters of the mask combination are in 1/256.
constexpr double kUnit = 256.0;
/// Integer tolerances saturate here: far beyond any sum of three channels times 256.
constexpr double kMaxTolerance = 1099511627776.0;  // 2^40

// x (>= 0) times scale rounded half away from zero; saturated (classified in floating point).
int64_t RoundedParameter(RealDat x, double scale) {
  const double r = std::trunc(static_cast<double>(x) * scale + 0.5);
  if (!(r < kMaxTolerance)) return static_cast<int64_t>(kMaxTolerance);
  return static_cast<int64_t>(r);
}

inline int32_t ChannelSum(const XRGBPixel& p) {
  return p.B + p.G + p.R;
}

// (256 b + (o - b) w) >> 8 with an arithmetic shift.
inline uint16_t BlendWord(int32_t b, int32_t o, int32_t w) {
  return static_cast<uint16_t>((256 * b + (o - b) * w) >> 8);
}

}  // namespace

void iXRGB::TrueMoveRegionNoF(iImgArr** pFrac, const iImage* pI, const iRealField& DV, const iRealField& DH,
                              long outNv, long outNh, RealDat FracTolerance, bool normalise) {
  const char* where = "iXRGB::TrueMoveRegionNoF";
  const iXRGB* src = iImageAs<iXRGB>(pI);
  if (!src) ErrExit(where, "pI must point to iXRGB object");
  frachandover::WithFractionArray<iImgArrI>(pFrac, where, [&](iImgArrI& frac) {
    const long srcNv = src->Getnv();
    const long srcNh = src->Getnh();
    // Clearing this image would destroy a source that is this image.
    std::vector<XRGBPixel> keep;
    const XRGBPixel* from = nullptr;
    if (srcNv > 0 && srcNh > 0) {
      from = src->Data();
      if (src == this) {
        keep.assign(from, from + static_cast<size_t>(srcNv) * static_cast<size_t>(srcNh));
        from = keep.data();
      }
    }
    ResizeAndClear(outNv, outNh);
    if (DV.Getnv() != DH.Getnv() || DV.Getnh() != DH.Getnh()) ErrExit(where, "Size of motion images differ");
    if (!(FracTolerance >= 0))
      ErrExit(where, "FracTolerance (%g) must be >= 0.", static_cast<double>(FracTolerance));
    xrgbsplat::Job job;
    job.m_tolerance = xrgbsplat::Tolerance(FracTolerance);
    // Vectors of 512 pixels or more saturate: the 16-bit form cannot hold them.
    job.m_motion = xrgbmotion::QuantiseSaturating(DV, DH, kSplatMotionScale);
    frac.Resize(1);
    iImageI& weights = *frac(0);
    weights.ResizeAndClear(outNv, outNh);
    if (srcNv == 0 || srcNh == 0) return;
    const long f = CalcRedFact(srcNv, srcNh, DV.Getnv(), DV.Getnh());
    if (f == 2) ErrExit(where, "Two times reduced motion images disabled (#ifndef __WARPR2__)");
    if (f > 1) ErrExit(where, "Not supported reduce factor (%ld) of motion fields", f);
    if (outNv == 0 || outNh == 0) return;
    job.m_src = from;
    job.m_srcNv = srcNv;
    job.m_srcNh = srcNh;
    job.m_dst = Data();
    job.m_weights = weights.Data();
    job.m_nv = outNv;
    job.m_nh = outNh;
    job.m_fieldNh = DV.Getnh();
    if (f == 1)
      xrgbsplat::SplatBlocks(job);
    else if (CachedCpuFeatures() & cpufeature::kMmx)
      xrgbsplat::XRGBSplatKernelMMX(job, ActiveKernelPath());
    else
      xrgbsplat::SplatPortable(job);
    if (normalise)
      xrgbsplat::Normalise(Data(), weights.Data(), static_cast<size_t>(outNv) * static_cast<size_t>(outNh));
  });
}

bool iXRGB::Combine(const iImage* pI1, const iUcharField& S1, const iImage* pI2, const iUcharField& S2,
                    RealDat relpos, RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff) {
  const char* where = "iXRGB::Combine";
  const iXRGB* I1 = iImageAs<iXRGB>(pI1);
  const iXRGB* I2 = iImageAs<iXRGB>(pI2);
  if (!I1 || !I2) ErrExit(where, "pI1 and pI2 must point to iXRGB objects");
  const long rows = pI1->Getnv();
  const long cols = pI1->Getnh();
  if (pI2->Getnv() != rows || pI2->Getnh() != cols) ErrExit(where, "Size of input images differ");
  if (S1.Getnv() != rows || S1.Getnh() != cols) ErrExit(where, "Size of S1 does not match");
  if (S2.Getnv() != rows || S2.Getnh() != cols) ErrExit(where, "Size of S2 does not match");
  CheckTolerances(where, diffTol1, diffTol2, maxMeanDiff);
  if (!(relpos >= 0 && relpos <= 1))
    ErrExit(where, "relpos (%g) must be in [0;1]", static_cast<double>(relpos));
  const int32_t r = static_cast<int32_t>(RoundedParameter(relpos, kUnit));
  const int64_t d1 = RoundedParameter(diffTol1, kChannels * kUnit);
  const int64_t d2 = RoundedParameter(diffTol2, kUnit);
  const int64_t m = RoundedParameter(maxMeanDiff, kUnit);
  // Same size as the inputs: an output that is one of them keeps its pixels, and every pixel
  // reads its inputs before it is written.
  Resize(rows, cols);
  if (rows == 0 || cols == 0) return false;
  const bool swap = r > 128;
  const XRGBPixel* base = (swap ? I2 : I1)->Data();
  const XRGBPixel* other = (swap ? I1 : I2)->Data();
  const unsigned char* sb = (swap ? S2 : S1).Data();
  const unsigned char* so = (swap ? S1 : S2).Data();
  const int32_t w = swap ? 256 - r : r;
  XRGBPixel* out = Data();
  std::atomic<uint64_t> total{0};
  ParallelRowsIfWorth(rows, kMinRowsPerChunk, cols * 8, [&](long begin, long end) {
    uint64_t counted = 0;
    const size_t last = static_cast<size_t>(end) * static_cast<size_t>(cols);
    for (size_t i = static_cast<size_t>(begin) * static_cast<size_t>(cols); i < last; ++i) {
      const XRGBPixel b = base[i];
      const XRGBPixel o = other[i];
      const bool baseValid = sb[i] != 0;
      const bool otherValid = so[i] != 0;
      bool blend = !baseValid && !otherValid;
      if (baseValid && otherValid) {
        const int32_t sumB = ChannelSum(b);
        const int64_t e = static_cast<int64_t>(std::abs(sumB - ChannelSum(o))) * w;
        const int64_t T = std::max(sumB, 765 - sumB);
        if (e > T * d2) ++counted;
        blend = !(e > d1);
      }
      const XRGBPixel& taken = (otherValid && !baseValid) ? o : b;
      if (blend) {
        out[i].B = BlendWord(b.B, o.B, w);
        out[i].G = BlendWord(b.G, o.G, w);
        out[i].R = BlendWord(b.R, o.R, w);
      } else {
        out[i].B = taken.B;
        out[i].G = taken.G;
        out[i].R = taken.R;
      }
    }
    total.fetch_add(counted, std::memory_order_relaxed);
  });
  using Wide = unsigned __int128;
  return static_cast<Wide>(total.load()) * 256 >
         static_cast<Wide>(rows) * static_cast<Wide>(cols) * static_cast<Wide>(m);
}
