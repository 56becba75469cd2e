/*
 * Wraps libavformat's AVI muxer: streams are added from DirectShow media types, and the muxer's
 * output goes through a custom I/O context into a byte sink at explicit offsets. Calls must come
 * in order: AddStream for every stream, Start once to write the header, then Write and EndStream
 * per stream, then Finish once for the trailer. Write turns reference times into per-stream time
 * stamps, counting PCM in sample frames and other streams in frames. In interleaved mode packets
 * are copied and held per stream, then released in dts order; otherwise each packet goes to the
 * muxer at once, borrowing the caller's bytes.
 */
#include "LavfAviWriter.h"

#include <climits>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>

namespace {

// Bytes the muxer gathers before each call to the sink-writing callback.
constexpr int kIoBuffer = 256 * 1024;
/// Silence put before audio that starts late is bounded; later audio starts are kept as is.
constexpr REFERENCE_TIME kMaxLeadIn = 10 * 10000000LL;

// True only for a raw layout marked bottom-up in BGR24 or BGRA, with bits set to 24 or 32; it is
// the only uncompressed video that Carries and AddStream take.
bool IsBottomUpRgb(const AM_MEDIA_TYPE& type, int* bits) {
  vt::ff::RawLayout l;
  if (!vt::ff::RawLayoutOf(type, &l) || !l.bottomUp) return false;
  if (l.format == AV_PIX_FMT_BGR24) *bits = 24;
  else if (l.format == AV_PIX_FMT_BGRA) *bits = 32;
  else return false;
  return true;
}

}  // namespace

CLavfAviWriter::CLavfAviWriter(CByteSink* sink) : m_sink(sink) {}

// avio_context_free leaves the I/O buffer alone, so the buffer is freed first through the
// context's own pointer.
CLavfAviWriter::~CLavfAviWriter() {
  if (m_context) avformat_free_context(m_context);
  if (m_io) {
    av_freep(&m_io->buffer);
    avio_context_free(&m_io);
  }
}

// Says whether AddStream can take the type: bottom-up RGB, or compressed video or audio whose
// codec has an AVI tag and whose size, or rate and channels, are positive.
bool CLavfAviWriter::Carries(const AM_MEDIA_TYPE& type) {
  int bits = 0;
  if (type.majortype == MEDIATYPE_Video && IsBottomUpRgb(type, &bits)) return true;
  if (type.majortype != MEDIATYPE_Video && type.majortype != MEDIATYPE_Audio) return false;
  if (type.majortype == MEDIATYPE_Video && vt::ff::IsUncompressed(type)) return false;
  vt::ff::ParametersPtr p(avcodec_parameters_alloc());
  if (!p || vt::ff::ParametersOfType(type, p.get()) < 0) return false;
  if (type.majortype == MEDIATYPE_Video)
    return p->codec_type == AVMEDIA_TYPE_VIDEO && vt::ff::AviVideoTag(p->codec_id) != 0 && p->width > 0 && p->height > 0;
  return p->codec_type == AVMEDIA_TYPE_AUDIO && vt::ff::AviAudioTag(p->codec_id) != 0 && p->sample_rate > 0 &&
         p->ch_layout.nb_channels > 0;
}

HRESULT CLavfAviWriter::AddStream(const AM_MEDIA_TYPE& type, int* index) {
  // Streams cannot be added once the header is written.
  if (m_started) return E_UNEXPECTED;
  if (!m_context) {
    // The output context and the reusable packet are made on the first stream.
    const int e = avformat_alloc_output_context2(&m_context, nullptr, "avi", nullptr);
    if (e < 0 || !m_context) return vt::ff::HresultOf(e < 0 ? e : AVERROR(ENOMEM));
    m_packet.reset(av_packet_alloc());
    if (!m_packet) return E_OUTOFMEMORY;
  }
  vt::ff::ParametersPtr p(avcodec_parameters_alloc());
  if (!p) return E_OUTOFMEMORY;
  Stream s;
  int bits = 0;
  // The height is kept as given; a positive height means bottom-up rows, which Start announces to
  // the muxer with flipped_raw_rgb.
  if (type.majortype == MEDIATYPE_Video && IsBottomUpRgb(type, &bits)) {
    const BITMAPINFOHEADER* b = vt::ff::BitmapHeaderOf(type);
    p->codec_type = AVMEDIA_TYPE_VIDEO;
    p->codec_id = AV_CODEC_ID_RAWVIDEO;
    p->codec_tag = 0;
    p->format = bits == 24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA;
    p->bits_per_coded_sample = bits;
    p->width = b->biWidth;
    p->height = b->biHeight;
  } else {
    const int e = vt::ff::ParametersOfType(type, p.get());
    if (e < 0) return vt::ff::HresultOf(e);
  }
  if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
    s.video = true;
    // The time base is the inverse frame rate, so one unit is one frame. If FrameRateOf gives 25/1
    // for a 40 ms frame time, the base is 1/25.
    s.timeBase = av_inv_q(vt::ff::FrameRateOf(vt::ff::FrameTimeOf(type)));
    // The muxer picks the AVI tag unless the stream's own one is an AVI tag of its codec.
    const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
    if (p->codec_tag && av_codec_get_id(tags, p->codec_tag) != p->codec_id) p->codec_tag = 0;
  } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
    s.sampleRate = p->sample_rate;
    // One unit is one sample frame; a zero rate becomes 1 so the base never divides by zero.
    s.timeBase = AVRational{1, p->sample_rate > 0 ? p->sample_rate : 1};
    const WAVEFORMATEX* wf = vt::ff::WaveFormatOf(type);
    // A positive pcmBlock turns on the PCM path in Write.
    if (vt::ff::IsUncompressed(type) && wf && wf->nBlockAlign > 0) s.pcmBlock = wf->nBlockAlign;
    const AVCodecTag* const tags[] = {avformat_get_riff_audio_tags(), nullptr};
    if (p->codec_tag && av_codec_get_id(tags, p->codec_tag) != p->codec_id) p->codec_tag = 0;
  } else {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  s.stream = avformat_new_stream(m_context, nullptr);
  if (!s.stream) return E_OUTOFMEMORY;
  const int e = avcodec_parameters_copy(s.stream->codecpar, p.get());
  if (e < 0) return vt::ff::HresultOf(e);
  s.stream->time_base = s.timeBase;
  if (s.video) s.stream->avg_frame_rate = av_inv_q(s.timeBase);
  m_streams.push_back(std::move(s));
  *index = static_cast<int>(m_streams.size() - 1);
  return S_OK;
}

// Writes at the logical position, advances it and keeps the furthest end as the size. After a sink
// error every later call fails at once, so the first error is kept and reported in its place.
int CLavfAviWriter::WritePacket(void* opaque, uint8_t* buffer, int size) {
  auto* self = static_cast<CLavfAviWriter*>(opaque);
  if (FAILED(self->m_sinkError)) return AVERROR(EIO);
  const HRESULT hr = self->m_sink->WriteAt(self->m_position, buffer, static_cast<size_t>(size));
  if (FAILED(hr)) {
    self->m_sinkError = hr;
    return AVERROR(EIO);
  }
  self->m_position += size;
  self->m_size = std::max(self->m_size, self->m_position);
  return size;
}

// Only moves the logical position; the sink is touched on the next write. AVSEEK_SIZE reports the
// furthest end written so far.
int64_t CLavfAviWriter::Seek(void* opaque, int64_t offset, int whence) {
  auto* self = static_cast<CLavfAviWriter*>(opaque);
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return self->m_size;
    case SEEK_SET: self->m_position = offset; break;
    case SEEK_CUR: self->m_position += offset; break;
    case SEEK_END: self->m_position = self->m_size + offset; break;
    default: return AVERROR(EINVAL);
  }
  if (self->m_position < 0) return AVERROR(EINVAL);
  return self->m_position;
}

HRESULT CLavfAviWriter::Start(InterleavingMode mode) {
  if (m_started) return E_UNEXPECTED;
  if (!m_context || m_streams.empty()) return VFW_E_NOT_CONNECTED;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
  if (!buffer) return E_OUTOFMEMORY;
  m_io = avio_alloc_context(buffer, kIoBuffer, 1, this, nullptr, &CLavfAviWriter::WritePacket, &CLavfAviWriter::Seek);
  if (!m_io) {
    av_free(buffer);
    return E_OUTOFMEMORY;
  }
  m_context->pb = m_io;
  m_context->flags |= AVFMT_FLAG_CUSTOM_IO;
  // A single stream has nothing to wait for, so it is never interleaved.
  m_interleaved = (mode == INTERLEAVE_CAPTURE || mode == INTERLEAVE_FULL) && m_streams.size() > 1;
  AVDictionary* options = nullptr;
  // Bitmaps arrive bottom-up: the header says so with a positive height.
  av_dict_set(&options, "flipped_raw_rgb", "1", 0);
  const int e = avformat_write_header(m_context, &options);
  av_dict_free(&options);
  // The muxer only sees EIO from the callback, so the sink's own error is returned when there is
  // one.
  if (e < 0) return FAILED(m_sinkError) ? m_sinkError : vt::ff::HresultOf(e);
  m_started = true;
  return S_OK;
}

HRESULT CLavfAviWriter::Put(Stream& s, const BYTE* data, size_t size, int64_t pts, bool keyFrame) {
  av_packet_unref(m_packet.get());
  // Packet sizes are int.
  if (size > static_cast<size_t>(INT_MAX)) return E_INVALIDARG;
  if (m_interleaved) {
    // Held until the other streams catch up: the packet needs bytes of its own.
    if (av_new_packet(m_packet.get(), static_cast<int>(size)) < 0) return E_OUTOFMEMORY;
    if (size) std::memcpy(m_packet->data, data, size);
  } else {
    // Written at once: the muxer reads the sample's bytes where they are, with no copy.
    m_packet->data = const_cast<BYTE*>(data);
    m_packet->size = static_cast<int>(size);
  }
  m_packet->stream_index = s.stream->index;
  // The muxer may change the stream's time base in avformat_write_header, so stamps are rescaled
  // from this stream's own base.
  m_packet->pts = av_rescale_q(pts, s.timeBase, s.stream->time_base);
  m_packet->dts = m_packet->pts;
  // The muxer's unit may be coarser than ours (a whole AAC frame): a short packet's
  // successor can land on its time. It moves to the next unit, as FFmpeg's own tool does,
  // rather than failing the run.
  if (s.lastDts != AV_NOPTS_VALUE) {
    // With a strict muxer and lastDts 10, least is 11, so a packet whose dts lands on 10 is moved
    // to 11.
    const int64_t least = s.lastDts + ((m_context->oformat->flags & AVFMT_TS_NONSTRICT) ? 0 : 1);
    if (m_packet->dts < least) m_packet->pts = m_packet->dts = least;
  }
  s.lastDts = m_packet->dts;
  if (keyFrame) m_packet->flags |= AV_PKT_FLAG_KEY;
  if (!m_interleaved) {
    const HRESULT hr = WritePacket(m_packet.get());
    av_packet_unref(m_packet.get());  // forgets the borrowed bytes
    return hr;
  }
  vt::ff::PacketPtr held(av_packet_alloc());
  if (!held) return E_OUTOFMEMORY;
  av_packet_move_ref(held.get(), m_packet.get());
  s.held.push_back(std::move(held));
  return WriteHeld(false);
}

HRESULT CLavfAviWriter::WritePacket(AVPacket* packet) {
  const int e = av_write_frame(m_context, packet);
  if (e < 0) return FAILED(m_sinkError) ? m_sinkError : vt::ff::HresultOf(e);
  return S_OK;
}

// Writes the held packet with the earliest dts across all streams, comparing across time bases,
// and repeats. Without all, it stops as soon as a stream that has not ended holds nothing; with
// all, it drains every stream.
HRESULT CLavfAviWriter::WriteHeld(bool all) {
  for (;;) {
    Stream* earliest = nullptr;
    for (Stream& s : m_streams) {
      if (s.held.empty()) {
        if (!all && !s.ended) return S_OK;  // its next packet may come before the others
        continue;
      }
      const AVPacket* p = s.held.front().get();
      if (!earliest ||
          av_compare_ts(p->dts, s.stream->time_base, earliest->held.front()->dts, earliest->stream->time_base) < 0)
        earliest = &s;
    }
    if (!earliest) return S_OK;
    vt::ff::PacketPtr packet = std::move(earliest->held.front());
    earliest->held.pop_front();
    const HRESULT hr = WritePacket(packet.get());
    if (FAILED(hr)) return hr;
  }
}

HRESULT CLavfAviWriter::Write(int index, const BYTE* data, size_t size, bool timeValid, REFERENCE_TIME start,
                              bool keyFrame) {
  if (!m_started || m_finished) return E_UNEXPECTED;
  if (index < 0 || static_cast<size_t>(index) >= m_streams.size()) return E_INVALIDARG;
  // Keeps room for the padding the packet needs.
  if (size > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE) return VFW_E_BUFFER_OVERFLOW;
  Stream& s = m_streams[static_cast<size_t>(index)];
  if (s.pcmBlock > 0) {
    // PCM is one continuous stream from the video's start.
    size -= size % static_cast<size_t>(s.pcmBlock);
    // Only the first sample with a valid time decides the lead-in.
    if (s.first && timeValid) {
      s.first = false;
      // At 48000 Hz a start of 0.5 s gives 24000 frames of silence, and a start of -0.1 s drops
      // 4800 frames, at most the whole sample; the lead-in is capped at 10 s.
      const REFERENCE_TIME lead = std::min(start, kMaxLeadIn);
      const int64_t frames = av_rescale(lead < 0 ? -lead : lead, s.sampleRate, 10000000);
      if (lead > 0 && frames > 0) {
        // Unsigned 8-bit PCM is silent at 0x80, the other formats at 0.
        std::vector<BYTE> silence(static_cast<size_t>(frames) * static_cast<size_t>(s.pcmBlock),
                                  s.stream->codecpar->codec_id == AV_CODEC_ID_PCM_U8 ? 0x80 : 0);
        const HRESULT hr = Put(s, silence.data(), silence.size(), s.next, true);
        if (FAILED(hr)) return hr;
        s.next += frames;
      } else if (lead < 0) {
        const size_t drop = std::min(size, static_cast<size_t>(frames) * static_cast<size_t>(s.pcmBlock));
        data += drop;
        size -= drop;
      }
    }
    // Later PCM samples ignore their times and continue at s.next, so the audio has no gaps.
    s.first = false;
    if (size == 0) return S_OK;
    const HRESULT hr = Put(s, data, size, s.next, true);
    s.next += static_cast<int64_t>(size / static_cast<size_t>(s.pcmBlock));
    return hr;
  }
  // Frames (and codec packets) get the time stamp of their start, always increasing.
  int64_t pts = s.next;
  if (timeValid) {
    // Rounds to the nearest unit: at a time base of 1/25, a start of 400000 gives 1.
    const int64_t wanted = av_rescale_q_rnd(start, vt::ff::kRefTimeBase, s.timeBase,
                                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    // Stamps never fall below 0 for the first sample or below the previous stamp plus one after
    // it. Two samples that both round to 3 are stamped 3 and 4.
    pts = std::max(wanted, s.first ? int64_t(0) : s.next);
  }
  s.first = false;
  const HRESULT hr = Put(s, data, size, pts, keyFrame);
  // A later sample without a time takes the next frame slot.
  s.next = pts + 1;
  return hr;
}

HRESULT CLavfAviWriter::EndStream(int index) {
  if (!m_started || m_finished) return E_UNEXPECTED;
  if (index < 0 || static_cast<size_t>(index) >= m_streams.size()) return E_INVALIDARG;
  // An ended stream no longer holds the others back in WriteHeld.
  m_streams[static_cast<size_t>(index)].ended = true;
  return m_interleaved ? WriteHeld(false) : S_OK;
}

HRESULT CLavfAviWriter::Finish() {
  if (!m_started) return E_UNEXPECTED;
  // Repeated calls do nothing after the first.
  if (m_finished) return S_OK;
  m_finished = true;
  if (m_interleaved) {
    const HRESULT hr = WriteHeld(true);
    if (FAILED(hr)) return hr;
  }
  const int e = av_write_trailer(m_context);
  if (e < 0) return FAILED(m_sinkError) ? m_sinkError : vt::ff::HresultOf(e);
  // Pushes out the bytes still in the I/O buffer; a sink error in that last write is what Finish
  // returns.
  avio_flush(m_io);
  return m_sinkError;
}
