#pragma once
// How far a frame lies from where it should be: the global motion between a reference frame
// (the frame on the true smooth path) and the frame, measured with the engine's own motion
// estimator on the central part of both, so that black borders uncovered by a correction do
// not count. Used by the stabilizer's end-to-end test and by tools/path_error.

#include "iEstMovInter.h"
#include "iImageR.h"
#include "iXRGB.h"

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

  void Add(const Distance& d);
  double Pan() const;
  double Zoom() const;
  double Rot() const;
  double Corners() const;
};

/// Measures frames of one size against their references.
class PathDistance {
public:
  /// margin: the fraction of each side left out; quality: the estimator's mode (5 is the most
  /// accurate on clean synthetic frames).
  PathDistance(long rows, long cols, double margin = 0.15, int quality = 5);

  /// Motion from reference to frame; both of the size given at construction.
  Distance Measure(const iXRGB& reference, const iXRGB& frame);

private:
  /// The central part of img's luminance into lum.
  void CentralLuminance(const iXRGB& img, iImageR& lum) const;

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
