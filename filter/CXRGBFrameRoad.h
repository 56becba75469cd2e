#pragma once
// The filter's main road: the engine keeps each input bitmap's bytes as they are (the frame
// an iXRGBWIN conversion would give), and its frames come back as iXRGBWIN, or packed
// straight into the output bitmap.

#include "CFrameRoad.h"

class CXRGBFrameRoad : public CFrameRoad {
public:
  void PutFrame(Korvane::iStabilizer& engine, const CSample& in) override;
  long GetFrame(Korvane::iStabilizer& engine, iXRGBWIN& out) override;
  long GetFrame(Korvane::iStabilizer& engine, CSample& out) override;
  bool EndsStreamOnWrongOutputSize() const override { return false; }
};
