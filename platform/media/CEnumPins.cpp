/*
 * Implements the pin and media type enumerators over snapshots taken at construction. The pin
 * enumerator holds a reference on each pin it copied and drops them in its destructor. The type
 * enumerator copies up to kMaxTypes types. Next, Skip, Reset and Clone all move or copy one
 * cursor, m_position, which never passes the end of the snapshot. Reference counts start at 1, so
 * whoever creates an enumerator owns it.
 */
#include "CEnumPins.h"

#include <new>

#include "CBaseFilter.h"

namespace {

/// Upper bound on the types a pin may propose, against a pin that never ends its list.
constexpr int kMaxTypes = 256;

// Shared QueryInterface for both enumerators: IUnknown and the one enumerator interface are
// answered with self and an added reference.
template <class T>
HRESULT Query(T* self, REFIID riid, REFIID own, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == own) {
    *object = self;
    self->AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

}  // namespace

CEnumPins::CEnumPins(CBaseFilter* filter) {
  // The filter lock keeps the pin count and the pins consistent while they are copied.
  CAutoLock lock(filter->FilterLock());
  const int n = filter->GetPinCount();
  for (int i = 0; i < n; ++i) {
    // Null pins are skipped, so the snapshot can be shorter than GetPinCount.
    if (CBasePin* pin = filter->GetPin(i)) {
      m_pins.push_back(pin);
      pin->AddRef();
    }
  }
}

CEnumPins::~CEnumPins() {
  for (IPin* p : m_pins) p->Release();
}

HRESULT CEnumPins::QueryInterface(REFIID riid, void** object) { return Query(this, riid, IID_IEnumPins, object); }
ULONG CEnumPins::AddRef() { return ++m_refs; }
ULONG CEnumPins::Release() {
  const ULONG n = --m_refs;
  if (n == 0) delete this;
  return n;
}

HRESULT CEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched) {
  if (!pins) return E_POINTER;
  // fetched may be null only when a single item is asked for.
  if (count != 1 && !fetched) return E_INVALIDARG;
  ULONG n = 0;
  while (n < count && m_position < m_pins.size()) {
    pins[n] = m_pins[m_position++];
    pins[n]->AddRef();
    ++n;
  }
  if (fetched) *fetched = n;
  // With 3 asked for and 2 left, n is 2, fetched gets 2 and the result is S_FALSE.
  return n == count ? S_OK : S_FALSE;
}

HRESULT CEnumPins::Skip(ULONG count) {
  // m_position never exceeds the size, so this subtraction cannot wrap.
  const size_t left = m_pins.size() - m_position;
  if (count > left) {
    m_position = m_pins.size();
    return S_FALSE;
  }
  m_position += count;
  return S_OK;
}

HRESULT CEnumPins::Reset() {
  m_position = 0;
  return S_OK;
}

HRESULT CEnumPins::Clone(IEnumPins** copy) {
  if (!copy) return E_POINTER;
  // The snapshot is copied and each pin gets another reference, so each enumerator releases only
  // its own.
  auto* c = new (std::nothrow) CEnumPins();
  if (!c) return E_OUTOFMEMORY;
  c->m_pins = m_pins;
  for (IPin* p : c->m_pins) p->AddRef();
  c->m_position = m_position;
  *copy = c;
  return S_OK;
}

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin) {
  for (int i = 0; i < kMaxTypes; ++i) {
    CMediaType mt;
    // The list ends at the first result that is not S_OK, whether S_FALSE or an error.
    if (pin->GetMediaType(i, &mt) != S_OK) break;
    m_types.push_back(mt);
  }
}

HRESULT CEnumMediaTypes::QueryInterface(REFIID riid, void** object) {
  return Query(this, riid, IID_IEnumMediaTypes, object);
}
ULONG CEnumMediaTypes::AddRef() { return ++m_refs; }
ULONG CEnumMediaTypes::Release() {
  const ULONG n = --m_refs;
  if (n == 0) delete this;
  return n;
}

HRESULT CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
  if (!types) return E_POINTER;
  if (count != 1 && !fetched) return E_INVALIDARG;
  ULONG n = 0;
  while (n < count && m_position < m_types.size()) {
    types[n] = CreateMediaType(&m_types[m_position]);
    // A failed copy stops the loop without advancing the cursor, so a later Next offers that type
    // again.
    if (!types[n]) break;
    ++m_position;
    ++n;
  }
  if (fetched) *fetched = n;
  return n == count ? S_OK : S_FALSE;
}

HRESULT CEnumMediaTypes::Skip(ULONG count) {
  const size_t left = m_types.size() - m_position;
  if (count > left) {
    m_position = m_types.size();
    return S_FALSE;
  }
  m_position += count;
  return S_OK;
}

HRESULT CEnumMediaTypes::Reset() {
  m_position = 0;
  return S_OK;
}

HRESULT CEnumMediaTypes::Clone(IEnumMediaTypes** copy) {
  if (!copy) return E_POINTER;
  auto* c = new (std::nothrow) CEnumMediaTypes();
  if (!c) return E_OUTOFMEMORY;
  // Copying the vector deep-copies each CMediaType through its copy constructor.
  c->m_types = m_types;
  c->m_position = m_position;
  *copy = c;
  return S_OK;
}
