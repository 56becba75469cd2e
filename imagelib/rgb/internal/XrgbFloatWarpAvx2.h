#pragma once
// The AVX2 steps that the AVX2 and AVX-512 kernels of the floating-point colour warp share:
// the exact integer terms of the cubic, and the rounding to
// words. Marked for AVX2, so only functions marked for AVX2 or AVX-512 may use them.

#include <immintrin.h>

#include <cstddef>

#include "XrgbFloatWarp.h"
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

/// Row k of any four blocks (offset at row k): the terms of B (low lanes) and G (high lanes)
/// of the four pixels, and the words of R's p0, p1 (r01) and p2, p3 (r23).
[[gnu::target("avx2"), gnu::always_inline]] inline IntTerms GatherTerms(const XRGBPixel* src, const ptrdiff_t at[4],
                                                                        ptrdiff_t offset, __m128i& r01, __m128i& r23) {
  __m128i bg0, rx0, bg1, rx1, bg2, rx2, bg3, rx3;
  Planar4(src + at[0] + offset, bg0, rx0);
  Planar4(src + at[1] + offset, bg1, rx1);
  Planar4(src + at[2] + offset, bg2, rx2);
  Planar4(src + at[3] + offset, bg3, rx3);
  __m128i b01, b23, g01, g23;
  Gather(_mm_unpacklo_epi16(bg0, bg1), _mm_unpacklo_epi16(bg2, bg3), b01, b23);
  Gather(_mm_unpackhi_epi16(bg0, bg1), _mm_unpackhi_epi16(bg2, bg3), g01, g23);
  Gather(_mm_unpacklo_epi16(rx0, rx1), _mm_unpacklo_epi16(rx2, rx3), r01, r23);
  return MakeIntTerms(
      _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(b01, g01)), _mm256_cvtepu16_epi32(_mm_unpackhi_epi64(b01, g01)),
      _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(b23, g23)), _mm256_cvtepu16_epi32(_mm_unpackhi_epi64(b23, g23)));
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
