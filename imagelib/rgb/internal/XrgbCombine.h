#pragma once
// Pixel passes of the packed colour image's combination by fraction arrays, in integers: one
// for normalised inputs, and for weighted sums a portable pass and a packed one (the
// processor's packed unit: 16-bit products, saturating sums, reciprocals of 65535, all four
// words carried) whose SSE2 kernel has a scalar twin giving the same words. Every pass copies
// nothing: the output already holds the base, and each pass writes the pixels that get a
// value and marks them in the mask (0 stays for a hole).

#include <cstddef>
#include <cstdint>

#include "CpuDispatch.h"
#include "iXRGB.h"

namespace xrgbcombine {

/// The pictures of one pass, rows x cols each: the other picture, the output holding a copy
/// of the base, the weight sums (1/4096) of base and other, and the validity mask.
struct Pass {
  const XRGBPixel* m_other = nullptr;
  XRGBPixel* m_out = nullptr;
  const int32_t* m_baseWeights = nullptr;
  const int32_t* m_otherWeights = nullptr;
  unsigned char* m_mask = nullptr;
  long m_rows = 0;
  long m_cols = 0;
};

/// The integer parameters: weights of other and base (1/256, summing to 256), the fraction
/// tolerance t (1/256 of a weight), d1 (1/256 of a level, for a sum of three channels) and d2
/// (1/256).
struct Params {
  int64_t m_wOther = 0;
  int64_t m_wBase = 256;
  int64_t m_t = 0;
  int64_t m_d1 = 0;
  int64_t m_d2 = 0;
};

/// Normalised inputs; returns the number of disagreeing pixels.
size_t PassNormalised(const Pass& pass, const Params& params);
/// Weighted sums, portable rule (no packed unit).
size_t PassPortable(const Pass& pass, const Params& params);
/// Weighted sums, packed rule, on the given kernel path (the scalar twin or SSE2).
size_t XRGBCombineKernelMMX(const Pass& pass, const Params& params, KernelPath path);

/// Fills the holes of the output from their valid neighbours: each of B, G and R becomes
/// (sum (256 / n) + 128) >> 8 over the n valid neighbours; X is kept.
void FillHoles(const Pass& pass);

}  // namespace xrgbcombine
