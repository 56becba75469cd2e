#pragma once
// The class factory over one entry of a module's template table.

#include <atomic>

#include "CFactoryTemplate.h"

class CClassFactory final : public IClassFactory, public CBaseObject {
 public:
  explicit CClassFactory(const CFactoryTemplate* entry);
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
  HRESULT LockServer(BOOL lock) override;

  /// Module locks taken through LockServer.
  static LONG Locks();

 private:
  ~CClassFactory() override = default;
  std::atomic<LONG> m_cRef{0};
  const CFactoryTemplate* m_pTemplate;
  static std::atomic<LONG> m_cLocked;
};
