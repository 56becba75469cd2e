// Forward splat of real planes (iImageR's and iRGB's): the kernels first, then iImageR's
// member, which checks its arguments, takes over the caller's fraction array and hands the
// planes to the kernels.

#include "RealSplat.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ErrExit.h"
#include "FracHandover.h"
#include "LibUtil.h"
#include "Parallel.h"
#include "SplatBands.h"
#include "iImageR.h"
#include "iImgArrR.h"

namespace realsplat {
namespace {

/// A fraction at or below this keeps its raw sum when normalising.
constexpr RealDat kMinFraction = 1e-6f;
/// Sample operations per source pixel and plane, for the threads' size test.
constexpr long kWorkPerPixel = 16;
/// Samples per chunk of the normalisation.
constexpr long kNormaliseChunk = 4096;

struct Job {
  realwarps::PlaneSet m_planes;
  RealDat* m_frac = nullptr;
  long m_srcNv = 0, m_srcNh = 0;
  long m_nv = 0, m_nh = 0;
  densewarp::MotionField m_field;
  RealDat m_tolerance = 0;
};

// Adds weight g and contribution g p (per plane) to target (y, x) when it lies on rows
// [begin, end) (already inside the output), inside the columns, and g passes the test.
inline void Accumulate(const Job& j, long y, long x, float g, const float* contribution, long begin, long end,
                       bool test) {
  if (y < begin || y >= end || x < 0 || x >= j.m_nh) return;
  if (test && !(g > j.m_tolerance)) return;
  const ptrdiff_t at = y * j.m_nh + x;
  j.m_frac[at] += g;
  for (int k = 0; k < j.m_planes.m_count; ++k) j.m_planes.m_dst[k][at] += contribution[k];
}

// The row a position at v lands on, or false when a footprint of `extent` rows starting there
// lies wholly outside 0 .. n - 1 (NaN and infinities included): classified before converting.
inline bool Lands(float v, long n, int extent, long& floorV, double& fraction) {
  if (!(v >= static_cast<float>(-extent) && static_cast<double>(v) < static_cast<double>(n))) return false;
  const double f = std::floor(static_cast<double>(v));
  floorV = static_cast<long>(f);
  fraction = static_cast<double>(v) - f;
  return true;
}

// Single-pixel splat of value[plane] moved to (v, h), targets on rows [begin, end) only.
inline void SplatPixel(const Job& j, const float* value, float v, float h, long begin, long end) {
  long y0, x0;
  double a, b;
  if (!Lands(v, j.m_nv, 1, y0, a) || !Lands(h, j.m_nh, 1, x0, b)) return;
  if (y0 + 1 < begin || y0 >= end) return;
  const float g[4] = {static_cast<float>((1 - a) * (1 - b)), static_cast<float>((1 - a) * b),
                      static_cast<float>(a * (1 - b)), static_cast<float>(a * b)};
  const long ty[4] = {y0, y0, y0 + 1, y0 + 1};
  const long tx[4] = {x0, x0 + 1, x0, x0 + 1};
  const int n = j.m_planes.m_count;
  for (int t = 0; t < 4; ++t) {
    float s[realwarps::kMaxPlanes];
    for (int k = 0; k < n; ++k) s[k] = static_cast<float>(static_cast<double>(g[t]) * value[k]);
    Accumulate(j, ty[t], tx[t], g[t], s, begin, end, true);
  }
}

// Block of the four pixels s[plane][p][q] (p row, q column within the block) whose
// upper-left pixel lands at (v, h): 3 x 3 targets with weights R(m) C(n).
inline void SplatBlock(const Job& j, const float s[][2][2], float v, float h, long begin, long end) {
  long y0, x0;
  double a, b;
  if (!Lands(v, j.m_nv, 2, y0, a) || !Lands(h, j.m_nh, 2, x0, b)) return;
  if (y0 + 2 < begin || y0 >= end) return;
  // V(m, p) and H(n, q): the share of block row p in target row m, of column q in column n.
  const double V[3][2] = {{1 - a, 0}, {a, 1 - a}, {0, a}};
  const double H[3][2] = {{1 - b, 0}, {b, 1 - b}, {0, b}};
  const double R[3] = {1 - a, 1, a};
  const double C[3] = {1 - b, 1, b};
  const int count = j.m_planes.m_count;
  for (int m = 0; m < 3; ++m) {
    for (int n = 0; n < 3; ++n) {
      float c[realwarps::kMaxPlanes];
      for (int k = 0; k < count; ++k) {
        // Each block row mixed along the columns first, then the rows mixed.
        const double top = H[n][0] * s[k][0][0] + H[n][1] * s[k][0][1];
        const double bottom = H[n][0] * s[k][1][0] + H[n][1] * s[k][1][1];
        c[k] = static_cast<float>(V[m][0] * top + V[m][1] * bottom);
      }
      const bool centre = m == 1 && n == 1;
      Accumulate(j, y0 + m, x0 + n, static_cast<float>(R[m] * C[n]), c, begin, end, !centre);
    }
  }
}

// The rows a landing at v of a footprint of `extent` + 1 rows can touch, widened into [lo, hi].
inline void Widen(float v, long n, int extent, long& lo, long& hi) {
  long y0;
  double a;
  if (!Lands(v, n, extent, y0, a)) return;
  lo = std::min(lo, y0);
  hi = std::max(hi, y0 + extent);
}

void SplatSameSize(const Job& j) {
  const densewarp::MotionField& f = j.m_field;
  const long nh = j.m_srcNh;
  const auto reach = [&](long i, long& lo, long& hi) {
    lo = j.m_nv;
    hi = -1;
    const float fi = static_cast<float>(i);
    for (long x = 0; x < nh; ++x) Widen(fi + f.m_dv[i * f.m_nh + x], j.m_nv, 1, lo, hi);
  };
  const auto walk = [&](long i, long begin, long end) {
    const float fi = static_cast<float>(i);
    const ptrdiff_t row = i * nh;
    for (long x = 0; x < nh; ++x) {
      float value[realwarps::kMaxPlanes];
      for (int k = 0; k < j.m_planes.m_count; ++k) value[k] = j.m_planes.m_src[k][row + x];
      SplatPixel(j, value, fi + f.m_dv[row + x], static_cast<float>(x) + f.m_dh[row + x], begin, end);
    }
  };
  splatbands::Run(j.m_nv, j.m_srcNv, nh * kWorkPerPixel * j.m_planes.m_count, reach, walk);
}

// The block splat walks its units in three phases: the rows of whole blocks, then the pixels
// of an odd last column, block row by block row, then the pixels of an odd last row.
void SplatBlocks(const Job& j) {
  const densewarp::MotionField& f = j.m_field;
  const long nh = j.m_srcNh;
  const long blockRows = j.m_srcNv / 2;
  const long blockCols = nh / 2;
  const bool oddCols = (nh & 1) != 0;
  const bool oddRows = (j.m_srcNv & 1) != 0;
  const long nUnits = 2 * blockRows + (oddRows ? 1 : 0);
  const int count = j.m_planes.m_count;
  const auto vectorAt = [&](long i, long k) { return i * f.m_nh + k; };
  const auto pixel = [&](long r, long c, long i, long k, long begin, long end) {
    float value[realwarps::kMaxPlanes];
    for (int p = 0; p < count; ++p) value[p] = j.m_planes.m_src[p][r * nh + c];
    const ptrdiff_t at = vectorAt(i, k);
    SplatPixel(j, value, static_cast<float>(r) + f.m_dv[at], static_cast<float>(c) + f.m_dh[at], begin, end);
  };
  const auto reach = [&](long u, long& lo, long& hi) {
    lo = j.m_nv;
    hi = -1;
    if (u < blockRows) {
      for (long k = 0; k < blockCols; ++k)
        Widen(static_cast<float>(2 * u) + f.m_dv[vectorAt(u, k)], j.m_nv, 2, lo, hi);
    } else if (u < 2 * blockRows) {
      if (!oddCols) return;
      const long i = u - blockRows;
      for (long r = 2 * i; r <= 2 * i + 1; ++r)
        Widen(static_cast<float>(r) + f.m_dv[vectorAt(i, blockCols)], j.m_nv, 1, lo, hi);
    } else {
      const long r = j.m_srcNv - 1;
      for (long c = 0; c < nh; ++c)
        Widen(static_cast<float>(r) + f.m_dv[vectorAt(blockRows, c / 2)], j.m_nv, 1, lo, hi);
    }
  };
  const auto walk = [&](long u, long begin, long end) {
    if (u < blockRows) {
      const long i = u;
      for (long k = 0; k < blockCols; ++k) {
        float s[realwarps::kMaxPlanes][2][2];
        for (int p = 0; p < count; ++p)
          for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) s[p][a][b] = j.m_planes.m_src[p][(2 * i + a) * nh + 2 * k + b];
        const ptrdiff_t at = vectorAt(i, k);
        SplatBlock(j, s, static_cast<float>(2 * i) + f.m_dv[at], static_cast<float>(2 * k) + f.m_dh[at],
                   begin, end);
      }
    } else if (u < 2 * blockRows) {
      const long i = u - blockRows;
      for (long r = 2 * i; r <= 2 * i + 1; ++r) pixel(r, nh - 1, i, blockCols, begin, end);
    } else {
      const long r = j.m_srcNv - 1;
      for (long c = 0; c < nh; ++c) pixel(r, c, blockRows, c / 2, begin, end);
    }
  };
  splatbands::Run(j.m_nv, nUnits, nh * kWorkPerPixel * count, reach, walk);
}

}  // namespace

void Splat(const realwarps::PlaneSet& planes, RealDat* frac, long srcNv, long srcNh, long nv, long nh,
           const densewarp::MotionField& field, bool halfSize, RealDat tolerance) {
  if (srcNv <= 0 || srcNh <= 0 || nv <= 0 || nh <= 0) return;
  Job j;
  j.m_planes = planes;
  j.m_frac = frac;
  j.m_srcNv = srcNv;
  j.m_srcNh = srcNh;
  j.m_nv = nv;
  j.m_nh = nh;
  j.m_field = field;
  j.m_tolerance = tolerance;
  if (halfSize)
    SplatBlocks(j);
  else
    SplatSameSize(j);
}

void Normalise(const realwarps::PlaneSet& planes, const RealDat* frac, size_t n, bool byReciprocal) {
  const long chunks = static_cast<long>((n + kNormaliseChunk - 1) / kNormaliseChunk);
  ParallelRowsIfWorth(chunks, 4, kNormaliseChunk * planes.m_count, [&](long begin, long end) {
    const size_t first = static_cast<size_t>(begin) * kNormaliseChunk;
    const size_t last = std::min(n, static_cast<size_t>(end) * kNormaliseChunk);
    for (size_t i = first; i < last; ++i) {
      const RealDat f = frac[i];
      if (!(f > kMinFraction)) continue;
      if (byReciprocal) {
        const RealDat r = 1.0f / f;
        for (int k = 0; k < planes.m_count; ++k) planes.m_dst[k][i] *= r;
      } else {
        for (int k = 0; k < planes.m_count; ++k) planes.m_dst[k][i] /= f;
      }
    }
  });
}

}  // namespace realsplat

// ==== iImageR: forward splat ====

namespace {

// The splat after the fraction array has been taken over.
void SplatInto(iImageR& out, iImgArrR& frac, const iImageR& src, const iRealField& DV, const iRealField& DH,
               long nv, long nh, RealDat tolerance, bool normalise) {
  const char* where = "iImageR::TrueMoveRegionNoF";
  if (DV.Getnv() != DH.Getnv() || DV.Getnh() != DH.Getnh()) ErrExit(where, "Size of motion images differ");
  if (nv < 0 || nh < 0) ErrExit(where, "Output (%ld,%ld) size must be >= 0", nv, nh);
  if (!(tolerance >= 0)) ErrExit(where, "FracTolerance (%g) must be >= 0.", static_cast<double>(tolerance));
  // Inputs that sizing the outputs would destroy (this image or an image of the array) are
  // read from copies.
  const auto aliased = [&](const iRealField& f) {
    if (&f == &out) return true;
    for (long k = 0; k < frac.GetLength(); ++k)
      if (&f == static_cast<const iRealField*>(frac(k))) return true;
    return false;
  };
  std::vector<RealDat> keep[3];
  const RealDat* from = densewarp::KeepIfAliased(src.Data(), src.Size(), aliased(src), keep[0]);
  densewarp::MotionField field;
  field.m_nv = DV.Getnv();
  field.m_nh = DV.Getnh();
  if (DV.Size() > 0) {
    field.m_dv = densewarp::KeepIfAliased(DV.Data(), DV.Size(), aliased(DV), keep[1]);
    field.m_dh = densewarp::KeepIfAliased(DH.Data(), DH.Size(), aliased(DH), keep[2]);
  }
  const long srcNv = src.Getnv();
  const long srcNh = src.Getnh();
  out.ResizeAndClear(nv, nh);
  frac.Resize(1);
  iImageR& weights = *frac(0);
  weights.ResizeAndClear(nv, nh);
  if (srcNv == 0 || srcNh == 0) return;
  const long f = CalcRedFact(srcNv, srcNh, field.m_nv, field.m_nh);
  if (f == 2) ErrExit(where, "Two times reduced motion images disabled (#ifndef __WARPR2__)");
  if (f > 1) ErrExit(where, "Not supported reduce factor (%ld) of motion fields", f);
  realwarps::PlaneSet planes;
  planes.m_count = 1;
  planes.m_src[0] = from;
  planes.m_dst[0] = out.Data();
  realsplat::Splat(planes, weights.Data(), srcNv, srcNh, nv, nh, field, f == 1, tolerance);
  if (normalise) realsplat::Normalise(planes, weights.Data(), out.Size(), false);
}

}  // namespace

void iImageR::TrueMoveRegionNoF(iImgArr** pFrac, const iImage* pI, const iRealField& DV, const iRealField& DH,
                                long outNv, long outNh, RealDat FracTolerance, bool normalise) {
  const char* where = "iImageR::TrueMoveRegionNoF";
  const iImageR* src = iImageAs<iImageR>(pI);
  if (!src) ErrExit(where, "pI must point to iImageR object");
  frachandover::WithFractionArray<iImgArrR>(pFrac, where, [&](iImgArrR& frac) {
    SplatInto(*this, frac, *src, DV, DH, outNv, outNh, FracTolerance, normalise);
  });
}
