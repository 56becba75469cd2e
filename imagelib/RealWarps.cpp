// Global warps of real planes (iImageR's and iRGB's): the kernels first, then iImageR's
// members, which check their arguments and hand the planes to the kernels.

#include "RealWarps.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

#include "CpuDispatch.h"
#include "ErrExit.h"
#include "Parallel.h"
#include "XrgbFloatWarp.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"

namespace realwarps {
namespace {

/// Tolerance of the translation test.
constexpr RealDat kTrafoTol = 1e-6f;
/// A projective denominator closer to 0 than this is replaced by kFarScale.
constexpr RealDat kMinDenominator = 1e-6f;
/// Stands in for 1/d when d is almost 0: sends the pixel far outside.
constexpr RealDat kFarScale = 3.4e38f;
/// Positions in [kInt32Low, kInt32High) truncate to a signed 32-bit value.
constexpr float kInt32Low = -2147483648.0f;
constexpr float kInt32High = 2147483648.0f;
/// Fewest output rows per thread chunk.
constexpr long kMinRowsPerChunk = 8;
/// The packed loop converts column indices and area limits through 32-bit lanes and
/// float(j) must be exact; below this size both hold.
constexpr long kMaxPackedSize = 1L << 24;
/// Groups of four bicubic pixels of a packed colour row handed to the kernel at once.
constexpr size_t kQuadBatch = 16;

// Samples that may be read: rows m_upper .. m_eV - 1, columns m_left .. m_eH - 1.
struct Area {
  long m_upper = 0;
  long m_eV = 0;
  long m_left = 0;
  long m_eH = 0;
  ptrdiff_t m_stride = 0;  // source row stride
};

// Per-row parts of the mapping, so that a pixel costs one multiply-add per coordinate.
// Translation: row position and column base; linear: row and column terms;
// projective: the two numerator terms and the denominator term.
struct RowTerms {
  float m_row = 0;
  float m_col = 0;
  float m_den = 0;
};

struct Job;
using RowFn = void (*)(const Job& job, long i);
using CubicQuadsFn = void (*)(const XRGBPixel* src, ptrdiff_t stride, XRGBPixel* dst,
                              const xrgbfloat::CubicQuad* quads, size_t n);

// Everything one warp call needs; the thread chunks only read it.
struct Job {
  PlaneSet m_planes;
  // A packed colour frame instead of planes: its B, G and R words are the three planes.
  const XRGBPixel* m_pixelSrc = nullptr;
  XRGBPixel* m_pixelDst = nullptr;
  CubicQuadsFn m_cubicQuads = nullptr;
  // Rows set up sixteen (AVX-512) or eight (AVX2) columns at a time, or 0: four.
  int m_wideColumns = 0;
  Area m_area;
  GlobalMap m_map;
  float m_originV = 0;  // offV + vc, added after the projective division
  float m_originH = 0;
  ptrdiff_t m_dstStride = 0;
  unsigned char* m_mask = nullptr;
  long m_rowBegin = 0;  // first output row
  long m_colBegin = 0;  // output columns m_colBegin .. m_colEnd - 1
  long m_colEnd = 0;
  RowFn m_row = nullptr;
};

RowTerms MakeRowTerms(const GlobalMap& m, long i) {
  RowTerms t;
  if (m.m_kind == MapKind::Translation) {
    t.m_row = static_cast<float>(static_cast<double>(i) + static_cast<double>(m.m_offV) + m.m_a02);
    t.m_col = static_cast<float>(static_cast<double>(m.m_offH) + m.m_a12);
    return t;
  }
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

// Source position of output column j on the row of t. The packed twin below repeats
// these float operations in the same order.
template <MapKind K>
inline void PositionAt(const Job& job, const RowTerms& t, long j, float& row, float& col) {
  const float fj = static_cast<float>(j);
  if constexpr (K == MapKind::Translation) {
    row = t.m_row;
    col = fj + t.m_col;
  } else {
    const GlobalMap& m = job.m_map;
    const float dj = fj - m.m_hc;
    if constexpr (K == MapKind::Linear) {
      row = t.m_row + m.m_a01 * dj;
      col = t.m_col + m.m_a11 * dj;
    } else {
      const float d = t.m_den + m.m_a21 * dj;
      const float q = (d > kMinDenominator || d < -kMinDenominator) ? 1.0f / d : kFarScale;
      row = job.m_originV + q * (t.m_row + m.m_a01 * dj);
      col = job.m_originH + q * (t.m_col + m.m_a11 * dj);
    }
  }
}

// True when x truncates to a signed 32-bit value; NaN and infinities do not.
inline bool Fits32(float x) {
  return x >= kInt32Low && x < kInt32High;
}

// x >= n, exact for every long n.
inline bool AtLeast(float x, long n) {
  return static_cast<double>(x) >= static_cast<double>(n);
}

// a + t (b - a), formed in double and stored as RealDat.
inline float Lerp(float a, float b, float t) {
  return static_cast<float>(a + static_cast<double>(t) * (static_cast<double>(b) - a));
}

// Bicubic value over the 4x4 block whose top-left sample is s[at].
inline float CubicAt(const RealDat* s, ptrdiff_t stride, ptrdiff_t at, float fr, float fc) {
  float w[4];
  for (int k = 0; k < 4; ++k) {
    const RealDat* q = s + at + k * stride;
    w[k] = Cubic(q[0], q[1], q[2], q[3], fc);
  }
  return Cubic(w[0], w[1], w[2], w[3], fr);
}

// The samples a warp reads and writes: real planes, or the B, G and R words of packed colour
// pixels (read as reals, written rounded to words, X untouched). Both give a plane's warp the
// same reals.
struct PlaneIo {
  explicit PlaneIo(const Job& job) : m_p(job.m_planes) {}
  int Count() const { return m_p.m_count; }
  float Get(int k, ptrdiff_t at) const { return m_p.m_src[k][at]; }
  void Put(int k, ptrdiff_t out, float v) const { m_p.m_dst[k][out] = v; }
  void PutCubic(ptrdiff_t stride, ptrdiff_t at, float fr, float fc, ptrdiff_t out) const {
    for (int k = 0; k < m_p.m_count; ++k) m_p.m_dst[k][out] = CubicAt(m_p.m_src[k], stride, at, fr, fc);
  }
  const PlaneSet& m_p;
};

struct PixelIo {
  explicit PixelIo(const Job& job) : m_src(job.m_pixelSrc), m_dst(job.m_pixelDst) {}
  static int Count() { return 3; }
  float Get(int k, ptrdiff_t at) const {
    const XRGBPixel& p = m_src[at];
    return k == 0 ? p.R : k == 1 ? p.G : p.B;
  }
  void Put(int k, ptrdiff_t out, float v) const {
    XRGBPixel& p = m_dst[out];
    (k == 0 ? p.R : k == 1 ? p.G : p.B) = xrgbops::RoundToWord(v);
  }
  void PutCubic(ptrdiff_t stride, ptrdiff_t at, float fr, float fc, ptrdiff_t out) const {
    xrgbfloat::CubicPixel(m_src, stride, m_dst, at, out, fr, fc);
  }
  const XRGBPixel* m_src;
  XRGBPixel* m_dst;
};

// A source position split into its sample (r, c) and the fractions beyond it.
struct Cell {
  bool m_rOk;
  bool m_cOk;
  long m_r;
  long m_c;
  float m_fr;
  float m_fc;
};

inline Cell Locate(float row, float col) {
  Cell x;
  // A position outside the 32-bit range has no truncation and fails every test on it.
  x.m_rOk = Fits32(row);
  x.m_cOk = Fits32(col);
  x.m_r = x.m_rOk ? static_cast<long>(row) : 0;
  x.m_c = x.m_cOk ? static_cast<long>(col) : 0;
  x.m_fr = row - static_cast<float>(x.m_r);
  x.m_fc = col - static_cast<float>(x.m_c);
  return x;
}

// True when the 4x4 block around the cell lies inside the area: the bicubic case.
inline bool CubicInside(const Area& a, const Cell& x) {
  return x.m_rOk && x.m_cOk && x.m_r >= a.m_upper + 1 && x.m_r <= a.m_eV - 3 && x.m_c >= a.m_left + 1 &&
         x.m_c <= a.m_eH - 3;
}

// Samples position (row, col) into output element out of every plane (and the mask):
// bicubic inside (when kCubic), bilinear inside, else linear along the nearest edge row
// or column, or the nearest corner.
template <class Io, bool kCubic, bool kMask>
inline void SampleAt(const Job& job, float row, float col, ptrdiff_t out) {
  const Area& a = job.m_area;
  const Io io(job);
  const ptrdiff_t stride = a.m_stride;
  const Cell x = Locate(row, col);
  const bool rOk = x.m_rOk;
  const bool cOk = x.m_cOk;
  const long r = x.m_r;
  const long c = x.m_c;
  const float fr = x.m_fr;
  const float fc = x.m_fc;
  if constexpr (kCubic) {
    if (CubicInside(a, x)) {
      io.PutCubic(stride, (r - 1) * stride + (c - 1), fr, fc, out);
      if constexpr (kMask) job.m_mask[out] = 1;
      return;
    }
  }
  const bool rowsExist = AtLeast(row, a.m_upper) && rOk && r <= a.m_eV - 2;
  const bool colsExist = AtLeast(col, a.m_left) && cOk && c <= a.m_eH - 2;
  if (rowsExist && colsExist) {
    const ptrdiff_t at = r * stride + c;
    for (int k = 0; k < io.Count(); ++k) {
      const float top = Lerp(io.Get(k, at), io.Get(k, at + 1), fc);
      const float bottom = Lerp(io.Get(k, at + stride), io.Get(k, at + stride + 1), fc);
      io.Put(k, out, Lerp(top, bottom, fr));
    }
    if constexpr (kMask) job.m_mask[out] = 1;
    return;
  }
  if constexpr (kMask) {
    // Valid up to one pixel before the first and less than one beyond the last row or column.
    const bool valid = AtLeast(row, a.m_upper - 1) && rOk && r <= a.m_eV - 1 && AtLeast(col, a.m_left - 1) &&
                       cOk && c <= a.m_eH - 1;
    job.m_mask[out] = valid ? 1 : 0;
  }
  if (rowsExist) {
    const long k = AtLeast(col, a.m_left) ? a.m_eH - 1 : a.m_left;
    const ptrdiff_t at = r * stride + k;
    for (int n = 0; n < io.Count(); ++n) io.Put(n, out, Lerp(io.Get(n, at), io.Get(n, at + stride), fr));
  } else if (colsExist) {
    const long k = AtLeast(row, a.m_upper) ? a.m_eV - 1 : a.m_upper;
    const ptrdiff_t at = k * stride + c;
    for (int n = 0; n < io.Count(); ++n) io.Put(n, out, Lerp(io.Get(n, at), io.Get(n, at + 1), fc));
  } else {
    const long k = AtLeast(row, a.m_upper) ? a.m_eV - 1 : a.m_upper;
    const long m = AtLeast(col, a.m_left) ? a.m_eH - 1 : a.m_left;
    const ptrdiff_t at = k * stride + m;
    for (int n = 0; n < io.Count(); ++n) io.Put(n, out, io.Get(n, at));
  }
}

template <class Io, MapKind K, bool kCubic, bool kMask>
inline void PixelAt(const Job& job, const RowTerms& t, long i, long j) {
  float row;
  float col;
  PositionAt<K>(job, t, j, row, col);
  SampleAt<Io, kCubic, kMask>(job, row, col, i * job.m_dstStride + j);
}

#if defined(__SSE2__)

// Packed twin of PositionAt for columns j .. j + 3, with the row's and the map's operands
// broadcast once per row: the loops below store bytes (the mask), which the compiler must
// assume to change the job, so it would read and broadcast them again for every group.
template <MapKind K>
struct PackedRow {
  PackedRow(const Job& job, const RowTerms& t)
      : m_row(_mm_set1_ps(t.m_row)),
        m_col(_mm_set1_ps(t.m_col)),
        m_den(_mm_set1_ps(t.m_den)),
        m_hc(_mm_set1_ps(job.m_map.m_hc)),
        m_a01(_mm_set1_ps(job.m_map.m_a01)),
        m_a11(_mm_set1_ps(job.m_map.m_a11)),
        m_a21(_mm_set1_ps(job.m_map.m_a21)),
        m_originV(_mm_set1_ps(job.m_originV)),
        m_originH(_mm_set1_ps(job.m_originH)) {}

  void Positions(long j, __m128& row, __m128& col) const {
    const __m128 fj =
        _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(j)), _mm_setr_epi32(0, 1, 2, 3)));
    if constexpr (K == MapKind::Translation) {
      row = m_row;
      col = _mm_add_ps(fj, m_col);
    } else {
      const __m128 dj = _mm_sub_ps(fj, m_hc);
      if constexpr (K == MapKind::Linear) {
        row = _mm_add_ps(m_row, _mm_mul_ps(m_a01, dj));
        col = _mm_add_ps(m_col, _mm_mul_ps(m_a11, dj));
      } else {
        const __m128 d = _mm_add_ps(m_den, _mm_mul_ps(m_a21, dj));
        const __m128 away = _mm_or_ps(_mm_cmpgt_ps(d, _mm_set1_ps(kMinDenominator)),
                                      _mm_cmplt_ps(d, _mm_set1_ps(-kMinDenominator)));
        const __m128 q = _mm_or_ps(_mm_and_ps(away, _mm_div_ps(_mm_set1_ps(1.0f), d)),
                                   _mm_andnot_ps(away, _mm_set1_ps(kFarScale)));
        const __m128 nRow = _mm_add_ps(m_row, _mm_mul_ps(m_a01, dj));
        const __m128 nCol = _mm_add_ps(m_col, _mm_mul_ps(m_a11, dj));
        row = _mm_add_ps(m_originV, _mm_mul_ps(q, nRow));
        col = _mm_add_ps(m_originH, _mm_mul_ps(q, nCol));
      }
    }
  }

  __m128 m_row, m_col, m_den, m_hc, m_a01, m_a11, m_a21, m_originV, m_originH;
};

// Cubic on two lanes in double.
inline __m128d CubicPackedDouble(__m128d p0, __m128d p1, __m128d p2, __m128d p3, __m128d t) {
  const __m128d d = _mm_sub_pd(p1, p0);
  const __m128d c1 = _mm_sub_pd(p2, p0);
  const __m128d c2 = _mm_sub_pd(_mm_sub_pd(p2, p3), _mm_add_pd(d, d));
  const __m128d c3 = _mm_sub_pd(_mm_add_pd(d, p3), p2);
  return _mm_add_pd(p1, _mm_mul_pd(t, _mm_add_pd(c1, _mm_mul_pd(t, _mm_add_pd(c2, _mm_mul_pd(t, c3))))));
}

// Lanes 0, 1 and lanes 2, 3 of x in double.
inline __m128d LowPair(__m128 x) { return _mm_cvtps_pd(x); }
inline __m128d HighPair(__m128 x) { return _mm_cvtps_pd(_mm_movehl_ps(x, x)); }

// Packed twin of Cubic: one interpolation per lane, in double, stored as RealDat.
inline __m128 CubicPacked(__m128 p0, __m128 p1, __m128 p2, __m128 p3, __m128 t) {
  const __m128d lo = CubicPackedDouble(LowPair(p0), LowPair(p1), LowPair(p2), LowPair(p3), LowPair(t));
  const __m128d hi = CubicPackedDouble(HighPair(p0), HighPair(p1), HighPair(p2), HighPair(p3), HighPair(t));
  return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}

// Source cells of four positions: true when all four blocks lie inside the bicubic area
// (CubicInside of each), with their rows r and columns c. The area's limits are broadcast
// once, for the reason PackedRow gives.
struct QuadLimits {
  explicit QuadLimits(const Area& a)
      : m_upper(_mm_set1_epi32(static_cast<int32_t>(a.m_upper))),
        m_lastRow(_mm_set1_epi32(static_cast<int32_t>(a.m_eV - 2))),
        m_left(_mm_set1_epi32(static_cast<int32_t>(a.m_left))),
        m_lastCol(_mm_set1_epi32(static_cast<int32_t>(a.m_eH - 2))) {}

  bool Inside(__m128 row, __m128 col, __m128i& r, __m128i& c) const {
    const __m128 lowLimit = _mm_set1_ps(kInt32Low);
    const __m128 highLimit = _mm_set1_ps(kInt32High);
    const __m128 fits = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(row, lowLimit), _mm_cmplt_ps(row, highLimit)),
                                   _mm_and_ps(_mm_cmpge_ps(col, lowLimit), _mm_cmplt_ps(col, highLimit)));
    r = _mm_cvttps_epi32(row);
    c = _mm_cvttps_epi32(col);
    // r >= upper + 1 and r <= eV - 3 as strict 32-bit comparisons; likewise c.
    __m128i inside = _mm_and_si128(_mm_castps_si128(fits), _mm_cmpgt_epi32(r, m_upper));
    inside = _mm_and_si128(inside, _mm_cmplt_epi32(r, m_lastRow));
    inside = _mm_and_si128(inside, _mm_cmpgt_epi32(c, m_left));
    inside = _mm_and_si128(inside, _mm_cmplt_epi32(c, m_lastCol));
    return _mm_movemask_epi8(inside) == 0xFFFF;
  }

  __m128i m_upper, m_lastRow, m_left, m_lastCol;
};

// True when the four cells lie side by side on one row.
inline bool QuadAdjacent(__m128i r, __m128i c) {
  const __m128i sameRow = _mm_cmpeq_epi32(r, _mm_shuffle_epi32(r, 0));
  const __m128i nextCol =
      _mm_cmpeq_epi32(_mm_sub_epi32(c, _mm_setr_epi32(0, 1, 2, 3)), _mm_shuffle_epi32(c, 0));
  return _mm_movemask_epi8(_mm_and_si128(sameRow, nextCol)) == 0xFFFF;
}

// Bicubic border-warp row from column j while four whole columns remain; groups with a
// pixel outside the bicubic area go to the scalar twin. Returns the first column not done.
template <MapKind K>
long CubicRowPacked(const Job& job, const RowTerms& t, long i, long j) {
  const PlaneSet p = job.m_planes;
  const ptrdiff_t stride = job.m_area.m_stride;
  const long colEnd = job.m_colEnd;
  const ptrdiff_t rowOut = i * job.m_dstStride;
  unsigned char* const mask = job.m_mask;
  const PackedRow<K> positions(job, t);
  const QuadLimits limits(job.m_area);
  const uint32_t ones = 0x01010101u;
  alignas(16) int32_t rr[4];
  alignas(16) int32_t cc[4];
  for (; j + 4 <= colEnd; j += 4) {
    __m128 row;
    __m128 col;
    positions.Positions(j, row, col);
    __m128i r;
    __m128i c;
    if (!limits.Inside(row, col, r, c)) {
      for (long l = 0; l < 4; ++l) PixelAt<PlaneIo, K, true, true>(job, t, i, j + l);
      continue;
    }
    const __m128 fr = _mm_sub_ps(row, _mm_cvtepi32_ps(r));
    const __m128 fc = _mm_sub_ps(col, _mm_cvtepi32_ps(c));
    const ptrdiff_t out = rowOut + j;
    // Near the identity the four blocks usually sit side by side on one row: p0..p3 of
    // the four pixels are then four plain loads, the same values in the same lanes.
    if (QuadAdjacent(r, c)) {
      const ptrdiff_t at0 =
          (static_cast<ptrdiff_t>(_mm_cvtsi128_si32(r)) - 1) * stride + (_mm_cvtsi128_si32(c) - 1);
      for (int n = 0; n < p.m_count; ++n) {
        const RealDat* q0 = p.m_src[n] + at0;
        const RealDat* q1 = q0 + stride;
        const RealDat* q2 = q1 + stride;
        const RealDat* q3 = q2 + stride;
        // Written out so that the four independent row chains interleave.
        const __m128 w0 = CubicPacked(_mm_loadu_ps(q0), _mm_loadu_ps(q0 + 1), _mm_loadu_ps(q0 + 2),
                                      _mm_loadu_ps(q0 + 3), fc);
        const __m128 w1 = CubicPacked(_mm_loadu_ps(q1), _mm_loadu_ps(q1 + 1), _mm_loadu_ps(q1 + 2),
                                      _mm_loadu_ps(q1 + 3), fc);
        const __m128 w2 = CubicPacked(_mm_loadu_ps(q2), _mm_loadu_ps(q2 + 1), _mm_loadu_ps(q2 + 2),
                                      _mm_loadu_ps(q2 + 3), fc);
        const __m128 w3 = CubicPacked(_mm_loadu_ps(q3), _mm_loadu_ps(q3 + 1), _mm_loadu_ps(q3 + 2),
                                      _mm_loadu_ps(q3 + 3), fc);
        _mm_storeu_ps(p.m_dst[n] + out, CubicPacked(w0, w1, w2, w3, fr));
      }
      std::memcpy(mask + out, &ones, sizeof ones);
      continue;
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(rr), r);
    _mm_store_si128(reinterpret_cast<__m128i*>(cc), c);
    ptrdiff_t at[4];
    for (int l = 0; l < 4; ++l) at[l] = (static_cast<ptrdiff_t>(rr[l]) - 1) * stride + (cc[l] - 1);
    for (int n = 0; n < p.m_count; ++n) {
      const RealDat* s = p.m_src[n];
      __m128 w[4];
      for (int k = 0; k < 4; ++k) {
        // Row k of the four blocks, then p0..p3 of that row across the four pixels.
        const ptrdiff_t rowOff = k * stride;
        __m128 x0 = _mm_loadu_ps(s + at[0] + rowOff);
        __m128 x1 = _mm_loadu_ps(s + at[1] + rowOff);
        __m128 x2 = _mm_loadu_ps(s + at[2] + rowOff);
        __m128 x3 = _mm_loadu_ps(s + at[3] + rowOff);
        const __m128 t0 = _mm_unpacklo_ps(x0, x1);
        const __m128 t1 = _mm_unpacklo_ps(x2, x3);
        const __m128 t2 = _mm_unpackhi_ps(x0, x1);
        const __m128 t3 = _mm_unpackhi_ps(x2, x3);
        x0 = _mm_movelh_ps(t0, t1);
        x1 = _mm_movehl_ps(t1, t0);
        x2 = _mm_movelh_ps(t2, t3);
        x3 = _mm_movehl_ps(t3, t2);
        w[k] = CubicPacked(x0, x1, x2, x3, fc);
      }
      _mm_storeu_ps(p.m_dst[n] + out, CubicPacked(w[0], w[1], w[2], w[3], fr));
    }
    std::memcpy(mask + out, &ones, sizeof ones);
  }
  return j;
}

#endif  // __SSE2__

// Bicubic border-warp row of packed colour pixels on a packed kernel, from column j while
// four whole columns remain: groups of four whose blocks all lie inside go to the kernel in
// batches, the others are sampled here. Returns the first column not done.
template <MapKind K>
long PixelRowQuads(const Job& job, const RowTerms& t, long i, long j) {
  const ptrdiff_t stride = job.m_area.m_stride;
  const long colEnd = job.m_colEnd;
  const ptrdiff_t rowOut = i * job.m_dstStride;
  unsigned char* const mask = job.m_mask;
  const XRGBPixel* const src = job.m_pixelSrc;
  XRGBPixel* const dst = job.m_pixelDst;
  const CubicQuadsFn kernel = job.m_cubicQuads;
  const PackedRow<K> positions(job, t);
  const QuadLimits limits(job.m_area);
  const __m128i one = _mm_set1_epi32(1);
  const __m128i strides = _mm_set1_epi32(static_cast<int32_t>(stride));
  // Block indices lie below m_eV * stride; below 2^31 they are formed in 32-bit lanes.
  const bool narrow = job.m_area.m_eV * stride <= INT32_MAX;
  const uint32_t ones = 0x01010101u;
  xrgbfloat::CubicQuad batch[kQuadBatch];
  size_t n = 0;
  alignas(16) int32_t rr[4];
  alignas(16) int32_t cc[4];
  for (; j + 4 <= colEnd; j += 4) {
    __m128 row;
    __m128 col;
    positions.Positions(j, row, col);
    __m128i r;
    __m128i c;
    if (!limits.Inside(row, col, r, c)) {
      for (long l = 0; l < 4; ++l) PixelAt<PixelIo, K, true, true>(job, t, i, j + l);
      continue;
    }
    xrgbfloat::CubicQuad& q = batch[n];
    _mm_storeu_ps(q.m_fr, _mm_sub_ps(row, _mm_cvtepi32_ps(r)));
    _mm_storeu_ps(q.m_fc, _mm_sub_ps(col, _mm_cvtepi32_ps(c)));
    q.m_out = rowOut + j;
    q.m_adjacent = QuadAdjacent(r, c);
    if (narrow) {
      // (r - 1) stride + (c - 1) of the four pixels: the products of lanes 0, 2 and 1, 3, put
      // back in order.
      const __m128i rm1 = _mm_sub_epi32(r, one);
      const __m128i lo = _mm_mul_epu32(rm1, strides);
      const __m128i hi = _mm_mul_epu32(_mm_srli_epi64(rm1, 32), strides);
      const __m128i rowAt = _mm_unpacklo_epi64(_mm_shuffle_epi32(lo, 0x08), _mm_shuffle_epi32(hi, 0x08));
      _mm_store_si128(reinterpret_cast<__m128i*>(rr),
                      _mm_add_epi32(_mm_shuffle_epi32(rowAt, 0xD8), _mm_sub_epi32(c, one)));
      for (int l = 0; l < 4; ++l) q.m_at[l] = rr[l];
    } else {
      _mm_store_si128(reinterpret_cast<__m128i*>(rr), r);
      _mm_store_si128(reinterpret_cast<__m128i*>(cc), c);
      for (int l = 0; l < 4; ++l) q.m_at[l] = (static_cast<ptrdiff_t>(rr[l]) - 1) * stride + (cc[l] - 1);
    }
    std::memcpy(mask + q.m_out, &ones, sizeof ones);
    if (++n == kQuadBatch) {
      kernel(src, stride, dst, batch, n);
      n = 0;
    }
  }
  if (n > 0) kernel(src, stride, dst, batch, n);
  return j;
}

// Hands the quads of columns j .. j + 4 groups - 1 to the batch, their block indices and
// fractions set up in ats, frs and fcs and four bits each in inside and adjacent; a quad not
// wholly inside is sampled pixel by pixel, and a full batch goes to the kernel.
template <MapKind K>
[[gnu::target("avx2")]] inline void QueueQuads(const Job& job, const RowTerms& t, long i, long j, int groups,
                                               unsigned inside, unsigned adjacent, const int32_t* ats,
                                               const float* frs, const float* fcs, xrgbfloat::CubicQuad* batch,
                                               size_t& n) {
  const ptrdiff_t rowOut = i * job.m_dstStride;
  const uint32_t ones = 0x01010101u;
  for (int k = 0; k < groups; ++k) {
    const long jq = j + 4 * k;
    if (((inside >> (4 * k)) & 0xF) != 0xF) {
      for (long l = 0; l < 4; ++l) PixelAt<PixelIo, K, true, true>(job, t, i, jq + l);
      continue;
    }
    xrgbfloat::CubicQuad& q = batch[n];
    // Inside the area the indices are not negative: zero-extended to 64 bits.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(q.m_at),
                        _mm256_cvtepu32_epi64(_mm_load_si128(reinterpret_cast<const __m128i*>(ats + 4 * k))));
    _mm_storeu_ps(q.m_fr, _mm_load_ps(frs + 4 * k));
    _mm_storeu_ps(q.m_fc, _mm_load_ps(fcs + 4 * k));
    q.m_out = rowOut + jq;
    q.m_adjacent = ((adjacent >> (4 * k)) & 0xF) == 0xF;
    std::memcpy(job.m_mask + q.m_out, &ones, sizeof ones);
    if (++n == kQuadBatch) {
      job.m_cubicQuads(job.m_pixelSrc, job.m_area.m_stride, job.m_pixelDst, batch, n);
      n = 0;
    }
  }
}

#define VG_AVX512 gnu::target("avx512f,avx512bw,avx512dq,avx512vl")

// PixelRowQuads for the AVX-512 kernel while sixteen whole columns remain: the positions,
// limits, fractions and block indices of four quads at once, with the float operations of
// PackedRow and QuadLimits lane for lane. Only for block indices below 2^31. Returns the
// first column not done. (Zero-masked forms with every lane kept stand in for the unmasked
// intrinsics, which GCC 12 reports as reading an uninitialized register.)
template <MapKind K>
[[VG_AVX512]] long PixelRowQuadsWide(const Job& job, const RowTerms& t, long i, long j) {
  const Area& area = job.m_area;
  const ptrdiff_t stride = area.m_stride;
  const long colEnd = job.m_colEnd;
  const XRGBPixel* const src = job.m_pixelSrc;
  XRGBPixel* const dst = job.m_pixelDst;
  const CubicQuadsFn kernel = job.m_cubicQuads;
  const GlobalMap& m = job.m_map;
  const __m512 tRow = _mm512_set1_ps(t.m_row), tCol = _mm512_set1_ps(t.m_col), tDen = _mm512_set1_ps(t.m_den);
  const __m512 hc = _mm512_set1_ps(m.m_hc), a01 = _mm512_set1_ps(m.m_a01), a11 = _mm512_set1_ps(m.m_a11);
  const __m512 a21 = _mm512_set1_ps(m.m_a21);
  const __m512 originV = _mm512_set1_ps(job.m_originV), originH = _mm512_set1_ps(job.m_originH);
  const __m512 lowLimit = _mm512_set1_ps(kInt32Low), highLimit = _mm512_set1_ps(kInt32High);
  const __m512i upper = _mm512_set1_epi32(static_cast<int32_t>(area.m_upper));
  const __m512i lastRow = _mm512_set1_epi32(static_cast<int32_t>(area.m_eV - 2));
  const __m512i left = _mm512_set1_epi32(static_cast<int32_t>(area.m_left));
  const __m512i lastCol = _mm512_set1_epi32(static_cast<int32_t>(area.m_eH - 2));
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i strides = _mm512_set1_epi32(static_cast<int32_t>(stride));
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i inQuad = _mm512_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3);
  xrgbfloat::CubicQuad batch[kQuadBatch];
  size_t n = 0;
  alignas(64) float frs[16];
  alignas(64) float fcs[16];
  alignas(64) int32_t ats[16];
  for (; j + 16 <= colEnd; j += 16) {
    const __m512 fj =
        _mm512_maskz_cvtepi32_ps(0xFFFF, _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(j)), lanes));
    __m512 row;
    __m512 col;
    if constexpr (K == MapKind::Translation) {
      row = tRow;
      col = _mm512_add_ps(fj, tCol);
    } else {
      const __m512 dj = _mm512_sub_ps(fj, hc);
      if constexpr (K == MapKind::Linear) {
        row = _mm512_add_ps(tRow, _mm512_mul_ps(a01, dj));
        col = _mm512_add_ps(tCol, _mm512_mul_ps(a11, dj));
      } else {
        const __m512 d = _mm512_add_ps(tDen, _mm512_mul_ps(a21, dj));
        const __mmask16 away = _mm512_cmp_ps_mask(d, _mm512_set1_ps(kMinDenominator), _CMP_GT_OQ) |
                               _mm512_cmp_ps_mask(d, _mm512_set1_ps(-kMinDenominator), _CMP_LT_OQ);
        const __m512 q = _mm512_mask_div_ps(_mm512_set1_ps(kFarScale), away, _mm512_set1_ps(1.0f), d);
        row = _mm512_add_ps(originV, _mm512_mul_ps(q, _mm512_add_ps(tRow, _mm512_mul_ps(a01, dj))));
        col = _mm512_add_ps(originH, _mm512_mul_ps(q, _mm512_add_ps(tCol, _mm512_mul_ps(a11, dj))));
      }
    }
    const __mmask16 fits =
        _mm512_cmp_ps_mask(row, lowLimit, _CMP_GE_OQ) & _mm512_cmp_ps_mask(row, highLimit, _CMP_LT_OQ) &
        _mm512_cmp_ps_mask(col, lowLimit, _CMP_GE_OQ) & _mm512_cmp_ps_mask(col, highLimit, _CMP_LT_OQ);
    const __m512i r = _mm512_maskz_cvttps_epi32(0xFFFF, row);
    const __m512i c = _mm512_maskz_cvttps_epi32(0xFFFF, col);
    const unsigned inside = fits & _mm512_cmpgt_epi32_mask(r, upper) & _mm512_cmplt_epi32_mask(r, lastRow) &
                            _mm512_cmpgt_epi32_mask(c, left) & _mm512_cmplt_epi32_mask(c, lastCol);
    const unsigned adjacent =
        _mm512_cmpeq_epi32_mask(r, _mm512_maskz_shuffle_epi32(0xFFFF, r, _MM_PERM_AAAA)) &
        _mm512_cmpeq_epi32_mask(_mm512_sub_epi32(c, inQuad),
                                _mm512_maskz_shuffle_epi32(0xFFFF, c, _MM_PERM_AAAA));
    _mm512_store_ps(frs, _mm512_sub_ps(row, _mm512_maskz_cvtepi32_ps(0xFFFF, r)));
    _mm512_store_ps(fcs, _mm512_sub_ps(col, _mm512_maskz_cvtepi32_ps(0xFFFF, c)));
    _mm512_store_si512(ats, _mm512_add_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(r, one), strides),
                                             _mm512_sub_epi32(c, one)));
    QueueQuads<K>(job, t, i, j, 4, inside, adjacent, ats, frs, fcs, batch, n);
  }
  if (n > 0) kernel(src, stride, dst, batch, n);
  return j;
}

#undef VG_AVX512

// PixelRowQuadsWide on the AVX2 path: eight columns, two quads, at a time.
template <MapKind K>
[[gnu::target("avx2")]] long PixelRowQuadsAvx2(const Job& job, const RowTerms& t, long i, long j) {
  const Area& area = job.m_area;
  const ptrdiff_t stride = area.m_stride;
  const long colEnd = job.m_colEnd;
  const XRGBPixel* const src = job.m_pixelSrc;
  XRGBPixel* const dst = job.m_pixelDst;
  const CubicQuadsFn kernel = job.m_cubicQuads;
  const GlobalMap& m = job.m_map;
  const __m256 tRow = _mm256_set1_ps(t.m_row), tCol = _mm256_set1_ps(t.m_col), tDen = _mm256_set1_ps(t.m_den);
  const __m256 hc = _mm256_set1_ps(m.m_hc), a01 = _mm256_set1_ps(m.m_a01), a11 = _mm256_set1_ps(m.m_a11);
  const __m256 a21 = _mm256_set1_ps(m.m_a21);
  const __m256 originV = _mm256_set1_ps(job.m_originV), originH = _mm256_set1_ps(job.m_originH);
  const __m256 lowLimit = _mm256_set1_ps(kInt32Low), highLimit = _mm256_set1_ps(kInt32High);
  const __m256i upper = _mm256_set1_epi32(static_cast<int32_t>(area.m_upper));
  const __m256i lastRow = _mm256_set1_epi32(static_cast<int32_t>(area.m_eV - 2));
  const __m256i left = _mm256_set1_epi32(static_cast<int32_t>(area.m_left));
  const __m256i lastCol = _mm256_set1_epi32(static_cast<int32_t>(area.m_eH - 2));
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i strides = _mm256_set1_epi32(static_cast<int32_t>(stride));
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i inQuad = _mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3);
  xrgbfloat::CubicQuad batch[kQuadBatch];
  size_t n = 0;
  alignas(32) float frs[8];
  alignas(32) float fcs[8];
  alignas(32) int32_t ats[8];
  for (; j + 8 <= colEnd; j += 8) {
    const __m256 fj = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(j)), lanes));
    __m256 row;
    __m256 col;
    if constexpr (K == MapKind::Translation) {
      row = tRow;
      col = _mm256_add_ps(fj, tCol);
    } else {
      const __m256 dj = _mm256_sub_ps(fj, hc);
      if constexpr (K == MapKind::Linear) {
        row = _mm256_add_ps(tRow, _mm256_mul_ps(a01, dj));
        col = _mm256_add_ps(tCol, _mm256_mul_ps(a11, dj));
      } else {
        const __m256 d = _mm256_add_ps(tDen, _mm256_mul_ps(a21, dj));
        const __m256 away = _mm256_or_ps(_mm256_cmp_ps(d, _mm256_set1_ps(kMinDenominator), _CMP_GT_OQ),
                                         _mm256_cmp_ps(d, _mm256_set1_ps(-kMinDenominator), _CMP_LT_OQ));
        const __m256 q =
            _mm256_blendv_ps(_mm256_set1_ps(kFarScale), _mm256_div_ps(_mm256_set1_ps(1.0f), d), away);
        row = _mm256_add_ps(originV, _mm256_mul_ps(q, _mm256_add_ps(tRow, _mm256_mul_ps(a01, dj))));
        col = _mm256_add_ps(originH, _mm256_mul_ps(q, _mm256_add_ps(tCol, _mm256_mul_ps(a11, dj))));
      }
    }
    const __m256 fits = _mm256_and_ps(
        _mm256_and_ps(_mm256_cmp_ps(row, lowLimit, _CMP_GE_OQ), _mm256_cmp_ps(row, highLimit, _CMP_LT_OQ)),
        _mm256_and_ps(_mm256_cmp_ps(col, lowLimit, _CMP_GE_OQ), _mm256_cmp_ps(col, highLimit, _CMP_LT_OQ)));
    const __m256i r = _mm256_cvttps_epi32(row);
    const __m256i c = _mm256_cvttps_epi32(col);
    __m256i in = _mm256_and_si256(_mm256_castps_si256(fits), _mm256_cmpgt_epi32(r, upper));
    in = _mm256_and_si256(in, _mm256_cmpgt_epi32(lastRow, r));
    in = _mm256_and_si256(in, _mm256_cmpgt_epi32(c, left));
    in = _mm256_and_si256(in, _mm256_cmpgt_epi32(lastCol, c));
    const unsigned inside = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(in)));
    const __m256i side =
        _mm256_and_si256(_mm256_cmpeq_epi32(r, _mm256_shuffle_epi32(r, 0)),
                         _mm256_cmpeq_epi32(_mm256_sub_epi32(c, inQuad), _mm256_shuffle_epi32(c, 0)));
    const unsigned adjacent = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(side)));
    _mm256_store_ps(frs, _mm256_sub_ps(row, _mm256_cvtepi32_ps(r)));
    _mm256_store_ps(fcs, _mm256_sub_ps(col, _mm256_cvtepi32_ps(c)));
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(ats),
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(r, one), strides), _mm256_sub_epi32(c, one)));
    QueueQuads<K>(job, t, i, j, 2, inside, adjacent, ats, frs, fcs, batch, n);
  }
  if (n > 0) kernel(src, stride, dst, batch, n);
  return j;
}

template <class Io, MapKind K, bool kCubic, bool kMask, bool kPacked>
void WarpRow(const Job& job, long i) {
  const RowTerms t = MakeRowTerms(job.m_map, i);
  long j = job.m_colBegin;
#if defined(__SSE2__)
  if constexpr (kPacked && std::is_same_v<Io, PixelIo>) {
    if (job.m_wideColumns == 16) {
      j = PixelRowQuadsWide<K>(job, t, i, j);
    } else if (job.m_wideColumns == 8) {
      j = PixelRowQuadsAvx2<K>(job, t, i, j);
    }
    j = PixelRowQuads<K>(job, t, i, j);
  } else if constexpr (kPacked) {
    j = CubicRowPacked<K>(job, t, i, j);
  }
#endif
  for (; j < job.m_colEnd; ++j) PixelAt<Io, K, kCubic, kMask>(job, t, i, j);
}

template <class Io, bool kCubic, bool kMask, bool kPacked>
RowFn PickRow(MapKind kind) {
  switch (kind) {
    case MapKind::Translation:
      return &WarpRow<Io, MapKind::Translation, kCubic, kMask, kPacked>;
    case MapKind::Linear:
      return &WarpRow<Io, MapKind::Linear, kCubic, kMask, kPacked>;
    case MapKind::Projective:
      break;
  }
  return &WarpRow<Io, MapKind::Projective, kCubic, kMask, kPacked>;
}

// Runs the job's rows m_rowBegin .. m_rowBegin + nRows - 1 over row-range threads; each
// chunk writes only its own rows, so the bytes do not depend on the thread count.
void RunRows(Job& job, long nRows) {
  if (nRows <= 0 || job.m_colEnd <= job.m_colBegin) return;
  job.m_originV = static_cast<float>(static_cast<double>(job.m_map.m_offV) + job.m_map.m_vc);
  job.m_originH = static_cast<float>(static_cast<double>(job.m_map.m_offH) + job.m_map.m_hc);
  const Job* shared = &job;
  ParallelRows(nRows, kMinRowsPerChunk, [shared](long begin, long end) {
    for (long i = begin; i < end; ++i) shared->m_row(*shared, shared->m_rowBegin + i);
  });
}

// Copies rows v .. v + nRows - 1, columns h .. h + nCols - 1 of every plane unchanged
// and marks them valid. A strip without rows or columns (a side strip when the upper and
// lower strips meet) is skipped.
void CopyStrip(const PlaneSet& p, unsigned char* mask, long nh, long v, long nRows, long h, long nCols) {
  if (nRows <= 0 || nCols <= 0) return;
  for (long i = v; i < v + nRows; ++i) {
    const ptrdiff_t at = i * nh + h;
    for (int k = 0; k < p.m_count; ++k)
      std::memcpy(p.m_dst[k] + at, p.m_src[k] + at, static_cast<size_t>(nCols) * sizeof(RealDat));
    std::memset(mask + at, 1, static_cast<size_t>(nCols));
  }
}

// CopyStrip for packed colour pixels: B, G and R words copied, X kept.
void CopyPixelStrip(const XRGBPixel* src, XRGBPixel* dst, unsigned char* mask, long nh, long v, long nRows,
                    long h, long nCols) {
  if (nRows <= 0 || nCols <= 0) return;
  for (long i = v; i < v + nRows; ++i) {
    const ptrdiff_t at = i * nh + h;
    for (long j = 0; j < nCols; ++j) {
      dst[at + j].B = src[at + j].B;
      dst[at + j].G = src[at + j].G;
      dst[at + j].R = src[at + j].R;
    }
    std::memset(mask + at, 1, static_cast<size_t>(nCols));
  }
}

}  // namespace

GlobalMap MakeGlobalMap(const iGlobalTrafo& T, RealDat vc, RealDat hc, long offV, long offH) {
  GlobalMap m;
  if (T.isTranslation(kTrafoTol)) {
    m.m_kind = MapKind::Translation;
  } else if (T.GetType() == iTrafoType::kProjective) {
    m.m_kind = MapKind::Projective;
  } else {
    m.m_kind = MapKind::Linear;
  }
  m.m_a00 = T.GetElement(0, 0);
  m.m_a01 = T.GetElement(0, 1);
  m.m_a02 = T.GetElement(0, 2);
  m.m_a10 = T.GetElement(1, 0);
  m.m_a11 = T.GetElement(1, 1);
  m.m_a12 = T.GetElement(1, 2);
  m.m_a20 = T.GetElement(2, 0);
  m.m_a21 = T.GetElement(2, 1);
  m.m_vc = vc;
  m.m_hc = hc;
  m.m_offV = offV;
  m.m_offH = offH;
  return m;
}

void CheckBorderWarp(const char* where, long nv, long nh, long upper, long lower, long left, long right) {
  if (nv == 0 || nh == 0) ErrExit(where, "Image with size zero not allowed");
  if (upper < 0 || upper > nv - 1)
    ErrExit(where, "Upper border size (%ld) must be in [0,%ld]", upper, nv - 1);
  if (lower < 0 || lower > nv - 1)
    ErrExit(where, "Lower border size (%ld) must be in [0,%ld]", lower, nv - 1);
  if (left < 0 || left > nh - 1) ErrExit(where, "Left border size (%ld) must be in [0,%ld]", left, nh - 1);
  if (right < 0 || right > nh - 1)
    ErrExit(where, "Right border size (%ld) must be in [0,%ld]", right, nh - 1);
}

GlobalMap BorderMap(const iGlobalTrafo& T, long nv, long nh, long upper, long lower, long left, long right) {
  const long eV = nv - lower;
  const long eH = nh - right;
  const RealDat vc = static_cast<RealDat>(upper + eV - 1) / 2;
  const RealDat hc = static_cast<RealDat>(left + eH - 1) / 2;
  return MakeGlobalMap(T, vc, hc, 0, 0);
}

void WarpGlobalBorder(const PlaneSet& planes, unsigned char* mask, long nv, long nh, const GlobalMap& map,
                      long upper, long lower, long left, long right, bool cubic) {
  const long eV = nv - lower;
  const long eH = nh - right;
  Job job;
  job.m_planes = planes;
  job.m_area.m_upper = upper;
  job.m_area.m_eV = eV;
  job.m_area.m_left = left;
  job.m_area.m_eH = eH;
  job.m_area.m_stride = nh;
  job.m_map = map;
  job.m_dstStride = nh;
  job.m_mask = mask;
  job.m_rowBegin = upper;
  job.m_colBegin = left;
  job.m_colEnd = eH;
  bool packed = false;
#if defined(__SSE2__)
  packed = cubic && !UseScalarPaths() && nv < kMaxPackedSize && nh < kMaxPackedSize;
#endif
  if (packed) {
    job.m_row = PickRow<PlaneIo, true, true, true>(map.m_kind);
  } else if (cubic) {
    job.m_row = PickRow<PlaneIo, true, true, false>(map.m_kind);
  } else {
    job.m_row = PickRow<PlaneIo, false, true, false>(map.m_kind);
  }
  RunRows(job, eV - upper);

  // The strips around the inner area keep the source and count as valid.
  CopyStrip(planes, mask, nh, 0, upper, 0, nh);
  CopyStrip(planes, mask, nh, eV, lower, 0, nh);
  CopyStrip(planes, mask, nh, upper, eV - upper, 0, left);
  CopyStrip(planes, mask, nh, upper, eV - upper, eH, right);
}

void WarpGlobalBorderXrgb(const XRGBPixel* src, XRGBPixel* dst, unsigned char* mask, long nv, long nh,
                          const GlobalMap& map, long upper, long lower, long left, long right, bool cubic,
                          KernelPath kernel) {
  const long eV = nv - lower;
  const long eH = nh - right;
  Job job;
  job.m_pixelSrc = src;
  job.m_pixelDst = dst;
  job.m_area.m_upper = upper;
  job.m_area.m_eV = eV;
  job.m_area.m_left = left;
  job.m_area.m_eH = eH;
  job.m_area.m_stride = nh;
  job.m_map = map;
  job.m_dstStride = nh;
  job.m_mask = mask;
  job.m_rowBegin = upper;
  job.m_colBegin = left;
  job.m_colEnd = eH;
  kernel = std::min(kernel, ProcessorKernelPath());
  bool packed = false;
#if defined(__SSE2__)
  packed = cubic && kernel != KernelPath::Scalar && nv < kMaxPackedSize && nh < kMaxPackedSize;
#endif
  if (packed) {
    // Block indices lie below eV * stride: the wide rows form them in 32-bit lanes.
    if (eV * nh <= INT32_MAX)
      job.m_wideColumns = kernel == KernelPath::AVX512 ? 16 : kernel == KernelPath::AVX2 ? 8 : 0;
    job.m_cubicQuads = kernel == KernelPath::AVX512 ? &xrgbfloat::CubicQuadsAVX512
                       : kernel == KernelPath::AVX2 ? &xrgbfloat::CubicQuadsAVX2
                                                    : &xrgbfloat::CubicQuadsSSE2;
    job.m_row = PickRow<PixelIo, true, true, true>(map.m_kind);
  } else if (cubic) {
    job.m_row = PickRow<PixelIo, true, true, false>(map.m_kind);
  } else {
    job.m_row = PickRow<PixelIo, false, true, false>(map.m_kind);
  }
  RunRows(job, eV - upper);

  CopyPixelStrip(src, dst, mask, nh, 0, upper, 0, nh);
  CopyPixelStrip(src, dst, mask, nh, eV, lower, 0, nh);
  CopyPixelStrip(src, dst, mask, nh, upper, eV - upper, 0, left);
  CopyPixelStrip(src, dst, mask, nh, upper, eV - upper, eH, right);
}

void WarpGlobal(const PlaneSet& planes, long srcNv, long srcNh, long nv, long nh, const GlobalMap& map) {
  Job job;
  job.m_planes = planes;
  job.m_area.m_upper = 0;
  job.m_area.m_eV = srcNv;
  job.m_area.m_left = 0;
  job.m_area.m_eH = srcNh;
  job.m_area.m_stride = srcNh;
  job.m_map = map;
  job.m_dstStride = nh;
  job.m_rowBegin = 0;
  job.m_colBegin = 0;
  job.m_colEnd = nh;
  job.m_row = PickRow<PlaneIo, false, false, false>(map.m_kind);
  RunRows(job, nv);
}

const RealDat* CopyToScratch(const RealDat* data, size_t n, int plane) {
  thread_local std::vector<RealDat> t_scratch[kMaxPlanes];
  std::vector<RealDat>& buffer = t_scratch[plane];
  buffer.assign(data, data + n);
  return buffer.data();
}

}  // namespace realwarps

// ==== iImageR: global warps ====

namespace {

/// Tolerance of the identity shortcut of the border warps.
constexpr RealDat kWarpIdentityTol = 1e-6f;

// MoveBackGlobalBorder and MoveBackGlobalBorderCubic after the type test. Every check runs before out or S is touched, and
// an output that is the source itself is warped from a copy.
void WarpBorder(iImageR& out, iImageUC& S, const iImageR& src, const iGlobalTrafo& T, long upper, long lower,
                long left, long right, bool cubic) {
  const long nv = src.Getnv();
  const long nh = src.Getnh();
  // The bicubic warp reports under the bilinear one's place too.
  realwarps::CheckBorderWarp("iImageR::MoveBackGlobalBorder", nv, nh, upper, lower, left, right);
  if (T.isIdentity(kWarpIdentityTol)) {
    out = src;
    S.Resize(nv, nh);
    S = static_cast<unsigned char>(1);
    return;
  }
  const RealDat* from = src.Data();
  if (&src == &out) from = realwarps::CopyToScratch(from, src.Size(), 0);
  out.Resize(nv, nh);
  S.Resize(nv, nh);
  realwarps::PlaneSet planes;
  planes.m_count = 1;
  planes.m_src[0] = from;
  planes.m_dst[0] = out.Data();
  const realwarps::GlobalMap map = realwarps::BorderMap(T, nv, nh, upper, lower, left, right);
  realwarps::WarpGlobalBorder(planes, S.Data(), nv, nh, map, upper, lower, left, right, cubic);
}

}  // namespace

void iImageR::MoveBackGlobalBorder(iImageUC& S, const iImage* pImage, const iGlobalTrafo& T, long upper,
                                   long lower, long left, long right) {
  const iImageR* src = iImageAs<iImageR>(pImage);
  if (!src) ErrExit("iImageR::MoveBackGlobalBorder", "pImage must point to an iImageR object");
  WarpBorder(*this, S, *src, T, upper, lower, left, right, false);
}

void iImageR::MoveBackGlobalBorderCubic(iImageUC& S, const iImage* pImage, const iGlobalTrafo& T, long upper,
                                        long lower, long left, long right) {
  const iImageR* src = iImageAs<iImageR>(pImage);
  if (!src) ErrExit("iImageR::MoveBackGlobalBorderCubic", "pImage must point to an iImgaeR object");
  WarpBorder(*this, S, *src, T, upper, lower, left, right, true);
}

void iImageR::MoveBackGlobal(const iImage* pImage, const iGlobalTrafo& T, long outNv, long outNh, long offV,
                             long offH) {
  const char* where = "iImageR::MoveBackGlobal";
  const iImageR* src = iImageAs<iImageR>(pImage);
  if (!src) ErrExit(where, "pImage must point to an iImageR object");
  const long srcNv = src->Getnv();
  const long srcNh = src->Getnh();
  if (srcNv == 0 || srcNh == 0) ErrExit(where, "Image with size zero not allowed");
  if (outNv < 0 || outNh < 0) ErrExit(where, "Output image size (%ld,%ld) must be >= 0", outNv, outNh);
  const RealDat* from = src->Data();
  if (src == this) from = realwarps::CopyToScratch(from, src->Size(), 0);
  Resize(outNv, outNh);
  if (outNv == 0 || outNh == 0) return;
  const RealDat vo = static_cast<RealDat>(outNv - 1) / 2;
  const RealDat ho = static_cast<RealDat>(outNh - 1) / 2;
  realwarps::PlaneSet planes;
  planes.m_count = 1;
  planes.m_src[0] = from;
  planes.m_dst[0] = Data();
  realwarps::WarpGlobal(planes, srcNv, srcNh, outNv, outNh, realwarps::MakeGlobalMap(T, vo, ho, offV, offH));
}
