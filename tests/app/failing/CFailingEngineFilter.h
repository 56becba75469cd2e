#pragma once
// The stabilization filter with an engine made to fail the way the environment variable
// VG_TEST_ENGINE_FAILURE says, for the tests that run the program itself: "memory" (the
// engine sees only 1 MB of memory available and refuses the first frame), "frames" (an
// engine that fills frames of fields, which it refuses once it has a frame to fill); any
// other value or none: the filter's own engine.

#include "CBelvantisFilter.h"

class CFailingEngineFilter : public CBelvantisFilter {
public:
  /// The class factory's creation function.
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

protected:
  Korvane::iStabilizer* NewStabilizer(const iVectorUC& lengths, long limitToWindow, long crop, long fill,
                                      long zoomUp, long fields, long quality) override;

private:
  CFailingEngineFilter(IUnknown* outer, HRESULT* phr) : CBelvantisFilter(outer, phr) {}
};
