// The command line: words to options, the order the options are applied in, milliseconds
// to frames, and which command lines are batch runs.

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "CCommandLineInfoEx.h"
#include "CImgStabApp.h"
#include "CRQRegistry.h"

namespace apptest {
namespace {

/// The words as a program receives them; they point into words, which must outlive them.
std::vector<const char*> Argv(const std::vector<std::string>& words) {
  std::vector<const char*> argv{"vantaglide"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  return argv;
}

TEST(CommandLine, WordsBecomeOptionsAndValues) {
  const struct {
    std::vector<std::string> words;
    const char* option;
    bool given;
    const char* value;
  } kCases[] = {
      {{"-in", "a.avi"}, "in", true, "a.avi"},
      {{"/in", "a.avi"}, "IN", true, "a.avi"},                         // a known name after "/"
      {{"-in", "/home/me/a.avi"}, "in", true, "/home/me/a.avi"},      // an absolute path is a value
      {{"/home/me/a.avi", "-out", "b"}, "out", true, "b"},
      {{"-IN", "a"}, "in", true, "a"},                                // case is ignored
      {{"-zm", "0"}, "zm", true, "0"},                                // the switch takes the next word
      {{"-in", "-out", "b"}, "in", true, "TRUE"},                     // an option right after an option
      {{"-x"}, "x", true, "TRUE"},                                    // a last option keeps TRUE
      {{"-in", "a", "stray"}, "in", true, "a"},
      {{"-unknown", "v"}, "unknown", true, "v"},                      // kept in the table
      {{"/unknown", "v"}, "unknown", false, ""},                      // "/" with another name: a value
      {{"-", "x"}, "", false, ""},                                    // a lone "-" is a value
      {{"-in", "a", "-in", "b"}, "in", true, "b"},
  };
  for (const auto& c : kCases) {
    std::string joined;
    for (const std::string& w : c.words) joined += w + " ";
    SCOPED_TRACE(joined);
    CCommandLineInfoEx info;
    const std::vector<const char*> argv = Argv(c.words);
    info.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    std::string value;
    EXPECT_EQ(c.given, info.GetOption(c.option, &value));
    if (c.given) {
      EXPECT_EQ(c.value, value);
    }
  }
  CCommandLineInfoEx info;
  const std::vector<std::string> words{"-?"};
  const std::vector<const char*> argv = Argv(words);
  info.ParseCommandLine(2, argv.data());
  EXPECT_TRUE(info.GetOptionExact("?", nullptr));
  EXPECT_FALSE(info.GetOptionExact("IN", nullptr));
}

TEST(CommandLine, MillisecondsToFrames) {
  const struct {
    int ms;
    int64_t frameTime;
    int frames;
  } kCases[] = {{800, 400000, 20}, {800, 333667, 24}, {800, 0, 20},     {0, 400000, 0},
                {1000, 400000, 25}, {10, 400000, 0}, {-800, 400000, -19}, {2147483647, 1, 2147483647}};
  for (const auto& c : kCases)
    EXPECT_EQ(c.frames, CImgStabApp::MillisecondsToFrames(c.ms, c.frameTime)) << c.ms << " ms, " << c.frameTime;
}

class CommandLineApp : public testing::Test {
 protected:
  void SetUp() override {
    theRegistry.SetRoot("Korvane", "Vantaglide Application", nullptr);
    m_app.GetCompressors().Enumerate(0);
  }
  int Parse(const std::vector<std::string>& words) {
    const std::vector<const char*> argv = Argv(words);
    return m_app.ParseCommandLineOptions(static_cast<int>(argv.size()), argv.data());
  }

  ComScope m_com;
  FreshStore m_store;
  TempDir m_dir;
  CImgStabApp m_app;
};

TEST_F(CommandLineApp, OptionsFillTheJobInTheirOwnOrder) {
  const std::string source = MakeSmallClip(m_dir, "s.avi");
  CapturedMessages messages;
  // "out" before "in", "compr" before "compindex": the fixed order decides.
  EXPECT_EQ(1, Parse({"-out", m_dir.file("d.avi"), "-compr", "Motion JPEG", "-compindex", "1", "-in", source,
                      "-cbitr", "2500000", "-ckey", "12x", "-me", "5", "-ZM", "-x", "8", "-y", "6", "-dx", "144",
                      "-dy", "abc", "-fhpan", "800", "-frot", "1000"}));
  const CStabilizationJob& job = m_app.GetJob();
  EXPECT_EQ(source, job.source);
  EXPECT_EQ(m_dir.file("d.avi"), job.destination);
  EXPECT_EQ("Motion JPEG", job.compressorName);
  EXPECT_EQ(2500000, job.bitrate);
  EXPECT_EQ(1, job.bitrate_valid);
  EXPECT_EQ(0, job.quality_valid);  // not given: not applied, whatever was there
  EXPECT_EQ(12, job.keyframe);
  EXPECT_EQ(1, job.keyframe_valid);
  EXPECT_EQ(5, job.motionEstimationMode);
  EXPECT_EQ(1, job.zoomMode);
  EXPECT_EQ(0, job.cropMode);
  EXPECT_EQ(0, job.useAspectRatio);
  EXPECT_EQ(8, job.targetLeft);
  EXPECT_EQ(6, job.targetTop);
  EXPECT_EQ(144, job.targetWidth);
  EXPECT_EQ(0, job.targetHeight);  // no digits
  EXPECT_EQ(20, job.rangeHorizontalPan);
  EXPECT_EQ(25, job.rangeRotation);
  EXPECT_EQ(20, job.rangeVerticalPan);  // not given: kept
  EXPECT_EQ(400000, m_app.GetSettings().frameTime);
  // The source's facts are read for the run.
  EXPECT_EQ(160, job.inputWidth);
  EXPECT_EQ(120, job.inputHeight);
  EXPECT_TRUE(CapturedMessages::Texts().empty());
}

TEST_F(CommandLineApp, RangesFollowTheSourcesFrameTime) {
  // The same milliseconds give the frames of each source's own rate, whatever its container.
  const auto spec = [](const char* format, AVCodecID codec, AVRational rate) {
    cliptest::ClipSpec c;
    c.format = format;
    c.video = codec;
    c.rate = rate;
    c.frames = 6;
    if (codec == AV_CODEC_ID_DVVIDEO) {
      c.width = 720;
      c.height = rate.num == 25 ? 576 : 480;
      c.pixels = rate.num == 25 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
    }
    return c;
  };
  const std::string type1 = m_dir.file("type1.avi");
  ASSERT_TRUE(cliptest::WriteType1DvAvi(type1, cliptest::MakeDvFrames(4, true)));
  const struct {
    const char* name;
    std::string path;
    int64_t frameTime;
  } kSources[] = {
      {"MPEG-4 AVI at 25", MakeSmallClip(m_dir, "25.avi", spec("avi", AV_CODEC_ID_MPEG4, {25, 1})), 400000},
      {"MPEG-4 AVI at 29.97", MakeSmallClip(m_dir, "30.avi", spec("avi", AV_CODEC_ID_MPEG4, {30000, 1001})), 333667},
      {"MPEG-4 MP4 at 50", MakeSmallClip(m_dir, "50.mp4", spec("mp4", AV_CODEC_ID_MPEG4, {50, 1})), 200000},
      {"MPEG-4 MP4 at 25", MakeSmallClip(m_dir, "25.mp4", spec("mp4", AV_CODEC_ID_MPEG4, {25, 1})), 400000},
      {"H.264 MP4 at 50", MakeSmallClip(m_dir, "50h.mp4", spec("mp4", AV_CODEC_ID_H264, {50, 1})), 200000},
      {"FFV1 Matroska at 29.97", MakeSmallClip(m_dir, "30.mkv", spec("matroska", AV_CODEC_ID_FFV1, {30000, 1001})),
       333667},
      {"FFV1 Matroska at 50", MakeSmallClip(m_dir, "50.mkv", spec("matroska", AV_CODEC_ID_FFV1, {50, 1})), 200000},
      {"raw PAL DV", MakeSmallClip(m_dir, "pal.dv", spec("dv", AV_CODEC_ID_DVVIDEO, {25, 1})), 400000},
      {"raw NTSC DV", MakeSmallClip(m_dir, "ntsc.dv", spec("dv", AV_CODEC_ID_DVVIDEO, {30000, 1001})), 333667},
      {"type-1 DV AVI", type1, 400000},
  };
  for (const auto& c : kSources) {
    SCOPED_TRACE(c.name);
    m_app.GetSettings().frameTime = 0;
    EXPECT_EQ(1, Parse({"-in", c.path, "-out", m_dir.file("d.avi"), "-fhpan", "800", "-fvpan", "400", "-fzoom", "1000",
                        "-frot", "200"}));
    // Matroska keeps its times in milliseconds: its rate is known to a few parts in a thousand.
    EXPECT_NEAR(static_cast<double>(c.frameTime), static_cast<double>(m_app.GetSettings().frameTime),
                static_cast<double>(c.frameTime) / 200);
    const CStabilizationJob& job = m_app.GetJob();
    EXPECT_EQ(CImgStabApp::MillisecondsToFrames(800, c.frameTime), job.rangeHorizontalPan);
    EXPECT_EQ(CImgStabApp::MillisecondsToFrames(400, c.frameTime), job.rangeVerticalPan);
    EXPECT_EQ(CImgStabApp::MillisecondsToFrames(1000, c.frameTime), job.rangeZoom);
    EXPECT_EQ(CImgStabApp::MillisecondsToFrames(200, c.frameTime), job.rangeRotation);
    if (c.frameTime == 200000) {
      EXPECT_EQ(40, job.rangeHorizontalPan);  // 800 ms of a 50 fps source
    }
  }
  // A file without video keeps the 25 frames per second of old.
  cliptest::ClipSpec audioOnly;
  audioOnly.video = AV_CODEC_ID_NONE;
  audioOnly.audio = true;
  const std::string audio = MakeSmallClip(m_dir, "audio.avi", audioOnly);
  m_app.GetSettings().frameTime = 0;
  Parse({"-in", audio, "-out", m_dir.file("d.avi"), "-fhpan", "800"});
  EXPECT_EQ(20, m_app.GetJob().rangeHorizontalPan);
}

TEST_F(CommandLineApp, CompressorIndexAndBatchRules) {
  const std::string source = MakeSmallClip(m_dir, "s.avi");
  EXPECT_EQ(0, Parse({"-in", source, "-compindex", "0"}));  // no "out": only a preset
  EXPECT_EQ(source, m_app.GetJob().source);
  EXPECT_EQ("<Same as Input>", m_app.GetJob().compressorName);
  EXPECT_EQ(0, Parse({"-compindex", "1"}));
  EXPECT_EQ("<Uncompressed>", m_app.GetJob().compressorName);
  EXPECT_EQ(0, Parse({"-compindex", "99"}));
  EXPECT_EQ("<Uncompressed>", m_app.GetJob().compressorName);
  EXPECT_FALSE(m_app.SourceRefused());
  {
    CapturedMessages messages;
    EXPECT_EQ(0, Parse({"-in", m_dir.file("missing.avi"), "-out", m_dir.file("d.avi")}));
    EXPECT_TRUE(m_app.SourceRefused());
    EXPECT_EQ(0, Parse({"-in", m_dir.path(), "-out", m_dir.file("d.avi")}));  // a folder
    // Each refusal says first what was found at the path, then the system's message.
    ASSERT_EQ(2u, CapturedMessages::Texts().size());
    EXPECT_EQ("the source " + m_dir.file("missing.avi") +
                  " does not exist: give the path of a video file\nDirectShow problem: Video file invalid or currupt!",
              CapturedMessages::Texts()[0]);
    EXPECT_EQ("the source " + m_dir.path() +
                  " is a folder: give the path of a video file\nDirectShow problem: Video file invalid or currupt!",
              CapturedMessages::Texts()[1]);
  }
  EXPECT_EQ(1, Parse({"/in", source, "/out", m_dir.file("d.avi")}));
}

}  // namespace
}  // namespace apptest
