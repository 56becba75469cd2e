// Combination of motion-compensated real planes (iImageR's and iRGB's): the kernels first,
// then iImageR's two Combine members, which check their arguments and hand the planes over.

#include "RealCombine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "ErrExit.h"
#include "HoleFilling.h"
#include "Parallel.h"
#include "iImageR.h"
#include "iImgArrR.h"
#include "iUcharField.h"

namespace realcombine {
namespace {

/// Fewest rows per thread chunk of the pixel passes.
constexpr long kMinRowsPerChunk = 16;
/// Sample operations per pixel and plane, for the threads' size test.
constexpr long kWorkPerSample = 8;
/// Largest value of one channel.
constexpr double kFullScale = 255.0;
/// The Part's "no threshold": a weight below kMinWeight makes its image never valid.
constexpr RealDat kNoThreshold = 3.4e38f;
constexpr RealDat kMinWeight = 1e-6f;

// Runs pass(begin, end) over row ranges and returns the sum of the counts it returns.
template <class Pass>
size_t CountRows(const Planes& p, Pass pass) {
  std::atomic<size_t> total{0};
  ParallelRowsIfWorth(
      p.m_nv, kMinRowsPerChunk, p.m_nh * kWorkPerSample * p.m_count, [&](long begin, long end) {
        total.fetch_add(pass(static_cast<size_t>(begin) * p.m_nh, static_cast<size_t>(end) * p.m_nh),
                        std::memory_order_relaxed);
      });
  return total.load();
}

// e against the relative tolerance: the largest deviation the base's sum s could have.
inline bool Disagrees(double e, double s, int count, const Tolerances& tol) {
  const double full = kFullScale * count;
  return e > tol.m_relative * std::max(s, full - s);
}

}  // namespace

size_t CombineMasks(const Planes& p, const unsigned char* baseMask, const unsigned char* otherMask, RealDat w,
                    const Tolerances& tol) {
  const int n = p.m_count;
  const double dw = w;
  return CountRows(p, [&](size_t first, size_t last) {
    size_t counted = 0;
    for (size_t i = first; i < last; ++i) {
      const bool baseValid = baseMask[i] != 0;
      const bool otherValid = otherMask[i] != 0;
      bool blend = true;
      if (baseValid && otherValid) {
        double d = 0, s = 0;
        for (int k = 0; k < n; ++k) {
          d += static_cast<double>(p.m_base[k][i]) - p.m_other[k][i];
          s += p.m_base[k][i];
        }
        const double e = std::fabs(d) * dw;
        if (Disagrees(e, s, n, tol)) ++counted;
        blend = !(e > tol.m_blend);
      }
      if (baseValid && !(otherValid && blend)) {
        for (int k = 0; k < n; ++k) p.m_out[k][i] = p.m_base[k][i];
      } else if (otherValid && !baseValid) {
        for (int k = 0; k < n; ++k) p.m_out[k][i] = p.m_other[k][i];
      } else {
        // Both valid and close, or neither valid: the time blend.
        for (int k = 0; k < n; ++k) {
          const double b = p.m_base[k][i];
          p.m_out[k][i] = static_cast<RealDat>(b + (static_cast<double>(p.m_other[k][i]) - b) * dw);
        }
      }
    }
    return counted;
  });
}

size_t CombineFractions(const Planes& p, const FractionRule& rule, const Tolerances& tol,
                        unsigned char* mask) {
  const int n = p.m_count;
  const double wb = rule.m_wBase;
  const double wo = rule.m_wOther;
  const double tolerance = rule.m_tolerance;
  // Weighted sums: thresholds on the raw fractions.
  const RealDat tb = rule.m_wBase > kMinWeight ? static_cast<RealDat>(tolerance / wb) : kNoThreshold;
  const RealDat to = rule.m_wOther > kMinWeight ? static_cast<RealDat>(tolerance / wo) : kNoThreshold;
  return CountRows(p, [&](size_t first, size_t last) {
    size_t counted = 0;
    for (size_t i = first; i < last; ++i) {
      const RealDat fb = rule.m_baseFrac[i];
      const RealDat fo = rule.m_otherFrac[i];
      bool baseValid, otherValid;
      double rb = 1, ro = 1;  // the factors that normalise the samples
      if (rule.m_normalised) {
        baseValid = wb * fb > tolerance;
        otherValid = wo * fo > tolerance;
      } else {
        baseValid = fb > tb;
        otherValid = fo > to;
        if (baseValid) rb = 1.0 / fb;
        if (otherValid) ro = 1.0 / fo;
      }
      if (!baseValid && !otherValid) {
        mask[i] = 0;  // a hole: keeps the copied base
        continue;
      }
      mask[i] = 1;
      if (!otherValid) {
        for (int k = 0; k < n; ++k) p.m_out[k][i] = static_cast<RealDat>(p.m_base[k][i] * rb);
        continue;
      }
      if (!baseValid) {
        for (int k = 0; k < n; ++k) p.m_out[k][i] = static_cast<RealDat>(p.m_other[k][i] * ro);
        continue;
      }
      const RealDat w = rule.m_normalised ? static_cast<RealDat>(wo * fo / (wo * fo + wb * fb))
                                          : static_cast<RealDat>(wo / (ro * fb * wb + wo));
      RealDat base[realwarps::kMaxPlanes];
      RealDat diff[realwarps::kMaxPlanes];
      double d = 0, s = 0;
      for (int k = 0; k < n; ++k) {
        base[k] = static_cast<RealDat>(p.m_base[k][i] * rb);
        diff[k] =
            static_cast<RealDat>(static_cast<double>(static_cast<RealDat>(p.m_other[k][i] * ro)) - base[k]);
        d += diff[k];
        s += base[k];
      }
      const double e = std::fabs(d) * (w < 0.5f ? static_cast<double>(w) : 1.0 - w);
      if (Disagrees(e, s, n, tol)) ++counted;
      const bool blend = !(e > tol.m_blend);
      for (int k = 0; k < n; ++k)
        p.m_out[k][i] = blend ? static_cast<RealDat>(base[k] + static_cast<double>(w) * diff[k]) : base[k];
    }
    return counted;
  });
}

namespace {

[[noreturn]] void AllocationError() {
  ErrExit("CombineKernel", "Allocation error");
}

// Sums and means of the real planes of a hole filling: formed in double, stored as RealDat.
struct PlaneMeans {
  using Sum = std::array<double, realwarps::kMaxPlanes>;
  const Planes* m_p;
  void Add(Sum& sum, size_t at) const {
    for (int k = 0; k < m_p->m_count; ++k) sum[k] += m_p->m_out[k][at];
  }
  void SetMean(size_t at, const Sum& sum, int count) const {
    const double scale = 1.0 / count;
    for (int k = 0; k < m_p->m_count; ++k) m_p->m_out[k][at] = static_cast<RealDat>(sum[k] * scale);
  }
};

}  // namespace

void FillHoles(const Planes& p, unsigned char* mask) {
  holefilling::Fill(p.m_nv, p.m_nh, mask, PlaneMeans{&p}, "CombineKernel");
}

unsigned char* ScratchMask(size_t n) {
  thread_local std::vector<unsigned char> t_mask;
  try {
    if (t_mask.size() < n) t_mask.resize(n);
  } catch (const std::bad_alloc&) {
    AllocationError();
  }
  return t_mask.data();
}

}  // namespace realcombine

// ==== iImageR: combinations ====

namespace {

constexpr double kCountShare = 0.85;
/// Above this relative position the second picture is the base.
constexpr double kSwapAbove = 0.500001;

// True when counted / pixels exceeds limit; an empty picture never does.
bool TooMany(size_t counted, long nv, long nh, double limit) {
  const double pixels = static_cast<double>(nv) * static_cast<double>(nh);
  if (pixels == 0) return false;
  return static_cast<double>(counted) / pixels > limit;
}

void CheckTolerances(const char* where, RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff) {
  if (!(diffTol1 >= 0)) ErrExit(where, "diffTol1 must be >= 0");
  if (!(diffTol2 >= 0)) ErrExit(where, "diffTol2 must be >= 0");
  if (!(maxMeanDiff >= 0)) ErrExit(where, "maxMeanDiff must be >= 0");
}

// Samples of an input that the output is about to overwrite, kept aside.
const RealDat* KeepIfOutput(const iRealField& in, const iRealField& out, std::vector<RealDat>& keep) {
  if (&in != &out) return in.Data();
  keep.assign(in.Data(), in.Data() + in.Size());
  return keep.data();
}

}  // namespace

bool iImageR::Combine(const iImage* pI1, const iUcharField& S1, const iImage* pI2, const iUcharField& S2,
                      RealDat relpos, RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff) {
  const char* where = "iImageR::Combine";
  const iImageR* I1 = iImageAs<iImageR>(pI1);
  const iImageR* I2 = iImageAs<iImageR>(pI2);
  if (!I1 || !I2) ErrExit(where, "pI1 and pI2 must point to iImageR objects");
  if (I1->nv != I2->nv || I1->nh != I2->nh) ErrExit(where, "Size of input images differ");
  if (S1.Getnv() != I1->nv || S1.Getnh() != I1->nh) ErrExit(where, "Size of S1 does not match");
  if (S2.Getnv() != I1->nv || S2.Getnh() != I1->nh) ErrExit(where, "Size of S2 does not match");
  CheckTolerances(where, diffTol1, diffTol2, maxMeanDiff);
  if (!(relpos >= 0 && relpos <= 1))
    ErrExit(where, "relpos (%g) must be in [0;1]", static_cast<double>(relpos));
  // Same size as the inputs: an output that is one of them is never reallocated, and every
  // pixel reads its inputs before it is written.
  Resize(I1->nv, I1->nh);
  const bool swap = relpos > kSwapAbove;
  realcombine::Planes p;
  p.m_nv = nv;
  p.m_nh = nh;
  p.m_base[0] = (swap ? I2 : I1)->Data();
  p.m_other[0] = (swap ? I1 : I2)->Data();
  p.m_out[0] = Data();
  const RealDat w = swap ? static_cast<RealDat>(1.0 - relpos) : relpos;
  const realcombine::Tolerances tol{diffTol1, diffTol2};
  const size_t counted =
      realcombine::CombineMasks(p, (swap ? S2 : S1).Data(), (swap ? S1 : S2).Data(), w, tol);
  return TooMany(counted, nv, nh, static_cast<RealDat>(maxMeanDiff * kCountShare));
}

bool iImageR::Combine(const iImage* pI1, const iImgArr* pFrac1, const iImage* pI2, const iImgArr* pFrac2,
                      RealDat FracTolerance, bool normalised, RealDat alpha, RealDat diffTol1,
                      RealDat diffTol2, RealDat maxMeanDiff) {
  const char* where = "iImageR::Combine";
  const iImageR* I1 = iImageAs<iImageR>(pI1);
  const iImageR* I2 = iImageAs<iImageR>(pI2);
  if (!I1 || !I2) ErrExit(where, "pI1 and pI2 must point to iImageR objects");
  const iImgArrR* A1 = dynamic_cast<const iImgArrR*>(pFrac1);
  const iImgArrR* A2 = dynamic_cast<const iImgArrR*>(pFrac2);
  if (!A1 || !A2) ErrExit(where, "pFrac1 and pFrac2 must point to iImgArrR objects");
  if (I1->nv != I2->nv || I1->nh != I2->nh) ErrExit(where, "Size of input images differ");
  if (A1->GetLength() != 1 || A2->GetLength() != 1) ErrExit(where, "Fraction arrays must have length one");
  const iImageR& F1 = *(*A1)(0);
  const iImageR& F2 = *(*A2)(0);
  if (F1.nv != I1->nv || F1.nh != I1->nh) ErrExit(where, "Size of Frac1(0) does not match");
  if (F2.nv != I2->nv || F2.nh != I2->nh) ErrExit(where, "Size of Frac2(0) does not match");
  if (!(FracTolerance >= 0))
    ErrExit(where, "FracTolerance (%g) must be >= 0.", static_cast<double>(FracTolerance));
  if (!(alpha >= 0 && alpha <= 1)) ErrExit(where, "alpha (%g) must be in [0;1]", static_cast<double>(alpha));
  CheckTolerances(where, diffTol1, diffTol2, maxMeanDiff);

  const bool swap = alpha > kSwapAbove;
  const iImageR& base = swap ? *I2 : *I1;
  const iImageR& other = swap ? *I1 : *I2;
  // The output first becomes a copy of the base: inputs it would overwrite are kept aside.
  std::vector<RealDat> keep[3];
  realcombine::Planes p;
  p.m_base[0] = base.Data();
  p.m_other[0] = KeepIfOutput(other, *this, keep[0]);
  realcombine::FractionRule rule;
  rule.m_baseFrac = KeepIfOutput(swap ? F2 : F1, *this, keep[1]);
  rule.m_otherFrac = KeepIfOutput(swap ? F1 : F2, *this, keep[2]);
  if (&base != this) *this = base;
  p.m_base[0] = Data();
  p.m_out[0] = Data();
  p.m_nv = nv;
  p.m_nh = nh;
  rule.m_wOther = swap ? static_cast<RealDat>(1.0 - alpha) : alpha;
  rule.m_wBase = static_cast<RealDat>(1.0 - rule.m_wOther);
  rule.m_tolerance = FracTolerance;
  rule.m_normalised = normalised;
  unsigned char* mask = realcombine::ScratchMask(Size());
  const realcombine::Tolerances tol{diffTol1, diffTol2};
  const size_t counted = realcombine::CombineFractions(p, rule, tol, mask);
  const bool flag = TooMany(counted, nv, nh, static_cast<RealDat>(maxMeanDiff * kCountShare));
  if (!flag) realcombine::FillHoles(p, mask);
  return flag;
}
