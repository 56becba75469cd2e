#pragma once
// Motion fields in the 16-bit fixed point of the packed colour kernels.

#include <cstdint>

#include "iTypes.h"

class iRealField;

namespace xrgbmotion {

/// The field DV, DH (of one size) as interleaved pairs (dv, dh) times scale, each truncated
/// toward zero, a product outside the 16-bit range (or not a number) -32768. The storage
/// belongs to the calling thread and is reused by its next call.
const int16_t* Quantise(const iRealField& DV, const iRealField& DH, RealDat scale);

/// As Quantise, but a product beyond the 16-bit range saturates to it (-32768 or 32767);
/// one that is not a number gives -32768.
const int16_t* QuantiseSaturating(const iRealField& DV, const iRealField& DH, RealDat scale);

}  // namespace xrgbmotion
