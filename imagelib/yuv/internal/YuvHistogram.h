#pragma once
// The colour rule of the YUV images' hue-saturation-value histograms: a sample is taken as
// studio-range BT.601 and turned into RGB before it is binned like a colour pixel.

#include "HsvHistogram.h"
#include "iTypes.h"

namespace yuvhist {

/// Studio-range luminance and colour differences back to RGB (single-precision constants).
constexpr float kLuma = 1.1643835f;
constexpr float kRV = 1.5960268f;
constexpr float kGU = -0.39172098f;
constexpr float kGV = -0.81292635f;
constexpr float kBU = 2.0174599f;

/// A sample of the histogram's RGB picture: clamped to [0, 255] and kept as RealDat.
inline double Channel(double x) {
  if (x < 0) return 0;
  if (x > 255) return 255;
  return static_cast<RealDat>(x);
}

/// Counts the pixel of luminance y and colour differences u, v (centred at 0) into hist.
inline void AddPixel(iIntCube& hist, const hsvhist::Binning& bins, double y, double u, double v) {
  const double l = (y - 16.0) * static_cast<double>(kLuma);
  const double R = Channel(l + static_cast<double>(kRV) * v);
  const double G = Channel(l + (static_cast<double>(kGU) * u + static_cast<double>(kGV) * v));
  const double B = Channel(l + static_cast<double>(kBU) * u);
  hsvhist::AddColour(hist, bins, R, G, B);
}

}  // namespace yuvhist
