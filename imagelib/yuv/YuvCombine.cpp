// Combinations of two motion-compensated iYUV420 predictions of one instant: by fraction maps
// (forward splats: the samples neither covers are filled from their neighbours) and by validity
// masks. The prediction nearer in time is the primary; the luminance decides, sample by sample,
// between the blend and the primary, and the chroma follows the decisions of its block. Rows
// run on several threads; the result does not depend on their number.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

#include "ErrExit.h"
#include "HoleFilling.h"
#include "Parallel.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iImgArrR.h"
#include "iUcharField.h"
#include "iYUV420.h"

namespace {

const char* const kPlace = "iYUV420::Combine";
/// Above this relative position the second prediction is the primary.
constexpr double kSwapAbove = 0.500001;
constexpr float kSwapAboveSingle = 0.500001f;
/// Share of maxMeanDiff that the share of large differences may reach.
constexpr double kCountShare = 0.85;
/// A blend share at or below this makes its prediction never valid (weighted sums).
constexpr RealDat kMinShare = 1e-6f;
constexpr RealDat kNoThreshold = 3.4e38f;
/// Largest luminance value.
constexpr double kFullScale = 255.0;
/// A chroma sample whose block had more disagreeing luminance samples takes the primary only.
constexpr unsigned char kMostDisagreements = 2;
/// Fewest chroma rows per thread chunk; sample operations per luminance pixel.
constexpr long kMinChromaRows = 8;
constexpr long kWorkPerPixel = 12;

// True when counted / pixels exceeds limit; an empty picture never does.
bool TooMany(size_t counted, long nv, long nh, RealDat limit) {
  const double pixels = static_cast<double>(nv) * static_cast<double>(nh);
  if (pixels == 0) return false;
  return static_cast<double>(counted) / pixels > static_cast<double>(limit);
}

void CheckTolerances(RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff) {
  if (!(diffTol1 >= 0)) ErrExit(kPlace, "diffTol1 must be >= 0");
  if (!(diffTol2 >= 0)) ErrExit(kPlace, "diffTol2 must be >= 0");
  if (!(maxMeanDiff >= 0)) ErrExit(kPlace, "maxMeanDiff must be >= 0");
}

// s against the relative tolerance: the largest deviation the primary's value could have.
inline bool Large(double s, double yP, double diffTol2) {
  return s > diffTol2 * std::max(yP, kFullScale - yP);
}

// Runs pass(begin, end) over chroma row ranges and sums the counts it returns.
template <class Pass>
size_t OverChromaRows(long nv, long nh, Pass pass) {
  std::atomic<size_t> total{0};
  ParallelRowsIfWorth(nv / 2, kMinChromaRows, 2 * nh * kWorkPerPixel, [&](long begin, long end) {
    total.fetch_add(pass(begin, end), std::memory_order_relaxed);
  });
  return total.load();
}

// Means of one plane (luminance) or of two planes together (chroma) for the hole filling.
struct PlaneMeans {
  using Sum = std::array<double, 2>;
  RealDat* m_plane[2];
  int m_count;
  void Add(Sum& sum, size_t at) const {
    for (int k = 0; k < m_count; ++k) sum[k] += m_plane[k][at];
  }
  void SetMean(size_t at, const Sum& sum, int count) const {
    const double scale = 1.0 / count;
    for (int k = 0; k < m_count; ++k) m_plane[k][at] = static_cast<RealDat>(sum[k] * scale);
  }
};

std::vector<unsigned char> NewMask(size_t n) {
  try {
    return std::vector<unsigned char>(n);
  } catch (const std::bad_alloc&) {
    ErrExit("CombineKernel", "Allocation error");
  }
}

// The blend rule of one sample of the fraction combination: validity of the primary (P) and the
// secondary (S) and the factors that normalise their samples.
struct FracRule {
  RealDat m_a;  // the secondary's share
  RealDat m_tolerance;
  RealDat m_tP, m_tS;
  bool m_normalised;

  void Classify(RealDat fP, RealDat fS, bool& pValid, bool& sValid) const {
    if (m_normalised) {
      pValid = (1 - static_cast<double>(m_a)) * fP > m_tolerance;
      sValid = static_cast<double>(m_a) * fS > m_tolerance;
    } else {
      pValid = fP > m_tP;
      sValid = fS > m_tS;
    }
  }
  // The secondary's share r of a sample where both are valid.
  RealDat Share(RealDat fP, RealDat fS) const {
    const double a = m_a;
    if (m_normalised) return static_cast<RealDat>(a * fS / (a * fS + (1 - a) * fP));
    return static_cast<RealDat>(a / ((1.0 / fS) * fP * (1 - a) + a));
  }
};

}  // namespace

bool iYUV420::Combine(const iYUV420& input1, const iImgArrR& Frac1, const iYUV420& input2,
                      const iImgArrR& Frac2, RealDat FracTolerance, bool normalised, RealDat alpha,
                      RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff) {
  const long nv = input1.Getnv();
  const long nh = input1.Getnh();
  if (input2.Getnv() != nv || input2.Getnh() != nh) ErrExit(kPlace, "Size of input images differ");
  if (Frac1.GetLength() != 2 || Frac2.GetLength() != 2)
    ErrExit(kPlace, "Fraction arrays must have length two");
  if (Frac1.Getnv(0) != nv || Frac1.Getnh(0) != nh) ErrExit(kPlace, "Size of Frac1(0) does not match");
  if (Frac2.Getnv(0) != nv || Frac2.Getnh(0) != nh) ErrExit(kPlace, "Size of Frac2(0) does not match");
  if (Frac1.Getnv(1) != nv / 2 || Frac1.Getnh(1) != nh / 2)
    ErrExit(kPlace, "Size of Frac1(1) does not match");
  if (Frac2.Getnv(1) != nv / 2 || Frac2.Getnh(1) != nh / 2)
    ErrExit(kPlace, "Size of Frac2(1) does not match");
  if (!(FracTolerance >= 0))
    ErrExit(kPlace, "FracTolerance (%g) must be >= 0.", static_cast<double>(FracTolerance));
  if (!(alpha >= 0 && alpha <= 1)) ErrExit(kPlace, "alpha (%g) must be in [0;1]", static_cast<double>(alpha));
  CheckTolerances(diffTol1, diffTol2, maxMeanDiff);

  // An output that is one of the inputs is combined from a copy of it.
  iYUV420 copy;
  const iYUV420& I1 = &input1 == this ? (copy = input1) : input1;
  const iYUV420& I2 = &input2 == this ? (copy = input2) : input2;
  Resize(nv, nh);
  const RealDat limit = static_cast<RealDat>(maxMeanDiff * kCountShare);
  const bool swap = static_cast<double>(alpha) > kSwapAbove;
  const iYUV420& P = swap ? I2 : I1;
  const iYUV420& S = swap ? I1 : I2;
  const iImgArrR& fracP = swap ? Frac2 : Frac1;
  const iImgArrR& fracS = swap ? Frac1 : Frac2;
  FracRule rule;
  rule.m_a = swap ? static_cast<RealDat>(1.0 - alpha) : alpha;
  rule.m_tolerance = FracTolerance;
  rule.m_normalised = normalised;
  const RealDat shareP = static_cast<RealDat>(1.0 - rule.m_a);
  rule.m_tP =
      shareP > kMinShare ? static_cast<RealDat>(FracTolerance / static_cast<double>(shareP)) : kNoThreshold;
  rule.m_tS = rule.m_a > kMinShare ? static_cast<RealDat>(FracTolerance / static_cast<double>(rule.m_a))
                                   : kNoThreshold;

  // Luminance: a copy of the primary, then sample by sample.
  *Y = *P.Y;
  const size_t lumaSize = Y->Size();
  const size_t chromaSize = U->Size();
  std::vector<unsigned char> mask = NewMask(lumaSize);
  std::vector<unsigned char> disagreements = NewMask(chromaSize);
  const long cnh = nh / 2;
  const RealDat* yP = P.Y->Data();
  const RealDat* yS = S.Y->Data();
  const RealDat* fP = fracP(0)->Data();
  const RealDat* fS = fracS(0)->Data();
  RealDat* out = Y->Data();
  const size_t counted = OverChromaRows(nv, nh, [&](long begin, long end) {
    size_t large = 0;
    for (long v = 2 * begin; v < 2 * end; ++v) {
      unsigned char* dis = disagreements.data() + (v / 2) * cnh;
      for (long h = 0; h < nh; ++h) {
        const size_t i = static_cast<size_t>(v) * nh + h;
        bool pValid, sValid;
        rule.Classify(fP[i], fS[i], pValid, sValid);
        if (!pValid && !sValid) continue;  // a hole: keeps the primary's copy for now
        mask[i] = 1;
        const RealDat p = normalised || !pValid ? yP[i] : yP[i] / fP[i];
        const RealDat s = normalised || !sValid ? yS[i] : yS[i] / fS[i];
        if (!sValid) {
          out[i] = p;
        } else if (!pValid) {
          out[i] = s;
        } else {
          const RealDat r = rule.Share(fP[i], fS[i]);
          const RealDat d = s - p;
          const double e = std::fabs(static_cast<double>(d)) * (r < 0.5f ? r : 1 - r);
          if (Large(e, p, diffTol2)) ++large;
          if (e <= diffTol1) {
            out[i] = static_cast<RealDat>(p + static_cast<double>(r) * d);
          } else {
            out[i] = p;
            ++dis[h / 2];
          }
        }
      }
    }
    return large;
  });
  const bool tooMany = TooMany(counted, nv, nh, limit);
  if (!tooMany) holefilling::Fill(nv, nh, mask.data(), PlaneMeans{{out, nullptr}, 1}, "CombineKernel");
  if (tooMany) {
    // The chroma is not combined: it is left neutral rather than as the resize left it.
    *U = RealDat(0);
    *V = RealDat(0);
    return true;
  }

  // Chroma: copies of the primary, then sample by sample following the luminance's decisions.
  *U = *P.U;
  *V = *P.V;
  std::vector<unsigned char> chromaMask = NewMask(chromaSize);
  const RealDat* cbP = P.U->Data();
  const RealDat* crP = P.V->Data();
  const RealDat* cbS = S.U->Data();
  const RealDat* crS = S.V->Data();
  const RealDat* gP = fracP(1)->Data();
  const RealDat* gS = fracS(1)->Data();
  RealDat* cb = U->Data();
  RealDat* cr = V->Data();
  const double a = rule.m_a;
  ParallelRowsIfWorth(nv / 2, kMinChromaRows, cnh * kWorkPerPixel, [&](long begin, long end) {
    for (size_t i = static_cast<size_t>(begin) * cnh; i < static_cast<size_t>(end) * cnh; ++i) {
      bool pValid, sValid;
      rule.Classify(gP[i], gS[i], pValid, sValid);
      if (pValid) {
        chromaMask[i] = 1;
        if (disagreements[i] > kMostDisagreements) sValid = false;
        if (sValid) {
          if (normalised) {
            const double r = rule.Share(gP[i], gS[i]);
            cb[i] = static_cast<RealDat>(cbP[i] + r * (static_cast<double>(cbS[i]) - cbP[i]));
            cr[i] = static_cast<RealDat>(crP[i] + r * (static_cast<double>(crS[i]) - crP[i]));
          } else {
            const double w = a * gS[i] + (1 - a) * gP[i];
            cb[i] = static_cast<RealDat>((cbP[i] + a * (static_cast<double>(cbS[i]) - cbP[i])) / w);
            cr[i] = static_cast<RealDat>((crP[i] + a * (static_cast<double>(crS[i]) - crP[i])) / w);
          }
        } else {
          cb[i] = normalised ? cbP[i] : cbP[i] / gP[i];
          cr[i] = normalised ? crP[i] : crP[i] / gP[i];
        }
      } else if (sValid) {
        chromaMask[i] = 1;
        cb[i] = normalised ? cbS[i] : cbS[i] / gS[i];
        cr[i] = normalised ? crS[i] : crS[i] / gS[i];
      }
    }
  });
  holefilling::Fill(nv / 2, cnh, chromaMask.data(), PlaneMeans{{cb, cr}, 2}, "CombineKernel");
  return false;
}

bool iYUV420::Combine(const iYUV420& I1, const iUcharField& S1, const iYUV420& I2, const iUcharField& S2,
                      RealDat relpos, RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff) {
  const long nv = I1.Getnv();
  const long nh = I1.Getnh();
  if (I2.Getnv() != nv || I2.Getnh() != nh) ErrExit(kPlace, "Size of input images differ");
  if (S1.Getnv() != nv || S1.Getnh() != nh) ErrExit(kPlace, "Size of S1 does not match");
  if (S2.Getnv() != nv || S2.Getnh() != nh) ErrExit(kPlace, "Size of S2 does not match");
  CheckTolerances(diffTol1, diffTol2, maxMeanDiff);
  if (!(relpos >= 0 && relpos <= 1))
    ErrExit(kPlace, "relpos (%g) must be in [0;1]", static_cast<double>(relpos));

  // Each block reads all its input samples before it writes them, and the inputs keep their
  // size, so an output that is an input needs no copy.
  Resize(nv, nh);
  const RealDat limit = static_cast<RealDat>(maxMeanDiff * kCountShare);
  const bool swap = relpos > kSwapAboveSingle;
  const iYUV420& P = swap ? I2 : I1;
  const iYUV420& S = swap ? I1 : I2;
  const iUcharField& mP = swap ? S2 : S1;
  const iUcharField& mS = swap ? S1 : S2;
  const RealDat a = swap ? 1 - relpos : relpos;
  const double da = a;
  const RealDat* const* yP = P.Y->Rows();
  const RealDat* const* yS = S.Y->Rows();
  const RealDat* const* cbP = P.U->Rows();
  const RealDat* const* crP = P.V->Rows();
  const RealDat* const* cbS = S.U->Rows();
  const RealDat* const* crS = S.V->Rows();
  const unsigned char* const* bP = mP.Rows();
  const unsigned char* const* bS = mS.Rows();
  RealDat* const* y = Y->Rows();
  RealDat* const* cb = U->Rows();
  RealDat* const* cr = V->Rows();
  const long cnh = nh / 2;
  const size_t counted = OverChromaRows(nv, nh, [&](long begin, long end) {
    size_t large = 0;
    for (long i = begin; i < end; ++i) {
      for (long j = 0; j < cnh; ++j) {
        long nP = 0, nS = 0;
        for (long v = 2 * i; v < 2 * i + 2; ++v) {
          for (long h = 2 * j; h < 2 * j + 2; ++h) {
            const RealDat p = yP[v][h];
            const RealDat s = yS[v][h];
            const RealDat b = static_cast<RealDat>(p + da * (static_cast<double>(s) - p));
            long sByte = bS[v][h];
            nP += bP[v][h];
            if (bP[v][h] && bS[v][h]) {
              const double diff = da * std::fabs(static_cast<double>(p) - s);
              if (Large(diff, p, diffTol2)) ++large;
              if (diff > diffTol1) {
                y[v][h] = p;
                sByte = 0;
              } else {
                y[v][h] = b;
              }
            } else if (bP[v][h]) {
              y[v][h] = p;
            } else if (bS[v][h]) {
              y[v][h] = s;
            } else {
              y[v][h] = b;
            }
            nS += sByte;
          }
        }
        if (nP >= 3 && nS <= 2) {
          cb[i][j] = cbP[i][j];
          cr[i][j] = crP[i][j];
        } else if (nP <= 2 && nS >= 3) {
          cb[i][j] = cbS[i][j];
          cr[i][j] = crS[i][j];
        } else {
          const RealDat u = cbP[i][j], w = crP[i][j];
          cb[i][j] = static_cast<RealDat>(u + da * (static_cast<double>(cbS[i][j]) - u));
          cr[i][j] = static_cast<RealDat>(w + da * (static_cast<double>(crS[i][j]) - w));
        }
      }
    }
    return large;
  });
  return TooMany(counted, nv, nh, limit);
}

bool iYUV420::Combine(const iImage* pI1, const iUcharField& S1, const iImage* pI2, const iUcharField& S2,
                      RealDat relpos, RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff) {
  const iYUV420* I1 = iImageAs<iYUV420>(pI1);
  const iYUV420* I2 = iImageAs<iYUV420>(pI2);
  if (!I1 || !I2) ErrExit(kPlace, "pI1 and pI2 must point to iYUV420 objects");
  return Combine(*I1, S1, *I2, S2, relpos, diffTol1, diffTol2, maxMeanDiff);
}

bool iYUV420::Combine(const iImage* pI1, const iImgArr* pFrac1, const iImage* pI2, const iImgArr* pFrac2,
                      RealDat FracTolerance, bool normalised, RealDat alpha, RealDat diffTol1,
                      RealDat diffTol2, RealDat maxMeanDiff) {
  const iYUV420* I1 = iImageAs<iYUV420>(pI1);
  const iYUV420* I2 = iImageAs<iYUV420>(pI2);
  if (!I1 || !I2) ErrExit(kPlace, "pI1 and pI2 must point to iYUV420 objects");
  const iImgArrR* F1 = dynamic_cast<const iImgArrR*>(pFrac1);
  const iImgArrR* F2 = dynamic_cast<const iImgArrR*>(pFrac2);
  if (!F1 || !F2) ErrExit(kPlace, "pFrac1 and pFrac2 must point to iImgArrR objects");
  return Combine(*I1, *F1, *I2, *F2, FracTolerance, normalised, alpha, diffTol1, diffTol2, maxMeanDiff);
}
