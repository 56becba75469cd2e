// The AVX2 kernel of the fixed-point warp's inner area: four output pixels per register,
// one 64-bit lane each, with the same 16-bit word arithmetic as the scalar and SSE2 kernels.
// Only the functions marked for AVX2 use it; the dispatcher calls them after a run-time check.

#include <immintrin.h>

#include "XrgbWarps.h"

namespace xrgbwarp {

namespace {

[[gnu::target("avx2")]] inline __m256i CubicPass(__m256i p0, __m256i p1, __m256i p2, __m256i p3, __m256i t) {
  const __m256i d = _mm256_sub_epi16(p1, p0);
  const __m256i c1 = _mm256_sub_epi16(p2, p0);
  const __m256i c2 = _mm256_sub_epi16(_mm256_sub_epi16(_mm256_sub_epi16(p2, p3), d), d);
  const __m256i c3 = _mm256_sub_epi16(_mm256_add_epi16(d, p3), p2);
  __m256i x = _mm256_srai_epi16(_mm256_mullo_epi16(t, c3), 5);
  x = _mm256_srai_epi16(_mm256_mullo_epi16(t, _mm256_add_epi16(c2, x)), 5);
  x = _mm256_srai_epi16(_mm256_mullo_epi16(t, _mm256_add_epi16(c1, x)), 5);
  return _mm256_add_epi16(p1, x);
}

// Two pixels of src (lane 0) and two of other (lane 1), 128 bits each.
[[gnu::target("avx2")]] inline __m256i Load2x2(const XRGBPixel* a, const XRGBPixel* b) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}

// p[0..3] point at the top-left pixel (row r - 1, column c - 1) of each 4x4 neighbourhood;
// the result holds the four pixels in order.
[[gnu::target("avx2")]] inline __m256i CubicQuad(const XRGBPixel* const p[4], long nh, __m256i tc,
                                                 __m256i tr) {
  __m256i v[4];
  for (int k = 0; k < 4; ++k) {
    const long o = k * nh;
    // Lanes: pixels 0 and 2 in one register, 1 and 3 in the other; unpacking pairs them up.
    const __m256i lo02 = Load2x2(p[0] + o, p[2] + o), lo13 = Load2x2(p[1] + o, p[3] + o);
    const __m256i hi02 = Load2x2(p[0] + o + 2, p[2] + o + 2), hi13 = Load2x2(p[1] + o + 2, p[3] + o + 2);
    v[k] = CubicPass(_mm256_unpacklo_epi64(lo02, lo13), _mm256_unpackhi_epi64(lo02, lo13),
                     _mm256_unpacklo_epi64(hi02, hi13), _mm256_unpackhi_epi64(hi02, hi13), tc);
  }
  return CubicPass(v[0], v[1], v[2], v[3], tr);
}

[[gnu::target("avx2")]] inline __m256i Weights4(const int32_t* q) {
  return _mm256_setr_epi64x(0x0001000100010001LL * (q[0] & 31), 0x0001000100010001LL * (q[1] & 31),
                            0x0001000100010001LL * (q[2] & 31), 0x0001000100010001LL * (q[3] & 31));
}

// Clamps B, G, R of four pixels to 0..255 and keeps the X words dst already holds.
[[gnu::target("avx2")]] inline void StoreQuad(XRGBPixel* dst, __m256i v) {
  const __m256i xMask = _mm256_set1_epi64x(static_cast<int64_t>(0xFFFF000000000000ULL));
  v = _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()), _mm256_set1_epi16(255));
  __m256i* out = reinterpret_cast<__m256i*>(dst);
  const __m256i old = _mm256_loadu_si256(out);
  _mm256_storeu_si256(out, _mm256_or_si256(_mm256_andnot_si256(xMask, v), _mm256_and_si256(xMask, old)));
}

}  // namespace

[[gnu::target("avx2")]] void SampleRowAVX2(const WarpFrame& f, long i, const int32_t* qv, const int32_t* qh) {
  XRGBPixel* dst = f.m_dst + i * f.m_nh;
  unsigned char* mask = f.m_mask + i * f.m_nh;
  const long nh = f.m_nh;
  const long rLo = f.m_upper + 1, rN = f.m_eV - 3 - rLo;
  const long cLo = f.m_left + 1, cN = f.m_eH - 3 - cLo;
  const auto cubic = [&](long k) {
    const long r = qv[k] >> 5, c = qh[k] >> 5;
    return rN >= 0 && cN >= 0 && static_cast<unsigned long>(r - rLo) <= static_cast<unsigned long>(rN) &&
           static_cast<unsigned long>(c - cLo) <= static_cast<unsigned long>(cN);
  };
  long j = f.m_left;
  if (f.m_cubic) {
    for (; j + 3 < f.m_eH; j += 4) {
      const long k = j - f.m_left;
      if (!(cubic(k) && cubic(k + 1) && cubic(k + 2) && cubic(k + 3))) {
        SampleSpanSSE2(f, i, j, j + 4, qv, qh);
        continue;
      }
      const XRGBPixel* p[4];
      for (int m = 0; m < 4; ++m) p[m] = f.m_src + ((qv[k + m] >> 5) - 1) * nh + ((qh[k + m] >> 5) - 1);
      StoreQuad(dst + j, CubicQuad(p, nh, Weights4(qh + k), Weights4(qv + k)));
      mask[j] = mask[j + 1] = mask[j + 2] = mask[j + 3] = 1;
    }
  }
  SampleSpanSSE2(f, i, j, f.m_eH, qv, qh);
}

}  // namespace xrgbwarp
