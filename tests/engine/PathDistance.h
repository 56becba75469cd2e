#pragma once
// How far a frame lies from where it should be: the global motion between a reference frame
// (the frame on the true smooth path) and the frame, measured with the engine's own motion
// estimator on the central part of both, so that black borders uncovered by a correction do
// not count. Used by the stabilizer's end-to-end test and by tools/path_error.

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "iEstMovInter.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iTypes.h"
#include "rgb/iXRGB.h"

namespace synth {

/// Displacement of one frame against its reference.
struct Distance {
  double pan = 0.0;      ///< length of the pan at the frame centre (pixels)
  double zoom = 0.0;     ///< scale - 1
  double rotDeg = 0.0;   ///< rotation (degrees)
  double corners = 0.0;  ///< mean displacement of the four frame corners (pixels)
};

/// Root mean square of the distances of a series of frames.
struct DistanceRms {
  long frames = 0;
  double pan2 = 0.0;
  double zoom2 = 0.0;
  double rot2 = 0.0;
  double corners2 = 0.0;
  double cornersMax = 0.0;

  void Add(const Distance& d) {
    ++frames;
    pan2 += d.pan * d.pan;
    zoom2 += d.zoom * d.zoom;
    rot2 += d.rotDeg * d.rotDeg;
    corners2 += d.corners * d.corners;
    cornersMax = std::fmax(cornersMax, d.corners);
  }
  double Pan() const { return frames > 0 ? std::sqrt(pan2 / static_cast<double>(frames)) : 0.0; }
  double Zoom() const { return frames > 0 ? std::sqrt(zoom2 / static_cast<double>(frames)) : 0.0; }
  double Rot() const { return frames > 0 ? std::sqrt(rot2 / static_cast<double>(frames)) : 0.0; }
  double Corners() const { return frames > 0 ? std::sqrt(corners2 / static_cast<double>(frames)) : 0.0; }
};

/// Measures frames of one size against their references.
class PathDistance {
public:
  /// margin: the fraction of each side left out; quality: the estimator's mode (5 is the most
  /// accurate on clean synthetic frames).
  PathDistance(long rows, long cols, double margin = 0.15, int quality = 5)
      : m_rows(rows), m_cols(cols), m_est(0, 1, quality) {
    if (!(margin >= 0.0 && margin < 0.4)) throw std::invalid_argument("margin must be in [0, 0.4)");
    m_marginV = static_cast<long>(margin * static_cast<double>(rows));
    m_marginH = static_cast<long>(margin * static_cast<double>(cols));
    if (rows - 2 * m_marginV < 16 || cols - 2 * m_marginH < 16)
      throw std::invalid_argument("frames too small to measure");
  }

  /// Motion from reference to frame; both of the size given at construction.
  Distance Measure(const iXRGB& reference, const iXRGB& frame) {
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
      sum += std::hypot(v - cornerV[c], h - cornerH[c]);
    }
    d.corners = sum / 4.0;
    return d;
  }

private:
  void CentralLuminance(const iXRGB& img, iImageR& lum) const {
    if (img.Getnv() != m_rows || img.Getnh() != m_cols) throw std::invalid_argument("frame of another size");
    const long nv = m_rows - 2 * m_marginV;
    const long nh = m_cols - 2 * m_marginH;
    if (lum.Getnv() != nv || lum.Getnh() != nh) lum = iImageR(nv, nh, iClear::No);
    for (long i = 0; i < nv; ++i) {
      const XRGBPixel* in = img.Rows()[i + m_marginV] + m_marginH;
      RealDat* out = lum.Rows()[i];
      for (long j = 0; j < nh; ++j)
        out[j] = static_cast<RealDat>(0.299 * in[j].R + 0.587 * in[j].G + 0.114 * in[j].B);
    }
  }

  long m_rows;
  long m_cols;
  long m_marginV = 0;
  long m_marginH = 0;
  iEstMovInter m_est;
  iImageR m_lumRef;
  iImageR m_lumFrame;
  iImageR m_dv;
  iImageR m_dh;
};

}  // namespace synth
