// The sources the program is given, run as a user runs it: every video kind the open dialog
// lists opens and is stabilized; a file whose kind names other files (a list, a playlist, a
// manifest) is refused at once with its cause, and nothing it names is opened, a stop
// included.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "CSourceProbe.h"
#include "ChildProcess.h"
#include "NamingSources.h"
#include "OpenWatch.h"

namespace apptest {
namespace {

/// A registry store of the test's own with the filter module registered and the output
/// through a compressor; the children inherit it.
class SourceKinds : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, RegisterFilterModule());
    WriteDwordValue(kSettingsKey, "output mode", 0);
  }

  FreshStore m_store;
  TempDir m_dir;
};

/// A small clip of one of the open dialog's kinds.
struct DialogKind {
  const char* extension;
  const char* format;  ///< libavformat's muxer; "dv" writes raw DV frames
  AVCodecID codec;
  int width, height;
};

constexpr DialogKind kDialogKinds[] = {
    {"avi", "avi", AV_CODEC_ID_MPEG4, 160, 120},
    {"mp4", "mp4", AV_CODEC_ID_MPEG4, 160, 120},
    {"m4v", "ipod", AV_CODEC_ID_H264, 160, 120},
    {"mov", "mov", AV_CODEC_ID_MPEG4, 160, 120},
    {"mkv", "matroska", AV_CODEC_ID_MPEG4, 160, 120},
    {"webm", "webm", AV_CODEC_ID_VP8, 160, 120},
    {"mpg", "mpeg", AV_CODEC_ID_MPEG1VIDEO, 160, 120},
    {"mpeg", "mpeg", AV_CODEC_ID_MPEG2VIDEO, 160, 120},
    {"m1v", "mpeg1video", AV_CODEC_ID_MPEG1VIDEO, 160, 120},
    {"m2v", "mpeg2video", AV_CODEC_ID_MPEG2VIDEO, 160, 120},
    {"vob", "vob", AV_CODEC_ID_MPEG2VIDEO, 160, 120},
    {"ts", "mpegts", AV_CODEC_ID_MPEG2VIDEO, 160, 120},
    {"mts", "mpegts", AV_CODEC_ID_H264, 160, 120},
    {"m2ts", "mpegts", AV_CODEC_ID_H264, 160, 120},
    {"dv", "dv", AV_CODEC_ID_DVVIDEO, 720, 576},
    {"dif", "dv", AV_CODEC_ID_DVVIDEO, 720, 576},
    {"wmv", "asf", AV_CODEC_ID_WMV2, 160, 120},
    {"asf", "asf", AV_CODEC_ID_MSMPEG4V3, 160, 120},
    {"flv", "flv", AV_CODEC_ID_FLV1, 160, 120},
    {"3gp", "3gp", AV_CODEC_ID_H263, 176, 144},
    {"ogv", "ogg", AV_CODEC_ID_THEORA, 160, 120},
    {"mxf", "mxf", AV_CODEC_ID_MPEG2VIDEO, 720, 576},
};

void PrintTo(const DialogKind& kind, std::ostream* out) { *out << kind.extension; }

/// The extensions of the open dialog's video file type ("*.avi;*.mp4;...").
std::vector<std::string> DialogExtensions() {
  const std::string filter = CSourceProbe::VideoFileFilter();
  const size_t begin = filter.find('|') + 1;
  const std::string patterns = filter.substr(begin, filter.find('|', begin) - begin);
  std::vector<std::string> extensions;
  for (size_t at = 0; at < patterns.size();) {
    size_t end = patterns.find(';', at);
    if (end == std::string::npos) end = patterns.size();
    extensions.push_back(patterns.substr(at + 2, end - at - 2));  // without "*."
    at = end + 1;
  }
  return extensions;
}

TEST(SourceKindList, EveryKindTheOpenDialogListsIsTried) {
  std::set<std::string> tried;
  for (const DialogKind& kind : kDialogKinds) tried.insert(kind.extension);
  const std::vector<std::string> listed = DialogExtensions();
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), tried);
}

class EachDialogKind : public SourceKinds, public testing::WithParamInterface<DialogKind> {};

TEST_P(EachDialogKind, OpensAndIsStabilized) {
  const DialogKind& kind = GetParam();
  const std::string source = m_dir.file(std::string("clip.") + kind.extension);
  int frames = 12;
  if (std::string(kind.format) == "dv") {
    frames = 5;
    std::ofstream out(source, std::ios::binary);
    for (const std::vector<uint8_t>& frame : cliptest::MakeDvFrames(frames, false))
      out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
  } else {
    cliptest::ClipSpec spec;
    spec.format = kind.format;
    spec.video = kind.codec;
    spec.width = kind.width;
    spec.height = kind.height;
    spec.frames = frames;
    ASSERT_TRUE(cliptest::MakeClip(source, spec));
  }
  const std::string destination = m_dir.file("steady.avi");
  Child child({"-in", source, "-out", destination, "-compr", "FFV1 Lossless"});
  ASSERT_EQ(0, child.Wait()) << child.Err();
  const cliptest::FileFacts facts = cliptest::ReadFile(destination, true);
  ASSERT_TRUE(facts.opened);
  EXPECT_EQ(static_cast<size_t>(frames), facts.pictures.size());
  EXPECT_EQ(kind.width, facts.width);
  EXPECT_EQ(kind.height, facts.height);
  EXPECT_FALSE(HasTemporary(m_dir.path()));
}

INSTANTIATE_TEST_SUITE_P(SourceKinds, EachDialogKind, testing::ValuesIn(kDialogKinds),
                         [](const testing::TestParamInfo<DialogKind>& info) {
                           return std::string("Dot") + info.param.extension;
                         });

TEST_F(SourceKinds, ASourceThatNamesOtherFilesIsRefusedAtOnceWithItsCauseAndNothingItNamesIsOpened) {
  for (const cliptest::NamingCase& s : cliptest::NamingCases()) {
    SCOPED_TRACE(s.name);
    TempDir dir;
    cliptest::MakeNamingCase(dir.path(), s);
    const std::string source = dir.file(s.name);
    const std::string destination = dir.file("steady.avi");
    int status = -1;
    std::string err;
    const std::set<std::string> opened = cliptest::NamesOpened(dir.path(), s.fifos, {s.name}, [&] {
      Child child({"-in", source, "-out", destination, "-compr", "FFV1 Lossless"});
      status = child.Wait();
      err = child.Err();
    });
    EXPECT_TRUE(opened.empty()) << *opened.begin();
    EXPECT_EQ(1, status) << err;
    EXPECT_EQ(
        0u, err.find("vantaglide: the source " + source + " is " + s.refusal +
                     ", which makes FFmpeg read other files or addresses: only the file given is read; give "
                     "the video file itself\n"))
        << err;
    EXPECT_FALSE(Exists(destination));
    EXPECT_FALSE(HasTemporary(dir.path()));
  }
}

TEST_F(SourceKinds, AStopWhileAListNamingAFifoIsOpenedEndsTheProgramPromptly) {
  // The stop comes as soon as the program has opened the list: it ends by the refusal or by
  // the stop, and the FIFO the list names is never opened (an open would wait for a writer).
  const cliptest::NamingCase& s = cliptest::NamingCases()[0];
  cliptest::MakeNamingCase(m_dir.path(), s);
  const std::string source = m_dir.file(s.name);
  const std::string destination = m_dir.file("steady.avi");
  std::atomic<bool> seen{false};
  bool stopped = false;
  int status = -1;
  std::string err;
  const std::set<std::string> opened = cliptest::NamesOpened(
      m_dir.path(), s.fifos, {s.name},
      [&] {
        Child child({"-in", source, "-out", destination, "-compr", "FFV1 Lossless"});
        // Only this thread reaps the child: until then its process id is its own.
        siginfo_t info{};
        while (!seen.load()) {
          info.si_pid = 0;
          if (waitid(P_PID, static_cast<id_t>(child.Pid()), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
              info.si_pid != 0)
            break;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stopped = seen.load();
        child.Signal(SIGTERM);
        status = child.Wait();
        err = child.Err();
      },
      [&](const std::string& name) {
        if (name == s.name) seen.store(true);
      });
  // The program opened the list; the stop came while it ran, unless (on a busy machine) the
  // open was seen only after the program had already refused the list and ended.
  EXPECT_TRUE(seen.load());
  EXPECT_TRUE(opened.empty()) << *opened.begin();
  if (stopped)
    EXPECT_TRUE(status == 1 || status == 130) << status << "\n" << err;
  else
    EXPECT_EQ(1, status) << err;
  EXPECT_FALSE(Exists(destination));
  EXPECT_FALSE(HasTemporary(m_dir.path()));
}

}  // namespace
}  // namespace apptest
