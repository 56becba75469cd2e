#pragma once
// What the graph knows of the current run that a filter inside it may ask: whether an
// error has ended it. The file writer asks before it presents its file as finished, since
// an error in one branch (a truncated audio stream) still lets the other branches end
// normally. Our own interface, answered only by the runtime's graph.

#include "MediaInterfaces.h"

constexpr IID IID_IGraphRunState = {0x5E0C7A32, 0x92D4, 0x4B8F, {0xA6, 0x1E, 0x3C, 0x70, 0x0D, 0x52, 0x8B, 0x11}};

struct IGraphRunState : IUnknown {
  /// S_OK and the failure of the first error event of the run (EC_ERRORABORT), or S_FALSE
  /// with S_OK when the run has had none.
  virtual HRESULT GetRunError(HRESULT* error) = 0;
};
