// Graphs of the test filters: runs to completion, state changes, events, stopping a
// blocked stream, intelligent connect, rendering, seeking, and bad input.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "PlatformTestSupport.h"

using namespace platformtest;

namespace {

// Frame duration in REFERENCE_TIME units of 100 ns: 400000 is 0.04 s. Six frames therefore last
// 2400000 units, the 0.24 s duration the render test expects.
constexpr REFERENCE_TIME kFrameTime = 400000;

// Fixture that counts the process's threads before each test and expects the same count after it.
// A streaming thread that outlives its graph fails the test that started it.
class GraphTest : public testing::Test {
 protected:
  void SetUp() override { m_threads = ThreadCount(); }
  // TearDown runs after TestBody's locals, the graph among them, have been destroyed, but before
  // m_com is. The count is taken while the fixture's scope is still open.
  void TearDown() override {
    // Every streaming thread is gone once the graph is.
    EXPECT_EQ(m_threads, ThreadCountSettled(m_threads));
  }
  // Lives from before SetUp until after TearDown, so it outlasts every graph made in the test
  // body.
  ComScope m_com;
  int m_threads = 0;
};

// Returns the event code WaitForCompletion reports. The call itself must succeed within the
// timeout (default 120 s), or the expectation fails and -1 is returned unless the call wrote a
// code.
LONG WaitFor(IMediaEvent* events, LONG timeoutMs = 120000) {
  LONG code = -1;
  EXPECT_EQ(S_OK, events->WaitForCompletion(timeoutMs, &code));
  return code;
}

}  // namespace

TEST_F(GraphTest, RunsToCompletionWithTimesFlagsAndOneEndOfStream) {
  TestGraph g;
  g.Create();
  // Arguments are width, height, frame count, frame time and bit depth. A 33-pixel, 24-bit row is
  // 99 bytes, padded to the next multiple of four, 100, so each 7-row frame is 700 bytes.
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(33, 7, 12, kFrameTime, 24));  // odd width: padded rows
  g.Connect();
  ASSERT_EQ(S_OK, g.control->Run());
  EXPECT_EQ(EC_COMPLETE, WaitFor(g.events.get()));
  ASSERT_EQ(12, g.Records());
  const LONG frameBytes = DibWidthBytes(33, 24) * 7;
  // Each frame k must carry start k*400000 and stop (k+1)*400000, be a sync point, and be flagged
  // as a discontinuity only when k is 0.
  for (LONG k = 0; k < 12; ++k) {
    const TestSampleRecord r = g.Record(k);
    EXPECT_TRUE(r.timeValid && r.stopValid);
    EXPECT_EQ(k * kFrameTime, r.start) << k;
    EXPECT_EQ((k + 1) * kFrameTime, r.stop) << k;
    EXPECT_TRUE(r.sync);
    EXPECT_EQ(k == 0, r.discontinuity != FALSE) << k;
    EXPECT_EQ(frameBytes, r.length);
    std::vector<BYTE> expected(static_cast<size_t>(frameBytes));
    // The expected bytes are rebuilt from TestPixel and compared by checksum, since the sink keeps
    // only a checksum of what it received.
    for (LONG i = 0; i < frameBytes; ++i) expected[static_cast<size_t>(i)] = TestPixel(k, i);
    EXPECT_EQ(TestChecksum(expected.data(), frameBytes), r.checksum) << k;
  }
  EXPECT_EQ(1, g.EndsOfStream());
  LONG code;
  LONG_PTR p1, p2;
  // Exactly one event is queued: the EC_COMPLETE already seen by WaitForCompletion. The next
  // GetEvent with a zero timeout returns E_ABORT because the queue is empty.
  ASSERT_EQ(S_OK, g.events->GetEvent(&code, &p1, &p2, 0));
  EXPECT_EQ(EC_COMPLETE, code);
  EXPECT_EQ(E_ABORT, g.events->GetEvent(&code, &p1, &p2, 0));
  EXPECT_EQ(S_OK, g.control->Stop());
}

TEST_F(GraphTest, RunPauseStopAndRunAgain) {
  TestGraph g;
  g.Create();
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(16, 16, 40, kFrameTime, 24));
  g.Connect();
  // Paused: the sink holds the first frame, nothing is rendered, the pause completes.
  HRESULT hr = g.control->Pause();
  // Pause may finish asynchronously, so S_FALSE is accepted here and GetState waits up to 5 s for
  // the transition.
  EXPECT_TRUE(hr == S_OK || hr == S_FALSE);
  OAFilterState state;
  EXPECT_EQ(S_OK, g.control->GetState(5000, &state));
  EXPECT_EQ(State_Paused, state);
  // While paused the sink records nothing; a sample is counted only once the graph runs.
  EXPECT_EQ(0, g.Records());
  ASSERT_EQ(S_OK, g.control->Run());
  EXPECT_EQ(EC_COMPLETE, WaitFor(g.events.get()));
  EXPECT_EQ(40, g.Records());
  EXPECT_EQ(S_OK, g.control->Stop());
  LONG code = 0;
  // A stopped graph has no run to complete, so even a zero-time wait returns VFW_E_WRONG_STATE
  // rather than a timeout.
  EXPECT_EQ(VFW_E_WRONG_STATE, g.events->WaitForCompletion(0, &code));
  // Run again: a new run from the first frame, one more end of stream.
  ASSERT_EQ(S_OK, g.control->Run());
  EXPECT_EQ(EC_COMPLETE, WaitFor(g.events.get()));
  // Records accumulate across runs: 40 from the first, 40 from the second. Index 40 is the second
  // run's first frame, so it starts again at 0 and is tagged run 2.
  ASSERT_EQ(80, g.Records());
  EXPECT_EQ(0, g.Record(40).start);
  EXPECT_EQ(2, g.Record(40).run);
  EXPECT_EQ(2, g.EndsOfStream());
  // Stop, pause and stop again without running.
  EXPECT_EQ(S_OK, g.control->Stop());
  // The result of this Pause is ignored; the check is only that stopping from a pause taken
  // straight after a stop succeeds and leaves State_Stopped.
  g.control->Pause();
  EXPECT_EQ(S_OK, g.control->Stop());
  EXPECT_EQ(S_OK, g.control->GetState(0, &state));
  EXPECT_EQ(State_Stopped, state);
}

TEST(GraphThreads, StateChangesWhileStreamingThreadsDeliver) {
  // The graph's thread changes every filter's state while the streaming thread already reads
  // it in each Receive (under ThreadSanitizer this is a check of the state's word; the
  // sanitizer's own thread would upset the fixture's thread count, hence no fixture).
  ComScope com;
  TestGraph g;
  g.Create();
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(16, 16, 300, kFrameTime, 24));
  g.Connect();
  ASSERT_EQ(S_OK, g.control->Run());
  // Five Pause/Run pairs while 300 frames stream. Every Run must succeed and the sink's count must
  // still be exactly 300 at completion.
  for (int i = 0; i < 5; ++i) {
    const HRESULT hr = g.control->Pause();
    EXPECT_TRUE(hr == S_OK || hr == S_FALSE);
    ASSERT_EQ(S_OK, g.control->Run());
  }
  EXPECT_EQ(EC_COMPLETE, WaitFor(g.events.get()));
  EXPECT_EQ(300, g.Records());
  EXPECT_EQ(S_OK, g.control->Stop());
}

TEST_F(GraphTest, ErrorAbortEndsTheWaitWithItsCode) {
  TestGraph g;
  g.Create();
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(16, 16, 20, kFrameTime, 24));
  // Asking the source to fail at frame 5 lets frames 0 to 4 through. The graph then ends with
  // EC_ERRORABORT, whose first parameter carries E_FAIL.
  ASSERT_EQ(S_OK, g.sourceControl->SetFailAt(5));
  g.Connect();
  ASSERT_EQ(S_OK, g.control->Run());
  EXPECT_EQ(EC_ERRORABORT, WaitFor(g.events.get()));
  EXPECT_EQ(5, g.Records());
  bool sawAbort = false;
  LONG code;
  LONG_PTR p1, p2;
  // Drains the queue, waiting up to 100 ms per event, and frees each event's parameters. The loop
  // ends at the first GetEvent that fails.
  while (g.events->GetEvent(&code, &p1, &p2, 100) == S_OK) {
    if (code == EC_ERRORABORT) {
      sawAbort = true;
      EXPECT_EQ(E_FAIL, static_cast<HRESULT>(p1));
    }
    EXPECT_EQ(S_OK, g.events->FreeEventParams(code, p1, p2));
  }
  EXPECT_TRUE(sawAbort);
  EXPECT_EQ(S_OK, g.control->Stop());
}

TEST_F(GraphTest, UserAbortEndsTheWaitAndEventsAfterAStopAreIgnored) {
  TestGraph g;
  g.Create();
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(16, 16, 100, kFrameTime, 24));
  ASSERT_EQ(S_OK, g.sinkRecord->SetHoldSamples(TRUE));  // the stream stalls: only the abort ends the run
  g.Connect();
  ComPtr<IMediaEventSink> sink;
  ASSERT_EQ(S_OK, g.graph->QueryInterface(IID_IMediaEventSink, sink.putVoid()));
  ASSERT_EQ(S_OK, g.control->Run());
  // The abort is posted through the graph's IMediaEventSink, because the held samples keep the
  // stream from ever completing on its own.
  ASSERT_EQ(S_OK, sink->Notify(EC_USERABORT, 0, 0));
  EXPECT_EQ(EC_USERABORT, WaitFor(g.events.get()));
  EXPECT_EQ(S_OK, g.control->Stop());
  // A late end of stream after the stop completes nothing.
  ASSERT_EQ(S_OK, sink->Notify(EC_COMPLETE, S_OK, 0));
  LONG code = 0;
  EXPECT_EQ(VFW_E_WRONG_STATE, g.events->WaitForCompletion(0, &code));
}

TEST_F(GraphTest, StopWhileTheSourceWaitsForABufferReturnsPromptly) {
  TestGraph g;
  g.Create();
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(64, 48, 1000, kFrameTime, 24));
  ASSERT_EQ(S_OK, g.sinkRecord->SetHoldSamples(TRUE));  // the pass-through's one buffer never comes back
  g.Connect();
  ASSERT_EQ(S_OK, g.control->Run());
  LONG sent = 0;
  // Polls the frames-sent count every 10 ms for up to 5 s. It stops once two polls in a row give
  // the same nonzero count, meaning the source is blocked waiting for a buffer.
  for (int i = 0; i < 500; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    LONG now = 0;
    g.sourceControl->GetFramesSent(&now);
    if (now == sent && now > 0) break;
    sent = now;
  }
  EXPECT_LT(sent, 1000);  // stuck in GetBuffer
  LONG code = 0;
  // E_ABORT here means the 50 ms wait timed out with no event, and the code is left 0.
  EXPECT_EQ(E_ABORT, g.events->WaitForCompletion(50, &code));
  EXPECT_EQ(0, code);
  const auto start = std::chrono::steady_clock::now();
  // The stop must free a source thread that is blocked inside GetBuffer. The timing check below
  // catches a stop that only returns after a long wait.
  EXPECT_EQ(S_OK, g.control->Stop());
  // A deadlock would hang here; anything under seconds is prompt.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(GraphTest, EveryRendererEndsOncePerRunBeforeTheGraphCompletes) {
  ComPtr<IGraphBuilder> graph = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
  ComPtr<IBaseFilter> source = Create<IBaseFilter>(CLSID_TestSource, IID_IBaseFilter);
  ComPtr<IBaseFilter> video = Create<IBaseFilter>(CLSID_TestSink, IID_IBaseFilter);
  ComPtr<IBaseFilter> audio = Create<IBaseFilter>(CLSID_TestSink, IID_IBaseFilter);
  ComPtr<ITestSource> config;
  ASSERT_EQ(S_OK, source->QueryInterface(IID_ITestSource, config.putVoid()));
  ASSERT_EQ(S_OK, config->SetVideo(16, 16, 5, kFrameTime, 24));
  ASSERT_EQ(S_OK, config->SetAudio(30, 200000));
  ASSERT_EQ(S_OK, graph->AddFilter(source.get(), u"Source"));
  EXPECT_EQ(S_OK, graph->AddFilter(video.get(), u"Sink"));
  // A second filter with a name already in use is still added; the success code
  // VFW_S_DUPLICATE_NAME reports the clash.
  EXPECT_EQ(VFW_S_DUPLICATE_NAME, graph->AddFilter(audio.get(), u"Sink"));
  // Output pin 0 of the source is connected to one sink and output pin 1 to the other, each
  // directly.
  ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source.get(), PINDIR_OUTPUT, 0).get(), Pin(video.get(), PINDIR_INPUT).get(), nullptr));
  ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source.get(), PINDIR_OUTPUT, 1).get(), Pin(audio.get(), PINDIR_INPUT).get(), nullptr));
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEventEx> events;
  graph->QueryInterface(IID_IMediaControl, control.putVoid());
  graph->QueryInterface(IID_IMediaEventEx, events.putVoid());
  // Each sink's end-of-stream count accumulates, so after run n it must be exactly n.
  for (int run = 1; run <= 2; ++run) {
    ASSERT_EQ(S_OK, control->Run());
    LONG code = 0;
    ASSERT_EQ(S_OK, events->WaitForCompletion(120000, &code));
    EXPECT_EQ(EC_COMPLETE, code);
    for (IBaseFilter* sink : {video.get(), audio.get()}) {
      ComPtr<ITestSink> record;
      sink->QueryInterface(IID_ITestSink, record.putVoid());
      LONG eos = 0;
      record->GetEndOfStreamCount(&eos);
      EXPECT_EQ(run, eos);
    }
    // One EC_COMPLETE for the graph per run, not one per renderer.
    int completes = 0;
    LONG c;
    LONG_PTR p1, p2;
    while (events->GetEvent(&c, &p1, &p2, 0) == S_OK) completes += c == EC_COMPLETE;
    EXPECT_EQ(1, completes);
    ASSERT_EQ(S_OK, control->Stop());
  }
  OAEVENT handle = 0;
  EXPECT_EQ(S_OK, events->GetEventHandle(&handle));
  // Only a successful call and a non-negative handle are checked; clearing the notify window with
  // zeros is accepted.
  EXPECT_GE(handle, 0);
  EXPECT_EQ(S_OK, events->SetNotifyWindow(0, 0, 0));
}

TEST_F(GraphTest, IntelligentConnectInsertsARegisteredConverter) {
  TestGraph g;
  g.Create();
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(20, 10, 4, kFrameTime, 32));
  ComPtr<IPin> out = Pin(g.source.get(), PINDIR_OUTPUT), in = Pin(g.pass.get(), PINDIR_INPUT);
  // The source offers 32-bit video, which the pass-through refuses, so the direct connection
  // fails.
  const HRESULT direct = g.graph->ConnectDirect(out.get(), in.get(), nullptr);
  EXPECT_TRUE(FAILED(direct));
  // Connect succeeds where ConnectDirect failed by inserting a converter, found afterwards by its
  // filter name.
  ASSERT_EQ(S_OK, g.graph->Connect(out.get(), in.get()));
  ComPtr<IBaseFilter> converter;
  EXPECT_EQ(S_OK, g.graph->FindFilterByName(u"Test Converter", converter.put()));
  ASSERT_EQ(S_OK, g.graph->Connect(Pin(g.pass.get(), PINDIR_OUTPUT).get(), Pin(g.sink.get(), PINDIR_INPUT).get()));
  ASSERT_EQ(S_OK, g.control->Run());
  EXPECT_EQ(EC_COMPLETE, WaitFor(g.events.get()));
  ASSERT_EQ(4, g.Records());
  // The sink receives 24-bit frames: a 20-pixel row is 60 bytes, times 10 rows gives 600 bytes.
  EXPECT_EQ(DibWidthBytes(20, 24) * 10, g.Record(0).length);
  g.control->Stop();
}

TEST_F(GraphTest, RenderFindsARendererAndRenderFileOpensTheSource) {
  TempDir dir;
  const std::string clip = dir.file("clip.vttest");
  // The clip file holds width 24, height 16, 6 frames, 400000 per frame and depth 24, matching the
  // size, duration and frame time checked below.
  std::ofstream(clip) << "24 16 6 400000 24\n";
  ComPtr<IGraphBuilder> graph = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
  const std::u16string wide = vt::Utf8ToUtf16(clip);
  ASSERT_EQ(S_OK, graph->RenderFile(wide.c_str(), nullptr));
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  graph->QueryInterface(IID_IMediaControl, control.putVoid());
  graph->QueryInterface(IID_IMediaEvent, events.putVoid());
  ComPtr<IMediaSeeking> seeking;
  ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaSeeking, seeking.putVoid()));
  LONGLONG duration = 0;
  EXPECT_EQ(S_OK, seeking->GetDuration(&duration));
  EXPECT_EQ(6 * kFrameTime, duration);
  ComPtr<IMediaPosition> position;
  ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaPosition, position.putVoid()));
  REFTIME seconds = 0;
  EXPECT_EQ(S_OK, position->get_Duration(&seconds));
  // IMediaPosition reports in seconds what IMediaSeeking reports in 100 ns units: 2400000 units is
  // 0.24 s.
  EXPECT_DOUBLE_EQ(0.24, seconds);
  ComPtr<IBasicVideo> video;
  ASSERT_EQ(S_OK, graph->QueryInterface(IID_IBasicVideo, video.putVoid()));
  LONG width = 0, height = 0;
  EXPECT_EQ(S_OK, video->get_SourceWidth(&width));
  EXPECT_EQ(S_OK, video->get_SourceHeight(&height));
  EXPECT_EQ(24, width);
  EXPECT_EQ(16, height);
  EXPECT_EQ(S_OK, video->get_AvgTimePerFrame(&seconds));
  EXPECT_DOUBLE_EQ(0.04, seconds);
  // Start from the fourth frame.
  EXPECT_EQ(S_OK, position->put_CurrentPosition(3 * 0.04));
  ASSERT_EQ(S_OK, control->Run());
  EXPECT_EQ(EC_COMPLETE, WaitFor(events.get()));
  ComPtr<IBaseFilter> sink;
  ASSERT_EQ(S_OK, graph->FindFilterByName(u"Test Sink", sink.put()));
  ComPtr<ITestSink> record;
  sink->QueryInterface(IID_ITestSink, record.putVoid());
  LONG count = 0;
  record->GetRecordCount(&count);
  EXPECT_EQ(3, count);
  TestSampleRecord first{};
  record->GetRecord(0, &first);
  EXPECT_EQ(3 * kFrameTime, first.start);
  control->Stop();
  // Files the graph cannot open.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), graph->RenderFile(u"/nonexistent/clip.vttest", nullptr));
  const std::string other = dir.file("clip.unknown");
  std::ofstream(other) << "x";
  const std::u16string otherWide = vt::Utf8ToUtf16(other);
  EXPECT_EQ(VFW_E_UNKNOWN_FILE_TYPE, graph->RenderFile(otherWide.c_str(), nullptr));
  const std::string broken = dir.file("broken.vttest");
  std::ofstream(broken) << "not numbers";
  const std::u16string brokenWide = vt::Utf8ToUtf16(broken);
  EXPECT_EQ(VFW_E_INVALID_FILE_FORMAT, graph->RenderFile(brokenWide.c_str(), nullptr));
}

TEST_F(GraphTest, RefusedTypesAndWrongDirectionsGiveClearResults) {
  TestGraph g;
  g.Create();
  ComPtr<IPin> sourceOut = Pin(g.source.get(), PINDIR_OUTPUT);
  ComPtr<IPin> passIn = Pin(g.pass.get(), PINDIR_INPUT), passOut = Pin(g.pass.get(), PINDIR_OUTPUT);
  ComPtr<IPin> sinkIn = Pin(g.sink.get(), PINDIR_INPUT);
  // The output of a transform cannot connect before its input.
  EXPECT_TRUE(FAILED(g.graph->ConnectDirect(passOut.get(), sinkIn.get(), nullptr)));
  // Pins given in the wrong order, an input as the output or two outputs, are refused with
  // VFW_E_INVALID_DIRECTION.
  EXPECT_EQ(VFW_E_INVALID_DIRECTION, g.graph->ConnectDirect(passIn.get(), sourceOut.get(), nullptr));
  EXPECT_EQ(VFW_E_INVALID_DIRECTION, sourceOut->Connect(passOut.get(), nullptr));
  // A type the pin refuses: 32-bit video into the 24-bit pass-through.
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(8, 8, 1, kFrameTime, 32));
  EXPECT_TRUE(FAILED(g.graph->ConnectDirect(sourceOut.get(), passIn.get(), nullptr)));
  // A refused connection leaves the output pin with no peer.
  EXPECT_EQ(nullptr, PeerOf(sourceOut.get()).get());
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(8, 8, 1, kFrameTime, 24));
  ASSERT_EQ(S_OK, g.graph->ConnectDirect(sourceOut.get(), passIn.get(), nullptr));
  EXPECT_EQ(VFW_E_ALREADY_CONNECTED, g.graph->ConnectDirect(sourceOut.get(), passIn.get(), nullptr));
  // Once connected, the source refuses to change its video format.
  EXPECT_EQ(VFW_E_ALREADY_CONNECTED, g.sourceControl->SetVideo(8, 8, 1, kFrameTime, 24));
  // A sink that takes audio only refuses the video, directly and through intelligent connect.
  ASSERT_EQ(S_OK, g.sinkRecord->SetAccept(&MEDIATYPE_Audio, nullptr));
  EXPECT_TRUE(FAILED(g.graph->ConnectDirect(passOut.get(), sinkIn.get(), nullptr)));
  EXPECT_TRUE(FAILED(g.graph->Connect(passOut.get(), sinkIn.get())));
  AM_MEDIA_TYPE mt{};
  // Both failed attempts leave the sink input with no connection, so it has no media type to
  // report.
  EXPECT_EQ(VFW_E_NOT_CONNECTED, sinkIn->ConnectionMediaType(&mt));
  // Changing the graph while it runs is refused.
  ASSERT_EQ(S_OK, g.sinkRecord->SetAccept(nullptr, nullptr));
  ASSERT_EQ(S_OK, g.graph->ConnectDirect(passOut.get(), sinkIn.get(), nullptr));
  ASSERT_EQ(S_OK, g.control->Run());
  // While running, the graph refuses to disconnect pins or remove filters.
  EXPECT_EQ(VFW_E_NOT_STOPPED, g.graph->Disconnect(sinkIn.get()));
  EXPECT_EQ(VFW_E_NOT_STOPPED, g.graph->RemoveFilter(g.sink.get()));
  WaitFor(g.events.get());
  g.control->Stop();
  // Reconnecting a connected pin with the same type works when stopped.
  EXPECT_EQ(S_OK, g.graph->Reconnect(sinkIn.get()));
  EXPECT_EQ(S_OK, g.graph->RemoveFilter(g.sink.get()));
  // Removing the same filter twice gives VFW_E_NOT_FOUND the second time. Its pin, no longer in
  // the graph, cannot be connected.
  EXPECT_EQ(VFW_E_NOT_FOUND, g.graph->RemoveFilter(g.sink.get()));
  EXPECT_EQ(VFW_E_NOT_IN_GRAPH, g.graph->ConnectDirect(passOut.get(), sinkIn.get(), nullptr));
}

TEST_F(GraphTest, NullPointersAreRefusedEverywhere) {
  TestGraph g;
  g.Create();
  ComPtr<IFilterGraph2> graph2;
  ASSERT_EQ(S_OK, g.graph->QueryInterface(IID_IFilterGraph2, graph2.putVoid()));
  ComPtr<IPin> pin = Pin(g.source.get(), PINDIR_OUTPUT);
  ComPtr<IMediaSeeking> seeking;
  g.graph->QueryInterface(IID_IMediaSeeking, seeking.putVoid());
  // The braced initializer evaluates each call in order. The index printed on failure is the
  // position in this list.
  const HRESULT results[] = {
      g.graph->QueryInterface(IID_IUnknown, nullptr),
      g.graph->AddFilter(nullptr, u"x"),
      g.graph->RemoveFilter(nullptr),
      g.graph->EnumFilters(nullptr),
      g.graph->FindFilterByName(nullptr, nullptr),
      g.graph->ConnectDirect(nullptr, pin.get(), nullptr),
      g.graph->Connect(pin.get(), nullptr),
      g.graph->Render(nullptr),
      g.graph->RenderFile(nullptr, nullptr),
      g.graph->AddSourceFilter(nullptr, nullptr, nullptr),
      graph2->ReconnectEx(nullptr, nullptr),
      g.control->GetState(0, nullptr),
      g.events->WaitForCompletion(0, nullptr),
      g.events->GetEvent(nullptr, nullptr, nullptr, 0),
      g.events->GetEventHandle(nullptr),
      seeking->GetDuration(nullptr),
      seeking->GetCurrentPosition(nullptr),
      pin->Connect(nullptr, nullptr),
      pin->ReceiveConnection(nullptr, nullptr),
      pin->ConnectedTo(nullptr),
      pin->ConnectionMediaType(nullptr),
      pin->QueryPinInfo(nullptr),
      pin->QueryDirection(nullptr),
      pin->QueryId(nullptr),
      pin->QueryAccept(nullptr),
      pin->EnumMediaTypes(nullptr),
      g.source->EnumPins(nullptr),
      g.source->FindPin(nullptr, nullptr),
      g.source->QueryFilterInfo(nullptr),
      g.source->GetClassID(nullptr),
      g.source->GetState(0, nullptr),
      g.sinkRecord->GetRecord(0, nullptr),
  };
  for (size_t i = 0; i < sizeof results / sizeof results[0]; ++i) EXPECT_EQ(E_POINTER, results[i]) << "call " << i;
  ComPtr<IMemInputPin> input;
  // The pass-through's input is reached through IMemInputPin, to check the sample-delivery calls
  // as well.
  ASSERT_EQ(S_OK, Pin(g.pass.get(), PINDIR_INPUT)->QueryInterface(IID_IMemInputPin, input.putVoid()));
  EXPECT_EQ(E_POINTER, input->Receive(nullptr));
  EXPECT_EQ(E_POINTER, input->GetAllocator(nullptr));
  EXPECT_EQ(E_POINTER, input->NotifyAllocator(nullptr, FALSE));
}

TEST_F(GraphTest, ReconnectPinOffersTheOutputAgainAfterTheInputChanged) {
  TestGraph g;
  g.Create();
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(16, 8, 2, kFrameTime, 24));
  g.Connect();
  ComPtr<IPin> passIn = Pin(g.pass.get(), PINDIR_INPUT);
  ComPtr<IPin> sourceOut = Pin(g.source.get(), PINDIR_OUTPUT);
  ComPtr<IPin> sinkIn = Pin(g.sink.get(), PINDIR_INPUT);
  // Both ends are disconnected, because the source refuses a format change while connected.
  ASSERT_EQ(S_OK, g.graph->Disconnect(sourceOut.get()));
  ASSERT_EQ(S_OK, g.graph->Disconnect(passIn.get()));
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(32, 8, 2, kFrameTime, 24));
  ASSERT_EQ(S_OK, g.graph->ConnectDirect(sourceOut.get(), passIn.get(), nullptr));
  // The downstream connection still has the old size until the graph reconnects it.
  ComPtr<IFilterGraph2> graph2;
  g.graph->QueryInterface(IID_IFilterGraph2, graph2.putVoid());
  // With a null type, the sink's connection is renegotiated and picks up the new 32-pixel width
  // from upstream.
  ASSERT_EQ(S_OK, graph2->ReconnectEx(sinkIn.get(), nullptr));
  AM_MEDIA_TYPE mt{};
  ASSERT_EQ(S_OK, sinkIn->ConnectionMediaType(&mt));
  EXPECT_EQ(32, reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader.biWidth);
  // The format block returned by ConnectionMediaType must be freed by the caller.
  FreeMediaType(mt);
  ASSERT_EQ(S_OK, g.control->Run());
  EXPECT_EQ(EC_COMPLETE, WaitFor(g.events.get()));
  // A 32-pixel, 24-bit row is 96 bytes, so each 8-row frame is 768 bytes.
  EXPECT_EQ(DibWidthBytes(32, 24) * 8, g.Record(0).length);
  g.control->Stop();
}

TEST_F(GraphTest, ErrorTextsOfTheRuntime) {
  char text[256];
  EXPECT_GT(AMGetErrorTextA(VFW_E_NOT_CONNECTED, text, sizeof text), 0u);
  EXPECT_STREQ("The operation cannot be performed because the pins are not connected.", text);
  // The return value counts characters written without the terminator. A 6-character buffer gets 5
  // characters and a null, truncating the text.
  EXPECT_EQ(5u, AMGetErrorTextA(VFW_E_NOT_CONNECTED, text, 6));
  EXPECT_STREQ("The o", text);
  // A code with no text, or a null buffer, returns 0.
  EXPECT_EQ(0u, AMGetErrorTextA(MakeHresult(0x80041234), text, sizeof text));
  EXPECT_EQ(0u, AMGetErrorTextA(E_FAIL, nullptr, 10));
  for (HRESULT code : {VFW_E_NO_DECOMPRESSOR, VFW_S_VIDEO_NOT_RENDERED, VFW_E_NOT_FOUND, VFW_S_PARTIAL_RENDER,
                       VFW_E_CANNOT_RENDER, VFW_E_WRONG_STATE, E_ABORT, REGDB_E_CLASSNOTREG})
    EXPECT_GT(AMGetErrorTextA(code, text, sizeof text), 0u) << std::hex << code;
}

TEST_F(GraphTest, TheGraphPicksAClockAndHandsItToEveryFilter) {
  TestGraph g;
  g.Create();
  ASSERT_EQ(S_OK, g.sourceControl->SetVideo(16, 16, 4, kFrameTime, 24));
  g.Connect();
  ComPtr<IMediaFilter> graphFilter;
  ASSERT_EQ(S_OK, g.graph->QueryInterface(IID_IMediaFilter, graphFilter.putVoid()));
  // No renderer offers a clock: the system clock, from the first pause on.
  ASSERT_TRUE(SUCCEEDED(g.control->Pause()));
  ComPtr<IReferenceClock> clock;
  ASSERT_EQ(S_OK, graphFilter->GetSyncSource(clock.put()));
  ASSERT_TRUE(clock);
  for (IBaseFilter* f : {g.source.get(), g.pass.get(), g.sink.get()}) {
    ComPtr<IReferenceClock> own;
    EXPECT_EQ(S_OK, f->GetSyncSource(own.put()));
    EXPECT_EQ(clock.get(), own.get());
  }
  // The clock is chosen while stopped only.
  EXPECT_EQ(VFW_E_NOT_STOPPED, graphFilter->SetSyncSource(nullptr));
  ASSERT_EQ(S_OK, g.control->Stop());
  // Without a clock (as a caller may ask) every filter has none, and the graph still runs.
  ASSERT_EQ(S_OK, graphFilter->SetSyncSource(nullptr));
  for (IBaseFilter* f : {g.source.get(), g.pass.get(), g.sink.get()}) {
    ComPtr<IReferenceClock> own;
    EXPECT_EQ(S_OK, f->GetSyncSource(own.put()));
    EXPECT_FALSE(own);
  }
  ASSERT_EQ(S_OK, g.control->Run());
  EXPECT_EQ(EC_COMPLETE, WaitFor(g.events.get()));
  EXPECT_EQ(4, g.Records());
  ASSERT_EQ(S_OK, g.control->Stop());
  // The default again.
  ASSERT_EQ(S_OK, g.graph->SetDefaultSyncSource());
  ComPtr<IReferenceClock> again;
  ASSERT_EQ(S_OK, graphFilter->GetSyncSource(again.put()));
  EXPECT_TRUE(again);
}

TEST_F(GraphTest, ANotifyWindowNeedsTheWindowLayer) {
  // This program has no window layer: nothing could post the message.
  ComPtr<IMediaEventEx> events = Create<IMediaEventEx>(CLSID_FilterGraph, IID_IMediaEventEx);
  ASSERT_TRUE(events);
  // A nonzero window is refused with E_NOTIMPL, but clearing it with zeros succeeds.
  EXPECT_EQ(E_NOTIMPL, events->SetNotifyWindow(0x1234, 3037, 0));
  EXPECT_EQ(S_OK, events->SetNotifyWindow(0, 0, 0));
  // The video window calls find no renderer with a window.
  ComPtr<IVideoWindow> window;
  ASSERT_EQ(S_OK, events->QueryInterface(IID_IVideoWindow, window.putVoid()));
  // The graph hands out IVideoWindow, but its calls fail with E_NOINTERFACE when no renderer in
  // the graph supplies a window.
  EXPECT_EQ(E_NOINTERFACE, window->put_Visible(OATRUE));
}
