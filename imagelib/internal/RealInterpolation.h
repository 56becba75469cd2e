#pragma once
// In-between pictures of real planes: every output pixel is fetched from a near and a far
// frame along its motion vector (bilinear, edges repeated, one pixel of margin counting as
// valid) and takes the time blend where the two agree, the near value where they disagree.
// One call works on one plane (iImageR) or on three (iRGB), whose decisions are taken on the
// sums of the channels. Everything is single precision.

#include <cstddef>

#include "RealDenseWarps.h"
#include "RealWarps.h"
#include "iTypes.h"

namespace realinterp {

/// Near and far frames and the output, m_count planes of m_nv x m_nh each; the output may not
/// overlap the inputs.
struct Frames {
  int m_count = 1;
  const RealDat* m_near[realwarps::kMaxPlanes] = {};
  const RealDat* m_far[realwarps::kMaxPlanes] = {};
  RealDat* m_out[realwarps::kMaxPlanes] = {};
  long m_nv = 0;
  long m_nh = 0;
};

/// The far offset is s times the vector, the near offset k times the far offset; w is the far
/// frame's weight in the blend. The near value is kept where the disagreement d exceeds
/// m_keepNear; the pixel is counted where d exceeds m_relative times the largest deviation
/// the near value could have.
struct Params {
  RealDat m_s = 0;
  RealDat m_k = 0;
  RealDat m_w = 0;
  RealDat m_keepNear = 0;
  RealDat m_relative = 0;
  /// The field has one vector per 2 x 2 block of output pixels.
  bool m_halfSize = false;
};

// Rows (or columns) i0, i1 and the weight on i1 of a fetch at p in a plane of n: inside, the
// two around p; before the first, the first twice; from the last on (and for NaN), the last
// twice. Classified in floating point, so p is converted only when it lies inside.
inline void Locate(float p, long n, long& i0, long& i1, float& f) {
  if (p >= 0 && static_cast<double>(p) < static_cast<double>(n - 1)) {
    i0 = static_cast<long>(p);
    i1 = i0 + 1;
    f = p - static_cast<float>(i0);
  } else {
    i0 = i1 = p < 0 ? 0 : n - 1;
    f = 0;
  }
}

// One pixel of margin around the plane counts as valid: -1 <= p < n.
inline bool Inside(float p, long n) {
  return p >= -1.0f && static_cast<double>(p) < static_cast<double>(n);
}

/// Fills the output and returns the number of pixels counted as disagreeing.
size_t Interpolate(const Frames& frames, const densewarp::MotionField& field, const Params& params);

}  // namespace realinterp
