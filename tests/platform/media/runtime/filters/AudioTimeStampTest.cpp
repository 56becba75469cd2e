// Audio packets that pass through to the AVI multiplexer with time stamps its own time
// base cannot tell apart (a short packet in the middle of an AAC track): the run completes
// and every packet is in the file, as FFmpeg's own tools write it.

#include <memory>

#include "FilterTestSupport.h"

namespace filtertest {
namespace {

using FormatInput = std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)>;

/// Copies an MP4 file with the audio packet `shortPacket` made `samples` long: every later
/// audio packet comes that much earlier, as a copy of a track with a short packet has them.
bool CopyWithShortAudioPacket(const std::string& from, const std::string& to, int shortPacket, int samples) {
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, from.c_str(), nullptr, nullptr) < 0) return false;
  FormatInput inOwner(&in, [](AVFormatContext** c) { avformat_close_input(c); });
  if (avformat_find_stream_info(in, nullptr) < 0) return false;
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, "mp4", to.c_str()) < 0) return false;
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> outOwner(out, [](AVFormatContext* c) {
    if (c->pb) avio_closep(&c->pb);
    avformat_free_context(c);
  });
  int audio = -1;
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    AVStream* st = avformat_new_stream(out, nullptr);
    if (!st || avcodec_parameters_copy(st->codecpar, in->streams[i]->codecpar) < 0) return false;
    st->codecpar->codec_tag = 0;
    st->time_base = in->streams[i]->time_base;
    if (in->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) audio = static_cast<int>(i);
  }
  if (audio < 0 || avio_open(&out->pb, to.c_str(), AVIO_FLAG_WRITE) < 0) return false;
  if (avformat_write_header(out, nullptr) < 0) return false;
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> pkt(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  int audioPackets = 0;
  while (av_read_frame(in, pkt.get()) >= 0) {
    const AVStream* ist = in->streams[pkt->stream_index];
    if (pkt->stream_index == audio) {
      const int64_t missing =
          av_rescale_q(pkt->duration - samples, AVRational{1, ist->codecpar->sample_rate}, ist->time_base);
      if (audioPackets == shortPacket) pkt->duration = av_rescale_q(samples, AVRational{1, ist->codecpar->sample_rate},
                                                                   ist->time_base);
      if (audioPackets > shortPacket) {
        pkt->pts -= missing;
        pkt->dts -= missing;
      }
      ++audioPackets;
    }
    av_packet_rescale_ts(pkt.get(), ist->time_base, out->streams[pkt->stream_index]->time_base);
    if (av_interleaved_write_frame(out, pkt.get()) < 0) return false;
  }
  return av_write_trailer(out) >= 0 && audioPackets > shortPacket + 1;
}

TEST(AudioTimeStamps, ACopiedAacTrackWithAShortPacketPassesIntoTheAviFile) {
  ComScope com;
  TempDir dir;
  cliptest::ClipSpec spec;
  spec.format = "mp4";
  spec.frames = 24;
  spec.audio = true;
  spec.audioCodec = AV_CODEC_ID_AAC;
  const std::string clip = dir.file("clip.mp4");
  ASSERT_TRUE(cliptest::MakeClip(clip, spec));
  // A packet of 300 samples: the next one starts less than one AAC frame (the AVI
  // stream's unit) after it.
  const std::string source = dir.file("short.mp4");
  ASSERT_TRUE(CopyWithShortAudioPacket(clip, source, 10, 300));
  const cliptest::FileFacts in = cliptest::ReadFile(source, false);
  ASSERT_GE(in.audioIndex, 0);
  const size_t packets = in.streams[static_cast<size_t>(in.audioIndex)].packetSizes.size();

  for (const char* compressor : {"", "MPEG-4 Part 2"}) {
    SCOPED_TRACE(*compressor ? compressor : "no compressor");
    const std::string destination = dir.file(std::string(*compressor ? "mpeg4" : "raw") + ".avi");
    FileGraph graph;
    ASSERT_EQ(S_OK, BuildAvi(graph, source, destination, compressor));
    RunToCompletion(graph);
    EXPECT_FALSE(HasTemporary(dir.path()));
    const cliptest::FileFacts out = cliptest::ReadFile(destination, false);
    ASSERT_TRUE(out.opened);
    ASSERT_GE(out.audioIndex, 0);
    const cliptest::StreamFacts& audio = out.streams[static_cast<size_t>(out.audioIndex)];
    EXPECT_EQ(AV_CODEC_ID_AAC, audio.codec);
    EXPECT_EQ(packets, audio.packetSizes.size());
    ASSERT_GE(out.videoIndex, 0);
    EXPECT_EQ(static_cast<size_t>(spec.frames), out.streams[static_cast<size_t>(out.videoIndex)].packetSizes.size());
  }
}

}  // namespace
}  // namespace filtertest
