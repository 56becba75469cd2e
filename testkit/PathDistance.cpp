/*
 * Measures how far a frame lies from its reference as one similarity motion, and gathers a series
 * of such measurements into root mean squares. PathDistance::Measure crops the central part of
 * both frames to luminance, runs the motion estimator on the pair, and reads pan, zoom, rotation
 * and mean corner displacement off the resulting matrix. DistanceRms::Add takes each Distance,
 * summing squares and keeping the largest corner displacement.
 */
#include "PathDistance.h"

#include <cmath>
#include <stdexcept>

#include "iGlobalTrafo.h"

namespace synth {

void DistanceRms::Add(const Distance& d) {
  ++frames;
  pan2 += d.pan * d.pan;
  zoom2 += d.zoom * d.zoom;
  rot2 += d.rotDeg * d.rotDeg;
  corners2 += d.corners * d.corners;
  // cornersMax is the only field neither squared nor averaged; it keeps the worst single frame.
  cornersMax = std::fmax(cornersMax, d.corners);
}

double DistanceRms::Pan() const {
  // With no frames added each root mean square reads 0 instead of dividing by zero.
  return frames > 0 ? std::sqrt(pan2 / static_cast<double>(frames)) : 0.0;
}
double DistanceRms::Zoom() const {
  return frames > 0 ? std::sqrt(zoom2 / static_cast<double>(frames)) : 0.0;
}
double DistanceRms::Rot() const {
  return frames > 0 ? std::sqrt(rot2 / static_cast<double>(frames)) : 0.0;
}
double DistanceRms::Corners() const {
  return frames > 0 ? std::sqrt(corners2 / static_cast<double>(frames)) : 0.0;
}

PathDistance::PathDistance(long rows, long cols, double margin, int quality)
    : m_rows(rows), m_cols(cols), m_est(0, 1, quality) {
  if (!(margin >= 0.0 && margin < 0.4)) throw std::invalid_argument("margin must be in [0, 0.4)");
  // The margin truncates to whole pixels: 240 rows at 0.15 leave out 36 at the top and 36 at the
  // bottom, keeping 168; at least 16 must remain on each axis.
  m_marginV = static_cast<long>(margin * static_cast<double>(rows));
  m_marginH = static_cast<long>(margin * static_cast<double>(cols));
  if (rows - 2 * m_marginV < 16 || cols - 2 * m_marginH < 16)
    throw std::invalid_argument("frames too small to measure");
}

Distance PathDistance::Measure(const iXRGB& reference, const iXRGB& frame) {
  CentralLuminance(reference, m_lumRef);
  CentralLuminance(frame, m_lumFrame);
  iGlobalTrafo T(iTrafoType::kSimilarity);
  // The pairs are unrelated to each other: no pyramid is carried over.
  m_est.invalidate();
  m_est.estMotion(m_dv, m_dh, T, m_lumRef, m_lumFrame, 0.0f, 2);
  const double a00 = T.GetElement(0, 0);
  const double a01 = T.GetElement(0, 1);
  const double a10 = T.GetElement(1, 0);
  const double a11 = T.GetElement(1, 1);
  const double a02 = T.GetElement(0, 2);
  const double a12 = T.GetElement(1, 2);
  Distance d;
  d.pan = std::hypot(a02, a12);
  // For a similarity the first column is scale times (cos, sin), so its length is the scale: a00 =
  // 1.01 and a10 = 0 give zoom 0.01 and rotation 0.
  d.zoom = std::hypot(a00, a10) - 1.0;
  d.rotDeg = std::atan2(a10, a00) * 180.0 / 3.14159265358979323846;
  // The crop is central, so the centre and the corners keep their centred coordinates.
  const double hv = 0.5 * static_cast<double>(m_rows - 1);
  const double hh = 0.5 * static_cast<double>(m_cols - 1);
  const double cornerV[4] = {-hv, -hv, hv, hv};
  const double cornerH[4] = {-hh, hh, -hh, hh};
  double sum = 0.0;
  for (int c = 0; c < 4; ++c) {
    const double v = a00 * cornerV[c] + a01 * cornerH[c] + a02;
    const double h = a10 * cornerV[c] + a11 * cornerH[c] + a12;
    // A pure shift of (3, 4) moves each corner by 5, so corners is 5; rotation and zoom move the
    // corners farther than the centre.
    sum += std::hypot(v - cornerV[c], h - cornerH[c]);
  }
  d.corners = sum / 4.0;
  return d;
}

void PathDistance::CentralLuminance(const iXRGB& img, iImageR& lum) const {
  if (img.Getnv() != m_rows || img.Getnh() != m_cols) throw std::invalid_argument("frame of another size");
  const long nv = m_rows - 2 * m_marginV;
  const long nh = m_cols - 2 * m_marginH;
  // The image is reallocated only when its size differs, so repeated calls reuse it.
  if (lum.Getnv() != nv || lum.Getnh() != nh) lum = iImageR(nv, nh, iClear::No);
  for (long i = 0; i < nv; ++i) {
    const XRGBPixel* in = img.Rows()[i + m_marginV] + m_marginH;
    RealDat* out = lum.Rows()[i];
    for (long j = 0; j < nh; ++j)
      out[j] = static_cast<RealDat>(0.299 * in[j].R + 0.587 * in[j].G + 0.114 * in[j].B);
  }
}

}  // namespace synth
