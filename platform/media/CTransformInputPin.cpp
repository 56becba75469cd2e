/*
 * Connects a transform filter's input side to the graph by passing each pin call to the owning
 * CTransformFilter, usually letting the filter decide before the CBaseInputPin logic runs. Type
 * negotiation asks CheckInputType and, once the output pin is connected, CheckTransform against
 * the output's current type. Receive and EndOfStream serialize on the filter's m_csReceive. The
 * flush calls take m_csFilter, the same lock handed to the base pin as its state lock. Streaming
 * calls run inside vt::Guarded, so an exception comes back as E_OUTOFMEMORY or E_UNEXPECTED and
 * does not leave the pin.
 */
#include "CTransformInputPin.h"

#include <cstring>

#include "CTransformFilter.h"

// The base pin gets the filter's m_csFilter as its lock, so pin state and filter state are guarded
// by one critical section.
CTransformInputPin::CTransformInputPin(const char* objectName, CTransformFilter* filter, HRESULT* phr, LPCWSTR name)
    : CBaseInputPin(objectName, filter, &filter->m_csFilter, phr, name), m_pTransformFilter(filter) {}

HRESULT CTransformInputPin::CheckConnect(IPin* pin) {
  // The filter can veto a peer before the base class runs its own checks, and its failure code is
  // returned unchanged.
  const HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_INPUT, pin);
  if (FAILED(hr)) return hr;
  return CBaseInputPin::CheckConnect(pin);
}

HRESULT CTransformInputPin::BreakConnect() {
  m_pTransformFilter->BreakConnect(PINDIR_INPUT);
  return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* receivePin) {
  const HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_INPUT, receivePin);
  if (FAILED(hr)) return hr;
  return CBaseInputPin::CompleteConnect(receivePin);
}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType* type) {
  HRESULT hr = m_pTransformFilter->CheckInputType(type);
  // Only exactly S_OK accepts the type: a success code such as S_FALSE from CheckInputType becomes
  // E_FAIL, so the type is rejected.
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  CTransformOutputPin* output = m_pTransformFilter->m_pOutput;
  // Once the output is connected, the input type must also convert to the output's current type,
  // and CheckTransform's result is returned as is.
  if (output && output->IsConnected()) return m_pTransformFilter->CheckTransform(type, &output->CurrentMediaType());
  return S_OK;
}

HRESULT CTransformInputPin::SetMediaType(const CMediaType* type) {
  const HRESULT hr = CBasePin::SetMediaType(type);
  if (FAILED(hr)) return hr;
  return m_pTransformFilter->SetMediaType(PINDIR_INPUT, type);
}

HRESULT CTransformInputPin::Receive(IMediaSample* sample) {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    HRESULT hr = CBaseInputPin::Receive(sample);
    // Holding m_csReceive across both calls makes samples pass one at a time and never overlap
    // EndOfStream. The filter sees the sample only when the base Receive returns exactly S_OK.
    if (hr == S_OK) hr = m_pTransformFilter->Receive(sample);
    return hr;
  });
}

HRESULT CTransformInputPin::EndOfStream() {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    // Any result other than S_OK from CheckStreaming is passed back, and the filter never hears of
    // the end of stream.
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    return m_pTransformFilter->EndOfStream();
  });
}

HRESULT CTransformInputPin::BeginFlush() {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    // Flushing is refused unless both this pin and the output pin are connected. The base pin
    // starts flushing before the filter, and EndFlush undoes this in reverse order.
    if (!IsConnected() || !m_pTransformFilter->m_pOutput->IsConnected()) return VFW_E_NOT_CONNECTED;
    const HRESULT hr = CBaseInputPin::BeginFlush();
    if (FAILED(hr)) return hr;
    return m_pTransformFilter->BeginFlush();
  });
}

HRESULT CTransformInputPin::EndFlush() {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    if (!IsConnected() || !m_pTransformFilter->m_pOutput->IsConnected()) return VFW_E_NOT_CONNECTED;
    const HRESULT hr = m_pTransformFilter->EndFlush();
    if (FAILED(hr)) return hr;
    return CBaseInputPin::EndFlush();
  });
}

HRESULT CTransformInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  return vt::Guarded([&]() -> HRESULT {
    // The base result is ignored, and the caller gets the filter's result.
    CBasePin::NewSegment(start, stop, rate);
    return m_pTransformFilter->NewSegment(start, stop, rate);
  });
}

HRESULT CTransformInputPin::QueryId(LPWSTR* id) {
  if (!id) return E_POINTER;
  *id = static_cast<LPWSTR>(CoTaskMemAlloc(3 * sizeof(WCHAR)));
  if (!*id) return E_OUTOFMEMORY;
  std::memcpy(*id, u"In", 3 * sizeof(WCHAR));
  return S_OK;
}
