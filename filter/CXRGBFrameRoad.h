#pragma once
// The filter's main road: each input bitmap becomes an iXRGBWIN frame for the engine, and the
// engine's frames come back as iXRGBWIN.

#include "CFrameRoad.h"
#include "iXRGBWIN.h"

class CXRGBFrameRoad : public CFrameRoad {
public:
  void PutFrame(Korvane::iStabilizer& engine, const CSample& in) override;
  long GetFrame(Korvane::iStabilizer& engine, iXRGBWIN& out) override;
  bool EndsStreamOnWrongOutputSize() const override { return false; }

private:
  /// Kept from frame to frame so that no frame allocates; its spare words stay 0.
  iXRGBWIN m_Input;
};
