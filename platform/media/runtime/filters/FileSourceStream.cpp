#include "FileSourceStream.h"

#include <algorithm>
#include <cstring>

#include "LocalMediaFile.h"

namespace {

/// Buffers of a pin: compressed video gets room for the largest frame any codec makes
/// (8 bytes a pixel), within a bound; audio a fixed size (PCM is split to fit).
constexpr LONG kVideoBuffers = 3;
constexpr LONG kAudioBuffers = 4;
constexpr size_t kMinVideoBuffer = 1 << 20;
constexpr size_t kMaxVideoBuffer = 256u << 20;
constexpr LONG kAudioBuffer = 512 * 1024;

}  // namespace

CFileSourceStream::CFileSourceStream(HRESULT* phr, CFileSource* source, LPCWSTR name, SourceStreamInfo info)
    : CSourceStream("file source stream", phr, source, name), m_fileSource(source), m_info(std::move(info)) {
  m_stop = m_info.duration;
}

CFileSourceStream::~CFileSourceStream() {
  // The thread ends in the base destructor; the reader goes with it (OnThreadDestroy).
}

HRESULT CFileSourceStream::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), object);
  return CSourceStream::NonDelegatingQueryInterface(riid, object);
}

HRESULT CFileSourceStream::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  *type = m_info.type;
  return S_OK;
}

HRESULT CFileSourceStream::CheckMediaType(const CMediaType* type) {
  return *type == m_info.type ? S_OK : E_FAIL;
}

HRESULT CFileSourceStream::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  LONG want = kAudioBuffer;
  request->cBuffers = kAudioBuffers;
  if (m_info.type.majortype == MEDIATYPE_Video) {
    size_t bytes = m_info.rawFrameBytes;
    if (bytes == 0) {
      const BITMAPINFOHEADER* b = vt::ff::BitmapHeaderOf(m_info.type);
      const size_t pixels = b ? size_t(b->biWidth) * size_t(b->biHeight < 0 ? -b->biHeight : b->biHeight) : 0;
      bytes = std::min(kMaxVideoBuffer, std::max(kMinVideoBuffer, pixels * 8));
    }
    want = static_cast<LONG>(bytes);
    request->cBuffers = kVideoBuffers;
  }
  request->cbBuffer = want;
  if (request->cbAlign < 1) request->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer < want || actual.cBuffers < 1 ? E_FAIL : S_OK;
}

void CFileSourceStream::CloseReader() {
  if (m_reader) vt::ff::CloseLocalMediaFile(&m_reader);
  m_packet.reset();
}

HRESULT CFileSourceStream::OnThreadCreate() {
  CloseReader();
  m_packet.reset(av_packet_alloc());
  if (!m_packet) return E_OUTOFMEMORY;
  m_packetOffset = 0;
  m_first = true;
  m_nextTime = m_start;
  int e = m_fileSource->OpenReader(&m_reader);
  if (e < 0) return vt::ff::HresultOf(e);
  // Some demuxers (DV) make their audio streams only once they read: they read ahead then,
  // and what they read comes out first.
  if (m_info.index >= 0 && static_cast<unsigned>(m_info.index) >= m_reader->nb_streams) {
    e = avformat_find_stream_info(m_reader, nullptr);
    if (e < 0) {
      CloseReader();
      return vt::ff::HresultOf(e);
    }
  }
  if (m_info.index < 0 || static_cast<unsigned>(m_info.index) >= m_reader->nb_streams) {
    CloseReader();
    return VFW_E_INVALID_FILE_FORMAT;
  }
  // The other streams are not demultiplexed by this reader.
  for (unsigned i = 0; i < m_reader->nb_streams; ++i)
    m_reader->streams[i]->discard = static_cast<int>(i) == m_info.index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  if (m_start > 0) {
    const AVStream* st = m_reader->streams[m_info.index];
    e = av_seek_frame(m_reader, m_info.index, vt::ff::FromRefTime(m_start + m_info.origin, st->time_base),
                      AVSEEK_FLAG_BACKWARD);
    if (e < 0) {
      CloseReader();
      return vt::ff::HresultOf(e);
    }
  }
  return S_OK;
}

HRESULT CFileSourceStream::OnThreadDestroy() {
  CloseReader();
  return S_OK;
}

HRESULT CFileSourceStream::OnThreadStartPlay() { return DeliverNewSegment(m_start, m_stop, 1.0); }

HRESULT CFileSourceStream::NextPacket() {
  av_packet_unref(m_packet.get());
  m_packetOffset = 0;
  bool damaged = false;
  for (;;) {
    const int e = av_read_frame(m_reader, m_packet.get());
    if (e == AVERROR(EAGAIN)) continue;
    if (e == AVERROR_EOF) {
      // A damaged last packet or a file shorter than its header says: truncated.
      const bool shortFile = m_fileSource->DeclaredSize() > 0 && m_fileSource->FileSize() < m_fileSource->DeclaredSize();
      if (damaged || shortFile) return VFW_E_FILE_TOO_SHORT;
      if (m_reader->pb && m_reader->pb->error < 0) return vt::ff::HresultOf(m_reader->pb->error);
      return S_FALSE;
    }
    if (e < 0) return e == AVERROR_INVALIDDATA && damaged ? VFW_E_FILE_TOO_SHORT : vt::ff::HresultOf(e);
    if (m_packet->stream_index != m_info.index) {
      av_packet_unref(m_packet.get());
      continue;
    }
    if (damaged) return VFW_E_INVALID_FILE_FORMAT;  // a damaged packet with more data after it
    // A packet said to run past the end of the file was cut short (a demuxer may fill the
    // rest from an earlier frame and not say so).
    if (m_packet->pos >= 0 && m_packet->size > 0 && m_packet->pos + m_packet->size > m_fileSource->FileSize())
      return VFW_E_FILE_TOO_SHORT;
    if (m_packet->flags & AV_PKT_FLAG_CORRUPT) {
      damaged = true;
      av_packet_unref(m_packet.get());
      continue;
    }
    return S_OK;
  }
}

HRESULT CFileSourceStream::FillBuffer(IMediaSample* sample) {
  if (!m_reader) return E_UNEXPECTED;
  const bool pcm = m_info.pcmBlockAlign > 0;
  if (!pcm || m_packetOffset >= static_cast<size_t>(m_packet->size)) {
    const HRESULT hr = NextPacket();
    if (hr != S_OK) return hr;
  }
  const AVStream* st = m_reader->streams[m_info.index];
  BYTE* data = nullptr;
  HRESULT hr = sample->GetPointer(&data);
  if (FAILED(hr)) return hr;
  const size_t capacity = static_cast<size_t>(std::max<LONG>(0, sample->GetSize()));
  size_t bytes = static_cast<size_t>(m_packet->size) - m_packetOffset;

  // Start of this piece: the packet's time stamp, else where the last one ended.
  const int64_t stamp = m_packet->pts != AV_NOPTS_VALUE ? m_packet->pts : m_packet->dts;
  REFERENCE_TIME start = stamp != AV_NOPTS_VALUE ? vt::ff::ToRefTime(stamp, st->time_base) - m_info.origin : m_nextTime;
  REFERENCE_TIME length = m_packet->duration > 0 ? vt::ff::ToRefTime(m_packet->duration, st->time_base) : m_info.frameTime;
  const BYTE* from = m_packet->data + m_packetOffset;
  if (pcm) {
    // PCM may be split at whole sample frames to fit the buffer.
    const size_t block = static_cast<size_t>(m_info.pcmBlockAlign);
    bytes = std::min(bytes, capacity / block * block);
    bytes -= bytes % block;
    if (bytes == 0) return capacity < block ? VFW_E_BUFFER_OVERFLOW : VFW_E_INVALID_FILE_FORMAT;
    const int rate = std::max(1, m_info.sampleRate);
    start += av_rescale(static_cast<int64_t>(m_packetOffset / block), 10000000, rate);
    length = av_rescale(static_cast<int64_t>(bytes / block), 10000000, rate);
    std::memcpy(data, from, bytes);
  } else if (m_info.rawFrameBytes) {
    const size_t padded = m_info.rawFrameBytes, rowPadded = m_info.rawRowPadded;
    const size_t rows = rowPadded ? padded / rowPadded : 0;
    if (padded > capacity) return VFW_E_BUFFER_OVERFLOW;
    if (bytes >= padded) {
      std::memcpy(data, from, padded);
    } else if (rows && m_info.rawRowBytes && bytes == m_info.rawRowBytes * rows) {
      // Rows written without their padding: laid out as the bitmap type has them.
      for (size_t r = 0; r < rows; ++r) {
        std::memcpy(data + r * rowPadded, from + r * m_info.rawRowBytes, m_info.rawRowBytes);
        std::memset(data + r * rowPadded + m_info.rawRowBytes, 0, rowPadded - m_info.rawRowBytes);
      }
    } else {
      return VFW_E_INVALID_FILE_FORMAT;
    }
    bytes = padded;
  } else {
    if (bytes > capacity) return VFW_E_BUFFER_OVERFLOW;
    std::memcpy(data, from, bytes);
  }
  start -= m_start;
  if (m_stopSet && start + m_start >= m_stop && !m_first) return S_FALSE;
  m_packetOffset += pcm ? bytes : static_cast<size_t>(m_packet->size) - m_packetOffset;
  sample->SetActualDataLength(static_cast<LONG>(bytes));
  REFERENCE_TIME stop = start + std::max<REFERENCE_TIME>(length, 1);
  sample->SetTime(&start, &stop);
  sample->SetSyncPoint(pcm || (m_packet->flags & AV_PKT_FLAG_KEY) || m_info.rawFrameBytes ? TRUE : FALSE);
  sample->SetDiscontinuity(m_first ? TRUE : FALSE);
  sample->SetPreroll(start < 0 ? TRUE : FALSE);
  m_first = false;
  m_nextTime = stop + m_start;
  return S_OK;
}

// ---------------------------------------------------------------------------------------
// Seeking

HRESULT CFileSourceStream::GetCapabilities(DWORD* capabilities) {
  if (!capabilities) return E_POINTER;
  *capabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                  AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetCurrentPos;
  return S_OK;
}

HRESULT CFileSourceStream::CheckCapabilities(DWORD* capabilities) {
  if (!capabilities) return E_POINTER;
  DWORD have = 0;
  GetCapabilities(&have);
  const DWORD wanted = *capabilities;
  *capabilities &= have;
  return *capabilities == wanted ? S_OK : (*capabilities ? S_FALSE : E_FAIL);
}

HRESULT CFileSourceStream::IsFormatSupported(const GUID* format) {
  if (!format) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT CFileSourceStream::QueryPreferredFormat(GUID* format) {
  if (!format) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT CFileSourceStream::GetTimeFormat(GUID* format) { return QueryPreferredFormat(format); }
HRESULT CFileSourceStream::IsUsingTimeFormat(const GUID* format) { return IsFormatSupported(format); }

HRESULT CFileSourceStream::SetTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

HRESULT CFileSourceStream::GetDuration(LONGLONG* duration) {
  if (!duration) return E_POINTER;
  *duration = m_info.duration;
  return S_OK;
}

HRESULT CFileSourceStream::GetStopPosition(LONGLONG* stop) {
  if (!stop) return E_POINTER;
  *stop = m_stop;
  return S_OK;
}

HRESULT CFileSourceStream::GetCurrentPosition(LONGLONG* current) {
  if (!current) return E_POINTER;
  *current = m_start;
  return S_OK;
}

HRESULT CFileSourceStream::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                             const GUID* sourceFormat) {
  if (!target) return E_POINTER;
  if ((targetFormat && *targetFormat != TIME_FORMAT_MEDIA_TIME) || (sourceFormat && *sourceFormat != TIME_FORMAT_MEDIA_TIME))
    return E_INVALIDARG;
  *target = source;
  return S_OK;
}

HRESULT CFileSourceStream::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  const DWORD currentMode = currentFlags & AM_SEEKING_PositioningBitsMask;
  const DWORD stopMode = stopFlags & AM_SEEKING_PositioningBitsMask;
  if ((currentMode != AM_SEEKING_NoPositioning && !current) || (stopMode != AM_SEEKING_NoPositioning && !stop))
    return E_POINTER;
  LONGLONG newStart = m_start, newStop = m_stop;
  if (currentMode == AM_SEEKING_AbsolutePositioning) newStart = *current;
  else if (currentMode == AM_SEEKING_RelativePositioning) newStart += *current;
  if (stopMode == AM_SEEKING_AbsolutePositioning) newStop = *stop;
  else if (stopMode == AM_SEEKING_RelativePositioning) newStop += *stop;
  if (newStart < 0 || newStop < 0) return E_INVALIDARG;
  // A new start while streaming: everything downstream is flushed, the thread ends, and a
  // new one reads from the key frame before the new start (times from 0 at the new start,
  // a new segment first; decoders drop what comes before it).
  const bool streaming = !IsStopped() && currentMode != AM_SEEKING_NoPositioning;
  if (streaming) {
    DeliverBeginFlush();
    Inactive();
  }
  m_start = std::min<LONGLONG>(newStart, m_info.duration);
  // Streams end where the file ends unless a stop was asked for (durations are rounded).
  if (stopMode != AM_SEEKING_NoPositioning) m_stopSet = true;
  m_stop = newStop;
  if (streaming) {
    DeliverEndFlush();
    const HRESULT hr = Active();
    if (FAILED(hr)) {
      // The file cannot be read from there: the run ends with the error, as a read failure does.
      m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
      DeliverEndOfStream();
      return hr;
    }
  }
  return S_OK;
}

HRESULT CFileSourceStream::GetPositions(LONGLONG* current, LONGLONG* stop) {
  if (current) *current = m_start;
  if (stop) *stop = m_stop;
  return S_OK;
}

HRESULT CFileSourceStream::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  if (earliest) *earliest = 0;
  if (latest) *latest = m_info.duration;
  return S_OK;
}

HRESULT CFileSourceStream::SetRate(double rate) { return rate == 1.0 ? S_OK : E_INVALIDARG; }

HRESULT CFileSourceStream::GetRate(double* rate) {
  if (!rate) return E_POINTER;
  *rate = 1.0;
  return S_OK;
}

HRESULT CFileSourceStream::GetPreroll(LONGLONG* preroll) {
  if (!preroll) return E_POINTER;
  *preroll = 0;
  return S_OK;
}
