// The local file opener under the file source: a file whose kind names other files or
// addresses (a concatenation list, playlists, manifests, a session description, a subtitle
// index, a video in chunks) is refused from its first bytes, before anything it names is
// opened; a path that is no regular file is refused without waiting on it; a stop ends the
// opening. What a call opens is watched in its folder (OpenWatch.h).

#include <sys/stat.h>

#include <atomic>
#include <fstream>

#include "FilterTestSupport.h"
#include "LocalMediaFile.h"
#include "NamingSources.h"
#include "OpenWatch.h"
#include "filters/SystemFilters.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace filtertest {
namespace {

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(LocalMediaFile, KindsThatNameOtherFilesAreRefusedBeforeAnythingTheyNameIsOpened) {
  ComScope com;
  for (const cliptest::NamingCase& c : cliptest::NamingCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string source = dir.file(c.name);
    cliptest::MakeNamingCase(dir.path(), c);

    // The opener itself: the refusal and what the file is.
    int code = 0;
    std::string refusal;
    const std::set<std::string> opened = cliptest::NamesOpened(dir.path(), c.fifos, {c.name}, [&] {
      AVFormatContext* context = nullptr;
      code = vt::ff::OpenLocalMediaFile(source, &context, &refusal);
      vt::ff::CloseLocalMediaFile(&context);
    });
    EXPECT_TRUE(opened.empty()) << *opened.begin();
    EXPECT_EQ(AVERROR_DEMUXER_NOT_FOUND, code);
    EXPECT_EQ(c.refusal, refusal);

    // The file source: no file of its kind.
    HRESULT loaded = S_OK;
    const std::set<std::string> sourceOpened = cliptest::NamesOpened(dir.path(), c.fifos, {c.name}, [&] {
      ComScope threadCom;
      ComPtr<IFileSourceFilter> filter;
      ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FileSourceFilter, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IFileSourceFilter, filter.putVoid()));
      loaded = filter->Load(vt::Utf8ToUtf16(source).c_str(), nullptr);
    });
    EXPECT_TRUE(sourceOpened.empty()) << *sourceOpened.begin();
    EXPECT_EQ(VFW_E_UNKNOWN_FILE_TYPE, loaded);
  }
}

TEST(LocalMediaFile, AnImageNamedAsASequenceIsReadAloneAndAnImfPlaylistOpensNothing) {
  TempDir dir;
  // A PNG picture under a name that libavformat's image sequences take for a pattern, beside
  // files the pattern names.
  cliptest::ClipSpec still;
  still.format = "image2pipe";
  still.video = AV_CODEC_ID_PNG;
  still.pixels = AV_PIX_FMT_RGB24;
  still.width = 64;
  still.height = 48;
  still.frames = 1;
  const std::string picture = dir.file("frame%03d.png");
  ASSERT_TRUE(cliptest::MakeClip(picture, still));
  ASSERT_EQ(0, mkfifo(dir.file("frame000.png").c_str(), 0600));
  ASSERT_EQ(0, mkfifo(dir.file("frame001.png").c_str(), 0600));
  int code = -1;
  int width = 0;
  std::set<std::string> opened =
      cliptest::NamesOpened(dir.path(), {"frame000.png", "frame001.png"}, {"frame%03d.png"}, [&] {
        AVFormatContext* context = nullptr;
        code = vt::ff::OpenLocalMediaFile(picture, &context);
        if (code == 0 && avformat_find_stream_info(context, nullptr) >= 0 && context->nb_streams > 0)
          width = context->streams[0]->codecpar->width;
        vt::ff::CloseLocalMediaFile(&context);
      });
  EXPECT_TRUE(opened.empty()) << *opened.begin();
  EXPECT_EQ(0, code);
  EXPECT_EQ(64, width);

  // An IMF composition playlist: its asset map beside it is never opened (this libavformat
  // does not take the kind from the bytes, and the opener refuses it by name as well).
  const std::string cpl = dir.file("CPL_clip.xml");
  WriteText(
      cpl,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<CompositionPlaylist xmlns=\"http://www.smpte-ra.org/schemas/2067-3/2016\" "
      "xmlns:cc=\"http://www.smpte-ra.org/schemas/2067-2/2016\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
      "<Id>urn:uuid:0b7f3c1e-5a42-4d39-9b1e-2f6a8c4d7e10</Id>\n"
      "<ContentTitle>clip</ContentTitle>\n<EditRate>25 1</EditRate>\n"
      "<SegmentList><Segment><Id>urn:uuid:3c9d2e71-8f04-4b6a-a1d5-6e2b9f0c4a83</Id><SequenceList>\n"
      "<cc:MainImageSequence><Id>urn:uuid:5e1a7b29-0c3d-4f86-b4e2-9a7d1c6f3b52</Id>"
      "<TrackId>urn:uuid:7a2c4e61-9b05-4d3f-8e17-c5b0a3f6d294</TrackId><ResourceList>"
      "<Resource xsi:type=\"TrackFileResourceType\"><Id>urn:uuid:9c4e6a83-1d27-4f5b-a039-e7d2c5b8f416</Id>"
      "<IntrinsicDuration>25</IntrinsicDuration>"
      "<TrackFileId>urn:uuid:b16e8ca5-3f49-4a7d-9c5b-0f4e7d1a2c38</TrackFileId></Resource>"
      "</ResourceList></cc:MainImageSequence>\n"
      "</SequenceList></Segment></SegmentList>\n</CompositionPlaylist>\n");
  ASSERT_EQ(0, mkfifo(dir.file("ASSETMAP.xml").c_str(), 0600));
  code = 0;
  opened = cliptest::NamesOpened(dir.path(), {"ASSETMAP.xml"}, {"CPL_clip.xml"}, [&] {
    AVFormatContext* context = nullptr;
    code = vt::ff::OpenLocalMediaFile(cpl, &context);
    vt::ff::CloseLocalMediaFile(&context);
  });
  EXPECT_TRUE(opened.empty()) << *opened.begin();
  EXPECT_LT(code, 0);
}

TEST(LocalMediaFile, APathThatIsNoRegularFileIsRefusedWithoutWaitingOnIt) {
  TempDir dir;
  ASSERT_EQ(0, mkfifo(dir.file("pipe.avi").c_str(), 0600));
  ASSERT_EQ(0, mkdir(dir.file("folder.avi").c_str(), 0700));
  const struct {
    const char* name;
    std::string path;
    const char* refusal;
  } kCases[] = {
      {"pipe.avi", dir.file("pipe.avi"), "a FIFO"},
      {"folder.avi", dir.file("folder.avi"), "a folder"},
      {"null", "/dev/null", "a device"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    int code = 0;
    std::string refusal;
    const std::set<std::string> opened = cliptest::NamesOpened(dir.path(), {"pipe.avi"}, {}, [&] {
      AVFormatContext* context = nullptr;
      code = vt::ff::OpenLocalMediaFile(c.path, &context, &refusal);
      EXPECT_EQ(nullptr, context);
      vt::ff::CloseLocalMediaFile(&context);
    });
    EXPECT_TRUE(opened.empty()) << *opened.begin();
    EXPECT_EQ(AVERROR(EINVAL), code);
    EXPECT_EQ(c.refusal, refusal);
  }
}

TEST(LocalMediaFile, AClipOpensAloneAndAStopEndsOpeningItUntilTheFlagIsCleared) {
  TempDir dir;
  cliptest::ClipSpec spec;
  spec.width = 160;
  spec.height = 120;
  spec.frames = 12;
  const std::string clip = dir.file("clip.avi");
  ASSERT_TRUE(cliptest::MakeClip(clip, spec));
  std::atomic<int> stop{0};
  vt::ff::SetOpenStopFlag(&stop);
  const auto open = [&](int* code, int* streams) {
    return cliptest::NamesOpened(dir.path(), {}, {}, [&] {
      AVFormatContext* context = nullptr;
      *code = vt::ff::OpenLocalMediaFile(clip, &context);
      *streams = context ? static_cast<int>(context->nb_streams) : 0;
      vt::ff::CloseLocalMediaFile(&context);
    });
  };
  int code = -1, streams = 0;
  EXPECT_EQ(std::set<std::string>{"clip.avi"}, open(&code, &streams));
  EXPECT_EQ(0, code);
  EXPECT_EQ(1, streams);
  EXPECT_FALSE(vt::ff::OpenStopped());

  // Once stopped, the file is not even opened.
  stop.store(1);
  EXPECT_TRUE(vt::ff::OpenStopped());
  EXPECT_EQ(std::set<std::string>{}, open(&code, &streams));
  EXPECT_EQ(AVERROR_EXIT, code);

  vt::ff::SetOpenStopFlag(nullptr);
  EXPECT_FALSE(vt::ff::OpenStopped());
  EXPECT_EQ(std::set<std::string>{"clip.avi"}, open(&code, &streams));
  EXPECT_EQ(0, code);
}

}  // namespace
}  // namespace filtertest
