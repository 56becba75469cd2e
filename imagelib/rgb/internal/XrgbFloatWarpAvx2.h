#pragma once
// The AVX2 steps that the AVX2 and AVX-512 kernels of the floating-point colour warp share:
// loading source words by kind, the exact integer terms of the cubic, and the rounding to
// words. Marked for AVX2, so only functions marked for AVX2 or AVX-512 may use them.

#include <immintrin.h>

#include <cstddef>

#include "iXRGB.h"

namespace xrgbfloat::avx2 {

/// realwarps::Cubic on four double lanes, with its double operations in the same order.
[[gnu::target("avx2")]] inline __m256d Cubic4(__m256d p0, __m256d p1, __m256d p2, __m256d p3, __m256d t) {
  const __m256d d = _mm256_sub_pd(p1, p0);
  const __m256d c1 = _mm256_sub_pd(p2, p0);
  const __m256d c2 = _mm256_sub_pd(_mm256_sub_pd(p2, p3), _mm256_add_pd(d, d));
  const __m256d c3 = _mm256_sub_pd(_mm256_add_pd(d, p3), p2);
  return _mm256_add_pd(
      p1, _mm256_mul_pd(t, _mm256_add_pd(c1, _mm256_mul_pd(t, _mm256_add_pd(c2, _mm256_mul_pd(t, c3))))));
}

/// Words of pixels s[0..3] by kind: B0 B1 B2 B3 G0 G1 G2 G3 and R0 R1 R2 R3 X0 X1 X2 X3.
[[gnu::target("avx2")]] inline void Planar4(const XRGBPixel* s, __m128i& bg, __m128i& rx) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2));
  const __m128i t0 = _mm_unpacklo_epi16(a, b);  // B0 B2 G0 G2 R0 R2 X0 X2
  const __m128i t1 = _mm_unpackhi_epi16(a, b);  // B1 B3 G1 G3 R1 R3 X1 X3
  bg = _mm_unpacklo_epi16(t0, t1);
  rx = _mm_unpackhi_epi16(t0, t1);
}

/// The cubic through p0..p3 written as p1 + t (c1 + t (c2 + t c3)), with d = p1 - p0,
/// c1 = p2 - p0, c2 = (p2 - p3) - (d + d) and c3 = (d + p3) - p2: for samples that are words
/// these are exact integers, the same in 32-bit lanes as in double. Eight lanes at once (two
/// channels of four pixels, or one twice).
struct IntTerms {
  __m256i m_p1, m_c1, m_c2, m_c3;
};

/// The terms of samples p0..p3.
[[gnu::target("avx2")]] inline IntTerms MakeIntTerms(__m256i p0, __m256i p1, __m256i p2, __m256i p3) {
  const __m256i d = _mm256_sub_epi32(p1, p0);
  IntTerms t;
  t.m_p1 = p1;
  t.m_c1 = _mm256_sub_epi32(p2, p0);
  t.m_c2 = _mm256_sub_epi32(_mm256_sub_epi32(p2, p3), _mm256_add_epi32(d, d));
  t.m_c3 = _mm256_sub_epi32(_mm256_add_epi32(d, p3), p2);
  return t;
}

/// The 7 source pixels s[0..6] of a row of blocks side by side (pixel l reads s[l .. l + 3]):
/// their words as B0..B3 G0..G3 and R0..R3 X0..X3 (pixels 0..3), and the same of pixels 4..6
/// (a zero word in place of pixel 7).
[[gnu::target("avx2")]] inline void AdjacentWords(const XRGBPixel* s, __m128i& bg03, __m128i& rx03,
                                                  __m128i& bg47, __m128i& rx47) {
  Planar4(s, bg03, rx03);
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4));
  const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 6));
  const __m128i t2 = _mm_unpacklo_epi16(c, d);  // B4 B6 G4 G6 R4 R6 X4 X6
  const __m128i t3 = _mm_unpackhi_epi16(c, d);  // B5 0 G5 0 R5 0 X5 0
  bg47 = _mm_unpacklo_epi16(t2, t3);
  rx47 = _mm_unpackhi_epi16(t2, t3);
}

/// Integer terms of the windows j .. j + 3 (j = 0..3) of eight 32-bit lanes, each 128-bit half
/// holding samples 0..3 in lo and 4..7 in hi: p_j are the samples shifted out of the two.
[[gnu::target("avx2")]] inline IntTerms WindowTerms(__m256i lo, __m256i hi) {
  return MakeIntTerms(lo, _mm256_alignr_epi8(hi, lo, 4), _mm256_alignr_epi8(hi, lo, 8),
                      _mm256_alignr_epi8(hi, lo, 12));
}

/// x01 holds p0..p3 of pixels 0 and 1 interleaved, x23 of pixels 2 and 3: the words of p0 and
/// p1 of the four pixels, then those of p2 and p3.
[[gnu::target("avx2")]] inline void Gather(__m128i x01, __m128i x23, __m128i& p01, __m128i& p23) {
  p01 = _mm_unpacklo_epi32(x01, x23);
  p23 = _mm_unpackhi_epi32(x01, x23);
}

/// xrgbops::RoundToWord of four values stored as RealDat, in 32-bit lanes: v + 0.5 is exact in
/// double, and clamping it to 0..65535 before truncating gives 0 below 0.5 (NaN too: the
/// maximum takes its second operand then) and 65535 from 65534.5 on.
[[gnu::target("avx2")]] inline __m128i RoundToWords(__m128 v) {
  __m256d x = _mm256_add_pd(_mm256_cvtps_pd(v), _mm256_set1_pd(0.5));
  x = _mm256_max_pd(x, _mm256_setzero_pd());
  x = _mm256_min_pd(x, _mm256_set1_pd(65535.0));
  return _mm256_cvttpd_epi32(x);
}

}  // namespace xrgbfloat::avx2
