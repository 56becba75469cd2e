#pragma once
// An output pin of the source filter: one stream of the file, read by a demuxer of its
// own on the pin's thread, delivered as samples with times from the stream's time
// stamps. It answers for seeking: duration, start and stop positions.

#include "CSourceStream.h"
#include "FileSource.h"

class CFileSourceStream : public CSourceStream, public IMediaSeeking {
 public:
  CFileSourceStream(HRESULT* phr, CFileSource* source, LPCWSTR name, SourceStreamInfo info);
  ~CFileSourceStream() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

  // IMediaSeeking
  HRESULT GetCapabilities(DWORD* capabilities) override;
  HRESULT CheckCapabilities(DWORD* capabilities) override;
  HRESULT IsFormatSupported(const GUID* format) override;
  HRESULT QueryPreferredFormat(GUID* format) override;
  HRESULT GetTimeFormat(GUID* format) override;
  HRESULT IsUsingTimeFormat(const GUID* format) override;
  HRESULT SetTimeFormat(const GUID* format) override;
  HRESULT GetDuration(LONGLONG* duration) override;
  HRESULT GetStopPosition(LONGLONG* stop) override;
  HRESULT GetCurrentPosition(LONGLONG* current) override;
  HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source, const GUID* sourceFormat) override;
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
  HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
  HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
  HRESULT SetRate(double rate) override;
  HRESULT GetRate(double* rate) override;
  HRESULT GetPreroll(LONGLONG* preroll) override;

 protected:
  HRESULT FillBuffer(IMediaSample* sample) override;
  HRESULT OnThreadCreate() override;
  HRESULT OnThreadDestroy() override;
  HRESULT OnThreadStartPlay() override;

 private:
  /// Reads the next packet of this stream into m_packet: S_OK, S_FALSE at a clean end,
  /// a failure for a damaged or truncated file.
  HRESULT NextPacket();
  void CloseReader();

  CFileSource* m_fileSource;
  SourceStreamInfo m_info;
  AVFormatContext* m_reader = nullptr;
  vt::ff::PacketPtr m_packet;
  /// Bytes of m_packet already delivered (PCM packets larger than a buffer are split).
  size_t m_packetOffset = 0;
  bool m_first = true;
  REFERENCE_TIME m_nextTime = 0;
  REFERENCE_TIME m_start = 0;
  REFERENCE_TIME m_stop = 0;
  bool m_stopSet = false;
};
