/*
 * Turns the pin and filter enumerations into vectors of reference-holding pointers and answers a
 * pin's direction, peer, owner and media type, giving empty or null results on failure rather than
 * errors. The filtered PinsOf builds on the plain one through DirectionIs and PeerOf, and
 * StreamType falls back on ProposedTypes. A reference-counted enumerator hands out a fixed list of
 * filters.
 */
#include "GraphUtil.h"

#include <atomic>
#include <new>

namespace vt {

std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter) {
  std::vector<ComPtr<IPin>> pins;
  ComPtr<IEnumPins> e;
  if (!filter || FAILED(filter->EnumPins(e.put())) || !e) return pins;
  for (;;) {
    IPin* pin = nullptr;
    ULONG n = 0;
    // Any result but S_OK ends the list, and Adopt takes the reference that Next handed out.
    if (e->Next(1, &pin, &n) != S_OK || n != 1 || !pin) break;
    pins.push_back(ComPtr<IPin>::Adopt(pin));
  }
  return pins;
}

std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter, PIN_DIRECTION direction, bool connected) {
  std::vector<ComPtr<IPin>> pins;
  for (auto& p : PinsOf(filter))
    if (DirectionIs(p.get(), direction) && static_cast<bool>(PeerOf(p.get())) == connected) pins.push_back(p);
  return pins;
}

ComPtr<IBaseFilter> FilterOf(IPin* pin) {
  PIN_INFO info{};
  if (!pin || FAILED(pin->QueryPinInfo(&info))) return {};
  // QueryPinInfo returns pFilter with a reference, which Adopt takes over.
  return ComPtr<IBaseFilter>::Adopt(info.pFilter);
}

ComPtr<IPin> PeerOf(IPin* pin) {
  IPin* peer = nullptr;
  if (!pin || FAILED(pin->ConnectedTo(&peer))) return {};
  return ComPtr<IPin>::Adopt(peer);
}

bool DirectionIs(IPin* pin, PIN_DIRECTION direction) {
  PIN_DIRECTION d;
  return pin && SUCCEEDED(pin->QueryDirection(&d)) && d == direction;
}

std::vector<CMediaType> ProposedTypes(IPin* pin) {
  std::vector<CMediaType> types;
  ComPtr<IEnumMediaTypes> e;
  if (!pin || FAILED(pin->EnumMediaTypes(e.put())) || !e) return types;
  // There are at most 256 types, so an enumerator that never ends cannot hold the loop.
  for (int i = 0; i < 256; ++i) {
    AM_MEDIA_TYPE* mt = nullptr;
    ULONG n = 0;
    if (e->Next(1, &mt, &n) != S_OK || n != 1 || !mt) break;
    types.emplace_back(*mt);
    // The enumerator's allocation is freed once it has been copied.
    DeleteMediaType(mt);
  }
  return types;
}

CMediaType StreamType(IPin* pin) {
  AM_MEDIA_TYPE mt{};
  // Only S_OK counts, so an unconnected pin falls through to its first proposed type.
  if (pin && pin->ConnectionMediaType(&mt) == S_OK) {
    CMediaType type(mt);
    FreeMediaType(mt);
    return type;
  }
  std::vector<CMediaType> types = ProposedTypes(pin);
  return types.empty() ? CMediaType() : types.front();
}

CLSID ClassOf(IBaseFilter* filter) {
  CLSID clsid = GUID_NULL;
  if (filter) filter->GetClassID(&clsid);
  return clsid;
}

namespace {

class CEnumFilters final : public IEnumFilters {
 public:
  explicit CEnumFilters(const std::vector<IBaseFilter*>& filters) : m_filters(filters) {
    // Each filter holds a reference for the life of the snapshot, and the destructor gives it
    // back.
    for (IBaseFilter* f : m_filters) f->AddRef();
  }
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IEnumFilters) {
      *object = static_cast<IEnumFilters*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
  }
  HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) override {
    if (!filters) return E_POINTER;
    if (count != 1 && !fetched) return E_INVALIDARG;
    ULONG n = 0;
    while (n < count && m_position < m_filters.size()) {
      filters[n] = m_filters[m_position++];
      filters[n]->AddRef();
      ++n;
    }
    if (fetched) *fetched = n;
    // When 3 are asked for with 2 left, the 2 are handed out, each with a reference, and the
    // result is S_FALSE.
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    const size_t left = m_filters.size() - m_position;
    m_position += count > left ? left : count;
    return count > left ? S_FALSE : S_OK;
  }
  HRESULT Reset() override {
    m_position = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumFilters** copy) override {
    if (!copy) return E_POINTER;
    auto* c = new (std::nothrow) CEnumFilters(m_filters);
    if (!c) return E_OUTOFMEMORY;
    c->m_position = m_position;
    *copy = c;
    return S_OK;
  }

 private:
  // The destructor is private, so only Release at the last reference deletes.
  ~CEnumFilters() {
    for (IBaseFilter* f : m_filters) f->Release();
  }
  std::atomic<ULONG> m_refs{1};
  std::vector<IBaseFilter*> m_filters;
  size_t m_position = 0;
};

}  // namespace

HRESULT CreateFilterEnumerator(const std::vector<IBaseFilter*>& filters, IEnumFilters** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CEnumFilters(filters);
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace vt
