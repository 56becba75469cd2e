// The field filters of the interlaced route: fields at twice the rate in the chosen
// order, frames again from them, and the whole route losing nothing.

#include "FilterTestSupport.h"
#include "TestFilters.h"
#include "filters/SystemFilters.h"

namespace filtertest {
namespace {

/// The checksum the test sink records for a field: the first 256 bytes of its bitmap,
/// whose bottom-up row m is row 2m + 1 - parity (from the bottom) of the frame.
DWORD FieldChecksum(LONG frame, int parity, LONG width) {
  // Bytes per 24-bit row, padded to four. Whole rows are gathered until there are at least 256
  // bytes, then only the first 256 are summed. At width 64 a row is 192 bytes, so rows m = 0 and 1
  // are gathered, which with parity 0 are frame rows 1 and 3 from the bottom.
  const LONG row = DibWidthBytes(width, 24);
  std::vector<BYTE> bytes;
  for (LONG m = 0; static_cast<LONG>(bytes.size()) < 256; ++m)
    for (LONG i = 0; i < row; ++i) bytes.push_back(TestPixel(frame, (2 * m + 1 - parity) * row + i));
  return TestChecksum(bytes.data(), 256);
}

TEST(FieldGenerator, SplitsEachFrameIntoTwoFieldsAtTwiceTheRateInTheChosenOrder) {
  ComScope com;
  for (int order : {kTopFieldFirst, kBottomFieldFirst}) {
    SCOPED_TRACE(order);
    platformtest::TestGraph g;
    g.Create();
    // Four frames of 64x20 at 40 ms become eight fields of 64x10 at 20 ms: the eight records,
    // times and lengths checked below.
    ASSERT_EQ(S_OK, g.sourceControl->SetVideo(64, 20, 4, 400000, 24));
    ComPtr<IBaseFilter> generator;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TarvelleGenerator, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     generator.putVoid()));
    ComPtr<ITarvelleGenerator> control;
    ASSERT_EQ(S_OK, generator->QueryInterface(IID_ITarvelleGenerator, control.putVoid()));
    EXPECT_EQ(S_OK, control->SetFieldSettings(order, 0));
    int got = -1, reserved = -1;
    EXPECT_EQ(S_OK, control->GetFieldSettings(&got, &reserved));
    EXPECT_EQ(order, got);
    EXPECT_EQ(0, reserved);
    // 2 is no field order, and the second setting must be 0.
    EXPECT_EQ(E_INVALIDARG, control->SetFieldSettings(2, 0));
    EXPECT_EQ(E_INVALIDARG, control->SetFieldSettings(order, 1));
    ASSERT_EQ(S_OK, g.graph->AddFilter(generator.get(), u"TarvelleGenerator"));
    ASSERT_EQ(S_OK, g.graph->ConnectDirect(platformtest::Pin(g.source.get(), PINDIR_OUTPUT).get(),
                                           platformtest::Pin(generator.get(), PINDIR_INPUT).get(), nullptr));
    ASSERT_EQ(S_OK, g.graph->ConnectDirect(platformtest::Pin(generator.get(), PINDIR_OUTPUT).get(),
                                           platformtest::Pin(g.sink.get(), PINDIR_INPUT).get(), nullptr));
    ASSERT_EQ(S_OK, g.control->Run());
    // Settings are refused while the graph runs.
    EXPECT_EQ(VFW_E_NOT_STOPPED, control->SetFieldSettings(order, 0));
    LONG code = 0;
    EXPECT_EQ(S_OK, g.events->WaitForCompletion(120000, &code));
    g.control->Stop();
    ASSERT_EQ(8, g.Records());
    for (LONG k = 0; k < 8; ++k) {
      const TestSampleRecord r = g.Record(k);
      EXPECT_EQ(k * 200000, r.start);
      EXPECT_EQ((k + 1) * 200000, r.stop);
      EXPECT_EQ(DibWidthBytes(64, 24) * 10, r.length);
      // The first field of a frame is the top one (even rows) when the top field is first.
      const int parity = (k % 2 == 0) == (order == kTopFieldFirst) ? 0 : 1;
      // Field k comes from frame k / 2. With the top field first, k = 0 takes parity 0 and k = 1
      // parity 1; with the bottom field first, they are reversed.
      EXPECT_EQ(FieldChecksum(k / 2, parity, 64), r.checksum) << "field " << k;
    }
  }
  // Two fields of equal height need an even frame height.
  platformtest::TestGraph g;
  g.Create();
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(64, 21, 1, 400000, 24));
  ComPtr<IBaseFilter> generator;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TarvelleGenerator, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   generator.putVoid()));
  ASSERT_EQ(S_OK, g.graph->AddFilter(generator.get(), nullptr));
  EXPECT_TRUE(FAILED(g.graph->ConnectDirect(platformtest::Pin(g.source.get(), PINDIR_OUTPUT).get(),
                                            platformtest::Pin(generator.get(), PINDIR_INPUT).get(), nullptr)));
}

/// The field generator and assembler for that field order, added to the graph.
void AddFieldFilters(FileGraph& graph, int order, ComPtr<IBaseFilter>* generator, ComPtr<IBaseFilter>* assembler) {
  // Both filters get the same order, so the assembler puts fields back in the order the generator
  // made them. Its ASSERTs end only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  ASSERT_EQ(S_OK, graph.Add(CLSID_TarvelleGenerator, generator));
  ASSERT_EQ(S_OK, graph.Add(CLSID_TarvelleAssembler, assembler));
  ComPtr<ITarvelleGenerator> splitting;
  ASSERT_EQ(S_OK, (*generator)->QueryInterface(IID_ITarvelleGenerator, splitting.putVoid()));
  EXPECT_EQ(S_OK, splitting->SetFieldSettings(order, 0));
  ComPtr<ITarvelleAssembler> joining;
  ASSERT_EQ(S_OK, (*assembler)->QueryInterface(IID_ITarvelleAssembler, joining.putVoid()));
  EXPECT_EQ(S_OK, joining->SetFieldSettings(order, 0));
}

TEST(InterlacedRoute, GeneratorFilterAssemblerGiveTheInputFramesBackExactly) {
  ComScope com;
  TempDir dir;
  cliptest::ClipSpec spec;
  // FFV1 is lossless, so the pictures read back can be compared exactly with the source's.
  spec.format = "matroska";
  spec.video = AV_CODEC_ID_FFV1;
  spec.frames = 24;
  const std::string source = dir.file("ffv1.mkv");
  ASSERT_TRUE(cliptest::MakeClip(source, spec));
  const cliptest::FileFacts in = cliptest::ReadFile(source, true);
  for (int order : {0, 1}) {
    SCOPED_TRACE(order);
    const std::string destination = dir.file("interlaced" + std::to_string(order) + ".avi");
    FileGraph graph;
    ASSERT_EQ(S_OK, graph.Open(source, destination));
    ComPtr<IBaseFilter> generator, assembler, pass;
    ASSERT_NO_FATAL_FAILURE(AddFieldFilters(graph, order, &generator, &assembler));
    ASSERT_EQ(S_OK, graph.Add(Stabilizer(), &pass));
    // The chain is source, generator, the pass filter, assembler, then the multiplexer, each hop
    // rendered by the capture graph builder.
    ASSERT_EQ(S_OK, graph.RenderVideo({generator.get(), pass.get(), assembler.get()}));
    // The filter between the two field filters works on fields at twice the frame rate.
    ComPtr<IPin> pin = platformtest::Pin(pass.get(), PINDIR_INPUT);
    AM_MEDIA_TYPE mt{};
    ASSERT_EQ(S_OK, pin->ConnectionMediaType(&mt));
    // These are fields of a 320x240 clip: 240 / 2 = 120 rows, and 400000 / 2 = 200000 units of 100
    // ns each.
    EXPECT_EQ(120, reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader.biHeight);
    EXPECT_EQ(200000, reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->AvgTimePerFrame);
    FreeMediaType(mt);
    RunToCompletion(graph);
    const cliptest::FileFacts out = cliptest::ReadFile(destination, true);
    EXPECT_EQ(320, out.width);
    EXPECT_EQ(240, out.height);
    ASSERT_EQ(in.pictures.size(), out.pictures.size());
    for (size_t k = 0; k < out.pictures.size(); ++k) {
      // Frame k must match the source picture exactly and start at k times 40 ms.
      EXPECT_TRUE(in.pictures[k] == out.pictures[k]) << "frame " << k;
      EXPECT_EQ(static_cast<int64_t>(k) * 400000, out.times[k]);
    }
  }
}

TEST(InterlacedRoute, DvOutputGoesThroughTheFieldFilters) {
  ComScope com;
  TempDir dir;
  cliptest::ClipSpec spec;
  spec.format = "dv";
  spec.video = AV_CODEC_ID_DVVIDEO;
  spec.width = 720;
  spec.height = 576;
  spec.frames = 12;
  spec.audio = true;
  const std::string source = dir.file("in.dv");
  ASSERT_TRUE(cliptest::MakeClip(source, spec));
  const std::string destination = dir.file("fields.avi");
  FileGraph graph;
  ASSERT_EQ(S_OK, graph.Open(source, destination));
  ComPtr<IBaseFilter> decoder, generator, assembler, pass, encoder;
  // The decoder comes first so the field filters get uncompressed frames, and the DV encoder after
  // the assembler compresses them again.
  ASSERT_EQ(S_OK, graph.Add(CLSID_DVVideoCodec, &decoder));
  ASSERT_NO_FATAL_FAILURE(AddFieldFilters(graph, kTopFieldFirst, &generator, &assembler));
  ASSERT_EQ(S_OK, graph.Add(Stabilizer(), &pass));
  ASSERT_EQ(S_OK, graph.Add(CLSID_DVVideoEnc, &encoder));
  // PAL fields of 720x288 on their way from the DV decoder to the DV encoder.
  ASSERT_EQ(S_OK, graph.RenderVideo({decoder.get(), generator.get(), pass.get(), assembler.get(), encoder.get()}));
  // With no filters named, this renders a further stream of the source, one the video path left
  // unconnected, straight into the multiplexer. Its result is not checked.
  graph.RenderNext();
  RunToCompletion(graph);
  const cliptest::FileFacts out = cliptest::ReadFile(destination, true);
  // 12 frames come out at full 720x576, though the middle of the route worked on 720x288 fields.
  EXPECT_EQ(12u, out.pictures.size());
  EXPECT_EQ(720, out.width);
  EXPECT_EQ(576, out.height);
}

TEST(FieldAssembler, ALoneLastFieldStillMakesAFrame) {
  ComScope com;
  platformtest::TestGraph g;
  g.Create();
  // Three fields: one frame of two, then the last one alone (its rows doubled).
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(32, 8, 3, 200000, 24));
  ComPtr<IBaseFilter> assembler;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TarvelleAssembler, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   assembler.putVoid()));
  ComPtr<ITarvelleAssembler> control;
  ASSERT_EQ(S_OK, assembler->QueryInterface(IID_ITarvelleAssembler, control.putVoid()));
  // -1 is no field order.
  EXPECT_EQ(E_INVALIDARG, control->SetFieldSettings(-1, 0));
  ASSERT_EQ(S_OK, g.graph->AddFilter(assembler.get(), nullptr));
  ASSERT_EQ(S_OK, g.graph->ConnectDirect(platformtest::Pin(g.source.get(), PINDIR_OUTPUT).get(),
                                         platformtest::Pin(assembler.get(), PINDIR_INPUT).get(), nullptr));
  ASSERT_EQ(S_OK, g.graph->ConnectDirect(platformtest::Pin(assembler.get(), PINDIR_OUTPUT).get(),
                                         platformtest::Pin(g.sink.get(), PINDIR_INPUT).get(), nullptr));
  ASSERT_EQ(S_OK, g.control->Run());
  LONG code = 0;
  EXPECT_EQ(S_OK, g.events->WaitForCompletion(120000, &code));
  g.control->Stop();
  // Fields 0 and 1 give frame 0 over 0 to 40 ms. Field 2 alone starts at 40 ms, and its 8 rows
  // doubled make 16.
  ASSERT_EQ(2, g.Records());
  EXPECT_EQ(0, g.Record(0).start);
  EXPECT_EQ(400000, g.Record(0).stop);
  EXPECT_EQ(400000, g.Record(1).start);
  EXPECT_EQ(DibWidthBytes(32, 24) * 16, g.Record(1).length);
}

}  // namespace
}  // namespace filtertest
