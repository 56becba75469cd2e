// The AVX-512 kernel of the floating-point colour warp's bicubic interior. The AVX2 kernel
// fills a register with one channel of one block row for the four output pixels; this one
// fills eight double lanes with two of them (B and G of a row, or R of two rows), so the
// twelve row interpolations of a group of four take six passes instead of twelve. Every lane
// does the double operations of the scalar twin in the same order. Only the functions marked
// for AVX-512 use it; the dispatcher calls them after a run-time check.

#include <immintrin.h>

#include "XrgbFloatWarp.h"

#define VG_AVX512 gnu::target("avx512f,avx512bw,avx512dq,avx512vl")

namespace xrgbfloat {

namespace {

// Zero-masked forms with every lane kept stand in for the unmasked intrinsics here: those start
// from an undefined register, which GCC 12 reports as used uninitialized.
[[VG_AVX512]] inline __m512d ToDoubles(__m256i x) {
  return _mm512_maskz_cvtepi32_pd(0xFF, x);
}
[[VG_AVX512]] inline __m512d Widen(__m256 x) {
  return _mm512_maskz_cvtps_pd(0xFF, x);
}
[[VG_AVX512]] inline __m256 Narrow(__m512d x) {
  return _mm512_maskz_cvtpd_ps(0xFF, x);
}
[[VG_AVX512]] inline __m256i Truncate(__m512d x) {
  return _mm512_maskz_cvttpd_epi32(0xFF, x);
}
// The low (0) or high (1) four lanes.
template <int kHalf>
[[VG_AVX512]] inline __m256d Half(__m512d x) {
  return _mm512_maskz_extractf64x4_pd(0xF, x, kHalf);
}

// Words of pixels s[0..3] by kind: B0 B1 B2 B3 G0 G1 G2 G3 and R0 R1 R2 R3 X0 X1 X2 X3.
[[VG_AVX512]] inline void Planar4(const XRGBPixel* s, __m128i& bg, __m128i& rx) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2));
  const __m128i t0 = _mm_unpacklo_epi16(a, b);  // B0 B2 G0 G2 R0 R2 X0 X2
  const __m128i t1 = _mm_unpackhi_epi16(a, b);  // B1 B3 G1 G3 R1 R3 X1 X3
  bg = _mm_unpacklo_epi16(t0, t1);
  rx = _mm_unpackhi_epi16(t0, t1);
}

// The cubic through p0..p3 written as p1 + t (c1 + t (c2 + t c3)): with d = p1 - p0,
// c1 = p2 - p0, c2 = (p2 - p3) - (d + d) and c3 = (d + p3) - p2. For samples that are words
// these are exact integers, the same in 32-bit lanes as in double.
struct IntTerms {
  __m256i m_p1, m_c1, m_c2, m_c3;
};

[[VG_AVX512]] inline IntTerms MakeIntTerms(__m256i p0, __m256i p1, __m256i p2, __m256i p3) {
  const __m256i d = _mm256_sub_epi32(p1, p0);
  IntTerms t;
  t.m_p1 = p1;
  t.m_c1 = _mm256_sub_epi32(p2, p0);
  t.m_c2 = _mm256_sub_epi32(_mm256_sub_epi32(p2, p3), _mm256_add_epi32(d, d));
  t.m_c3 = _mm256_sub_epi32(_mm256_add_epi32(d, p3), p2);
  return t;
}

// The eight lanes' values at fractions t, stored as RealDat and read back: the double
// operations of the scalar twin after its exact differences.
[[VG_AVX512]] inline __m512d RowValue(const IntTerms& x, __m512d t) {
  __m512d v = _mm512_add_pd(ToDoubles(x.m_c2), _mm512_mul_pd(t, ToDoubles(x.m_c3)));
  v = _mm512_add_pd(ToDoubles(x.m_c1), _mm512_mul_pd(t, v));
  v = _mm512_add_pd(ToDoubles(x.m_p1), _mm512_mul_pd(t, v));
  return Widen(Narrow(v));
}

// The 7 source pixels s[0..6] of a row of blocks side by side (pixel l reads s[l .. l + 3]):
// their words as B0..B3 G0..G3 and R0..R3 X0..X3 (pixels 0..3), and the same of pixels 4..6
// (a zero word in place of pixel 7).
[[VG_AVX512]] inline void AdjacentWords(const XRGBPixel* s, __m128i& bg03, __m128i& rx03, __m128i& bg47,
                                        __m128i& rx47) {
  Planar4(s, bg03, rx03);
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4));
  const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 6));
  const __m128i t2 = _mm_unpacklo_epi16(c, d);  // B4 B6 G4 G6 R4 R6 X4 X6
  const __m128i t3 = _mm_unpackhi_epi16(c, d);  // B5 0 G5 0 R5 0 X5 0
  bg47 = _mm_unpacklo_epi16(t2, t3);
  rx47 = _mm_unpackhi_epi16(t2, t3);
}

// Integer terms of the windows j .. j + 3 (j = 0..3) of eight 32-bit lanes, each 128-bit half
// holding samples 0..3 in lo and 4..7 in hi: p_j are the samples shifted out of the two.
[[VG_AVX512]] inline IntTerms WindowTerms(__m256i lo, __m256i hi) {
  return MakeIntTerms(lo, _mm256_alignr_epi8(hi, lo, 4), _mm256_alignr_epi8(hi, lo, 8),
                      _mm256_alignr_epi8(hi, lo, 12));
}

// Rows k and k + 1 of blocks side by side (s at row k): B and G of each row in one register
// (B in the low half, G in the high half), R of both rows in one (row k low, row k + 1 high).
[[VG_AVX512, gnu::always_inline]] inline void AdjacentRows(const XRGBPixel* s, ptrdiff_t stride, __m512d t,
                                                           __m512d bg[2], __m512d& r) {
  __m128i bg03a, rx03a, bg47a, rx47a, bg03b, rx03b, bg47b, rx47b;
  AdjacentWords(s, bg03a, rx03a, bg47a, rx47a);
  AdjacentWords(s + stride, bg03b, rx03b, bg47b, rx47b);
  bg[0] = RowValue(WindowTerms(_mm256_cvtepu16_epi32(bg03a), _mm256_cvtepu16_epi32(bg47a)), t);
  bg[1] = RowValue(WindowTerms(_mm256_cvtepu16_epi32(bg03b), _mm256_cvtepu16_epi32(bg47b)), t);
  r = RowValue(WindowTerms(_mm256_cvtepu16_epi32(_mm_unpacklo_epi64(rx03a, rx03b)),
                           _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(rx47a, rx47b))),
               t);
}

// x01 holds p0..p3 of pixels 0 and 1 interleaved, x23 of pixels 2 and 3: the words of p0 and
// p1 of the four pixels, then those of p2 and p3.
[[VG_AVX512]] inline void Gather(__m128i x01, __m128i x23, __m128i& p01, __m128i& p23) {
  p01 = _mm_unpacklo_epi32(x01, x23);
  p23 = _mm_unpackhi_epi32(x01, x23);
}

// Row k of any four blocks (offset at row k): B and G as AdjacentRows lays them, and the words
// of R's p0, p1 (r01) and p2, p3 (r23) of the four pixels.
[[VG_AVX512, gnu::always_inline]] inline void GatherRow(const XRGBPixel* src, const ptrdiff_t at[4],
                                                        ptrdiff_t offset, __m512d t, __m512d& bg, __m128i& r01,
                                                        __m128i& r23) {
  __m128i bg0, rx0, bg1, rx1, bg2, rx2, bg3, rx3;
  Planar4(src + at[0] + offset, bg0, rx0);
  Planar4(src + at[1] + offset, bg1, rx1);
  Planar4(src + at[2] + offset, bg2, rx2);
  Planar4(src + at[3] + offset, bg3, rx3);
  __m128i b01, b23, g01, g23;
  Gather(_mm_unpacklo_epi16(bg0, bg1), _mm_unpacklo_epi16(bg2, bg3), b01, b23);
  Gather(_mm_unpackhi_epi16(bg0, bg1), _mm_unpackhi_epi16(bg2, bg3), g01, g23);
  Gather(_mm_unpacklo_epi16(rx0, rx1), _mm_unpacklo_epi16(rx2, rx3), r01, r23);
  bg = RowValue(MakeIntTerms(_mm256_cvtepu16_epi32(_mm_unpacklo_epi64(b01, g01)),
                             _mm256_cvtepu16_epi32(_mm_unpackhi_epi64(b01, g01)),
                             _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(b23, g23)),
                             _mm256_cvtepu16_epi32(_mm_unpackhi_epi64(b23, g23))),
                t);
}

// Rows k and k + 1 of any four blocks, laid out as AdjacentRows lays them.
[[VG_AVX512, gnu::always_inline]] inline void GatherRows(const XRGBPixel* src, const ptrdiff_t at[4],
                                                         ptrdiff_t offset, ptrdiff_t stride, __m512d t,
                                                         __m512d bg[2], __m512d& r) {
  __m128i r01a, r23a, r01b, r23b;
  GatherRow(src, at, offset, t, bg[0], r01a, r23a);
  GatherRow(src, at, offset + stride, t, bg[1], r01b, r23b);
  r = RowValue(MakeIntTerms(_mm256_cvtepu16_epi32(_mm_unpacklo_epi64(r01a, r01b)),
                            _mm256_cvtepu16_epi32(_mm_unpackhi_epi64(r01a, r01b)),
                            _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(r23a, r23b)),
                            _mm256_cvtepu16_epi32(_mm_unpackhi_epi64(r23a, r23b))),
               t);
}

// realwarps::Cubic on eight lanes, with its double operations in the same order.
[[VG_AVX512]] inline __m512d Cubic8(__m512d p0, __m512d p1, __m512d p2, __m512d p3, __m512d t) {
  const __m512d d = _mm512_sub_pd(p1, p0);
  const __m512d c1 = _mm512_sub_pd(p2, p0);
  const __m512d c2 = _mm512_sub_pd(_mm512_sub_pd(p2, p3), _mm512_add_pd(d, d));
  const __m512d c3 = _mm512_sub_pd(_mm512_add_pd(d, p3), p2);
  return _mm512_add_pd(
      p1, _mm512_mul_pd(t, _mm512_add_pd(c1, _mm512_mul_pd(t, _mm512_add_pd(c2, _mm512_mul_pd(t, c3))))));
}

// xrgbops::RoundToWord of eight values stored as RealDat, in 32-bit lanes: v + 0.5 is exact in
// double, and clamping it to 0..65535 before truncating gives 0 below 0.5 (NaN too: the
// maximum takes its second operand then) and 65535 from 65534.5 on.
[[VG_AVX512]] inline __m256i RoundToWords(__m256 v) {
  __m512d x = _mm512_add_pd(Widen(v), _mm512_set1_pd(0.5));
  x = _mm512_maskz_max_pd(0xFF, x, _mm512_setzero_pd());
  x = _mm512_maskz_min_pd(0xFF, x, _mm512_set1_pd(65535.0));
  return Truncate(x);
}

// The same on four lanes.
[[VG_AVX512]] inline __m256d Cubic4(__m256d p0, __m256d p1, __m256d p2, __m256d p3, __m256d t) {
  const __m256d d = _mm256_sub_pd(p1, p0);
  const __m256d c1 = _mm256_sub_pd(p2, p0);
  const __m256d c2 = _mm256_sub_pd(_mm256_sub_pd(p2, p3), _mm256_add_pd(d, d));
  const __m256d c3 = _mm256_sub_pd(_mm256_add_pd(d, p3), p2);
  return _mm256_add_pd(
      p1, _mm256_mul_pd(t, _mm256_add_pd(c1, _mm256_mul_pd(t, _mm256_add_pd(c2, _mm256_mul_pd(t, c3))))));
}
[[VG_AVX512]] inline __m128i RoundToWords4(__m128 v) {
  __m256d x = _mm256_add_pd(_mm256_cvtps_pd(v), _mm256_set1_pd(0.5));
  x = _mm256_max_pd(x, _mm256_setzero_pd());
  x = _mm256_min_pd(x, _mm256_set1_pd(65535.0));
  return _mm256_cvttpd_epi32(x);
}

}  // namespace

[[VG_AVX512]] void CubicQuadsAVX512(const XRGBPixel* src, ptrdiff_t stride, XRGBPixel* dst,
                                    const CubicQuad* quads, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const CubicQuad& q = quads[i];
    // The fractions of the four pixels in both halves.
    const __m512d tc = Widen(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(q.m_fc)));
    const __m512d tr = Widen(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(q.m_fr)));
    // bg[k]: B and G of block row k; r01, r23: R of rows 0, 1 and 2, 3.
    __m512d bg[4], r01, r23;
    if (q.m_adjacent) {
      const XRGBPixel* s = src + q.m_at[0];
      AdjacentRows(s, stride, tc, bg, r01);
      AdjacentRows(s + 2 * stride, stride, tc, bg + 2, r23);
    } else {
      GatherRows(src, q.m_at, 0, stride, tc, bg, r01);
      GatherRows(src, q.m_at, 2 * stride, stride, tc, bg + 2, r23);
    }
    const __m256i bgWords = RoundToWords(Narrow(Cubic8(bg[0], bg[1], bg[2], bg[3], tr)));
    // R's column pass has four lanes.
    const __m128i rWords = RoundToWords4(
        _mm256_cvtpd_ps(Cubic4(Half<0>(r01), Half<1>(r01), Half<0>(r23), Half<1>(r23), Half<0>(tr))));
    // Rounded words 0..65535 pack exactly.
    const __m128i bgw = _mm_packus_epi32(_mm256_castsi256_si128(bgWords), _mm256_extracti128_si256(bgWords, 1));
    const __m128i rr = _mm_packus_epi32(rWords, _mm_setzero_si128());            // R0..R3 0..
    const __m128i bgPairs = _mm_unpacklo_epi16(bgw, _mm_unpackhi_epi64(bgw, bgw));  // B0 G0 B1 G1 ...
    const __m128i rPairs = _mm_unpacklo_epi16(rr, _mm_setzero_si128());             // R0 0 R1 0 ...
    const __m256i pixels =
        _mm256_setr_m128i(_mm_unpacklo_epi32(bgPairs, rPairs), _mm_unpackhi_epi32(bgPairs, rPairs));
    // B, G and R words only: the X words keep what the output held.
    _mm256_mask_storeu_epi16(dst + q.m_out, 0x7777, pixels);
  }
}

}  // namespace xrgbfloat
