// Bad input and bad places to write: a clear result code with a text of the runtime, no
// crash, and no output that looks finished (nor a temporary file left behind).

#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "FfmpegLog.h"
#include "FilterTestSupport.h"

namespace filtertest {
namespace {

struct Outcome {
  bool built = false;
  HRESULT cause = S_OK;  ///< the call of the build that failed, or the run's error
  LONG event = 0;
};

Outcome BuildAndRun(const std::string& source, const std::string& destination) {
  Outcome o;
  FileGraph graph;
  o.cause = BuildAvi(graph, source, destination, "MPEG-4 Part 2");
  if (FAILED(o.cause)) return o;
  o.built = true;
  HRESULT error = S_OK;
  const HRESULT run = graph.Run(&o.event, &error);
  o.cause = FAILED(run) ? run : error;
  return o;
}

/// The clip with its video's FOURCC (stream header and bitmap header) changed into one
/// that no decoder knows.
std::string UnknownCodec(const TempDir& dir, const std::string& whole) {
  const std::string path = dir.file("unknown.avi");
  EXPECT_EQ(2, cliptest::CopyWithFourcc(whole, path, "FMP4", "QZQZ"));
  return path;
}

std::string Truncated(const TempDir& dir, const std::string& whole, const std::string& name = "cut.avi") {
  std::ifstream in(whole, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string path = dir.file(name);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() * 6 / 10));
  return path;
}

TEST(BadInput, DamagedOrMissingSourcesFailClearlyAndWriteNothing) {
  ComScope com;
  TempDir sources;
  const std::string good = MakeMpeg4Avi(sources, true);
  const std::string random = sources.file("random.avi");
  {
    std::ofstream f(random, std::ios::binary);
    uint32_t state = 7;
    for (int i = 0; i < 100000; ++i) {
      state = state * 1664525u + 1013904223u;
      f.put(static_cast<char>(state >> 24));
    }
  }
  cliptest::ClipSpec audioOnly;
  audioOnly.video = AV_CODEC_ID_NONE;
  audioOnly.audio = true;
  const std::string noVideo = sources.file("novideo.avi");
  ASSERT_TRUE(cliptest::MakeClip(noVideo, audioOnly));
  const struct {
    const char* name;
    std::string path;
    bool built;  // else the build fails
    HRESULT cause;
  } kCases[] = {
      {"missing file", sources.file("missing.avi"), false, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {"random bytes named .avi", random, false, VFW_E_UNKNOWN_FILE_TYPE},
      {"a folder", sources.path(), false, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
      {"no video", noVideo, false, VFW_E_NO_ACCEPTABLE_TYPES},
      {"truncated file", Truncated(sources, good), true, VFW_E_FILE_TOO_SHORT},
      {"no decoder for its codec", UnknownCodec(sources, good), false, VFW_E_NO_ACCEPTABLE_TYPES},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir out;
    const Outcome o = BuildAndRun(c.path, out.file("out.avi"));
    EXPECT_EQ(c.built, o.built);
    if (c.built) {
      EXPECT_EQ(EC_ERRORABORT, o.event);
    }
    EXPECT_EQ(c.cause, o.cause) << std::hex << o.cause;
    EXPECT_FALSE(ErrorText(o.cause).empty()) << std::hex << o.cause;
    EXPECT_TRUE(FilesIn(out.path()).empty()) << "nothing written";
  }
  // A file without video renders without a video renderer.
  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.putVoid()));
  EXPECT_TRUE(SUCCEEDED(graph->RenderFile(vt::Utf8ToUtf16(noVideo).c_str(), nullptr)));
  EXPECT_TRUE(FindFilter(graph.get(), CLSID_DSoundRender));
  EXPECT_FALSE(FindFilter(graph.get(), CLSID_VideoRenderer));
  EXPECT_FALSE(ErrorText(TYPE_E_ELEMENTNOTFOUND).empty());
}

TEST(BadInput, TruncatedFilesOfEveryKindFailAndWriteNothing) {
  ComScope com;
  TempDir sources;
  struct Kind {
    const char* name;
    const char* file;
    const char* format;
    AVCodecID codec;
    int width, height;
    bool type1;
    HRESULT cause;
  };
  // Matroska and raw DV files end quietly in the demuxer; the source still tells.
  const Kind kKinds[] = {
      {"FFV1 in Matroska", "a.mkv", "matroska", AV_CODEC_ID_FFV1, 320, 240, false, VFW_E_FILE_TOO_SHORT},
      {"H.264 in MP4", "b.mp4", "mp4", AV_CODEC_ID_H264, 320, 240, false, VFW_E_UNKNOWN_FILE_TYPE},
      {"raw DV", "c.dv", "dv", AV_CODEC_ID_DVVIDEO, 720, 576, false, VFW_E_FILE_TOO_SHORT},
      {"type-1 DV AVI", "d.avi", "avi", AV_CODEC_ID_DVVIDEO, 720, 576, true, VFW_E_FILE_TOO_SHORT},
      {"type-2 DV AVI", "e.avi", "avi", AV_CODEC_ID_DVVIDEO, 720, 576, false, VFW_E_FILE_TOO_SHORT},
  };
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const std::string whole = sources.file(k.file);
    if (k.type1) {
      ASSERT_TRUE(cliptest::WriteType1DvAvi(whole, cliptest::MakeDvFrames(12, true)));
    } else {
      cliptest::ClipSpec spec;
      spec.format = k.format;
      spec.video = k.codec;
      spec.width = k.width;
      spec.height = k.height;
      spec.frames = 12;
      ASSERT_TRUE(cliptest::MakeClip(whole, spec));
    }
    TempDir out;
    const Outcome o = BuildAndRun(Truncated(sources, whole, std::string("cut-") + k.file), out.file("out.avi"));
    // The source cannot be opened (an MP4 whose index was at its end), or the run ends
    // with an error where the file stops.
    EXPECT_TRUE(!o.built || o.event == EC_ERRORABORT);
    EXPECT_EQ(k.cause, o.cause) << std::hex << o.cause;
    EXPECT_FALSE(ErrorText(o.cause).empty()) << std::hex << o.cause;
    EXPECT_TRUE(FilesIn(out.path()).empty()) << "nothing written";
  }
}

TEST(BadInput, FfmpegsLinesStayOffStandardErrorAndTheThreadThatLoggedThemKeepsTheLast) {
  ComScope com;
  TempDir sources;
  cliptest::ClipSpec spec;
  spec.format = "mp4";
  spec.frames = 12;
  const std::string whole = sources.file("clip.mp4");
  ASSERT_TRUE(cliptest::MakeClip(whole, spec));
  const std::string cut = Truncated(sources, whole, "cut.mp4");
  TempDir out;
  CFfmpegLog::TakeLastLine();
  testing::internal::CaptureStderr();
  const Outcome o = BuildAndRun(cut, out.file("out.avi"));
  av_log(nullptr, AV_LOG_WARNING, "below the level kept\n");
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_FALSE(o.built);
  EXPECT_EQ("FFmpeg (mov,mp4,m4a,3gp,3g2,mj2): moov atom not found", CFfmpegLog::TakeLastLine());
  EXPECT_EQ("", CFfmpegLog::TakeLastLine()) << "taken once";
  // Another thread's line is its own, whole when FFmpeg writes it in pieces, and without the
  // control characters a file's texts may carry.
  std::string other;
  std::thread([&] {
    av_log(nullptr, AV_LOG_ERROR, "two pieces, ");
    av_log(nullptr, AV_LOG_ERROR, "one line \x1b[31m\n");
    other = CFfmpegLog::TakeLastLine();
  }).join();
  EXPECT_EQ("FFmpeg: two pieces, one line ?[31m", other);
  EXPECT_EQ("", CFfmpegLog::TakeLastLine());
}

TEST(BadInput, PlacesThatCannotTakeTheFileAreRefusedAndLeftAsTheyWere) {
  ComScope com;
  TempDir dir;
  const std::string source = MakeMpeg4Avi(dir);
  // A folder, a pipe and a device in the destination's place are never replaced (the
  // device is made here when the process may, like the null device).
  const std::string folder = dir.file("folder.avi"), pipe = dir.file("pipe.avi"), device = dir.file("null.avi");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  ASSERT_EQ(0, mkfifo(pipe.c_str(), 0644));
  std::vector<std::string> places{folder, pipe};
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) places.push_back(device);
  for (const std::string& place : places) {
    SCOPED_TRACE(place);
    const Outcome o = BuildAndRun(source, place);
    EXPECT_FALSE(o.built);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS), o.cause);
    EXPECT_FALSE(ErrorText(o.cause).empty());
    struct stat st {};
    ASSERT_EQ(0, stat(place.c_str(), &st));
    EXPECT_FALSE(S_ISREG(st.st_mode));
  }
  // A folder that does not exist: the start of the graph fails.
  const Outcome missing = BuildAndRun(source, dir.file("no/such/folder/out.avi"));
  EXPECT_TRUE(missing.built);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), missing.cause);
  EXPECT_FALSE(ErrorText(missing.cause).empty());
  // A folder without write permission (the superuser writes anywhere: not tested then).
  if (geteuid() != 0) {
    const std::string locked = dir.file("locked");
    ASSERT_EQ(0, mkdir(locked.c_str(), 0555));
    const Outcome o = BuildAndRun(source, locked + "/out.avi");
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), o.cause);
    EXPECT_TRUE(FilesIn(locked).empty());
  }
  // An existing regular file is replaced by the finished one.
  const std::string existing = dir.file("existing.avi");
  std::ofstream(existing) << "old";
  const Outcome o = BuildAndRun(source, existing);
  EXPECT_EQ(EC_COMPLETE, o.event);
  EXPECT_EQ(48u, cliptest::ReadFile(existing, true).pictures.size());
  EXPECT_FALSE(HasTemporary(dir.path()));
}

TEST(BadInput, AFullDiskEndsTheRunWithItsCodeAndNoFile) {
  TempDir dir;
  cliptest::ClipSpec spec;
  spec.video = AV_CODEC_ID_FFV1;
  const std::string source = dir.file("big.avi");
  ASSERT_TRUE(cliptest::MakeClip(source, spec));
  TempDir out;
  const std::string destination = out.file("full.avi");
  // A child process whose files may not grow beyond 64 KB, as a full disk would stop them.
  const std::string command = std::string(VT_GRAPH_CHILD_PATH) + " '" + source + "' '" + destination + "' 65536";
  std::unique_ptr<FILE, int (*)(FILE*)> child(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(child);
  char line[512] = {};
  ASSERT_TRUE(fgets(line, sizeof line, child.get()));
  long event = 0;
  unsigned hr = 0;
  char text[400] = {};
  ASSERT_EQ(3, std::sscanf(line, "event %ld %x %399[^\n]", &event, &hr, text)) << line;
  EXPECT_EQ(EC_ERRORABORT, event);
  EXPECT_EQ(static_cast<unsigned>(HRESULT_FROM_WIN32(ERROR_DISK_FULL)), hr);
  EXPECT_STREQ("There is not enough space on the disk.", text);
  EXPECT_TRUE(FilesIn(out.path()).empty());
}

}  // namespace
}  // namespace filtertest
