#pragma once
// The stabilization filter with its engine's look-ahead fixed by the test, or chosen by the
// filter (when the test gives none) from a memory figure the test may lower; the depth the
// engine runs with can be read.

#include "CBelvantisFilter.h"
#include "FilterTestSupport.h"
#include "iStabilizer.h"

namespace filtertest {

class CLookAheadFilter : public CBelvantisFilter {
public:
  /// depth: the engine's look-ahead, or -1 for the filter's own choice. fitting: -1, or the
  /// look-ahead whose estimated need becomes the memory the engine sees as available.
  static ComPtr<IBaseFilter> Make(long depth, long fitting, CLookAheadFilter** self) {
    HRESULT hr = S_OK;
    auto* filter = new CLookAheadFilter(depth, fitting, &hr);
    IBaseFilter* base = nullptr;
    filter->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&base));
    *self = filter;
    return ComPtr<IBaseFilter>::Adopt(base);
  }

  /// The look-ahead of the engine built last (the filter keeps it after the stream ends).
  long LookAhead() const { return m_engine ? m_engine->getLookAhead() : -1; }

protected:
  Korvane::iStabilizer* NewStabilizer(const iVectorUC& lengths, long limitToWindow, long crop, long fill,
                                      long zoomUp, long fields, long quality) override {
    m_engine = CBelvantisFilter::NewStabilizer(lengths, limitToWindow, crop, fill, zoomUp, fields, quality);
    return m_engine;
  }
  void ChooseLookAhead(Korvane::iStabilizer& engine, long nv, long nh) override {
    if (m_fitting >= 0) {
      engine.setLookAhead(m_fitting);
      engine.setAvailableMemory(engine.estimateMemory(nv, nh));
      engine.setLookAhead(0);
    }
    if (m_depth >= 0)
      engine.setLookAhead(m_depth);
    else
      CBelvantisFilter::ChooseLookAhead(engine, nv, nh);
  }

private:
  CLookAheadFilter(long depth, long fitting, HRESULT* phr)
      : CBelvantisFilter(nullptr, phr), m_depth(depth), m_fitting(fitting) {}
  long m_depth;
  long m_fitting;
  Korvane::iStabilizer* m_engine = nullptr;  ///< owned by the filter
};

}  // namespace filtertest
