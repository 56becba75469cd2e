#pragma once

#include "iEstMovInter.h"
#include "iImageR.h"

class iBorderSize;
class iVectorR;

/// The motion of frame pairs estimated with state of its own (estimator, pyramids, motion
/// images), so that several pairs can be estimated at once, each on its own object. Pairs
/// given one after the other share the frame between them: its pyramid is built once.
class PairEstimator {
public:
  /// quality: the motion estimator's mode.
  explicit PairEstimator(int quality);

  /// Motion of pair `pair` (from frame pair + 1 to pair + 2) from the two frames' luminance
  /// into params (4 parameters), cropping borders (null: none; taken from the border rules
  /// followed in order elsewhere). lumEarlier must be the last call's lumLater when pair
  /// follows its pair.
  void estimate(long pair, const iImageR& lumEarlier, const iImageR& lumLater, const iBorderSize* borders,
                iVectorR& params);
  /// The pair estimated last; -1 when none or its pyramids are gone.
  long lastPair() const { return m_lastPair; }

private:
  iEstMovInter m_estimator;
  iImageR m_motionV;
  iImageR m_motionH;
  long m_lastPair = -1;
};
