#include "CBaseRenderer.h"

#include <chrono>
#include <new>

CBaseRenderer::CBaseRenderer(REFCLSID clsid, const char* objectName, IUnknown* outer, HRESULT* phr)
    : CBaseFilter(objectName, outer, &m_InterfaceLock, clsid, phr) {
  m_pInputPin = new (std::nothrow) CRendererInputPin(this, phr, u"In");
  if (!m_pInputPin && phr) *phr = E_OUTOFMEMORY;
}

CBaseRenderer::~CBaseRenderer() { delete m_pInputPin; }

HRESULT CBaseRenderer::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IAMFilterMiscFlags) return GetInterface(static_cast<IAMFilterMiscFlags*>(this), object);
  return CBaseFilter::NonDelegatingQueryInterface(riid, object);
}

int CBaseRenderer::GetPinCount() { return m_pInputPin ? 1 : 0; }

CBasePin* CBaseRenderer::GetPin(int n) { return n == 0 ? m_pInputPin : nullptr; }

HRESULT CBaseRenderer::SetMediaType(const CMediaType*) { return S_OK; }
HRESULT CBaseRenderer::CompleteConnect(IPin*) { return S_OK; }
HRESULT CBaseRenderer::BreakConnect() { return S_OK; }

void CBaseRenderer::SendCompleteIfDue() {
  if (m_bEOS && !m_bCompleteSent && m_State == State_Running) {
    m_bCompleteSent = true;
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
  }
}

HRESULT CBaseRenderer::Stop() {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_InterfaceLock);
    {
      std::lock_guard<std::mutex> guard(m_RendererLock);
      if (m_State == State_Stopped) return S_OK;
      m_State = State_Stopped;
      m_bEOS = false;
      m_bCompleteSent = false;
      m_bReady = false;
      m_StateChanged.notify_all();
    }
    // The pin's decommit releases an upstream thread waiting for a buffer.
    if (m_pInputPin && m_pInputPin->IsConnected()) m_pInputPin->Inactive();
    if (m_bStreaming) {
      m_bStreaming = false;
      OnStopStreaming();
    }
    return S_OK;
  });
}

HRESULT CBaseRenderer::Pause() {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_InterfaceLock);
    const FILTER_STATE old = m_State;
    if (old == State_Paused) return S_OK;
    if (old == State_Stopped) {
      if (m_pInputPin && m_pInputPin->IsConnected()) {
        const HRESULT hr = m_pInputPin->Active();
        if (FAILED(hr)) return hr;
        m_bStreaming = true;
        OnStartStreaming();
      }
    }
    std::lock_guard<std::mutex> guard(m_RendererLock);
    if (old == State_Stopped) {
      m_bEOS = false;
      m_bCompleteSent = false;
      // Without a connection nothing will arrive: the pause is complete at once.
      m_bReady = !(m_pInputPin && m_pInputPin->IsConnected());
    }
    m_State = State_Paused;
    m_StateChanged.notify_all();
    return (m_bReady || m_bEOS) ? S_OK : S_FALSE;
  });
}

HRESULT CBaseRenderer::Run(REFERENCE_TIME start) {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_InterfaceLock);
    if (m_State == State_Stopped) {
      const HRESULT hr = Pause();
      if (FAILED(hr)) return hr;
    }
    std::lock_guard<std::mutex> guard(m_RendererLock);
    m_tStart = start;
    m_State = State_Running;
    // An unconnected renderer completes at once; a connected one when its stream ended.
    if (!(m_pInputPin && m_pInputPin->IsConnected())) m_bEOS = true;
    SendCompleteIfDue();
    m_StateChanged.notify_all();
    return S_OK;
  });
}

HRESULT CBaseRenderer::GetState(DWORD timeoutMs, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  std::unique_lock<std::mutex> guard(m_RendererLock);
  if (m_State == State_Paused && !m_bReady && !m_bEOS && timeoutMs > 0) {
    auto done = [&] { return m_State != State_Paused || m_bReady || m_bEOS; };
    if (timeoutMs == INFINITE)
      m_StateChanged.wait(guard, done);
    else
      m_StateChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), done);
  }
  *state = m_State;
  if (m_State == State_Paused && !m_bReady && !m_bEOS) return VFW_S_STATE_INTERMEDIATE;
  return S_OK;
}

HRESULT CBaseRenderer::Receive(IMediaSample* sample) {
  std::unique_lock<std::mutex> guard(m_RendererLock);
  if (m_bEOS) return VFW_E_SAMPLE_REJECTED_EOS;
  if (m_State == State_Paused) {
    // The first sample completes the pause; rendering waits for the run.
    m_bReady = true;
    m_StateChanged.notify_all();
    m_StateChanged.wait(guard, [&] { return m_State != State_Paused || m_bFlushing; });
  }
  if (m_State != State_Running || m_bFlushing) return m_bFlushing ? S_FALSE : VFW_E_WRONG_STATE;
  guard.unlock();
  return DoRenderSample(sample);
}

HRESULT CBaseRenderer::EndOfStream() {
  std::lock_guard<std::mutex> guard(m_RendererLock);
  if (m_State == State_Stopped) return VFW_E_WRONG_STATE;
  if (m_bEOS) return S_OK;  // one end per run
  const HRESULT hr = OnEndOfStream();
  m_bEOS = true;
  m_bReady = true;
  SendCompleteIfDue();
  m_StateChanged.notify_all();
  return hr;
}

HRESULT CBaseRenderer::BeginFlush() {
  std::lock_guard<std::mutex> guard(m_RendererLock);
  m_bFlushing = true;
  m_StateChanged.notify_all();
  return S_OK;
}

HRESULT CBaseRenderer::EndFlush() {
  std::lock_guard<std::mutex> guard(m_RendererLock);
  m_bFlushing = false;
  m_bEOS = false;
  m_bCompleteSent = false;
  m_bReady = false;
  return S_OK;
}
