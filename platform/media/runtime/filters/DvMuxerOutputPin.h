#pragma once
// The output pin of the DV muxer: one interleaved DV stream ('iavs'), a whole DV frame
// with its audio per sample.

#include "CBaseOutputPin.h"

class CDvMuxer;

class CDvMuxerOutputPin : public CBaseOutputPin {
 public:
  CDvMuxerOutputPin(CDvMuxer* muxer, HRESULT* phr);

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

 private:
  CDvMuxer* m_muxer;
};
