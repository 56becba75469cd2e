// The AVI processing graph as the application builds it: source, decoder, stabilization
// filter (the pass-through stand-in), compressor of the category, AVI multiplexer and file
// writer; the files it writes read back with libavformat.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

#include "FilterTestSupport.h"
#include "filters/SystemFilters.h"

namespace filtertest {
namespace {

using apptest::AppGraph;
using apptest::Job;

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

/// Builds and runs the AVI graph of a job; the run's ending event.
LONG BuildAndRun(Job& job, DWORD fourcc, HRESULT* build, LONG_PTR* parameter = nullptr) {
  AppGraph graph;
  *build = graph.BuildAvi(job, fourcc);
  if (FAILED(*build)) return 0;
  LONG event = 0;
  LONG_PTR p = 0;
  graph.Run(120000, &event, &p);
  if (parameter) *parameter = p;
  return event;
}

DWORD SourceFourcc(const std::string& path) {
  apptest::InfoGraph info;
  DWORD fourcc = 0;
  if (SUCCEEDED(info.Open(path))) info.GetFourcc(&fourcc);
  return fourcc;
}

Job MakeJob(const std::string& source, const std::string& destination, const char* compressor) {
  Job job;
  job.source = source;
  job.destination = destination;
  job.compressorName = compressor;
  job.stabilizer = Stabilizer();
  job.inputHeight = 240;
  return job;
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
    const DWORD fourcc = SourceFourcc(source);
    for (const Compressor& c : kCompressors) {
      SCOPED_TRACE(std::string(s.name) + " -> " + c.name);
      const std::string out = dir.file(std::string("out-") + c.name + ".avi");
      Job job = MakeJob(source, out, c.name);
      HRESULT build = S_OK;
      LONG_PTR parameter = 0;
      const LONG event = BuildAndRun(job, fourcc, &build, &parameter);
      ASSERT_EQ(S_OK, build);
      ASSERT_EQ(EC_COMPLETE, event) << std::hex << parameter;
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
  Job job = MakeJob(source, out, "<Uncompressed>");
  HRESULT build = S_OK;
  ASSERT_EQ(EC_COMPLETE, BuildAndRun(job, SourceFourcc(source), &build));
  ASSERT_EQ(S_OK, build);
  const cliptest::FileFacts a = cliptest::ReadFile(source, true), b = cliptest::ReadFile(out, true);
  ASSERT_GE(b.videoIndex, 0);
  EXPECT_EQ(AV_CODEC_ID_RAWVIDEO, b.streams[static_cast<size_t>(b.videoIndex)].codec);
  ASSERT_EQ(a.pictures.size(), b.pictures.size());
  for (size_t k = 0; k < a.pictures.size(); ++k) EXPECT_TRUE(a.pictures[k] == b.pictures[k]) << "frame " << k;
}

TEST(ProcessingGraph, SameAsInputPicksTheSourcesCompressorByFourcc) {
  ComScope com;
  TempDir dir;
  // An AVI of MPEG-4 ('FMP4') is written again with the MPEG-4 compressor.
  const std::string avi = MakeMpeg4Avi(dir);
  Job job = MakeJob(avi, dir.file("same.avi"), "<Same as Input>");
  HRESULT build = S_OK;
  ASSERT_EQ(EC_COMPLETE, BuildAndRun(job, SourceFourcc(avi), &build));
  EXPECT_EQ("MPEG-4 Part 2", job.compressorName);
  EXPECT_EQ(AV_CODEC_ID_MPEG4, cliptest::ReadFile(dir.file("same.avi"), false).streams[0].codec);
  // H.264 from MP4 carries the container's FOURCC 'AVC1', which no compressor of the list
  // has: the application's step fails with its compressor code.
  cliptest::ClipSpec mp4;
  mp4.format = "mp4";
  mp4.video = AV_CODEC_ID_H264;
  mp4.frames = 10;
  const std::string source = dir.file("h.mp4");
  ASSERT_TRUE(cliptest::MakeClip(source, mp4));
  Job other = MakeJob(source, dir.file("other.avi"), "<Same as Input>");
  EXPECT_EQ(MakeHresult(0xE1030004), BuildAndRun(other, SourceFourcc(source), &build) == 0 ? build : S_OK);
  EXPECT_TRUE(FilesIn(dir.path()).size() == 3u) << "no output of a failed build";
}

TEST(ProcessingGraph, CompressorSettingsReachTheEncoder) {
  ComScope com;
  TempDir dir;
  const std::string source = MakeMpeg4Avi(dir);
  const DWORD fourcc = SourceFourcc(source);
  auto run = [&](const char* name, Job job) {
    job.source = source;
    job.destination = dir.file(name);
    job.stabilizer = Stabilizer();
    job.inputHeight = 240;
    HRESULT build = S_OK;
    EXPECT_EQ(EC_COMPLETE, BuildAndRun(job, fourcc, &build));
    EXPECT_EQ(S_OK, build);
    return cliptest::ReadFile(job.destination, false);
  };
  auto bytes = [](const cliptest::FileFacts& f) {
    long total = 0;
    for (int n : f.streams[0].packetSizes) total += n;
    return total;
  };
  Job job;
  job.compressorName = "MPEG-4 Part 2";
  // Quality: a low quality makes a smaller file than a high one.
  job.quality = 10;
  const long low = bytes(run("q10.avi", job));
  job.quality = 95;
  const long high = bytes(run("q95.avi", job));
  EXPECT_LT(low * 2, high);
  // Data rate (it takes the place of the quality); x264 keeps to it even on short clips.
  job.compressorName = "H.264 (x264)";
  job.bitrateValid = true;
  job.bitrate = 100000;
  const long slow = bytes(run("b100k.avi", job));
  job.bitrate = 3000000;
  const long fast = bytes(run("b3m.avi", job));
  EXPECT_LT(slow * 2, fast);
  // Key frames: every fifth frame; 0 means the encoder's default, not every frame.
  job.compressorName = "MPEG-4 Part 2";
  job.bitrateValid = false;
  job.keyframeValid = true;
  job.keyframe = 5;
  EXPECT_EQ(10, run("k5.avi", job).streams[0].keyPackets);
  job.keyframe = 0;
  const int defaults = run("k0.avi", job).streams[0].keyPackets;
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
  Job job = MakeJob(source, dir.file("pcm.avi"), "Motion JPEG");
  HRESULT build = S_OK;
  ASSERT_EQ(EC_COMPLETE, BuildAndRun(job, SourceFourcc(source), &build));
  const cliptest::FileFacts facts = cliptest::ReadFile(job.destination, false);
  ASSERT_GE(facts.audioIndex, 0);
  const cliptest::StreamFacts& audio = facts.streams[static_cast<size_t>(facts.audioIndex)];
  EXPECT_EQ(AV_CODEC_ID_PCM_S16LE, audio.codec);
  EXPECT_EQ(48000, audio.sampleRate);
  EXPECT_EQ(2, audio.channels);
}

TEST(ProcessingGraph, InterleavingFollowsThePinsAndIsKept) {
  ComScope com;
  TempDir dir;
  for (bool audio : {false, true}) {
    SCOPED_TRACE(audio ? "with audio" : "video only");
    const std::string source = MakeMpeg4Avi(dir, audio, audio ? "av.avi" : "v.avi");
    Job job = MakeJob(source, dir.file(audio ? "av-out.avi" : "v-out.avi"), "MPEG-4 Part 2");
    AppGraph graph;
    ASSERT_EQ(S_OK, graph.BuildAvi(job, SourceFourcc(source)));
    ComPtr<IConfigInterleaving> interleaving;
    ASSERT_EQ(S_OK, graph.Mux()->QueryInterface(IID_IConfigInterleaving, interleaving.putVoid()));
    InterleavingMode mode = INTERLEAVE_CAPTURE;
    EXPECT_EQ(S_OK, interleaving->get_Mode(&mode));
    EXPECT_EQ(audio ? INTERLEAVE_FULL : INTERLEAVE_NONE, mode);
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
    LONG event = 0;
    LONG_PTR p = 0;
    graph.Run(120000, &event, &p);
    EXPECT_EQ(EC_COMPLETE, event);
    const cliptest::FileFacts facts = cliptest::ReadFile(job.destination, false);
    EXPECT_EQ(audio ? 2u : 1u, facts.streams.size());
    if (!audio) continue;
    // Interleaved: every chunk lies near the chunks of the other stream of about its time
    // (a player reading the file in order never needs more than a frame or two ahead).
    const std::vector<cliptest::PacketPlace> places = cliptest::PacketsInFileOrder(job.destination);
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
  Job job = MakeJob(source, dir.file("stopped.avi"), "H.264 (x264)");
  AppGraph graph;
  ASSERT_EQ(S_OK, graph.BuildAvi(job, SourceFourcc(source)));
  ComPtr<IMediaControl> control;
  graph.Graph()->QueryInterface(IID_IMediaControl, control.putVoid());
  ASSERT_EQ(S_OK, control->Run());
  // The temporary file is there while the graph runs, never under the final name.
  EXPECT_TRUE(HasTemporary(dir.path()));
  struct stat st {};
  EXPECT_NE(0, stat(job.destination.c_str(), &st));
  EXPECT_EQ(S_OK, control->Stop());
  EXPECT_FALSE(HasTemporary(dir.path()));
  EXPECT_NE(0, stat(job.destination.c_str(), &st));
}

}  // namespace
}  // namespace filtertest
