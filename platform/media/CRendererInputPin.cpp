/*
 * Passes an input pin's calls on to its CBaseRenderer, running the base pin's part before or after
 * the renderer's as each call needs.
 */
#include "CRendererInputPin.h"

#include <cstring>

#include "CBaseRenderer.h"

CRendererInputPin::CRendererInputPin(CBaseRenderer* renderer, HRESULT* phr, LPCWSTR name)
    : CBaseInputPin("renderer input pin", renderer, renderer->FilterLock(), phr, name), m_pRenderer(renderer) {}

HRESULT CRendererInputPin::CheckMediaType(const CMediaType* type) { return m_pRenderer->CheckMediaType(type); }

HRESULT CRendererInputPin::SetMediaType(const CMediaType* type) {
  // The base pin takes the type first; the renderer sees it only if that succeeded.
  const HRESULT hr = CBasePin::SetMediaType(type);
  if (FAILED(hr)) return hr;
  return m_pRenderer->SetMediaType(type);
}

HRESULT CRendererInputPin::CompleteConnect(IPin* receivePin) {
  // Here the order is reversed: the renderer may refuse the peer before the base pin completes the
  // connection.
  const HRESULT hr = m_pRenderer->CompleteConnect(receivePin);
  if (FAILED(hr)) return hr;
  return CBaseInputPin::CompleteConnect(receivePin);
}

HRESULT CRendererInputPin::BreakConnect() {
  m_pRenderer->BreakConnect();
  return CBaseInputPin::BreakConnect();
}

HRESULT CRendererInputPin::Receive(IMediaSample* sample) {
  return vt::Guarded([&]() -> HRESULT {
    const HRESULT hr = CBaseInputPin::Receive(sample);
    // Any answer other than S_OK from the base pin, S_FALSE included, is returned without the
    // renderer seeing the sample.
    if (hr != S_OK) return hr;
    return m_pRenderer->Receive(sample);
  });
}

HRESULT CRendererInputPin::EndOfStream() {
  return vt::Guarded([&]() -> HRESULT {
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    return m_pRenderer->EndOfStream();
  });
}

HRESULT CRendererInputPin::BeginFlush() {
  return vt::Guarded([&]() -> HRESULT {
    // The base pin's result is ignored; the renderer's answer is the one returned.
    CBaseInputPin::BeginFlush();
    return m_pRenderer->BeginFlush();
  });
}

HRESULT CRendererInputPin::EndFlush() {
  return vt::Guarded([&]() -> HRESULT {
    m_pRenderer->EndFlush();
    return CBaseInputPin::EndFlush();
  });
}

HRESULT CRendererInputPin::QueryId(LPWSTR* id) {
  if (!id) return E_POINTER;
  *id = static_cast<LPWSTR>(CoTaskMemAlloc(3 * sizeof(WCHAR)));
  if (!*id) return E_OUTOFMEMORY;
  std::memcpy(*id, u"In", 3 * sizeof(WCHAR));
  return S_OK;
}
