/*
 * Implements the module-wide live object count and the non-delegating IUnknown of CUnknown. Each
 * object's count starts at zero, AddRef and Release change it atomically, and the Release that
 * brings it to zero deletes the object.
 */
#include "CUnknown.h"

std::atomic<LONG> CBaseObject::m_cObjects{0};

// Every construction raises the shared count and every destruction lowers it, which
// DllCanUnloadNow reads.
CBaseObject::CBaseObject(const char*) { ++m_cObjects; }
CBaseObject::~CBaseObject() { --m_cObjects; }
LONG CBaseObject::ObjectsActive() { return m_cObjects.load(); }

CUnknown::CUnknown(const char* name, IUnknown* outer, HRESULT*)
    : CBaseObject(name), m_pUnknown(outer ? outer : static_cast<IUnknown*>(&m_inner)) {}

CUnknown::~CUnknown() = default;

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  // Only IID_IUnknown is answered here, with the inner IUnknown rather than the owner.
  if (riid == IID_IUnknown) return GetInterface(&m_inner, object);
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef() { return static_cast<ULONG>(++m_cRef); }

ULONG CUnknown::NonDelegatingRelease() {
  const LONG n = --m_cRef;
  if (n == 0) {
    // Guard against the destructor's own AddRef/Release pairs deleting twice.
    m_cRef = 1;
    delete this;
    return 0;
  }
  return static_cast<ULONG>(n);
}

HRESULT GetInterface(IUnknown* p, void** object) {
  if (!object) return E_POINTER;
  *object = p;
  p->AddRef();
  return S_OK;
}
