#include "CHeldFramesFilter.h"

#include <new>

CUnknown* CHeldFramesFilter::CreateInstance(IUnknown* outer, HRESULT* phr) {
  auto* filter = new (std::nothrow) CHeldFramesFilter(outer, phr);
  if (!filter && phr) *phr = E_OUTOFMEMORY;
  return filter;
}

HRESULT CHeldFramesFilter::Receive(IMediaSample*) {
  std::unique_lock<std::mutex> hold(m_lock);
  m_changed.wait(hold, [this] { return m_stopping; });
  return S_FALSE;  // no more samples in this run
}

HRESULT CHeldFramesFilter::Stop() {
  {
    // Let the held frame go first: the stop waits for the Receive in progress.
    std::lock_guard<std::mutex> hold(m_lock);
    m_stopping = true;
  }
  m_changed.notify_all();
  return CBelvantisFilter::Stop();
}

HRESULT CHeldFramesFilter::Pause() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_stopping = false;
  }
  return CBelvantisFilter::Pause();
}
