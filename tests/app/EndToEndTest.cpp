// The program itself, run as a child process on generated clips: exit status, messages on
// standard error, the list on standard output, and the files it leaves.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ChildProcess.h"

namespace apptest {
namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}


/// A registry store of the test's own with the filter module registered, as the README's
/// set-up leaves one; the children inherit it.
class EndToEnd : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(S_OK, RegisterFilterModule()); }
  void UseAviOutput() { WriteDwordValue(kSettingsKey, "output mode", 0); }

  FreshStore m_store;
  TempDir m_dir;
};

TEST_F(EndToEnd, DefaultsWriteAStabilizedDvAviWithItsProgress) {
  const std::string source = MakePalClip(m_dir, "pal.avi", 10);
  const std::string destination = m_dir.file("steady.avi");
  Child child({"-in", source, "-out", destination});
  ASSERT_EQ(0, child.Wait()) << child.Err();
  EXPECT_NE(std::string::npos, child.Err().find("100.00 %  frame 10 of 10")) << child.Err();
  const cliptest::FileFacts facts = cliptest::ReadFile(destination, true);
  ASSERT_TRUE(facts.opened);
  EXPECT_EQ(AV_CODEC_ID_DVVIDEO, facts.streams[static_cast<size_t>(facts.videoIndex)].codec);
  EXPECT_EQ(10u, facts.pictures.size());
  EXPECT_EQ(720, facts.width);
  EXPECT_EQ(576, facts.height);
}

TEST_F(EndToEnd, AviOutputWithAChosenCompressorAndSlashOptions) {
  UseAviOutput();
  const std::string source = MakeSmallClip(m_dir, "s.mkv", [] {
    cliptest::ClipSpec spec;
    spec.format = "matroska";
    return spec;
  }());
  const std::string destination = m_dir.file("steady.avi");
  Child child({"/in", source, "/OUT", destination, "-compr", "motion jpeg", "-cqual", "90"});
  ASSERT_EQ(0, child.Wait()) << child.Err();
  const cliptest::FileFacts facts = cliptest::ReadFile(destination, true);
  ASSERT_TRUE(facts.opened);
  EXPECT_EQ(AV_CODEC_ID_MJPEG, facts.streams[static_cast<size_t>(facts.videoIndex)].codec);
  EXPECT_EQ(24u, facts.pictures.size());
  EXPECT_FALSE(HasTemporary(m_dir.path()));
}

/// Writes count into the frame counts of an AVI file's headers (the main header, the video
/// stream's length and the OpenDML total), as a damaged or careless writer leaves them.
void SetHeaderFrameCount(const std::string& path, uint32_t count) {
  std::string bytes = FileBytes(path);
  const auto put = [&](size_t at) {
    for (int k = 0; k < 4; ++k) bytes[at + static_cast<size_t>(k)] = static_cast<char>((count >> (8 * k)) & 0xFF);
  };
  const size_t header = bytes.find("avih");
  ASSERT_NE(std::string::npos, header);
  put(header + 8 + 16);
  for (size_t at = bytes.find("strh"); at != std::string::npos; at = bytes.find("strh", at + 4))
    if (bytes.compare(at + 8, 4, "vids") == 0) put(at + 8 + 32);
  if (const size_t odml = bytes.find("dmlh"); odml != std::string::npos) put(odml + 8);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// The last line the progress wrote (lines end in a line feed or a carriage return).
std::string LastProgressLine(const std::string& err) {
  std::string last;
  size_t begin = 0;
  while (begin < err.size()) {
    size_t end = err.find_first_of("\r\n", begin);
    if (end == std::string::npos) end = err.size();
    const std::string line = err.substr(begin, end - begin);
    if (line.find("elapsed") != std::string::npos) last = line;
    begin = end + 1;
  }
  return last;
}

TEST_F(EndToEnd, TheLastProgressLineCountsTheFramesThatCame) {
  UseAviOutput();
  // Headers that count one frame less, one more, or none: the count shown is the real one.
  for (const uint32_t header : {24u, 23u, 25u, 0u}) {
    SCOPED_TRACE(header);
    const std::string source = MakeSmallClip(m_dir, "s" + std::to_string(header) + ".avi");
    SetHeaderFrameCount(source, header);
    const std::string destination = m_dir.file("out" + std::to_string(header) + ".avi");
    Child child({"-in", source, "-out", destination, "-compr", "FFV1 Lossless"});
    ASSERT_EQ(0, child.Wait()) << child.Err();
    EXPECT_EQ(0u, LastProgressLine(child.Err()).find("100.00 %  frame 24 of 24  ")) << child.Err();
    EXPECT_EQ(24u, cliptest::ReadFile(destination, true).pictures.size());
  }
}

TEST_F(EndToEnd, RefusedJobsExitNonZeroWithTheirMessageAndLeaveNothing) {
  UseAviOutput();
  const std::string source = MakeSmallClip(m_dir, "s.avi");
  const std::string sourceBytes = FileBytes(source);
  const std::string junk = m_dir.file("junk.avi");
  {
    std::ofstream out(junk, std::ios::binary);
    for (int i = 0; i < 20000; ++i) out.put(static_cast<char>((i * 7919) >> 3));
  }
  const std::string notAFolder = m_dir.file("s.avi/out.avi");  // below a regular file
  const struct {
    std::vector<std::string> args;
    const char* message;
    std::string destination;
  } kCases[] = {
      {{"-in", m_dir.file("missing.avi"), "-out", m_dir.file("a.avi")}, "Video file invalid or currupt!",
       m_dir.file("a.avi")},
      {{"-in", m_dir.path(), "-out", m_dir.file("b.avi")}, "Video file invalid or currupt!", m_dir.file("b.avi")},
      {{"-in", junk, "-out", m_dir.file("c.avi"), "-compr", "Motion JPEG"}, "(Error e10", m_dir.file("c.avi")},
      {{"-in", source, "-out", source, "-compr", "Motion JPEG"}, "the source file itself", ""},
      {{"-in", source, "-out", notAFolder, "-compr", "Motion JPEG"}, "(Error ", notAFolder},
      {{"-in", source, "-out", m_dir.file("d.avi"), "-compr", "No Such Codec"},
       "Compressor problem. Please select another compressor.\n(Error e1030001)", m_dir.file("d.avi")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args[1] + " -> " + c.args[3]);
    Child child(c.args);
    EXPECT_EQ(1, child.Wait());
    EXPECT_NE(std::string::npos, child.Err().find(c.message)) << child.Err();
    EXPECT_EQ(0u, child.Err().find("vantaglide: ")) << child.Err();
    EXPECT_TRUE(child.Out().empty());
    if (!c.destination.empty()) {
      EXPECT_FALSE(Exists(c.destination));
    }
    EXPECT_FALSE(HasTemporary(m_dir.path()));
  }
  EXPECT_EQ(sourceBytes, FileBytes(source));
}

TEST_F(EndToEnd, AFailingEngineFailsTheRunWithTheFiltersTextAndLeavesNothing) {
  // The filter with an engine that fails on request stands in for the module's.
  ASSERT_EQ(S_OK, RegisterFailingEngineModule());
  UseAviOutput();
  const std::string source = MakeSmallClip(m_dir, "s.avi");
  const struct {
    const char* failure;
    const char* system;
    const char* filter;
  } kCases[] = {
      // Refused at the first frame: nothing was written.
      {"memory", "There is not enough memory for this operation.\n(Error 8007000e)\n",
       "MB of memory, but only 1 MB are available"},
      // Refused once a frame is to leave: some frames had reached the writer.
      {"frames", "Unspecified error.\n(Error 80004005)\n", "filling for fields not implemented yet"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.failure);
    const std::string destination = m_dir.file(std::string(c.failure) + ".avi");
    Child child({"-in", source, "-out", destination, "-compr", "FFV1 Lossless"},
                {std::string("VG_TEST_ENGINE_FAILURE=") + c.failure});
    EXPECT_EQ(1, child.Wait()) << child.Err();
    // The system's message as it stands, and from the next line on the filter's own text.
    const size_t system = child.Err().find(c.system);
    ASSERT_NE(std::string::npos, system) << child.Err();
    const std::string filterText = child.Err().substr(system + std::strlen(c.system));
    EXPECT_EQ(0u, filterText.find("iException: ")) << child.Err();
    EXPECT_NE(std::string::npos, filterText.find(c.filter)) << child.Err();
    EXPECT_FALSE(Exists(destination));
    EXPECT_FALSE(HasTemporary(m_dir.path()));
  }
  // Without a failure the same module finishes the run.
  const std::string destination = m_dir.file("steady.avi");
  Child child({"-in", source, "-out", destination, "-compr", "FFV1 Lossless"}, {"VG_TEST_ENGINE_FAILURE="});
  ASSERT_EQ(0, child.Wait()) << child.Err();
  EXPECT_EQ(24u, cliptest::ReadFile(destination, true).pictures.size());
}

TEST_F(EndToEnd, AnInterruptStopsTheRunAndLeavesNoFinishedLookingOutput) {
  UseAviOutput();
  cliptest::ClipSpec spec;
  spec.width = 320;
  spec.height = 240;
  spec.frames = 300;
  const std::string source = m_dir.file("long.avi");
  ASSERT_TRUE(cliptest::MakeClip(source, spec));
  const std::string destination = m_dir.file("steady.avi");
  Child child({"-in", source, "-out", destination, "-compr", "FFV1 Lossless"});
  // The first progress line shows that the graph runs.
  ASSERT_TRUE(child.WaitForError(" %  frame", 60000)) << child.Err();
  child.Signal(SIGINT);
  const int status = child.Wait();
  if (status == 0) {
    GTEST_SKIP() << "the run finished before the interrupt arrived";
  }
  EXPECT_EQ(130, status) << child.Err();
  EXPECT_FALSE(Exists(destination));
  EXPECT_FALSE(HasTemporary(m_dir.path()));
}

/// A graph the program builds: the settings it runs with and its options.
struct QueuedGraphCase {
  const char* name;
  bool aviOutput;
  bool palSource;
  bool audio;
  std::vector<std::string> options;
};

TEST_F(EndToEnd, TheOutputQueuesLeaveEveryByteAsADirectRunWrites) {
  // The decoder and the stabilization filter deliver from threads of their own; with the
  // queues turned off everything runs on the source's thread. The files must not differ.
  const QueuedGraphCase cases[] = {
      {"DV of fields", false, true, false, {}},
      {"DV of fields with sound", false, true, true, {}},
      {"MPEG-4, zoomed", true, false, false, {"-compr", "MPEG-4 Part 2", "-zm", "-x", "8", "-y", "8", "-dx", "144", "-dy", "104"}},
      {"Motion JPEG, cropped", true, false, false, {"-compr", "Motion JPEG", "-cm", "-x", "4", "-y", "4", "-dx", "152", "-dy", "112"}},
      {"same as input with sound", true, false, true, {}},
  };
  for (const QueuedGraphCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDwordValue(kSettingsKey, "output mode", c.aviOutput ? 0 : 1);
    cliptest::ClipSpec spec;
    spec.audio = c.audio;
    if (c.palSource) {
      spec.width = 720;
      spec.height = 576;
      spec.frames = 16;
    }
    const std::string source = MakeSmallClip(m_dir, "s.avi", spec);
    std::string bytes[2];
    for (int queued = 0; queued < 2; ++queued) {
      const std::string destination = m_dir.file("steady" + std::to_string(queued) + ".avi");
      std::vector<std::string> args{"-in", source, "-out", destination};
      args.insert(args.end(), c.options.begin(), c.options.end());
      if (queued)
        unsetenv("VT_OUTPUT_QUEUES");
      else
        setenv("VT_OUTPUT_QUEUES", "0", 1);
      Child child(args);
      const int status = child.Wait();
      unsetenv("VT_OUTPUT_QUEUES");
      ASSERT_EQ(0, status) << child.Err();
      bytes[queued] = FileBytes(destination);
    }
    EXPECT_FALSE(bytes[0].empty());
    EXPECT_TRUE(bytes[0] == bytes[1]) << bytes[0].size() << " bytes direct, " << bytes[1].size() << " queued";
  }
}

TEST_F(EndToEnd, SeveralRunsAtOnceShareOneStore) {
  UseAviOutput();
  const std::string source = MakeSmallClip(m_dir, "s.avi");
  std::vector<std::unique_ptr<Child>> children;
  for (int i = 0; i < 3; ++i)
    children.push_back(std::make_unique<Child>(std::vector<std::string>{
        "-in", source, "-out", m_dir.file("out" + std::to_string(i) + ".avi"), "-compr", "HuffYUV Lossless"}));
  for (auto& child : children) EXPECT_EQ(0, child->Wait()) << child->Err();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(24u, cliptest::ReadFile(m_dir.file("out" + std::to_string(i) + ".avi"), true).pictures.size());
}

TEST_F(EndToEnd, TheCompressorListAndTheUsage) {
  Child list({"-?"});
  EXPECT_EQ(0, list.Wait());
  EXPECT_EQ(0u, list.Out().find("0:  <Same as Input>\n1:  <Uncompressed>\n")) << list.Out();
  EXPECT_NE(std::string::npos, list.Out().find(":  MPEG-4 Part 2\n"));
  EXPECT_TRUE(list.Err().empty()) << list.Err();
  Child none({});
  EXPECT_EQ(2, none.Wait());
  EXPECT_EQ(0u, none.Err().find("vantaglide: cannot open the window: ")) << none.Err();
  Child onlyIn({"-in", m_dir.path()});
  EXPECT_EQ(1, onlyIn.Wait());
}

}  // namespace
}  // namespace apptest
