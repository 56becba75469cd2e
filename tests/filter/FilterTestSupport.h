#pragma once
// Helpers of the filter tests: the real module created by class identifier in a graph
// between the test source and the test sink, a feeder that hands the filter samples made by
// the test itself, and texts out of BSTRs.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Automation.h"
#include "BelvantisInterfaces.h"
#include "CMediaType.h"
#include "CMemAllocator.h"
#include "Parallel.h"
#include "PlatformTestSupport.h"
#include "iStabilizer.h"

namespace filtertest {

using platformtest::ComPtr;
using platformtest::Pin;

constexpr REFERENCE_TIME kFrameTime = 400000;

/// Frames of look-ahead the module's filter gives its engine for frames of width x height:
/// one for each processor but the one that warps (the module's engines follow the processors
/// of the affinity mask). Every frame leaves that many samples later than the filter lengths
/// alone make it.
inline LONG ModuleLookAhead(LONG width, LONG height) {
  return Korvane::iStabilizer::LookAheadFor(parallel::ProcessorCount(), height, width);
}

/// The text of a BSTR, which is freed.
inline std::string TakeText(BSTR text) {
  const std::string s = vt::Utf16ToUtf8(vt::WideString(text));
  SysFreeString(text);
  return s;
}

/// Bytes of a 24-bit bottom-up bitmap.
inline LONG BitmapBytes(LONG width, LONG height) {
  return DibWidthBytes(width, 24) * height;
}

/// An RGB24 video type of width x height, as the test source offers it.
inline CMediaType Rgb24Type(LONG width, LONG height) {
  CMediaType type;
  auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  vih->rcSource = RECT{0, 0, width, height};
  vih->rcTarget = vih->rcSource;
  vih->AvgTimePerFrame = kFrameTime;
  vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  vih->bmiHeader.biWidth = width;
  vih->bmiHeader.biHeight = height;
  vih->bmiHeader.biPlanes = 1;
  vih->bmiHeader.biBitCount = 24;
  vih->bmiHeader.biCompression = BI_RGB;
  vih->bmiHeader.biSizeImage = static_cast<DWORD>(BitmapBytes(width, height));
  type.SetType(&MEDIATYPE_Video);
  type.SetSubtype(&MEDIASUBTYPE_RGB24);
  type.SetFormatType(&FORMAT_VideoInfo);
  type.SetTemporalCompression(FALSE);
  type.SetSampleSize(vih->bmiHeader.biSizeImage);
  return type;
}

/// Waits up to a minute (a loaded machine under a sanitizer is slow) for done() to hold.
template <class Done>
bool WaitUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

/// The stabilization filter's interfaces.
struct Filter {
  ComPtr<IBaseFilter> base;
  ComPtr<II_BV_Params> params;
  ComPtr<II_BV_Processing> processing;
  ComPtr<II_BV_Version> version;
  ComPtr<IPersistStream> persist;

  /// The filter of the registered module, created by its class identifier.
  static Filter Create() { return Wrap(platformtest::Create<IBaseFilter>(CLSID_Belvantis, IID_IBaseFilter)); }
  /// The interfaces of a filter object made elsewhere.
  static Filter Wrap(ComPtr<IBaseFilter> filter) {
    Filter f;
    f.base = filter;
    if (!filter) return f;
    EXPECT_EQ(S_OK, filter->QueryInterface(IID_II_BV_Params, f.params.putVoid()));
    EXPECT_EQ(S_OK, filter->QueryInterface(IID_II_BV_Processing, f.processing.putVoid()));
    EXPECT_EQ(S_OK, filter->QueryInterface(IID_II_BV_Version, f.version.putVoid()));
    EXPECT_EQ(S_OK, filter->QueryInterface(IID_IPersistStream, f.persist.putVoid()));
    return f;
  }
  int State() const {
    int s = -1;
    processing->GetProcessingMode(&s);
    return s;
  }
  int Warning() const {
    int w = -1;
    processing->GetWarningCode(&w);
    return w;
  }
  std::string WarningText() const {
    int code = 0;
    BSTR text = nullptr;
    processing->GetWarning(&code, &text);
    return TakeText(text);
  }
  int Error() const {
    int e = -1;
    params->GetParameterErrorCode(&e);
    return e;
  }
  int Received() const {
    int n = -1;
    processing->GetImagesReceived(&n);
    return n;
  }
  int Delivered() const {
    int n = -1;
    processing->GetImagesDelivered(&n);
    return n;
  }
};

/// Test source -> stabilization filter -> test sink in a graph.
struct FilterGraph {
  ComPtr<IGraphBuilder> graph;
  ComPtr<IBaseFilter> source, sink;
  Filter filter;
  ComPtr<ITestSource> sourceControl;
  ComPtr<ITestSink> sinkRecord;
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;

  /// Creates the graph around filter (the module's filter when none is given); the caller
  /// configures the source and the filter, then connects.
  void Create(ComPtr<IBaseFilter> stabilizer = {}) {
    graph = platformtest::Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
    source = platformtest::Create<IBaseFilter>(CLSID_TestSource, IID_IBaseFilter);
    sink = platformtest::Create<IBaseFilter>(CLSID_TestSink, IID_IBaseFilter);
    filter = stabilizer ? Filter::Wrap(stabilizer) : Filter::Create();
    ASSERT_TRUE(graph && source && sink && filter.base);
    ASSERT_EQ(S_OK, source->QueryInterface(IID_ITestSource, sourceControl.putVoid()));
    ASSERT_EQ(S_OK, sink->QueryInterface(IID_ITestSink, sinkRecord.putVoid()));
    ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaControl, control.putVoid()));
    ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaEvent, events.putVoid()));
    ASSERT_EQ(S_OK, graph->AddFilter(source.get(), u"Source"));
    ASSERT_EQ(S_OK, graph->AddFilter(filter.base.get(), u"Stabilizer"));
    ASSERT_EQ(S_OK, graph->AddFilter(sink.get(), u"Sink"));
  }
  HRESULT ConnectInput() {
    return graph->ConnectDirect(Pin(source.get(), PINDIR_OUTPUT).get(),
                                Pin(filter.base.get(), PINDIR_INPUT).get(), nullptr);
  }
  HRESULT ConnectOutput(const AM_MEDIA_TYPE* type = nullptr) {
    return graph->ConnectDirect(Pin(filter.base.get(), PINDIR_OUTPUT).get(),
                                Pin(sink.get(), PINDIR_INPUT).get(), type);
  }
  void Connect() {
    ASSERT_EQ(S_OK, ConnectInput());
    ASSERT_EQ(S_OK, ConnectOutput());
  }
  /// Runs to the end of the stream: the completion code.
  LONG RunToEnd(LONG timeoutMs = 120000) {
    EXPECT_EQ(S_OK, control->Run());
    LONG code = -1;
    EXPECT_EQ(S_OK, events->WaitForCompletion(timeoutMs, &code));
    return code;
  }
  /// Runs a stream that fails: the completion code, once the sink has its end of stream. The
  /// failure reaches the graph, and ends the wait for completion, before the streaming thread
  /// passes the end of stream on: the sink's count and the filter's state are final only then.
  LONG RunToFailure(LONG timeoutMs = 120000) {
    const LONG code = RunToEnd(timeoutMs);
    EXPECT_TRUE(WaitUntil([&] { return EndsOfStream() > 0; })) << "no end of stream after the failure";
    return code;
  }
  LONG Records() {
    LONG n = -1;
    sinkRecord->GetRecordCount(&n);
    return n;
  }
  LONG EndsOfStream() {
    LONG n = -1;
    sinkRecord->GetEndOfStreamCount(&n);
    return n;
  }
  /// The results of the EC_ERRORABORT events queued so far, in order; the queue is emptied.
  std::vector<HRESULT> AbortResults() {
    std::vector<HRESULT> results;
    LONG code = 0;
    LONG_PTR param1 = 0, param2 = 0;
    while (events->GetEvent(&code, &param1, &param2, 0) == S_OK)
      if (code == EC_ERRORABORT) results.push_back(static_cast<HRESULT>(param1));
    return results;
  }
  TestSampleRecord Record(LONG i) {
    TestSampleRecord r{};
    sinkRecord->GetRecord(i, &r);
    return r;
  }
  /// Stops the sink so that it refuses every frame, and commits its allocator again (stopping
  /// decommits it) so that the filter still gets its output buffers.
  void StopSinkKeepingItsBuffers() {
    ASSERT_EQ(S_OK, sink->Stop());
    ComPtr<IMemInputPin> sinkInput;
    ASSERT_EQ(S_OK, Pin(sink.get(), PINDIR_INPUT)->QueryInterface(IID_IMemInputPin, sinkInput.putVoid()));
    ComPtr<IMemAllocator> allocator;
    ASSERT_EQ(S_OK, sinkInput->GetAllocator(allocator.put()));
    ASSERT_EQ(S_OK, allocator->Commit());
  }
  /// The media type the filter's output pin connected with.
  CMediaType OutputType() {
    AM_MEDIA_TYPE mt{};
    CMediaType type;
    if (Pin(filter.base.get(), PINDIR_OUTPUT)->ConnectionMediaType(&mt) == S_OK) {
      type = mt;
      FreeMediaType(mt);
    }
    return type;
  }
};


/// Hands the filter samples the test makes itself: the graph is connected (so the filter
/// knows its types) but never run; the filter and the sink are started directly, and the
/// source stays stopped.
class Feeder {
public:
  /// Builds and connects source (width x height) -> filter -> sink and starts filter and sink.
  void Start(FilterGraph& g, LONG width, LONG height, LONG lengths = 2) {
    m_graph = &g;
    ASSERT_EQ(S_OK, g.sourceControl->SetVideo(width, height, 1, kFrameTime, 24));
    ASSERT_EQ(S_OK, g.filter.params->SetFilterLengths(lengths, lengths, lengths, lengths));
    g.Connect();
    m_bytes = BitmapBytes(width, height);
    ComPtr<IPin> input = Pin(g.filter.base.get(), PINDIR_INPUT);
    ASSERT_EQ(S_OK, input->QueryInterface(IID_IMemInputPin, m_input.putVoid()));
    m_allocator = ComPtr<IMemAllocator>::Adopt(CMemAllocator::Create());
    ALLOCATOR_PROPERTIES request{4, m_bytes + 64, 1, 0}, actual{};
    ASSERT_EQ(S_OK, m_allocator->SetProperties(&request, &actual));
    ASSERT_EQ(S_OK, m_allocator->Commit());
    ASSERT_EQ(S_OK, g.sink->Run(0));
    ASSERT_EQ(S_OK, g.filter.base->Run(0));
  }
  /// Stops filter and sink, as a graph would: renderer first.
  void Stop() {
    if (!m_graph) return;
    m_graph->sink->Stop();
    m_graph->filter.base->Stop();
    m_allocator->Decommit();
    m_graph = nullptr;
  }
  ~Feeder() { Stop(); }

  /// A sample of frame n (the test source's pattern) of length bytes, with times n * frame
  /// time when timed.
  ComPtr<IMediaSample> Sample(LONG n, bool timed = true, LONG length = -1) {
    IMediaSample* s = nullptr;
    EXPECT_EQ(S_OK, m_allocator->GetBuffer(&s, nullptr, nullptr, 0));
    ComPtr<IMediaSample> sample = ComPtr<IMediaSample>::Adopt(s);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    for (LONG i = 0; i < m_bytes; ++i) data[i] = TestPixel(n, i);
    sample->SetActualDataLength(length < 0 ? m_bytes : length);
    if (timed) {
      REFERENCE_TIME start = n * kFrameTime, stop = (n + 1) * kFrameTime;
      sample->SetTime(&start, &stop);
    }
    sample->SetSyncPoint(TRUE);
    return sample;
  }
  HRESULT Receive(IMediaSample* sample) { return m_input->Receive(sample); }
  HRESULT Push(LONG n, bool timed = true) { return Receive(Sample(n, timed).get()); }
  HRESULT EndOfStream() { return Pin(m_graph->filter.base.get(), PINDIR_INPUT)->EndOfStream(); }

private:
  FilterGraph* m_graph = nullptr;
  ComPtr<IMemInputPin> m_input;
  ComPtr<IMemAllocator> m_allocator;
  LONG m_bytes = 0;
};

}  // namespace filtertest
