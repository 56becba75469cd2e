#pragma once
// Synthetic grey frames with a known camera motion, for the motion estimator's tests, its
// benchmark and the accuracy tool: the texture seen through a camera moved by a similarity,
// plus sensor noise from a fixed seed. Nothing is stored: the same seed gives the same frames.

#include <cstdint>

#include "Texture.h"
#include "iImageR.h"

namespace synth {

/// Camera motion from one frame to the next in centred (row, column) coordinates:
/// x' = zoom * R(rotation) * x + (tv, th), R turning rows towards columns.
struct Motion {
  double tv = 0.0;      ///< pan along the rows (pixels)
  double th = 0.0;      ///< pan along the columns (pixels)
  double zoom = 1.0;    ///< scale factor
  double rotDeg = 0.0;  ///< rotation (degrees)
};

constexpr double kPi = 3.14159265358979323846;

/// Frame of nv x nh showing the texture after the camera motion m (identity: the reference
/// frame): sample (i, j) is the texture at the position that m carries onto the pixel, plus
/// Gaussian noise of the given deviation drawn from noiseSeed.
iImageR RenderFrame(const Texture& tex, long nv, long nh, const Motion& m, double noiseSigma,
                    uint32_t noiseSeed);

/// Combined motion: first a, then b.
Motion Compose(const Motion& a, const Motion& b);

}  // namespace synth
