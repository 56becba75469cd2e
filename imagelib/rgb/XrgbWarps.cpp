/*
 * Resamples an XRGB picture through a global transform over the inner area, rows [m_upper, m_eV)
 * and columns [m_left, m_eH) of a WarpFrame, which bounds both the destination written and the
 * source read. MakeFixedMap turns the transform once into 64-bit fixed point. RowPositions then
 * yields source positions in 1/32 pixel for each destination row, and SamplePixel or the SSE2 span
 * turns each position into a pixel by cubic, bilinear, edge-linear or corner rules in 16-bit
 * wrapping arithmetic. The result is clamped to 0..255 in B, G, R, and the mask records whether
 * the position lay near the area. WarpInner runs rows in parallel, each thread writing positions
 * into its own scratch buffer before sampling the row; the scalar and SSE2 rules apply the same
 * word operations in the same order and give the same words.
 */
#include "XrgbWarps.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "CpuDispatch.h"
#include "Parallel.h"
#include "iGlobalTrafo.h"

namespace xrgbwarp {

namespace {

// One pixel in the fixed-point elements and terms.
constexpr double kElementScale = static_cast<double>(int64_t{1} << kElementBits);
/// Translations are clamped here before any sum: far beyond every source, and no 64-bit sum
/// of them can overflow.
constexpr int64_t kFarTerm = int64_t{1} << 50;
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
/// Tolerance of the translation test.
constexpr RealDat kTranslationTol = 1e-6f;
/// Rows per chunk of the threaded inner area.
constexpr long kMinChunkRows = 8;

// ---- 16-bit word arithmetic: two's complement wrap, products keep their low 16 bits ----

inline uint16_t MulLow(uint16_t a, uint16_t b) {
  // Like _mm_mullo_epi16, only the low 16 bits of the product survive.
  return static_cast<uint16_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// Arithmetic shift of the word read as a signed value (g++ shifts negative values arithmetically).
inline uint16_t Sra5(uint16_t a) {
  return static_cast<uint16_t>(static_cast<int16_t>(a) >> 5);
}

inline uint16_t LinearWord(uint16_t p, uint16_t q, uint16_t f) {
  // p + ((q - p) f) >> 5 with f in 1/32: p = 100, q = 200, f = 16 gives 100 + 1600 >> 5 = 150; a
  // negative difference shifts arithmetically, so 200 toward 100 at f = 16 also gives 150.
  return static_cast<uint16_t>(p + Sra5(MulLow(static_cast<uint16_t>(q - p), f)));
}

inline uint16_t CubicWord(uint16_t p0, uint16_t p1, uint16_t p2, uint16_t p3, uint16_t t) {
  // Horner form of a cubic in t / 32 that gives p1 at t = 0, with c1 = p2 - p0, c2 = p2 - p3 - 2
  // (p1 - p0) and c3 = (p1 - p0) + p3 - p2; each step multiplies by t and shifts right 5, wrapping
  // in 16 bits exactly as CubicPass does.
  const uint16_t d = static_cast<uint16_t>(p1 - p0);
  const uint16_t c1 = static_cast<uint16_t>(p2 - p0);
  const uint16_t c2 = static_cast<uint16_t>(p2 - p3 - d - d);
  const uint16_t c3 = static_cast<uint16_t>(d + p3 - p2);
  uint16_t x = Sra5(MulLow(t, c3));
  x = Sra5(MulLow(t, static_cast<uint16_t>(c2 + x)));
  x = Sra5(MulLow(t, static_cast<uint16_t>(c1 + x)));
  return static_cast<uint16_t>(p1 + x);
}

inline uint16_t& Word(XRGBPixel& p, int k) {
  // Index 0..3 selects B, G, R, X; any other index also gives X.
  return k == 0 ? p.B : k == 1 ? p.G : k == 2 ? p.R : p.X;
}
inline uint16_t Word(const XRGBPixel& p, int k) {
  return k == 0 ? p.B : k == 1 ? p.G : k == 2 ? p.R : p.X;
}

// Word read as a signed value, clamped to a sample.
inline uint16_t ClampSample(uint16_t w) {
  const int16_t s = static_cast<int16_t>(w);
  // A cubic overshoot below zero wraps to a large unsigned word; read as signed it is negative
  // again and clamps to 0.
  return static_cast<uint16_t>(s < 0 ? 0 : s > 255 ? 255 : s);
}

inline int32_t Clamp32(int64_t x) {
  return static_cast<int32_t>(x > kInt32Max ? kInt32Max : x < kInt32Min ? kInt32Min : x);
}

// trunc(x 2^19) for a translation term; NaN goes far down and right, huge values keep their sign.
inline int64_t FixTerm(double x) {
  const double y = std::trunc(x * kElementScale);
  // y > -kFarTerm fails for NaN and for values at or below -kFarTerm; y == y tells them apart and
  // sends NaN to +kFarTerm.
  if (!(y > -static_cast<double>(kFarTerm))) return y == y ? -kFarTerm : kFarTerm;
  if (y > static_cast<double>(kFarTerm)) return kFarTerm;
  return static_cast<int64_t>(y);
}

// trunc(x 2^19) for an element of the linear or projective part; false beyond 2^20 or NaN.
inline bool FixElement(RealDat x, int64_t& out) {
  const double y = std::trunc(static_cast<double>(x) * kElementScale);
  // The negated test also rejects NaN, whose comparisons are all false.
  if (!(std::fabs(y) <= static_cast<double>(kMaxElement))) return false;
  out = static_cast<int64_t>(y);
  return true;
}

// floor((P +- 2^(s-1)) / 2^s), the sign of P choosing the offset: rounding of the scaled
// positions to 1/32 pixel.
inline int64_t RoundShift(int64_t p, int s) {
  const int64_t half = int64_t{1} << (s - 1);
  // Rounds half away from zero: with s = 14, p = 24576 (1.5 units) gives 2, p = -24576 gives -2
  // and p = -8192 gives -1.
  return (p >= 0 ? p + half : p - half) >> s;  // arithmetic shift: floor
}

inline bool InRange(long x, long lo, long hi) {
  return x >= lo && x <= hi;
}

}  // namespace

// ---- One pixel by the sampling rules, scalar ----

unsigned char SamplePixel(const WarpFrame& f, int32_t qv, int32_t qh, XRGBPixel& out) {
  // Arithmetic shift and mask split the position into a floor cell and a fraction 0..31, also when
  // negative: qv = -1 gives r = -1, fr = 31.
  const long r = qv >> 5, c = qh >> 5;
  const int fr = qv & 31, fc = qh & 31;
  const long nh = f.m_nh;
  const XRGBPixel* src = f.m_src;
  // Cubic needs rows r - 1 .. r + 2 and columns c - 1 .. c + 2 inside the area, hence r in
  // [m_upper + 1, m_eV - 3].
  if (f.m_cubic && InRange(r, f.m_upper + 1, f.m_eV - 3) && InRange(c, f.m_left + 1, f.m_eH - 3)) {
    const XRGBPixel* p[4];
    for (int k = 0; k < 4; ++k) p[k] = src + (r - 1 + k) * nh + (c - 1);
    IntPolCubicMMX(out, p, fr, fc);
    return 1;
  }
  // Bilinear needs the 2x2 cell r .. r + 1, c .. c + 1 inside the area.
  if (InRange(r, f.m_upper, f.m_eV - 2) && InRange(c, f.m_left, f.m_eH - 2)) {
    IntPolBilinearMMX(out, src + r * nh + c, src + (r + 1) * nh + c, fr, fc);
    return 1;
  }
  // The mask is 1 when the position lies less than one pixel outside the area on every side; the
  // edge rules below run in either case.
  const unsigned char s =
      (InRange(r, f.m_upper - 1, f.m_eV - 1) && InRange(c, f.m_left - 1, f.m_eH - 1)) ? 1 : 0;
  if (InRange(r, f.m_upper, f.m_eV - 2)) {
    // Rows fit but columns do not: interpolate down the nearest edge column, the last one when c
    // is past the right side, else m_left.
    const long k = c >= f.m_left ? f.m_eH - 1 : f.m_left;
    IntPolLinearMMX(out, src[r * nh + k], src[(r + 1) * nh + k], fr);
  } else if (InRange(c, f.m_left, f.m_eH - 2)) {
    const long k = r >= f.m_upper ? f.m_eV - 1 : f.m_upper;
    IntPolLinearMMX(out, src[k * nh + c], src[k * nh + c + 1], fc);
  } else {
    const long k = r >= f.m_upper ? f.m_eV - 1 : f.m_upper;
    const long m = c >= f.m_left ? f.m_eH - 1 : f.m_left;
    // Outside both ways: copy the nearest corner pixel, X included.
    out = src[k * nh + m];
  }
  return s;
}

void StorePixel(XRGBPixel& dst, const XRGBPixel& v) {
  // Only B, G, R are written; dst.X keeps its value.
  dst.B = ClampSample(v.B);
  dst.G = ClampSample(v.G);
  dst.R = ClampSample(v.R);
}

namespace {

// ---- Packed: two output pixels per register, one 64-bit lane each ----

inline __m128i Load2(const XRGBPixel* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m128i CubicPass(__m128i p0, __m128i p1, __m128i p2, __m128i p3, __m128i t) {
  const __m128i d = _mm_sub_epi16(p1, p0);
  const __m128i c1 = _mm_sub_epi16(p2, p0);
  const __m128i c2 = _mm_sub_epi16(_mm_sub_epi16(_mm_sub_epi16(p2, p3), d), d);
  const __m128i c3 = _mm_sub_epi16(_mm_add_epi16(d, p3), p2);
  __m128i x = _mm_srai_epi16(_mm_mullo_epi16(t, c3), 5);
  x = _mm_srai_epi16(_mm_mullo_epi16(t, _mm_add_epi16(c2, x)), 5);
  x = _mm_srai_epi16(_mm_mullo_epi16(t, _mm_add_epi16(c1, x)), 5);
  return _mm_add_epi16(p1, x);
}

// a and b point at the top-left pixel (row r - 1, column c - 1) of each 4x4 neighbourhood.
inline __m128i CubicPair(const XRGBPixel* a, const XRGBPixel* b, long nh, __m128i tc, __m128i tr) {
  __m128i v[4];
  for (int k = 0; k < 4; ++k) {
    // Each row of a 4x4 neighbourhood is two 128-bit loads: columns c - 1, c, then c + 1, c + 2.
    const __m128i loA = Load2(a + k * nh), hiA = Load2(a + k * nh + 2);
    const __m128i loB = Load2(b + k * nh), hiB = Load2(b + k * nh + 2);
    // unpacklo and unpackhi put column m of neighbourhood a in the low lane and of b in the high
    // lane, so one CubicPass does the column pass for both pixels; the row pass follows, in the
    // same order as IntPolCubicMMX.
    v[k] = CubicPass(_mm_unpacklo_epi64(loA, loB), _mm_unpackhi_epi64(loA, loB), _mm_unpacklo_epi64(hiA, hiB),
                     _mm_unpackhi_epi64(hiA, hiB), tc);
  }
  return CubicPass(v[0], v[1], v[2], v[3], tr);
}

inline __m128i LinearPass(__m128i p, __m128i q, __m128i t) {
  return _mm_add_epi16(p, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(q, p), t), 5));
}

// a and b point at pixel (r, c) of each 2x2 neighbourhood.
inline __m128i BilinearPair(const XRGBPixel* a, const XRGBPixel* b, long nh, __m128i tc, __m128i tr) {
  const __m128i upA = Load2(a), dnA = Load2(a + nh);
  const __m128i upB = Load2(b), dnB = Load2(b + nh);
  const __m128i top = LinearPass(_mm_unpacklo_epi64(upA, upB), _mm_unpackhi_epi64(upA, upB), tc);
  const __m128i bottom = LinearPass(_mm_unpacklo_epi64(dnA, dnB), _mm_unpackhi_epi64(dnA, dnB), tc);
  return LinearPass(top, bottom, tr);
}

inline __m128i Weights(int wa, int wb) {
  // wa fills the low lane (the first pixel), wb the high lane.
  return _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(wa)), _mm_set1_epi16(static_cast<short>(wb)));
}

// Clamps B, G, R of both pixels to 0..255 and keeps the X words dst already holds.
inline void StorePair(XRGBPixel* dst, __m128i v) {
  // _mm_set_epi16 lists words from highest to lowest, so words 3 and 7, the X word of each pixel,
  // are kept from dst.
  const __m128i xMask = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  // A signed clamp, the same as ClampSample.
  v = _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255));
  const __m128i old = Load2(dst);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                   _mm_or_si128(_mm_andnot_si128(xMask, v), _mm_and_si128(xMask, old)));
}

void SampleRowScalar(const WarpFrame& f, long i, const int32_t* qv, const int32_t* qh) {
  XRGBPixel* dst = f.m_dst + i * f.m_nh;
  unsigned char* mask = f.m_mask + i * f.m_nh;
  for (long j = f.m_left; j < f.m_eH; ++j) {
    XRGBPixel v;
    // Positions are indexed from m_left: entry 0 belongs to column m_left.
    mask[j] = SamplePixel(f, qv[j - f.m_left], qh[j - f.m_left], v);
    StorePixel(dst[j], v);
  }
}

}  // namespace

void SampleSpanSSE2(const WarpFrame& f, long i, long j0, long j1, const int32_t* qv, const int32_t* qh) {
  XRGBPixel* dst = f.m_dst + i * f.m_nh;
  unsigned char* mask = f.m_mask + i * f.m_nh;
  const long nh = f.m_nh;
  const XRGBPixel* src = f.m_src;
  // Interior rules as unsigned range tests: lo <= x <= lo + n.
  const long cubRlo = f.m_upper + 1, cubRn = f.m_eV - 3 - cubRlo;
  const long cubClo = f.m_left + 1, cubCn = f.m_eH - 3 - cubClo;
  const long linRlo = f.m_upper, linRn = f.m_eV - 2 - linRlo;
  const long linClo = f.m_left, linCn = f.m_eH - 2 - linClo;
  const auto inside = [](long x, long lo, long n) {
    // Subtracting lo and comparing unsigned tests both bounds at once: lo = 1, n = 5 accepts 1 ..
    // 6, and x = 0 wraps to a huge value and fails; n < 0 means the rule fits nowhere.
    return n >= 0 && static_cast<unsigned long>(x - lo) <= static_cast<unsigned long>(n);
  };
  long j = j0;
  for (; j + 1 < j1; j += 2) {
    // qv and qh are indexed from m_left whatever j0 is.
    const long k = j - f.m_left;
    const long ra = qv[k] >> 5, ca = qh[k] >> 5, rb = qv[k + 1] >> 5, cb = qh[k + 1] >> 5;
    const bool cubA = f.m_cubic && inside(ra, cubRlo, cubRn) && inside(ca, cubClo, cubCn);
    const bool cubB = f.m_cubic && inside(rb, cubRlo, cubRn) && inside(cb, cubClo, cubCn);
    if (cubA && cubB) {
      const __m128i tc = Weights(qh[k] & 31, qh[k + 1] & 31);
      const __m128i tr = Weights(qv[k] & 31, qv[k + 1] & 31);
      StorePair(dst + j,
                CubicPair(src + (ra - 1) * nh + (ca - 1), src + (rb - 1) * nh + (cb - 1), nh, tc, tr));
      mask[j] = 1;
      mask[j + 1] = 1;
      continue;
    }
    // The bilinear pair runs only when neither pixel qualifies for cubic; a mixed pair falls to
    // SamplePixel, so each pixel gets the rule the scalar path would choose.
    if (!cubA && !cubB && inside(ra, linRlo, linRn) && inside(ca, linClo, linCn) &&
        inside(rb, linRlo, linRn) && inside(cb, linClo, linCn)) {
      const __m128i tc = Weights(qh[k] & 31, qh[k + 1] & 31);
      const __m128i tr = Weights(qv[k] & 31, qv[k + 1] & 31);
      StorePair(dst + j, BilinearPair(src + ra * nh + ca, src + rb * nh + cb, nh, tc, tr));
      mask[j] = 1;
      mask[j + 1] = 1;
      continue;
    }
    for (long m = 0; m < 2; ++m) {
      XRGBPixel v;
      mask[j + m] = SamplePixel(f, qv[k + m], qh[k + m], v);
      StorePixel(dst[j + m], v);
    }
  }
  // An odd last pixel of the span is sampled alone.
  for (; j < j1; ++j) {
    XRGBPixel v;
    mask[j] = SamplePixel(f, qv[j - f.m_left], qh[j - f.m_left], v);
    StorePixel(dst[j], v);
  }
}

void IntPolLinearMMX(XRGBPixel& out, const XRGBPixel& P, const XRGBPixel& Q, int f) {
  const uint16_t t = static_cast<uint16_t>(f);
  XRGBPixel o;
  // All four words, X included, are interpolated; StorePixel later drops X.
  for (int k = 0; k < 4; ++k) Word(o, k) = LinearWord(Word(P, k), Word(Q, k), t);
  out = o;
}

void IntPolBilinearMMX(XRGBPixel& out, const XRGBPixel* a, const XRGBPixel* b, int fr, int fc) {
  const uint16_t tr = static_cast<uint16_t>(fr), tc = static_cast<uint16_t>(fc);
  XRGBPixel o;
  for (int k = 0; k < 4; ++k) {
    // Columns first, then rows, the same order as BilinearPair.
    const uint16_t top = LinearWord(Word(a[0], k), Word(a[1], k), tc);
    const uint16_t bottom = LinearWord(Word(b[0], k), Word(b[1], k), tc);
    Word(o, k) = LinearWord(top, bottom, tr);
  }
  out = o;
}

void IntPolCubicMMX(XRGBPixel& out, const XRGBPixel* const p[4], int fr, int fc) {
  const uint16_t tr = static_cast<uint16_t>(fr), tc = static_cast<uint16_t>(fc);
  XRGBPixel o;
  for (int k = 0; k < 4; ++k) {
    uint16_t v[4];
    for (int row = 0; row < 4; ++row) {
      const XRGBPixel* q = p[row];
      v[row] = CubicWord(Word(q[0], k), Word(q[1], k), Word(q[2], k), Word(q[3], k), tc);
    }
    Word(o, k) = CubicWord(v[0], v[1], v[2], v[3], tr);
  }
  out = o;
}

bool MakeFixedMap(const iGlobalTrafo& T, long upper, long eV, long left, long eH, FixedMap& map) {
  map = FixedMap();
  // Twice the centre row of the area, kept doubled so a half-pixel centre stays whole: rows 0 .. 9
  // give 9, centre 4.5.
  map.m_twoVc = upper + eV - 1;
  map.m_twoHc = left + eH - 1;
  // A pure translation needs only the two terms; no element is checked.
  if (T.isTranslation(kTranslationTol)) {
    map.m_kind = FixedMap::Kind::Translation;
    map.m_t0 = FixTerm(T.GetElement(0, 2));
    map.m_t1 = FixTerm(T.GetElement(1, 2));
    return true;
  }
  // An element out of range or NaN returns false; the fields filled so far stay set.
  if (!FixElement(T.GetElement(0, 0), map.m_a00) || !FixElement(T.GetElement(0, 1), map.m_a01) ||
      !FixElement(T.GetElement(1, 0), map.m_a10) || !FixElement(T.GetElement(1, 1), map.m_a11))
    return false;
  if (T.GetType() == iTrafoType::kProjective) {
    if (!FixElement(T.GetElement(2, 0), map.m_a20) || !FixElement(T.GetElement(2, 1), map.m_a21))
      return false;
    map.m_kind = FixedMap::Kind::Projective;
    // The projective terms are not shifted by the centre; RowPositions adds the centre after the
    // division.
    map.m_t0 = FixTerm(T.GetElement(0, 2));
    map.m_t1 = FixTerm(T.GetElement(1, 2));
    return true;
  }
  map.m_kind = FixedMap::Kind::Linear;
  const RealDat vc = static_cast<RealDat>(map.m_twoVc) / 2;
  const RealDat hc = static_cast<RealDat>(map.m_twoHc) / 2;
  // Linear maps act around the area's centre: the term gets the centre added, so RowPositions
  // computes A (p - centre) + t + centre.
  map.m_t0 = FixTerm(static_cast<double>(T.GetElement(0, 2)) + vc);
  map.m_t1 = FixTerm(static_cast<double>(T.GetElement(1, 2)) + hc);
  return true;
}

void RowPositions(const FixedMap& map, long i, long j0, long n, int32_t* qv, int32_t* qh) {
  switch (map.m_kind) {
    case FixedMap::Kind::Translation: {
      // The row index at element scale plus the term; a shift of 14 then leaves 1/32 pixel.
      const int64_t pv = static_cast<int64_t>(i) * (int64_t{1} << kElementBits) + map.m_t0;
      const int32_t rowQ = Clamp32(RoundShift(pv, 14));
      for (long k = 0; k < n; ++k) {
        const int64_t ph = static_cast<int64_t>(j0 + k) * (int64_t{1} << kElementBits) + map.m_t1;
        qv[k] = rowQ;
        qh[k] = Clamp32(RoundShift(ph, 14));
      }
      return;
    }
    case FixedMap::Kind::Linear: {
      // di = 2 (i - centre row); with doubled coordinates the shift is 15 instead of 14, which
      // removes the factor 2.
      const int64_t di = 2 * static_cast<int64_t>(i) - map.m_twoVc;
      int64_t nv = map.m_a00 * di + map.m_a01 * (2 * static_cast<int64_t>(j0) - map.m_twoHc) + 2 * map.m_t0;
      int64_t nh = map.m_a10 * di + map.m_a11 * (2 * static_cast<int64_t>(j0) - map.m_twoHc) + 2 * map.m_t1;
      // Each column raises dj by 2, so the sums advance by twice the column elements instead of
      // being recomputed.
      const int64_t stepV = 2 * map.m_a01, stepH = 2 * map.m_a11;
      for (long k = 0; k < n; ++k) {
        qv[k] = Clamp32(RoundShift(nv, 15));
        qh[k] = Clamp32(RoundShift(nh, 15));
        nv += stepV;
        nh += stepH;
      }
      return;
    }
    case FixedMap::Kind::Projective: {
      const int64_t di = 2 * static_cast<int64_t>(i) - map.m_twoVc;
      const int64_t offV = 16 * static_cast<int64_t>(map.m_twoVc),
                    offH = 16 * static_cast<int64_t>(map.m_twoHc);
      for (long k = 0; k < n; ++k) {
        const int64_t dj = 2 * static_cast<int64_t>(j0 + k) - map.m_twoHc;
        const int64_t nv = map.m_a00 * di + map.m_a01 * dj + 2 * map.m_t0;
        const int64_t nh = map.m_a10 * di + map.m_a11 * dj + 2 * map.m_t1;
        // kMaxElement is the constant term of the denominator.
        const int64_t d = map.m_a20 * di + map.m_a21 * dj + kMaxElement;
        const int64_t e = d >> 5;  // floor(D / 32)
        const bool fits = nv >= kInt32Min && nv <= kInt32Max && nh >= kInt32Min && nh <= kInt32Max &&
                          d >= kInt32Min && d <= kInt32Max;
        // Sums beyond int32 or e == 0, that is 0 <= d < 32, end here.
        if (!fits || e == 0) {
          // Far outside: the lower right corner sample, mask 0.
          qv[k] = static_cast<int32_t>(kInt32Max);
          qh[k] = static_cast<int32_t>(kInt32Max);
          continue;
        }
        // nv / e is about 32 nv / d, truncated toward zero, a position in 1/32 pixel from the
        // centre; offV = 16 x twoVc = 32 x centre row moves it back to picture coordinates.
        qv[k] = Clamp32(nv / e + offV);
        qh[k] = Clamp32(nh / e + offH);
      }
      return;
    }
  }
}

void SampleRow(const WarpFrame& f, long i, const int32_t* qv, const int32_t* qh, KernelPath kernel) {
  switch (kernel) {
    case KernelPath::Scalar:
      return SampleRowScalar(f, i, qv, qh);
    case KernelPath::SSE2:
      return SampleSpanSSE2(f, i, f.m_left, f.m_eH, qv, qh);
    case KernelPath::AVX2:
    case KernelPath::AVX512:
      // Both wider paths use the AVX2 row sampler.
      return SampleRowAVX2(f, i, qv, qh);
  }
}

void WarpInner(const WarpFrame& f, const FixedMap& map, KernelPath kernel) {
  const long width = f.m_eH - f.m_left;
  const long rows = f.m_eV - f.m_upper;
  if (width <= 0 || rows <= 0) return;
  // The requested path is capped by what the processor reports.
  kernel = std::min(kernel, ProcessorKernelPath());
  ParallelRows(rows, kMinChunkRows, [&](long begin, long end) {
    // Per-thread scratch, reused across calls and only ever grown: qv in the first width entries,
    // qh in the next.
    thread_local std::vector<int32_t> positions;
    if (positions.size() < static_cast<size_t>(2 * width)) positions.resize(static_cast<size_t>(2 * width));
    int32_t* qv = positions.data();
    int32_t* qh = qv + width;
    // begin and end count rows from m_upper; each row's positions are computed and sampled before
    // the next, and a row writes only its own destination and mask row.
    for (long i = f.m_upper + begin; i < f.m_upper + end; ++i) {
      RowPositions(map, i, f.m_left, width, qv, qh);
      SampleRow(f, i, qv, qh, kernel);
    }
  });
}

void WarpInner(const WarpFrame& f, const FixedMap& map) {
  // Runs with the active kernel path.
  WarpInner(f, map, ActiveKernelPath());
}

}  // namespace xrgbwarp
