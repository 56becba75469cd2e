#pragma once
// The output pin of the AVI multiplexer: a byte stream to the file writer. Each sample
// carries its offset in the file as media time, so headers written first can be
// completed at the end.

#include "ByteSink.h"
#include "CBaseOutputPin.h"

class CAviMux;

class CAviMuxOutputPin : public CBaseOutputPin, public CByteSink {
 public:
  CAviMuxOutputPin(CAviMux* mux, HRESULT* phr);

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

  /// Delivers bytes for that offset in as many samples as they need.
  HRESULT WriteAt(int64_t offset, const BYTE* data, size_t size) override;
};
