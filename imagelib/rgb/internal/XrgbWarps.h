#pragma once
// Fixed-point global backward warps of the packed colour image. Source positions are
// quantised to 1/32 pixel and the four 16-bit words of a pixel are interpolated together
// in 16-bit two's complement (products keep their low 16 bits, shifts are arithmetic),
// so every weighting rounds toward minus infinity. The bicubic and bilinear interior has
// packed loops (SSE2 with two pixels per register, AVX2 with four) beside the scalar
// reference; all give the same words, as do all thread counts.

#include <cstdint>

#include "CpuDispatch.h"
#include "iXRGB.h"

class iGlobalTrafo;

namespace xrgbwarp {

/// Largest source side the fixed-point positions are made for.
constexpr long kMaxSide = 1024;
/// Fraction bits of the fixed-point transform elements.
constexpr int kElementBits = 19;
/// Largest element magnitude of the linear and projective part: 2.0 in fixed point.
constexpr int64_t kMaxElement = int64_t{1} << 20;

/// out = P + ((Q - P) f >> 5), word by word.
void IntPolLinearMMX(XRGBPixel& out, const XRGBPixel& P, const XRGBPixel& Q, int f);
/// Bilinear of A0 A1 (a[0], a[1], upper row) and B0 B1 (b[0], b[1], lower row), column
/// weight fc first, then row weight fr.
void IntPolBilinearMMX(XRGBPixel& out, const XRGBPixel* a, const XRGBPixel* b, int fr, int fc);
/// Bicubic (cubic convolution, a = -1) over four pixels of each of rows p[0] .. p[3]:
/// every row with weight fc, then the four row values with weight fr.
void IntPolCubicMMX(XRGBPixel& out, const XRGBPixel* const p[4], int fr, int fc);

/// How output pixel (i, j) finds its source position in 1/32 pixel, chosen once per call.
struct FixedMap {
  enum class Kind { Translation, Linear, Projective };
  Kind m_kind = Kind::Translation;
  /// Elements in 2^-19 units (A00 .. A21 of the linear and projective part).
  int64_t m_a00 = 0, m_a01 = 0, m_a10 = 0, m_a11 = 0, m_a20 = 0, m_a21 = 0;
  /// Translation: trunc(a02 2^19), trunc(a12 2^19). Linear: trunc((a02 + vc) 2^19) and
  /// trunc((a12 + hc) 2^19). Projective: trunc(a02 2^19), trunc(a12 2^19).
  int64_t m_t0 = 0, m_t1 = 0;
  /// Twice the centre of the inner area: upper + eV - 1 and left + eH - 1.
  long m_twoVc = 0, m_twoHc = 0;
};

/// Reads T for an inner area of rows upper .. eV - 1 and columns left .. eH - 1. Returns
/// false when an element that the chosen kind uses exceeds kMaxElement in magnitude (or is
/// not a number): the caller's "Matrix overflow error".
bool MakeFixedMap(const iGlobalTrafo& T, long upper, long eV, long left, long eH, FixedMap& map);

/// Quantised positions Qv, Qh of pixels (i, j0) .. (i, j0 + n - 1). Sums are exact in 64 bits,
/// and a position beyond the 32-bit range counts as outside: clamped to that range (keeping its
/// direction) for translations and linear maps, sent far down and right by projective ones.
void RowPositions(const FixedMap& map, long i, long j0, long n, int32_t* qv, int32_t* qh);

/// A source and output of the same size, each one contiguous run of nv x nh pixels.
struct WarpFrame {
  const XRGBPixel* m_src = nullptr;
  XRGBPixel* m_dst = nullptr;
  unsigned char* m_mask = nullptr;
  long m_nv = 0, m_nh = 0;
  long m_upper = 0, m_eV = 0, m_left = 0, m_eH = 0;
  bool m_cubic = false;
};


/// One pixel at quantised position (qv, qh) by the sampling rules: its words as interpolated
/// (not yet clamped) into out; returns its mask value.
unsigned char SamplePixel(const WarpFrame& f, int32_t qv, int32_t qh, XRGBPixel& out);
/// Stores B, G, R of v clamped to 0..255 into dst, keeping dst's X.
void StorePixel(XRGBPixel& dst, const XRGBPixel& v);
/// Columns j0 .. j1 - 1 of output row i with the SSE2 pairs (positions indexed from f.m_left).
void SampleSpanSSE2(const WarpFrame& f, long i, long j0, long j1, const int32_t* qv, const int32_t* qh);
/// Output row i with four pixels per AVX2 register; only on a processor that runs AVX2.
void SampleRowAVX2(const WarpFrame& f, long i, const int32_t* qv, const int32_t* qh);

/// Samples output row i of the inner area (columns left .. eH - 1) from the given positions
/// (indexed from left): B, G, R of each pixel are written clamped to 0..255, X is left as it
/// was, and the mask gets 1 where the position is valid.
void SampleRow(const WarpFrame& f, long i, const int32_t* qv, const int32_t* qh, KernelPath kernel);

/// The whole inner area with the given kernel path (all give the same words; one the
/// processor does not run falls back to the widest it does), row ranges on several threads;
/// output and mask already sized.
void WarpInner(const WarpFrame& f, const FixedMap& map, KernelPath kernel);
/// WarpInner on the dispatcher's path (ActiveKernelPath).
void WarpInner(const WarpFrame& f, const FixedMap& map);

}  // namespace xrgbwarp
