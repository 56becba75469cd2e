/*
 * Forwards a pin's type checks, samples and end of stream to the muxer, using m_video to pick the
 * video or audio side.
 */
#include "DvMuxerInputPin.h"

#include "DvMuxer.h"

CDvMuxerInputPin::CDvMuxerInputPin(CDvMuxer* muxer, HRESULT* phr, LPCWSTR name, bool video)
    : CBaseInputPin("DV muxer input", muxer, muxer->FilterLock(), phr, name), m_muxer(muxer), m_video(video) {}

HRESULT CDvMuxerInputPin::CheckMediaType(const CMediaType* type) {
  return m_video ? m_muxer->CheckVideo(type) : m_muxer->CheckAudio(type);
}

HRESULT CDvMuxerInputPin::Receive(IMediaSample* sample) {
  return vt::Guarded([&]() -> HRESULT {
    // The base class's checks run first, and any result other than S_OK is returned without
    // reaching the muxer.
    const HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    return m_video ? m_muxer->ReceiveVideo(sample) : m_muxer->ReceiveAudio(sample);
  });
}

HRESULT CDvMuxerInputPin::EndOfStream() {
  return vt::Guarded([&]() -> HRESULT {
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    return m_muxer->EndOfStream(m_video);
  });
}
