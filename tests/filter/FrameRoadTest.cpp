// The road of the stream through the real filter: every frame out once, in order, with the
// times it came in with; the end of the stream, stopping, wrong output sizes, the quality
// the engine runs at, samples without times or with a new type, and failures of the engine,
// which fail the run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CSample.h"
#include "EventWitness.h"
#include "FillModeFilter.h"
#include "FilterTestSupport.h"
#include "StubFilter.h"
#include "iStabilizer.h"
#include "iVectorUC.h"
#include "iXRGBWIN.h"

using namespace filtertest;

namespace {

class FrameRoad : public testing::Test {
protected:
  platformtest::ComScope m_com;
};

/// The sink's checksums of the frames the engine alone gives for the test source's frames.
std::vector<DWORD> EngineAlone(int quality, LONG width, LONG height, LONG frames, int length) {
  iVectorUC lengths(4, static_cast<unsigned char>(length));
  Korvane::iStabilizer engine(lengths, 0, 1, 0, 0, 0, 0, 0, 0, quality);
  VisibilityWindow window;
  window.width = width;
  window.height = height;
  engine.setVisibilityWindow(window);
  const LONG bytes = BitmapBytes(width, height);
  BITMAPINFOHEADER header{};
  header.biWidth = width;
  header.biHeight = height;
  header.biBitCount = 24;
  std::vector<BYTE> in(static_cast<size_t>(bytes)), out(static_cast<size_t>(bytes));
  CSample inView(&header, in.data());
  iXRGBWIN frame(height, width, iClear::Yes), stabilized;
  std::vector<DWORD> sums;
  auto take = [&] {
    stabilized.ToBGR(out.data(), 0);
    sums.push_back(TestChecksum(out.data(), bytes));
  };
  for (LONG n = 0; n < frames; ++n) {
    for (LONG i = 0; i < bytes; ++i) in[static_cast<size_t>(i)] = TestPixel(n, i);
    frame.ConvertFormatFrom(inView);
    engine.putNextImage(frame);
    if (engine.getNextImage(stabilized)) take();
  }
  engine.setLastImage();
  while (engine.getNextImage(stabilized)) take();
  return sums;
}

}  // namespace

TEST_F(FrameRoad, DeliversEveryFrameOnceInOrderWithItsTimes) {
  // More frames than the engine holds, and fewer (all of them leave at the end of stream).
  for (LONG frames : {30, 5}) {
    FilterGraph g;
    g.Create();
    ASSERT_EQ(S_OK, g.sourceControl->SetVideo(33, 20, frames, kFrameTime, 24));
    g.Connect();
    EXPECT_EQ(kReadyForProcessing, g.filter.State());
    EXPECT_EQ(EC_COMPLETE, g.RunToEnd());
    ASSERT_EQ(frames, g.Records());
    for (LONG k = 0; k < frames; ++k) {
      const TestSampleRecord r = g.Record(k);
      EXPECT_TRUE(r.timeValid && r.stopValid) << k;
      EXPECT_EQ(k * kFrameTime, r.start) << k;
      EXPECT_EQ((k + 1) * kFrameTime, r.stop) << k;
      EXPECT_EQ(BitmapBytes(33, 20), r.length) << k;
      EXPECT_TRUE(r.sync) << k;
    }
    EXPECT_EQ(1, g.EndsOfStream());
    EXPECT_EQ(kProcessingComplete, g.filter.State());
    EXPECT_EQ(frames, g.filter.Received());
    EXPECT_EQ(frames, g.filter.Delivered());
    EXPECT_EQ(0, g.filter.Warning()) << g.filter.WarningText();
    int x = -1, y = -1, w = -1, h = -1;
    ASSERT_EQ(S_OK, g.filter.processing->GetVisibilityWindow(&x, &y, &w, &h));
    EXPECT_TRUE(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= 33 && y + h <= 20)
        << x << " " << y << " " << w << " " << h;
    EXPECT_EQ(S_OK, g.control->Stop());
    EXPECT_EQ(kProcessingComplete, g.filter.State());
  }
}

TEST_F(FrameRoad, EndOfStreamBeforeAnyFrame) {
  FilterGraph g;
  g.Create();
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(32, 16, 0, kFrameTime, 24));
  g.Connect();
  EXPECT_EQ(EC_COMPLETE, g.RunToEnd());
  EXPECT_EQ(0, g.Records());
  EXPECT_EQ(1, g.EndsOfStream());
  EXPECT_EQ(kProcessingComplete, g.filter.State());
  EXPECT_EQ(112, g.filter.Warning());
  EXPECT_EQ("End of Stream received before any frames were processed", g.filter.WarningText());
  EXPECT_EQ(S_OK, g.control->Stop());

  // A later run that ends before its first frame: the last run's engine is not drained again
  // and this run is reported as empty.
  FilterGraph fed;
  fed.Create();
  Feeder feed;
  feed.Start(fed, 24, 16);
  for (LONG n = 0; n < 6; ++n) ASSERT_EQ(S_OK, feed.Push(n));
  ASSERT_EQ(S_OK, feed.EndOfStream());
  ASSERT_EQ(6, fed.Records());
  EXPECT_EQ(0, fed.filter.Warning());
  ASSERT_EQ(S_OK, fed.sink->Stop());
  ASSERT_EQ(S_OK, fed.filter.base->Stop());
  ASSERT_EQ(S_OK, fed.sink->Run(0));
  ASSERT_EQ(S_OK, fed.filter.base->Run(0));
  EXPECT_EQ(S_OK, feed.EndOfStream());
  EXPECT_EQ(2, fed.EndsOfStream());
  EXPECT_EQ(6, fed.Records());
  EXPECT_EQ(kProcessingComplete, fed.filter.State());
  EXPECT_EQ(112, fed.filter.Warning());
}

TEST_F(FrameRoad, StopWhileFramesAreHeldThrowsThemAwayAndTheNextRunStartsClean) {
  FilterGraph g;
  g.Create();
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(32, 24, 30, kFrameTime, 24));
  ASSERT_EQ(S_OK, g.filter.params->SetFilterLengths(2, 2, 2, 2));
  g.Connect();
  // The sink keeps what it gets, so the filter's one output buffer is gone after the first
  // frame and the engine holds the frames behind it.
  ASSERT_EQ(S_OK, g.sinkRecord->SetHoldSamples(TRUE));
  ASSERT_EQ(S_OK, g.control->Run());
  const LONG lookAhead = ModuleLookAhead(32, 24);
  ASSERT_TRUE(WaitUntil([&] { return g.filter.Delivered() == 1 && g.filter.Received() == 5 + lookAhead; }));
  EXPECT_EQ(kReadWritingImages, g.filter.State());
  REFERENCE_TIME start = -1, stop = -1;
  ASSERT_EQ(S_OK, g.filter.processing->GetOutputFrameTime(&start, &stop));
  EXPECT_EQ(1 * kFrameTime, start);
  EXPECT_EQ(2 * kFrameTime, stop);
  ASSERT_EQ(S_OK, g.control->Stop());
  EXPECT_EQ(kProcessingComplete, g.filter.State());
  EXPECT_EQ(111, g.filter.Warning());
  EXPECT_EQ("Processing stopped by user.", g.filter.WarningText());
  EXPECT_LE(g.Records(), 2);
  EXPECT_EQ(0, g.EndsOfStream());

  // A new run: a new engine, and no times left over from the frames thrown away.
  ASSERT_EQ(S_OK, g.sinkRecord->SetHoldSamples(FALSE));
  ASSERT_EQ(S_OK, g.sinkRecord->Clear());
  EXPECT_EQ(EC_COMPLETE, g.RunToEnd());
  ASSERT_EQ(30, g.Records());
  for (LONG k = 0; k < 30; ++k) EXPECT_EQ(k * kFrameTime, g.Record(k).start) << k;
  EXPECT_EQ(30, g.filter.Received());
  EXPECT_EQ(30, g.filter.Delivered());
  EXPECT_EQ(0, g.filter.Warning());
  EXPECT_EQ(S_OK, g.control->Stop());
}

TEST_F(FrameRoad, WrongOutputSizeDeliversNothingAndStillEndsTheStream) {
  FilterGraph g;
  g.Create();
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(40, 30, 12, kFrameTime, 24));
  ASSERT_EQ(S_OK, g.filter.params->SetFilterLengths(2, 2, 2, 2));
  ASSERT_EQ(S_OK, g.ConnectInput());
  // The downstream pin insists on another size; the filter's type check lets it through.
  const CMediaType other = Rgb24Type(20, 30);
  ASSERT_EQ(S_OK, g.ConnectOutput(&other));
  EXPECT_EQ(EC_COMPLETE, g.RunToEnd());
  EXPECT_EQ(0, g.Records());
  EXPECT_EQ(1, g.EndsOfStream());
  EXPECT_EQ(100, g.filter.Warning());
  EXPECT_EQ("Filter graph contains illegal data; Please reconstruct graph from scratch.",
            g.filter.WarningText());
  EXPECT_EQ(12, g.filter.Received());
  EXPECT_EQ(0, g.filter.Delivered());
  EXPECT_EQ(kProcessingComplete, g.filter.State());
  EXPECT_EQ(S_OK, g.control->Stop());
}

TEST_F(FrameRoad, InterpolationModeSelectsTheEngineQuality) {
  constexpr LONG kWidth = 48, kHeight = 32, kFrames = 14;
  constexpr int kLength = 3;
  // Modes 3 to 6 run as given, every other one (1, 2 and the default 7) as 7.
  struct Case {
    int mode;
    int quality;
  };
  const Case cases[] = {{0, 7}, {1, 7}, {2, 7}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
  const std::vector<DWORD> seven = EngineAlone(7, kWidth, kHeight, kFrames, kLength);
  ASSERT_NE(seven, EngineAlone(3, kWidth, kHeight, kFrames, kLength))
      << "the frames do not tell the modes apart";
  for (const Case& c : cases) {
    FilterGraph g;
    g.Create();
    ASSERT_EQ(S_OK, g.sourceControl->SetVideo(kWidth, kHeight, kFrames, kFrameTime, 24));
    ASSERT_EQ(S_OK, g.filter.params->SetFilterLengths(kLength, kLength, kLength, kLength));
    if (c.mode != 0) {
      ASSERT_EQ(S_OK, g.filter.params->SetInterpolationMode(c.mode));
    }
    g.Connect();
    EXPECT_EQ(EC_COMPLETE, g.RunToEnd());
    std::vector<DWORD> sums;
    for (LONG k = 0; k < g.Records(); ++k) sums.push_back(g.Record(k).checksum);
    EXPECT_EQ(c.quality == 7 ? seven : EngineAlone(c.quality, kWidth, kHeight, kFrames, kLength), sums)
        << "mode " << c.mode;
    EXPECT_EQ(S_OK, g.control->Stop());
  }
}

TEST_F(FrameRoad, EngineCreationFailureFailsTheRunEndsTheStreamAndRefusesTheRest) {
  FilterGraph g;
  g.Create(CStubFilter::Make(EngineFailure::AtCreation));
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(32, 24, 10, kFrameTime, 24));
  g.Connect();
  // The failure reaches the graph before the sink's end of stream could complete the run.
  EXPECT_EQ(EC_ERRORABORT, g.RunToFailure());
  EXPECT_EQ(std::vector<HRESULT>{E_FAIL}, g.AbortResults());
  EXPECT_EQ(0, g.Records());
  EXPECT_EQ(1, g.EndsOfStream());
  EXPECT_EQ(kProcessingComplete, g.filter.State());
  EXPECT_EQ(120, g.filter.Warning());
  EXPECT_NE(std::string::npos,
            g.filter.WarningText().find("zooming up together with cropping makes no sense"))
      << g.filter.WarningText();
  // The failed sample is not counted; the next one is refused, which stops the source.
  EXPECT_EQ(0, g.filter.Received());
  EXPECT_EQ(S_OK, g.control->Stop());
  LONG sent = -1;
  g.sourceControl->GetFramesSent(&sent);
  EXPECT_LE(sent, 2);

  // Fed one by one: the refusal itself, and no second end of stream.
  FilterGraph fed;
  fed.Create(CStubFilter::Make(EngineFailure::AtCreation));
  Feeder feed;
  feed.Start(fed, 24, 16);
  EXPECT_EQ(S_OK, feed.Push(0));
  EXPECT_EQ(120, fed.filter.Warning());
  EXPECT_EQ(1, fed.EndsOfStream());
  EXPECT_EQ(S_FALSE, feed.Push(1));
  EXPECT_EQ(S_OK, feed.EndOfStream());
  EXPECT_EQ(1, fed.EndsOfStream());
  EXPECT_EQ(0, fed.filter.Received());
}

TEST_F(FrameRoad, FramesTooLargeForTheMemoryFailTheRunWithTheirSizes) {
  FilterGraph g;
  g.Create(CStubFilter::Make(EngineFailure::OutOfMemory));
  // 320x240 needs far more than the 1 MB the engine is told of.
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(320, 240, 10, kFrameTime, 24));
  g.Connect();
  EXPECT_EQ(EC_ERRORABORT, g.RunToFailure());
  EXPECT_EQ(std::vector<HRESULT>{E_OUTOFMEMORY}, g.AbortResults());
  EXPECT_EQ(0, g.Records());
  EXPECT_EQ(1, g.EndsOfStream());
  EXPECT_EQ(120, g.filter.Warning());
  const std::string text = g.filter.WarningText();
  EXPECT_NE(std::string::npos, text.find("frames of 320x240 pixels need about")) << text;
  EXPECT_NE(std::string::npos, text.find("but only 1 MB are available")) << text;
  EXPECT_EQ(0, g.filter.Received());
  EXPECT_EQ(S_OK, g.control->Stop());
}

TEST_F(FrameRoad, EngineFailureWhileReceivingFailsTheRunAndEndsTheStreamOnce) {
  FilterGraph g;
  g.Create(CStubFilter::Make(EngineFailure::WhileReceiving));
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(32, 24, 20, kFrameTime, 24));
  ASSERT_EQ(S_OK, g.filter.params->SetFilterLengths(2, 2, 2, 2));
  g.Connect();
  EXPECT_EQ(EC_ERRORABORT, g.RunToFailure());
  EXPECT_EQ(std::vector<HRESULT>{E_FAIL}, g.AbortResults());
  EXPECT_EQ(1, g.EndsOfStream());
  EXPECT_EQ(kProcessingComplete, g.filter.State());
  EXPECT_EQ(120, g.filter.Warning());
  EXPECT_NE(std::string::npos, g.filter.WarningText().find("filling for fields not implemented yet"))
      << g.filter.WarningText();
  // What left before the failure stays; the sample after it is refused, which stops the
  // source.
  const LONG received = g.filter.Received();
  EXPECT_GT(received, 3);
  EXPECT_LT(g.Records(), received);
  EXPECT_EQ(S_OK, g.control->Stop());
  LONG sent = -1;
  g.sourceControl->GetFramesSent(&sent);
  EXPECT_LE(sent, received + 1);

  // Fed one by one: the sample that fails, the refusal after it, one end of stream.
  FilterGraph fed;
  fed.Create(CStubFilter::Make(EngineFailure::WhileReceiving));
  Feeder feed;
  feed.Start(fed, 24, 16);
  LONG n = 0;
  while (n < 20 && fed.filter.Warning() != 120) ASSERT_EQ(S_OK, feed.Push(n++));
  EXPECT_EQ(120, fed.filter.Warning());
  EXPECT_EQ(n, fed.filter.Received());
  EXPECT_EQ(1, fed.EndsOfStream());
  EXPECT_EQ(S_FALSE, feed.Push(n));
  EXPECT_EQ(S_OK, feed.EndOfStream());
  EXPECT_EQ(1, fed.EndsOfStream());
  EXPECT_EQ(n, fed.filter.Received());
  EXPECT_EQ(std::vector<HRESULT>{E_FAIL}, fed.AbortResults());
}

TEST_F(FrameRoad, EngineFailureWhileDrainingFailsTheRun) {
  // Three frames: none has left when the stream ends, and the first the drain asks for fails.
  FilterGraph g;
  g.Create(CStubFilter::Make(EngineFailure::WhileReceiving));
  Feeder feed;
  feed.Start(g, 24, 16);
  for (LONG n = 0; n < 3; ++n) ASSERT_EQ(S_OK, feed.Push(n));
  ASSERT_EQ(0, g.filter.Warning());
  ASSERT_EQ(0, g.Records());
  {
    EventWitness witness(g);
    EXPECT_EQ(S_OK, feed.EndOfStream());
    ASSERT_EQ(1u, witness.Events().size());
    EXPECT_EQ(EC_ERRORABORT, witness.Events()[0].code);
    EXPECT_EQ(E_FAIL, witness.Events()[0].result);
    EXPECT_EQ(120, witness.Events()[0].warning);
    EXPECT_EQ(0, witness.Events()[0].endsOfStream);
  }
  EXPECT_EQ(1, g.EndsOfStream());
  EXPECT_EQ(120, g.filter.Warning());
  EXPECT_NE(std::string::npos, g.filter.WarningText().find("filling for fields not implemented yet"))
      << g.filter.WarningText();
  EXPECT_EQ(kProcessingComplete, g.filter.State());
}

TEST_F(FrameRoad, EveryFailureThatEndsTheStreamIsRecordedThenRaisedThenTheStreamEnds) {
  // Each failure fed sample by sample to a filter that reports to a witness: when the abort
  // event arrives, the warning is already there and the end of stream has not yet left.
  struct Case {
    const char* what;
    ComPtr<IBaseFilter> (*make)();
    LONG width;
    /// Pushes samples until the failure; the samples the filter took.
    LONG (*fail)(Feeder& feed, FilterGraph& g);
    HRESULT result;
    int warning;
    const char* text;
  };
  auto pushUntilWarning = [](Feeder& feed, FilterGraph& g) {
    LONG n = 0;
    while (n < 20 && g.filter.Warning() == 0) EXPECT_TRUE(SUCCEEDED(feed.Push(n++)));
    return n;
  };
  const Case cases[] = {
      {"engine creation", [] { return CStubFilter::Make(EngineFailure::AtCreation); }, 24, pushUntilWarning,
       E_FAIL, 120, "zooming up together with cropping makes no sense"},
      {"engine while receiving", [] { return CStubFilter::Make(EngineFailure::WhileReceiving); }, 24,
       pushUntilWarning, E_FAIL, 120, "filling for fields not implemented yet"},
      {"odd frame size on the fill road", [] { return CFillModeFilter::Make(); }, 25, pushUntilWarning,
       E_FAIL, 120, "nv,nh must be even"},
      {"short sample", [] { return ComPtr<IBaseFilter>(); }, 24,
       [](Feeder& feed, FilterGraph&) {
         EXPECT_EQ(S_OK, feed.Push(0));
         EXPECT_EQ(S_OK, feed.Receive(feed.Sample(1, true, 100).get()));
         return LONG{2};
       },
       E_FAIL, 120, "sample of 100 bytes is shorter than its frame"},
      {"new media type", [] { return ComPtr<IBaseFilter>(); }, 24,
       [](Feeder& feed, FilterGraph&) {
         EXPECT_EQ(S_OK, feed.Push(0));
         ComPtr<IMediaSample> changed = feed.Sample(1);
         CMediaType other = Rgb24Type(12, 16);
         EXPECT_EQ(S_OK, changed->SetMediaType(&other));
         EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, feed.Receive(changed.get()));
         return LONG{2};
       },
       VFW_E_TYPE_NOT_ACCEPTED, 102, "Media type changed during processing; the sample was refused."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilterGraph g;
    g.Create(c.make());
    Feeder feed;
    feed.Start(g, c.width, 16);
    std::vector<EventWitness::Seen> seen;
    {
      EventWitness witness(g);
      c.fail(feed, g);
      seen = witness.Events();
    }
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(EC_ERRORABORT, seen[0].code);
    EXPECT_EQ(c.result, seen[0].result);
    EXPECT_EQ(c.warning, seen[0].warning);
    EXPECT_EQ(0, seen[0].endsOfStream);
    EXPECT_EQ(1, g.EndsOfStream());
    EXPECT_EQ(c.warning, g.filter.Warning());
    EXPECT_NE(std::string::npos, g.filter.WarningText().find(c.text)) << g.filter.WarningText();
    EXPECT_EQ(kProcessingComplete, g.filter.State());
    // The rest of the run is refused, with no second event.
    EXPECT_EQ(S_OK, feed.EndOfStream());
    EXPECT_EQ(1, g.EndsOfStream());
    EXPECT_TRUE(g.AbortResults().empty());
  }
}

TEST_F(FrameRoad, FedSamplesLeaveOneAtATimeWithTheirOwnTimesOrNone) {
  FilterGraph g;
  g.Create();
  Feeder feed;
  feed.Start(g, 24, 16);
  // Lengths 2: the first frame leaves with the fourth sample (later by the look-ahead), then
  // one per sample.
  const LONG lookAhead = ModuleLookAhead(24, 16);
  const LONG fed = 8 + lookAhead;
  const LONG firstOut = 3 + lookAhead;
  for (LONG n = 0; n < fed; ++n) {
    ASSERT_EQ(S_OK, feed.Push(n, n % 3 != 1));
    EXPECT_EQ(n < firstOut ? 0 : n - firstOut + 1, g.Records()) << n;
    EXPECT_EQ(n < firstOut ? kReadingImages : kReadWritingImages, g.filter.State());
  }
  REFERENCE_TIME start = -1, stop = -1;
  // Frames 0 to 4 have left; frame 5 (a timed one) heads the queue.
  ASSERT_EQ(S_OK, g.filter.processing->GetOutputFrameTime(&start, &stop));
  EXPECT_EQ(5 * kFrameTime, start);
  ASSERT_EQ(S_OK, feed.EndOfStream());
  ASSERT_EQ(fed, g.Records());
  EXPECT_EQ(1, g.EndsOfStream());
  for (LONG k = 0; k < fed; ++k) {
    const TestSampleRecord r = g.Record(k);
    EXPECT_EQ(k % 3 != 1, r.timeValid != FALSE) << k;
    if (r.timeValid) {
      EXPECT_EQ(k * kFrameTime, r.start) << k;
      EXPECT_EQ((k + 1) * kFrameTime, r.stop) << k;
    }
    EXPECT_EQ(BitmapBytes(24, 16), r.length) << k;
    EXPECT_TRUE(r.sync) << k;
  }
  // After the end of stream nothing more is taken in this run.
  EXPECT_EQ(S_FALSE, feed.Push(fed));
  EXPECT_EQ(S_OK, feed.EndOfStream());
  EXPECT_EQ(1, g.EndsOfStream());
  EXPECT_EQ(fed, g.filter.Received());
}

TEST_F(FrameRoad, SampleWithANewMediaTypeIsRefusedAndTheHeldFramesStillLeave) {
  FilterGraph g;
  g.Create();
  Feeder feed;
  feed.Start(g, 24, 16);
  for (LONG n = 0; n < 3; ++n) ASSERT_EQ(S_OK, feed.Push(n));
  ComPtr<IMediaSample> changed = feed.Sample(3);
  CMediaType other = Rgb24Type(12, 16);
  ASSERT_EQ(S_OK, changed->SetMediaType(&other));
  EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, feed.Receive(changed.get()));
  EXPECT_EQ(102, g.filter.Warning());
  EXPECT_EQ(std::vector<HRESULT>{VFW_E_TYPE_NOT_ACCEPTED}, g.AbortResults());
  EXPECT_EQ(3, g.Records());
  EXPECT_EQ(1, g.EndsOfStream());
  EXPECT_EQ(S_FALSE, feed.Push(4));
  EXPECT_EQ(3, g.filter.Received());
}

TEST_F(FrameRoad, ShortSampleIsRefusedBeforeItIsRead) {
  FilterGraph g;
  g.Create();
  Feeder feed;
  feed.Start(g, 24, 16);
  ASSERT_EQ(S_OK, feed.Push(0));
  ComPtr<IMediaSample> shortSample = feed.Sample(1, true, 100);
  EXPECT_EQ(S_OK, feed.Receive(shortSample.get()));
  EXPECT_EQ(120, g.filter.Warning());
  EXPECT_EQ(std::vector<HRESULT>{E_FAIL}, g.AbortResults());
  EXPECT_NE(std::string::npos,
            g.filter.WarningText().find("sample of 100 bytes is shorter than its frame of 1152 bytes"))
      << g.filter.WarningText();
  // The frame already in the engine still leaves; the stream is over.
  EXPECT_EQ(1, g.Records());
  EXPECT_EQ(1, g.EndsOfStream());
  EXPECT_EQ(kProcessingComplete, g.filter.State());
}

TEST_F(FrameRoad, SampleOfAnotherStreamPassesThroughUncounted) {
  FilterGraph g;
  g.Create();
  Feeder feed;
  feed.Start(g, 24, 16);
  ComPtr<IMediaSample> control = feed.Sample(0, true, 17);
  ComPtr<IMediaSample2> control2;
  ASSERT_EQ(S_OK, control->QueryInterface(IID_IMediaSample2, control2.putVoid()));
  AM_SAMPLE2_PROPERTIES props{};
  ASSERT_EQ(S_OK, control2->GetProperties(sizeof props, reinterpret_cast<BYTE*>(&props)));
  props.dwStreamId = AM_STREAM_CONTROL;
  ASSERT_EQ(S_OK, control2->SetProperties(sizeof props, reinterpret_cast<const BYTE*>(&props)));
  EXPECT_EQ(S_OK, feed.Receive(control.get()));
  ASSERT_EQ(1, g.Records());
  EXPECT_EQ(17, g.Record(0).length);
  EXPECT_EQ(0, g.filter.Received());
  EXPECT_EQ(kReadyForProcessing, g.filter.State());
  REFERENCE_TIME start = -7, stop = -7;
  EXPECT_EQ(S_OK, g.filter.processing->GetOutputFrameTime(&start, &stop));
  EXPECT_EQ(-7, start);
  EXPECT_EQ(-7, stop);
}

TEST_F(FrameRoad, FailingDeliveryGivesWarning101WithTheSystemText) {
  FilterGraph g;
  g.Create();
  Feeder feed;
  feed.Start(g, 24, 16);
  const LONG lookAhead = ModuleLookAhead(24, 16);
  for (LONG n = 0; n < 3 + lookAhead; ++n) ASSERT_EQ(S_OK, feed.Push(n));
  // A stopped sink refuses the first frame, which the next sample releases (its allocator,
  // which stopping decommits, is committed again so that the filter gets its buffer).
  ASSERT_NO_FATAL_FAILURE(g.StopSinkKeepingItsBuffers());
  const HRESULT hr = feed.Push(3 + lookAhead);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(101, g.filter.Warning());
  char text[240] = {};
  AMGetErrorTextA(hr, text, sizeof text);
  EXPECT_EQ(text, g.filter.WarningText());
  EXPECT_FALSE(g.filter.WarningText().empty());
  EXPECT_EQ(0, g.filter.Delivered());
}

TEST_F(FrameRoad, WithoutOutputBuffersASampleCountsOnceAndTheEndOfStreamStillGoesOn) {
  FilterGraph g;
  g.Create();
  Feeder feed;
  feed.Start(g, 24, 16);
  for (LONG n = 0; n < 3; ++n) {
    ASSERT_EQ(S_OK, feed.Push(n));
  }
  // The output allocator gives nothing once it is decommitted.
  ComPtr<IMemInputPin> sinkInput;
  ASSERT_EQ(S_OK, Pin(g.sink.get(), PINDIR_INPUT)->QueryInterface(IID_IMemInputPin, sinkInput.putVoid()));
  ComPtr<IMemAllocator> allocator;
  ASSERT_EQ(S_OK, sinkInput->GetAllocator(allocator.put()));
  ASSERT_EQ(S_OK, allocator->Decommit());
  EXPECT_EQ(E_POINTER, feed.Push(3));
  EXPECT_EQ(4, g.filter.Received());
  // The drain cannot get a buffer for the frames the engine holds: the failure is returned,
  // but the end of stream is passed on all the same.
  EXPECT_EQ(VFW_E_NOT_COMMITTED, feed.EndOfStream());
  EXPECT_EQ(1, g.EndsOfStream());
  EXPECT_EQ(0, g.Records());
  EXPECT_EQ(kProcessingComplete, g.filter.State());
  EXPECT_EQ(S_FALSE, feed.Push(4));
}

TEST_F(FrameRoad, GettersPolledFromOtherThreadsWhileStreaming) {
  // The application polls the output frame time every 500 ms from its processing thread and a
  // page reads the state, counters and texts, while the streaming thread runs the filter.
  FilterGraph g;
  g.Create();
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(40, 30, 40, kFrameTime, 24));
  ASSERT_EQ(S_OK, g.filter.params->SetFilterLengths(5, 5, 5, 5));
  g.Connect();
  ASSERT_EQ(S_OK, g.control->Run());
  REFERENCE_TIME lastStart = -1;
  int lastReceived = 0;
  LONG code = 0;
  do {
    REFERENCE_TIME start = -1, stop = -1;
    ASSERT_EQ(S_OK, g.filter.processing->GetOutputFrameTime(&start, &stop));
    if (start >= 0) {
      EXPECT_GE(start, lastStart);
      EXPECT_EQ(0, start % kFrameTime);
      EXPECT_EQ(start + kFrameTime, stop);
      lastStart = start;
    }
    const int received = g.filter.Received();
    EXPECT_GE(received, lastReceived);
    lastReceived = received;
    EXPECT_LE(g.filter.Delivered(), received);
    const int state = g.filter.State();
    EXPECT_TRUE(state == kReadyForProcessing || (state >= kReadingImages && state <= kProcessingComplete))
        << state;
    g.filter.WarningText();
    g.filter.params->SetFieldMode(0);  // the value held: refused or a no-op, never a change
    int x, y, w, h;
    g.filter.processing->GetVisibilityWindow(&x, &y, &w, &h);
  } while (g.events->WaitForCompletion(0, &code) != S_OK);
  EXPECT_EQ(EC_COMPLETE, code);
  EXPECT_EQ(40, g.Records());
  EXPECT_EQ(0, g.filter.Warning());
  EXPECT_EQ(S_OK, g.control->Stop());
}
