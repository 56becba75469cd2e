#pragma once
// Reference counting and interface lookup for the objects of a module, with aggregation:
// an object's IUnknown methods go to its owner (the outer object when aggregated, else
// its own non-delegating implementation).

#include <atomic>
#include <exception>
#include <new>

#include "ComInterfaces.h"

struct INonDelegatingUnknown {
  virtual HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG NonDelegatingAddRef() = 0;
  virtual ULONG NonDelegatingRelease() = 0;

 protected:
  ~INonDelegatingUnknown() = default;
};

/// Counts the live objects of the module, for DllCanUnloadNow.
class CBaseObject {
 public:
  explicit CBaseObject(const char* name);
  CBaseObject(const CBaseObject&) = delete;
  CBaseObject& operator=(const CBaseObject&) = delete;
  virtual ~CBaseObject();
  static LONG ObjectsActive();

 private:
  static std::atomic<LONG> m_cObjects;
};

class CUnknown : public INonDelegatingUnknown, public CBaseObject {
 public:
  CUnknown(const char* name, IUnknown* outer, HRESULT* phr = nullptr);
  ~CUnknown() override;

  /// The object whose IUnknown methods this object uses.
  IUnknown* GetOwner() const { return m_pUnknown; }

  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;
  ULONG NonDelegatingAddRef() override;
  ULONG NonDelegatingRelease() override;

 protected:
  std::atomic<LONG> m_cRef{0};

 private:
  /// IUnknown over the non-delegating methods, the owner of a non-aggregated object.
  class Inner final : public IUnknown {
   public:
    explicit Inner(CUnknown* object) : m_object(object) {}
    HRESULT QueryInterface(REFIID riid, void** object) override { return m_object->NonDelegatingQueryInterface(riid, object); }
    ULONG AddRef() override { return m_object->NonDelegatingAddRef(); }
    ULONG Release() override { return m_object->NonDelegatingRelease(); }

   private:
    CUnknown* m_object;
  };
  Inner m_inner{this};
  IUnknown* m_pUnknown;
};

/// Stores p in *object with one added reference.
HRESULT GetInterface(IUnknown* p, void** object);

/// The three IUnknown methods of an interface a CUnknown-derived class implements.
#define DECLARE_IUNKNOWN                                                                                    \
  HRESULT QueryInterface(REFIID riid, void** object) override { return GetOwner()->QueryInterface(riid, object); } \
  ULONG AddRef() override { return GetOwner()->AddRef(); }                                                  \
  ULONG Release() override { return GetOwner()->Release(); }

namespace vt {

/// Runs body and turns an escaping exception into a result: E_OUTOFMEMORY for bad_alloc,
/// E_UNEXPECTED for anything else. Interface methods use it so nothing crosses a module.
template <class Body>
HRESULT Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace vt
