#pragma once
// The field generator of the interlaced route: each bottom-up 24-bit RGB frame becomes
// its two fields, half as high, delivered one after the other at twice the frame rate,
// the field that comes first in time (by the field order) first.

#include "CTransformFilter.h"
#include "SystemFilters.h"

class CFieldGenerator : public CTransformFilter, public ITarvelleGenerator {
 public:
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);
  explicit CFieldGenerator(IUnknown* outer);
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  HRESULT CheckInputType(const CMediaType* type) override;
  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT Receive(IMediaSample* sample) override;

  HRESULT GetFieldSettings(int* fieldOrder, int* reserved) override;
  HRESULT SetFieldSettings(int fieldOrder, int reserved) override;

 private:
  int m_fieldOrder = kTopFieldFirst;
};
