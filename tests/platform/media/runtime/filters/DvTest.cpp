// DV: sources of the three kinds (raw DV, type-1 and type-2 DV AVI) decoded at each
// display resolution, written again as both DV AVI types, and the DV encoder's sizes.

#include "CMemAllocator.h"
#include "FilterTestSupport.h"
#include "TestFilters.h"
#include "filters/AviHeaderScan.h"
#include "filters/SystemFilters.h"

#include <fstream>
#include <iterator>

namespace filtertest {
namespace {

// The number of frames in every generated source. Each output check expects exactly this many
// video packets and pictures.
constexpr int kFrames = 12;

struct DvSource {
  const char* name;
  const char* file;
  int kind;  // 0 raw DV, 1 type-1 DV AVI, 2 type-2 DV AVI
};
// The order of these entries is the parameter of EveryDvSource and must match the names in
// EveryDvSourceName.
constexpr DvSource kDvSources[] = {{"raw DV", "raw.dv", 0}, {"type-1 DV AVI", "t1.avi", 1}, {"type-2 DV AVI", "t2.avi", 2}};

// A type-1 source is written from ready-made DV frames by WriteType1DvAvi. Raw DV and type-2 AVI
// are generated by MakeClip as 720x576 DV video with audio, differing only in the container. A
// failed make is only an EXPECT, so the path is still returned and the test goes on.
std::string MakeDvSource(const TempDir& dir, const DvSource& s) {
  const std::string path = dir.file(s.file);
  if (s.kind == 1) {
    EXPECT_TRUE(cliptest::WriteType1DvAvi(path, cliptest::MakeDvFrames(kFrames, true)));
    return path;
  }
  cliptest::ClipSpec spec;
  spec.format = s.kind == 0 ? "dv" : "avi";
  spec.video = AV_CODEC_ID_DVVIDEO;
  spec.width = 720;
  spec.height = 576;
  spec.frames = kFrames;
  spec.audio = true;
  EXPECT_TRUE(cliptest::MakeClip(path, spec));
  return path;
}

// Reads at most the first 64 KiB and scans that; gcount passes the bytes actually read, so a
// shorter file is scanned at its true length. The scan's own result is not checked, so callers
// test isAvi in the returned facts.
vt::AviHeaderFacts HeaderOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> head(64 * 1024);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  vt::AviHeaderFacts facts;
  vt::ScanAviHeader(head.data(), static_cast<size_t>(in.gcount()), &facts);
  return facts;
}

TEST(DvDecoder, DecodesEveryDvSourceAtEachDisplayResolution) {
  ComScope com;
  TempDir dir;
  const struct {
    // Each step halves both sides: 720x576, 360x288, 180x144, 90x72.
    int resolution, width, height;
  } kSizes[] = {{DVRESOLUTION_FULL, 720, 576}, {DVRESOLUTION_HALF, 360, 288}, {DVRESOLUTION_QUARTER, 180, 144},
                {DVRESOLUTION_DC, 90, 72}};
  for (const DvSource& s : kDvSources) {
    const std::string path = MakeDvSource(dir, s);
    for (const auto& size : kSizes) {
      SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(size.width));
      ComPtr<IGraphBuilder> graph;
      ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                       graph.putVoid()));
      // Checked with SUCCEEDED, since RenderFile may return a partial-success code.
      ASSERT_TRUE(SUCCEEDED(graph->RenderFile(vt::Utf8ToUtf16(path).c_str(), nullptr)));
      // This is the DV decoder that RenderFile put into the graph; its IIPDVDec sets the display
      // resolution.
      ComPtr<IBaseFilter> decoder = FindFilter(graph.get(), CLSID_DVVideoCodec);
      ASSERT_TRUE(decoder);
      ComPtr<IIPDVDec> display;
      ASSERT_EQ(S_OK, decoder->QueryInterface(IID_IIPDVDec, display.putVoid()));
      ASSERT_EQ(S_OK, display->put_IPDisplay(size.resolution));
      int now = 0;
      EXPECT_EQ(S_OK, display->get_IPDisplay(&now));
      EXPECT_EQ(size.resolution, now);
      // The new resolution applies to the output's next connection.
      ComPtr<IPin> out = platformtest::Pin(decoder.get(), PINDIR_OUTPUT);
      ComPtr<IPin> renderer;
      // Both ends are disconnected and joined again so the output type is negotiated anew at the
      // chosen resolution. The renderer then reports the size it got.
      ASSERT_EQ(S_OK, out->ConnectedTo(renderer.put()));
      ASSERT_EQ(S_OK, graph->Disconnect(out.get()));
      ASSERT_EQ(S_OK, graph->Disconnect(renderer.get()));
      ASSERT_EQ(S_OK, graph->Connect(out.get(), renderer.get()));
      AM_MEDIA_TYPE mt{};
      ASSERT_EQ(S_OK, renderer->ConnectionMediaType(&mt));
      // The connection's format block is read as a VIDEOINFOHEADER. mt starts zero-initialized and
      // is freed with FreeMediaType once read.
      const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
      EXPECT_EQ(size.width, vih->bmiHeader.biWidth);
      EXPECT_EQ(size.height, vih->bmiHeader.biHeight);
      FreeMediaType(mt);
      ComPtr<IMediaControl> control;
      ComPtr<IMediaEvent> events;
      graph->QueryInterface(IID_IMediaControl, control.putVoid());
      graph->QueryInterface(IID_IMediaEvent, events.putVoid());
      ASSERT_EQ(S_OK, control->Run());
      LONG code = 0;
      // Allows two minutes for the whole file to play through to EC_COMPLETE.
      EXPECT_EQ(S_OK, events->WaitForCompletion(120000, &code));
      EXPECT_EQ(EC_COMPLETE, code);
      control->Stop();
    }
  }
  ComPtr<IIPDVDec> display;
  ComPtr<IBaseFilter> decoder;
  // A decoder outside any graph refuses resolution values that are none of the four above.
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DVVideoCodec, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, decoder.putVoid()));
  ASSERT_EQ(S_OK, decoder->QueryInterface(IID_IIPDVDec, display.putVoid()));
  EXPECT_EQ(E_INVALIDARG, display->put_IPDisplay(999));
  EXPECT_EQ(E_INVALIDARG, display->put_IPDisplay(1004));
}

// The parameter is an index into kDvSources: 0 raw DV, 1 type-1, 2 type-2.
class EveryDvSource : public testing::TestWithParam<int> {};

TEST_P(EveryDvSource, BecomesBothDvAviTypes) {
  ComScope com;
  TempDir dir;
  {
    const DvSource& s = kDvSources[GetParam()];
    const std::string source = MakeDvSource(dir, s);
    for (int type : {1, 2}) {
      // The type-1 graph also takes the source at half resolution, scaled back to full.
      for (int resolution : {DVRESOLUTION_FULL, DVRESOLUTION_HALF}) {
        // Type 2 runs only at full resolution, so each source gives three outputs: type 1 at full
        // and half, type 2 at full.
        if (type == 2 && resolution != DVRESOLUTION_FULL) continue;
        SCOPED_TRACE(std::string(s.name) + " to type " + std::to_string(type) + " at " + std::to_string(resolution));
        // Type and resolution in the name give each run a file of its own in the shared TempDir.
        const std::string destination = dir.file("dv" + std::to_string(type) + "-" + std::to_string(resolution) + ".avi");
        FileGraph graph;
        ASSERT_EQ(S_OK, BuildDvAvi(graph, source, destination, type, true, resolution));
        LONG event = 0;
        HRESULT error = S_OK;
        graph.Run(&event, &error);
        // Run reports the last event and the first error-abort code. The code is printed in hex
        // when the run did not complete.
        ASSERT_EQ(EC_COMPLETE, event) << std::hex << error;
        const vt::AviHeaderFacts header = HeaderOf(destination);
        ASSERT_TRUE(header.isAvi);
        // Type 1 holds one interleaved DV stream; type 2 holds a video stream and a separate audio
        // stream.
        EXPECT_EQ(type == 1 ? 1 : 2, header.streams);
        EXPECT_EQ(type == 1, header.interleavedDv);
        const cliptest::FileFacts facts = cliptest::ReadFile(destination, true);
        ASSERT_GE(facts.videoIndex, 0);
        const cliptest::StreamFacts& video = facts.streams[static_cast<size_t>(facts.videoIndex)];
        EXPECT_EQ(AV_CODEC_ID_DVVIDEO, video.codec);
        EXPECT_EQ(720, video.width);
        EXPECT_EQ(576, video.height);
        ASSERT_EQ(static_cast<size_t>(kFrames), video.packetSizes.size());
        // 144000 bytes is the size of a 625-line DV frame. The half-resolution run must also come
        // out as full 720x576 frames.
        for (int size : video.packetSizes) EXPECT_EQ(144000, size);
        EXPECT_EQ(static_cast<size_t>(kFrames), facts.pictures.size());
        ASSERT_GE(facts.audioIndex, 0) << "audio present";
        const cliptest::StreamFacts& audio = facts.streams[static_cast<size_t>(facts.audioIndex)];
        // In both output types, the audio stream found is 16-bit little-endian PCM at 48 kHz.
        EXPECT_EQ(AV_CODEC_ID_PCM_S16LE, audio.codec);
        EXPECT_EQ(48000, audio.sampleRate);
      }
    }
  }
}

std::string EveryDvSourceName(const testing::TestParamInfo<int>& info) {
  const char* names[] = {"RawDv", "Type1DvAvi", "Type2DvAvi"};
  // Indexed by the parameter, so it covers only the values 0 to 2 given to INSTANTIATE below.
  return names[info.param];
}
INSTANTIATE_TEST_SUITE_P(DvOutput, EveryDvSource, testing::Values(0, 1, 2), EveryDvSourceName);

TEST(DvOutput, DvEncoderAsTheCompressorOfAnAviFile) {
  ComScope com;
  TempDir dir;
  cliptest::ClipSpec spec;
  spec.width = 720;
  spec.height = 576;
  spec.frames = kFrames;
  const std::string source = dir.file("pal.avi");
  ASSERT_TRUE(cliptest::MakeClip(source, spec));
  const std::string destination = dir.file("dv-compressor.avi");
  FileGraph graph;
  // The DV encoder is chosen by its friendly name as the video compressor of a plain AVI file.
  // Each of the 12 frames must come out as one 144000-byte dvsd packet.
  ASSERT_EQ(S_OK, BuildAvi(graph, source, destination, "DV Video Encoder"));
  RunToCompletion(graph);
  const cliptest::FileFacts facts = cliptest::ReadFile(destination, false);
  ASSERT_EQ(1u, facts.streams.size());
  EXPECT_EQ(AV_CODEC_ID_DVVIDEO, facts.streams[0].codec);
  EXPECT_EQ(MakeFourcc('d', 'v', 's', 'd'), facts.streams[0].codecTag);
  ASSERT_EQ(static_cast<size_t>(kFrames), facts.streams[0].packetSizes.size());
  for (int size : facts.streams[0].packetSizes) EXPECT_EQ(144000, size);
}

TEST(DvOutput, OtherSourcesReachTheDvMuxerThroughDecoderEncoderAndAudioConversion) {
  ComScope com;
  TempDir dir;
  // A 720x576 MPEG-4 source with mono 44.1 kHz audio: the DV muxer takes stereo only, so
  // the audio decoder turns it into 48 kHz stereo; the AVI multiplexer takes it as it is.
  cliptest::ClipSpec spec;
  spec.width = 720;
  spec.height = 576;
  spec.frames = kFrames;
  spec.audio = true;
  spec.sampleRate = 44100;
  spec.channels = 1;
  const std::string source = dir.file("mpeg4-576.avi");
  ASSERT_TRUE(cliptest::MakeClip(source, spec));
  for (int type : {1, 2}) {
    SCOPED_TRACE(type);
    const std::string destination = dir.file("out" + std::to_string(type) + ".avi");
    FileGraph graph;
    ASSERT_EQ(S_OK, BuildDvAvi(graph, source, destination, type, false));
    RunToCompletion(graph);
    const cliptest::FileFacts facts = cliptest::ReadFile(destination, false);
    ASSERT_GE(facts.audioIndex, 0);
    // Type one carries the audio inside the DV frames (stereo); type two as it was.
    EXPECT_EQ(type == 1 ? 2 : 1, facts.streams[static_cast<size_t>(facts.audioIndex)].channels);
    EXPECT_EQ(type == 1 ? 48000 : 44100, facts.streams[static_cast<size_t>(facts.audioIndex)].sampleRate);
    ASSERT_GE(facts.videoIndex, 0);
    // In both types, every source frame reaches the output as one video packet.
    EXPECT_EQ(static_cast<size_t>(kFrames), facts.streams[static_cast<size_t>(facts.videoIndex)].packetSizes.size());
  }
}

// Each stream reaches the muxer on a thread of its own, so the video may end before the audio
// its last frames wait for has come: that audio is still taken, and the frames and the end of
// stream follow it. (An upstream thread that is refused stops without an end of stream, and
// the run never completed.) Fed by hand here, the video first.
TEST(DvMuxer, AudioThatComesAfterTheVideoEndedStillCarriesItsFramesOut) {
  ComScope com;
  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.putVoid()));
  ComPtr<IBaseFilter> source, encoder, muxer, sink;
  // The graph is a test source, the DV encoder, the DV muxer and a test sink that records what
  // reaches it.
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TestSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, source.putVoid()));
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DVVideoEnc, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, encoder.putVoid()));
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DVMux, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, muxer.putVoid()));
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TestSink, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, sink.putVoid()));
  // The source only lends its types (PAL frames, 48 kHz stereo): it never runs.
  ComPtr<ITestSource> config;
  ASSERT_EQ(S_OK, source->QueryInterface(IID_ITestSource, config.putVoid()));
  ASSERT_EQ(S_OK, config->SetVideo(720, 576, 1, 400000, 24));
  ASSERT_EQ(S_OK, config->SetAudio(1, 400000));
  for (IBaseFilter* f : {source.get(), encoder.get(), muxer.get(), sink.get()})
    ASSERT_TRUE(SUCCEEDED(graph->AddFilter(f, nullptr)));
  using platformtest::Pin;
  // Source pin 0 feeds video through the encoder into muxer input 0, and source pin 1 feeds audio
  // straight into muxer input 1. The muxer's output goes to the sink, and every connection is
  // direct with no type given.
  ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source.get(), PINDIR_OUTPUT, 0).get(), Pin(encoder.get(), PINDIR_INPUT).get(), nullptr));
  ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(encoder.get(), PINDIR_OUTPUT).get(), Pin(muxer.get(), PINDIR_INPUT, 0).get(), nullptr));
  ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source.get(), PINDIR_OUTPUT, 1).get(), Pin(muxer.get(), PINDIR_INPUT, 1).get(), nullptr));
  ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(muxer.get(), PINDIR_OUTPUT).get(), Pin(sink.get(), PINDIR_INPUT).get(), nullptr));
  ComPtr<IMemInputPin> video, audio;
  // The muxer's inputs are driven by hand through IMemInputPin from this test's thread.
  ASSERT_EQ(S_OK, Pin(muxer.get(), PINDIR_INPUT, 0)->QueryInterface(IID_IMemInputPin, video.putVoid()));
  ASSERT_EQ(S_OK, Pin(muxer.get(), PINDIR_INPUT, 1)->QueryInterface(IID_IMemInputPin, audio.putVoid()));
  ComPtr<ITestSink> record;
  ASSERT_EQ(S_OK, sink->QueryInterface(IID_ITestSink, record.putVoid()));

  constexpr int kMuxed = 3;
  const std::vector<std::vector<uint8_t>> frames = cliptest::MakeDvFrames(kMuxed, false);
  ASSERT_EQ(static_cast<size_t>(kMuxed), frames.size());
  // Adopt takes over the reference Create returns. There are two buffers, each the size of one DV
  // frame, with alignment 1; the 7680-byte audio samples fit in them too.
  ComPtr<IMemAllocator> allocator = ComPtr<IMemAllocator>::Adopt(CMemAllocator::Create());
  ALLOCATOR_PROPERTIES request{2, static_cast<LONG>(frames[0].size()), 1, 0}, actual{};
  ASSERT_EQ(S_OK, allocator->SetProperties(&request, &actual));
  ASSERT_EQ(S_OK, allocator->Commit());
  // The sink is started before the muxer, so it is already running when the muxer delivers.
  ASSERT_EQ(S_OK, sink->Run(0));
  ASSERT_EQ(S_OK, muxer->Run(0));
  // Builds a sample from an allocator buffer spanning 40 ms from start. The sample is released
  // when the returned pointer dies at the end of the Receive statement, so only one of the two
  // buffers is held at a time.
  auto sample = [&](const uint8_t* data, size_t bytes, REFERENCE_TIME start) {
    IMediaSample* s = nullptr;
    EXPECT_EQ(S_OK, allocator->GetBuffer(&s, nullptr, nullptr, 0));
    ComPtr<IMediaSample> owned = ComPtr<IMediaSample>::Adopt(s);
    BYTE* buffer = nullptr;
    owned->GetPointer(&buffer);
    std::copy(data, data + bytes, buffer);
    owned->SetActualDataLength(static_cast<LONG>(bytes));
    REFERENCE_TIME stop = start + 400000;
    owned->SetTime(&start, &stop);
    return owned;
  };
  // The length given is frames[0].size() for each frame; start times are 0, 40 and 80 ms.
  for (int n = 0; n < kMuxed; ++n)
    ASSERT_EQ(S_OK, video->Receive(sample(frames[static_cast<size_t>(n)].data(), frames[0].size(), n * 400000LL).get()));
  // The video ends before any audio arrives, which is the order the muxer must survive.
  ASSERT_EQ(S_OK, Pin(muxer.get(), PINDIR_INPUT, 0)->EndOfStream());
  LONG records = -1, ends = -1;
  record->GetRecordCount(&records);
  EXPECT_EQ(0, records) << "no frame had its audio yet";
  // Audio of 40 ms a sample, with no end of its stream, until the frames are out (libavformat
  // takes it in pieces, so a frame may want a little of the next one's).
  const std::vector<uint8_t> silence(48000 / 25 * 4, 0);
  int n = 0;
  // Sends at most five pieces of audio, two beyond the three frames, stopping as soon as all three
  // records are out.
  for (; n < kMuxed + 2 && records < kMuxed; ++n) {
    EXPECT_EQ(S_OK, audio->Receive(sample(silence.data(), silence.size(), n * 400000LL).get())) << n;
    record->GetRecordCount(&records);
  }
  record->GetEndOfStreamCount(&ends);
  EXPECT_EQ(kMuxed, records);
  // The video's end of stream is passed on once, after the last frame.
  EXPECT_EQ(1, ends);
  // The muxer is done: audio beyond the video is refused.
  EXPECT_EQ(S_FALSE, audio->Receive(sample(silence.data(), silence.size(), n * 400000LL).get()));
  // The muxer stops, then the sink, and the allocator is decommitted after both have stopped.
  muxer->Stop();
  sink->Stop();
  allocator->Decommit();
}

TEST(DvEncoder, TakesExactlyTheDvSizesOfItsFormat) {
  ComScope com;
  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.putVoid()));
  const struct {
    LONG width, height;
    int format;  // the format set first, 0 for none
    bool taken;
  } kCases[] = {
      {720, 576, 0, true},  {360, 288, 0, true},  {180, 144, 0, true},  {90, 72, 0, true},
      {720, 480, 0, true},  {90, 60, 0, true},    {320, 240, 0, false}, {720, 578, 0, false},
      {720, 480, DVENCODERVIDEOFORMAT_PAL, false}, {360, 288, DVENCODERVIDEOFORMAT_NTSC, false},
      {360, 240, DVENCODERVIDEOFORMAT_NTSC, true},
  };
  // Without a preset format, a height that divides by 72 is taken as PAL and any other accepted
  // one as NTSC. 576, 288, 144 and 72 divide by 72, while 480 leaves 48 and 60 leaves 60. With a
  // preset format, only sizes of that format are taken, so 720x480 is refused after PAL and
  // 360x288 after NTSC.
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " format " + std::to_string(c.format));
    ComPtr<IBaseFilter> source, encoder;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TestSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, source.putVoid()));
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DVVideoEnc, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, encoder.putVoid()));
    ComPtr<ITestSource> config;
    source->QueryInterface(IID_ITestSource, config.putVoid());
    config->SetVideo(c.width, c.height, 2, 400000, 24);
    ASSERT_TRUE(SUCCEEDED(graph->AddFilter(source.get(), nullptr)));
    ASSERT_TRUE(SUCCEEDED(graph->AddFilter(encoder.get(), nullptr)));
    ComPtr<IDVEnc> dv;
    ASSERT_EQ(S_OK, encoder->QueryInterface(IID_IDVEnc, dv.putVoid()));
    if (c.format) {
      // The format is set before any connection. The resolution passed here does not keep NTSC
      // 360x240 from being taken.
      ASSERT_EQ(S_OK, dv->put_IFormatResolution(c.format, DVENCODERFORMAT_DVSD, DVENCODERRESOLUTION_720x480, FALSE,
                                                nullptr));
    }
    ComPtr<IPin> out = platformtest::Pin(source.get(), PINDIR_OUTPUT);
    ComPtr<IPin> in = platformtest::Pin(encoder.get(), PINDIR_INPUT);
    AM_MEDIA_TYPE* type = nullptr;
    ComPtr<IEnumMediaTypes> types;
    // Only the first type the source's output lists is tried. It is allocated by the enumerator
    // and freed with DeleteMediaType after the attempt.
    out->EnumMediaTypes(types.put());
    ULONG n = 0;
    ASSERT_EQ(S_OK, types->Next(1, &type, &n));
    // A size of another kind is refused at the connection with a code that says so.
    const HRESULT hr = graph->ConnectDirect(out.get(), in.get(), type);
    DeleteMediaType(type);
    if (c.taken) {
      EXPECT_EQ(S_OK, hr);
      int format = 0, dvFormat = 0, resolution = 0;
      EXPECT_EQ(S_OK, dv->get_IFormatResolution(&format, &dvFormat, &resolution, FALSE, nullptr));
      EXPECT_EQ(c.height % 72 == 0 ? DVENCODERVIDEOFORMAT_PAL : DVENCODERVIDEOFORMAT_NTSC, format);
      EXPECT_EQ(DVENCODERFORMAT_DVSD, dvFormat);
      // A connected picture keeps its format.
      const int other = format == DVENCODERVIDEOFORMAT_PAL ? DVENCODERVIDEOFORMAT_NTSC : DVENCODERVIDEOFORMAT_PAL;
      // The resolution read back is passed unchanged, so only the format differs from what is set.
      EXPECT_EQ(VFW_E_ALREADY_CONNECTED, dv->put_IFormatResolution(other, dvFormat, resolution, FALSE, nullptr));
    } else {
      EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, hr);
      // ErrorText gives a message for the refusal code.
      EXPECT_FALSE(ErrorText(hr).empty());
    }
    // The one graph is reused across cases, so both filters are removed before the next case.
    graph->RemoveFilter(source.get());
    graph->RemoveFilter(encoder.get());
  }
  ComPtr<IBaseFilter> encoder;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DVVideoEnc, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, encoder.putVoid()));
  ComPtr<IDVEnc> dv;
  encoder->QueryInterface(IID_IDVEnc, dv.putVoid());
  // Each call below changes one argument to a value the encoder refuses: the video format, DVHD as
  // the DV format, then the resolution.
  EXPECT_EQ(E_INVALIDARG, dv->put_IFormatResolution(1999, DVENCODERFORMAT_DVSD, DVENCODERRESOLUTION_720x480, FALSE, nullptr));
  EXPECT_EQ(E_INVALIDARG, dv->put_IFormatResolution(DVENCODERVIDEOFORMAT_PAL, DVENCODERFORMAT_DVHD, DVENCODERRESOLUTION_720x480, FALSE, nullptr));
  EXPECT_EQ(E_INVALIDARG, dv->put_IFormatResolution(DVENCODERVIDEOFORMAT_PAL, DVENCODERFORMAT_DVSD, 2016, FALSE, nullptr));
}

}  // namespace
}  // namespace filtertest
