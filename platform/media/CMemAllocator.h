#pragma once
// The standard allocator: one aligned block holding every buffer.

#include "CBaseAllocator.h"

class CMemAllocator : public CBaseAllocator {
 public:
  CMemAllocator(const char* name, IUnknown* outer, HRESULT* phr);
  ~CMemAllocator() override;
  HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;

  /// A new allocator with one reference, or null.
  static CMemAllocator* Create();

 protected:
  HRESULT Alloc() override;
  void Free() override;

 private:
  BYTE* m_pBuffer = nullptr;
};
