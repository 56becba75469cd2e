/*
 * Writes an AVI test clip with libav and reads a frame's number back from a 32-bit picture.
 * MakeNumberedClip sets up the output context, the MPEG-4 encoder and, if asked, a stereo 16-bit
 * PCM encoder, each with its own stream. It then writes the header and fills each frame's planes
 * from Luma. Each frame goes through Drain, which writes every packet the encoder gives back.
 * Audio blocks are added after each video frame so the sound keeps up with the video's time. At
 * the end it flushes both encoders and writes the trailer. Any libav failure becomes a non-fatal
 * test failure through Check and a false return, and the unique_ptr deleters free what was
 * allocated on every early return.
 */
#include "NumberedClip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kittest {

namespace {

// Only the low 8 bits of a frame index are drawn, so indices 0 to 255 read back as themselves and
// frame 256 looks like frame 0.
constexpr int kBits = 8;
// The blocks fill a band across the middle of the frame, a quarter of its height.
constexpr int kBandTop = kClipHeight * 3 / 8;
// With the 120-row clip the band covers rows 45 to 74, which contains the middle row 60 that
// ReadFrameNumber samples.
constexpr int kBandBottom = kClipHeight * 5 / 8;

// ADD_FAILURE does not stop the test, so callers must return on false themselves.
bool Check(int e, const char* what) {
  if (e >= 0) return true;
  char text[128];
  av_strerror(e, text, sizeof text);
  ADD_FAILURE() << what << ": " << text;
  return false;
}

// A null frame puts the encoder into draining. EAGAIN then means it wants more input, and EOF
// means it is fully flushed. Both end the loop successfully. Timestamps are rescaled from the
// codec's time base to the stream's before writing.
bool Drain(AVCodecContext* c, AVFrame* frame, AVFormatContext* out, AVStream* st, AVPacket* pkt) {
  if (!Check(avcodec_send_frame(c, frame), "send frame")) return false;
  for (;;) {
    const int e = avcodec_receive_packet(c, pkt);
    if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return true;
    if (!Check(e, "receive packet")) return false;
    av_packet_rescale_ts(pkt, c->time_base, st->time_base);
    pkt->stream_index = st->index;
    if (!Check(av_interleaved_write_frame(out, pkt), "write packet")) return false;
  }
}

struct ContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
// pb is null if avio_open was never reached or failed, so it is closed only when set.
struct OutputFree {
  void operator()(AVFormatContext* c) const {
    if (c->pb) avio_closep(&c->pb);
    avformat_free_context(c);
  }
};

/// Luma of frame n at (x, y): white blocks for the set bits, black for the others, grey around.
uint8_t Luma(int n, int x, int y) {
  if (y < kBandTop || y >= kBandBottom) return 128;
  // Each block is 160 / 8 = 20 pixels wide. For example, x = 45 gives bit 2.
  const int bit = x * kBits / kClipWidth;
  // 16 and 235 are video black and white luma. For example, n = 5 (00000101) lights the blocks at
  // x 100 to 119 and 140 to 159.
  return ((n >> (kBits - 1 - bit)) & 1) ? 235 : 16;
}

}  // namespace

bool MakeNumberedClip(const std::string& path, const NumberedClipSpec& spec) {
  AVFormatContext* raw = nullptr;
  if (!Check(avformat_alloc_output_context2(&raw, nullptr, "avi", path.c_str()), "output")) return false;
  std::unique_ptr<AVFormatContext, OutputFree> out(raw);
  const AVCodec* ve = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!ve) return ADD_FAILURE() << "no MPEG-4 encoder", false;
  std::unique_ptr<AVCodecContext, ContextFree> video(avcodec_alloc_context3(ve));
  video->width = kClipWidth;
  video->height = kClipHeight;
  video->pix_fmt = AV_PIX_FMT_YUV420P;
  // With a time base of 1/rate, a frame's pts is just its index (see the pts assignment below).
  video->time_base = AVRational{1, spec.rate};
  video->framerate = AVRational{spec.rate, 1};
  video->gop_size = 12;  // seeks land between key frames
  // A fixed quantiser keeps the quality the same for every frame, so the blocks' edges compress
  // alike in each one.
  video->flags |= AV_CODEC_FLAG_QSCALE;
  video->global_quality = FF_QP2LAMBDA * 3;
  if (!Check(avcodec_open2(video.get(), ve, nullptr), "open video encoder")) return false;
  AVStream* vst = avformat_new_stream(out.get(), nullptr);
  avcodec_parameters_from_context(vst->codecpar, video.get());
  // The muxer may replace this base when the header is written, which is why Drain rescales
  // against st->time_base.
  vst->time_base = video->time_base;

  std::unique_ptr<AVCodecContext, ContextFree> audio;
  AVStream* ast = nullptr;
  constexpr int kSampleRate = 48000;
  if (spec.audio) {
    const AVCodec* ae = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    audio.reset(avcodec_alloc_context3(ae));
    audio->sample_rate = kSampleRate;
    av_channel_layout_default(&audio->ch_layout, 2);
    audio->sample_fmt = AV_SAMPLE_FMT_S16;
    audio->time_base = AVRational{1, kSampleRate};
    if (!Check(avcodec_open2(audio.get(), ae, nullptr), "open audio encoder")) return false;
    ast = avformat_new_stream(out.get(), nullptr);
    avcodec_parameters_from_context(ast->codecpar, audio.get());
    ast->time_base = audio->time_base;
  }
  if (!Check(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), "open file")) return false;
  if (!Check(avformat_write_header(out.get(), nullptr), "header")) return false;

  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  std::unique_ptr<AVFrame, FrameFree> sound(av_frame_alloc());
  std::unique_ptr<AVPacket, PacketFree> pkt(av_packet_alloc());
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = kClipWidth;
  frame->height = kClipHeight;
  if (!Check(av_frame_get_buffer(frame.get(), 0), "picture")) return false;
  int64_t samplesDone = 0;
  for (int n = 0; n < spec.frames; ++n) {
    // The encoder may still hold a reference to the previous frame's buffer, so the frame is made
    // writable before it is overwritten.
    if (!Check(av_frame_make_writable(frame.get()), "picture")) return false;
    for (int y = 0; y < kClipHeight; ++y)
      for (int x = 0; x < kClipWidth; ++x) frame->data[0][y * frame->linesize[0] + x] = Luma(n, x, y);
    // Planes 1 and 2 are the half-size chroma planes. A value of 128 there means no colour, so the
    // pixels' brightness comes from luma alone.
    for (int p = 1; p < 3; ++p)
      for (int y = 0; y < kClipHeight / 2; ++y)
        for (int x = 0; x < kClipWidth / 2; ++x) frame->data[p][y * frame->linesize[p] + x] = 128;
    frame->pts = n;
    // With the fixed-quantiser flag the encoder takes each frame's quality, so it is set on every
    // frame.
    frame->quality = video->global_quality;
    if (!Drain(video.get(), frame.get(), out.get(), vst, pkt.get())) return false;
    // Blocks are added until the samples cover the end of frame n. The cross-multiplication avoids
    // division. At 25 fps, frame 0 needs 1920 samples, so two blocks (2048) are written, and frame
    // 1 needs 3840, so the count goes to 4096.
    while (audio && samplesDone * spec.rate < int64_t(n + 1) * kSampleRate) {
      const int count = 1024;
      // Unref drops the last block's buffer, which the encoder may still use, so each block gets a
      // fresh one.
      av_frame_unref(sound.get());
      sound->format = AV_SAMPLE_FMT_S16;
      sound->sample_rate = kSampleRate;
      sound->nb_samples = count;
      av_channel_layout_default(&sound->ch_layout, 2);
      if (!Check(av_frame_get_buffer(sound.get(), 0), "sound")) return false;
      auto* samples = reinterpret_cast<int16_t*>(sound->data[0]);
      for (int i = 0; i < count; ++i) {
        // The phase comes from the absolute sample index, so the 440 Hz tone runs on across block
        // boundaries.
        const double v = 0.3 * std::sin(2 * M_PI * 440 * double(samplesDone + i) / kSampleRate);
        samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(v * 32767);
      }
      // The pts counts samples, which matches the 1/48000 time base.
      sound->pts = samplesDone;
      samplesDone += count;
      if (!Drain(audio.get(), sound.get(), out.get(), ast, pkt.get())) return false;
    }
  }
  if (!Drain(video.get(), nullptr, out.get(), vst, pkt.get())) return false;
  if (audio && !Drain(audio.get(), nullptr, out.get(), ast, pkt.get())) return false;
  return Check(av_write_trailer(out.get()), "trailer");
}

// Samples the middle row at the centre of each of the 8 blocks: x = (2 * bit + 1) * width / 16. A
// 160-wide picture gives x = 10, 30, ..., 150. A block with an average level between 60 and 190
// counts as unclear and gives -1.
int ReadFrameNumber(const uint8_t* pixels, int width, int height, int stride) {
  if (!pixels || width < kBits || height < 4) return -1;
  const int y = height / 2;
  int number = 0;
  for (int bit = 0; bit < kBits; ++bit) {
    const int x = (2 * bit + 1) * width / (2 * kBits);
    const uint8_t* p = pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
    const int level = (p[0] + p[1] + p[2]) / 3;
    if (level > 60 && level < 190) return -1;
    number = number * 2 + (level >= 190 ? 1 : 0);
  }
  return number;
}

}  // namespace kittest
