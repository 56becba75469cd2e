// The information graph and the processing graph builders: the facts read from a source,
// the topology of each builder's graph and the values the stabilization filter received,
// and the codes of failing steps.

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "AppTestSupport.h"
#include "Automation.h"
#include "BelvantisInterfaces.h"
#include "CInfoFiltergraph.h"
#include "CVantaglideFiltergraph.h"
#include "filters/SystemFilters.h"

namespace apptest {
namespace {

// Names a filter by its class so a whole chain can be compared as one string; the three source
// classes share one label, and unknown classes give "other".
std::string Label(IBaseFilter* filter) {
  CLSID id = GUID_NULL;
  filter->GetClassID(&id);
  const struct {
    const CLSID* clsid;
    const char* label;
  } kLabels[] = {{&CLSID_Belvantis, "stabilizer"},       {&CLSID_TarvelleGenerator, "generator"},
                 {&CLSID_TarvelleAssembler, "assembler"}, {&CLSID_VideoCompressorFilter, "compressor"},
                 {&CLSID_DVVideoEnc, "dv-encoder"},       {&CLSID_DVMux, "dv-muxer"},
                 {&CLSID_AviDest, "avi-mux"},             {&CLSID_FileWriter, "writer"},
                 {&CLSID_VideoDecoderFilter, "decoder"},  {&CLSID_DVVideoCodec, "dv-decoder"},
                 {&CLSID_AviSplitter, "source"},          {&CLSID_DVSplitter, "source"},
                 {&CLSID_FileSourceFilter, "source"},     {&CLSID_ColorConverterFilter, "converter"}};
  for (const auto& l : kLabels)
    if (*l.clsid == id) return l.label;
  return "other";
}

/// The filters from the source downstream along its first video output.
std::string VideoChain(CVantaglideFiltergraph& graph) {
  ComPtr<IBaseFilter> filter;
  // Walking the chain starts at the filter named "Source Filter"; a graph without one gives "no
  // source" instead of a chain.
  if (FAILED(graph.Graph()->FindFilterByName(u"Source Filter", filter.put()))) return "no source";
  std::string chain = Label(filter.get());
  // The guard caps the walk at 16 steps, so a chain that loops still ends.
  for (int guard = 0; guard < 16; ++guard) {
    ComPtr<IPin> out;
    // A video output pin is preferred, so a source that also delivers audio is followed along its
    // video; a filter with no output pin at all, such as the writer, ends the chain.
    if (graph.GetPinByMajorType(filter.get(), PINDIR_OUTPUT, 0, 1, out.put(), MEDIATYPE_Video) != S_OK &&
        graph.GetPin(filter.get(), PINDIR_OUTPUT, 0, 1, out.put()) != S_OK)
      break;
    ComPtr<IPin> peer;
    out->ConnectedTo(peer.put());
    PIN_INFO info{};
    peer->QueryPinInfo(&info);
    // QueryPinInfo hands back a reference to the filter, which Adopt takes over instead of adding
    // another.
    filter = ComPtr<IBaseFilter>::Adopt(info.pFilter);
    chain += " > " + Label(filter.get());
  }
  return chain;
}

// Window, lengths and modes as the filter reports them; fields, zoom and mode start at -1, so a
// value the filter never wrote cannot pass for 0.
struct FilterValues {
  int frameWidth = 0, frameHeight = 0, x = 0, y = 0, width = 0, height = 0;
  // In the order the job sets them: horizontal pan, vertical pan, zoom, rotation.
  int lengths[4] = {};
  int fields = -1, zoom = -1, mode = -1;
};

FilterValues ValuesOf(IBaseFilter* stabilizer) {
  FilterValues v;
  ComPtr<II_BV_Params> params;
  EXPECT_EQ(S_OK, stabilizer->QueryInterface(IID_II_BV_Params, params.putVoid()));
  // A filter without the parameter interface has already failed the test above; the defaults come
  // back so the caller's checks fail as well, without a crash.
  if (!params) return v;
  params->GetTargetWindow(&v.frameWidth, &v.frameHeight, &v.x, &v.y, &v.width, &v.height);
  params->GetFilterLengths(&v.lengths[0], &v.lengths[1], &v.lengths[2], &v.lengths[3]);
  params->GetFieldMode(&v.fields);
  params->GetZoomFrames(&v.zoom);
  params->GetInterpolationMode(&v.mode);
  return v;
}

// A job with only what every test needs; mode 4 is checked to reach the filter unchanged, and
// tests set interlacing and windows themselves.
CStabilizationJob JobFor(const std::string& source, const std::string& destination, const char* compressor) {
  CStabilizationJob job;
  job.source = source;
  job.destination = destination;
  job.compressorName = compressor;
  job.interlaced = 0;
  job.motionEstimationMode = 4;
  return job;
}

class Graphs : public testing::Test {
 protected:
  // Declared before the folder, so COM is set up before every member and each test's local graphs,
  // and torn down after them.
  ComScope m_com;
  TempDir m_dir;
};

TEST_F(Graphs, InformationGraphReadsTheSourcesFacts) {
  const std::string avi = MakeSmallClip(m_dir, "s.avi");
  const std::u16string wide = vt::Utf8ToUtf16(avi);
  CInfoFiltergraph info;
  ASSERT_GE(info.Open(wide.c_str()), 0);
  LONGLONG duration = 0;
  EXPECT_EQ(S_OK, info.GetDuration(&duration));
  // 24 frames at 400000 units of 100 ns each, that is 40 ms a frame.
  EXPECT_EQ(24 * 400000, duration);
  DWORD fourcc = 0;
  EXPECT_EQ(S_OK, info.GetFourcc(&fourcc));
  EXPECT_EQ(MakeFourcc('F', 'M', 'P', '4'), fourcc);
  BITMAPINFOHEADER header{};
  EXPECT_EQ(S_OK, info.GetBitmapInfoHeader(&header));
  EXPECT_EQ(160, header.biWidth);
  EXPECT_EQ(120, header.biHeight);
  EXPECT_EQ(24, header.biBitCount);
  // The read disconnected the renderer: a second read on the same graph fails.
  VIDEOINFOHEADER vih{};
  VIDEOINFOHEADER2 vih2{};
  int kind = 0;
  // The first read disconnected the renderer, so the same graph answers with failure and a kind of
  // 0.
  EXPECT_NE(S_OK, info.GetVideoInfo(&vih, &vih2, &kind));
  EXPECT_EQ(0, kind);
  CInfoFiltergraph second;
  ASSERT_GE(second.Open(wide.c_str()), 0);
  // A fresh graph for each read, since every graph can answer only once.
  EXPECT_EQ(S_OK, second.GetVideoInfo(&vih, &vih2, &kind));
  EXPECT_EQ(1, kind);
  EXPECT_EQ(400000, vih.AvgTimePerFrame);
  CInfoFiltergraph third;
  ASSERT_GE(third.Open(wide.c_str()), 0);
  VIDEOINFOHEADER splitter{};
  EXPECT_EQ(S_OK, third.GetAviSplitterVideoInfo(&splitter));
  EXPECT_EQ(400000, splitter.AvgTimePerFrame);

  // The compression code of every kind of source: DV in any container says DVSD, MP4
  // keeps its own tags, uncompressed video has none, and a file without video or that is
  // no video at all gives nothing.
  cliptest::ClipSpec mkv, mp4, h264, rawDv, dvAvi, raw, audioOnly;
  mkv.format = "matroska";
  mkv.video = AV_CODEC_ID_FFV1;
  mp4.format = "mp4";
  h264.format = "mp4";
  h264.video = AV_CODEC_ID_H264;
  rawDv.format = "dv";
  rawDv.video = AV_CODEC_ID_DVVIDEO;
  rawDv.width = 720;
  rawDv.height = 576;
  rawDv.frames = 4;
  dvAvi = rawDv;
  dvAvi.format = "avi";
  raw.video = AV_CODEC_ID_RAWVIDEO;
  raw.pixels = AV_PIX_FMT_BGR24;
  raw.frames = 4;
  audioOnly.video = AV_CODEC_ID_NONE;
  audioOnly.audio = true;
  const std::string dv1 = m_dir.file("dv1.avi");
  // Written by its own helper, since the clip maker produces only the type-2 layout tested below.
  ASSERT_TRUE(cliptest::WriteType1DvAvi(dv1, cliptest::MakeDvFrames(4, true)));
  const std::string junk = m_dir.file("junk.avi");
  FILE* f = std::fopen(junk.c_str(), "wb");
  // Plain text, so nothing in the file can be read as video.
  std::fputs("not a video at all", f);
  std::fclose(f);
  const struct {
    const char* name;
    std::string path;
    HRESULT hr;
    DWORD fourcc;
  } kSources[] = {
      {"FFV1 in Matroska", MakeSmallClip(m_dir, "s.mkv", mkv), S_OK, MakeFourcc('F', 'F', 'V', '1')},
      {"MPEG-4 in MP4", MakeSmallClip(m_dir, "s.mp4", mp4), S_OK, MakeFourcc('M', 'P', '4', 'V')},
      {"H.264 in MP4", MakeSmallClip(m_dir, "h.mp4", h264), S_OK, MakeFourcc('A', 'V', 'C', '1')},
      {"raw DV", MakeSmallClip(m_dir, "raw.dv", rawDv), S_OK, MakeFourcc('D', 'V', 'S', 'D')},
      {"type-1 DV AVI", dv1, S_OK, MakeFourcc('D', 'V', 'S', 'D')},
      {"type-2 DV AVI", MakeSmallClip(m_dir, "dv2.avi", dvAvi), S_OK, MakeFourcc('D', 'V', 'S', 'D')},
      {"uncompressed AVI", MakeSmallClip(m_dir, "raw.avi", raw), S_FALSE, 0},
      {"no video", MakeSmallClip(m_dir, "audio.avi", audioOnly), TYPE_E_ELEMENTNOTFOUND, 0},
      {"no video file", junk, TYPE_E_ELEMENTNOTFOUND, 0},
  };
  // Each source gets a graph of its own; opening must succeed even for the junk file, and the
  // failure shows only in the code GetFourcc answers.
  for (const auto& c : kSources) {
    SCOPED_TRACE(c.name);
    CInfoFiltergraph source;
    const std::u16string path = vt::Utf8ToUtf16(c.path);
    ASSERT_GE(source.Open(path.c_str()), 0);
    // Reset before every call, so a code that only fails must also leave 0.
    fourcc = 0;
    EXPECT_EQ(c.hr, source.GetFourcc(&fourcc));
    EXPECT_EQ(c.fourcc, fourcc);
  }
}

TEST_F(Graphs, AviBuilderPlacesTheFilterAndCompressorAndPassesTheJob) {
  const std::string source = MakeSmallClip(m_dir, "s.avi");
  const struct {
    const char* compressor;
    int interlaced;
    const char* chain;
    const char* chosen;
  } kCases[] = {
      {"Motion JPEG", 0, "source > decoder > stabilizer > compressor > avi-mux > writer", "Motion JPEG"},
      {"<uncompressed>", 0, "source > decoder > stabilizer > avi-mux > writer", "<uncompressed>"},
      {"<Same as Input>", 0, "source > decoder > stabilizer > compressor > avi-mux > writer", "MPEG-4 Part 2"},
      {"FFV1 Lossless", 1,
       "source > decoder > generator > stabilizer > assembler > compressor > avi-mux > writer", "FFV1 Lossless"},
      {"HuffYUV Lossless", 0, "source > decoder > stabilizer > compressor > avi-mux > writer", "HuffYUV Lossless"},
      {"MPEG-4 Part 2", 1,
       "source > decoder > generator > stabilizer > assembler > compressor > avi-mux > writer", "MPEG-4 Part 2"},
  };
  for (const auto& c : kCases) {
    // Every run uses the same output path; the builder is only asked to build, and no file is
    // written here.
    SCOPED_TRACE(std::string(c.compressor) + (c.interlaced ? " interlaced" : ""));
    CStabilizationJob job = JobFor(source, m_dir.file("out.avi"), c.compressor);
    job.interlaced = c.interlaced;
    // The 160x120 input with a centered 144x108 window; the four lengths differ, so swapped
    // positions would show.
    job.cropMode = 1;
    job.inputWidth = 160;
    job.inputHeight = 120;
    job.targetLeft = 8, job.targetTop = 6, job.targetWidth = 144, job.targetHeight = 108;
    job.rangeHorizontalPan = 10, job.rangeVerticalPan = 12, job.rangeZoom = 14, job.rangeRotation = 16;
    CVantaglideFiltergraph graph;
    // The FMP4 code stands for the source's compression, which the same-as-input case turns into
    // the MPEG-4 entry.
    ASSERT_EQ(S_OK, graph.BuildAviGraph(job, MakeFourcc('F', 'M', 'P', '4')));
    EXPECT_EQ(c.chain, VideoChain(graph));
    // The builder writes the compressor it chose back into the job.
    EXPECT_EQ(c.chosen, job.compressorName);
    const FilterValues v = ValuesOf(graph.Stabilizer());
    // Interlaced runs work on fields: y and height halve, lengths double, e.g. 6/2 = 3, 108/2 =
    // 54, 10*2 = 20 and 16*2 = 32.
    const int f = c.interlaced ? 2 : 1;
    EXPECT_EQ(8, v.x);
    EXPECT_EQ(6 / f, v.y);
    EXPECT_EQ(144, v.width);
    EXPECT_EQ(108 / f, v.height);
    // The filter doubles the lengths itself in field mode: once, not twice.
    EXPECT_EQ(10 * f, v.lengths[0]);
    EXPECT_EQ(16 * f, v.lengths[3]);
    EXPECT_EQ(c.interlaced, v.fields);
    EXPECT_EQ(0, v.zoom);
    EXPECT_EQ(4, v.mode);
    // The job passed in is changed too: 120 becomes 60 for fields.
    EXPECT_EQ(120 / f, job.inputHeight);  // halved in the copy for fields
  }
}

TEST_F(Graphs, AviBuilderWithTheDvEncoderAsCompressorOnAnInterlacedDvSource) {
  const std::string dv = m_dir.file("dv1.avi");
  ASSERT_TRUE(cliptest::WriteType1DvAvi(dv, cliptest::MakeDvFrames(6, true)));
  CStabilizationJob job = JobFor(dv, m_dir.file("out.avi"), "DV Video Encoder");
  job.interlaced = 1;
  job.zoomMode = 1;
  job.inputWidth = 720;
  job.inputHeight = 576;
  job.targetLeft = 36, job.targetTop = 28, job.targetWidth = 648, job.targetHeight = 520;
  CVantaglideFiltergraph graph;
  // The lower-case dvsd code is passed as the source's code.
  ASSERT_EQ(S_OK, graph.BuildAviGraph(job, MakeFourcc('d', 'v', 's', 'd')));
  EXPECT_EQ("source > dv-decoder > generator > stabilizer > assembler > dv-encoder > avi-mux > writer",
            VideoChain(graph));
  const FilterValues v = ValuesOf(graph.Stabilizer());
  EXPECT_EQ(36, v.x);
  // Field values from the 720x576 window: 28/2 = 14, 520/2 = 260; the pan length comes out doubled
  // once, 40.
  EXPECT_EQ(14, v.y);
  EXPECT_EQ(648, v.width);
  EXPECT_EQ(260, v.height);
  EXPECT_EQ(40, v.lengths[0]);
  EXPECT_EQ(1, v.zoom);
  EXPECT_EQ(288, job.inputHeight);
  // The halved height 288 is a PAL height: the encoder writes PAL.
  ComPtr<IBaseFilter> encoder;
  ASSERT_EQ(S_OK, graph.FindFilterByClsid(CLSID_DVVideoEnc, encoder.put()));
  ComPtr<IDVEnc> enc;
  ASSERT_EQ(S_OK, encoder->QueryInterface(IID_IDVEnc, enc.putVoid()));
  int format = 0, dvFormat = 0, resolution = 0;
  // Only the first output, the video format, is checked.
  enc->get_IFormatResolution(&format, &dvFormat, &resolution, FALSE, nullptr);
  EXPECT_EQ(DVENCODERVIDEOFORMAT_PAL, format);
}

/// The frame size the stabilization filter delivers, from its connected output.
std::pair<int, int> OutputSizeOf(IBaseFilter* stabilizer) {
  // The stabilizer's output pin, found by direction; input pins are released at once.
  ComPtr<IPin> out;
  ComPtr<IEnumPins> pins;
  if (FAILED(stabilizer->EnumPins(pins.put()))) return {0, 0};
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION direction = PINDIR_INPUT;
    pin->QueryDirection(&direction);
    // Adopt takes the reference Next handed back.
    if (direction == PINDIR_OUTPUT) out = ComPtr<IPin>::Adopt(pin);
    else pin->Release();
  }
  AM_MEDIA_TYPE mt{};
  if (!out || FAILED(out->ConnectionMediaType(&mt))) return {0, 0};
  std::pair<int, int> size{0, 0};
  // Only the VIDEOINFOHEADER form gives a size; other format types give 0x0.
  if (mt.formattype == FORMAT_VideoInfo && mt.pbFormat) {
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
    size = {vih->bmiHeader.biWidth, vih->bmiHeader.biHeight};
  }
  // ConnectionMediaType allocated the format block, which must be freed here.
  FreeMediaType(mt);
  return size;
}

TEST_F(Graphs, DvBuildersForDvAndOtherSources) {
  const std::string pal = MakePalClip(m_dir, "pal.avi", 4);
  const std::string dv = m_dir.file("dv1.avi");
  ASSERT_TRUE(cliptest::WriteType1DvAvi(dv, cliptest::MakeDvFrames(4, true)));
  // Names for the window column: zoom keeps the full frame, crop uses the window.
  constexpr int kZoom = 0, kCrop = 1;
  // Zoomed frames keep the full frame, which the DV encoder takes at every size; a crop
  // window takes half the frame (a DV size) from its middle.
  const struct {
    int type;
    bool dvSource;
    int interlaced;
    int resolution;
    int window;
    const char* chain;
    int inputHeight;
    int x, y, width, height;
    int outputWidth, outputHeight;
  } kCases[] = {
      {1, false, 0, 2012, kZoom, "source > decoder > stabilizer > dv-encoder > dv-muxer > avi-mux > writer", 576, 36,
       28, 648, 520, 720, 576},
      {1, true, 1, 2014, kZoom,
       "source > dv-decoder > generator > stabilizer > assembler > dv-encoder > dv-muxer > avi-mux > writer", 72, 9, 3,
       162, 65, 180, 72},
      {1, false, 1, 2012, kCrop,
       "source > decoder > generator > stabilizer > assembler > dv-encoder > dv-muxer > avi-mux > writer", 288, 180,
       72, 360, 144, 360, 144},
      {1, true, 1, 2012, kCrop,
       "source > dv-decoder > generator > stabilizer > assembler > dv-encoder > dv-muxer > avi-mux > writer", 288,
       180, 72, 360, 144, 360, 144},
      {2, false, 1, 2012, kZoom,
       "source > decoder > generator > stabilizer > assembler > dv-encoder > avi-mux > writer", 288, 36, 14, 648, 260,
       720, 288},
      {2, false, 1, 2012, kCrop,
       "source > decoder > generator > stabilizer > assembler > dv-encoder > avi-mux > writer", 288, 180, 72, 360,
       144, 360, 144},
      {2, true, 0, 2013, kZoom, "source > dv-decoder > stabilizer > dv-encoder > avi-mux > writer", 288, 18, 14, 324,
       260, 360, 288},
  };
  // In the second case the expected window is the zoom window at a quarter of its width and
  // height, with heights halved again for fields: 36/4 = 9, 28/4/2 = 3, 648/4 = 162, 520/4/2 = 65,
  // output 180x72.
  for (const auto& c : kCases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + (c.dvSource ? " dv" : " mpeg4") +
                 (c.interlaced ? " interlaced " : " ") + std::to_string(c.resolution) +
                 (c.window == kCrop ? " crop" : " zoom"));
    // The compressor name is not used by the DV builders.
    CStabilizationJob job = JobFor(c.dvSource ? dv : pal, m_dir.file("out.avi"), "ignored");
    job.interlaced = c.interlaced;
    job.zoomMode = c.window == kZoom;
    job.cropMode = c.window == kCrop;
    job.inputWidth = 720;
    job.inputHeight = 576;
    if (c.window == kZoom) {
      job.targetLeft = 36, job.targetTop = 28, job.targetWidth = 648, job.targetHeight = 520;
    } else {
      // Half the frame from its middle: 180,144 with size 360x288; for fields the expected values
      // are 72 and 144.
      job.targetLeft = 180, job.targetTop = 144, job.targetWidth = 360, job.targetHeight = 288;
    }
    DvOptions dvOptions;
    dvOptions.dvAviFileType = c.type;
    dvOptions.dvResolution = c.resolution;
    CVantaglideFiltergraph graph;
    const DWORD fourcc = c.dvSource ? MakeFourcc('D', 'V', 'S', 'D') : MakeFourcc('F', 'M', 'P', '4');
    // On failure the message shows how far the chain got.
    ASSERT_EQ(S_OK, c.type == 1 ? graph.BuildDvGraphType1(job, dvOptions, fourcc)
                                : graph.BuildDvGraphType2(job, dvOptions, fourcc))
        << std::hex << VideoChain(graph);
    EXPECT_EQ(c.chain, VideoChain(graph));
    EXPECT_EQ(c.inputHeight, job.inputHeight);
    // The DV builders also rewrite the job's top edge, to the value the filter was given.
    EXPECT_EQ(c.y, job.targetTop);
    // The filter holds the job's window and modes on every route, whenever it joined the stream.
    const FilterValues v = ValuesOf(graph.Stabilizer());
    EXPECT_EQ(c.x, v.x);
    EXPECT_EQ(c.y, v.y);
    EXPECT_EQ(c.width, v.width);
    EXPECT_EQ(c.height, v.height);
    EXPECT_EQ(c.window == kZoom ? 1 : 0, v.zoom);
    EXPECT_EQ(c.interlaced, v.fields);
    // Crop windows leave the stabilizer at the window's size; zoom windows leave it at the full,
    // possibly scaled, frame.
    EXPECT_EQ(std::make_pair(c.outputWidth, c.outputHeight), OutputSizeOf(graph.Stabilizer()));
  }
}

TEST_F(Graphs, AValueTheFilterRefusesFailsTheBuildWithItsReason) {
  const std::string source = MakeSmallClip(m_dir, "s.avi");
  const std::string pal = MakePalClip(m_dir, "pal.avi", 4);
  const struct {
    const char* name;
    int builder;  // 0 AVI, 1 and 2 the DV types
    int mode;
    int crop;
    int left;
    int lengths;
    uint32_t code;
    const char* reason;
  } kCases[] = {
      {"interpolation mode 9", 0, 9, 0, 0, 20, 0xE1020004, "Interpolation Mode must be in the range [1,6]"},
      {"interpolation mode 0, DV type one", 1, 0, 0, 0, 20, 0xE1021004,
       "Interpolation Mode must be in the range [1,6]"},
      {"no length above 1", 2, 3, 0, 0, 1, 0xE1022004, "At least one frame value must be greater than 1."},
      {"a negative window", 0, 3, 1, -8, 20, 0xE1020004, "All target window values must be non-negative."},
      {"a negative window, DV type one", 1, 3, 1, -8, 20, 0xE1021004,
       "All target window values must be non-negative."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string out = m_dir.file("out.avi");
    CStabilizationJob job = JobFor(c.builder == 0 ? source : pal, out, "Motion JPEG");
    // Only the DV type-one cases run interlaced.
    job.interlaced = c.builder == 1;
    job.motionEstimationMode = c.mode;
    job.cropMode = c.crop;
    // With crop on, left edge -8 makes the window negative; the 64x64 size stays the same in every
    // case.
    job.targetLeft = c.left, job.targetTop = 0, job.targetWidth = 64, job.targetHeight = 64;
    // The same value in all four lengths, so a value of 1 leaves no length above 1.
    job.rangeHorizontalPan = job.rangeVerticalPan = job.rangeZoom = job.rangeRotation = c.lengths;
    DvOptions dv;
    CVantaglideFiltergraph graph;
    const DWORD fmp4 = MakeFourcc('F', 'M', 'P', '4');
    const HRESULT hr = c.builder == 0   ? graph.BuildAviGraph(job, fmp4)
                       : c.builder == 1 ? graph.BuildDvGraphType1(job, dv, fmp4)
                                        : graph.BuildDvGraphType2(job, dv, fmp4);
    // The expected codes differ between builders only in one digit: 0 for AVI, 1 and 2 for the two
    // DV types.
    EXPECT_EQ(MakeHresult(c.code), hr);
    EXPECT_EQ(c.reason, graph.ParameterError());
    struct stat st {};
    // stat failing shows no output file was created.
    EXPECT_NE(0, stat(out.c_str(), &st));
  }
  // A build the filter takes leaves no reason.
  CStabilizationJob job = JobFor(source, m_dir.file("out.avi"), "Motion JPEG");
  CVantaglideFiltergraph graph;
  ASSERT_EQ(S_OK, graph.BuildAviGraph(job, MakeFourcc('F', 'M', 'P', '4')));
  // A successful build clears the reason, so the text is empty instead of the last refusal.
  EXPECT_EQ("", graph.ParameterError());
}

TEST_F(Graphs, AviBuilderPassesTheCompressorValuesAndInterleavesAudio) {
  const std::string video = MakeSmallClip(m_dir, "v.avi");
  cliptest::ClipSpec withAudio;
  withAudio.audio = true;
  const std::string both = MakeSmallClip(m_dir, "av.avi", withAudio);
  // A value goes to the compressor only when it is marked valid.
  const struct {
    bool audio;
    const char* compressor;
    int qualityValid, bitrateValid, keyframeValid;
    InterleavingMode mode;
  } kCases[] = {
      {false, "MPEG-4 Part 2", 1, 0, 1, INTERLEAVE_NONE},
      {true, "H.264 (x264)", 0, 1, 0, INTERLEAVE_FULL},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.compressor);
    CStabilizationJob job = JobFor(c.audio ? both : video, m_dir.file("out.avi"), c.compressor);
    // A quality of 10 reaches the compressor as 0.10.
    job.quality_valid = c.qualityValid, job.quality = 10;
    job.bitrate_valid = c.bitrateValid, job.bitrate = 100000;
    job.keyframe_valid = c.keyframeValid, job.keyframe = 5;
    CVantaglideFiltergraph graph;
    ASSERT_EQ(S_OK, graph.BuildAviGraph(job, MakeFourcc('F', 'M', 'P', '4')));
    ComPtr<IBaseFilter> compressor;
    ASSERT_EQ(S_OK, graph.FindFilterByClsid(CLSID_VideoCompressorFilter, compressor.put()));
    ComPtr<IAMStreamConfig> config;
    ComPtr<IAMVideoCompression> compression;
    ASSERT_EQ(S_OK, compressor->QueryInterface(IID_IAMStreamConfig, config.putVoid()));
    ASSERT_EQ(S_OK, compressor->QueryInterface(IID_IAMVideoCompression, compression.putVoid()));
    double quality = 0;
    EXPECT_EQ(S_OK, compression->get_Quality(&quality));
    EXPECT_EQ(c.qualityValid != 0, std::fabs(quality - 0.10) < 1e-9) << quality;
    LONG keyframes = 0;
    EXPECT_EQ(S_OK, compression->get_KeyFrameRate(&keyframes));
    EXPECT_EQ(c.keyframeValid != 0, keyframes == 5) << keyframes;
    AM_MEDIA_TYPE* format = nullptr;
    ASSERT_EQ(S_OK, config->GetFormat(&format));
    // The bitrate is read from the VIDEOINFOHEADER of the format the compressor's stream
    // configuration reports.
    const DWORD bitrate = reinterpret_cast<const VIDEOINFOHEADER*>(format->pbFormat)->dwBitRate;
    // GetFormat allocated both the type and its format block; both are freed before the check.
    DeleteMediaType(format);
    EXPECT_EQ(c.bitrateValid != 0, bitrate == 100000u) << bitrate;
    // Interleaved only with more than the video's stream at the multiplexer.
    ComPtr<IBaseFilter> mux;
    ASSERT_EQ(S_OK, graph.FindFilterByClsid(CLSID_AviDest, mux.put()));
    ComPtr<IConfigInterleaving> interleaving;
    ASSERT_EQ(S_OK, mux->QueryInterface(IID_IConfigInterleaving, interleaving.putVoid()));
    // Starts at a mode no case expects, so a get_Mode that writes nothing fails.
    InterleavingMode mode = INTERLEAVE_CAPTURE;
    EXPECT_EQ(S_OK, interleaving->get_Mode(&mode));
    EXPECT_EQ(c.mode, mode);
  }
}

TEST_F(Graphs, FailingStepsAnswerTheirCodesAndWriteNothing) {
  const std::string source = MakeSmallClip(m_dir, "s.avi");
  const std::string out = m_dir.file("out.avi");
  const std::string folder = m_dir.file("folder.avi");
  // A folder where the output file should go, so the writer cannot create the file.
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  const std::string random = m_dir.file("random.avi");
  {
    std::ofstream bytes(random, std::ios::binary);
    for (int i = 0; i < 20000; ++i) bytes.put(static_cast<char>((i * 7919) >> 3));
  }
  cliptest::ClipSpec audioOnly, mpeg2;
  audioOnly.video = AV_CODEC_ID_NONE;
  audioOnly.audio = true;
  mpeg2.video = AV_CODEC_ID_MPEG2VIDEO;
  mpeg2.frames = 4;
  const std::string unknown = m_dir.file("unknown.avi");
  // The copy must report 2 so the unknown code is known to be in the file.
  ASSERT_EQ(2, cliptest::CopyWithFourcc(source, unknown, "FMP4", "QZQZ"));
  // Only the DV case needs a real source code; the others pass 0.
  const DWORD fmp4 = MakeFourcc('F', 'M', 'P', '4');
  const struct {
    const char* name;
    int builder;  // 0 AVI, 1 and 2 the DV types
    std::string source, destination;
    const char* compressor;
    DWORD fourcc;
    uint32_t code;
  } kCases[] = {
      {"no such compressor", 0, source, out, "No Such Codec", 0, 0xE1030001},
      {"missing source", 0, m_dir.file("missing.avi"), out, "Motion JPEG", 0, 0xE1000004},
      {"missing source, DV type one", 1, m_dir.file("missing.avi"), out, "", 0, 0xE1001004},
      {"missing source, DV type two", 2, m_dir.file("missing.avi"), out, "", 0, 0xE1002004},
      {"random bytes", 0, random, out, "Motion JPEG", 0, 0xE1000004},
      {"a folder as the source", 0, m_dir.path(), out, "Motion JPEG", 0, 0xE1000004},
      {"a folder as the destination", 0, source, folder, "Motion JPEG", 0, 0xE1000002},
      {"no video", 0, MakeSmallClip(m_dir, "audio.avi", audioOnly), out, "Motion JPEG", 0, 0xE1010001},
      {"no decoder for its codec", 0, unknown, out, "Motion JPEG", 0, 0xE1010002},
      // MPEG-2 video decodes, but no compressor of the list writes it.
      {"same as an input of no listed compressor", 0, MakeSmallClip(m_dir, "m2.avi", mpeg2), out, "<Same as Input>",
       0, 0xE1030004},
      // A 160x120 source reaches no DV size: the DV encoder refuses it.
      {"no DV size", 2, source, out, "", fmp4, 0xE1032008},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CStabilizationJob job = JobFor(c.source, c.destination, c.compressor);
    DvOptions dv;
    CVantaglideFiltergraph graph;
    const HRESULT hr = c.builder == 0   ? graph.BuildAviGraph(job, c.fourcc)
                       : c.builder == 1 ? graph.BuildDvGraphType1(job, dv, c.fourcc)
                                        : graph.BuildDvGraphType2(job, dv, c.fourcc);
    EXPECT_EQ(MakeHresult(c.code), hr);
    struct stat st {};
    // The folder case is checked after the loop, where it must still be a folder.
    if (c.destination == out) {
      EXPECT_NE(0, stat(out.c_str(), &st));
    }
    // A failed step must also leave no temporary file in the folder.
    EXPECT_FALSE(HasTemporary(m_dir.path()));
  }
  struct stat st {};
  ASSERT_EQ(0, stat(folder.c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  {
    // Without the filter module registered the filter cannot be created.
    FreshStore empty;
    CStabilizationJob job = JobFor(source, out, "Motion JPEG");
    CVantaglideFiltergraph graph;
    EXPECT_EQ(MakeHresult(0xE1020001), graph.BuildAviGraph(job, 0));
  }
}

}  // namespace
}  // namespace apptest
