#pragma once
// Bicubic interior of the floating-point warp of packed colour frames (sources beyond the
// fixed-point road's size or transforms beyond its range). The warp reads B, G and R words
// straight from the source pixels and writes rounded words straight into the output, with
// exactly the float and double arithmetic of the three-plane warp followed by the rounding
// to words, so the frame needs no conversion to planes and back. Groups of four output pixels
// whose 4x4 blocks lie inside the area are handed over in batches; the packed kernels (SSE2
// with two double lanes, AVX2 with four, one lane per output pixel; AVX-512 with eight, two
// channels or two block rows side by side) give the words of the scalar twin.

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
