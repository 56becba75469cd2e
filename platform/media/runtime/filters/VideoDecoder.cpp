/*
 * Decodes one compressed video stream with libavcodec into bottom-up RGB24 samples. The input
 * connection stores the codec parameters, frame time and orientation. The output connection then
 * picks the lowres level whose size it has, and StartStreaming opens a threaded decoder at that
 * level. Receive copies each sample into a packet; Decode sends it and drains the frames, and
 * DeliverFrame converts each frame, forces the times to increase and delivers it through an output
 * queue. EndFlush resets the decoder and the time continuity, and EndOfStream drains the decoder.
 */
#include "VideoDecoder.h"

#include <cstring>
#include <new>
#include <utility>

#include "SystemFilters.h"

namespace {

// Levels 0 to 3 each halve both sides, rounding up. For example, height 1001 at level 3 becomes
// 126.
constexpr int kMaxLowres = 3;
/// Decoded frames waiting for the next filter: decoding runs this far ahead of it.
constexpr LONG kOutputQueueDepth = 2;

// Unlike vt::ff::IsBottomUpRgb24, this checks the type against a given exact size.
bool IsBottomUpRgb24(const CMediaType* t, int width, int height) {
  const BITMAPINFOHEADER* b = vt::ff::BitmapHeaderOf(*t);
  return t->majortype == MEDIATYPE_Video && t->subtype == MEDIASUBTYPE_RGB24 && t->formattype == FORMAT_VideoInfo &&
         b && b->biBitCount == 24 && b->biCompression == BI_RGB && b->biWidth == width && b->biHeight == height;
}

}  // namespace

HRESULT CVideoDecoder::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return vt::Guarded([&]() -> HRESULT {
    auto* filter = new CVideoDecoder("video decoder", outer, CLSID_VideoDecoderFilter);
    filter->NonDelegatingAddRef();
    const HRESULT hr = filter->NonDelegatingQueryInterface(riid, object);
    filter->NonDelegatingRelease();
    return hr;
  });
}

CVideoDecoder::CVideoDecoder(const char* name, IUnknown* outer, REFCLSID clsid) : CTransformFilter(name, outer, clsid) {
  vt::ff::InitLogging();
}

CVideoDecoder::~CVideoDecoder() = default;

// Any video decoder known to libavcodec is accepted.
bool CVideoDecoder::AcceptsCodec(AVCodecID codec) const {
  const AVCodec* decoder = avcodec_find_decoder(codec);
  return decoder && decoder->type == AVMEDIA_TYPE_VIDEO;
}

void CVideoDecoder::OutputSize(int lowres, int* width, int* height) const {
  *width = m_input ? AV_CEIL_RSHIFT(m_input->width, lowres) : 0;
  *height = m_input ? AV_CEIL_RSHIFT(m_input->height, lowres) : 0;
  // Example: 1920x1080 with swapped axes is offered as 1080x1920. Without an input connection the
  // size is 0x0.
  if (m_orientation & vt::ff::kOrientSwapAxes) std::swap(*width, *height);
}

HRESULT CVideoDecoder::CheckInputType(const CMediaType* type) {
  // Uncompressed pictures go to the colour converter, not here.
  if (type->majortype != MEDIATYPE_Video || vt::ff::IsUncompressed(*type)) return VFW_E_TYPE_NOT_ACCEPTED;
  vt::ff::ParametersPtr p(avcodec_parameters_alloc());
  if (!p) return E_OUTOFMEMORY;
  if (vt::ff::ParametersOfType(*type, p.get()) < 0 || p->codec_type != AVMEDIA_TYPE_VIDEO) return VFW_E_TYPE_NOT_ACCEPTED;
  // A stream with no positive size is refused because no output size could be derived from it.
  if (p->width <= 0 || p->height <= 0 || !AcceptsCodec(p->codec_id)) return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT CVideoDecoder::SetMediaType(PIN_DIRECTION direction, const CMediaType* type) {
  if (direction == PINDIR_INPUT) {
    vt::ff::ParametersPtr p(avcodec_parameters_alloc());
    if (!p) return E_OUTOFMEMORY;
    const int e = vt::ff::ParametersOfType(*type, p.get());
    if (e < 0) return vt::ff::HresultOf(e);
    // These fields are replaced only after parsing succeeds, so a failure keeps the earlier input.
    m_input = std::move(p);
    m_frameTime = vt::ff::FrameTimeOf(*type);
    m_orientation = vt::ff::OrientationOf(*type);
    return S_OK;
  }
  // The output connection fixes the reduction: the level whose size it has.
  const BITMAPINFOHEADER* b = vt::ff::BitmapHeaderOf(*type);
  if (!b) return VFW_E_TYPE_NOT_ACCEPTED;
  // The first level whose size matches is taken. For example, a 960x540 output from 1920x1080
  // input picks level 1.
  for (int level = 0; level <= kMaxLowres; ++level) {
    int w = 0, h = 0;
    OutputSize(level, &w, &h);
    if (w == b->biWidth && h == b->biHeight) {
      m_lowres = level;
      m_outWidth = w;
      m_outHeight = h;
      return S_OK;
    }
  }
  return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CVideoDecoder::BreakConnect(PIN_DIRECTION direction) {
  if (direction == PINDIR_INPUT) {
    // Only the input state is cleared; the output size and level stay until the next output
    // connection.
    m_input.reset();
    m_orientation = 0;
  }
  return S_OK;
}

HRESULT CVideoDecoder::CheckTransform(const CMediaType* in, const CMediaType* out) {
  if (CheckInputType(in) != S_OK || !m_input) return VFW_E_TYPE_NOT_ACCEPTED;
  int w = 0, h = 0;
  OutputSize(OfferedLowres(), &w, &h);
  if (IsBottomUpRgb24(out, w, h)) return S_OK;
  // An existing connection at another level stays acceptable.
  if (m_pOutput && m_pOutput->IsConnected() && IsBottomUpRgb24(out, m_outWidth, m_outHeight)) return S_OK;
  return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CVideoDecoder::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  if (!m_input) return E_UNEXPECTED;
  int w = 0, h = 0;
  OutputSize(OfferedLowres(), &w, &h);
  return vt::ff::MakeRgb24Type(w, h, m_frameTime, type);
}

HRESULT CVideoDecoder::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  const BITMAPINFOHEADER* b = vt::ff::BitmapHeaderOf(m_pOutput->CurrentMediaType());
  if (!b) return E_UNEXPECTED;
  // The queued frames and the one being decoded into.
  request->cBuffers = COutputQueue::Allowed() ? kOutputQueueDepth + 1 : 2;
  request->cbBuffer = static_cast<LONG>(b->biSizeImage);
  if (request->cbAlign < 1) request->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  return actual.cBuffers < 1 || actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

HRESULT CVideoDecoder::StartStreaming() {
  if (!m_input) return VFW_E_NOT_CONNECTED;
  const AVCodec* decoder = avcodec_find_decoder(m_input->codec_id);
  if (!decoder) return VFW_E_NO_DECOMPRESSOR;
  vt::ff::CodecContextPtr codec(avcodec_alloc_context3(decoder));
  m_frame.reset(av_frame_alloc());
  m_packet.reset(av_packet_alloc());
  if (!codec || !m_frame || !m_packet) return E_OUTOFMEMORY;
  int e = avcodec_parameters_to_context(codec.get(), m_input.get());
  if (e < 0) return vt::ff::HresultOf(e);
  // Packet times are given in reference time units, so pts and duration pass through without
  // rescaling.
  codec->pkt_timebase = vt::ff::kRefTimeBase;
  // The level is clamped to what this decoder supports.
  codec->lowres = m_lowres < decoder->max_lowres ? m_lowres : decoder->max_lowres;
  // A thread count of 0 lets libavcodec choose the number of threads.
  codec->thread_count = 0;
  codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  e = avcodec_open2(codec.get(), decoder, nullptr);
  if (e < 0) return vt::ff::HresultOf(e);
  m_codec = std::move(codec);
  // Frames queue this deep downstream, so decoding runs ahead of the next filter.
  m_pOutput->SetQueueDepth(kOutputQueueDepth);
  m_haveLast = false;
  m_failed = false;
  return S_OK;
}

HRESULT CVideoDecoder::StopStreaming() {
  m_codec.reset();
  m_frame.reset();
  m_packet.reset();
  return S_OK;
}

HRESULT CVideoDecoder::Fail(HRESULT hr) {
  if (!m_failed) {
    m_failed = true;
    NotifyEvent(EC_ERRORABORT, hr, 0);
  }
  return hr;
}

HRESULT CVideoDecoder::Receive(IMediaSample* sample) {
  const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
  if (props->dwStreamId != AM_STREAM_MEDIA) return S_OK;
  if (m_failed) return VFW_E_RUNTIME_ERROR;
  if (!m_codec) return VFW_E_WRONG_STATE;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  const LONG length = sample->GetActualDataLength();
  // Empty samples are skipped without error.
  if (length <= 0 || !data) return S_OK;
  // The previous packet is released first, so none of its data, times or flags carry over.
  av_packet_unref(m_packet.get());
  int e = av_new_packet(m_packet.get(), length);
  if (e < 0) return Fail(E_OUTOFMEMORY);
  std::memcpy(m_packet->data, data, static_cast<size_t>(length));
  if (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) {
    m_packet->pts = props->tStart;
    if (props->dwSampleFlags & AM_SAMPLE_STOPVALID) m_packet->duration = props->tStop - props->tStart;
  }
  // Splice points mark the packet as a key frame for the decoder.
  if (props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) m_packet->flags |= AV_PKT_FLAG_KEY;
  return Decode(m_packet.get());
}

HRESULT CVideoDecoder::Decode(AVPacket* packet) {
  // A null packet flushes the decoder; Decode then returns once it reports AVERROR_EOF.
  int e = avcodec_send_packet(m_codec.get(), packet);
  for (;;) {
    if (e == AVERROR(EAGAIN)) {
      // The decoder's output is full: take frames, then hand the packet again.
      const int r = avcodec_receive_frame(m_codec.get(), m_frame.get());
      if (r < 0) return Fail(vt::ff::HresultOf(r));
      const HRESULT hr = DeliverFrame(m_frame.get());
      av_frame_unref(m_frame.get());
      if (hr != S_OK) return hr;
      e = avcodec_send_packet(m_codec.get(), packet);
      continue;
    }
    // AVERROR_EOF from sending after a flush is not an error.
    if (e < 0 && e != AVERROR_EOF) return Fail(vt::ff::HresultOf(e));
    break;
  }
  for (;;) {
    e = avcodec_receive_frame(m_codec.get(), m_frame.get());
    if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return S_OK;
    if (e < 0) return Fail(vt::ff::HresultOf(e));
    const HRESULT hr = DeliverFrame(m_frame.get());
    av_frame_unref(m_frame.get());
    if (hr != S_OK) return hr;
  }
}

HRESULT CVideoDecoder::DeliverFrame(AVFrame* frame) {
  // A frame with decode errors or marked corrupt ends the stream rather than showing damaged
  // pictures.
  if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT)) return Fail(VFW_E_INVALID_FILE_FORMAT);
  // After a seek the frames from the key frame up to the new start only feed the decoder.
  if (m_segmentStart > 0 && frame->best_effort_timestamp != AV_NOPTS_VALUE && frame->best_effort_timestamp < 0)
    return S_OK;
  IMediaSample* out = nullptr;
  HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
  if (FAILED(hr)) return hr;
  vt::ComPtr<IMediaSample> owner = vt::ComPtr<IMediaSample>::Adopt(out);
  BYTE* bitmap = nullptr;
  out->GetPointer(&bitmap);
  const LONG size = DibWidthBytes(m_outWidth, 24) * m_outHeight;
  // The delivery buffer must hold the whole padded bitmap at the output size.
  if (out->GetSize() < size) return Fail(VFW_E_BUFFER_OVERFLOW);
  hr = m_converter.ToRgb24(frame, bitmap, m_outWidth, m_outHeight, m_orientation);
  if (FAILED(hr)) return Fail(hr);
  out->SetActualDataLength(size);
  // Presentation time from the frame; frames leave in increasing order whatever it says.
  REFERENCE_TIME start = frame->best_effort_timestamp;
  const REFERENCE_TIME step = m_frameTime > 0 ? m_frameTime : 400000;
  if (start == AV_NOPTS_VALUE) start = m_haveLast ? m_lastStart + step : 0;
  // Example: if the last start was 1,000,000, the frame time is 400,000 and the frame says
  // 900,000, it gets 1,400,000.
  if (m_haveLast && start <= m_lastStart) start = m_lastStart + step;
  REFERENCE_TIME length = frame->pkt_duration > 0 ? frame->pkt_duration : step;
  REFERENCE_TIME stop = start + length;
  out->SetTime(&start, &stop);
  // Every decoded RGB picture stands alone, so each one is a sync point.
  out->SetSyncPoint(TRUE);
  // The first frame after start or a flush is marked as a discontinuity.
  out->SetDiscontinuity(m_haveLast ? FALSE : TRUE);
  out->SetPreroll(start < 0 ? TRUE : FALSE);
  m_lastStart = start;
  m_haveLast = true;
  return m_pOutput->Deliver(out);
}

HRESULT CVideoDecoder::EndOfStream() {
  if (m_codec && !m_failed) {
    // The frames still inside the decoder come out first.
    const HRESULT hr = Decode(nullptr);
    if (FAILED(hr)) return hr;
  }
  if (m_failed) return S_OK;
  return CTransformFilter::EndOfStream();
}

HRESULT CVideoDecoder::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  // DeliverFrame uses the stored start to decide whether to drop frames from before a seek target.
  m_segmentStart = start;
  return CTransformFilter::NewSegment(start, stop, rate);
}

HRESULT CVideoDecoder::EndFlush() {
  // Clearing the decoder's buffers keeps frames from before the flush from coming out afterward.
  // Resetting m_haveLast lets the next time start fresh and marks that frame as a discontinuity.
  if (m_codec) avcodec_flush_buffers(m_codec.get());
  m_haveLast = false;
  return CTransformFilter::EndFlush();
}
