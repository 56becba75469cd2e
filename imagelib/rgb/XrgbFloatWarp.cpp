#include "XrgbFloatWarp.h"

#include <emmintrin.h>

#include <algorithm>

namespace xrgbfloat {

namespace {

// Cubic on two lanes, with the double operations of realwarps::Cubic in the same order.
inline __m128d Cubic2(__m128d p0, __m128d p1, __m128d p2, __m128d p3, __m128d t) {
  const __m128d d = _mm_sub_pd(p1, p0);
  const __m128d c1 = _mm_sub_pd(p2, p0);
  const __m128d c2 = _mm_sub_pd(_mm_sub_pd(p2, p3), _mm_add_pd(d, d));
  const __m128d c3 = _mm_sub_pd(_mm_add_pd(d, p3), p2);
  return _mm_add_pd(p1, _mm_mul_pd(t, _mm_add_pd(c1, _mm_mul_pd(t, _mm_add_pd(c2, _mm_mul_pd(t, c3))))));
}

// The value stored as RealDat and read back.
inline __m128d AsReal(__m128d x) {
  return _mm_cvtps_pd(_mm_cvtpd_ps(x));
}

// Four 16-bit words (low half of w) as doubles: the first two and the last two.
inline void WordsToPairs(__m128i w, __m128d& first, __m128d& last) {
  const __m128i v = _mm_unpacklo_epi16(w, _mm_setzero_si128());
  first = _mm_cvtepi32_pd(v);
  last = _mm_cvtepi32_pd(_mm_unpackhi_epi64(v, v));
}

// One channel of one block row for the four pixels: samples p0..p3 of pixels 0, 1 (lo) and
// 2, 3 (hi).
struct Row {
  __m128d m_lo[4];
  __m128d m_hi[4];
};

// Blocks side by side: pixel l reads source pixels l .. l + 3 of the seven from s. The seven
// samples of a channel become the pairs (s0, s1) .. (s6, s7) by shuffles of four conversions.
inline void AdjacentRow(const XRGBPixel* s, Row& b, Row& g, Row& r) {
  __m128i bg03, rx03, bg47, rx47;
  AdjacentWords(s, bg03, rx03, bg47, rx47);
  const auto channel = [](__m128i lo4, __m128i hi4, Row& out) {
    __m128d d[7];
    WordsToPairs(lo4, d[0], d[2]);
    WordsToPairs(hi4, d[4], d[6]);
    d[1] = _mm_shuffle_pd(d[0], d[2], 1);
    d[3] = _mm_shuffle_pd(d[2], d[4], 1);
    d[5] = _mm_shuffle_pd(d[4], d[6], 1);
    for (int j = 0; j < 4; ++j) {
      out.m_lo[j] = d[j];
      out.m_hi[j] = d[j + 2];
    }
  };
  channel(bg03, bg47, b);
  channel(_mm_unpackhi_epi64(bg03, bg03), _mm_unpackhi_epi64(bg47, bg47), g);
  channel(rx03, rx47, r);
}

// Any four blocks: row k of each is read, then the samples of two pixels are paired.
inline void GatherRow(const XRGBPixel* src, const ptrdiff_t at[4], ptrdiff_t offset, Row& b, Row& g, Row& r) {
  __m128i bg[4], rx[4];
  for (int l = 0; l < 4; ++l) Planar4(src + at[l] + offset, bg[l], rx[l]);
  // Pixels 2m and 2m + 1 of one channel interleaved: p0 of both, p1 of both, ...
  const auto pairs = [](__m128i x, __m128d out[4]) {
    WordsToPairs(x, out[0], out[1]);
    WordsToPairs(_mm_unpackhi_epi64(x, x), out[2], out[3]);
  };
  pairs(_mm_unpacklo_epi16(bg[0], bg[1]), b.m_lo);
  pairs(_mm_unpacklo_epi16(bg[2], bg[3]), b.m_hi);
  pairs(_mm_unpackhi_epi16(bg[0], bg[1]), g.m_lo);
  pairs(_mm_unpackhi_epi16(bg[2], bg[3]), g.m_hi);
  pairs(_mm_unpacklo_epi16(rx[0], rx[1]), r.m_lo);
  pairs(_mm_unpacklo_epi16(rx[2], rx[3]), r.m_hi);
}

// The row's interpolation at the column fractions, as RealDat.
inline void RowValues(const Row& x, __m128d tLo, __m128d tHi, __m128d& lo, __m128d& hi) {
  lo = AsReal(Cubic2(x.m_lo[0], x.m_lo[1], x.m_lo[2], x.m_lo[3], tLo));
  hi = AsReal(Cubic2(x.m_hi[0], x.m_hi[1], x.m_hi[2], x.m_hi[3], tHi));
}

// The four pixels' values of one channel, rounded to words in 32-bit lanes.
inline __m128i ColumnWords(const __m128d lo[4], const __m128d hi[4], __m128d tLo, __m128d tHi) {
  const __m128 v = _mm_movelh_ps(_mm_cvtpd_ps(Cubic2(lo[0], lo[1], lo[2], lo[3], tLo)),
                                 _mm_cvtpd_ps(Cubic2(hi[0], hi[1], hi[2], hi[3], tHi)));
  return xrgbops::RoundToWords32(v);
}

// 0..65535 in 32-bit lanes to 16-bit lanes, a then b (SSE2 has only the signed pack).
inline __m128i PackWords(__m128i a, __m128i b) {
  const __m128i bias = _mm_set1_epi32(32768);
  const __m128i p = _mm_packs_epi32(_mm_sub_epi32(a, bias), _mm_sub_epi32(b, bias));
  return _mm_xor_si128(p, _mm_set1_epi16(static_cast<short>(0x8000)));
}

}  // namespace

void CubicQuadsScalar(const XRGBPixel* src, ptrdiff_t stride, XRGBPixel* dst, const CubicQuad* quads,
                      size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const CubicQuad& q = quads[i];
    for (int l = 0; l < 4; ++l) CubicPixel(src, stride, dst, q.m_at[l], q.m_out + l, q.m_fr[l], q.m_fc[l]);
  }
}

void CubicQuadsSSE2(const XRGBPixel* src, ptrdiff_t stride, XRGBPixel* dst, const CubicQuad* quads,
                    size_t n) {
  // The X words of four pixels.
  const __m128i xWord = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  for (size_t i = 0; i < n; ++i) {
    const CubicQuad& q = quads[i];
    const __m128 fc = _mm_loadu_ps(q.m_fc);
    const __m128 fr = _mm_loadu_ps(q.m_fr);
    const __m128d cLo = _mm_cvtps_pd(fc), cHi = _mm_cvtps_pd(_mm_movehl_ps(fc, fc));
    const __m128d rLo = _mm_cvtps_pd(fr), rHi = _mm_cvtps_pd(_mm_movehl_ps(fr, fr));
    __m128d bLo[4], bHi[4], gLo[4], gHi[4], xLo[4], xHi[4];
    for (int k = 0; k < 4; ++k) {
      Row b, g, r;
      if (q.m_adjacent) {
        AdjacentRow(src + q.m_at[0] + k * stride, b, g, r);
      } else {
        GatherRow(src, q.m_at, k * stride, b, g, r);
      }
      RowValues(b, cLo, cHi, bLo[k], bHi[k]);
      RowValues(g, cLo, cHi, gLo[k], gHi[k]);
      RowValues(r, cLo, cHi, xLo[k], xHi[k]);
    }
    const __m128i bw = ColumnWords(bLo, bHi, rLo, rHi);
    const __m128i gw = ColumnWords(gLo, gHi, rLo, rHi);
    const __m128i rw = ColumnWords(xLo, xHi, rLo, rHi);
    const __m128i bg = PackWords(bw, gw);                                        // B0..B3 G0..G3
    const __m128i rr = PackWords(rw, rw);                                        // R0..R3 R0..R3
    const __m128i bgPairs = _mm_unpacklo_epi16(bg, _mm_unpackhi_epi64(bg, bg));  // B0 G0 B1 G1 ...
    const __m128i rPairs = _mm_unpacklo_epi16(rr, _mm_setzero_si128());          // R0 0 R1 0 ...
    __m128i* out = reinterpret_cast<__m128i*>(dst + q.m_out);
    const __m128i old01 = _mm_and_si128(_mm_loadu_si128(out), xWord);
    const __m128i old23 = _mm_and_si128(_mm_loadu_si128(out + 1), xWord);
    _mm_storeu_si128(out, _mm_or_si128(_mm_unpacklo_epi32(bgPairs, rPairs), old01));
    _mm_storeu_si128(out + 1, _mm_or_si128(_mm_unpackhi_epi32(bgPairs, rPairs), old23));
  }
}

void CubicQuads(const XRGBPixel* src, ptrdiff_t stride, XRGBPixel* dst, const CubicQuad* quads, size_t n,
                KernelPath kernel) {
  switch (std::min(kernel, ProcessorKernelPath())) {
    case KernelPath::Scalar:
      return CubicQuadsScalar(src, stride, dst, quads, n);
    case KernelPath::SSE2:
      return CubicQuadsSSE2(src, stride, dst, quads, n);
    case KernelPath::AVX2:
      return CubicQuadsAVX2(src, stride, dst, quads, n);
    case KernelPath::AVX512:
      break;
  }
  CubicQuadsAVX512(src, stride, dst, quads, n);
}

}  // namespace xrgbfloat
