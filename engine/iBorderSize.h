#pragma once

#include <cstdint>

#include "iTypes.h"

class iImageR;

/// Sizes of the dark bars (letterbox and pillarbox) along the four edges of a frame; the
/// same class carries the maximal sizes that bound a detection. Every size is >= 0.
class iBorderSize {
 public:
  /// Sets the sizes through setSizes, with its checks.
  iBorderSize(long up, long low, long left, long right);

  /// Checks all four sizes (each >= 0 and within 32 bits), then stores them.
  void setSizes(long up, long low, long left, long right);
  /// True when all four sizes equal value (>= 0).
  bool isEqual(long value) const;
  /// True when the four sizes are equal pairwise.
  bool operator==(const iBorderSize& other) const;
  bool operator!=(const iBorderSize& other) const { return !(*this == other); }

  /// Detects the four borders of the grey image I (samples 0..255) and stores them here:
  /// a border is the run of dark lines at an edge, possibly grown by one soft transition
  /// line, never beyond its size in maxSizes (which may be this object).
  void detBorders(const iImageR& I, RealDat maxBorderIntensity, RealDat maxDifferenceOne,
                  RealDat maxDifferenceTwo, const iBorderSize& maxSizes);

  int32_t up = 0;     ///< dark rows at the top
  int32_t low = 0;    ///< dark rows at the bottom
  int32_t left = 0;   ///< dark columns at the left
  int32_t right = 0;  ///< dark columns at the right
};
