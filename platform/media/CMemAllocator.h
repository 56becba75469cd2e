#pragma once
// The standard allocator: one aligned block holding every buffer, zeroed when it is made.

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
  /// The block as the C library gave it, and its first aligned byte.
  void* m_pBlock = nullptr;
  BYTE* m_pBuffer = nullptr;
};
