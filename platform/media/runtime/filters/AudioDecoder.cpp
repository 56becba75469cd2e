/*
 * Decodes compressed audio with libavcodec and converts each decoded frame with libswresample to
 * interleaved 16-bit PCM, at the rate and channel count agreed on the output pin. SetMediaType
 * turns the input type into codec parameters, and StartStreaming opens a codec from them and
 * resets the resampler and timeline state. Receive copies each sample into a packet, Decode pulls
 * frames from the codec, Convert resamples them, and DeliverPcm cuts the PCM into output samples
 * timed from the first input timestamp. EndOfStream drains the codec and the resampler, while Fail
 * reports only the first error.
 */
#include "AudioDecoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

#include "SystemFilters.h"

namespace {

// Size asked for each output buffer; DeliverPcm spreads PCM larger than one buffer over several
// samples.
constexpr LONG kOutputBuffer = 256 * 1024;
// Extra rates, offered in stereo after the stream's own format.
constexpr int kStandardRates[] = {48000, 44100, 32000};

// Accepts only plain 16-bit PCM with one or two channels at 8 to 384 kHz, whose block align equals
// channels times two (stereo needs 4). Rate and channels are written only through non-null
// pointers.
bool IsPcm16(const CMediaType* t, int* rate, int* channels) {
  const WAVEFORMATEX* wf = vt::ff::WaveFormatOf(*t);
  if (t->majortype != MEDIATYPE_Audio || t->subtype != MEDIASUBTYPE_PCM || !wf || wf->wFormatTag != WAVE_FORMAT_PCM ||
      wf->wBitsPerSample != 16 || wf->nChannels < 1 || wf->nChannels > 2 || wf->nSamplesPerSec < 8000 ||
      wf->nSamplesPerSec > 384000 || wf->nBlockAlign != wf->nChannels * 2)
    return false;
  if (rate) *rate = static_cast<int>(wf->nSamplesPerSec);
  if (channels) *channels = wf->nChannels;
  return true;
}

}  // namespace

HRESULT CAudioDecoder::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return vt::Guarded([&]() -> HRESULT {
    auto* filter = new CAudioDecoder(outer);
    filter->NonDelegatingAddRef();
    // The temporary reference keeps the filter alive through the query; the release then leaves
    // only the query's reference, or frees the filter on failure.
    const HRESULT hr = filter->NonDelegatingQueryInterface(riid, object);
    filter->NonDelegatingRelease();
    return hr;
  });
}

CAudioDecoder::CAudioDecoder(IUnknown* outer) : CTransformFilter("audio decoder", outer, CLSID_AudioDecoderFilter) {
  vt::ff::InitLogging();
}

CAudioDecoder::~CAudioDecoder() { swr_free(&m_resampler); }

// Accepts a type only if it maps to audio codec parameters with a positive rate and channel count
// and libavcodec has a decoder for the codec; the parameters are freed on return.
HRESULT CAudioDecoder::CheckInputType(const CMediaType* type) {
  if (type->majortype != MEDIATYPE_Audio) return VFW_E_TYPE_NOT_ACCEPTED;
  vt::ff::ParametersPtr p(avcodec_parameters_alloc());
  if (!p) return E_OUTOFMEMORY;
  if (vt::ff::ParametersOfType(*type, p.get()) < 0 || p->codec_type != AVMEDIA_TYPE_AUDIO) return VFW_E_TYPE_NOT_ACCEPTED;
  const AVCodec* decoder = avcodec_find_decoder(p->codec_id);
  if (!decoder || p->sample_rate <= 0 || p->ch_layout.nb_channels <= 0) return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

// The input parameters are kept for OutputChoices and StartStreaming. On the output side, the
// chosen rate and channels go into m_outRate and m_outChannels, which the resampler and DeliverPcm
// use.
HRESULT CAudioDecoder::SetMediaType(PIN_DIRECTION direction, const CMediaType* type) {
  if (direction == PINDIR_INPUT) {
    vt::ff::ParametersPtr p(avcodec_parameters_alloc());
    if (!p) return E_OUTOFMEMORY;
    const int e = vt::ff::ParametersOfType(*type, p.get());
    if (e < 0) return vt::ff::HresultOf(e);
    m_input = std::move(p);
    return S_OK;
  }
  if (!IsPcm16(type, &m_outRate, &m_outChannels)) return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT CAudioDecoder::BreakConnect(PIN_DIRECTION direction) {
  // Dropping the input parameters empties OutputChoices, so GetMediaType returns E_UNEXPECTED
  // until the input is connected again.
  if (direction == PINDIR_INPUT) m_input.reset();
  return S_OK;
}

std::vector<std::pair<int, int>> CAudioDecoder::OutputChoices() const {
  std::vector<std::pair<int, int>> choices;
  if (!m_input) return choices;
  // The stream's own rate with at most two channels comes first: 5.1 at 48000 becomes (48000, 2),
  // and the check below then skips the duplicate 48 kHz stereo entry.
  choices.emplace_back(m_input->sample_rate, std::min(2, m_input->ch_layout.nb_channels));
  for (int rate : kStandardRates)
    if (choices.front() != std::make_pair(rate, 2)) choices.emplace_back(rate, 2);
  return choices;
}

HRESULT CAudioDecoder::CheckTransform(const CMediaType* in, const CMediaType* out) {
  if (CheckInputType(in) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  return IsPcm16(out, nullptr, nullptr) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CAudioDecoder::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  const auto choices = OutputChoices();
  if (choices.empty()) return E_UNEXPECTED;
  if (static_cast<size_t>(position) >= choices.size()) return VFW_S_NO_MORE_ITEMS;
  return vt::ff::MakePcmType(choices[position].first, choices[position].second, 16, type);
}

HRESULT CAudioDecoder::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  request->cBuffers = 4;
  request->cbBuffer = kOutputBuffer;
  if (request->cbAlign < 1) request->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  // A buffer must hold at least two sample frames (4 bytes per channel). Otherwise DeliverPcm
  // could not fill it and would fail with VFW_E_BUFFER_OVERFLOW.
  return actual.cBuffers < 1 || actual.cbBuffer < 4 * m_outChannels ? E_FAIL : S_OK;
}

HRESULT CAudioDecoder::StartStreaming() {
  if (!m_input) return VFW_E_NOT_CONNECTED;
  const AVCodec* decoder = avcodec_find_decoder(m_input->codec_id);
  if (!decoder) return VFW_E_NO_DECOMPRESSOR;
  // The context stays local and moves into m_codec only after it opens, so on failure m_codec
  // stays empty and Receive returns VFW_E_WRONG_STATE.
  vt::ff::CodecContextPtr codec(avcodec_alloc_context3(decoder));
  m_frame.reset(av_frame_alloc());
  m_packet.reset(av_packet_alloc());
  if (!codec || !m_frame || !m_packet) return E_OUTOFMEMORY;
  int e = avcodec_parameters_to_context(codec.get(), m_input.get());
  if (e < 0) return vt::ff::HresultOf(e);
  // Packet times are in reference-time units, the same units as the tStart values that Receive
  // puts in pts.
  codec->pkt_timebase = vt::ff::kRefTimeBase;
  e = avcodec_open2(codec.get(), decoder, nullptr);
  if (e < 0) return vt::ff::HresultOf(e);
  m_codec = std::move(codec);
  // Clearing the cached rate, format and channels makes Convert build a new resampler for the
  // first frame. The output timeline restarts at the next timed sample.
  swr_free(&m_resampler);
  m_resamplerRate = 0;
  m_resamplerFormat = -1;
  m_resamplerChannels = 0;
  m_haveBase = false;
  m_samplesOut = 0;
  m_first = true;
  m_failed = false;
  return S_OK;
}

HRESULT CAudioDecoder::StopStreaming() {
  m_codec.reset();
  m_frame.reset();
  m_packet.reset();
  swr_free(&m_resampler);
  return S_OK;
}

// Only the first failure sends EC_ERRORABORT; later calls just return the code, and Receive
// refuses samples from then on.
HRESULT CAudioDecoder::Fail(HRESULT hr) {
  if (!m_failed) {
    m_failed = true;
    NotifyEvent(EC_ERRORABORT, hr, 0);
  }
  return hr;
}

HRESULT CAudioDecoder::Receive(IMediaSample* sample) {
  const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
  // Samples that do not carry media data are passed over without decoding.
  if (props->dwStreamId != AM_STREAM_MEDIA) return S_OK;
  if (m_failed) return VFW_E_RUNTIME_ERROR;
  if (!m_codec) return VFW_E_WRONG_STATE;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  const LONG length = sample->GetActualDataLength();
  if (length <= 0 || !data) return S_OK;
  // The packet is reused: unref releases the previous buffer before a new one of the sample's
  // length is allocated and filled.
  av_packet_unref(m_packet.get());
  if (av_new_packet(m_packet.get(), length) < 0) return Fail(E_OUTOFMEMORY);
  std::memcpy(m_packet->data, data, static_cast<size_t>(length));
  // An untimed sample keeps the unset pts that unref left. The first timed sample fixes
  // m_baseTime, and output times are then counted from it by samples delivered.
  if (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) {
    m_packet->pts = props->tStart;
    if (!m_haveBase) {
      m_baseTime = props->tStart;
      m_haveBase = true;
    }
  }
  return Decode(m_packet.get());
}

HRESULT CAudioDecoder::Decode(AVPacket* packet) {
  int e = avcodec_send_packet(m_codec.get(), packet);
  // While the codec refuses the packet with EAGAIN, its pending frames are taken and delivered,
  // then the packet is sent again. A null packet starts draining.
  while (e == AVERROR(EAGAIN)) {
    const int r = avcodec_receive_frame(m_codec.get(), m_frame.get());
    if (r < 0) return Fail(vt::ff::HresultOf(r));
    const HRESULT hr = Convert(m_frame.get());
    av_frame_unref(m_frame.get());
    if (hr != S_OK) return hr;
    e = avcodec_send_packet(m_codec.get(), packet);
  }
  // EOF from sending means the codec has already been drained, which is not an error.
  if (e < 0 && e != AVERROR_EOF) return Fail(vt::ff::HresultOf(e));
  for (;;) {
    e = avcodec_receive_frame(m_codec.get(), m_frame.get());
    // EAGAIN means the codec needs more input and EOF means draining is done; both end the call
    // successfully.
    if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return S_OK;
    if (e < 0) return Fail(vt::ff::HresultOf(e));
    const HRESULT hr = Convert(m_frame.get());
    av_frame_unref(m_frame.get());
    // Any result other than S_OK from delivery stops decoding and is passed up unchanged.
    if (hr != S_OK) return hr;
  }
}

HRESULT CAudioDecoder::Convert(const AVFrame* frame) {
  if (frame) {
    const int channels = frame->ch_layout.nb_channels;
    if (frame->sample_rate <= 0 || channels <= 0) return Fail(VFW_E_INVALID_FILE_FORMAT);
    // The resampler is rebuilt whenever the frame's rate, sample format or channel count differ
    // from the cached ones, so a mid-stream format change keeps converting. Samples the old
    // resampler still held are lost.
    if (!m_resampler || frame->sample_rate != m_resamplerRate || frame->format != m_resamplerFormat ||
        channels != m_resamplerChannels) {
      swr_free(&m_resampler);
      AVChannelLayout in{}, out{};
      // A layout that is invalid or of unspecified order is replaced by the default layout for its
      // channel count.
      if (av_channel_layout_check(&frame->ch_layout) && frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_copy(&in, &frame->ch_layout);
      else
        av_channel_layout_default(&in, channels);
      av_channel_layout_default(&out, m_outChannels);
      int e = swr_alloc_set_opts2(&m_resampler, &out, AV_SAMPLE_FMT_S16, m_outRate, &in,
                                  static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
      av_channel_layout_uninit(&in);
      av_channel_layout_uninit(&out);
      if (e >= 0) e = swr_init(m_resampler);
      if (e < 0) return Fail(vt::ff::HresultOf(e));
      m_resamplerRate = frame->sample_rate;
      m_resamplerFormat = frame->format;
      m_resamplerChannels = channels;
    }
  } else if (!m_resampler) {
    return S_OK;
  }
  const int inSamples = frame ? frame->nb_samples : 0;
  // Upper bound on output frames for this input plus what the resampler holds: 1024 frames from
  // 44100 to 48000 give about 1115 plus the held ones.
  const int room = swr_get_out_samples(m_resampler, inSamples);
  if (room < 0) return Fail(vt::ff::HresultOf(room));
  // Two bytes per channel per frame, plus slack.
  m_converted.resize(static_cast<size_t>(room) * 2 * m_outChannels + 64);
  uint8_t* out[1] = {m_converted.data()};
  const int made = swr_convert(m_resampler, out, room, frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                               inSamples);
  if (made < 0) return Fail(vt::ff::HresultOf(made));
  // made counts sample frames: 1115 stereo frames are 4460 bytes.
  return DeliverPcm(m_converted.data(), static_cast<size_t>(made) * 2 * m_outChannels);
}

HRESULT CAudioDecoder::DeliverPcm(const BYTE* data, size_t bytes) {
  // One output sample frame. Buffers take whole frames only, so no frame is split between two
  // samples.
  const size_t block = static_cast<size_t>(2 * m_outChannels);
  while (bytes > 0) {
    IMediaSample* out = nullptr;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    vt::ComPtr<IMediaSample> owner = vt::ComPtr<IMediaSample>::Adopt(out);
    BYTE* buffer = nullptr;
    out->GetPointer(&buffer);
    size_t take = std::min(bytes, static_cast<size_t>(out->GetSize()) / block * block);
    if (take == 0) return Fail(VFW_E_BUFFER_OVERFLOW);
    std::memcpy(buffer, data, take);
    out->SetActualDataLength(static_cast<LONG>(take));
    const int64_t frames = static_cast<int64_t>(take / block);
    // Times come from frames delivered since the base: at 48 kHz, frame 48000 starts 10,000,000
    // units (one second) after m_baseTime.
    REFERENCE_TIME start = m_baseTime + av_rescale(m_samplesOut, 10000000, m_outRate);
    REFERENCE_TIME stop = m_baseTime + av_rescale(m_samplesOut + frames, 10000000, m_outRate);
    out->SetTime(&start, &stop);
    out->SetSyncPoint(TRUE);
    // Only the first sample after StartStreaming or a flush is marked as a discontinuity.
    out->SetDiscontinuity(m_first ? TRUE : FALSE);
    m_first = false;
    m_samplesOut += frames;
    hr = m_pOutput->Deliver(out);
    // A non-S_OK delivery stops the loop, and the bytes not yet sent are dropped.
    if (hr != S_OK) return hr;
    data += take;
    bytes -= take;
  }
  return S_OK;
}

HRESULT CAudioDecoder::EndOfStream() {
  // The codec is drained with a null packet, then the resampler's remainder is delivered, before
  // end of stream goes downstream.
  if (m_codec && !m_failed) {
    HRESULT hr = Decode(nullptr);
    if (SUCCEEDED(hr) && !m_failed) hr = Convert(nullptr);
    if (FAILED(hr)) return hr;
  }
  // After a failure, end of stream is not passed on because EC_ERRORABORT has already been sent.
  if (m_failed) return S_OK;
  return CTransformFilter::EndOfStream();
}

HRESULT CAudioDecoder::EndFlush() {
  // A flush drops the codec's and resampler's buffered data. The timeline restarts at the next
  // timed sample, and the next output is marked as a discontinuity.
  if (m_codec) avcodec_flush_buffers(m_codec.get());
  if (m_resampler) swr_init(m_resampler);
  m_haveBase = false;
  m_samplesOut = 0;
  m_first = true;
  return CTransformFilter::EndFlush();
}
