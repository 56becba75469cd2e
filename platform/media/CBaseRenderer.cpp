#include "CBaseRenderer.h"

#include <algorithm>
#include <chrono>
#include <new>

CBaseRenderer::CBaseRenderer(REFCLSID clsid, const char* objectName, IUnknown* outer, HRESULT* phr)
    : CBaseFilter(objectName, outer, &m_InterfaceLock, clsid, phr) {
  m_pInputPin = new (std::nothrow) CRendererInputPin(this, phr, u"In");
  if (!m_pInputPin && phr) *phr = E_OUTOFMEMORY;
}

CBaseRenderer::~CBaseRenderer() {
  delete m_pInputPin;
  if (m_pRenderClock) m_pRenderClock->Release();
}

HRESULT CBaseRenderer::SetSyncSource(IReferenceClock* clock) {
  CAutoLock lock(&m_InterfaceLock);
  const HRESULT hr = CBaseFilter::SetSyncSource(clock);
  if (FAILED(hr)) return hr;
  std::lock_guard<std::mutex> guard(m_RendererLock);
  if (clock) clock->AddRef();
  if (m_pRenderClock) m_pRenderClock->Release();
  m_pRenderClock = clock;
  Wake();
  return S_OK;
}

void CBaseRenderer::Wake() {
  ++m_wakeCount;
  m_StateChanged.notify_all();
}

bool CBaseRenderer::WaitForStreamTime(std::unique_lock<std::mutex>& guard, REFERENCE_TIME t) {
  if (!m_bWaitForClock || !m_pRenderClock) return true;
  REFERENCE_TIME now = 0;
  if (FAILED(m_pRenderClock->GetTime(&now))) return true;
  const REFERENCE_TIME due = m_tStart > INT64_MAX - t ? INT64_MAX : m_tStart + t;
  if (now >= due) return true;
  // A clock that is not the steady clock (a sound device's) may run at another pace: wait
  // at most a tenth of a second before looking at it again.
  const REFERENCE_TIME wait = std::min<REFERENCE_TIME>(due - now, 1000000);
  const uint64_t seen = m_wakeCount;
  m_StateChanged.wait_for(guard, std::chrono::microseconds((wait + 9) / 10), [&] { return m_wakeCount != seen; });
  return false;
}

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
      Wake();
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
      m_tLastStop = 0;
      // Without a connection nothing will arrive: the pause is complete at once.
      m_bReady = !(m_pInputPin && m_pInputPin->IsConnected());
    }
    m_State = State_Paused;
    Wake();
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
    Wake();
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
  REFERENCE_TIME start = 0, stop = 0;
  const bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
  std::unique_lock<std::mutex> guard(m_RendererLock);
  if (m_bEOS) return VFW_E_SAMPLE_REJECTED_EOS;
  for (;;) {
    if (m_bFlushing) return S_FALSE;
    if (m_State == State_Stopped) return VFW_E_WRONG_STATE;
    if (m_State == State_Paused) {
      if (!m_bReady) {
        // The first sample is shown before the pause counts as complete.
        guard.unlock();
        OnReceiveFirstSample(sample);
        guard.lock();
        if (m_State == State_Paused && !m_bFlushing) m_bReady = true;
        m_StateChanged.notify_all();
        continue;  // the state may have changed meanwhile
      }
      // Held until the graph runs (or a flush or stop lets it go).
      const uint64_t seen = m_wakeCount;
      m_StateChanged.wait(guard, [&] { return m_wakeCount != seen; });
      continue;
    }
    if (!timed || WaitForStreamTime(guard, start)) break;
  }
  if (timed) m_tLastStop = stop;
  // The renderer has a sample to show: a pause from here holds it and completes at once
  // (it must not show the next one ahead of its time).
  m_bReady = true;
  guard.unlock();
  return DoRenderSample(sample);
}

HRESULT CBaseRenderer::EndOfStream() {
  std::unique_lock<std::mutex> guard(m_RendererLock);
  if (m_State == State_Stopped) return VFW_E_WRONG_STATE;
  if (m_bEOS) return S_OK;  // one end per run
  // A renderer that presents in real time ends when its last sample has been shown for its time.
  while (m_State == State_Running && !m_bFlushing && !WaitForStreamTime(guard, m_tLastStop)) {
  }
  if (m_bFlushing || m_State == State_Stopped) return S_OK;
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
  Wake();
  return S_OK;
}

HRESULT CBaseRenderer::EndFlush() {
  std::lock_guard<std::mutex> guard(m_RendererLock);
  m_bFlushing = false;
  m_bEOS = false;
  m_bCompleteSent = false;
  m_bReady = false;
  m_tLastStop = 0;
  return S_OK;
}
