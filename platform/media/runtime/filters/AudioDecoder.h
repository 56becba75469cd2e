#pragma once
// The audio decoder: packets of any audio codec libavcodec decodes (and PCM of any
// layout) in, 16-bit PCM out, resampled with libswresample. It offers the stream's own
// rate and channels (at most two) first, then stereo at 48, 44.1 and 32 kHz, so that a
// multiplexer that needs one of those (the DV muxer) gets it.

#include <vector>

#include "CTransformFilter.h"
#include "FfmpegTypes.h"

struct SwrContext;

class CAudioDecoder : public CTransformFilter {
 public:
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);
  explicit CAudioDecoder(IUnknown* outer);
  ~CAudioDecoder() override;

  HRESULT CheckInputType(const CMediaType* type) override;
  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* type) override;
  HRESULT BreakConnect(PIN_DIRECTION direction) override;
  HRESULT StartStreaming() override;
  HRESULT StopStreaming() override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT EndFlush() override;

 private:
  HRESULT Decode(AVPacket* packet);
  /// Resamples a frame (null: what the resampler still holds) and delivers the result.
  HRESULT Convert(const AVFrame* frame);
  HRESULT DeliverPcm(const BYTE* data, size_t bytes);
  HRESULT Fail(HRESULT hr);
  /// The output types in order of preference.
  std::vector<std::pair<int, int>> OutputChoices() const;

  vt::ff::ParametersPtr m_input;
  int m_outRate = 0;
  int m_outChannels = 0;
  vt::ff::CodecContextPtr m_codec;
  vt::ff::FramePtr m_frame;
  vt::ff::PacketPtr m_packet;
  SwrContext* m_resampler = nullptr;
  int m_resamplerRate = 0;
  int m_resamplerFormat = -1;
  int m_resamplerChannels = 0;
  std::vector<uint8_t> m_converted;
  /// Start of the output timeline and the sample frames delivered since.
  REFERENCE_TIME m_baseTime = 0;
  bool m_haveBase = false;
  int64_t m_samplesOut = 0;
  bool m_first = true;
  bool m_failed = false;
};
