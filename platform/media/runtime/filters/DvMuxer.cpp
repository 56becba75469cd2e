/*
 * Takes DV video and PCM audio on two input pins, each fed by its own thread, and returns whole DV
 * frames with the audio written into them by libavformat's DV muxer. Pause opens the muxer and
 * Stop closes it. In between, ReceiveVideo queues frames and ReceiveAudio appends PCM, and both
 * call Pump. Pump feeds libavformat one frame and then audio pieces until a whole frame has come
 * out through WritePacket, and delivers it. All of this state is guarded by m_muxLock, and
 * m_changed wakes whichever thread waits because its stream ran too far ahead.
 */
#include "DvMuxer.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstring>

#include "DvFrame.h"

namespace {

constexpr int kIoBuffer = 64 * 1024;
/// Audio is handed to libavformat in pieces of this many sample frames, so that little
/// stays inside it beyond what the current frame needs.
constexpr size_t kAudioPiece = 400;
/// Video frames held while their audio is late, and audio held while its video is late.
constexpr size_t kMaxFrames = 25;
// Four seconds in 100 ns units. At 48 kHz that allows 192000 sample frames, or 768000 bytes of
// unread PCM, before ReceiveAudio waits.
constexpr REFERENCE_TIME kMaxAudioAhead = 4 * 10000000LL;
constexpr REFERENCE_TIME kMaxLeadIn = 10 * 10000000LL;
constexpr size_t kBlock = 4;  // 16-bit stereo

}  // namespace

// The reference taken before QueryInterface keeps the object alive through that call. The release
// afterwards leaves the object alive only when QueryInterface took a reference of its own, so a
// failed constructor or an unknown interface frees it.
HRESULT CDvMuxer::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return vt::Guarded([&]() -> HRESULT {
    HRESULT hr = S_OK;
    auto* muxer = new CDvMuxer(outer, &hr);
    muxer->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = muxer->NonDelegatingQueryInterface(riid, object);
    muxer->NonDelegatingRelease();
    return hr;
  });
}

CDvMuxer::CDvMuxer(IUnknown* outer, HRESULT* phr)
    : CBaseFilter("DV muxer", outer, &m_lock, CLSID_DVMux, phr),
      m_video(this, phr, u"Video", true),
      m_audio(this, phr, u"Audio", false),
      m_output(this, phr) {
  vt::ff::InitLogging();
}

CDvMuxer::~CDvMuxer() { Close(); }

CBasePin* CDvMuxer::GetPin(int n) {
  switch (n) {
    case 0: return &m_video;
    case 1: return &m_audio;
    case 2: return &m_output;
    default: return nullptr;
  }
}

HRESULT CDvMuxer::CheckVideo(const CMediaType* type) const {
  if (type->majortype != MEDIATYPE_Video) return VFW_E_TYPE_NOT_ACCEPTED;
  vt::ff::ParametersPtr p(avcodec_parameters_alloc());
  if (!p || vt::ff::ParametersOfType(*type, p.get()) < 0) return VFW_E_TYPE_NOT_ACCEPTED;
  return p->codec_id == AV_CODEC_ID_DVVIDEO && p->width == 720 && (p->height == 576 || p->height == 480)
             ? S_OK
             : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CDvMuxer::CheckAudio(const CMediaType* type) const {
  const WAVEFORMATEX* wf = vt::ff::WaveFormatOf(*type);
  if (type->majortype != MEDIATYPE_Audio || !wf || wf->wFormatTag != WAVE_FORMAT_PCM || wf->wBitsPerSample != 16 ||
      wf->nChannels != 2 || wf->nBlockAlign != kBlock)
    return VFW_E_TYPE_NOT_ACCEPTED;
  const DWORD rate = wf->nSamplesPerSec;
  return rate == 48000 || rate == 44100 || rate == 32000 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// A height of 576 selects PAL. Any other connected height counts as NTSC, and CheckVideo allows
// only 480.
size_t CDvMuxer::FrameBytes() const {
  if (!m_video.IsConnected()) return 0;
  const BITMAPINFOHEADER* b = vt::ff::BitmapHeaderOf(m_video.CurrentMediaType());
  if (!b) return 0;
  return b->biHeight == 576 ? vt::dv::kPalFrameBytes : vt::dv::kNtscFrameBytes;
}

// This is libavformat's write callback. Every byte it flushes is appended to m_written, and the
// full size is always reported as taken.
int CDvMuxer::WritePacket(void* opaque, uint8_t* buffer, int size) {
  auto* self = static_cast<CDvMuxer*>(opaque);
  self->m_written.insert(self->m_written.end(), buffer, buffer + size);
  return size;
}

// Close comes first so that each run starts from empty queues and zeroed counters. Stream 0 is the
// video and stream 1 the audio, matching the stream indexes Pump writes to.
HRESULT CDvMuxer::Open() {
  Close();
  if (!m_video.IsConnected()) return VFW_E_NOT_CONNECTED;
  const bool pal = FrameBytes() == vt::dv::kPalFrameBytes;
  int e = avformat_alloc_output_context2(&m_context, nullptr, "dv", nullptr);
  if (e < 0 || !m_context) return vt::ff::HresultOf(e < 0 ? e : AVERROR(ENOMEM));
  AVStream* video = avformat_new_stream(m_context, nullptr);
  if (!video) return E_OUTOFMEMORY;
  video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
  video->codecpar->codec_id = AV_CODEC_ID_DVVIDEO;
  video->codecpar->width = 720;
  video->codecpar->height = pal ? 576 : 480;
  video->codecpar->format = pal ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
  video->time_base = pal ? AVRational{1, 25} : AVRational{1001, 30000};
  m_audioConnected = m_audio.IsConnected();
  if (m_audioConnected) {
    m_sampleRate = static_cast<int>(vt::ff::WaveFormatOf(m_audio.CurrentMediaType())->nSamplesPerSec);
    AVStream* audio = avformat_new_stream(m_context, nullptr);
    if (!audio) return E_OUTOFMEMORY;
    audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    audio->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
    audio->codecpar->sample_rate = m_sampleRate;
    av_channel_layout_default(&audio->codecpar->ch_layout, 2);
    audio->codecpar->block_align = kBlock;
    audio->codecpar->bits_per_coded_sample = 16;
    audio->time_base = AVRational{1, m_sampleRate};
  }
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
  if (!buffer) return E_OUTOFMEMORY;
  m_io = avio_alloc_context(buffer, kIoBuffer, 1, this, nullptr, &CDvMuxer::WritePacket, nullptr);
  if (!m_io) {
    av_free(buffer);
    return E_OUTOFMEMORY;
  }
  m_context->pb = m_io;
  // With custom I/O, libavformat does not close pb itself, so Close frees both the buffer and the
  // AVIO context.
  m_context->flags |= AVFMT_FLAG_CUSTOM_IO;
  e = avformat_write_header(m_context, nullptr);
  if (e < 0) return vt::ff::HresultOf(e);
  m_packet.reset(av_packet_alloc());
  if (!m_packet) return E_OUTOFMEMORY;
  return S_OK;
}

// Frees the format context, then the I/O buffer and context, then resets every per-run field.
// m_stopping is left for Pause to clear.
void CDvMuxer::Close() {
  if (m_context) {
    avformat_free_context(m_context);
    m_context = nullptr;
  }
  if (m_io) {
    av_freep(&m_io->buffer);
    avio_context_free(&m_io);
  }
  m_packet.reset();
  m_written.clear();
  m_frames.clear();
  m_pcm.clear();
  m_pcmRead = 0;
  m_audioStarted = false;
  m_videoPts = 0;
  m_audioPts = 0;
  m_videoFed = false;
  m_videoEnded = false;
  m_audioEnded = false;
  m_done = false;
  m_failed = S_OK;
}

HRESULT CDvMuxer::Pause() {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_lock);
    // Only leaving Stopped opens the muxer. Pausing from Running keeps the current run.
    if (m_State == State_Stopped) {
      std::lock_guard<std::mutex> guard(m_muxLock);
      m_stopping = false;
      const HRESULT hr = Open();
      if (FAILED(hr)) {
        Close();
        return hr;
      }
    }
    return CBaseFilter::Pause();
  });
}

HRESULT CDvMuxer::Stop() {
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_lock);
    {
      // Streams waiting for each other give up first.
      std::lock_guard<std::mutex> guard(m_muxLock);
      // A stream thread blocked in ReceiveVideo or ReceiveAudio sees m_stopping and returns
      // VFW_E_WRONG_STATE before the base Stop runs. Close then runs under the same lock, so no
      // Pump can be inside libavformat while it is freed.
      m_stopping = true;
      m_changed.notify_all();
    }
    const HRESULT hr = CBaseFilter::Stop();
    std::lock_guard<std::mutex> guard(m_muxLock);
    Close();
    return hr;
  });
}

// Only the first failure is stored and reported. Waiters are woken so that both streams see
// m_failed, and no error event is sent during a stop.
HRESULT CDvMuxer::Fail(HRESULT hr) {
  if (SUCCEEDED(m_failed)) {
    m_failed = hr;
    m_changed.notify_all();
    if (!m_stopping) NotifyEvent(EC_ERRORABORT, hr, 0);
  }
  return hr;
}

HRESULT CDvMuxer::ReceiveVideo(IMediaSample* sample) {
  std::unique_lock<std::mutex> lock(m_muxLock);
  if (FAILED(m_failed)) return m_failed;
  if (m_stopping || !m_context) return VFW_E_WRONG_STATE;
  if (m_done) return S_FALSE;
  const size_t frameBytes = FrameBytes();
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  // Each video sample must be exactly one frame: 144000 bytes for PAL or 120000 for NTSC.
  if (!data || sample->GetActualDataLength() != static_cast<LONG>(frameBytes)) return Fail(VFW_E_INVALIDMEDIATYPE);
  // Video that runs ahead of its audio waits.
  m_changed.wait(lock, [&] {
    // Up to 25 frames can queue. Without audio, or once the audio has ended, video never waits.
    return m_frames.size() < kMaxFrames || m_stopping || FAILED(m_failed) || !m_audioConnected || m_audioEnded;
  });
  if (FAILED(m_failed)) return m_failed;
  if (m_stopping) return VFW_E_WRONG_STATE;
  Frame f;
  f.data.assign(data, data + frameBytes);
  if (FAILED(sample->GetTime(&f.start, &f.stop))) f.start = f.stop = 0;
  m_frames.push_back(std::move(f));
  return Pump(lock);
}

HRESULT CDvMuxer::ReceiveAudio(IMediaSample* sample) {
  std::unique_lock<std::mutex> lock(m_muxLock);
  if (FAILED(m_failed)) return m_failed;
  if (m_stopping || !m_context) return VFW_E_WRONG_STATE;
  // Refused only once no video is left to carry it: frames the video's end left waiting
  // for their audio still take it.
  if (m_done || (m_videoEnded && m_frames.empty())) return S_FALSE;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  size_t bytes = static_cast<size_t>(std::max<LONG>(0, sample->GetActualDataLength()));
  // Only whole 4-byte sample frames are kept, and a trailing partial one is dropped.
  bytes -= bytes % kBlock;
  if (!data || bytes == 0) return S_OK;
  if (!m_audioStarted) {
    // The audio starts with the video: silence before a late start, a trim of an early one.
    m_audioStarted = true;
    REFERENCE_TIME start = 0, stop = 0;
    if (SUCCEEDED(sample->GetTime(&start, &stop))) {
      const REFERENCE_TIME lead = std::min(start, kMaxLeadIn);
      // Example at 48 kHz: a start of 5000000 (0.5 s) adds 24000 silent sample frames, which is
      // 96000 bytes. A start of -1000000 cuts 4800 frames (19200 bytes) from this sample, but
      // never more than the sample holds. Negative starts are not capped by kMaxLeadIn.
      const size_t frames = static_cast<size_t>(av_rescale(lead < 0 ? -lead : lead, m_sampleRate, 10000000));
      if (lead > 0) {
        m_pcm.insert(m_pcm.end(), frames * kBlock, 0);
      } else {
        const size_t drop = std::min(bytes, frames * kBlock);
        data += drop;
        bytes -= drop;
      }
    }
  }
  m_pcm.insert(m_pcm.end(), data, data + bytes);
  HRESULT hr = Pump(lock);
  if (hr != S_OK) return hr;
  // Audio that runs ahead of its video waits.
  const size_t limit = static_cast<size_t>(av_rescale(kMaxAudioAhead, m_sampleRate, 10000000)) * kBlock;
  m_changed.wait(lock, [&] {
    // Once the video has ended or the run is done, audio no longer waits.
    return m_pcm.size() - m_pcmRead <= limit || m_stopping || FAILED(m_failed) || m_videoEnded || m_done;
  });
  if (FAILED(m_failed)) return m_failed;
  return m_stopping ? VFW_E_WRONG_STATE : S_OK;
}

HRESULT CDvMuxer::EndOfStream(bool video) {
  std::unique_lock<std::mutex> lock(m_muxLock);
  // An end of stream is ignored after a failure, during a stop, after the run is done, or before
  // Open.
  if (FAILED(m_failed) || m_stopping || m_done || !m_context) return S_OK;
  if (video) m_videoEnded = true;
  else m_audioEnded = true;
  m_changed.notify_all();
  // Pump may now make progress: an audio end lets the front frame be filled with silence, and a
  // video end with an empty queue writes the trailer.
  return Pump(lock);
}

// The lock is passed in only to show that it is held. Pump never releases it, so downstream
// delivery also happens under m_muxLock.
HRESULT CDvMuxer::Pump(std::unique_lock<std::mutex>&) {
  const size_t frameBytes = FrameBytes();
  while (!m_frames.empty()) {
    Frame& f = m_frames.front();
    int e = 0;
    // m_videoFed prevents the front frame from being written twice when an earlier Pump stopped
    // for lack of audio and this call resumes it.
    if (!m_videoFed) {
      av_packet_unref(m_packet.get());
      if (av_new_packet(m_packet.get(), static_cast<int>(f.data.size())) < 0) return Fail(E_OUTOFMEMORY);
      std::memcpy(m_packet->data, f.data.data(), f.data.size());
      m_packet->stream_index = 0;
      m_packet->pts = m_packet->dts = m_videoPts++;
      e = av_write_frame(m_context, m_packet.get());
      if (e < 0) return Fail(vt::ff::HresultOf(e));
      // Flushing pushes the bytes held in the AVIO buffer through WritePacket into m_written,
      // where the frame's progress is measured.
      avio_flush(m_io);
      m_videoFed = true;
    }
    // Audio in small pieces until the frame comes out (at once without audio).
    while (m_written.size() < frameBytes) {
      if (!m_audioConnected) return Fail(E_UNEXPECTED);
      const size_t available = m_pcm.size() - m_pcmRead;
      // Each piece is 1600 bytes. At 48 kHz a PAL frame spans 1920 sample frames, or 4.8 pieces,
      // so the last piece of one frame partly belongs to the next.
      const size_t piece = kAudioPiece * kBlock;
      std::vector<BYTE> silence;
      const BYTE* data = nullptr;
      if (available >= piece) {
        data = m_pcm.data() + m_pcmRead;
        m_pcmRead += piece;
      } else if (m_audioEnded) {
        // The audio ended before the video: the rest of the frame is silent.
        silence.assign(piece, 0);
        std::memcpy(silence.data(), m_pcm.data() + m_pcmRead, available);
        m_pcmRead += available;
        data = silence.data();
      } else {
        return S_OK;  // waits for more audio
      }
      av_packet_unref(m_packet.get());
      if (av_new_packet(m_packet.get(), static_cast<int>(piece)) < 0) return Fail(E_OUTOFMEMORY);
      std::memcpy(m_packet->data, data, piece);
      m_packet->stream_index = 1;
      m_packet->pts = m_packet->dts = m_audioPts;
      m_audioPts += static_cast<int64_t>(kAudioPiece);
      e = av_write_frame(m_context, m_packet.get());
      if (e < 0) return Fail(vt::ff::HresultOf(e));
      avio_flush(m_io);
    }
    // A whole frame with its audio.
    IMediaSample* out = nullptr;
    HRESULT hr = m_output.GetDeliveryBuffer(&out, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    // Adopt takes over the reference that GetDeliveryBuffer returned, so every return below
    // releases the sample.
    vt::ComPtr<IMediaSample> owner = vt::ComPtr<IMediaSample>::Adopt(out);
    BYTE* buffer = nullptr;
    out->GetPointer(&buffer);
    if (out->GetSize() < static_cast<LONG>(frameBytes)) return Fail(VFW_E_BUFFER_OVERFLOW);
    std::memcpy(buffer, m_written.data(), frameBytes);
    // m_written may already hold bytes of the next frame, so only this frame's bytes are removed.
    m_written.erase(m_written.begin(), m_written.begin() + static_cast<std::ptrdiff_t>(frameBytes));
    out->SetActualDataLength(static_cast<LONG>(frameBytes));
    out->SetTime(&f.start, &f.stop);
    out->SetSyncPoint(TRUE);
    m_frames.pop_front();
    m_videoFed = false;
    m_changed.notify_all();
    hr = m_output.Deliver(out);
    // A downstream result other than S_OK is passed up as S_FALSE, or as the failure code itself.
    // Any remaining frames stay queued.
    if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
  }
  // Audio already consumed is dropped from the front now and then.
  if (m_pcmRead > (1u << 20)) {
    m_pcm.erase(m_pcm.begin(), m_pcm.begin() + static_cast<std::ptrdiff_t>(m_pcmRead));
    m_pcmRead = 0;
  }
  // Only the video's end is required here. If the audio is still running, m_done makes
  // ReceiveAudio refuse it from now on.
  if (m_videoEnded && m_frames.empty() && !m_done) {
    m_done = true;
    m_changed.notify_all();
    const int e = av_write_trailer(m_context);
    if (e < 0) return Fail(vt::ff::HresultOf(e));
    return m_output.DeliverEndOfStream();
  }
  return S_OK;
}
