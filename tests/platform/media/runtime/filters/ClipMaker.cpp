/*
 * Builds test media with libavcodec and libavformat, and reads media back. MakeClip draws each
 * frame with SceneFrame along the path from MakeCameraPath, converts it from RGB24 to the
 * encoder's pixel format with libswscale, and encodes and muxes it through EncodeWrite, adding a
 * sine tone when audio is asked for. MakeDvFrames cuts such a clip into raw DV frames, and
 * WriteType1DvAvi hands those frames to the runtime's AVI writer. ReadFile, PacketsInFileOrder and
 * CopyWithFourcc report or patch an existing file. ReadFrameCode and MeasureShake turn pictures
 * back into a frame number and a shake figure, using the same band geometry that SceneFrame draws
 * with.
 */
#include "ClipMaker.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "filters/ByteSink.h"
#include "filters/DvAviWriter.h"

namespace cliptest {

namespace {

/// The band of the frame code: a sixth of the picture's height, from an eighth down.
int FrameCodeTop(int height) { return height / 8 / 16 * 16; }
// Both results are rounded down to whole 16-row macroblocks. At height 240 the band starts at row
// 16 (240/8=30, rounded down to 16) and is 32 rows tall (240/6=40, rounded down to 32); at 576 it
// starts at row 64 and is 96 rows tall. The height never drops below 8 rows.
int FrameCodeHeight(int height) { return std::max(8, height / 6 / 16 * 16); }

// Lets unique_ptr free a codec context with avcodec_free_context when it goes out of scope on any
// return path.
struct ContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, ContextDeleter>;

/// The test's own generator of shakes (a fixed 32-bit LCG), so clips are the same everywhere.
struct Lcg {
  // The fixed seed means every run and every clip gets the same sequence of shakes.
  uint32_t state = 12345;
  double Next() {
    state = state * 1664525u + 1013904223u;
    // Takes bits 8 to 23 of the state, so the result lies in [0, 1] in steps of 1/65535.
    return ((state >> 8) & 0xFFFF) / 65535.0;
  }
};

/// A scene of blobs, stripes and a gradient: texture everywhere, so shifts can be measured.
uint8_t Scene(double x, double y, int channel) {
  // Sums two waves with a ±30 checker of 23x19 cells, centred on 128. The channel offset gives R,
  // G and B different patterns, and the result is clamped to the byte range below.
  const double v = 128 + 50 * std::sin(x * 0.11 + channel) * std::cos(y * 0.07) + 40 * std::sin((x + 2 * y) * 0.031) +
                   30 * (((static_cast<int>(std::floor(x / 23)) + static_cast<int>(std::floor(y / 19))) & 1) ? 1 : -1);
  return static_cast<uint8_t>(std::max(0.0, std::min(255.0, v)));
}

// Returns true for a libav result of zero or more. A negative error code becomes a gtest failure
// carrying the libav error text, and the function returns false.
bool Check(int e, const char* what) {
  if (e >= 0) return true;
  char text[128];
  av_strerror(e, text, sizeof text);
  ADD_FAILURE() << what << ": " << text;
  return false;
}

/// Encodes and writes one frame (null: drains the encoder).
bool EncodeWrite(AVCodecContext* c, AVFrame* frame, AVFormatContext* out, AVStream* st, AVPacket* pkt) {
  // A null frame puts the encoder into draining mode. The loop below then pulls packets until
  // AVERROR_EOF.
  int e = avcodec_send_frame(c, frame);
  if (!Check(e, "send frame")) return false;
  for (;;) {
    e = avcodec_receive_packet(c, pkt);
    // EAGAIN means the encoder needs more input; EOF means it is fully drained. Both count as
    // success here.
    if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return true;
    if (!Check(e, "receive packet")) return false;
    // Packets carry the codec's time base, but the muxer may have changed the stream's time base
    // in avformat_write_header, so they are rescaled before writing.
    av_packet_rescale_ts(pkt, c->time_base, st->time_base);
    pkt->stream_index = st->index;
    // av_interleaved_write_frame takes over the packet's reference, so the same pkt can be reused
    // on the next pass.
    if (!Check(av_interleaved_write_frame(out, pkt), "write packet")) return false;
  }
}

}  // namespace

// Each frame draws two values from one generator, x first and then y. For example, frame 10 lies
// at (15, 5) plus up to ±shake pixels on each axis.
CameraPath MakeCameraPath(const ClipSpec& spec) {
  CameraPath p;
  Lcg random;
  for (int n = 0; n < spec.frames; ++n) {
    // A slow pan to the right and down, and shake on top.
    p.x.push_back(n * 1.5 + spec.shake * (2 * random.Next() - 1));
    p.y.push_back(n * 0.5 + spec.shake * (2 * random.Next() - 1));
  }
  return p;
}

// Bits are read left to right, most significant first, matching SceneFrame. Frame 5 (0000000101)
// therefore has white blocks at positions 7 and 9.
int ReadFrameCode(const uint8_t* rows, int width, int height, int stride, int codedHeight) {
  const int block = width / kFrameCodeBits;
  // Needs at least 2 pixels per block. At width 320 each block is 32 pixels wide.
  if (block < 2 || height < 8) return -1;
  // The middle of the band, counted from the top; the rows are stored bottom-up.
  const int coded = codedHeight > 0 ? codedHeight : height;
  // The band's middle row is found in coded coordinates and then scaled to the picture. Coded 240
  // gives 16+16 = 32; shown at height 480, that becomes row 64.
  const int y = (FrameCodeTop(coded) + FrameCodeHeight(coded) / 2) * height / coded;
  if (y >= height) return -1;
  // Row y from the top lies height-1-y rows into the bottom-up buffer.
  const uint8_t* row = rows + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(stride);
  int n = 0;
  for (int i = 0; i < kFrameCodeBits; ++i) {
    const uint8_t* p = row + static_cast<size_t>(i * block + block / 2) * 3;
    // Samples the middle pixel of each block and averages its three channels.
    const int v = (p[0] + p[1] + p[2]) / 3;
    // The blocks are drawn at 16 and 235. Anything between 81 and 175 is treated as unreadable
    // rather than forced to a bit.
    if (v > 80 && v < 176) return -1;
    n = n * 2 + (v >= 176 ? 1 : 0);
  }
  return n;
}

std::vector<uint8_t> SceneFrame(const ClipSpec& spec, int n, const CameraPath& path) {
  // Top-down RGB24 with rows packed width*3 bytes apart and no padding.
  std::vector<uint8_t> rgb(static_cast<size_t>(spec.width) * spec.height * 3);
  if (spec.cornerMarks) {
    // Blocks of a quarter of the shorter side, whole macroblocks at the sizes tests use.
    const int side = std::min(spec.width, spec.height) / 4;
    for (int y = 0; y < spec.height; ++y)
      for (int x = 0; x < spec.width; ++x) {
        uint8_t v = 16;
        if (y < side && x < side) v = 235;
        else if (y < side && x >= spec.width - side) v = 128;
        for (int c = 0; c < 3; ++c) rgb[(static_cast<size_t>(y) * spec.width + x) * 3 + c] = v;
      }
    return rgb;
  }
  // Offsets are rounded to whole pixels, so frame-to-frame shifts are integers and can be measured
  // exactly.
  const double ox = std::round(path.x[static_cast<size_t>(n)]), oy = std::round(path.y[static_cast<size_t>(n)]);
  for (int y = 0; y < spec.height; ++y)
    for (int x = 0; x < spec.width; ++x)
      for (int c = 0; c < 3; ++c) rgb[(static_cast<size_t>(y) * spec.width + x) * 3 + c] = Scene(x + ox, y + oy, c);
  if (spec.frameCode) {
    // Whole blocks of 16-pixel macroblocks where the size allows, so that they survive coding.
    const int block = spec.width / kFrameCodeBits, top = FrameCodeTop(spec.height);
    for (int y = top; y < top + FrameCodeHeight(spec.height); ++y)
      for (int x = 0; x < block * kFrameCodeBits; ++x) {
        // The leftmost block carries bit 9, so the number reads left to right, most significant
        // bit first.
        const int bit = kFrameCodeBits - 1 - x / block;
        const uint8_t v = ((n >> bit) & 1) ? 235 : 16;
        for (int c = 0; c < 3; ++c) rgb[(static_cast<size_t>(y) * spec.width + x) * 3 + c] = v;
      }
  }
  return rgb;
}

// The returned camera path is filled in before any encoding, so it is set even when the function
// later returns false.
bool MakeClip(const std::string& path, const ClipSpec& spec, CameraPath* pathOut) {
  const CameraPath camera = MakeCameraPath(spec);
  if (pathOut) *pathOut = camera;
  AVFormatContext* out = nullptr;
  if (!Check(avformat_alloc_output_context2(&out, nullptr, spec.format.c_str(), path.c_str()), "output")) return false;
  // Closes the file if avio_open succeeded and frees the context on every return, early failures
  // included.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> outOwner(out, [](AVFormatContext* c) {
    if (c->pb) avio_closep(&c->pb);
    avformat_free_context(c);
  });
  // AV_CODEC_ID_NONE is zero, so a zero video id means no video stream and no encoder lookup.
  const AVCodec* encoder = spec.video ? avcodec_find_encoder(spec.video) : nullptr;
  if (spec.video && !encoder) return ADD_FAILURE() << "no encoder", false;
  CodecPtr video(spec.video ? avcodec_alloc_context3(encoder) : nullptr);
  AVStream* vst = nullptr;
  if (video) {
    video->width = spec.width;
    video->height = spec.height;
    video->pix_fmt = spec.pixels;
    // A time base of 1/rate makes each frame's pts simply its index n.
    video->time_base = av_inv_q(spec.rate);
    video->framerate = spec.rate;
    video->gop_size = spec.gop;
    video->sample_aspect_ratio = AVRational{1, 1};
    // These codecs use a fixed quantiser of 3, expressed in lambda units. Each frame's quality
    // field is set to the same value further down.
    if (spec.video == AV_CODEC_ID_MPEG4 || spec.video == AV_CODEC_ID_MJPEG) {
      video->flags |= AV_CODEC_FLAG_QSCALE;
      video->global_quality = FF_QP2LAMBDA * 3;
    }
    if (spec.video == AV_CODEC_ID_H264) av_opt_set(video->priv_data, "preset", "veryfast", 0);
    // Containers that want codec extradata in their header get it from the encoder, which must
    // therefore be opened before its parameters are copied to the stream.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (!Check(avcodec_open2(video.get(), encoder, nullptr), "open video encoder")) return false;
    vst = avformat_new_stream(out, nullptr);
    avcodec_parameters_from_context(vst->codecpar, video.get());
    // This time base is only a request; the muxer may replace it during avformat_write_header.
    vst->time_base = video->time_base;
    if (spec.displayRotation != 0) {
      // The display matrix is nine int32 values, filled by av_display_rotation_set from the angle
      // in degrees.
      auto* matrix = reinterpret_cast<int32_t*>(
          av_stream_new_side_data(vst, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
      if (!matrix) return ADD_FAILURE() << "no display matrix", false;
      av_display_rotation_set(matrix, spec.displayRotation);
    }
  }

  CodecPtr audio;
  AVStream* ast = nullptr;
  if (spec.audio) {
    const AVCodec* ae = avcodec_find_encoder(spec.audioCodec);
    if (!ae) return ADD_FAILURE() << "no audio encoder", false;
    audio.reset(avcodec_alloc_context3(ae));
    audio->sample_rate = spec.sampleRate;
    av_channel_layout_default(&audio->ch_layout, spec.channels);
    // Uses the first sample format the encoder lists, or S16 when it lists none.
    audio->sample_fmt = ae->sample_fmts ? ae->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // Counting time in samples lets sound->pts be the running sample count.
    audio->time_base = AVRational{1, spec.sampleRate};
    audio->bit_rate = 128000;
    if (out->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (!Check(avcodec_open2(audio.get(), ae, nullptr), "open audio encoder")) return false;
    ast = avformat_new_stream(out, nullptr);
    avcodec_parameters_from_context(ast->codecpar, audio.get());
    ast->time_base = audio->time_base;
  }
  // The file is opened only after all streams exist, and before the header is written.
  if (!Check(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), "open file")) return false;
  if (!Check(avformat_write_header(out, nullptr), "header")) return false;

  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> pkt(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  frame->format = spec.pixels;
  frame->width = spec.width;
  frame->height = spec.height;
  // Allocates the picture buffers once; av_frame_make_writable below copies them if the encoder
  // still holds a reference.
  av_frame_get_buffer(frame.get(), 0);
  SwsContext* sws = sws_getContext(spec.width, spec.height, AV_PIX_FMT_RGB24, spec.width, spec.height, spec.pixels,
                                   SWS_BICUBIC, nullptr, nullptr, nullptr);
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> sound(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  int64_t samplesDone = 0;
  for (int n = 0; n < spec.frames; ++n) {
    std::vector<uint8_t> rgb = SceneFrame(spec, n, camera);
    // The 64 bytes of slack stay outside the stride arithmetic.
    rgb.resize(rgb.size() + 64);  // libswscale may read a little beyond the last row
    const uint8_t* src[1] = {rgb.data()};
    const int stride[1] = {spec.width * 3};
    av_frame_make_writable(frame.get());
    sws_scale(sws, src, stride, 0, spec.height, frame->data, frame->linesize);
    frame->pts = n;
    frame->quality = video ? video->global_quality : 0;
    if (video && !EncodeWrite(video.get(), frame.get(), out, vst, pkt.get())) return sws_freeContext(sws), false;
    // Audio up to the end of this frame: a 440 Hz tone.
    while (audio && samplesDone * spec.rate.num < int64_t(n + 1) * spec.sampleRate * spec.rate.den) {
      // Encoders with a variable frame size, such as PCM, report 0 and get 1024 samples per block.
      const int count = audio->frame_size > 0 ? audio->frame_size : 1024;
      sound->format = audio->sample_fmt;
      sound->sample_rate = spec.sampleRate;
      sound->nb_samples = count;
      av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
      av_frame_get_buffer(sound.get(), 0);
      for (int i = 0; i < count; ++i) {
        // A 440 Hz tone at 0.3 of full scale, with the same value in every channel.
        const double v = 0.3 * std::sin(2 * M_PI * 440 * double(samplesDone + i) / spec.sampleRate);
        for (int ch = 0; ch < spec.channels; ++ch) {
          // S16 is interleaved in plane 0; FLTP has one plane per channel.
          if (sound->format == AV_SAMPLE_FMT_S16) {
            reinterpret_cast<int16_t*>(sound->data[0])[i * spec.channels + ch] = static_cast<int16_t>(v * 32767);
          } else if (sound->format == AV_SAMPLE_FMT_FLTP) {
            reinterpret_cast<float*>(sound->data[ch])[i] = static_cast<float>(v);
          }
        }
      }
      sound->pts = samplesDone;
      samplesDone += count;
      if (!EncodeWrite(audio.get(), sound.get(), out, ast, pkt.get())) return sws_freeContext(sws), false;
      // Unreferences the buffer so the next av_frame_get_buffer allocates a fresh one.
      av_frame_unref(sound.get());
    }
  }
  sws_freeContext(sws);
  // Drains video and then audio, flushing delayed packets before the trailer is written.
  if (video && !EncodeWrite(video.get(), nullptr, out, vst, pkt.get())) return false;
  if (audio && !EncodeWrite(audio.get(), nullptr, out, ast, pkt.get())) return false;
  return Check(av_write_trailer(out), "trailer");
}

namespace {

struct MemoryOut {
  std::vector<uint8_t> bytes;
  // An AVIO write callback: opaque is the MemoryOut, every byte is appended, and all of size is
  // reported as written.
  static int Write(void* opaque, uint8_t* data, int size) {
    auto* self = static_cast<MemoryOut*>(opaque);
    self->bytes.insert(self->bytes.end(), data, data + size);
    return size;
  }
};

// A CByteSink backed by a file that is opened on construction and closed on destruction.
class FileSink : public CByteSink {
 public:
  explicit FileSink(const std::string& path) : m_file(std::fopen(path.c_str(), "wb")) {}
  ~FileSink() override {
    if (m_file) std::fclose(m_file);
  }
  // Every write first seeks to its absolute offset, so a write at an earlier offset overwrites
  // bytes already there. fseeko takes a 64-bit offset. The call fails if the file never opened,
  // the seek fails, or fewer bytes are written than asked.
  HRESULT WriteAt(int64_t offset, const BYTE* data, size_t size) override {
    if (!m_file || fseeko(m_file, offset, SEEK_SET) != 0 || std::fwrite(data, 1, size, m_file) != size) return E_FAIL;
    return S_OK;
  }

 private:
  std::FILE* m_file;
};

}  // namespace

// Sample rate and channel count keep ClipSpec's defaults of 48000 and 2.
std::vector<std::vector<uint8_t>> MakeDvFrames(int frames, bool withAudio) {
  ClipSpec spec;
  spec.format = "dv";
  spec.video = AV_CODEC_ID_DVVIDEO;
  spec.pixels = AV_PIX_FMT_YUV420P;
  spec.width = 720;
  spec.height = 576;
  spec.frames = frames;
  spec.audio = withAudio;
  spec.audioCodec = AV_CODEC_ID_PCM_S16LE;
  // The clip goes to a file, then is cut into its frames.
  char name[] = "/tmp/vtdvframesXXXXXX";
  // mkstemp creates a unique file and replaces the Xs in name. The descriptor is closed at once,
  // because MakeClip reopens the file by name.
  const int fd = mkstemp(name);
  if (fd < 0) return {};
  close(fd);
  std::vector<std::vector<uint8_t>> result;
  if (MakeClip(name, spec)) {
    std::FILE* f = std::fopen(name, "rb");
    // 144000 bytes is one 720x576 PAL DV frame. The DV muxer writes frames back to back, so the
    // file splits into fixed chunks, and a short chunk at the end is dropped.
    std::vector<uint8_t> frame(144000);
    while (f && std::fread(frame.data(), 1, frame.size(), f) == frame.size()) result.push_back(frame);
    if (f) std::fclose(f);
  }
  // The temporary file is removed whether or not the clip was made; failure yields an empty list.
  unlink(name);
  return result;
}

// Hands the frames to the writer in order, stops at the first failed write, and reports the result
// of Finish.
bool WriteType1DvAvi(const std::string& path, const std::vector<std::vector<uint8_t>>& frames, uint64_t riffLimit) {
  FileSink sink(path);
  CDvAviWriter writer(&sink, nullptr, INTERLEAVE_NONE, 0, riffLimit);
  for (const auto& f : frames)
    if (FAILED(writer.WriteFrame(f.data(), f.size()))) return false;
  return SUCCEEDED(writer.Finish());
}

FileFacts ReadFile(const std::string& path, bool keepPictures) {
  FileFacts facts;
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) return facts;
  // Owns the pointer's address so that avformat_close_input closes the input on every return.
  std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> owner(&in, [](AVFormatContext** c) {
    avformat_close_input(c);
  });
  if (avformat_find_stream_info(in, nullptr) < 0) return facts;
  // opened is set only once stream info has been found; earlier failures return empty facts.
  facts.opened = true;
  facts.format = in->iformat->name;
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    const AVCodecParameters* p = in->streams[i]->codecpar;
    StreamFacts s;
    s.type = p->codec_type;
    s.codec = p->codec_id;
    s.codecTag = p->codec_tag;
    s.width = p->width;
    s.height = p->height;
    s.sampleRate = p->sample_rate;
    s.channels = p->ch_layout.nb_channels;
    s.timeBase = in->streams[i]->time_base;
    s.averageRate = in->streams[i]->avg_frame_rate;
    s.baseRate = in->streams[i]->r_frame_rate;
    facts.streams.push_back(s);
    // Only the first video stream and the first audio stream are recorded.
    if (p->codec_type == AVMEDIA_TYPE_VIDEO && facts.videoIndex < 0) facts.videoIndex = static_cast<int>(i);
    if (p->codec_type == AVMEDIA_TYPE_AUDIO && facts.audioIndex < 0) facts.audioIndex = static_cast<int>(i);
  }
  CodecPtr decoder;
  SwsContext* sws = nullptr;
  if (keepPictures && facts.videoIndex >= 0) {
    const AVStream* st = in->streams[facts.videoIndex];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (codec) {
      decoder.reset(avcodec_alloc_context3(codec));
      avcodec_parameters_to_context(decoder.get(), st->codecpar);
      decoder->pkt_timebase = st->time_base;
      // If the decoder fails to open, pictures are skipped, but packet facts are still gathered.
      if (avcodec_open2(decoder.get(), codec, nullptr) < 0) decoder.reset();
    }
  }
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> pkt(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  // Converts one decoded picture to tightly packed, top-down BGR24 and records its time.
  // facts.width and facts.height end up as the size of the last picture taken.
  auto take = [&](AVFrame* f) {
    facts.width = f->width;
    facts.height = f->height;
    // The cached context is reused while size and format stay the same, and rebuilt when either
    // changes.
    sws = sws_getCachedContext(sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                               AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    // Through a padded picture: libswscale may write beyond a row's end.
    uint8_t* dst[4] = {};
    int stride[4] = {};
    // The buffer is aligned to 64, so each row may have padding beyond width*3 bytes; the copy
    // below drops it.
    av_image_alloc(dst, stride, f->width, f->height, AV_PIX_FMT_BGR24, 64);
    sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
    std::vector<uint8_t> bgr(static_cast<size_t>(f->width) * f->height * 3);
    for (int y = 0; y < f->height; ++y)
      std::memcpy(&bgr[static_cast<size_t>(y) * f->width * 3], dst[0] + static_cast<size_t>(y) * stride[0],
                  static_cast<size_t>(f->width) * 3);
    av_freep(&dst[0]);
    facts.pictures.push_back(std::move(bgr));
    const AVStream* st = in->streams[facts.videoIndex];
    // Times become 100 ns units. With time base 1/25, timestamp 3 becomes 3*10000000/25 =
    // 1,200,000. A missing timestamp becomes -1.
    facts.times.push_back(f->best_effort_timestamp == AV_NOPTS_VALUE
                              ? -1
                              : av_rescale_q(f->best_effort_timestamp, st->time_base, AVRational{1, 10000000}));
  };
  while (av_read_frame(in, pkt.get()) >= 0) {
    if (pkt->stream_index >= 0 && static_cast<size_t>(pkt->stream_index) < facts.streams.size()) {
      StreamFacts& s = facts.streams[static_cast<size_t>(pkt->stream_index)];
      s.packetSizes.push_back(pkt->size);
      if (pkt->flags & AV_PKT_FLAG_KEY) ++s.keyPackets;
      // Uses pts when present, otherwise dts, otherwise -1.
      const int64_t stamp = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
      s.packetStamps.push_back(stamp == AV_NOPTS_VALUE ? -1 : stamp);
    }
    if (decoder && pkt->stream_index == facts.videoIndex && avcodec_send_packet(decoder.get(), pkt.get()) >= 0)
      while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) take(frame.get());
    av_packet_unref(pkt.get());
  }
  // A null packet drains frames the decoder is still holding, such as reordered ones, after the
  // last read.
  if (decoder && avcodec_send_packet(decoder.get(), nullptr) >= 0)
    while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) take(frame.get());
  sws_freeContext(sws);
  return facts;
}

std::vector<PacketPlace> PacketsInFileOrder(const std::string& path) {
  std::vector<PacketPlace> places;
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) return places;
  std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> owner(&in, [](AVFormatContext** c) {
    avformat_close_input(c);
  });
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> pkt(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  while (av_read_frame(in, pkt.get()) >= 0) {
    const AVStream* st = in->streams[pkt->stream_index];
    const int64_t stamp = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    // pos is the packet's byte offset in the file; libav reports -1 when it is unknown, and such
    // packets sort first.
    places.push_back(PacketPlace{pkt->pos, pkt->stream_index,
                                 stamp == AV_NOPTS_VALUE ? -1 : av_rescale_q(stamp, st->time_base, AVRational{1, 10000000})});
    av_packet_unref(pkt.get());
  }
  // A reader may take the packets of a file in time order rather than in file order.
  std::sort(places.begin(), places.end(),
            [](const PacketPlace& a, const PacketPlace& b) { return a.position < b.position; });
  return places;
}

double MeasureShake(const std::vector<std::vector<uint8_t>>& pictures, int width, int height) {
  // Needs at least three pictures and 16x16 pixels; otherwise returns 0.
  if (pictures.size() < 3 || width < 16 || height < 16) return 0;
  // Gray at half size.
  const int w = width / 2, h = height / 2;
  std::vector<std::vector<float>> gray;
  for (const auto& p : pictures) {
    std::vector<float> g(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* px = &p[(static_cast<size_t>(2 * y) * width + 2 * x) * 3];
        // Pictures are BGR, so blue gets 0.114 and red gets 0.299 in this luma weighting. Every
        // second pixel is sampled in each direction.
        g[static_cast<size_t>(y) * w + x] = 0.114f * px[0] + 0.587f * px[1] + 0.299f * px[2];
      }
    gray.push_back(std::move(g));
  }
  // The margin of 10 exceeds the radius of 8, so y+dy and x+dx stay inside the half-size picture.
  const int radius = 8, margin = radius + 2;
  std::vector<double> px{0}, py{0};
  for (size_t k = 1; k < gray.size(); ++k) {
    double best = 1e30;
    int bx = 0, by = 0;
    // Tries all 17x17 shifts and scores each by the mean absolute difference over every second
    // interior pixel. The strict < keeps the first of equal scores.
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx) {
        double sum = 0;
        int count = 0;
        for (int y = margin; y < h - margin; y += 2)
          for (int x = margin; x < w - margin; x += 2) {
            sum += std::fabs(gray[k][static_cast<size_t>(y) * w + x] - gray[k - 1][static_cast<size_t>(y + dy) * w + x + dx]);
            ++count;
          }
        if (count && sum / count < best) best = sum / count, bx = dx, by = dy;
      }
    // The content moved by (bx, by) in the half-size picture: the camera by twice that.
    px.push_back(px.back() + 2 * bx);
    py.push_back(py.back() + 2 * by);
  }
  double total = 0;
  // A window of up to 9 points (k-4 to k+4), trimmed at the ends. A steady pan such as 0, 2, 4, …
  // matches its own centred average exactly, so away from the ends only shake adds to the total.
  const int half = 4;
  for (size_t k = 0; k < px.size(); ++k) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int j = -half; j <= half; ++j) {
      const long i = static_cast<long>(k) + j;
      if (i < 0 || i >= static_cast<long>(px.size())) continue;
      sx += px[static_cast<size_t>(i)];
      sy += py[static_cast<size_t>(i)];
      ++n;
    }
    total += std::hypot(px[k] - sx / n, py[k] - sy / n);
  }
  // The mean distance over all frames, in full-size pixels.
  return total / px.size();
}

int CopyWithFourcc(const std::string& from, const std::string& to, const std::string& fourcc,
                   const std::string& replacement) {
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Replacement stops at the first "movi". If there is none, data is npos and the whole file is
  // searched.
  const size_t data = bytes.find("movi");
  int changed = 0;
  for (size_t at = bytes.find(fourcc); at != std::string::npos && at < data; at = bytes.find(fourcc, at + 4)) {
    // Copies only the first four characters of replacement over the match. The search then resumes
    // after it.
    bytes.replace(at, 4, replacement, 0, 4);
    ++changed;
  }
  // The whole string, edited or not, is written to the destination file.
  std::ofstream(to, std::ios::binary) << bytes;
  return changed;
}

}  // namespace cliptest
