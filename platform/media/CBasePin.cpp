/*
 * Implements the IPin side of a filter's pin: connection negotiation, pin queries and the hooks
 * derived pins override. Connect runs AgreeMediaType, which tries a fully specified type directly
 * or else the types each pin enumerates, in turn, through TryMediaTypes. Each candidate goes
 * through AttemptConnection: CheckConnect, CheckMediaType, SetMediaType, the peer's
 * ReceiveConnection and CompleteConnect, with BreakConnect undoing any step that fails.
 * ReceiveConnection is the peer's half of the same steps. Reference counts go to the owning
 * filter, and m_Connected holds one reference for as long as a connection lasts.
 */
#include "CBasePin.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CBaseFilter.h"
#include "CEnumPins.h"

CBasePin::CBasePin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name,
                   PIN_DIRECTION direction)
    : CUnknown(objectName, nullptr, phr), m_pName(vt::WideString(name)), m_dir(direction), m_pLock(lock),
      m_pFilter(filter) {}

CBasePin::~CBasePin() {
  // A pin leaves with its filter; a connection still held would keep a dangling peer.
  if (m_Connected) m_Connected->Release();
}

HRESULT CBasePin::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IPin) return GetInterface(static_cast<IPin*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(riid, object);
}

// Forwarding to the filter means a reference to a pin keeps the whole filter alive, and the pin is
// never freed on its own.
ULONG CBasePin::NonDelegatingAddRef() { return m_pFilter->AddRef(); }
ULONG CBasePin::NonDelegatingRelease() { return m_pFilter->Release(); }

bool CBasePin::IsStopped() const { return m_pFilter->IsStopped(); }

HRESULT CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
  if (!receivePin) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(m_pLock);
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    // A running or paused filter refuses a connection unless m_bCanReconnectWhenActive is set.
    if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;
    CMediaType partial;
    if (type) partial = *type;
    const HRESULT hr = AgreeMediaType(receivePin, &partial);
    if (FAILED(hr)) {
      // Leave no half connection behind.
      if (m_Connected) {
        m_Connected->Release();
        m_Connected = nullptr;
      }
      return hr;
    }
    return S_OK;
  });
}

HRESULT CBasePin::AgreeMediaType(IPin* receivePin, const CMediaType* type) {
  // A fully specified type is tried alone, with no enumeration.
  if (type && !type->IsPartiallySpecified()) return AttemptConnection(receivePin, type);
  HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
  for (int pass = 0; pass < 2; ++pass) {
    // The other pin's types first, unless this pin prefers its own.
    const bool mine = (pass == 0) == m_bTryMyTypesFirst;
    vt::ComPtr<IEnumMediaTypes> types;
    const HRESULT hr = mine ? EnumMediaTypes(types.put()) : receivePin->EnumMediaTypes(types.put());
    if (FAILED(hr) || !types) continue;
    const HRESULT tried = TryMediaTypes(receivePin, type, types.get());
    if (SUCCEEDED(tried)) return S_OK;
    // A specific failure replaces the generic VFW_E_NO_ACCEPTABLE_TYPES, and one from the second
    // pass overwrites one from the first.
    if (tried != VFW_E_NO_ACCEPTABLE_TYPES) failure = tried;
  }
  return failure;
}

HRESULT CBasePin::TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types) {
  HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
  for (;;) {
    AM_MEDIA_TYPE* raw = nullptr;
    ULONG fetched = 0;
    // The loop ends at the end of the list or on any error from Next; each fetched type is freed
    // once copied.
    if (types->Next(1, &raw, &fetched) != S_OK || fetched != 1 || !raw) break;
    CMediaType candidate(*raw);
    DeleteMediaType(raw);
    if (partial && !partial->MatchesPartial(&candidate)) continue;
    const HRESULT hr = AttemptConnection(receivePin, &candidate);
    if (SUCCEEDED(hr)) return S_OK;
    // Plain refusals keep the generic failure; any other error is reported, the last one seen
    // winning.
    if (hr != E_FAIL && hr != E_INVALIDARG && hr != VFW_E_TYPE_NOT_ACCEPTED) failure = hr;
  }
  return failure;
}

HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* type) {
  HRESULT hr = CheckConnect(receivePin);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  hr = CheckMediaType(type);
  // Only S_OK accepts: S_FALSE becomes VFW_E_TYPE_NOT_ACCEPTED, while a failure code passes
  // through.
  if (hr != S_OK) {
    BreakConnect();
    return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
  }
  // The connection is recorded, with its own reference, before SetMediaType, ReceiveConnection and
  // CompleteConnect run, and dropped again if any of them fails.
  m_Connected = receivePin;
  m_Connected->AddRef();
  hr = SetMediaType(type);
  if (SUCCEEDED(hr)) {
    hr = receivePin->ReceiveConnection(this, type);
    if (SUCCEEDED(hr)) {
      hr = CompleteConnect(receivePin);
      if (SUCCEEDED(hr)) return S_OK;
      // The peer already accepted, so it is told to disconnect and neither side stays half
      // connected.
      receivePin->Disconnect();
    }
  }
  m_Connected->Release();
  m_Connected = nullptr;
  BreakConnect();
  return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (!connector || !type) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(m_pLock);
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckConnect(connector);
    if (FAILED(hr)) {
      BreakConnect();
      return hr;
    }
    CMediaType mt(*type);
    hr = CheckMediaType(&mt);
    if (hr != S_OK) {
      BreakConnect();
      // Unlike AttemptConnection, every result other than S_OK, failures included, becomes
      // VFW_E_TYPE_NOT_ACCEPTED.
      return VFW_E_TYPE_NOT_ACCEPTED;
    }
    m_Connected = connector;
    m_Connected->AddRef();
    hr = SetMediaType(&mt);
    if (SUCCEEDED(hr)) {
      hr = CompleteConnect(connector);
      if (SUCCEEDED(hr)) return S_OK;
    }
    m_Connected->Release();
    m_Connected = nullptr;
    BreakConnect();
    return hr;
  });
}

HRESULT CBasePin::Disconnect() {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(m_pLock);
    // Disconnect requires a stopped filter; DisconnectInternal itself has no such check.
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    return DisconnectInternal();
  });
}

HRESULT CBasePin::DisconnectInternal() {
  // S_FALSE when nothing is connected; if BreakConnect fails, the connection and its reference
  // stay.
  if (!m_Connected) return S_FALSE;
  const HRESULT hr = BreakConnect();
  if (FAILED(hr)) return hr;
  m_Connected->Release();
  m_Connected = nullptr;
  return S_OK;
}

HRESULT CBasePin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  CAutoLock lock(m_pLock);
  *pin = m_Connected;
  // The out pointer is null when not connected; otherwise the caller receives its own reference.
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  m_Connected->AddRef();
  return S_OK;
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (!m_Connected) {
    // A zeroed type gives the caller nothing to free when there is no connection.
    std::memset(type, 0, sizeof *type);
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(type, &m_mt);
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  info->pFilter = m_pFilter;
  // The caller receives a reference to the filter and must release it.
  m_pFilter->AddRef();
  info->dir = m_dir;
  // At most MAX_PIN_NAME - 1 characters are copied to leave room for the terminator, so a name of
  // exactly MAX_PIN_NAME characters loses its last one.
  const size_t n = std::min(m_pName.size(), size_t(MAX_PIN_NAME - 1));
  std::memcpy(info->achName, m_pName.data(), n * sizeof(WCHAR));
  info->achName[n] = 0;
  return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* direction) {
  if (!direction) return E_POINTER;
  *direction = m_dir;
  return S_OK;
}

HRESULT CBasePin::QueryId(LPWSTR* id) {
  if (!id) return E_POINTER;
  *id = static_cast<LPWSTR>(CoTaskMemAlloc((m_pName.size() + 1) * sizeof(WCHAR)));
  if (!*id) return E_OUTOFMEMORY;
  std::memcpy(*id, m_pName.c_str(), (m_pName.size() + 1) * sizeof(WCHAR));
  return S_OK;
}

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    CMediaType mt(*type);
    const HRESULT hr = CheckMediaType(&mt);
    // Every refusal, errors included, is reported as S_FALSE.
    return hr == S_OK ? S_OK : S_FALSE;
  });
}

HRESULT CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (!types) return E_POINTER;
  *types = nullptr;
  return vt::Guarded([&]() -> HRESULT {
    *types = new CEnumMediaTypes(this);
    return S_OK;
  });
}

HRESULT CBasePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

// By default the end of stream is accepted and ignored.
HRESULT CBasePin::EndOfStream() { return S_OK; }

HRESULT CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  // The segment is only stored, for CurrentStartTime, CurrentStopTime and CurrentRate.
  m_tStart = start;
  m_tStop = stop;
  m_dRate = rate;
  return S_OK;
}

HRESULT CBasePin::SetMediaType(const CMediaType* type) { return m_mt.Set(*type); }

HRESULT CBasePin::CheckConnect(IPin* pin) {
  PIN_DIRECTION other;
  const HRESULT hr = pin->QueryDirection(&other);
  if (FAILED(hr)) return hr;
  // Two pins of the same direction are refused, so an output pin can connect only to an input pin.
  return other == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::BreakConnect() { return S_OK; }
HRESULT CBasePin::CompleteConnect(IPin*) { return S_OK; }
// The base pin prefers no types: a negative position is an error, and any other position is past
// the end.
HRESULT CBasePin::GetMediaType(int position, CMediaType*) { return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS; }
HRESULT CBasePin::Active() { return S_OK; }
HRESULT CBasePin::Inactive() {
  m_bRunTimeError = false;
  return S_OK;
}
HRESULT CBasePin::Run(REFERENCE_TIME) { return S_OK; }
