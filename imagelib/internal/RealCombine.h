#pragma once
// Combination of two motion-compensated pictures of real planes: a base (the picture nearer in
// time) and an other picture, merged pixel by pixel where both are valid (blended, or the base
// kept where they disagree), and counted where they disagree strongly. The fraction-array form
// then fills the pixels that neither covers from their valid neighbours. One call works on one
// plane (iImageR) or on three (iRGB), whose decisions are taken on the sums of the channels.

#include <cstddef>
#include <cstdint>

#include "RealWarps.h"
#include "iTypes.h"

namespace realcombine {

/// The planes of one combination: m_base and m_other read, m_out written, all of m_nv x m_nh
/// samples. Each pixel reads its inputs before it is written, so m_out may be an input.
struct Planes {
  int m_count = 1;
  const RealDat* m_base[realwarps::kMaxPlanes] = {};
  const RealDat* m_other[realwarps::kMaxPlanes] = {};
  RealDat* m_out[realwarps::kMaxPlanes] = {};
  long m_nv = 0;
  long m_nh = 0;
};

/// The two tolerances: blend where the disagreement e is at most m_blend, count the pixel where
/// e exceeds m_relative times the largest deviation the base could have (m_count planes times
/// 255 minus the base's sum, or the sum itself).
struct Tolerances {
  double m_blend = 0;
  double m_relative = 0;
};

/// Combination by validity masks with the other's weight w. Returns the number of pixels
/// counted as disagreeing.
size_t CombineMasks(const Planes& p, const unsigned char* baseMask, const unsigned char* otherMask, RealDat w,
                    const Tolerances& tol);

/// Combination by fraction planes: the weights of base and other (wBase + wOther = 1), the
/// tolerance on fractions and whether the samples are already normalised.
struct FractionRule {
  const RealDat* m_baseFrac = nullptr;
  const RealDat* m_otherFrac = nullptr;
  RealDat m_wBase = 1;
  RealDat m_wOther = 0;
  RealDat m_tolerance = 0;
  bool m_normalised = false;
};

/// The pixel pass of the fraction combination into p.m_out, which already holds a copy of the
/// base (p.m_base may point at it), and mask (1 where the pixel got a value, 0 for a hole that
/// keeps the copied base); returns the number of disagreeing pixels.
size_t CombineFractions(const Planes& p, const FractionRule& rule, const Tolerances& tol,
                        unsigned char* mask);

/// Fills the pixels of p.m_out whose mask is 0 from their valid neighbours, in passes, unless
/// they are all of the picture. Pixels on a single row or column use the neighbours inside.
/// Fails with ErrExit("CombineKernel", "Allocation error") when the hole lists cannot grow.
void FillHoles(const Planes& p, unsigned char* mask);

/// Working mask of n bytes, reused by the calling thread.
unsigned char* ScratchMask(size_t n);

}  // namespace realcombine
