#pragma once
// Forward splat of the packed colour image in fixed point: motion in 1/64 pixel, positions,
// fractions and weights in 1/4096, weight sums per output pixel in a 32-bit integer image.
// The portable rule adds (g word + 2048) >> 12 to B, G and R with 16-bit wrap; the packed rule
// (the processor's packed unit) forms its products in 16 bits, saturates its sums and carries
// X along. The packed rule has an SSE2 kernel beside its scalar twin; both give the same
// words. Rows of the output are cut into bands that keep the one-thread order of the sums.

#include <cstddef>
#include <cstdint>

#include "CpuDispatch.h"
#include "iTypes.h"
#include "iXRGB.h"

namespace xrgbsplat {

/// Fraction bits of positions and weights.
constexpr int kFractionBits = 12;
/// One whole weight.
constexpr int32_t kOne = 1 << kFractionBits;

/// One splat: source and output pixels (each contiguous), weight sums of the output, motion
/// as interleaved (dv, dh) pairs in 1/64 pixel, m_fieldNh pairs a row.
struct Job {
  const XRGBPixel* m_src = nullptr;
  long m_srcNv = 0, m_srcNh = 0;
  XRGBPixel* m_dst = nullptr;
  int32_t* m_weights = nullptr;
  long m_nv = 0, m_nh = 0;
  const int16_t* m_motion = nullptr;
  long m_fieldNh = 0;
  /// A weight must exceed it to be added, in 1/4096.
  int32_t m_tolerance = 0;
};

/// FracTolerance in 1/4096, truncated toward zero; beyond any weight it saturates.
int32_t Tolerance(RealDat fracTolerance);

/// The portable splat, one vector per source pixel.
void SplatPortable(const Job& job);
/// The packed splat, one vector per source pixel, on the given kernel path (the scalar twin or
/// SSE2; a path the processor lacks falls back to the widest it runs).
void XRGBSplatKernelMMX(const Job& job, KernelPath path);
/// The portable block splat: one vector per 2 x 2 block, odd last column and row singly.
void SplatBlocks(const Job& job);

/// Where the weight sum w (unsigned) is not 0: B, G, R = (word (2^24 / w) + 2048) >> 12 in
/// unsigned 32-bit arithmetic; X unchanged. n pixels.
void Normalise(XRGBPixel* pixels, const int32_t* weights, size_t n);

/// The packed contribution of one word with weight g: (hi16(int16(word << 7) g) +sat 4) >> 3.
uint16_t PackedContribution(uint16_t word, int32_t g);

}  // namespace xrgbsplat
