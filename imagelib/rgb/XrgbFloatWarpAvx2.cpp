// The AVX2 kernel of the floating-point colour warp's bicubic interior: one double lane per
// output pixel of a group of four, with the double operations of the scalar twin. Only the
// functions marked for AVX2 use it; the dispatcher calls them after a run-time check.

#include <immintrin.h>

#include "XrgbFloatWarp.h"
#include "XrgbFloatWarpAvx2.h"

namespace xrgbfloat {

namespace {

using avx2::Cubic4;
using avx2::GatherTerms;
using avx2::IntTerms;
using avx2::MakeIntTerms;
using avx2::RoundToWords;
using avx2::WindowTerms;

// The value stored as RealDat and read back.
[[gnu::target("avx2")]] inline __m256d AsReal(__m256d x) {
  return _mm256_cvtps_pd(_mm256_cvtpd_ps(x));
}

// Four lanes of IntTerms as doubles: only the products and the sums with them need double
// lanes.
struct Terms {
  __m256d m_p1, m_c1, m_c2, m_c3;
};

// The low (high) four lanes of integer terms as doubles.
[[gnu::target("avx2")]] inline Terms LowTerms(const IntTerms& t) {
  return Terms{_mm256_cvtepi32_pd(_mm256_castsi256_si128(t.m_p1)), _mm256_cvtepi32_pd(_mm256_castsi256_si128(t.m_c1)),
               _mm256_cvtepi32_pd(_mm256_castsi256_si128(t.m_c2)), _mm256_cvtepi32_pd(_mm256_castsi256_si128(t.m_c3))};
}
[[gnu::target("avx2")]] inline Terms HighTerms(const IntTerms& t) {
  return Terms{_mm256_cvtepi32_pd(_mm256_extracti128_si256(t.m_p1, 1)),
               _mm256_cvtepi32_pd(_mm256_extracti128_si256(t.m_c1, 1)),
               _mm256_cvtepi32_pd(_mm256_extracti128_si256(t.m_c2, 1)),
               _mm256_cvtepi32_pd(_mm256_extracti128_si256(t.m_c3, 1))};
}

// The row's value at fractions t, stored as RealDat and read back: the double operations of
// the scalar twin after its exact differences.
[[gnu::target("avx2")]] inline __m256d RowValue(const Terms& x, __m256d t) {
  __m256d v = _mm256_add_pd(x.m_c2, _mm256_mul_pd(t, x.m_c3));
  v = _mm256_add_pd(x.m_c1, _mm256_mul_pd(t, v));
  return AsReal(_mm256_add_pd(x.m_p1, _mm256_mul_pd(t, v)));
}

// Rows k and k + 1 of blocks side by side (s at row k): B and G of each row in one register
// (B in the low lane, G in the high lane), R of both rows in one (row k low, row k + 1 high).
// Written out row by row, so that the compiler keeps everything in registers.
[[gnu::target("avx2"), gnu::always_inline]] inline void AdjacentRows(const XRGBPixel* s, ptrdiff_t stride,
                                                                     __m256d t, __m256d b[2], __m256d g[2],
                                                                     __m256d r[2]) {
  __m128i bg03a, rx03a, bg47a, rx47a, bg03b, rx03b, bg47b, rx47b;
  AdjacentWords(s, bg03a, rx03a, bg47a, rx47a);
  AdjacentWords(s + stride, bg03b, rx03b, bg47b, rx47b);
  const IntTerms bgA = WindowTerms(_mm256_cvtepu16_epi32(bg03a), _mm256_cvtepu16_epi32(bg47a));
  const IntTerms bgB = WindowTerms(_mm256_cvtepu16_epi32(bg03b), _mm256_cvtepu16_epi32(bg47b));
  const IntTerms rr = WindowTerms(_mm256_cvtepu16_epi32(_mm_unpacklo_epi64(rx03a, rx03b)),
                                  _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(rx47a, rx47b)));
  b[0] = RowValue(LowTerms(bgA), t);
  g[0] = RowValue(HighTerms(bgA), t);
  b[1] = RowValue(LowTerms(bgB), t);
  g[1] = RowValue(HighTerms(bgB), t);
  r[0] = RowValue(LowTerms(rr), t);
  r[1] = RowValue(HighTerms(rr), t);
}

// Row k of any four blocks (offset at row k): B and G as AdjacentRows lays them, and the words
// of R's p0, p1 (r01) and p2, p3 (r23) of the four pixels.
[[gnu::target("avx2"), gnu::always_inline]] inline void GatherRow(const XRGBPixel* src, const ptrdiff_t at[4],
                                                                  ptrdiff_t offset, __m256d t, __m256d& b,
                                                                  __m256d& g, __m128i& r01, __m128i& r23) {
  const IntTerms bgTerms = GatherTerms(src, at, offset, r01, r23);
  b = RowValue(LowTerms(bgTerms), t);
  g = RowValue(HighTerms(bgTerms), t);
}

// Rows k and k + 1 of any four blocks, laid out as AdjacentRows lays them.
[[gnu::target("avx2"), gnu::always_inline]] inline void GatherRows(const XRGBPixel* src, const ptrdiff_t at[4],
                                                                   ptrdiff_t offset, ptrdiff_t stride, __m256d t,
                                                                   __m256d b[2], __m256d g[2], __m256d r[2]) {
  __m128i r01a, r23a, r01b, r23b;
  GatherRow(src, at, offset, t, b[0], g[0], r01a, r23a);
  GatherRow(src, at, offset + stride, t, b[1], g[1], r01b, r23b);
  const IntTerms rTerms = MakeIntTerms(_mm256_cvtepu16_epi32(_mm_unpacklo_epi64(r01a, r01b)),
                                       _mm256_cvtepu16_epi32(_mm_unpackhi_epi64(r01a, r01b)),
                                       _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(r23a, r23b)),
                                       _mm256_cvtepu16_epi32(_mm_unpackhi_epi64(r23a, r23b)));
  r[0] = RowValue(LowTerms(rTerms), t);
  r[1] = RowValue(HighTerms(rTerms), t);
}

// The four pixels' values of one channel, rounded to words in 32-bit lanes.
[[gnu::target("avx2")]] inline __m128i ColumnWords(const __m256d w[4], __m256d t) {
  return RoundToWords(_mm256_cvtpd_ps(Cubic4(w[0], w[1], w[2], w[3], t)));
}

}  // namespace

[[gnu::target("avx2")]] void CubicQuadsAVX2(const XRGBPixel* src, ptrdiff_t stride, XRGBPixel* dst,
                                            const CubicQuad* quads, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const CubicQuad& q = quads[i];
    const __m256d tc = _mm256_cvtps_pd(_mm_loadu_ps(q.m_fc));
    const __m256d tr = _mm256_cvtps_pd(_mm_loadu_ps(q.m_fr));
    __m256d bw[4], gw[4], rw[4];
    if (q.m_adjacent) {
      const XRGBPixel* s = src + q.m_at[0];
      AdjacentRows(s, stride, tc, bw, gw, rw);
      AdjacentRows(s + 2 * stride, stride, tc, bw + 2, gw + 2, rw + 2);
    } else {
      GatherRows(src, q.m_at, 0, stride, tc, bw, gw, rw);
      GatherRows(src, q.m_at, 2 * stride, stride, tc, bw + 2, gw + 2, rw + 2);
    }
    // Rounded words 0..65535 pack exactly.
    const __m128i bg = _mm_packus_epi32(ColumnWords(bw, tr), ColumnWords(gw, tr));  // B0..B3 G0..G3
    const __m128i rr = _mm_packus_epi32(ColumnWords(rw, tr), _mm_setzero_si128());  // R0..R3 0..
    const __m128i bgPairs = _mm_unpacklo_epi16(bg, _mm_unpackhi_epi64(bg, bg));     // B0 G0 B1 G1 ...
    const __m128i rPairs = _mm_unpacklo_epi16(rr, _mm_setzero_si128());             // R0 0 R1 0 ...
    const __m256i pixels =
        _mm256_setr_m128i(_mm_unpacklo_epi32(bgPairs, rPairs), _mm_unpackhi_epi32(bgPairs, rPairs));
    __m256i* out = reinterpret_cast<__m256i*>(dst + q.m_out);
    // The X words keep what the output held.
    _mm256_storeu_si256(out, _mm256_blend_epi16(pixels, _mm256_loadu_si256(out), 0x88));
  }
}

}  // namespace xrgbfloat
