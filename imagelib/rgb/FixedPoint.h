#pragma once
// Conversion of motion fields to the interleaved 16-bit fixed point the packed colour
// kernels read.

#include <cstdint>

#include "iTypes.h"

namespace fixedpoint {
/// Value given to a product outside the 16-bit range (or not a number): the kernels
/// treat it as "no valid motion" rather than a wrapped displacement.
constexpr int16_t kOutOfRange = -32768;
}  // namespace fixedpoint

/// out[2i] = a[i] * scale and out[2i + 1] = b[i] * scale for i < n, each truncated toward
/// zero; a product outside -32768..32767 gives fixedpoint::kOutOfRange.
void FloatPairsToInt16(const RealDat* a, const RealDat* b, int16_t* out, long n, RealDat scale);
