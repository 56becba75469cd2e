#pragma once
// The video decoder: packets of any codec libavcodec decodes in, bottom-up 24-bit RGB
// with rows padded to 4 bytes out (the type the stabilization filter takes), turned
// upright as the stream's display matrix says (a phone video held upright). Frames leave
// in presentation order with their time stamps; a decoding error ends the run with an
// error event, as a damaged file must not give a shorter result that looks whole.

#include "CTransformFilter.h"
#include "FfmpegTypes.h"
#include "PictureConverter.h"

class CVideoDecoder : public CTransformFilter {
 public:
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);
  CVideoDecoder(const char* name, IUnknown* outer, REFCLSID clsid);
  ~CVideoDecoder() override;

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
  /// A segment that starts inside the file (a seek): frames before its start are decoded
  /// (the key frame and what depends on it) but not delivered.
  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

 protected:
  /// Codecs this decoder takes (every video codec with a decoder by default).
  virtual bool AcceptsCodec(AVCodecID codec) const;
  /// Reduction of the picture by powers of two (the decoder's low-resolution mode) that
  /// new output connections get.
  virtual int OfferedLowres() const { return 0; }

  /// Output size at a reduction level (turned upright when the stream says so).
  void OutputSize(int lowres, int* width, int* height) const;

 private:
  HRESULT Decode(AVPacket* packet);
  HRESULT DeliverFrame(AVFrame* frame);
  /// Stops the stream with an error event (once) and answers the error.
  HRESULT Fail(HRESULT hr);

  vt::ff::ParametersPtr m_input;
  REFERENCE_TIME m_frameTime = 0;
  /// The turn that shows the pictures upright (vt::ff::kOrient... bits).
  int m_orientation = 0;
  int m_lowres = 0;
  int m_outWidth = 0;
  int m_outHeight = 0;
  vt::ff::CodecContextPtr m_codec;
  vt::ff::FramePtr m_frame;
  vt::ff::PacketPtr m_packet;
  CPictureConverter m_converter;
  REFERENCE_TIME m_lastStart = 0;
  bool m_haveLast = false;
  bool m_failed = false;
  /// Where the current segment starts in the file (0 from the beginning).
  REFERENCE_TIME m_segmentStart = 0;
};
