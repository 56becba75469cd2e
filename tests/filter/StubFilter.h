#pragma once
// The stabilization filter with its engine built on purpose so that the real engine fails:
// at creation (zooming up while cropping, which it refuses) or while frames arrive (filling
// frames of fields, which it refuses once it has a frame to fill).

#include "CBelvantisFilter.h"
#include "FilterTestSupport.h"
#include "iStabilizer.h"

namespace filtertest {

/// AtCreation: refused flags; WhileReceiving: filling fields; OutOfMemory: an engine that
/// sees only 1 MB of memory available.
enum class EngineFailure { AtCreation, WhileReceiving, OutOfMemory };

class CStubFilter : public CBelvantisFilter {
public:
  /// A new stub with one reference for the caller.
  static ComPtr<IBaseFilter> Make(EngineFailure failure) {
    HRESULT hr = S_OK;
    auto* stub = new CStubFilter(failure, &hr);
    IBaseFilter* filter = nullptr;
    stub->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    return ComPtr<IBaseFilter>::Adopt(filter);
  }

protected:
  Korvane::iStabilizer* NewStabilizer(const iVectorUC& lengths, long limitToWindow, long /*crop*/, long fill,
                                      long /*zoomUp*/, long fields, long quality) override {
    if (m_failure == EngineFailure::AtCreation)
      return CBelvantisFilter::NewStabilizer(lengths, limitToWindow, 1, fill, 1, fields, quality);
    if (m_failure == EngineFailure::OutOfMemory) {
      Korvane::iStabilizer* engine = CBelvantisFilter::NewStabilizer(lengths, limitToWindow, 1, fill, 0, fields,
                                                                     quality);
      engine->setAvailableMemory(1024 * 1024);
      return engine;
    }
    return CBelvantisFilter::NewStabilizer(lengths, 0, 0, 1, 0, 1, quality);
  }

private:
  CStubFilter(EngineFailure failure, HRESULT* phr) : CBelvantisFilter(nullptr, phr), m_failure(failure) {}
  EngineFailure m_failure;
};

}  // namespace filtertest
