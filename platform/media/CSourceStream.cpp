/*
 * Runs a source pin's streaming thread. Active starts it after the base pin's Active and
 * OnThreadCreate, undoing both when a later step fails. Inactive and the destructor set the stop
 * flag, let the base pin or the allocator's decommit free a thread blocked on a buffer, and join
 * it. The thread sends its new segment, loops on FillBuffer and Deliver until the stream ends,
 * fails or is stopped, and finishes with OnThreadDestroy.
 */
#include "CSourceStream.h"

#include "CSource.h"

CSourceStream::CSourceStream(const char* objectName, HRESULT* phr, CSource* filter, LPCWSTR name)
    : CBaseOutputPin(objectName, filter, filter->pStateLock(), phr, name), m_pFilter(filter) {
  const HRESULT hr = filter->AddPin(this);
  if (phr && FAILED(hr)) *phr = hr;
}

CSourceStream::~CSourceStream() {
  m_stop = true;
  if (m_pAllocator) m_pAllocator->Decommit();
  if (m_thread.joinable()) m_thread.join();
  m_pFilter->RemovePin(this);
}

HRESULT CSourceStream::Active() {
  // A joinable thread means the pin is already active, so a second Active does nothing.
  if (m_thread.joinable()) return S_OK;
  HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  hr = OnThreadCreate();
  if (FAILED(hr)) {
    CBaseOutputPin::Inactive();
    return hr;
  }
  m_stop = false;
  try {
    m_thread = std::thread(&CSourceStream::ThreadProc, this);
  } catch (...) {
    OnThreadDestroy();
    CBaseOutputPin::Inactive();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CSourceStream::Inactive() {
  m_stop = true;
  const HRESULT hr = CBaseOutputPin::Inactive();  // wakes a thread waiting for a buffer
  if (m_thread.joinable()) m_thread.join();
  return hr;
}

void CSourceStream::ThreadProc() {
  vt::Guarded([&] {
    if (SUCCEEDED(OnThreadStartPlay())) DoBufferProcessingLoop();
    return S_OK;
  });
  vt::Guarded([&] { return OnThreadDestroy(); });
}

HRESULT CSourceStream::OnThreadStartPlay() { return DeliverNewSegment(0, INT64_MAX, 1.0); }

HRESULT CSourceStream::DoBufferProcessingLoop() {
  while (!m_stop) {
    IMediaSample* sample = nullptr;
    HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr) || !sample) break;  // decommitted: the filter is stopping
    hr = vt::Guarded([&] { return FillBuffer(sample); });
    if (hr == S_OK) {
      hr = Deliver(sample);
      sample->Release();
      if (hr != S_OK) break;  // downstream refused or stopped
    } else if (hr == S_FALSE) {
      sample->Release();
      DeliverEndOfStream();
      break;
    } else {
      sample->Release();
      // A failure seen after a stop request is taken as the stop, not as an error: no event and no
      // end of stream are sent.
      if (m_stop) break;
      // The error first: it is what ends the run, not the end of stream behind it.
      m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
      DeliverEndOfStream();
      break;
    }
  }
  return S_OK;
}

HRESULT CSourceStream::GetMediaType(CMediaType*) { return E_UNEXPECTED; }

HRESULT CSourceStream::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  // Only position 0 exists: position 1 gives VFW_S_NO_MORE_ITEMS.
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  return GetMediaType(type);
}

HRESULT CSourceStream::CheckMediaType(const CMediaType* type) {
  CMediaType mine;
  if (FAILED(GetMediaType(0, &mine)) || !(mine == *type)) return E_FAIL;
  return S_OK;
}
