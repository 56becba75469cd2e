/*
 * Makes objects of one template-table entry and keeps a module-wide lock count in a static counter
 * that every factory shares. CreateInstance builds the object through the entry's creation
 * function. It then wraps the interface query in one temporary non-delegating reference, so the
 * caller ends up holding only what the query handed out.
 */
#include "CClassFactory.h"

std::atomic<LONG> CClassFactory::m_cLocked{0};

CClassFactory::CClassFactory(const CFactoryTemplate* entry) : CBaseObject("class factory"), m_pTemplate(entry) {}

HRESULT CClassFactory::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IClassFactory) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CClassFactory::AddRef() { return static_cast<ULONG>(++m_cRef); }

ULONG CClassFactory::Release() {
  // m_cRef starts at 0, so the AddRef in QueryInterface gives the first owner a count of 1.
  const LONG n = --m_cRef;
  if (n == 0) delete this;
  return static_cast<ULONG>(n);
}

HRESULT CClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // An aggregating caller must ask for IUnknown.
  if (outer && riid != IID_IUnknown) return E_NOINTERFACE;
  return vt::Guarded([&]() -> HRESULT {
    HRESULT hr = S_OK;
    CUnknown* created = m_pTemplate->CreateInstance(outer, &hr);
    // A null object with a success code is still reported, as E_OUTOFMEMORY.
    if (!created) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    if (FAILED(hr)) {
      delete created;
      return hr;
    }
    // The temporary reference keeps the object alive during the query, and the release after it
    // balances that reference.
    created->NonDelegatingAddRef();
    hr = created->NonDelegatingQueryInterface(riid, object);
    created->NonDelegatingRelease();
    return hr;
  });
}

HRESULT CClassFactory::LockServer(BOOL lock) {
  // Unlocks are not floored, so more unlocks than locks drive Locks() below zero.
  if (lock)
    ++m_cLocked;
  else
    --m_cLocked;
  return S_OK;
}

LONG CClassFactory::Locks() { return m_cLocked.load(); }
