/*
 * Runs a filter's state changes over the pins that GetPinCount and GetPin give, under the shared
 * m_pLock, and ties it to a graph. Stop, Pause and Run walk the connected pins in order: Run from
 * Stopped goes through Pause first, so each pin is made Active before it is told to Run. The
 * reference clock is counted; the graph and its event sink are kept without references, and
 * NotifyEvent and ReconnectPin go through them.
 */
#include "CBaseFilter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CEnumPins.h"

CBaseFilter::CBaseFilter(const char* objectName, IUnknown* outer, CCritSec* lock, REFCLSID clsid, HRESULT* phr)
    : CUnknown(objectName, outer, phr), m_clsid(clsid), m_pLock(lock) {}

CBaseFilter::~CBaseFilter() {
  if (m_pClock) m_pClock->Release();
}

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IBaseFilter) return GetInterface(static_cast<IBaseFilter*>(this), object);
  if (riid == IID_IMediaFilter) return GetInterface(static_cast<IMediaFilter*>(this), object);
  if (riid == IID_IPersist) return GetInterface(static_cast<IPersist*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(riid, object);
}

HRESULT CBaseFilter::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = m_clsid;
  return S_OK;
}

// Every connected pin is made inactive even after a failure; the first failure is returned, and
// the state becomes Stopped regardless.
HRESULT CBaseFilter::Stop() {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(m_pLock);
    HRESULT result = S_OK;
    if (m_State != State_Stopped) {
      const int n = GetPinCount();
      for (int i = 0; i < n; ++i) {
        CBasePin* pin = GetPin(i);
        if (pin && pin->IsConnected()) {
          const HRESULT hr = pin->Inactive();
          if (FAILED(hr) && SUCCEEDED(result)) result = hr;
        }
      }
    }
    m_State = State_Stopped;
    return result;
  });
}

HRESULT CBaseFilter::Pause() {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(m_pLock);
    // Pins are activated only when leaving Stopped; from Running this only changes the state. On a
    // pin failure the state stays as it was.
    if (m_State == State_Stopped) {
      const int n = GetPinCount();
      for (int i = 0; i < n; ++i) {
        CBasePin* pin = GetPin(i);
        if (pin && pin->IsConnected()) {
          const HRESULT hr = pin->Active();
          if (FAILED(hr)) return hr;
        }
      }
    }
    m_State = State_Paused;
    return S_OK;
  });
}

HRESULT CBaseFilter::Run(REFERENCE_TIME start) {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(m_pLock);
    // The start time is stored before any pin runs, even if a pin then fails.
    m_tStart = start;
    if (m_State == State_Stopped) {
      const HRESULT hr = Pause();
      if (FAILED(hr)) return hr;
    }
    // A Run while already running only updates m_tStart; the pins are not run again.
    if (m_State != State_Running) {
      const int n = GetPinCount();
      for (int i = 0; i < n; ++i) {
        CBasePin* pin = GetPin(i);
        if (pin && pin->IsConnected()) {
          const HRESULT hr = pin->Run(start);
          if (FAILED(hr)) return hr;
        }
      }
    }
    m_State = State_Running;
    return S_OK;
  });
}

HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  *state = m_State;
  return S_OK;
}

HRESULT CBaseFilter::SetSyncSource(IReferenceClock* clock) {
  CAutoLock lock(m_pLock);
  // The new clock is counted before the old is released, so passing the current clock again keeps
  // it alive.
  if (clock) clock->AddRef();
  if (m_pClock) m_pClock->Release();
  m_pClock = clock;
  return S_OK;
}

HRESULT CBaseFilter::GetSyncSource(IReferenceClock** clock) {
  if (!clock) return E_POINTER;
  CAutoLock lock(m_pLock);
  *clock = m_pClock;
  if (m_pClock) m_pClock->AddRef();
  return S_OK;
}

HRESULT CBaseFilter::EnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  *pins = nullptr;
  return vt::Guarded([&]() -> HRESULT {
    *pins = new CEnumPins(this);
    return S_OK;
  });
}

HRESULT CBaseFilter::FindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  *pin = nullptr;
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(m_pLock);
    // The first pin whose name matches exactly is returned, with a reference the caller owns.
    const std::u16string wanted = vt::WideString(id);
    const int n = GetPinCount();
    for (int i = 0; i < n; ++i) {
      CBasePin* p = GetPin(i);
      if (p && p->Name() == wanted) {
        *pin = p;
        p->AddRef();
        return S_OK;
      }
    }
    return VFW_E_NOT_FOUND;
  });
}

HRESULT CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  // At most MAX_FILTER_NAME - 1 characters are copied so the terminator fits: a 200-character name
  // with a limit of 128 gives 127 characters and a 0.
  const size_t n = std::min(m_pName.size(), size_t(MAX_FILTER_NAME - 1));
  std::memcpy(info->achName, m_pName.data(), n * sizeof(WCHAR));
  info->achName[n] = 0;
  // The caller gets a counted reference although the filter holds none.
  info->pGraph = m_pGraph;
  if (m_pGraph) m_pGraph->AddRef();
  return S_OK;
}

HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  return vt::Guarded([&]() -> HRESULT { return JoinGraph(graph, name); });
}

HRESULT CBaseFilter::JoinGraph(IFilterGraph* graph, LPCWSTR name) {
  CAutoLock lock(m_pLock);
  m_pGraph = graph;
  // Cleared first, so a graph without the sink interface, or leaving the graph, leaves no sink.
  m_pSink = nullptr;
  if (graph) {
    // Kept without a reference, like the graph pointer: the graph outlives its filters' use.
    IMediaEventSink* sink = nullptr;
    if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink))) && sink) {
      m_pSink = sink;
      sink->Release();
    }
    m_pName = vt::WideString(name);
  } else {
    // Leaving the graph (graph null) also drops the name.
    m_pName.clear();
  }
  return S_OK;
}

HRESULT CBaseFilter::QueryVendorInfo(LPWSTR* info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  return E_NOTIMPL;
}

HRESULT CBaseFilter::NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2) {
  IMediaEventSink* sink = m_pSink;
  if (!sink) return E_NOTIMPL;
  // EC_COMPLETE names its renderer when the sender did not.
  if (code == EC_COMPLETE && param2 == 0) param2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
  return sink->Notify(code, param1, param2);
}

HRESULT CBaseFilter::ReconnectPin(IPin* pin, const AM_MEDIA_TYPE* type) {
  if (!pin) return E_POINTER;
  IFilterGraph* graph = m_pGraph;
  if (!graph) return E_NOINTERFACE;
  vt::ComPtr<IFilterGraph2> graph2;
  // Only IFilterGraph2 passes the media type; plain Reconnect drops it.
  if (SUCCEEDED(graph->QueryInterface(IID_IFilterGraph2, graph2.putVoid())) && graph2)
    return graph2->ReconnectEx(pin, type);
  return graph->Reconnect(pin);
}
