#pragma once
// The filter's fill-mode road: each input bitmap becomes a YUV 4:2:0 frame (full range) for
// the engine, which fills the pixels the correction uncovers from neighbouring frames; the
// engine's frames come back through RGB planes as iXRGBWIN, rounded and clipped to a byte.

#include "CFrameRoad.h"
#include "iImageR.h"
#include "iRGBWIN.h"
#include "iXRGBWIN.h"
#include "iYUV420.h"

class CYUVFrameRoad : public CFrameRoad {
public:
  /// Fails through ErrExit (from the iYUV420 constructor) when the bitmap's width or height is
  /// odd: 4:2:0 chroma needs whole 2 x 2 blocks.
  void PutFrame(Korvane::iStabilizer& engine, const CSample& in) override;
  long GetFrame(Korvane::iStabilizer& engine, iXRGBWIN& out) override;
  long GetFrame(Korvane::iStabilizer& engine, CSample& out) override;
  bool EndsStreamOnWrongOutputSize() const override { return true; }

private:
  // Kept from frame to frame so that no frame allocates once the sizes are known.
  iRGBWIN m_InputRgb;
  iYUV420 m_InputYuv;
  iYUV420 m_OutputYuv;
  iImageR m_R, m_G, m_B;
  iRGBWIN m_OutputRgb;
  iXRGBWIN m_OutputFrame;
};
