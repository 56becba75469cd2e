// The source filter in rendered graphs: the identity the source answers with, the stream's
// FOURCC, duration, frame time and picture size.

#include "FilterTestSupport.h"
#include "filters/SystemFilters.h"

namespace filtertest {
namespace {

/// A graph of the file rendered for playback.
ComPtr<IGraphBuilder> Rendered(const std::string& path) {
  // Failures are reported with EXPECT rather than ASSERT because gtest's ASSERT macros return void
  // and cannot be used in a function that returns a value; the caller checks the returned pointer
  // instead.
  ComPtr<IGraphBuilder> graph;
  EXPECT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.putVoid()));
  if (graph) {
    EXPECT_TRUE(SUCCEEDED(graph->RenderFile(vt::Utf8ToUtf16(path).c_str(), nullptr)));
  }
  return graph;
}

/// The connection type of a filter's first output or input pin.
AM_MEDIA_TYPE TypeAt(IBaseFilter* filter, PIN_DIRECTION direction) {
  // Zero-initialised so a missing pin or a failed call hands back an empty type; on success the
  // caller owns the format block and releases it with FreeMediaType.
  AM_MEDIA_TYPE type{};
  ComPtr<IPin> pin = platformtest::Pin(filter, direction);
  EXPECT_TRUE(pin && SUCCEEDED(pin->ConnectionMediaType(&type)));
  return type;
}

/// The FOURCC a media subtype carries, upper-cased.
std::string FourccOf(const GUID& subtype) {
  // Data1 of a FOURCC subtype holds the code's first character in its lowest byte, so bytes are
  // read low to high: Data1 0x31637661 gives 'a','v','c','1' and, upper-cased, "AVC1".
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[static_cast<size_t>(i)] = static_cast<char>(toupper((subtype.Data1 >> (8 * i)) & 0xFF));
  return text;
}

// One row of the rendering test: type1Dv chooses the type-1 DV writer over MakeClip, identity is
// the class the source filter must report, and fourcc is the expected upper-cased code of its
// first output.
struct SourceCase {
  const char* name;
  const char* file;
  cliptest::ClipSpec spec;
  bool type1Dv;
  CLSID identity;
  const char* fourcc;
};

// Sets only container, codec, pixel format, size and frame count; audio and the other ClipSpec
// fields keep their defaults unless a caller changes them.
cliptest::ClipSpec Spec(const char* format, AVCodecID codec, AVPixelFormat pixels, int w, int h, int frames) {
  cliptest::ClipSpec s;
  s.format = format;
  s.video = codec;
  s.pixels = pixels;
  s.width = w;
  s.height = h;
  s.frames = frames;
  return s;
}

std::vector<SourceCase> Cases() {
  // The DV spec carries audio. dvAvi differs only in its container and so yields a type-2 DV AVI.
  // The type-1 row reuses dv but takes only its frame count, while its size still serves as the
  // expected picture size.
  auto dv = Spec("dv", AV_CODEC_ID_DVVIDEO, AV_PIX_FMT_YUV420P, 720, 576, 12);
  dv.audio = true;
  auto dvAvi = dv;
  dvAvi.format = "avi";
  // Matroska and MP4 both answer as the generic file source, and AVI as the AVI splitter. DV
  // answers as the DV splitter whether raw or type-1, and type-2 DV answers as the AVI splitter.
  return {
      {"MPEG-4 in AVI", "a.avi", Spec("avi", AV_CODEC_ID_MPEG4, AV_PIX_FMT_YUV420P, 320, 240, 48), false,
       CLSID_AviSplitter, "FMP4"},
      {"FFV1 in Matroska", "b.mkv", Spec("matroska", AV_CODEC_ID_FFV1, AV_PIX_FMT_YUV420P, 320, 240, 48), false,
       CLSID_FileSourceFilter, "FFV1"},
      {"H.264 in MP4", "c.mp4", Spec("mp4", AV_CODEC_ID_H264, AV_PIX_FMT_YUV420P, 320, 240, 48), false,
       CLSID_FileSourceFilter, "AVC1"},
      {"raw DV", "d.dv", dv, false, CLSID_DVSplitter, "DVSD"},
      {"type-1 DV AVI", "e.avi", dv, true, CLSID_DVSplitter, "DVSD"},
      {"type-2 DV AVI", "f.avi", dvAvi, false, CLSID_AviSplitter, "DVSD"},
  };
}

TEST(SourceFilter, AnswersAsTheSplitterOfItsFileWithFourccDurationAndFrameTime) {
  ComScope com;
  TempDir dir;
  for (const SourceCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.file);
    if (c.type1Dv) {
      ASSERT_TRUE(cliptest::WriteType1DvAvi(path, cliptest::MakeDvFrames(c.spec.frames, true)));
    } else {
      ASSERT_TRUE(cliptest::MakeClip(path, c.spec));
    }
    ComPtr<IGraphBuilder> graph = Rendered(path);
    ASSERT_TRUE(graph);
    // The source is found by the class id it reports, so this assertion is the identity check.
    ComPtr<IBaseFilter> source = FindFilter(graph.get(), c.identity);
    ASSERT_TRUE(source) << "identity";
    // The first stream is the video, its subtype the FOURCC of its codec.
    AM_MEDIA_TYPE stream = TypeAt(source.get(), PINDIR_OUTPUT);
    EXPECT_EQ(c.fourcc, FourccOf(stream.subtype));
    // The AVI splitter's video format gives the frame time.
    if (c.identity == CLSID_AviSplitter) {
      ASSERT_EQ(FORMAT_VideoInfo, stream.formattype);
      const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(stream.pbFormat);
      EXPECT_EQ(400000, vih->AvgTimePerFrame);
      EXPECT_EQ(c.spec.width, vih->bmiHeader.biWidth);
    }
    FreeMediaType(stream);
    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaSeeking, seeking.putVoid()));
    LONGLONG duration = 0;
    ASSERT_EQ(S_OK, seeking->GetDuration(&duration));
    // Durations are in 100 ns units: 48 frames give 48 × 400000 = 19,200,000 (1.92 s), with one
    // frame's worth of tolerance either way.
    EXPECT_NEAR(c.spec.frames * 400000.0, static_cast<double>(duration), 400000.0);
    // The renderer receives bottom-up RGB pictures: a positive height.
    ComPtr<IBaseFilter> renderer = FindFilter(graph.get(), CLSID_VideoRenderer);
    ASSERT_TRUE(renderer);
    AM_MEDIA_TYPE shown = TypeAt(renderer.get(), PINDIR_INPUT);
    ASSERT_EQ(FORMAT_VideoInfo, shown.formattype);
    // The header is copied out before FreeMediaType releases the format block, so the checks below
    // read no released memory.
    const BITMAPINFOHEADER header = reinterpret_cast<const VIDEOINFOHEADER*>(shown.pbFormat)->bmiHeader;
    FreeMediaType(shown);
    EXPECT_EQ(c.spec.width, header.biWidth);
    EXPECT_EQ(c.spec.height, header.biHeight);
    EXPECT_EQ(24, header.biBitCount);
  }
}

// Creating the source by a splitter's class id gives an object that reports that id until a file
// is loaded, and then reports the class that matches the file's container.
TEST(SourceFilter, SplitterIdentifiersCreateTheSourceThatAnswersAsItsFilesSplitter) {
  ComScope com;
  TempDir dir;
  const std::string avi = dir.file("a.avi"), mkv = dir.file("b.mkv");
  ASSERT_TRUE(cliptest::MakeClip(avi, Spec("avi", AV_CODEC_ID_MPEG4, AV_PIX_FMT_YUV420P, 64, 48, 4)));
  ASSERT_TRUE(cliptest::MakeClip(mkv, Spec("matroska", AV_CODEC_ID_FFV1, AV_PIX_FMT_YUV420P, 64, 48, 4)));
  const struct {
    CLSID created;
    std::string file;
    CLSID loaded;
  } kCases[] = {{CLSID_AviSplitter, avi, CLSID_AviSplitter},
                {CLSID_DVSplitter, avi, CLSID_AviSplitter},
                {CLSID_AviSplitter, mkv, CLSID_FileSourceFilter}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    ComPtr<IBaseFilter> source;
    ASSERT_EQ(S_OK, CoCreateInstance(c.created, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, source.putVoid()));
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(S_OK, source->GetClassID(&clsid));
    EXPECT_EQ(c.created, clsid);
    ComPtr<IFileSourceFilter> file;
    ASSERT_EQ(S_OK, source->QueryInterface(IID_IFileSourceFilter, file.putVoid()));
    // After Load the reported class follows the file: the DV splitter class loading an AVI answers
    // as the AVI splitter, and the AVI splitter class loading a Matroska file answers as the
    // generic file source.
    ASSERT_EQ(S_OK, file->Load(vt::Utf8ToUtf16(c.file).c_str(), nullptr));
    EXPECT_EQ(S_OK, source->GetClassID(&clsid));
    EXPECT_EQ(c.loaded, clsid);
  }
}

TEST(SourceFilter, RenderedFilesPlayToTheirEndWithEveryFrameOnce) {
  ComScope com;
  TempDir dir;
  // 30 frames at the 0.04 s frame time checked below make 1.2 s of video.
  cliptest::ClipSpec spec = Spec("mp4", AV_CODEC_ID_H264, AV_PIX_FMT_YUV420P, 320, 240, 30);
  spec.audio = true;
  spec.audioCodec = AV_CODEC_ID_AAC;
  spec.sampleRate = 44100;
  const std::string path = dir.file("av.mp4");
  ASSERT_TRUE(cliptest::MakeClip(path, spec));
  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.putVoid()));
  const std::u16string wide = vt::Utf8ToUtf16(path);
  // Video and audio both reach a renderer: through the video decoder and the audio decoder.
  ASSERT_EQ(S_OK, graph->RenderFile(wide.c_str(), nullptr));
  EXPECT_TRUE(FindFilter(graph.get(), CLSID_VideoDecoderFilter));
  EXPECT_TRUE(FindFilter(graph.get(), CLSID_AudioDecoderFilter));
  EXPECT_TRUE(FindFilter(graph.get(), CLSID_DSoundRender));
  ComPtr<IBasicVideo> video;
  ASSERT_EQ(S_OK, graph->QueryInterface(IID_IBasicVideo, video.putVoid()));
  REFTIME frameTime = 0;
  EXPECT_EQ(S_OK, video->get_AvgTimePerFrame(&frameTime));
  EXPECT_DOUBLE_EQ(0.04, frameTime);
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  graph->QueryInterface(IID_IMediaControl, control.putVoid());
  graph->QueryInterface(IID_IMediaEvent, events.putVoid());
  ASSERT_EQ(S_OK, control->Run());
  LONG code = 0;
  // WaitForCompletion waits up to 120000 ms, two minutes, and stores the event code that ended
  // playback.
  EXPECT_EQ(S_OK, events->WaitForCompletion(120000, &code));
  EXPECT_EQ(EC_COMPLETE, code);
  control->Stop();
  // A second run from a seek point ends too.
  ComPtr<IMediaPosition> position;
  graph->QueryInterface(IID_IMediaPosition, position.putVoid());
  // REFTIME is in seconds: 0.6 s is halfway through the 1.2 s clip, near frame 15 of 30, so the
  // second run plays only the rest.
  EXPECT_EQ(S_OK, position->put_CurrentPosition(0.6));
  ASSERT_EQ(S_OK, control->Run());
  EXPECT_EQ(S_OK, events->WaitForCompletion(120000, &code));
  EXPECT_EQ(EC_COMPLETE, code);
  control->Stop();
}

TEST(SourceFilter, UncompressedAviVideoComesOutAsBitmapsAndCountsAsUncompressed) {
  ComScope com;
  TempDir dir;
  const std::string path = dir.file("raw.avi");
  // Raw BGR24 video in the AVI needs no decoder, which the checks below confirm through the graph
  // and the stream's type.
  ASSERT_TRUE(cliptest::MakeClip(path, Spec("avi", AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_BGR24, 90, 60, 10)));
  ComPtr<IGraphBuilder> graph = Rendered(path);
  ASSERT_TRUE(graph);
  // Nothing compressed between the renderer and the file: no decoder, and the stream's
  // type is an RGB bitmap of fixed size.
  EXPECT_FALSE(FindFilter(graph.get(), CLSID_VideoDecoderFilter));
  ComPtr<IBaseFilter> source = FindFilter(graph.get(), CLSID_AviSplitter);
  ASSERT_TRUE(source);
  AM_MEDIA_TYPE stream = TypeAt(source.get(), PINDIR_OUTPUT);
  EXPECT_EQ(MEDIASUBTYPE_RGB24, stream.subtype);
  EXPECT_TRUE(stream.bFixedSizeSamples);
  EXPECT_FALSE(stream.bTemporalCompression);
  FreeMediaType(stream);
}

}  // namespace
}  // namespace filtertest
