#pragma once
// The stabilization filter holding the first frame it is given until the graph stops it, for
// the tests that stop a run from the window: a run that cannot end before the user's stop,
// however fast the machine. The frame is then refused, so that nothing reaches the output.

#include <condition_variable>
#include <mutex>

#include "CBelvantisFilter.h"

class CHeldFramesFilter : public CBelvantisFilter {
public:
  /// The class factory's creation function.
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

  HRESULT Receive(IMediaSample* sample) override;
  HRESULT Stop() override;
  HRESULT Pause() override;

private:
  CHeldFramesFilter(IUnknown* outer, HRESULT* phr) : CBelvantisFilter(outer, phr) {}

  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_stopping = false;
};
