/*
 * Encodes bottom-up RGB24 pictures of the DV sizes into full-size DV frames with libavcodec, one
 * output frame per input sample. The input connection fixes PAL or NTSC and the resolution through
 * FormatOfSize, and the output type, buffer size and encoder settings all follow from that format.
 * IDVEnc reads and presets the format. StartStreaming opens the encoder, and Transform converts,
 * encodes and copies one packet per sample.
 */
#include "DvVideoEncoder.h"

#include <cstring>

#include "DvFrame.h"

namespace {

struct DvSize {
  int width;
  int height;
  int resolution;
};
// Each system's full, half, quarter and eighth sizes, tagged with resolution constants that carry
// the NTSC names for both systems.
constexpr DvSize kPalSizes[] = {{720, 576, DVENCODERRESOLUTION_720x480},
                                {360, 288, DVENCODERRESOLUTION_360x240},
                                {180, 144, DVENCODERRESOLUTION_180x120},
                                {90, 72, DVENCODERRESOLUTION_88x60}};
constexpr DvSize kNtscSizes[] = {{720, 480, DVENCODERRESOLUTION_720x480},
                                 {360, 240, DVENCODERRESOLUTION_360x240},
                                 {180, 120, DVENCODERRESOLUTION_180x120},
                                 {90, 60, DVENCODERRESOLUTION_88x60}};


}  // namespace

HRESULT CDvVideoEncoder::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return vt::Guarded([&]() -> HRESULT {
    auto* filter = new CDvVideoEncoder(outer);
    filter->NonDelegatingAddRef();
    const HRESULT hr = filter->NonDelegatingQueryInterface(riid, object);
    filter->NonDelegatingRelease();
    return hr;
  });
}

CDvVideoEncoder::CDvVideoEncoder(IUnknown* outer) : CTransformFilter("DV video encoder", outer, CLSID_DVVideoEnc) {
  vt::ff::InitLogging();
}

HRESULT CDvVideoEncoder::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IDVEnc) return GetInterface(static_cast<IDVEnc*>(this), object);
  return CTransformFilter::NonDelegatingQueryInterface(riid, object);
}

// The PAL table is searched unless NTSC is chosen, and the NTSC table unless PAL is chosen.
// Example: 360x288 gives PAL and DVENCODERRESOLUTION_360x240, but returns 0 once NTSC is chosen. A
// return of 0 means the size is not a DV size.
int CDvVideoEncoder::FormatOfSize(int width, int height, int* resolution) const {
  if (m_videoFormat != DVENCODERVIDEOFORMAT_NTSC)
    for (const DvSize& s : kPalSizes)
      if (s.width == width && s.height == height) {
        if (resolution) *resolution = s.resolution;
        return DVENCODERVIDEOFORMAT_PAL;
      }
  if (m_videoFormat != DVENCODERVIDEOFORMAT_PAL)
    for (const DvSize& s : kNtscSizes)
      if (s.width == width && s.height == height) {
        if (resolution) *resolution = s.resolution;
        return DVENCODERVIDEOFORMAT_NTSC;
      }
  return 0;
}

HRESULT CDvVideoEncoder::CheckInputType(const CMediaType* type) {
  int w = 0, h = 0;
  if (type->majortype != MEDIATYPE_Video || !vt::ff::IsBottomUpRgb24(*type, &w, &h)) return VFW_E_TYPE_NOT_ACCEPTED;
  // Only the DV sizes of the format (or of either while none is chosen).
  return FormatOfSize(w, h, nullptr) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CDvVideoEncoder::SetMediaType(PIN_DIRECTION direction, const CMediaType* type) {
  if (direction != PINDIR_INPUT) return S_OK;
  int w = 0, h = 0, resolution = 0;
  if (!vt::ff::IsBottomUpRgb24(*type, &w, &h)) return VFW_E_TYPE_NOT_ACCEPTED;
  const int format = FormatOfSize(w, h, &resolution);
  if (!format) return VFW_E_TYPE_NOT_ACCEPTED;
  // The input connection fixes the format, which GetMediaType, CheckTransform and
  // put_IFormatResolution then rely on.
  m_videoFormat = format;
  m_resolution = resolution;
  return S_OK;
}

HRESULT CDvVideoEncoder::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  // The output type can only be built from the connected input's format.
  if (!m_pInput->IsConnected() || !m_videoFormat) return E_UNEXPECTED;
  vt::ff::ParametersPtr p(avcodec_parameters_alloc());
  if (!p) return E_OUTOFMEMORY;
  p->codec_type = AVMEDIA_TYPE_VIDEO;
  p->codec_id = AV_CODEC_ID_DVVIDEO;
  p->codec_tag = MakeFourcc('d', 'v', 's', 'd');
  p->width = 720;
  p->height = Pal() ? 576 : 480;
  p->format = Pal() ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
  p->bits_per_coded_sample = 24;
  const size_t frameBytes = Pal() ? vt::dv::kPalFrameBytes : vt::dv::kNtscFrameBytes;
  // PAL gives 144000 × 8 × 25 = 28800000 bit/s. NTSC gives 120000 × 8 × 30000 / 1001 = 28771228
  // after integer division.
  p->bit_rate = static_cast<int64_t>(frameBytes) * 8 * (Pal() ? 25 : 30000) / (Pal() ? 1 : 1001);
  const HRESULT hr =
      vt::ff::MakeCompressedType(p.get(), p->codec_tag, Pal() ? vt::dv::kPalFrameTime : vt::dv::kNtscFrameTime, type);
  if (FAILED(hr)) return hr;
  // biSizeImage is then set to exactly one frame of the chosen system.
  reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader.biSizeImage = static_cast<DWORD>(frameBytes);
  return S_OK;
}

HRESULT CDvVideoEncoder::CheckTransform(const CMediaType* in, const CMediaType* out) {
  if (CheckInputType(in) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  const BITMAPINFOHEADER* b = vt::ff::BitmapHeaderOf(*out);
  // The output is always the full 720-pixel frame, whatever the input size.
  if (out->majortype != MEDIATYPE_Video || out->subtype != MEDIASUBTYPE_dvsd || !b || b->biWidth != 720 ||
      b->biHeight != (Pal() ? 576 : 480))
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT CDvVideoEncoder::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  request->cBuffers = 2;
  // Two buffers of one frame each. An allocator that grants less is refused.
  request->cbBuffer = static_cast<LONG>(Pal() ? vt::dv::kPalFrameBytes : vt::dv::kNtscFrameBytes);
  if (request->cbAlign < 1) request->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  return actual.cBuffers < 1 || actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

HRESULT CDvVideoEncoder::StartStreaming() {
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
  if (!encoder) return REGDB_E_CLASSNOTREG;
  // The context stays local until it opens, so a failed start leaves m_codec null and Transform
  // then returns VFW_E_WRONG_STATE.
  vt::ff::CodecContextPtr c(avcodec_alloc_context3(encoder));
  m_frame.reset(av_frame_alloc());
  m_packet.reset(av_packet_alloc());
  if (!c || !m_frame || !m_packet) return E_OUTOFMEMORY;
  c->width = 720;
  c->height = Pal() ? 576 : 480;
  c->pix_fmt = Pal() ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
  c->time_base = Pal() ? AVRational{1, 25} : AVRational{1001, 30000};
  c->sample_aspect_ratio = Pal() ? AVRational{16, 15} : AVRational{8, 9};
  // Slices only: frame threads would hold frames back, and each frame leaves at once.
  c->thread_count = 0;
  c->thread_type = FF_THREAD_SLICE;
  const int e = avcodec_open2(c.get(), encoder, nullptr);
  if (e < 0) return vt::ff::HresultOf(e);
  m_frame->format = c->pix_fmt;
  m_frame->width = c->width;
  m_frame->height = c->height;
  m_codec = std::move(c);
  // Presentation times count frames from 0 in each run.
  m_frames = 0;
  return S_OK;
}

HRESULT CDvVideoEncoder::StopStreaming() {
  m_codec.reset();
  m_frame.reset();
  m_packet.reset();
  return S_OK;
}

HRESULT CDvVideoEncoder::Transform(IMediaSample* in, IMediaSample* out) {
  if (!m_codec) return VFW_E_WRONG_STATE;
  int w = 0, h = 0;
  vt::ff::IsBottomUpRgb24(m_pInput->CurrentMediaType(), &w, &h);
  BYTE* data = nullptr;
  in->GetPointer(&data);
  // The input must hold h rows of 3·w bytes, each rounded up to 4. For example, 90x72 needs 272 ×
  // 72 = 19584 bytes.
  if (in->GetActualDataLength() < DibWidthBytes(w, 24) * h) return Fail(VFW_E_BUFFER_UNDERFLOW);
  // Smaller DV sizes are scaled to the full frame.
  HRESULT hr = m_converter.FromRgb24(data, w, h, m_frame.get());
  if (FAILED(hr)) return Fail(hr);
  m_frame->pts = m_frames++;
  int e = avcodec_send_frame(m_codec.get(), m_frame.get());
  // Each frame must yield its packet at once. Any receive error, EAGAIN included, fails the
  // stream.
  if (e >= 0) e = avcodec_receive_packet(m_codec.get(), m_packet.get());
  if (e < 0) return Fail(vt::ff::HresultOf(e));
  BYTE* buffer = nullptr;
  out->GetPointer(&buffer);
  if (m_packet->size > out->GetSize()) {
    // The packet is unreferenced on both paths, so it never carries data into the next call.
    av_packet_unref(m_packet.get());
    return Fail(VFW_E_BUFFER_OVERFLOW);
  }
  std::memcpy(buffer, m_packet->data, static_cast<size_t>(m_packet->size));
  out->SetActualDataLength(m_packet->size);
  out->SetSyncPoint(TRUE);
  av_packet_unref(m_packet.get());
  return S_OK;
}

HRESULT CDvVideoEncoder::Fail(HRESULT hr) {
  // The stream stops here: the graph learns why (the filters upstream only see a refusal).
  NotifyEvent(EC_ERRORABORT, hr, 0);
  return hr;
}

HRESULT CDvVideoEncoder::get_IFormatResolution(int* videoFormat, int* dvFormat, int* resolution, BYTE withInfo,
                                               DVINFO* info) {
  if (!videoFormat || !dvFormat || !resolution) return E_POINTER;
  CAutoLock lock(&m_csFilter);
  *videoFormat = m_videoFormat ? m_videoFormat : DVENCODERVIDEOFORMAT_NTSC;
  *dvFormat = DVENCODERFORMAT_DVSD;
  *resolution = m_resolution;
  if (withInfo && info) std::memset(info, 0, sizeof *info);
  return S_OK;
}

HRESULT CDvVideoEncoder::put_IFormatResolution(int videoFormat, int dvFormat, int resolution, BYTE, DVINFO*) {
  if (videoFormat != DVENCODERVIDEOFORMAT_NTSC && videoFormat != DVENCODERVIDEOFORMAT_PAL) return E_INVALIDARG;
  if (dvFormat != DVENCODERFORMAT_DVSD) return E_INVALIDARG;
  if (resolution < DVENCODERRESOLUTION_720x480 || resolution > DVENCODERRESOLUTION_88x60) return E_INVALIDARG;
  CAutoLock lock(&m_csFilter);
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  // A connected picture keeps the format it was connected with.
  if (m_pInput && m_pInput->IsConnected() && videoFormat != m_videoFormat) return VFW_E_ALREADY_CONNECTED;
  m_videoFormat = videoFormat;
  if (!(m_pInput && m_pInput->IsConnected())) m_resolution = resolution;
  return S_OK;
}
