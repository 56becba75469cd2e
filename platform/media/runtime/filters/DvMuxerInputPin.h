#pragma once
// An input pin of the DV muxer: the DV video or the 16-bit stereo PCM audio.

#include "CBaseInputPin.h"

class CDvMuxer;

class CDvMuxerInputPin : public CBaseInputPin {
 public:
  CDvMuxerInputPin(CDvMuxer* muxer, HRESULT* phr, LPCWSTR name, bool video);

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  bool IsVideo() const { return m_video; }

 private:
  CDvMuxer* m_muxer;
  bool m_video;
};
