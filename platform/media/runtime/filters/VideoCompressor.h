#pragma once
// A compressor of the video compressor category: bottom-up 24-bit RGB in, the packets of
// one libavcodec encoder out. One class serves every entry of the compressor list: the
// device's property bag names the entry by its FOURCC when the moniker binds it (without
// a bag it is the first entry). The data rate comes through IAMStreamConfig (the video
// info header's bit rate), the quality and key-frame interval through
// IAMVideoCompression; they apply from the next start of streaming.

#include <deque>
#include <mutex>
#include <vector>

#include "CTransformFilter.h"
#include "CompressorTable.h"
#include "PictureConverter.h"

class CVideoCompressor : public CTransformFilter,
                         public IPersistPropertyBag,
                         public IAMStreamConfig,
                         public IAMVideoCompression {
 public:
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);
  explicit CVideoCompressor(IUnknown* outer);
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  HRESULT CheckInputType(const CMediaType* type) override;
  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT StartStreaming() override;
  HRESULT StopStreaming() override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;

  // IPersist / IPersistPropertyBag
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT InitNew() override;
  HRESULT Load(IPropertyBag* bag, IErrorLog* log) override;
  HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;

  // IAMStreamConfig
  HRESULT SetFormat(AM_MEDIA_TYPE* type) override;
  HRESULT GetFormat(AM_MEDIA_TYPE** type) override;
  HRESULT GetNumberOfCapabilities(int* count, int* size) override;
  HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override;

  // IAMVideoCompression
  HRESULT put_KeyFrameRate(LONG rate) override;
  HRESULT get_KeyFrameRate(LONG* rate) override;
  HRESULT put_PFramesPerKeyFrame(LONG frames) override;
  HRESULT get_PFramesPerKeyFrame(LONG* frames) override;
  HRESULT put_Quality(double quality) override;
  HRESULT get_Quality(double* quality) override;
  HRESULT put_WindowSize(ULONGLONG size) override;
  HRESULT get_WindowSize(ULONGLONG* size) override;
  HRESULT GetInfo(LPWSTR version, int* versionSize, LPWSTR description, int* descriptionSize,
                  LONG* defaultKeyFrameRate, LONG* defaultPFramesPerKey, double* defaultQuality,
                  LONG* capabilities) override;
  HRESULT OverrideKeyFrame(LONG frame) override;
  HRESULT OverrideFrameSize(LONG frame, LONG size) override;

 private:
  /// The output type for the connected input with the current settings.
  HRESULT MakeOutputType(CMediaType* type);
  HRESULT Encode(const AVFrame* frame);
  HRESULT Fail(HRESULT hr);
  /// A picture of the pool that the encoder no longer holds (a new one while the pool is
  /// short), so that no frame allocates a picture once the encoder's delay is covered.
  AVFrame* FreePicture(int width, int height);

  const vt::CompressorEntry* m_entry;
  std::mutex m_settingsLock;
  vt::CompressorSettings m_settings;
  vt::ff::CodecContextPtr m_codec;
  /// Pictures handed to the encoder, which keeps references to the last few.
  std::vector<vt::ff::FramePtr> m_pictures;
  vt::ff::PacketPtr m_packet;
  CPictureConverter m_converter;
  /// Times of the frames handed to the encoder, in order; packets leave with them.
  std::deque<std::pair<REFERENCE_TIME, REFERENCE_TIME>> m_times;
  int64_t m_frames = 0;
  bool m_failed = false;
};
