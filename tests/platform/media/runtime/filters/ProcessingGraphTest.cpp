// The AVI processing graph on the system filters: source, decoder, the stand-in for the
// stabilization filter, compressor of the category, AVI multiplexer and file writer; the
// files it writes read back with libavformat.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

#include "FilterTestSupport.h"
#include "filters/SystemFilters.h"

namespace filtertest {
namespace {

struct Source {
  const char* name;
  const char* file;
  cliptest::ClipSpec spec;
};

cliptest::ClipSpec Clip(const char* format, AVCodecID codec, bool audio, AVCodecID audioCodec, int rate) {
  cliptest::ClipSpec s;
  s.format = format;
  s.video = codec;
  s.audio = audio;
  s.audioCodec = audioCodec;
  s.sampleRate = rate;
  return s;
}

std::vector<Source> Sources() {
  return {
      {"MPEG-4 in AVI with PCM", "src.avi", Clip("avi", AV_CODEC_ID_MPEG4, true, AV_CODEC_ID_PCM_S16LE, 44100)},
      {"FFV1 in Matroska", "src.mkv", Clip("matroska", AV_CODEC_ID_FFV1, false, AV_CODEC_ID_NONE, 0)},
      {"H.264 in MP4 with AAC", "src.mp4", Clip("mp4", AV_CODEC_ID_H264, true, AV_CODEC_ID_AAC, 48000)},
  };
}

struct Compressor {
  const char* name;
  AVCodecID codec;
  bool lossless;
};

constexpr Compressor kCompressors[] = {
    {"MPEG-4 Part 2", AV_CODEC_ID_MPEG4, false}, {"Motion JPEG", AV_CODEC_ID_MJPEG, false},
    {"FFV1 Lossless", AV_CODEC_ID_FFV1, true},   {"HuffYUV Lossless", AV_CODEC_ID_HUFFYUV, true},
    {"H.264 (x264)", AV_CODEC_ID_H264, false},
};

/// Builds and runs the AVI graph; false (with a failure recorded) when either fails.
bool BuildAndRun(const std::string& source, const std::string& destination, const std::string& compressor) {
  FileGraph graph;
  const HRESULT build = BuildAvi(graph, source, destination, compressor);
  EXPECT_EQ(S_OK, build) << std::hex << build;
  if (build != S_OK) return false;
  LONG event = 0;
  HRESULT error = S_OK;
  graph.Run(&event, &error);
  EXPECT_EQ(EC_COMPLETE, event) << std::hex << error;
  return event == EC_COMPLETE;
}

class EverySource : public testing::TestWithParam<int> {};

// One source per test, so the sources run side by side.
TEST_P(EverySource, ThroughEveryCompressorBecomesAnAviWithItsFramesAndTimes) {
  ComScope com;
  TempDir dir;
  const Source s = Sources()[static_cast<size_t>(GetParam())];
  {
    const std::string source = dir.file(s.file);
    ASSERT_TRUE(cliptest::MakeClip(source, s.spec));
    const cliptest::FileFacts in = cliptest::ReadFile(source, true);
    const double shakeIn = cliptest::MeasureShake(in.pictures, in.width, in.height);
    EXPECT_GT(shakeIn, 1.0) << "the clip shakes";
    for (const Compressor& c : kCompressors) {
      SCOPED_TRACE(std::string(s.name) + " -> " + c.name);
      const std::string out = dir.file(std::string("out-") + c.name + ".avi");
      ASSERT_TRUE(BuildAndRun(source, out, c.name));
      const cliptest::FileFacts facts = cliptest::ReadFile(out, true);
      ASSERT_TRUE(facts.opened);
      EXPECT_EQ("avi", facts.format);
      ASSERT_GE(facts.videoIndex, 0);
      EXPECT_EQ(c.codec, facts.streams[static_cast<size_t>(facts.videoIndex)].codec);
      ASSERT_EQ(48u, facts.pictures.size());
      EXPECT_EQ(320, facts.width);
      EXPECT_EQ(240, facts.height);
      for (size_t k = 0; k < facts.times.size(); ++k) EXPECT_EQ(static_cast<int64_t>(k) * 400000, facts.times[k]);
      // Audio passes: as it was when AVI carries its codec.
      if (s.spec.audio) {
        ASSERT_GE(facts.audioIndex, 0);
        EXPECT_EQ(s.spec.audioCodec, facts.streams[static_cast<size_t>(facts.audioIndex)].codec);
      } else {
        EXPECT_LT(facts.audioIndex, 0);
      }
      // The stand-in keeps every frame in place: the shake stays as it was.
      EXPECT_NEAR(shakeIn, cliptest::MeasureShake(facts.pictures, facts.width, facts.height), 0.5);
      EXPECT_FALSE(HasTemporary(dir.path()));
    }
  }
}

std::string EverySourceName(const testing::TestParamInfo<int>& info) {
  const char* names[] = {"Mpeg4AviWithPcm", "Ffv1Matroska", "H264Mp4WithAac"};
  return names[info.param];
}
INSTANTIATE_TEST_SUITE_P(ProcessingGraph, EverySource, testing::Values(0, 1, 2), EverySourceName);

TEST(ProcessingGraph, UncompressedOutputHoldsTheDecodedPicturesExactly) {
  ComScope com;
  TempDir dir;
  cliptest::ClipSpec spec;
  spec.width = 90;  // rows of 270 bytes: padded to 272 in the bitmaps
  spec.height = 60;
  spec.frames = 12;
  const std::string source = dir.file("odd.avi"), out = dir.file("raw.avi");
  ASSERT_TRUE(cliptest::MakeClip(source, spec));
  ASSERT_TRUE(BuildAndRun(source, out, ""));
  const cliptest::FileFacts a = cliptest::ReadFile(source, true), b = cliptest::ReadFile(out, true);
  ASSERT_GE(b.videoIndex, 0);
  EXPECT_EQ(AV_CODEC_ID_RAWVIDEO, b.streams[static_cast<size_t>(b.videoIndex)].codec);
  ASSERT_EQ(a.pictures.size(), b.pictures.size());
  for (size_t k = 0; k < a.pictures.size(); ++k) EXPECT_TRUE(a.pictures[k] == b.pictures[k]) << "frame " << k;
}

TEST(ProcessingGraph, CompressorSettingsReachTheEncoder) {
  ComScope com;
  TempDir dir;
  const std::string source = MakeMpeg4Avi(dir);
  struct Settings {
    const char* compressor;
    double quality = -1;  // the encoder's default when below 0
    DWORD bitrate = 0;    // none when 0
    LONG keyframe = -1;   // the encoder's default when below 0
  };
  // The settings go to the compressor once its input is connected, as its format is known
  // only then.
  auto run = [&](const char* name, const Settings& settings) {
    const std::string destination = dir.file(name);
    FileGraph graph;
    ComPtr<IBaseFilter> compressor;
    EXPECT_EQ(S_OK, BuildAvi(graph, source, destination, settings.compressor, &compressor));
    ComPtr<IAMStreamConfig> config;
    ComPtr<IAMVideoCompression> compression;
    EXPECT_EQ(S_OK, compressor->QueryInterface(IID_IAMStreamConfig, config.putVoid()));
    EXPECT_EQ(S_OK, config->QueryInterface(IID_IAMVideoCompression, compression.putVoid()));
    if (settings.bitrate) {
      AM_MEDIA_TYPE* format = nullptr;
      EXPECT_EQ(S_OK, config->GetFormat(&format));
      reinterpret_cast<VIDEOINFOHEADER*>(format->pbFormat)->dwBitRate = settings.bitrate;
      EXPECT_EQ(S_OK, config->SetFormat(format));
      DeleteMediaType(format);
    }
    if (settings.quality >= 0) {
      EXPECT_EQ(S_OK, compression->put_Quality(settings.quality));
    }
    if (settings.keyframe >= 0) {
      EXPECT_EQ(S_OK, compression->put_KeyFrameRate(settings.keyframe));
    }
    RunToCompletion(graph);
    return cliptest::ReadFile(destination, false);
  };
  auto bytes = [](const cliptest::FileFacts& f) {
    long total = 0;
    for (int n : f.streams[0].packetSizes) total += n;
    return total;
  };
  // Quality: a low quality makes a smaller file than a high one.
  const long low = bytes(run("q10.avi", {"MPEG-4 Part 2", 0.10}));
  const long high = bytes(run("q95.avi", {"MPEG-4 Part 2", 0.95}));
  EXPECT_LT(low * 2, high);
  // Data rate (it takes the place of the quality); x264 keeps to it even on short clips.
  const long slow = bytes(run("b100k.avi", {"H.264 (x264)", 0.75, 100000}));
  const long fast = bytes(run("b3m.avi", {"H.264 (x264)", 0.75, 3000000}));
  EXPECT_LT(slow * 2, fast);
  // Key frames: every fifth frame; 0 means the encoder's default, not every frame.
  EXPECT_EQ(10, run("k5.avi", {"MPEG-4 Part 2", 0.75, 0, 5}).streams[0].keyPackets);
  const int defaults = run("k0.avi", {"MPEG-4 Part 2", 0.75, 0, 0}).streams[0].keyPackets;
  EXPECT_GT(defaults, 1);
  EXPECT_LT(defaults, 48);
}

TEST(ProcessingGraph, AudioThatAviCannotCarryBecomes16BitPcm) {
  ComScope com;
  TempDir dir;
  cliptest::ClipSpec spec;
  spec.format = "matroska";
  spec.audio = true;
  spec.audioCodec = AV_CODEC_ID_OPUS;
  spec.sampleRate = 48000;
  const std::string source = dir.file("opus.mkv");
  ASSERT_TRUE(cliptest::MakeClip(source, spec));
  ASSERT_TRUE(BuildAndRun(source, dir.file("pcm.avi"), "Motion JPEG"));
  const cliptest::FileFacts facts = cliptest::ReadFile(dir.file("pcm.avi"), false);
  ASSERT_GE(facts.audioIndex, 0);
  const cliptest::StreamFacts& audio = facts.streams[static_cast<size_t>(facts.audioIndex)];
  EXPECT_EQ(AV_CODEC_ID_PCM_S16LE, audio.codec);
  EXPECT_EQ(48000, audio.sampleRate);
  EXPECT_EQ(2, audio.channels);
}

TEST(ProcessingGraph, InterleavingIsKeptAndLaysTheStreamsSideBySide) {
  ComScope com;
  TempDir dir;
  for (bool audio : {false, true}) {
    SCOPED_TRACE(audio ? "with audio" : "video only");
    const std::string source = MakeMpeg4Avi(dir, audio, audio ? "av.avi" : "v.avi");
    const std::string destination = dir.file(audio ? "av-out.avi" : "v-out.avi");
    FileGraph graph;
    ASSERT_EQ(S_OK, BuildAvi(graph, source, destination, "MPEG-4 Part 2"));
    ComPtr<IConfigInterleaving> interleaving;
    ASSERT_EQ(S_OK, graph.Mux()->QueryInterface(IID_IConfigInterleaving, interleaving.putVoid()));
    const InterleavingMode chosen = audio ? INTERLEAVE_FULL : INTERLEAVE_NONE;
    EXPECT_EQ(S_OK, interleaving->put_Mode(chosen));
    InterleavingMode mode = INTERLEAVE_CAPTURE;
    EXPECT_EQ(S_OK, interleaving->get_Mode(&mode));
    EXPECT_EQ(chosen, mode);
    EXPECT_EQ(E_INVALIDARG, interleaving->put_Mode(static_cast<InterleavingMode>(7)));
    const REFERENCE_TIME half = 5000000;
    EXPECT_EQ(S_OK, interleaving->put_Interleaving(&half, nullptr));
    REFERENCE_TIME leaving = 0, preroll = -1;
    EXPECT_EQ(S_OK, interleaving->get_Interleaving(&leaving, &preroll));
    EXPECT_EQ(half, leaving);
    EXPECT_EQ(0, preroll);
    // The run's length, for the progress the application shows: the source's duration.
    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(S_OK, graph.Graph()->QueryInterface(IID_IMediaSeeking, seeking.putVoid()));
    LONGLONG duration = 0;
    EXPECT_EQ(S_OK, seeking->GetDuration(&duration));
    EXPECT_NEAR(48 * 400000.0, static_cast<double>(duration), 400000.0);
    RunToCompletion(graph);
    const cliptest::FileFacts facts = cliptest::ReadFile(destination, false);
    EXPECT_EQ(audio ? 2u : 1u, facts.streams.size());
    if (!audio) continue;
    // Interleaved: every chunk lies near the chunks of the other stream of about its time
    // (a player reading the file in order never needs more than a frame or two ahead).
    const std::vector<cliptest::PacketPlace> places = cliptest::PacketsInFileOrder(destination);
    ASSERT_GT(places.size(), 48u);
    int64_t latest[2] = {-1, -1};
    REFERENCE_TIME worst = 0;
    for (const cliptest::PacketPlace& p : places) {
      ASSERT_TRUE(p.stream == 0 || p.stream == 1);
      const int64_t other = latest[1 - p.stream];
      worst = std::max<REFERENCE_TIME>(worst, p.time - (other < 0 ? 0 : other));
      latest[p.stream] = std::max(latest[p.stream], p.time);
    }
    EXPECT_LE(worst, 1000000) << "a stream ran " << worst / 10000 << " ms ahead of the other in the file";
  }
}

TEST(ProcessingGraph, StoppedRunLeavesNeitherTheFileNorATemporary) {
  ComScope com;
  TempDir dir;
  cliptest::ClipSpec spec;
  spec.frames = 150;
  const std::string source = dir.file("long.avi");
  ASSERT_TRUE(cliptest::MakeClip(source, spec));
  const std::string destination = dir.file("stopped.avi");
  FileGraph graph;
  ASSERT_EQ(S_OK, BuildAvi(graph, source, destination, "H.264 (x264)"));
  ComPtr<IMediaControl> control;
  graph.Graph()->QueryInterface(IID_IMediaControl, control.putVoid());
  ASSERT_EQ(S_OK, control->Run());
  // The temporary file is there while the graph runs, never under the final name.
  EXPECT_TRUE(HasTemporary(dir.path()));
  struct stat st {};
  EXPECT_NE(0, stat(destination.c_str(), &st));
  EXPECT_EQ(S_OK, control->Stop());
  EXPECT_FALSE(HasTemporary(dir.path()));
  EXPECT_NE(0, stat(destination.c_str(), &st));
}

}  // namespace
}  // namespace filtertest
