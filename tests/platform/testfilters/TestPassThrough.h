#pragma once
// The pass-through transform: 24-bit RGB video in, the same out, one output buffer, as
// the stabilization filter negotiates it.

#include "CTransformFilter.h"

class CTestPassThrough : public CTransformFilter {
 public:
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
  CTestPassThrough(IUnknown* outer, HRESULT* phr);

  HRESULT CheckInputType(const CMediaType* type) override;
  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT Transform(IMediaSample* in, IMediaSample* out) override;
};
