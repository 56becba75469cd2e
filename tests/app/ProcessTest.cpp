// The processing run: the message of each build code, the progress arithmetic, and whole
// runs of each builder on small clips with their messages, read back with libavformat.

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "CImgStabApp.h"
#include "CRQRegistry.h"
#include "CTerminalProgress.h"
#include "CVantaglideFiltergraph.h"
#include "LocalMediaFile.h"
#include "OpenWatch.h"

namespace apptest {
namespace {

TEST(Processing, EachBuildCodeHasItsMessage) {
  CImgStabApp app;
  const struct {
    uint32_t code;
    const char* text;
  } kCases[] = {
      {0xE1020002, "Insertion of the Belvantis Filter failed! \nPlease try to play the file in the preview window or "
                   "the MediaPlayer to be sure to have the appropriate video decoder installed."},
      {0xE1021002, "Belvantis filter probably not installed correctly."},
      {0xE1020001, "Belvantis filter probably not installed correctly."},
      {0xE1031005, "Compressor problem. Please select another compressor."},
      {0xE1000002, "DirectShow problem. DirectShow probably not installed!"},
      {0xE1012004, "Failed to render a stream. Please make sure that the file is valid.  Please try to play the file "
                   "in the preview window or the MediaPlayer to be sure to have a valid file. "},
      {0xE1042003, "Interlace mode problems."},
      {0x80040216, "Could not build filter graph!"},
      {0x80070057, "Could not build filter graph!"},
      {0xE1050001, "Could not build filter graph!"},
  };
  for (const auto& c : kCases) {
    const std::string text = app.LoadAppString(CImgStabApp::BuildFailureMessage(MakeHresult(c.code)));
    EXPECT_EQ(c.text, text) << std::hex << c.code;
  }
  const std::string format = app.LoadAppString(app_strings::kErrorFormat);
  EXPECT_EQ("%s\n(Error %x)", format);
  EXPECT_EQ("Compressor problem.\n(Error e1031005)",
            CImgStabApp::FormatWithCode(format, "Compressor problem.", MakeHresult(0xE1031005)));
  // A translated format is filled in, never read as a conversion of its own.
  EXPECT_EQ("%n 100% T\n(Fehler 80004005)", CImgStabApp::FormatWithCode("%n 100%% %s\n(Fehler %x)", "T", E_FAIL));
}

TEST(Processing, ProgressArithmetic) {
  const struct {
    REFERENCE_TIME start;
    LONGLONG duration;
    int progress;
  } kCases[] = {{50000000, 100000000, 5000}, {0, 100000000, 0},        {100000000, 100000000, 10000},
                {1, 3, 3333},                {2, 3, 6667},             {5, 0, 0},
                {-400000, 100000000, 0},     {300000000, 100000000, 10000}};
  for (const auto& c : kCases)
    EXPECT_EQ(c.progress, CVantaglideFiltergraph::ProgressOf(c.start, c.duration)) << c.start << "/" << c.duration;
  const struct {
    int hundredths;
    long long done, total;
    double seconds;
    const char* line;
  } kLines[] = {
      {0, 0, 300, 0.2, "  0.00 %  frame 0 of 300  0:00 elapsed"},
      {4235, 127, 300, 65.9, " 42.35 %  frame 127 of 300  1:05 elapsed"},
      {10000, 301, 300, 3.0, "100.00 %  frame 300 of 300  0:03 elapsed"},  // never more than the total
      {0, 17, 0, 3.0, "frame 17  0:03 elapsed"},                            // no total: a counter
      {5000, 17, 0, 3.0, " 50.00 %  frame 17  0:03 elapsed"},
  };
  for (const auto& c : kLines)
    EXPECT_EQ(c.line, CTerminalProgress::Line(c.hundredths, c.done, c.total, c.seconds));
}

TEST(Processing, TheTotalFollowsTheFramesThatCame) {
  constexpr long long kFrame = 400000;
  const struct {
    const char* name;
    long long duration, frameTime, delivered;
    bool ended;
    long long total;
  } kCases[] = {
      {"exact count, under way", 245 * kFrame, kFrame, 100, false, 245},
      {"exact count, at the end", 245 * kFrame, kFrame, 245, true, 245},
      {"a rounded duration", 245 * kFrame - 1000, kFrame, 0, false, 245},
      {"a header a frame short, under way", 244 * kFrame, kFrame, 244, false, 244},
      {"a header a frame short, one more came", 244 * kFrame, kFrame, 245, false, 245},
      {"a header a frame short, at the end", 244 * kFrame, kFrame, 245, true, 245},
      {"a header a frame long, at the end", 246 * kFrame, kFrame, 245, true, 245},
      {"a zero header, under way", 0, kFrame, 100, false, 0},
      {"a zero header, at the end", 0, kFrame, 245, true, 245},
      {"no frame time", 245 * kFrame, 0, 100, false, 0},
      {"missing duration, nothing came", 0, 0, 0, true, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const long long estimate = CTerminalProgress::FramesOf(c.duration, c.frameTime);
    EXPECT_EQ(c.total, CTerminalProgress::TotalFrames(estimate, c.delivered, c.ended));
  }
}

/// The lines a progress receiver writes to a file for a sequence of (hundredths, frames) messages.
std::vector<std::string> ProgressLines(long long frames, const std::vector<std::pair<WPARAM, LPARAM>>& messages) {
  std::FILE* file = std::tmpfile();
  {
    CTerminalProgress progress(file, false, frames);
    for (const auto& m : messages) progress.PostMessage(WM_PROCESS_PROGRESS, m.first, m.second);
    progress.PostMessage(WM_PROCESS_DONE, 0, 0);
  }
  std::rewind(file);
  std::vector<std::string> lines;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, file)) {
    std::string line = buffer;
    // Without the time: it depends on the machine.
    lines.push_back(line.substr(0, line.find("  0:")));
  }
  std::fclose(file);
  return lines;
}

TEST(Processing, TheProgressLineCapsAndGrowsItsTotal) {
  // A header a frame short: the last frame grows the total, and the stop's 0 shows nothing.
  EXPECT_EQ((std::vector<std::string>{"  0.00 %  frame 0 of 4", " 50.00 %  frame 2 of 4", " 99.99 %  frame 4 of 4",
                                      " 99.99 %  frame 5 of 5", "100.00 %  frame 5 of 5"}),
            ProgressLines(4, {{0, 0}, {5000, 2}, {5000, 2}, {9999, 4}, {9999, 5}, {10000, 5}, {0, 0}}));
  // A header a frame long: the end says what came.
  EXPECT_EQ((std::vector<std::string>{" 40.00 %  frame 2 of 5", "100.00 %  frame 4 of 4"}),
            ProgressLines(5, {{4000, 2}, {10000, 4}}));
  // No duration: a counter, then the end.
  EXPECT_EQ((std::vector<std::string>{"frame 0", "frame 3", "frame 6", "100.00 %  frame 7 of 7"}),
            ProgressLines(0, {{0, 0}, {0, 3}, {0, 3}, {0, 6}, {10000, 7}, {0, 0}}));
}

class ProcessRun : public testing::Test {
 protected:
  void SetUp() override {
    theRegistry.SetRoot("Korvane", "Vantaglide Application", nullptr);
    m_app.GetCompressors().Enumerate(0);
    m_app.GetSettings().notifyWindow = &m_observer;
  }
  CStabilizationJob& Job() { return m_app.GetJob(); }
  void Prepare(const std::string& source, const std::string& destination, const std::string& compressor) {
    Job().source = source;
    Job().destination = destination;
    Job().compressorName = compressor;
    Job().interlaced = 0;
    Job().quality_valid = 0;
  }
  /// The last message of the run and the number of progress messages.
  std::pair<WPARAM, int> Outcome() const {
    const auto messages = m_observer.Messages();
    int progress = 0;
    for (const auto& m : messages) progress += m.first == WM_PROCESS_PROGRESS;
    if (messages.empty() || messages.back().first != WM_PROCESS_DONE) return {99, progress};
    return {messages.back().second, progress};
  }

  ComScope m_com;
  TempDir m_dir;
  RecordingObserver m_observer;
  CImgStabApp m_app;
};

enum class Clip { kShakyAvi, kShakyMkv, kShakyMp4, kBrief, kPal };
enum class Window { kFull, kCrop, kZoom };

/// One whole run of the application's processing.
struct WholeRun {
  const char* name;
  int outputMode;
  int dvType;
  int interlaced;
  Clip source;
  const char* compressor;
  Window window;
  AVCodecID codec;
  int frames, width, height;
  bool steadier;
};

// With the filter module itself: shaky clips of three containers and codecs come out
// steadier through every compressor (by the tests' own measure of the motion from frame to
// frame, over the 48 frames that show it), the crop window and zoomed frames size the
// output, and the interlaced routes of each builder work on fields.
constexpr WholeRun kWholeRuns[] = {
    {"Mpeg4AviToMotionJpeg", 0, 0, 0, Clip::kShakyAvi, "Motion JPEG", Window::kFull, AV_CODEC_ID_MJPEG, 48, 320, 240,
     true},
    {"Mpeg4AviToMpeg4", 0, 0, 0, Clip::kShakyAvi, "MPEG-4 Part 2", Window::kFull, AV_CODEC_ID_MPEG4, 48, 320, 240,
     true},
    {"Ffv1MatroskaToFfv1", 0, 0, 0, Clip::kShakyMkv, "FFV1 Lossless", Window::kFull, AV_CODEC_ID_FFV1, 48, 320, 240,
     true},
    {"Ffv1MatroskaToHuffYuv", 0, 0, 0, Clip::kShakyMkv, "HuffYUV Lossless", Window::kFull, AV_CODEC_ID_HUFFYUV, 48, 320,
     240, true},
    {"H264Mp4ToH264", 0, 0, 0, Clip::kShakyMp4, "H.264 (x264)", Window::kFull, AV_CODEC_ID_H264, 48, 320, 240, true},
    {"CropWindow", 0, 0, 0, Clip::kBrief, "FFV1 Lossless", Window::kCrop, AV_CODEC_ID_FFV1, 12, 288, 216, false},
    {"ZoomedFrames", 0, 0, 0, Clip::kBrief, "FFV1 Lossless", Window::kZoom, AV_CODEC_ID_FFV1, 12, 320, 240, false},
    {"InterlacedAvi", 0, 0, 1, Clip::kBrief, "HuffYUV Lossless", Window::kFull, AV_CODEC_ID_HUFFYUV, 12, 320, 240,
     false},
    {"InterlacedDvTypeOne", 1, 1, 1, Clip::kPal, "Motion JPEG", Window::kFull, AV_CODEC_ID_DVVIDEO, 8, 720, 576, false},
    {"InterlacedDvTypeTwo", 1, 2, 1, Clip::kPal, "Motion JPEG", Window::kFull, AV_CODEC_ID_DVVIDEO, 8, 720, 576, false},
};

std::string MakeRunSource(const TempDir& dir, Clip clip) {
  if (clip == Clip::kPal) return MakePalClip(dir, "pal.avi", 8);
  cliptest::ClipSpec spec;
  std::string name = "shaky.avi";
  if (clip == Clip::kShakyMkv) spec.format = "matroska", spec.video = AV_CODEC_ID_FFV1, name = "shaky.mkv";
  if (clip == Clip::kShakyMp4) spec.format = "mp4", spec.video = AV_CODEC_ID_H264, name = "shaky.mp4";
  if (clip == Clip::kBrief) spec.frames = 12, name = "brief.avi";
  const std::string path = dir.file(name);
  EXPECT_TRUE(cliptest::MakeClip(path, spec)) << path;
  return path;
}

class EachBuilder : public ProcessRun, public testing::WithParamInterface<size_t> {};

// One run per test, so the runs go side by side.
TEST_P(EachBuilder, RunsToAPlayableFile) {
  const WholeRun& c = kWholeRuns[GetParam()];
  const std::string source = MakeRunSource(m_dir, c.source);
  const std::string destination = m_dir.file("out.avi");
  Prepare(source, destination, c.compressor);
  Job().interlaced = c.interlaced;
  Job().cropMode = c.window == Window::kCrop;
  Job().zoomMode = c.window == Window::kZoom;
  Job().targetLeft = 16, Job().targetTop = 12, Job().targetWidth = 288, Job().targetHeight = 216;
  m_app.GetSettings().outputMode = c.outputMode;
  m_app.GetSettings().dvAviFileType = c.dvType;
  EXPECT_EQ(S_OK, m_app.StartProcessing(1));
  EXPECT_EQ(0u, Outcome().first);
  EXPECT_GE(Outcome().second, 2);
  // The end is reported once, on completion, with every frame delivered (fields in pairs);
  // then the stop's 0.
  const auto messages = m_observer.Messages();
  const auto frames = m_observer.LParams();
  ASSERT_GE(messages.size(), 3u);
  const size_t end = messages.size() - 3;
  EXPECT_EQ(std::make_pair(WM_PROCESS_PROGRESS, WPARAM{10000}), messages[end]);
  EXPECT_EQ(c.frames, frames[end]);
  for (size_t k = 0; k < end; ++k) {
    EXPECT_LT(messages[k].second, 10000u) << k;
    EXPECT_LE(frames[k], frames[end]) << k;
  }
  const cliptest::FileFacts facts = cliptest::ReadFile(destination, true);
  ASSERT_TRUE(facts.opened);
  ASSERT_GE(facts.videoIndex, 0);
  EXPECT_EQ(c.codec, facts.streams[static_cast<size_t>(facts.videoIndex)].codec);
  ASSERT_EQ(static_cast<size_t>(c.frames), facts.pictures.size());
  EXPECT_EQ(c.width, facts.width);
  EXPECT_EQ(c.height, facts.height);
  for (size_t k = 0; k < facts.times.size(); ++k) EXPECT_EQ(static_cast<int64_t>(k) * 400000, facts.times[k]);
  if (c.steadier) {
    const cliptest::FileFacts in = cliptest::ReadFile(source, true);
    const double shakeIn = cliptest::MeasureShake(in.pictures, in.width, in.height);
    const double shakeOut = cliptest::MeasureShake(facts.pictures, facts.width, facts.height);
    EXPECT_LT(shakeOut, 0.6 * shakeIn) << "shake " << shakeIn << " -> " << shakeOut;
  }
  EXPECT_FALSE(HasTemporary(m_dir.path()));
}

INSTANTIATE_TEST_SUITE_P(ProcessRun, EachBuilder, testing::Range<size_t>(0, std::size(kWholeRuns)),
                         [](const testing::TestParamInfo<size_t>& info) { return kWholeRuns[info.param].name; });

/// The mean absolute difference of two decoded sequences of the same size (255 when they
/// cannot be compared).
double MeanDifference(const cliptest::FileFacts& a, const cliptest::FileFacts& b) {
  if (a.pictures.size() != b.pictures.size() || a.pictures.empty()) return 255;
  double sum = 0;
  size_t count = 0;
  for (size_t k = 0; k < a.pictures.size(); ++k) {
    if (a.pictures[k].size() != b.pictures[k].size()) return 255;
    for (size_t i = 0; i < a.pictures[k].size(); ++i) sum += std::abs(a.pictures[k][i] - b.pictures[k][i]);
    count += a.pictures[k].size();
  }
  return sum / static_cast<double>(count);
}

// DV type one on fields: the field filters join the stream first, and the window and zoom
// must still reach the stabilization filter, so each run differs from one without them.
TEST_F(ProcessRun, DvTypeOneOnFieldsAppliesTheWindowAndTheZoom) {
  const std::string source = MakePalClip(m_dir, "pal.avi", 8);
  m_app.GetSettings().outputMode = 1;
  m_app.GetSettings().dvAviFileType = 1;
  const struct {
    const char* name;
    int crop, zoom;
    int left, top, width, height;
  } kRuns[] = {
      {"plain", 0, 0, 180, 144, 360, 288},
      {"cropped to half the frame", 1, 0, 180, 144, 360, 288},
      {"zoomed", 0, 1, 36, 28, 648, 520},
      {"zoomed over the whole frame", 0, 1, 0, 0, 720, 576},
  };
  std::vector<cliptest::FileFacts> outputs;
  for (const auto& r : kRuns) {
    SCOPED_TRACE(r.name);
    const std::string destination = m_dir.file(std::string(r.name) + ".avi");
    Prepare(source, destination, "ignored");
    Job().interlaced = 1;
    Job().cropMode = r.crop;
    Job().zoomMode = r.zoom;
    Job().inputWidth = 720, Job().inputHeight = 576;
    Job().targetLeft = r.left, Job().targetTop = r.top, Job().targetWidth = r.width, Job().targetHeight = r.height;
    ASSERT_EQ(S_OK, m_app.StartProcessing(1));
    outputs.push_back(cliptest::ReadFile(destination, true));
    ASSERT_TRUE(outputs.back().opened);
    ASSERT_EQ(8u, outputs.back().pictures.size());
    EXPECT_EQ(720, outputs.back().width);  // the DV encoder brings every DV size to the full frame
  }
  // Zooming alone already changes the frames: the window shows against a zoom over the
  // whole frame.
  const double cropped = MeanDifference(outputs[0], outputs[1]);
  const double zoomed = MeanDifference(outputs[3], outputs[2]);
  EXPECT_GT(cropped, 10.0) << "cropped " << cropped;
  EXPECT_LT(cropped, 255.0);
  EXPECT_GT(zoomed, 2.0) << "zoomed " << zoomed;
  EXPECT_LT(zoomed, 255.0);
}

TEST_F(ProcessRun, FailuresShowTheirMessageAndLeaveNoOutput) {
  const std::string source = MakeSmallClip(m_dir, "s.avi");
  const std::string destination = m_dir.file("out.avi");
  struct stat st;
  {
    CapturedMessages messages;
    Prepare(source, destination, "No Such Codec");
    m_app.GetSettings().outputMode = 0;
    EXPECT_EQ(MakeHresult(0xE1030001), m_app.StartProcessing(1));
    // What failed first, then the message with the code.
    ASSERT_EQ(1u, CapturedMessages::Texts().size());
    const std::string& text = CapturedMessages::Texts()[0];
    EXPECT_EQ(0u, text.find("there is no compressor named \"No Such Codec\": the names are ")) << text;
    EXPECT_NE(std::string::npos,
              text.find(")\nCompressor problem. Please select another compressor.\n(Error e1030001)"))
        << text;
    EXPECT_EQ(1u, Outcome().first);
  }
  {
    // A value the filter refuses: its own reason, with the step's code.
    CapturedMessages messages;
    Prepare(source, destination, "Motion JPEG");
    Job().motionEstimationMode = 9;
    m_app.GetSettings().outputMode = 0;
    EXPECT_EQ(MakeHresult(0xE1020004), m_app.StartProcessing(1));
    ASSERT_EQ(1u, CapturedMessages::Texts().size());
    EXPECT_EQ("Interpolation Mode must be in the range [1,6]\n(Error e1020004)", CapturedMessages::Texts()[0]);
    EXPECT_EQ(1u, Outcome().first);
    Job().motionEstimationMode = 3;
  }
  {
    CapturedMessages messages;
    Prepare(source, destination, "Motion JPEG");
    m_app.GetSettings().outputMode = 1;
    m_app.GetSettings().dvAviFileType = 3;  // no such DV type
    EXPECT_NE(S_OK, m_app.StartProcessing(1));
    ASSERT_EQ(1u, CapturedMessages::Texts().size());
    EXPECT_EQ(0u, CapturedMessages::Texts()[0].find("Could not build filter graph!\n(Error "));
  }
  {
    // The destination cannot be opened when the graph starts: the runtime's text.
    CapturedMessages messages;
    Prepare(source, m_dir.file("no/such/folder/out.avi"), "Motion JPEG");
    m_app.GetSettings().outputMode = 0;
    const HRESULT hr = m_app.StartProcessing(1);
    EXPECT_TRUE(FAILED(hr));
    ASSERT_EQ(1u, CapturedMessages::Texts().size());
    const std::string& text = CapturedMessages::Texts()[0];
    EXPECT_EQ(0u, text.find("the destination's folder " + m_dir.file("no/such/folder") +
                            " does not exist: create it (mkdir -p " + m_dir.file("no/such/folder") +
                            ") or choose another destination\n"))
        << text;
    char hex[16];
    std::snprintf(hex, sizeof hex, "(Error %x)", static_cast<unsigned>(hr));
    EXPECT_NE(std::string::npos, text.find(hex)) << text;
    EXPECT_EQ(1u, Outcome().first);
  }
  {
    // The destination is the source, here through a link: refused before anything is written.
    CapturedMessages messages;
    const std::string link = m_dir.file("link.avi");
    ASSERT_EQ(0, symlink(source.c_str(), link.c_str()));
    stat(source.c_str(), &st);
    const off_t size = st.st_size;
    Prepare(source, link, "Motion JPEG");
    EXPECT_EQ(E_INVALIDARG, m_app.StartProcessing(1));
    ASSERT_EQ(1u, CapturedMessages::Texts().size());
    EXPECT_EQ(m_app.LoadAppString(app_strings::kSameFile), CapturedMessages::Texts()[0]);
    stat(source.c_str(), &st);
    EXPECT_EQ(size, st.st_size);
  }
  EXPECT_NE(0, stat(destination.c_str(), &st));
  EXPECT_FALSE(HasTemporary(m_dir.path()));
}

TEST_F(ProcessRun, AStopRequestEndsTheRunWithoutAFinishedFile) {
  cliptest::ClipSpec spec;
  spec.frames = 200;
  const std::string source = MakeSmallClip(m_dir, "long.avi", spec);
  const std::string destination = m_dir.file("out.avi");
  Prepare(source, destination, "Motion JPEG");
  m_app.GetSettings().outputMode = 0;
  std::thread stopper([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    m_app.RequestStop();
  });
  const HRESULT hr = m_app.StartProcessing(1);
  stopper.join();
  const auto messages = m_observer.Messages();
  ASSERT_GE(messages.size(), 2u);
  if (hr == E_ABORT) {
    // Stopped: progress 0, then done with 0, and the writer removed its temporary file.
    EXPECT_EQ(std::make_pair(WM_PROCESS_PROGRESS, WPARAM{0}), messages[messages.size() - 2]);
    EXPECT_EQ(std::make_pair(WM_PROCESS_DONE, WPARAM{0}), messages.back());
    struct stat st;
    EXPECT_NE(0, stat(destination.c_str(), &st));
  } else {
    EXPECT_EQ(S_OK, hr);  // the machine was fast enough to finish first
  }
  EXPECT_FALSE(HasTemporary(m_dir.path()));
}

// A stop asked after the writer has put the file in place, before the run's loop has seen
// the completion: the file is the whole run's, so the run completed.
TEST_F(ProcessRun, AStopAskedOnceTheFileIsInPlaceReportsTheCompletedRun) {
  cliptest::ClipSpec spec;
  spec.width = 640;
  spec.height = 480;
  spec.frames = 300;
  const std::string source = m_dir.file("long.avi");
  ASSERT_TRUE(cliptest::MakeClip(source, spec));
  const std::string destination = m_dir.file("out.avi");
  Prepare(source, destination, "Motion JPEG");
  m_app.GetSettings().outputMode = 0;
  struct LateStop : RecordingObserver {
    CImgStabApp* app;
    std::string destination;
    bool exercised = false;
    void PostMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
      RecordingObserver::PostMessage(message, wparam, lparam);
      if (message != WM_PROCESS_PROGRESS || wparam == 0 || wparam >= 10000 || exercised) return;
      exercised = true;
      struct stat st;
      for (int wait = 0; wait < 6000 && stat(destination.c_str(), &st) != 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      app->RequestStop();
    }
  } late;
  late.app = &m_app;
  late.destination = destination;
  m_app.GetSettings().notifyWindow = &late;
  const HRESULT hr = m_app.StartProcessing(1);
  if (!late.exercised) GTEST_SKIP() << "the run completed within its first wait";
  EXPECT_EQ(S_OK, hr);
  EXPECT_EQ(300u, cliptest::ReadFile(destination, true).pictures.size());
  EXPECT_FALSE(HasTemporary(m_dir.path()));
}

// A stop that came before the run (while the program read the source's facts): the run opens
// neither the source nor the destination and ends as stopped, without a message.
TEST_F(ProcessRun, AStopBeforeTheRunOpensTheSourceNoMoreAndEndsAsStopped) {
  const std::string source = MakeSmallClip(m_dir, "s.avi");
  const std::string destination = m_dir.file("out.avi");
  Prepare(source, destination, "Motion JPEG");
  m_app.GetSettings().outputMode = 0;
  std::atomic<int> stop{1};
  vt::ff::SetOpenStopFlag(&stop);
  CapturedMessages messages;
  HRESULT hr = S_OK;
  const std::set<std::string> opened =
      cliptest::NamesOpened(m_dir.path(), {}, {}, [&] { hr = m_app.StartProcessing(1); });
  vt::ff::SetOpenStopFlag(nullptr);
  EXPECT_EQ(E_ABORT, hr);
  EXPECT_TRUE(opened.empty()) << *opened.begin();
  EXPECT_TRUE(CapturedMessages::Texts().empty()) << CapturedMessages::Texts()[0];
  EXPECT_EQ(std::make_pair(WPARAM{0}, 0), Outcome());
  struct stat st;
  EXPECT_NE(0, stat(destination.c_str(), &st));
  EXPECT_FALSE(HasTemporary(m_dir.path()));
}

TEST_F(ProcessRun, TheWorkerThreadRunsTheSameJob) {
  const std::string source = MakeSmallClip(m_dir, "s.avi");
  Prepare(source, m_dir.file("out.avi"), "<Uncompressed>");
  m_app.GetSettings().outputMode = 0;
  EXPECT_EQ(S_OK, m_app.StartProcessing(0));
  m_app.JoinProcessing();
  EXPECT_EQ(0u, Outcome().first);
  EXPECT_EQ(24u, cliptest::ReadFile(m_dir.file("out.avi"), true).pictures.size());
}

}  // namespace
}  // namespace apptest
