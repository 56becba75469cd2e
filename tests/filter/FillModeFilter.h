#pragma once
// The stabilization filter with fill mode on, made through the filter's own constructor for
// it (the class factory's filters keep fill mode off), and the arguments its engine was built
// with.

#include "CBelvantisFilter.h"
#include "FilterTestSupport.h"
#include "iStabilizer.h"

namespace filtertest {

class CFillModeFilter : public CBelvantisFilter {
public:
  /// What the filter handed the engine it built last, and the engine's input capacity.
  struct EngineArgs {
    long limitToWindow = -1, crop = -1, fill = -1, zoomUp = -1, fields = -1, quality = -1, capacity = -1;
  };

  /// A new filter with one reference for the caller; self (when given) points at the object.
  static ComPtr<IBaseFilter> Make(CFillModeFilter** self = nullptr) {
    HRESULT hr = S_OK;
    auto* filter = new CFillModeFilter(&hr);
    IBaseFilter* base = nullptr;
    filter->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&base));
    if (self) *self = filter;
    return ComPtr<IBaseFilter>::Adopt(base);
  }

  /// Read after the stream has ended (the streaming thread writes it while building).
  EngineArgs m_args;

protected:
  Korvane::iStabilizer* NewStabilizer(const iVectorUC& lengths, long limitToWindow, long crop, long fill,
                                      long zoomUp, long fields, long quality) override {
    m_args = EngineArgs{limitToWindow, crop, fill, zoomUp, fields, quality, -1};
    Korvane::iStabilizer* engine =
        CBelvantisFilter::NewStabilizer(lengths, limitToWindow, crop, fill, zoomUp, fields, quality);
    m_args.capacity = engine->getInputCapacity();
    return engine;
  }

private:
  explicit CFillModeFilter(HRESULT* phr) : CBelvantisFilter(nullptr, phr, 1) {}
};

}  // namespace filtertest
