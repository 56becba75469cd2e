// In-between interpolation of iYUV420 (DirectIntPolB): every 2 x 2 luminance block and its
// chroma sample are fetched from the nearer frame A and the farther frame B along the motion
// field; the luminance takes the time blend where the two agree and A's value where they do
// not, and the chroma follows the choices of its block. Rows of blocks run on several threads;
// the result does not depend on their number.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "ErrExit.h"
#include "LibUtil.h"
#include "Parallel.h"
#include "RealInterpolation.h"
#include "iImageR.h"
#include "iRealField.h"
#include "iYUV420.h"

namespace {

using realinterp::Inside;
using realinterp::Locate;

const char* const kPlace = "iYUV420::DirectIntPolB";
/// Above this relative position the second frame is the nearer one.
constexpr double kSwapAbove = 0.500001;
/// Within this of 0.5 both frames are equally near: the first is taken, with k = -1 exactly.
constexpr RealDat kHalfTolerance = 1e-6f;
constexpr double kCountShare = 0.85;
constexpr RealDat kFullScale = 255.0f;
/// Share of the block's summed vector that moves its chroma sample (half the mean).
constexpr RealDat kChromaOfSum = 0.125f;
/// Fewest rows of blocks per thread chunk; sample operations per luminance pixel.
constexpr long kMinBlockRows = 8;
constexpr long kWorkPerPixel = 24;

// A bilinear fetch of planes of n x m samples at (y, x).
struct Fetch {
  bool m_valid;
  ptrdiff_t m_a, m_b, m_c, m_d;  // (r0, c0), (r0, c1), (r1, c0), (r1, c1)
  float m_fy, m_fx;

  Fetch(float y, float x, long n, long m) {
    m_valid = Inside(y, n) && Inside(x, m);
    long r0, r1, c0, c1;
    Locate(y, n, r0, r1, m_fy);
    Locate(x, m, c0, c1, m_fx);
    m_a = r0 * m + c0;
    m_b = r0 * m + c1;
    m_c = r1 * m + c0;
    m_d = r1 * m + c1;
  }
  // A clamped direction has weight 0 on a repeated sample, which gives that sample exactly.
  float Value(const RealDat* p) const {
    const float top = p[m_a] + m_fx * (p[m_b] - p[m_a]);
    const float bottom = p[m_c] + m_fx * (p[m_d] - p[m_c]);
    return top + m_fy * (bottom - top);
  }
};

struct Job {
  const RealDat* m_yA;
  const RealDat* m_yB;
  const RealDat* m_uA;
  const RealDat* m_vA;
  const RealDat* m_uB;
  const RealDat* m_vB;
  RealDat* m_y;
  RealDat* m_u;
  RealDat* m_v;
  long m_nv, m_nh;
  const RealDat* const* m_dv;
  const RealDat* const* m_dh;
  bool m_halfSize;
  RealDat m_s, m_k, m_r;
  RealDat m_diffTol1, m_diffTol2;
};

inline RealDat Blend(RealDat a, RealDat b, RealDat r) {
  return a + (b - a) * r;
}

// Blocks of rows [begin, end) of the chroma grid; returns the number of mismatching pixels.
size_t Blocks(const Job& j, long begin, long end) {
  const long nv = j.m_nv, nh = j.m_nh;
  const long cnv = nv / 2, cnh = nh / 2;
  size_t mismatches = 0;
  for (long i = begin; i < end; ++i) {
    for (long c = 0; c < cnh; ++c) {
      int nA = 0, nB = 0;
      RealDat sumV = 0, sumH = 0;
      for (long a = 0; a < 2; ++a) {
        for (long b = 0; b < 2; ++b) {
          const long v = 2 * i + a, h = 2 * c + b;
          RealDat sv, sh;
          if (j.m_halfSize) {
            sv = (2 * j.m_s) * j.m_dv[i][c];
            sh = (2 * j.m_s) * j.m_dh[i][c];
          } else {
            sumV += j.m_dv[v][h];
            sumH += j.m_dh[v][h];
            sv = j.m_s * j.m_dv[v][h];
            sh = j.m_s * j.m_dh[v][h];
          }
          const float fv = static_cast<float>(v), fh = static_cast<float>(h);
          const Fetch fa(fv + j.m_k * sv, fh + j.m_k * sh, nv, nh);
          const Fetch fb(fv + sv, fh + sh, nv, nh);
          const RealDat va = fa.Value(j.m_yA);
          const RealDat vb = fb.Value(j.m_yB);
          RealDat out;
          if (fa.m_valid && fb.m_valid) {
            ++nA;
            const RealDat d = j.m_r * std::fabs(va - vb);
            if (d > j.m_diffTol2 * std::max(va, kFullScale - va)) ++mismatches;
            if (d <= j.m_diffTol1) {
              out = Blend(va, vb, j.m_r);
              ++nB;
            } else {
              out = va;
            }
          } else if (fa.m_valid) {
            ++nA;
            out = va;
          } else if (fb.m_valid) {
            ++nB;
            out = vb;
          } else {
            out = Blend(va, vb, j.m_r);
          }
          j.m_y[v * nh + h] = out;
        }
      }
      // The chroma vector, in chroma pixels.
      const RealDat dv = j.m_halfSize ? j.m_dv[i][c] : sumV * kChromaOfSum;
      const RealDat dh = j.m_halfSize ? j.m_dh[i][c] : sumH * kChromaOfSum;
      const RealDat sv = j.m_s * dv, sh = j.m_s * dh;
      const float fi = static_cast<float>(i), fc = static_cast<float>(c);
      const Fetch fa(fi + j.m_k * sv, fc + j.m_k * sh, cnv, cnh);
      const Fetch fb(fi + sv, fc + sh, cnv, cnh);
      const bool wantA = nA >= 3 || nB <= 2;
      const bool wantB = nB >= 3 || nA <= 2;
      enum { kA, kB, kBoth } take;
      if (!wantA) {
        take = fb.m_valid ? kB : fa.m_valid ? kA : kBoth;  // B's, else A's by the table
      } else if (fa.m_valid && fb.m_valid) {
        take = wantB ? kBoth : kA;
      } else {
        take = fa.m_valid ? kA : fb.m_valid ? kB : kBoth;
      }
      const ptrdiff_t at = i * cnh + c;
      const RealDat ua = take == kB ? 0 : fa.Value(j.m_uA);
      const RealDat wa = take == kB ? 0 : fa.Value(j.m_vA);
      const RealDat ub = take == kA ? 0 : fb.Value(j.m_uB);
      const RealDat wb = take == kA ? 0 : fb.Value(j.m_vB);
      j.m_u[at] = take == kA ? ua : take == kB ? ub : Blend(ua, ub, j.m_r);
      j.m_v[at] = take == kA ? wa : take == kB ? wb : Blend(wa, wb, j.m_r);
    }
  }
  return mismatches;
}

}  // namespace

bool iYUV420::DirectIntPolB(const iYUV420& input1, const iYUV420& input2, const iRealField& DV,
                            const iRealField& DH, RealDat relpos, RealDat diffTol1, RealDat diffTol2,
                            RealDat maxMeanDiff) {
  const long nv = input1.Getnv();
  const long nh = input1.Getnh();
  if (input2.Getnv() != nv || input2.Getnh() != nh) ErrExit(kPlace, "Size of input images differ");
  if (DV.Getnv() != DH.Getnv() || DV.Getnh() != DH.Getnh()) ErrExit(kPlace, "Size of motion images differ");
  if (!(diffTol1 >= 0)) ErrExit(kPlace, "diffTol1 must be >= 0");
  if (!(diffTol2 >= 0)) ErrExit(kPlace, "diffTol2 must be >= 0");
  if (!(maxMeanDiff >= 0)) ErrExit(kPlace, "maxMeanDiff must be >= 0");
  if (!(relpos >= 0 && relpos <= 1))
    ErrExit(kPlace, "relpos (%g) must be in [0;1]", static_cast<double>(relpos));
  const long f = CalcRedFact(nv, nh, DV.Getnv(), DV.Getnh());

  // Inputs that sizing this image would destroy (the frames, or fields that are its planes)
  // are read from copies.
  const auto isOutput = [&](const iRealField& x) { return &x == Y || &x == U || &x == V; };
  iYUV420 copy1, copy2;
  const iYUV420& I1 = &input1 == this ? (copy1 = input1) : input1;
  const iYUV420& I2 = &input2 == this ? (copy2 = input2) : input2;
  iRealField keepV, keepH;
  const iRealField& dv = isOutput(DV) ? (keepV = DV) : DV;
  const iRealField& dh = isOutput(DH) ? (keepH = DH) : DH;
  Resize(nv, nh);
  if (f == 2) ErrExit(kPlace, "Two times reduced motion images disabled (#ifndef __WARPR2__)");
  if (f > 1) ErrExit(kPlace, "Not supported reduce factor (%ld) of motion fields", f);
  const RealDat limit = static_cast<RealDat>(maxMeanDiff * kCountShare);

  Job j;
  const bool swap = static_cast<double>(relpos) > kSwapAbove;
  const iYUV420& A = swap ? I2 : I1;
  const iYUV420& B = swap ? I1 : I2;
  if (!swap) {
    j.m_r = relpos;
    if (std::fabs(relpos - 0.5f) < kHalfTolerance) {
      j.m_s = 0.5f;
      j.m_k = -1.0f;
    } else {
      j.m_s = 1 - relpos;
      j.m_k = -relpos / (1 - relpos);
    }
  } else {
    j.m_r = 1 - relpos;
    j.m_s = -relpos;
    j.m_k = (1 - relpos) / (-relpos);
  }
  if (nv == 0 || nh == 0) return false;
  j.m_yA = A.Y->Data();
  j.m_yB = B.Y->Data();
  j.m_uA = A.U->Data();
  j.m_vA = A.V->Data();
  j.m_uB = B.U->Data();
  j.m_vB = B.V->Data();
  j.m_y = Y->Data();
  j.m_u = U->Data();
  j.m_v = V->Data();
  j.m_nv = nv;
  j.m_nh = nh;
  j.m_dv = dv.Rows();
  j.m_dh = dh.Rows();
  j.m_halfSize = f == 1;
  j.m_diffTol1 = diffTol1;
  j.m_diffTol2 = diffTol2;
  std::atomic<size_t> mismatches{0};
  ParallelRowsIfWorth(nv / 2, kMinBlockRows, 2 * nh * kWorkPerPixel, [&](long begin, long end) {
    mismatches.fetch_add(Blocks(j, begin, end), std::memory_order_relaxed);
  });
  const double pixels = static_cast<double>(nv) * static_cast<double>(nh);
  return static_cast<double>(mismatches.load()) / pixels > static_cast<double>(limit);
}

bool iYUV420::DirectIntPolB(const iImage* pI1, const iImage* pI2, const iRealField& DV, const iRealField& DH,
                            RealDat relpos, RealDat diffTol1, RealDat diffTol2, RealDat maxMeanDiff) {
  const iYUV420* I1 = iImageAs<iYUV420>(pI1);
  const iYUV420* I2 = iImageAs<iYUV420>(pI2);
  if (!I1 || !I2) ErrExit(kPlace, "pI1 and pI2 must point to iYUV420 objects");
  return DirectIntPolB(*I1, *I2, DV, DH, relpos, diffTol1, diffTol2, maxMeanDiff);
}
