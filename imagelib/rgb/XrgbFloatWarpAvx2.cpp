// The AVX2 kernel of the floating-point colour warp's bicubic interior: one double lane per
// output pixel of a group of four, with the double operations of the scalar twin. Only the
// functions marked for AVX2 use it; the dispatcher calls them after a run-time check.

#include <immintrin.h>

#include "XrgbFloatWarp.h"

namespace xrgbfloat {

namespace {

[[gnu::target("avx2")]] inline __m256d Cubic4(__m256d p0, __m256d p1, __m256d p2, __m256d p3, __m256d t) {
  const __m256d d = _mm256_sub_pd(p1, p0);
  const __m256d c1 = _mm256_sub_pd(p2, p0);
  const __m256d c2 = _mm256_sub_pd(_mm256_sub_pd(p2, p3), _mm256_add_pd(d, d));
  const __m256d c3 = _mm256_sub_pd(_mm256_add_pd(d, p3), p2);
  return _mm256_add_pd(
      p1, _mm256_mul_pd(t, _mm256_add_pd(c1, _mm256_mul_pd(t, _mm256_add_pd(c2, _mm256_mul_pd(t, c3))))));
}

// The value stored as RealDat and read back.
[[gnu::target("avx2")]] inline __m256d AsReal(__m256d x) {
  return _mm256_cvtps_pd(_mm256_cvtpd_ps(x));
}

// Words of pixels s[0..3] by kind: B0 B1 B2 B3 G0 G1 G2 G3 and R0 R1 R2 R3 X0 X1 X2 X3.
[[gnu::target("avx2")]] inline void Planar4(const XRGBPixel* s, __m128i& bg, __m128i& rx) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2));
  const __m128i t0 = _mm_unpacklo_epi16(a, b);  // B0 B2 G0 G2 R0 R2 X0 X2
  const __m128i t1 = _mm_unpackhi_epi16(a, b);  // B1 B3 G1 G3 R1 R3 X1 X3
  bg = _mm_unpacklo_epi16(t0, t1);
  rx = _mm_unpackhi_epi16(t0, t1);
}

// Samples p0..p3 of one channel of one block row, one lane per pixel.
struct Row {
  __m256d m_p[4];
};

// The two 4-word halves of x (samples of four pixels each) as doubles.
[[gnu::target("avx2")]] inline void WordHalves(__m128i x, __m256d& first, __m256d& second) {
  const __m256i v = _mm256_cvtepu16_epi32(x);
  first = _mm256_cvtepi32_pd(_mm256_castsi256_si128(v));
  second = _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1));
}

// p_j of the four pixels from their B, G samples (low and high lane of bg) and R samples
// (low lane of rx).
[[gnu::target("avx2")]] inline void PutSamples(int j, __m256i bg, __m256i rx, Row& b, Row& g, Row& r) {
  b.m_p[j] = _mm256_cvtepi32_pd(_mm256_castsi256_si128(bg));
  g.m_p[j] = _mm256_cvtepi32_pd(_mm256_extracti128_si256(bg, 1));
  r.m_p[j] = _mm256_cvtepi32_pd(_mm256_castsi256_si128(rx));
}

// Blocks side by side: pixel l reads source pixels l .. l + 3 of the seven from s; p_j of the
// four pixels are the samples j .. j + 3, shifted out of two registers per channel.
[[gnu::target("avx2")]] inline void AdjacentRow(const XRGBPixel* s, Row& b, Row& g, Row& r) {
  __m128i bg03, rx03;
  Planar4(s, bg03, rx03);
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4));
  const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 6));
  const __m128i t2 = _mm_unpacklo_epi16(c, d);  // B4 B6 G4 G6 R4 R6 X4 X6
  const __m128i t3 = _mm_unpackhi_epi16(c, d);  // B5 0 G5 0 R5 0 X5 0
  // B in the low lane and G in the high lane (R and X), samples 0..3 and 4..7.
  const __m256i bgLo = _mm256_cvtepu16_epi32(bg03);
  const __m256i bgHi = _mm256_cvtepu16_epi32(_mm_unpacklo_epi16(t2, t3));
  const __m256i rxLo = _mm256_cvtepu16_epi32(rx03);
  const __m256i rxHi = _mm256_cvtepu16_epi32(_mm_unpackhi_epi16(t2, t3));
  PutSamples(0, bgLo, rxLo, b, g, r);
  PutSamples(1, _mm256_alignr_epi8(bgHi, bgLo, 4), _mm256_alignr_epi8(rxHi, rxLo, 4), b, g, r);
  PutSamples(2, _mm256_alignr_epi8(bgHi, bgLo, 8), _mm256_alignr_epi8(rxHi, rxLo, 8), b, g, r);
  PutSamples(3, _mm256_alignr_epi8(bgHi, bgLo, 12), _mm256_alignr_epi8(rxHi, rxLo, 12), b, g, r);
}

// x01 holds p0..p3 of pixels 0 and 1 interleaved, x23 of pixels 2 and 3; out gets p0 .. p3
// of the four pixels.
[[gnu::target("avx2")]] inline void Gather(__m128i x01, __m128i x23, Row& out) {
  WordHalves(_mm_unpacklo_epi32(x01, x23), out.m_p[0], out.m_p[1]);
  WordHalves(_mm_unpackhi_epi32(x01, x23), out.m_p[2], out.m_p[3]);
}

// Any four blocks: row k of each is read, then a channel's p_j are gathered across the pixels.
[[gnu::target("avx2")]] inline void GatherRow(const XRGBPixel* src, const ptrdiff_t at[4], ptrdiff_t offset,
                                              Row& b, Row& g, Row& r) {
  __m128i bg[4], rx[4];
  for (int l = 0; l < 4; ++l) Planar4(src + at[l] + offset, bg[l], rx[l]);
  Gather(_mm_unpacklo_epi16(bg[0], bg[1]), _mm_unpacklo_epi16(bg[2], bg[3]), b);
  Gather(_mm_unpackhi_epi16(bg[0], bg[1]), _mm_unpackhi_epi16(bg[2], bg[3]), g);
  Gather(_mm_unpacklo_epi16(rx[0], rx[1]), _mm_unpacklo_epi16(rx[2], rx[3]), r);
}

// The four pixels' values of one channel, rounded to words in 32-bit lanes.
[[gnu::target("avx2")]] inline __m128i ColumnWords(const __m256d w[4], __m256d t) {
  return xrgbops::RoundToWords32(_mm256_cvtpd_ps(Cubic4(w[0], w[1], w[2], w[3], t)));
}

}  // namespace

[[gnu::target("avx2")]] void CubicQuadsAVX2(const XRGBPixel* src, ptrdiff_t stride, XRGBPixel* dst,
                                            const CubicQuad* quads, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const CubicQuad& q = quads[i];
    const __m256d tc = _mm256_cvtps_pd(_mm_loadu_ps(q.m_fc));
    const __m256d tr = _mm256_cvtps_pd(_mm_loadu_ps(q.m_fr));
    __m256d bw[4], gw[4], rw[4];
    for (int k = 0; k < 4; ++k) {
      Row b, g, r;
      if (q.m_adjacent) {
        AdjacentRow(src + q.m_at[0] + k * stride, b, g, r);
      } else {
        GatherRow(src, q.m_at, k * stride, b, g, r);
      }
      bw[k] = AsReal(Cubic4(b.m_p[0], b.m_p[1], b.m_p[2], b.m_p[3], tc));
      gw[k] = AsReal(Cubic4(g.m_p[0], g.m_p[1], g.m_p[2], g.m_p[3], tc));
      rw[k] = AsReal(Cubic4(r.m_p[0], r.m_p[1], r.m_p[2], r.m_p[3], tc));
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
