#pragma once
// How frames travel between media samples and the engine. The main road hands the engine
// iXRGBWIN frames; the fill-mode road (YUV 4:2:0 frames through RGB planes) is a second
// implementation that the filter chooses when it builds the engine for a fill run.

namespace Korvane {
class iStabilizer;
}
class CSample;
class iXRGBWIN;

class CFrameRoad {
public:
  virtual ~CFrameRoad();
  /// Converts the input bitmap (of the input format's size) and hands it to the engine,
  /// which copies it.
  virtual void PutFrame(Korvane::iStabilizer& engine, const CSample& in) = 0;
  /// 1 with the next stabilized frame in out (which takes the engine's output size), 0 while
  /// the engine has none.
  virtual long GetFrame(Korvane::iStabilizer& engine, iXRGBWIN& out) = 0;
  /// GetFrame written straight into the output bitmap (ToCSample's bytes), which must have
  /// the engine's output size.
  virtual long GetFrame(Korvane::iStabilizer& engine, CSample& out) = 0;
  /// An output format of the wrong size only stops delivery on the main road; the fill road
  /// ends the stream at once.
  virtual bool EndsStreamOnWrongOutputSize() const = 0;
};
