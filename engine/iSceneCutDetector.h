#pragma once

#include "iTypes.h"

class iImage;

/// A scene-cut detector: told every consecutive frame pair, it says whether the second
/// frame starts a new shot, so that no motion is estimated across the cut.
class iSceneCutDetector {
 public:
  virtual ~iSceneCutDetector();
  /// True when second starts a new scene after first; each frame comes once as second
  /// and then as first of the next call.
  virtual bool isSceneCut(const iImage* first, const iImage* second) = 0;
  /// reset, then isSceneCut; the base does nothing and answers false.
  virtual bool resetAndTest(const iImage* first, const iImage* second);
  /// Forgets the history of earlier pairs; the base has none.
  virtual void reset();
  /// Starts over: reset.
  virtual void restart();
  /// Adjusts the sensitivity; the base ignores it.
  virtual void setSensitivity(RealDat sensitivity);
  /// A new copy, owned by the caller.
  virtual iSceneCutDetector* clone() const = 0;

 protected:
  iSceneCutDetector() = default;
  iSceneCutDetector(const iSceneCutDetector&) = default;
  iSceneCutDetector& operator=(const iSceneCutDetector&) = default;
};
