// The AVX-512 kernel of the floating-point colour warp's bicubic interior. The AVX2 kernel
// fills a register with one channel of one block row for the four output pixels; this one
// fills eight double lanes with two of them (B and G of a row, or R of two rows), so the
// twelve row interpolations of a group of four take six passes instead of twelve. Every lane
// does the double operations of the scalar twin in the same order. Only the functions marked
// for AVX-512 use it; the dispatcher calls them after a run-time check.

#include <immintrin.h>

#include <algorithm>

#include "XrgbFloatWarp.h"
#include "XrgbFloatWarpAvx2.h"

#define VG_AVX512 gnu::target("avx512f,avx512bw,avx512dq,avx512vl")

namespace xrgbfloat {

namespace {

using avx2::Cubic4;
using avx2::GatherTerms;
using avx2::IntTerms;
using avx2::MakeIntTerms;
using avx2::WindowTerms;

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

// The eight lanes' values at fractions t, stored as RealDat and read back: the double
// operations of the scalar twin after its exact differences.
[[VG_AVX512]] inline __m512d RowValue(const IntTerms& x, __m512d t) {
  __m512d v = _mm512_add_pd(ToDoubles(x.m_c2), _mm512_mul_pd(t, ToDoubles(x.m_c3)));
  v = _mm512_add_pd(ToDoubles(x.m_c1), _mm512_mul_pd(t, v));
  v = _mm512_add_pd(ToDoubles(x.m_p1), _mm512_mul_pd(t, v));
  return Widen(Narrow(v));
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

// Row k of any four blocks (offset at row k): B and G as AdjacentRows lays them, and the words
// of R's p0, p1 (r01) and p2, p3 (r23) of the four pixels.
[[VG_AVX512, gnu::always_inline]] inline void GatherRow(const XRGBPixel* src, const ptrdiff_t at[4],
                                                        ptrdiff_t offset, __m512d t, __m512d& bg,
                                                        __m128i& r01, __m128i& r23) {
  bg = RowValue(GatherTerms(src, at, offset, r01, r23), t);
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

// The row pass of one quad: bg[k] holds B and G of block row k, r01 and r23 R of rows 0, 1
// and 2, 3.
struct Rows {
  __m512d m_bg[4];
  __m512d m_r01, m_r23;
};

[[VG_AVX512, gnu::always_inline]] inline Rows RowPass(const XRGBPixel* src, ptrdiff_t stride,
                                                      const CubicQuad& q) {
  // The column fractions of the four pixels in both halves.
  const __m512d tc = Widen(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(q.m_fc)));
  Rows x;
  if (q.m_adjacent) {
    const XRGBPixel* s = src + q.m_at[0];
    AdjacentRows(s, stride, tc, x.m_bg, x.m_r01);
    AdjacentRows(s + 2 * stride, stride, tc, x.m_bg + 2, x.m_r23);
  } else {
    GatherRows(src, q.m_at, 0, stride, tc, x.m_bg, x.m_r01);
    GatherRows(src, q.m_at, 2 * stride, stride, tc, x.m_bg + 2, x.m_r23);
  }
  return x;
}

// B and G of the quad's four pixels as words in 32-bit lanes (B0..B3 G0..G3).
[[VG_AVX512]] inline __m256i BlueGreenWords(const Rows& x, const CubicQuad& q) {
  const __m512d tr = Widen(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(q.m_fr)));
  return RoundToWords(Narrow(Cubic8(x.m_bg[0], x.m_bg[1], x.m_bg[2], x.m_bg[3], tr)));
}

// The quad's pixels from the words of B and G (bg: B0..B3 G0..G3) and of R (lanes kR .. kR + 3
// of rs), each in the low half of a 32-bit lane: B, G and R words only, so that the X words
// keep what the output held.
template <int kR>
[[VG_AVX512]] inline void StorePixels(XRGBPixel* out, __m256i bg, __m256i rs) {
  // Word indices into bg (0..15) and rs (16..31); the X words are not stored.
  const __m256i order = _mm256_setr_epi16(0, 8, 16 + 2 * kR, 0, 2, 10, 18 + 2 * kR, 0, 4, 12, 20 + 2 * kR, 0,
                                          6, 14, 22 + 2 * kR, 0);
  _mm256_mask_storeu_epi16(out, 0x7777, _mm256_permutex2var_epi16(bg, order, rs));
}

}  // namespace

[[VG_AVX512]] void CubicQuadsAVX512(const XRGBPixel* src, ptrdiff_t stride, XRGBPixel* dst,
                                    const CubicQuad* quads, size_t n) {
  // The row passes of a run of quads first, then their column passes: each loop's steps are
  // independent, so the processor overlaps them.
  constexpr size_t kRun = 16;
  Rows rows[kRun];
  for (size_t first = 0; first < n; first += kRun) {
    const size_t count = std::min(kRun, n - first);
    const CubicQuad* run = quads + first;
    for (size_t k = 0; k < count; ++k) rows[k] = RowPass(src, stride, run[k]);
    size_t i = 0;
    // Two quads at a time: R's column pass of both fills eight lanes.
    for (; i + 2 <= count; i += 2) {
      const CubicQuad& a = run[i];
      const CubicQuad& b = run[i + 1];
      const Rows& xa = rows[i];
      const Rows& xb = rows[i + 1];
      const __m256i bgA = BlueGreenWords(xa, a);
      const __m256i bgB = BlueGreenWords(xb, b);
      // R of block row k of quad a in the low half, of quad b in the high half.
      const __m512d r0 = _mm512_maskz_shuffle_f64x2(0xFF, xa.m_r01, xb.m_r01, 0x44);
      const __m512d r1 = _mm512_maskz_shuffle_f64x2(0xFF, xa.m_r01, xb.m_r01, 0xEE);
      const __m512d r2 = _mm512_maskz_shuffle_f64x2(0xFF, xa.m_r23, xb.m_r23, 0x44);
      const __m512d r3 = _mm512_maskz_shuffle_f64x2(0xFF, xa.m_r23, xb.m_r23, 0xEE);
      const __m512d tr = Widen(_mm256_loadu2_m128(b.m_fr, a.m_fr));
      const __m256i rWords = RoundToWords(Narrow(Cubic8(r0, r1, r2, r3, tr)));
      StorePixels<0>(dst + a.m_out, bgA, rWords);
      StorePixels<4>(dst + b.m_out, bgB, rWords);
    }
    if (i < count) {
      const CubicQuad& q = run[i];
      const Rows& x = rows[i];
      // R's column pass has four lanes.
      const __m128i rWords = avx2::RoundToWords(
          _mm256_cvtpd_ps(Cubic4(Half<0>(x.m_r01), Half<1>(x.m_r01), Half<0>(x.m_r23), Half<1>(x.m_r23),
                                 _mm256_cvtps_pd(_mm_loadu_ps(q.m_fr)))));
      StorePixels<0>(dst + q.m_out, BlueGreenWords(x, q), _mm256_castsi128_si256(rWords));
    }
  }
}

}  // namespace xrgbfloat
