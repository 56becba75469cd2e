#pragma once
// Output pin of a CTransformFilter: connects only after the input pin and proposes the
// types the filter derives from the input.

#include "CBaseOutputPin.h"

class CTransformFilter;

class CTransformOutputPin : public CBaseOutputPin {
 public:
  CTransformOutputPin(const char* objectName, CTransformFilter* filter, HRESULT* phr, LPCWSTR name);

  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT QueryId(LPWSTR* id) override;

  const CMediaType& CurrentMediaType() const { return m_mt; }

 protected:
  CTransformFilter* m_pTransformFilter;
};
