#pragma once
// The DV video encoder: bottom-up 24-bit RGB in, DV25 frames ('dvsd') out. It takes
// exactly the DV sizes of its video format (PAL 720x576, 360x288, 180x144, 90x72; NTSC
// 720x480, 360x240, 180x120, 90x60) and scales them to the full DV frame; any other size
// is refused at connection. Until a format is set through IDVEnc, the first connection
// chooses it from the picture's height; once connected the format stays.

#include "CTransformFilter.h"
#include "FfmpegTypes.h"
#include "PictureConverter.h"

class CDvVideoEncoder : public CTransformFilter, public IDVEnc {
 public:
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);
  explicit CDvVideoEncoder(IUnknown* outer);
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  HRESULT CheckInputType(const CMediaType* type) override;
  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* type) override;
  HRESULT StartStreaming() override;
  HRESULT StopStreaming() override;
  HRESULT Transform(IMediaSample* in, IMediaSample* out) override;

  HRESULT get_IFormatResolution(int* videoFormat, int* dvFormat, int* resolution, BYTE withInfo,
                                DVINFO* info) override;
  HRESULT put_IFormatResolution(int videoFormat, int dvFormat, int resolution, BYTE withInfo,
                                DVINFO* info) override;

 private:
  /// The format a picture of that size belongs to (PAL or NTSC), and its resolution
  /// code; 0 when it is no DV size of an allowed format.
  int FormatOfSize(int width, int height, int* resolution) const;
  bool Pal() const { return m_videoFormat == DVENCODERVIDEOFORMAT_PAL; }
  /// Reports a failure of the stream to the graph and answers it.
  HRESULT Fail(HRESULT hr);

  /// 0 until set or chosen by a connection.
  int m_videoFormat = 0;
  int m_resolution = DVENCODERRESOLUTION_720x480;
  vt::ff::CodecContextPtr m_codec;
  vt::ff::FramePtr m_frame;
  vt::ff::PacketPtr m_packet;
  CPictureConverter m_converter;
  int64_t m_frames = 0;
};
