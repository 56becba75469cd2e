#pragma once
// The test source's audio pin: 16-bit stereo PCM at 48 kHz, silent blocks with times.

#include "CSourceStream.h"

class CTestSource;

class CTestAudioStream : public CSourceStream {
 public:
  CTestAudioStream(HRESULT* phr, CTestSource* source);
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

 protected:
  HRESULT FillBuffer(IMediaSample* sample) override;
  HRESULT OnThreadCreate() override;

 private:
  LONG BlockBytes() const;
  CTestSource* m_source;
  LONG m_next = 0;
};
