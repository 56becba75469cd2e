// Global backward warps of iYUV420: the chroma kernel (scalar and SSE2 twins) first, then the
// members, which check their arguments, warp the luminance as a real plane and hand the
// chroma planes to the kernel.

#include "YuvWarps.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CpuDispatch.h"
#include "ErrExit.h"
#include "Parallel.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iYUV420.h"

namespace yuvwarps {
namespace {

using realwarps::GlobalMap;
using realwarps::MapKind;

/// A projective denominator closer to 0 than this is replaced by kFarScale.
constexpr float kMinDenominator = 1e-6f;
/// Stands in for 1/d when d is almost 0: sends the pixel far outside.
constexpr float kFarScale = 3.4e38f;
/// Positions in [kInt32Low, kInt32High) truncate to a signed 32-bit value.
constexpr float kInt32Low = -2147483648.0f;
constexpr float kInt32High = 2147483648.0f;
/// Fewest chroma rows per thread chunk.
constexpr long kMinRowsPerChunk = 4;

/// Per-row parts of a luminance row's positions: numerators (or the positions themselves
/// for the linear model) and the projective denominator.
struct RowTerms {
  float m_row = 0;
  float m_col = 0;
  float m_den = 0;
};

RowTerms MakeRowTerms(const GlobalMap& m, long i) {
  RowTerms t;
  const double di = static_cast<double>(i) - m.m_vc;
  if (m.m_kind == MapKind::Linear) {
    t.m_row = static_cast<float>(static_cast<double>(m.m_offV) + m.m_vc + m.m_a00 * di + m.m_a02);
    t.m_col = static_cast<float>(static_cast<double>(m.m_offH) + m.m_hc + m.m_a10 * di + m.m_a12);
  } else {
    t.m_row = static_cast<float>(m.m_a00 * di + m.m_a02);
    t.m_col = static_cast<float>(m.m_a10 * di + m.m_a12);
    t.m_den = static_cast<float>(1.0 + m.m_a20 * di);
  }
  return t;
}

/// Position of luminance column j on the row of t (linear or projective model).
template <MapKind K>
inline void LumaPosition(const GlobalMap& m, float originV, float originH, const RowTerms& t, long j,
                         float& row, float& col) {
  const float dj = static_cast<float>(j) - m.m_hc;
  if constexpr (K == MapKind::Linear) {
    row = t.m_row + m.m_a01 * dj;
    col = t.m_col + m.m_a11 * dj;
  } else {
    const float d = t.m_den + m.m_a21 * dj;
    const float q = (d > kMinDenominator || d < -kMinDenominator) ? 1.0f / d : kFarScale;
    row = originV + q * (t.m_row + m.m_a01 * dj);
    col = originH + q * (t.m_col + m.m_a11 * dj);
  }
}

/// Half the mean of four luminance positions, moved to the chroma siting.
inline float ChromaOf(float a, float b, float c, float d) {
  return static_cast<float>((((static_cast<double>(a) + b) + c) + d) * 0.125 - 0.25);
}

/// Source positions of the chroma pixels of one output row.
struct RowPositions {
  const GlobalMap* m_map = nullptr;
  float m_originV = 0;
  float m_originH = 0;
  long m_v = 0;
  // Translation: the row position and the column offset.
  float m_row = 0;
  double m_colOffset = 0;
  // Linear and projective: the terms of the block's two luminance rows.
  RowTerms m_top;
  RowTerms m_bottom;
};

RowPositions MakeRowPositions(const GlobalMap& m, long v) {
  RowPositions p;
  p.m_map = &m;
  p.m_v = v;
  p.m_originV = static_cast<float>(static_cast<double>(m.m_offV) + m.m_vc);
  p.m_originH = static_cast<float>(static_cast<double>(m.m_offH) + m.m_hc);
  if (m.m_kind == MapKind::Translation) {
    p.m_row = static_cast<float>(static_cast<double>(v) + (static_cast<double>(m.m_a02) + m.m_offV) * 0.5);
    p.m_colOffset = (static_cast<double>(m.m_a12) + m.m_offH) * 0.5;
  } else {
    p.m_top = MakeRowTerms(m, 2 * v);
    p.m_bottom = MakeRowTerms(m, 2 * v + 1);
  }
  return p;
}

template <MapKind K>
inline void ChromaPosition(const RowPositions& p, long h, float& row, float& col) {
  if constexpr (K == MapKind::Translation) {
    row = p.m_row;
    col = static_cast<float>(static_cast<double>(h) + p.m_colOffset);
  } else {
    const GlobalMap& m = *p.m_map;
    float r[4];
    float c[4];
    LumaPosition<K>(m, p.m_originV, p.m_originH, p.m_top, 2 * h, r[0], c[0]);
    LumaPosition<K>(m, p.m_originV, p.m_originH, p.m_top, 2 * h + 1, r[1], c[1]);
    LumaPosition<K>(m, p.m_originV, p.m_originH, p.m_bottom, 2 * h, r[2], c[2]);
    LumaPosition<K>(m, p.m_originV, p.m_originH, p.m_bottom, 2 * h + 1, r[3], c[3]);
    row = ChromaOf(r[0], r[1], r[2], r[3]);
    col = ChromaOf(c[0], c[1], c[2], c[3]);
  }
}

// ---- Interpolation ----

/// True when x truncates to a signed 32-bit value; NaN and infinities do not.
inline bool Fits32(float x) {
  return x >= kInt32Low && x < kInt32High;
}

/// x >= n, exact for every long n.
inline bool AtLeast(float x, long n) {
  return static_cast<double>(x) >= static_cast<double>(n);
}

/// Cubic convolution (a = -1) through p0..p3 at t from p1, formed in double and stored as
/// RealDat. The packed twin repeats these operations in the same order.
inline float Cubic(float p0, float p1, float p2, float p3, float t) {
  const double d = static_cast<double>(p1) - p0;
  const double c1 = static_cast<double>(p2) - p0;
  const double c2 = (static_cast<double>(p2) - p3) - (d + d);
  const double c3 = (d + p3) - p2;
  const double dt = t;
  return static_cast<float>(p1 + dt * (c1 + dt * (c2 + dt * c3)));
}

/// a + t (b - a), formed in double and stored as RealDat.
inline float Lerp(float a, float b, float t) {
  return static_cast<float>(a + static_cast<double>(t) * (static_cast<double>(b) - a));
}

/// Bicubic value over the 4x4 block whose top-left sample is s[at]: the four rows first.
inline float CubicAt(const RealDat* s, ptrdiff_t stride, ptrdiff_t at, float fr, float fc) {
  float w[4];
  for (int k = 0; k < 4; ++k) {
    const RealDat* q = s + at + k * stride;
    w[k] = Cubic(q[0], q[1], q[2], q[3], fc);
  }
  return Cubic(w[0], w[1], w[2], w[3], fr);
}

/// True when the truncated position (r, c) has its whole 4x4 neighbourhood in the area.
inline bool InCubicArea(const Area& a, long r, long c) {
  return r >= a.m_top + 1 && r <= a.m_bot - 3 && c >= a.m_lft + 1 && c <= a.m_rgt - 3;
}

/// Samples both chroma planes at (row, col) into output element out: bicubic inside (when
/// kCubic), bilinear inside, else linear along the nearest edge row or column of the area, or
/// its nearest corner. Returns false when the position lies outside the validity band (more
/// than one sample before the area's first or at or beyond one sample after its last row or
/// column).
template <bool kCubic>
inline bool Sample(const ChromaJob& job, float row, float col, ptrdiff_t out) {
  const Area& a = job.m_area;
  const ptrdiff_t stride = a.m_stride;
  // A position outside the 32-bit range has no truncation and fails every test on it.
  const bool rOk = Fits32(row);
  const bool cOk = Fits32(col);
  const long r = rOk ? static_cast<long>(row) : 0;
  const long c = cOk ? static_cast<long>(col) : 0;
  const float fr = row - static_cast<float>(r);
  const float fc = col - static_cast<float>(c);
  if constexpr (kCubic) {
    if (rOk && cOk && InCubicArea(a, r, c)) {
      const ptrdiff_t at = (r - 1) * stride + (c - 1);
      for (int k = 0; k < 2; ++k) job.m_dst[k][out] = CubicAt(job.m_src[k], stride, at, fr, fc);
      return true;
    }
  }
  const bool rowsExist = AtLeast(row, a.m_top) && rOk && r <= a.m_bot - 2;
  const bool colsExist = AtLeast(col, a.m_lft) && cOk && c <= a.m_rgt - 2;
  if (rowsExist && colsExist) {
    const ptrdiff_t at = r * stride + c;
    for (int k = 0; k < 2; ++k) {
      const RealDat* s = job.m_src[k] + at;
      const float top = Lerp(s[0], s[1], fc);
      const float bottom = Lerp(s[stride], s[stride + 1], fc);
      job.m_dst[k][out] = Lerp(top, bottom, fr);
    }
    return true;
  }
  const bool valid = AtLeast(row, a.m_top - 1) && rOk && r <= a.m_bot - 1 && AtLeast(col, a.m_lft - 1) &&
                     cOk && c <= a.m_rgt - 1;
  if (rowsExist) {
    const long k = AtLeast(col, a.m_lft) ? a.m_rgt - 1 : a.m_lft;
    const ptrdiff_t at = r * stride + k;
    for (int n = 0; n < 2; ++n) {
      const RealDat* s = job.m_src[n] + at;
      job.m_dst[n][out] = Lerp(s[0], s[stride], fr);
    }
  } else if (colsExist) {
    const long k = AtLeast(row, a.m_top) ? a.m_bot - 1 : a.m_top;
    const ptrdiff_t at = k * stride + c;
    for (int n = 0; n < 2; ++n) {
      const RealDat* s = job.m_src[n] + at;
      job.m_dst[n][out] = Lerp(s[0], s[1], fc);
    }
  } else {
    const long k = AtLeast(row, a.m_top) ? a.m_bot - 1 : a.m_top;
    const long m = AtLeast(col, a.m_lft) ? a.m_rgt - 1 : a.m_lft;
    const ptrdiff_t at = k * stride + m;
    for (int n = 0; n < 2; ++n) job.m_dst[n][out] = job.m_src[n][at];
  }
  return valid;
}

/// Clears the mask bytes of the luminance block of chroma pixel (v, h) that lie in the
/// luminance inner area: a chroma sample without valid source invalidates its block.
inline void ClearBlock(const ChromaJob& job, long v, long h) {
  const Area& a = job.m_lumaArea;
  for (long i = 2 * v; i < 2 * v + 2; ++i) {
    if (i < a.m_top || i >= a.m_bot) continue;
    unsigned char* row = job.m_mask + i * a.m_stride;
    for (long j = 2 * h; j < 2 * h + 2; ++j)
      if (j >= a.m_lft && j < a.m_rgt) row[j] = 0;
  }
}

template <MapKind K, bool kCubic>
inline void PixelAt(const ChromaJob& job, const RowPositions& p, long h) {
  float row;
  float col;
  ChromaPosition<K>(p, h, row, col);
  const bool valid = Sample<kCubic>(job, row, col, p.m_v * job.m_dstStride + h);
  if (!valid && job.m_mask) ClearBlock(job, p.m_v, h);
}

#if defined(__SSE2__)

/// Cubic on two lanes in double.
inline __m128d CubicPackedDouble(__m128d p0, __m128d p1, __m128d p2, __m128d p3, __m128d t) {
  const __m128d d = _mm_sub_pd(p1, p0);
  const __m128d c1 = _mm_sub_pd(p2, p0);
  const __m128d c2 = _mm_sub_pd(_mm_sub_pd(p2, p3), _mm_add_pd(d, d));
  const __m128d c3 = _mm_sub_pd(_mm_add_pd(d, p3), p2);
  return _mm_add_pd(p1, _mm_mul_pd(t, _mm_add_pd(c1, _mm_mul_pd(t, _mm_add_pd(c2, _mm_mul_pd(t, c3))))));
}

inline __m128d LowPair(__m128 x) {
  return _mm_cvtps_pd(x);
}
inline __m128d HighPair(__m128 x) {
  return _mm_cvtps_pd(_mm_movehl_ps(x, x));
}

/// Packed twin of Cubic: one interpolation per lane, in double, stored as RealDat.
inline __m128 CubicPacked(__m128 p0, __m128 p1, __m128 p2, __m128 p3, __m128 t) {
  const __m128d lo = CubicPackedDouble(LowPair(p0), LowPair(p1), LowPair(p2), LowPair(p3), LowPair(t));
  const __m128d hi = CubicPackedDouble(HighPair(p0), HighPair(p1), HighPair(p2), HighPair(p3), HighPair(t));
  return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}

/// Bicubic values of four pixels whose 4x4 blocks start at src[at[0..3]].
inline __m128 CubicFour(const RealDat* s, ptrdiff_t stride, const ptrdiff_t at[4], bool sideBySide, __m128 fr,
                        __m128 fc) {
  __m128 w[4];
  for (int k = 0; k < 4; ++k) {
    const ptrdiff_t rowOff = k * stride;
    if (sideBySide) {
      // The four blocks sit next to each other on one row: p0..p3 are four plain loads.
      const RealDat* q = s + at[0] + rowOff;
      w[k] = CubicPacked(_mm_loadu_ps(q), _mm_loadu_ps(q + 1), _mm_loadu_ps(q + 2), _mm_loadu_ps(q + 3), fc);
      continue;
    }
    // Row k of the four blocks, then p0..p3 of that row across the four pixels.
    __m128 x0 = _mm_loadu_ps(s + at[0] + rowOff);
    __m128 x1 = _mm_loadu_ps(s + at[1] + rowOff);
    __m128 x2 = _mm_loadu_ps(s + at[2] + rowOff);
    __m128 x3 = _mm_loadu_ps(s + at[3] + rowOff);
    _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
    w[k] = CubicPacked(x0, x1, x2, x3, fc);
  }
  return CubicPacked(w[0], w[1], w[2], w[3], fr);
}

/// Bicubic chroma row from column h while four whole columns remain; groups with a pixel
/// outside the bicubic area go to the scalar twin. Returns the first column not done.
template <MapKind K>
long CubicRowPacked(const ChromaJob& job, const RowPositions& p, long h) {
  const Area& a = job.m_area;
  const ptrdiff_t stride = a.m_stride;
  alignas(16) float fr[4];
  alignas(16) float fc[4];
  for (; h + 4 <= job.m_colEnd; h += 4) {
    ptrdiff_t at[4];
    bool inside = true;
    for (int l = 0; l < 4; ++l) {
      float row;
      float col;
      ChromaPosition<K>(p, h + l, row, col);
      if (!(Fits32(row) && Fits32(col))) {
        inside = false;
        break;
      }
      const long r = static_cast<long>(row);
      const long c = static_cast<long>(col);
      if (!InCubicArea(a, r, c)) {
        inside = false;
        break;
      }
      fr[l] = row - static_cast<float>(r);
      fc[l] = col - static_cast<float>(c);
      at[l] = (r - 1) * stride + (c - 1);
    }
    if (!inside) {
      for (long l = 0; l < 4; ++l) PixelAt<K, true>(job, p, h + l);
      continue;
    }
    const bool sideBySide = at[1] == at[0] + 1 && at[2] == at[0] + 2 && at[3] == at[0] + 3;
    const __m128 vr = _mm_load_ps(fr);
    const __m128 vc = _mm_load_ps(fc);
    const ptrdiff_t out = p.m_v * job.m_dstStride + h;
    for (int n = 0; n < 2; ++n)
      _mm_storeu_ps(job.m_dst[n] + out, CubicFour(job.m_src[n], stride, at, sideBySide, vr, vc));
  }
  return h;
}

#endif  // __SSE2__

template <MapKind K, bool kCubic, bool kPacked>
void WarpRow(const ChromaJob& job, long v) {
  const RowPositions p = MakeRowPositions(job.m_map, v);
  long h = job.m_colBegin;
#if defined(__SSE2__)
  if constexpr (kPacked && kCubic) h = CubicRowPacked<K>(job, p, h);
#endif
  for (; h < job.m_colEnd; ++h) PixelAt<K, kCubic>(job, p, h);
}

using RowFn = void (*)(const ChromaJob& job, long v);

template <bool kCubic, bool kPacked>
RowFn PickRow(MapKind kind) {
  switch (kind) {
    case MapKind::Translation:
      return &WarpRow<MapKind::Translation, kCubic, kPacked>;
    case MapKind::Linear:
      return &WarpRow<MapKind::Linear, kCubic, kPacked>;
    case MapKind::Projective:
      break;
  }
  return &WarpRow<MapKind::Projective, kCubic, kPacked>;
}

}  // namespace

void WarpChroma(const ChromaJob& job, bool packed) {
  const long nRows = job.m_rowEnd - job.m_rowBegin;
  if (nRows <= 0 || job.m_colEnd <= job.m_colBegin) return;
  RowFn row = nullptr;
  if (job.m_cubic)
    row = packed ? PickRow<true, true>(job.m_map.m_kind) : PickRow<true, false>(job.m_map.m_kind);
  else
    row = PickRow<false, false>(job.m_map.m_kind);
  // Each chroma row writes only its own output rows and its own two mask rows, so the bytes
  // do not depend on the thread count.
  ParallelRows(nRows, kMinRowsPerChunk, [&job, row](long begin, long end) {
    for (long v = begin; v < end; ++v) row(job, job.m_rowBegin + v);
  });
}

void WarpChroma(const ChromaJob& job) {
  WarpChroma(job, !UseScalarPaths());
}

}  // namespace yuvwarps

// ==== iYUV420: global warps ====

namespace {

/// Tolerance of the identity shortcut of the border warps.
constexpr RealDat kWarpIdentityTol = 1e-6f;

/// The three planes of src as warp sources; a warp into src itself reads from copies.
void SourcePlanes(const iYUV420& src, bool intoItself, const RealDat* planes[3]) {
  const iImageR* from[3] = {&src.GetY(), &src.GetU(), &src.GetV()};
  for (int k = 0; k < 3; ++k) {
    planes[k] = from[k]->Data();
    if (intoItself) planes[k] = realwarps::CopyToScratch(planes[k], from[k]->Size(), k);
  }
}

/// Copies rows v .. v + nRows - 1, columns h .. h + nCols - 1 of the chroma planes unchanged;
/// a strip without rows or columns is skipped.
void CopyChromaStrip(const RealDat* const src[2], RealDat* const dst[2], long stride, long v, long nRows,
                     long h, long nCols) {
  if (nRows <= 0 || nCols <= 0) return;
  for (long i = v; i < v + nRows; ++i) {
    const ptrdiff_t at = i * stride + h;
    for (int k = 0; k < 2; ++k)
      std::memcpy(dst[k] + at, src[k] + at, static_cast<size_t>(nCols) * sizeof(RealDat));
  }
}

}  // namespace

void iYUV420::WarpBorder(iImageUC& S, const iYUV420& src, const iGlobalTrafo& T, long upper, long lower,
                         long left, long right, bool cubic) {
  const long nv = src.Getnv();
  const long nh = src.Getnh();
  // Both warps report under this one place; nothing is written before the checks pass.
  realwarps::CheckBorderWarp("iYUV420::MoveBackGlobalBorder", nv, nh, upper, lower, left, right);
  if (T.isIdentity(kWarpIdentityTol)) {
    if (&src != this) *this = src;
    S.Resize(nv, nh);
    S = static_cast<unsigned char>(1);
    return;
  }
  const RealDat* from[3];
  SourcePlanes(src, &src == this, from);
  SizePlanes(nv, nh);
  S.Resize(nv, nh);

  // The luminance, its mask and its strips, as a real plane.
  realwarps::PlaneSet luma;
  luma.m_count = 1;
  luma.m_src[0] = from[0];
  luma.m_dst[0] = Y->Data();
  const realwarps::GlobalMap map = realwarps::BorderMap(T, nv, nh, upper, lower, left, right);
  realwarps::WarpGlobalBorder(luma, S.Data(), nv, nh, map, upper, lower, left, right, cubic);

  // The chroma: every sample whose block touches the luminance inner area is warped.
  const long endV = nv - lower;
  const long endH = nh - right;
  const long cnv = nv / 2;
  const long cnh = nh / 2;
  const long cTop = upper / 2;
  const long cEndV = (endV + 1) / 2;
  const long cLeft = left / 2;
  const long cEndH = (endH + 1) / 2;
  yuvwarps::ChromaJob job;
  job.m_src[0] = from[1];
  job.m_src[1] = from[2];
  job.m_dst[0] = U->Data();
  job.m_dst[1] = V->Data();
  job.m_dstStride = cnh;
  job.m_rowBegin = cTop;
  job.m_rowEnd = cEndV;
  job.m_colBegin = cLeft;
  job.m_colEnd = cEndH;
  job.m_area = {cTop, cEndV, cLeft, cEndH, cnh};
  job.m_map = map;
  job.m_cubic = cubic;
  // In the translation model the chroma never changes the mask.
  if (map.m_kind != realwarps::MapKind::Translation) {
    job.m_mask = S.Data();
    job.m_lumaArea = {upper, endV, left, endH, nh};
  }
  yuvwarps::WarpChroma(job);

  // The chroma strips keep the source; a border of width 1 has none.
  CopyChromaStrip(job.m_src, job.m_dst, cnh, 0, cTop, 0, cnh);
  CopyChromaStrip(job.m_src, job.m_dst, cnh, cEndV, cnv - cEndV, 0, cnh);
  CopyChromaStrip(job.m_src, job.m_dst, cnh, cTop, cEndV - cTop, 0, cLeft);
  CopyChromaStrip(job.m_src, job.m_dst, cnh, cTop, cEndV - cTop, cEndH, cnh - cEndH);
}

void iYUV420::MoveBackGlobalBorder(iImageUC& S, const iYUV420* src, const iGlobalTrafo& T, long upper,
                                   long lower, long left, long right) {
  if (!src) ErrExit("iYUV420::MoveBackGlobalBorder", "pImage must point to an iYUV420 object");
  WarpBorder(S, *src, T, upper, lower, left, right, false);
}

void iYUV420::MoveBackGlobalBorderCubic(iImageUC& S, const iYUV420* src, const iGlobalTrafo& T, long upper,
                                        long lower, long left, long right) {
  if (!src) ErrExit("iYUV420::MoveBackGlobalBorderCubic", "pImage must point to an iYUV420 object");
  WarpBorder(S, *src, T, upper, lower, left, right, true);
}

void iYUV420::MoveBackGlobal(const iYUV420* src, const iGlobalTrafo& T, long nv, long nh, long offV,
                             long offH) {
  constexpr const char* kPlace = "iYUV420::MoveBackGlobal";
  if (!src) ErrExit(kPlace, "pImage must point to an iYUV420 object");
  const long srcNv = src->Getnv();
  const long srcNh = src->Getnh();
  if (srcNv == 0 || srcNh == 0) ErrExit(kPlace, "Image with size zero not allowed");
  if (nv < 0 || nh < 0) ErrExit(kPlace, "Output (%ld,%ld) image size must be >= 0", nv, nh);
  if (nv % 2 != 0 || nh % 2 != 0) ErrExit(kPlace, "Output (%ld,%ld) image size must even", nv, nh);
  const RealDat* from[3];
  SourcePlanes(*src, src == this, from);
  SizePlanes(nv, nh);
  if (nv == 0 || nh == 0) return;
  // No identity shortcut: the identity takes the linear path and reproduces the window.
  const RealDat vo = static_cast<RealDat>(nv - 1) / 2;
  const RealDat ho = static_cast<RealDat>(nh - 1) / 2;
  const realwarps::GlobalMap map = realwarps::MakeGlobalMap(T, vo, ho, offV, offH);
  realwarps::PlaneSet luma;
  luma.m_count = 1;
  luma.m_src[0] = from[0];
  luma.m_dst[0] = Y->Data();
  realwarps::WarpGlobal(luma, srcNv, srcNh, nv, nh, map);

  yuvwarps::ChromaJob job;
  job.m_src[0] = from[1];
  job.m_src[1] = from[2];
  job.m_dst[0] = U->Data();
  job.m_dst[1] = V->Data();
  job.m_dstStride = nh / 2;
  job.m_rowEnd = nv / 2;
  job.m_colEnd = nh / 2;
  job.m_area = {0, srcNv / 2, 0, srcNh / 2, srcNh / 2};
  job.m_map = map;
  yuvwarps::WarpChroma(job);
}

void iYUV420::MoveBackGlobalBorder(iImageUC& S, const iImage* pImage, const iGlobalTrafo& T, long upper,
                                   long lower, long left, long right) {
  const iYUV420* src = iImageAs<iYUV420>(pImage);
  if (!src) ErrExit("iYUV420::MoveBackGlobalBorder", "pImage must point to an iYUV420 object");
  MoveBackGlobalBorder(S, src, T, upper, lower, left, right);
}

void iYUV420::MoveBackGlobalBorderCubic(iImageUC& S, const iImage* pImage, const iGlobalTrafo& T, long upper,
                                        long lower, long left, long right) {
  const iYUV420* src = iImageAs<iYUV420>(pImage);
  if (!src) ErrExit("iYUV420::MoveBackGlobalBorderCubic", "pImage must point to an iYUV420 object");
  MoveBackGlobalBorderCubic(S, src, T, upper, lower, left, right);
}

void iYUV420::MoveBackGlobal(const iImage* pImage, const iGlobalTrafo& T, long nv, long nh, long offV,
                             long offH) {
  const iYUV420* src = iImageAs<iYUV420>(pImage);
  if (!src) ErrExit("iYUV420::MoveBackGlobal", "pImage must point to an iYUV420 object");
  MoveBackGlobal(src, T, nv, nh, offV, offH);
}
