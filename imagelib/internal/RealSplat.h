#pragma once
// Forward splat of real planes: every source pixel moves along its motion vector and spreads
// its value over the output pixels around its new position with bilinear weights; a fraction
// plane sums the weights each output pixel received. One call splats one plane (iImageR) or
// three with one shared fraction plane (iRGB).

#include <cstddef>

#include "RealDenseWarps.h"
#include "RealWarps.h"
#include "iTypes.h"

namespace realsplat {

/// Splat of srcNv x srcNh source planes into nv x nh output planes and frac, all already 0.
/// halfSize: the field holds one vector per 2 x 2 block of source pixels (the block splat),
/// else one per source pixel. A weight at or below tolerance is not accumulated (the centre
/// of a block always is).
void Splat(const realwarps::PlaneSet& planes, RealDat* frac, long srcNv, long srcNh, long nv, long nh,
           const densewarp::MotionField& field, bool halfSize, RealDat tolerance);

/// Divides every output sample whose fraction exceeds 1e-6 by it (byReciprocal: multiplies it
/// by the fraction's reciprocal); n samples per plane.
void Normalise(const realwarps::PlaneSet& planes, const RealDat* frac, size_t n, bool byReciprocal);

}  // namespace realsplat
