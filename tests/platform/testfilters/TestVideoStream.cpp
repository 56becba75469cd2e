/*
 * Generates the test source's video as uncompressed RGB frames built from the source's
 * configuration. Each frame is filled with the TestPixel pattern and stamped from n times
 * frameTime to n+1 times frameTime. The pin also answers IMediaSeeking in media time only, at rate
 * 1.0. While the pin is stopped, SetPositions turns an absolute start time into m_startFrame, and
 * OnThreadCreate copies that into m_next. The next run then starts at that frame and keeps its
 * original time stamps instead of restarting at 0. Stop positions are ignored, and duration and
 * stop position are both frames times frameTime.
 */
#include "TestVideoStream.h"

#include "TestSource.h"

CTestVideoStream::CTestVideoStream(HRESULT* phr, CTestSource* source)
    : CSourceStream("test video stream", phr, source, u"Video"), m_source(source) {}

HRESULT CTestVideoStream::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  // Seeking is answered on the pin itself rather than passed to the base class.
  if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), object);
  return CSourceStream::NonDelegatingQueryInterface(riid, object);
}

HRESULT CTestVideoStream::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  const TestSourceConfig& c = m_source->Config();
  auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(type->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  if (!vih) return E_OUTOFMEMORY;
  // Source and target rectangles both cover the whole frame.
  vih->rcSource = RECT{0, 0, c.width, c.height};
  vih->rcTarget = vih->rcSource;
  vih->AvgTimePerFrame = c.frameTime;
  vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  vih->bmiHeader.biWidth = c.width;
  vih->bmiHeader.biHeight = c.height;
  vih->bmiHeader.biPlanes = 1;
  vih->bmiHeader.biBitCount = static_cast<WORD>(c.bitCount);
  vih->bmiHeader.biCompression = BI_RGB;
  // For example, 64x48 at 24 bits is 192 * 48 = 9216 bytes, and at 32 bits it is 256 * 48 = 12288.
  vih->bmiHeader.biSizeImage = static_cast<DWORD>(DibWidthBytes(c.width, vih->bmiHeader.biBitCount) * c.height);
  type->SetType(&MEDIATYPE_Video);
  // SetVideo admits only 24 or 32, so 32 is the only other case.
  type->SetSubtype(c.bitCount == 24 ? &MEDIASUBTYPE_RGB24 : &MEDIASUBTYPE_RGB32);
  type->SetFormatType(&FORMAT_VideoInfo);
  type->SetTemporalCompression(FALSE);
  type->SetSampleSize(vih->bmiHeader.biSizeImage);
  return S_OK;
}

HRESULT CTestVideoStream::CheckMediaType(const CMediaType* type) {
  CMediaType mine;
  if (GetMediaType(0, &mine) != S_OK) return E_FAIL;
  // Only the exact type built from the current configuration is accepted.
  return mine == *type ? S_OK : E_FAIL;
}

HRESULT CTestVideoStream::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  const TestSourceConfig& c = m_source->Config();
  // The buffer count comes from SetBuffers, which defaults to 2.
  request->cBuffers = c.buffers;
  request->cbBuffer = DibWidthBytes(c.width, static_cast<WORD>(c.bitCount)) * c.height;
  ALLOCATOR_PROPERTIES actual;
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  // Fewer buffers than requested are accepted as long as there is at least one full-size buffer.
  return actual.cbBuffer < request->cbBuffer || actual.cBuffers < 1 ? E_FAIL : S_OK;
}

HRESULT CTestVideoStream::OnThreadCreate() {
  // The frame counter starts at the last seek position rather than at 0.
  m_next = m_startFrame;
  return S_OK;
}

HRESULT CTestVideoStream::FillBuffer(IMediaSample* sample) {
  const TestSourceConfig& c = m_source->Config();
  // The stream ends after the last frame. With zero frames, or a seek to the end, it ends on the
  // first call.
  if (m_next >= c.frames) return S_FALSE;
  // The failure happens before any data is written. A failAt below the start frame never triggers.
  if (m_next == c.failAt) return E_FAIL;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  const LONG size = DibWidthBytes(c.width, static_cast<WORD>(c.bitCount)) * c.height;
  // A pattern that differs per frame; the whole frame is written, as a real source would.
  if (c.pattern)
    for (LONG i = 0; i < size; ++i) data[i] = TestPixel(m_next, i);
  // The length is set even when the pattern is off, in which case the buffer keeps its previous
  // bytes.
  sample->SetActualDataLength(size);
  // Frame 3 at the default 400000, for example, spans 1200000 to 1600000.
  REFERENCE_TIME start = m_next * c.frameTime, stop = (m_next + 1) * c.frameTime;
  sample->SetTime(&start, &stop);
  sample->SetSyncPoint(TRUE);
  // The first frame of each run, including the first after a seek, is marked as a discontinuity.
  sample->SetDiscontinuity(m_next == m_startFrame ? TRUE : FALSE);
  ++m_next;
  // The counter lives on the source and is atomic, so tests can read it while streaming.
  ++m_source->m_framesSent;
  return S_OK;
}

HRESULT CTestVideoStream::GetCapabilities(DWORD* capabilities) {
  if (!capabilities) return E_POINTER;
  *capabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                  AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetStopPos;
  return S_OK;
}

HRESULT CTestVideoStream::CheckCapabilities(DWORD* capabilities) {
  if (!capabilities) return E_POINTER;
  DWORD have;
  GetCapabilities(&have);
  const DWORD wanted = *capabilities;
  *capabilities &= have;
  // The result is S_OK if every requested flag is supported, S_FALSE if only some are, and E_FAIL
  // if none are. The flags are narrowed to the supported ones.
  return *capabilities == wanted ? S_OK : (*capabilities ? S_FALSE : E_FAIL);
}

HRESULT CTestVideoStream::IsFormatSupported(const GUID* format) {
  if (!format) return E_POINTER;
  // Any format other than media time is answered with S_FALSE rather than an error.
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}
HRESULT CTestVideoStream::QueryPreferredFormat(GUID* format) {
  if (!format) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}
HRESULT CTestVideoStream::GetTimeFormat(GUID* format) { return QueryPreferredFormat(format); }
HRESULT CTestVideoStream::IsUsingTimeFormat(const GUID* format) { return IsFormatSupported(format); }
HRESULT CTestVideoStream::SetTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

HRESULT CTestVideoStream::GetDuration(LONGLONG* duration) {
  if (!duration) return E_POINTER;
  *duration = m_source->Config().frames * m_source->Config().frameTime;
  return S_OK;
}

HRESULT CTestVideoStream::GetStopPosition(LONGLONG* stop) { return GetDuration(stop); }

HRESULT CTestVideoStream::GetCurrentPosition(LONGLONG* current) {
  if (!current) return E_POINTER;
  *current = m_startFrame * m_source->Config().frameTime;
  return S_OK;
}

HRESULT CTestVideoStream::ConvertTimeFormat(LONGLONG* target, const GUID*, LONGLONG source, const GUID*) {
  if (!target) return E_POINTER;
  *target = source;
  return S_OK;
}

HRESULT CTestVideoStream::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD) {
  // A request without absolute positioning, including no current position at all, succeeds and
  // changes nothing. Stop arguments are ignored.
  if ((currentFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_AbsolutePositioning) return S_OK;
  if (!current) return E_POINTER;
  if (!IsStopped()) return VFW_E_NOT_STOPPED;  // the graph stops streams before it seeks
  const TestSourceConfig& c = m_source->Config();
  if (*current < 0) return E_INVALIDARG;
  // The frame is rounded down and capped at the frame count; for example, 1000000 / 400000 gives
  // frame 2, which is stamped from 800000.
  const LONGLONG frame = *current / c.frameTime;
  m_startFrame = static_cast<LONG>(frame > c.frames ? c.frames : frame);
  return S_OK;
}

HRESULT CTestVideoStream::GetPositions(LONGLONG* current, LONGLONG* stop) {
  if (current) GetCurrentPosition(current);
  if (stop) GetStopPosition(stop);
  return S_OK;
}

HRESULT CTestVideoStream::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  // The whole stream is always available, from 0 to the duration.
  if (earliest) *earliest = 0;
  if (latest) GetDuration(latest);
  return S_OK;
}

// Only normal speed is supported.
HRESULT CTestVideoStream::SetRate(double rate) { return rate == 1.0 ? S_OK : E_INVALIDARG; }
HRESULT CTestVideoStream::GetRate(double* rate) {
  if (!rate) return E_POINTER;
  *rate = 1.0;
  return S_OK;
}
HRESULT CTestVideoStream::GetPreroll(LONGLONG* preroll) {
  if (!preroll) return E_POINTER;
  *preroll = 0;
  return S_OK;
}
