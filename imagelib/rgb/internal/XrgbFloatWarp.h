#pragma once
// Bicubic interior of the floating-point warp of packed colour frames (sources beyond the
// fixed-point road's size or transforms beyond its range). The warp reads B, G and R words
// straight from the source pixels and writes rounded words straight into the output, with
// exactly the float and double arithmetic of the three-plane warp followed by the rounding
// to words, so the frame needs no conversion to planes and back. Groups of four output pixels
// whose 4x4 blocks lie inside the area are handed over in batches; the packed kernels (SSE2
// with two double lanes, AVX2 with four, one lane per output pixel; AVX-512 with eight, two
// channels or two block rows side by side) give the words of the scalar twin.

#include <emmintrin.h>

#include <cstddef>

#include "CpuDispatch.h"
#include "RealWarps.h"
#include "XrgbPixelOps.h"
#include "iXRGB.h"

namespace xrgbfloat {

/// Four consecutive output pixels of the bicubic interior, m_out .. m_out + 3. Pixel l takes
/// its 4x4 source block from pixel m_at[l] of the source on (row r - 1, column c - 1) and the
/// fractions m_fr[l], m_fc[l] of its source position. m_adjacent says that the blocks lie side
/// by side on one row (m_at[l] = m_at[0] + l), as they mostly do near the identity.
struct CubicQuad {
  ptrdiff_t m_at[4];
  ptrdiff_t m_out;
  float m_fr[4];
  float m_fc[4];
  bool m_adjacent;
};

/// Words of pixels s[0..3] by kind: B0 B1 B2 B3 G0 G1 G2 G3 and R0 R1 R2 R3 X0 X1 X2 X3.
/// SSE2 only, so every kernel path's code may use it.
inline void Planar4(const XRGBPixel* s, __m128i& bg, __m128i& rx) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2));
  const __m128i t0 = _mm_unpacklo_epi16(a, b);  // B0 B2 G0 G2 R0 R2 X0 X2
  const __m128i t1 = _mm_unpackhi_epi16(a, b);  // B1 B3 G1 G3 R1 R3 X1 X3
  bg = _mm_unpacklo_epi16(t0, t1);
  rx = _mm_unpackhi_epi16(t0, t1);
}

/// The 7 source pixels s[0..6] of a row of blocks side by side (pixel l reads s[l .. l + 3]):
/// their words as B0..B3 G0..G3 and R0..R3 X0..X3 (pixels 0..3), and the same of pixels 4..6
/// (a zero word in place of pixel 7).
inline void AdjacentWords(const XRGBPixel* s, __m128i& bg03, __m128i& rx03, __m128i& bg47, __m128i& rx47) {
  Planar4(s, bg03, rx03);
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4));
  const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 6));
  const __m128i t2 = _mm_unpacklo_epi16(c, d);  // B4 B6 G4 G6 R4 R6 X4 X6
  const __m128i t3 = _mm_unpackhi_epi16(c, d);  // B5 0 G5 0 R5 0 X5 0
  bg47 = _mm_unpacklo_epi16(t2, t3);
  rx47 = _mm_unpackhi_epi16(t2, t3);
}

/// B, G and R of output pixel out from the source block at at with fractions fr, fc; X is
/// kept. The reference for every kernel below.
inline void CubicPixel(const XRGBPixel* src, ptrdiff_t stride, XRGBPixel* dst, ptrdiff_t at, ptrdiff_t out,
                       float fr, float fc) {
  const XRGBPixel* q = src + at;
  float b[4], g[4], r[4];
  for (int k = 0; k < 4; ++k) {
    const XRGBPixel* s = q + k * stride;
    b[k] = realwarps::Cubic(s[0].B, s[1].B, s[2].B, s[3].B, fc);
    g[k] = realwarps::Cubic(s[0].G, s[1].G, s[2].G, s[3].G, fc);
    r[k] = realwarps::Cubic(s[0].R, s[1].R, s[2].R, s[3].R, fc);
  }
  XRGBPixel& o = dst[out];
  o.B = xrgbops::RoundToWord(realwarps::Cubic(b[0], b[1], b[2], b[3], fr));
  o.G = xrgbops::RoundToWord(realwarps::Cubic(g[0], g[1], g[2], g[3], fr));
  o.R = xrgbops::RoundToWord(realwarps::Cubic(r[0], r[1], r[2], r[3], fr));
}

/// n quads of a source with rows of stride pixels into dst: the scalar twin.
void CubicQuadsScalar(const XRGBPixel* src, ptrdiff_t stride, XRGBPixel* dst, const CubicQuad* quads,
                      size_t n);
/// The same with two pixels per pair of double lanes.
void CubicQuadsSSE2(const XRGBPixel* src, ptrdiff_t stride, XRGBPixel* dst, const CubicQuad* quads, size_t n);
/// The same with four pixels per four double lanes; only on a processor that runs AVX2.
void CubicQuadsAVX2(const XRGBPixel* src, ptrdiff_t stride, XRGBPixel* dst, const CubicQuad* quads, size_t n);
/// The same with B and G of a block row (or R of two rows) in eight double lanes; only on a
/// processor that runs AVX-512 (F, BW, DQ and VL).
void CubicQuadsAVX512(const XRGBPixel* src, ptrdiff_t stride, XRGBPixel* dst, const CubicQuad* quads,
                      size_t n);
/// The kernel of the given path (one the processor does not run falls back to the widest it does).
void CubicQuads(const XRGBPixel* src, ptrdiff_t stride, XRGBPixel* dst, const CubicQuad* quads, size_t n,
                KernelPath kernel);

}  // namespace xrgbfloat
