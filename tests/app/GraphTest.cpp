// The information graph and the processing graph builders: the facts read from a source,
// the topology of each builder's graph and the values the stabilization filter received,
// and the codes of failing steps.

#include <map>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "Automation.h"
#include "BelvantisInterfaces.h"
#include "CInfoFiltergraph.h"
#include "CVantaglideFiltergraph.h"
#include "filters/SystemFilters.h"

namespace apptest {
namespace {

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
  if (FAILED(graph.Graph()->FindFilterByName(u"Source Filter", filter.put()))) return "no source";
  std::string chain = Label(filter.get());
  for (int guard = 0; guard < 16; ++guard) {
    ComPtr<IPin> out;
    if (graph.GetPinByMajorType(filter.get(), PINDIR_OUTPUT, 0, 1, out.put(), MEDIATYPE_Video) != S_OK &&
        graph.GetPin(filter.get(), PINDIR_OUTPUT, 0, 1, out.put()) != S_OK)
      break;
    ComPtr<IPin> peer;
    out->ConnectedTo(peer.put());
    PIN_INFO info{};
    peer->QueryPinInfo(&info);
    filter = ComPtr<IBaseFilter>::Adopt(info.pFilter);
    chain += " > " + Label(filter.get());
  }
  return chain;
}

struct FilterValues {
  int frameWidth = 0, frameHeight = 0, x = 0, y = 0, width = 0, height = 0;
  int lengths[4] = {};
  int fields = -1, zoom = -1, mode = -1;
};

FilterValues ValuesOf(IBaseFilter* stabilizer) {
  FilterValues v;
  ComPtr<II_BV_Params> params;
  EXPECT_EQ(S_OK, stabilizer->QueryInterface(IID_II_BV_Params, params.putVoid()));
  if (!params) return v;
  params->GetTargetWindow(&v.frameWidth, &v.frameHeight, &v.x, &v.y, &v.width, &v.height);
  params->GetFilterLengths(&v.lengths[0], &v.lengths[1], &v.lengths[2], &v.lengths[3]);
  params->GetFieldMode(&v.fields);
  params->GetZoomFrames(&v.zoom);
  params->GetInterpolationMode(&v.mode);
  return v;
}

CStabilizationJob JobFor(const std::string& source, const std::string& destination, const char* compressor) {
  CStabilizationJob job;
  job.source = source;
  job.destination = destination;
  job.compressorName = compressor;
  job.interlaced = 0;
  job.motionEstimationMode = 4;
  return job;
}

DWORD SourceFourcc(const std::string& path) {
  CInfoFiltergraph info;
  const std::u16string wide = vt::Utf8ToUtf16(path);
  EXPECT_GE(info.Open(wide.c_str()), 0);
  DWORD fourcc = 0;
  info.GetFourcc(&fourcc);
  return fourcc;
}

class Graphs : public testing::Test {
 protected:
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
  EXPECT_NE(S_OK, info.GetVideoInfo(&vih, &vih2, &kind));
  EXPECT_EQ(0, kind);
  CInfoFiltergraph second;
  ASSERT_GE(second.Open(wide.c_str()), 0);
  EXPECT_EQ(S_OK, second.GetVideoInfo(&vih, &vih2, &kind));
  EXPECT_EQ(1, kind);
  EXPECT_EQ(400000, vih.AvgTimePerFrame);
  CInfoFiltergraph third;
  ASSERT_GE(third.Open(wide.c_str()), 0);
  VIDEOINFOHEADER splitter{};
  EXPECT_EQ(S_OK, third.GetAviSplitterVideoInfo(&splitter));
  EXPECT_EQ(400000, splitter.AvgTimePerFrame);

  // A type-1 DV AVI carries an interleaved stream: the DV splitter says it is DV.
  const std::string dv = m_dir.file("dv1.avi");
  ASSERT_TRUE(cliptest::WriteType1DvAvi(dv, cliptest::MakeDvFrames(4, true)));
  EXPECT_EQ(MakeFourcc('D', 'V', 'S', 'D'), SourceFourcc(dv));
  // An MP4 file keeps its own tag; a file that is no video gives nothing.
  cliptest::ClipSpec mp4;
  mp4.format = "mp4";
  EXPECT_EQ(MakeFourcc('M', 'P', '4', 'V'), SourceFourcc(MakeSmallClip(m_dir, "s.mp4", mp4)));
  const std::string junk = m_dir.file("junk.avi");
  FILE* f = std::fopen(junk.c_str(), "wb");
  std::fputs("not a video at all", f);
  std::fclose(f);
  CInfoFiltergraph none;
  const std::u16string junkWide = vt::Utf8ToUtf16(junk);
  none.Open(junkWide.c_str());
  fourcc = 0;
  EXPECT_NE(S_OK, none.GetFourcc(&fourcc));
  EXPECT_EQ(0u, fourcc);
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
    SCOPED_TRACE(std::string(c.compressor) + (c.interlaced ? " interlaced" : ""));
    CStabilizationJob job = JobFor(source, m_dir.file("out.avi"), c.compressor);
    job.interlaced = c.interlaced;
    job.cropMode = 1;
    job.inputWidth = 160;
    job.inputHeight = 120;
    job.targetLeft = 8, job.targetTop = 6, job.targetWidth = 144, job.targetHeight = 108;
    job.rangeHorizontalPan = 10, job.rangeVerticalPan = 12, job.rangeZoom = 14, job.rangeRotation = 16;
    CVantaglideFiltergraph graph;
    ASSERT_EQ(S_OK, graph.BuildAviGraph(job, MakeFourcc('F', 'M', 'P', '4')));
    EXPECT_EQ(c.chain, VideoChain(graph));
    EXPECT_EQ(c.chosen, job.compressorName);
    const FilterValues v = ValuesOf(graph.Stabilizer());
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
  ASSERT_EQ(S_OK, graph.BuildAviGraph(job, MakeFourcc('d', 'v', 's', 'd')));
  EXPECT_EQ("source > dv-decoder > generator > stabilizer > assembler > dv-encoder > avi-mux > writer",
            VideoChain(graph));
  const FilterValues v = ValuesOf(graph.Stabilizer());
  EXPECT_EQ(36, v.x);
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
  enc->get_IFormatResolution(&format, &dvFormat, &resolution, FALSE, nullptr);
  EXPECT_EQ(DVENCODERVIDEOFORMAT_PAL, format);
}

TEST_F(Graphs, DvBuildersForDvAndOtherSources) {
  const std::string pal = MakePalClip(m_dir, "pal.avi", 4);
  const std::string dv = m_dir.file("dv1.avi");
  ASSERT_TRUE(cliptest::WriteType1DvAvi(dv, cliptest::MakeDvFrames(4, true)));
  const struct {
    int type;
    bool dvSource;
    int interlaced;
    int resolution;
    const char* chain;
    int inputHeight;
    int targetTop;
  } kCases[] = {
      {1, false, 0, 2012, "source > decoder > stabilizer > dv-encoder > dv-muxer > avi-mux > writer", 576, 28},
      {1, true, 1, 2014,
       "source > dv-decoder > generator > stabilizer > assembler > dv-encoder > dv-muxer > avi-mux > writer", 72, 3},
      {2, false, 1, 2012, "source > decoder > generator > stabilizer > assembler > dv-encoder > avi-mux > writer",
       288, 14},
      {2, true, 0, 2013, "source > dv-decoder > stabilizer > dv-encoder > avi-mux > writer", 288, 14},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + (c.dvSource ? " dv" : " mpeg4") +
                 (c.interlaced ? " interlaced " : " ") + std::to_string(c.resolution));
    CStabilizationJob job = JobFor(c.dvSource ? dv : pal, m_dir.file("out.avi"), "ignored");
    job.interlaced = c.interlaced;
    job.zoomMode = 1;  // the full frame: the DV encoder takes only DV sizes
    job.inputWidth = 720;
    job.inputHeight = 576;
    job.targetLeft = 36, job.targetTop = 28, job.targetWidth = 648, job.targetHeight = 520;
    DvOptions dvOptions;
    dvOptions.dvAviFileType = c.type;
    dvOptions.dvResolution = c.resolution;
    CVantaglideFiltergraph graph;
    const DWORD fourcc = c.dvSource ? MakeFourcc('D', 'V', 'S', 'D') : MakeFourcc('F', 'M', 'P', '4');
    ASSERT_EQ(S_OK, c.type == 1 ? graph.BuildDvGraphType1(job, dvOptions, fourcc)
                                : graph.BuildDvGraphType2(job, dvOptions, fourcc))
        << std::hex << VideoChain(graph);
    EXPECT_EQ(c.chain, VideoChain(graph));
    EXPECT_EQ(c.inputHeight, job.inputHeight);
    EXPECT_EQ(c.targetTop, job.targetTop);
    // The quarter-size window (9, 3, 162, 65 of 180 x 72 fields) is one the filter refuses.
    if (c.resolution != 2014) {
      EXPECT_EQ(c.targetTop, ValuesOf(graph.Stabilizer()).y);
    }
    EXPECT_EQ(c.interlaced, ValuesOf(graph.Stabilizer()).fields);
  }
}

TEST_F(Graphs, FailingStepsAnswerTheirCodes) {
  const std::string source = MakeSmallClip(m_dir, "s.avi");
  {
    CStabilizationJob job = JobFor(source, m_dir.file("out.avi"), "No Such Codec");
    CVantaglideFiltergraph graph;
    EXPECT_EQ(MakeHresult(0xE1030001), graph.BuildAviGraph(job, 0));
  }
  {
    CStabilizationJob job = JobFor(m_dir.file("missing.avi"), m_dir.file("out.avi"), "Motion JPEG");
    CVantaglideFiltergraph graph;
    EXPECT_EQ(MakeHresult(0xE1000004), graph.BuildAviGraph(job, 0));
    DvOptions dv;
    CVantaglideFiltergraph type1, type2;
    EXPECT_EQ(MakeHresult(0xE1001004), type1.BuildDvGraphType1(job, dv, 0));
    EXPECT_EQ(MakeHresult(0xE1002004), type2.BuildDvGraphType2(job, dv, 0));
  }
  {
    // A 160x120 source reaches no DV size: the DV encoder refuses it.
    CStabilizationJob job = JobFor(source, m_dir.file("out.avi"), "");
    DvOptions dv;
    CVantaglideFiltergraph graph;
    EXPECT_EQ(MakeHresult(0xE1032008), graph.BuildDvGraphType2(job, dv, MakeFourcc('F', 'M', 'P', '4')));
  }
  {
    // Without the filter module registered the filter cannot be created.
    FreshStore empty;
    CStabilizationJob job = JobFor(source, m_dir.file("out.avi"), "Motion JPEG");
    CVantaglideFiltergraph graph;
    EXPECT_EQ(MakeHresult(0xE1020001), graph.BuildAviGraph(job, 0));
  }
}

}  // namespace
}  // namespace apptest
