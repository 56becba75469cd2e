// The stabilization filter in a graph: frames per second through test source -> filter ->
// test sink, against the engine alone on the same frames (bitmap rows in and out, as the
// filter hands them over) and against the graph without the filter. The filter's own cost
// per frame is
//   time(source -> filter -> sink) - time(source -> sink) - time(engine alone).
// The bridge conversions (input bitmap to XRGB, XRGB to output bitmap), which the main road
// takes only for the frames that drain at the end of the stream, and the fill-mode road's
// conversions (through RGB planes and YUV 4:2:0) are timed beside them.
// Every stage of the graph runs on the source's streaming thread, so the times add up. On a
// shared machine the wall times swing with the load; the counter cpu_ms_per_frame (processor
// time of every thread of the process) swings less, and on one processor (taskset -c N, which
// the engine's thread count follows) it is the work alone.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "BelvantisInterfaces.h"
#include "CSample.h"
#include "Com.h"
#include "MediaInterfaces.h"
#include "Module.h"
#include "Registry.h"
#include "TestFilters.h"
#include "iImageR.h"
#include "iRGBWIN.h"
#include "iStabilizer.h"
#include "iVectorUC.h"
#include "iXRGBWIN.h"
#include "iYUV420.h"

namespace {

using vt::ComPtr;

/// Frames per run: more than the engine's latency (21 frames at the default lengths 20).
constexpr LONG kFrames = 60;
constexpr REFERENCE_TIME kFrameTime = 400000;

/// A registry store of the benchmark's own with the test filters and the module registered.
struct Setup {
  Setup() {
    char pattern[] = "/tmp/vtbenchXXXXXX";
    if (const char* dir = mkdtemp(pattern)) m_dir = dir;
    setenv("VT_REGISTRY", (m_dir + "/registry.sqlite3").c_str(), 1);
    vt::ReopenRegistryStore();
    CoInitialize(nullptr);
    for (const char* path : {VT_TEST_FILTERS_PATH, BELVANTIS_PATH}) {
      if (HMODULE module = LoadLibraryA(path)) {
        if (auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"))) reg();
        FreeLibrary(module);
      }
    }
  }
  ~Setup() { std::system(("rm -rf '" + m_dir + "'").c_str()); }
  std::string m_dir = "/tmp";
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  ComPtr<IEnumPins> e;
  filter->EnumPins(e.put());
  IPin* p = nullptr;
  while (e && e->Next(1, &p, nullptr) == S_OK) {
    ComPtr<IPin> pin = ComPtr<IPin>::Adopt(p);
    PIN_DIRECTION d;
    pin->QueryDirection(&d);
    if (d == direction) return pin;
  }
  return {};
}

/// Processor time of every thread of the process so far, in milliseconds.
double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

/// Reports frames per second and the processor time per frame of the timed loop.
void Report(benchmark::State& state, double cpuStartMs) {
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  state.SetItemsProcessed(static_cast<int64_t>(frames));
  if (frames > 0) state.counters["cpu_ms_per_frame"] = (ProcessCpuMs() - cpuStartMs) / frames;
}

template <class T>
ComPtr<T> Make(REFCLSID clsid, REFIID iid) {
  ComPtr<T> p;
  CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, p.putVoid());
  return p;
}

/// Runs source (the test pattern, as the engine-alone run sees it) -> [filter] -> sink once
/// per iteration.
void RunGraph(benchmark::State& state, bool withFilter) {
  TheSetup();
  const LONG width = static_cast<LONG>(state.range(0)), height = static_cast<LONG>(state.range(1));
  auto graph = Make<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
  auto source = Make<IBaseFilter>(CLSID_TestSource, IID_IBaseFilter);
  auto sink = Make<IBaseFilter>(CLSID_TestSink, IID_IBaseFilter);
  ComPtr<IBaseFilter> filter;
  if (withFilter) filter = Make<IBaseFilter>(CLSID_Belvantis, IID_IBaseFilter);
  if (!graph || !source || !sink || (withFilter && !filter)) {
    state.SkipWithError("filters not available");
    return;
  }
  ComPtr<ITestSource> config;
  ComPtr<ITestSink> record;
  source->QueryInterface(IID_ITestSource, config.putVoid());
  sink->QueryInterface(IID_ITestSink, record.putVoid());
  config->SetVideo(width, height, kFrames, kFrameTime, 24);
  record->SetLight(TRUE);
  graph->AddFilter(source.get(), u"Source");
  graph->AddFilter(sink.get(), u"Sink");
  if (withFilter) {
    graph->AddFilter(filter.get(), u"Stabilizer");
    graph->ConnectDirect(FirstPin(source.get(), PINDIR_OUTPUT).get(),
                         FirstPin(filter.get(), PINDIR_INPUT).get(), nullptr);
    graph->ConnectDirect(FirstPin(filter.get(), PINDIR_OUTPUT).get(),
                         FirstPin(sink.get(), PINDIR_INPUT).get(), nullptr);
  } else {
    graph->ConnectDirect(FirstPin(source.get(), PINDIR_OUTPUT).get(),
                         FirstPin(sink.get(), PINDIR_INPUT).get(), nullptr);
  }
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  graph->QueryInterface(IID_IMediaControl, control.putVoid());
  graph->QueryInterface(IID_IMediaEvent, events.putVoid());
  const double cpuStart = ProcessCpuMs();
  for (auto _ : state) {
    control->Run();
    LONG code = 0;
    events->WaitForCompletion(600000, &code);
    control->Stop();
    LONG received = 0;
    record->GetRecordCount(&received);
    record->Clear();
    if (code != EC_COMPLETE || received != kFrames)
      state.SkipWithError("the graph did not deliver every frame");
  }
  Report(state, cpuStart);
}

/// The graph with the stabilization filter (its default settings: lengths 20, quality 7).
void BM_SourceFilterSink(benchmark::State& state) {
  RunGraph(state, true);
}
/// The same graph without the filter: what the source and the sink cost.
void BM_SourceSink(benchmark::State& state) {
  RunGraph(state, false);
}

/// The test source's frames: its bottom-up 24-bit bitmaps.
std::vector<std::vector<BYTE>> SourceFrames(LONG width, LONG height) {
  const LONG stride = DibWidthBytes(width, 24);
  std::vector<std::vector<BYTE>> frames;
  for (LONG n = 0; n < kFrames; ++n) {
    std::vector<BYTE>& bits = frames.emplace_back(static_cast<size_t>(stride) * height);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = TestPixel(n, static_cast<LONG>(i));
  }
  return frames;
}

/// The engine alone, built as the filter builds it, on the same frames, which go in and come
/// out as the rows of bottom-up bitmaps.
void BM_EngineAlone(benchmark::State& state) {
  const LONG width = static_cast<LONG>(state.range(0)), height = static_cast<LONG>(state.range(1));
  const std::vector<std::vector<BYTE>> frames = SourceFrames(width, height);
  const ptrdiff_t stride = DibWidthBytes(width, 24);
  std::vector<BYTE> out(frames.front().size());
  unsigned char* outTop = out.data() + (height - 1) * stride;
  const double cpuStart = ProcessCpuMs();
  for (auto _ : state) {
    iVectorUC lengths(4, static_cast<unsigned char>(20));
    Korvane::iStabilizer engine(lengths, 0, 1, 0, 0, 0, 0, 0, 0, 7);
    // The filter's look-ahead (its memory check passes at these sizes).
    engine.setLookAhead(Korvane::iStabilizer::LookAheadFor(engine.getThreadCount(), height, width));
    VisibilityWindow window;
    window.width = width;
    window.height = height;
    engine.setVisibilityWindow(window);
    long produced = 0;
    for (const std::vector<BYTE>& frame : frames) {
      engine.putNextBGR(frame.data() + (height - 1) * stride, height, width, -stride);
      produced += engine.getNextBGR(outTop, height, width, -stride);
    }
    engine.setLastImage();
    while (engine.getNextBGR(outTop, height, width, -stride)) ++produced;
    if (produced != kFrames) state.SkipWithError("the engine did not give every frame");
  }
  Report(state, cpuStart);
}

/// A 24-bit input bitmap of the test pattern and an output bitmap of its size, for timing
/// the conversions of one road.
struct BitmapPair {
  BitmapPair(LONG width, LONG height)
      : m_in(static_cast<size_t>(DibWidthBytes(width, 24)) * height), m_out(m_in.size()) {
    for (size_t i = 0; i < m_in.size(); ++i) m_in[i] = TestPixel(1, static_cast<LONG>(i));
    m_header.biWidth = width;
    m_header.biHeight = height;
    m_header.biBitCount = 24;
  }
  BitmapPair(const BitmapPair&) = delete;  // the views point into it
  BitmapPair& operator=(const BitmapPair&) = delete;

  CSample In() { return CSample(&m_header, m_in.data()); }
  CSample Out() { return CSample(&m_header, m_out.data()); }

  std::vector<BYTE> m_in, m_out;
  BITMAPINFOHEADER m_header{};
};

/// The bridge's two conversions per frame: input bitmap to XRGB and XRGB to output bitmap
/// (the main road's frames that drain at the end of the stream take the second).
void BM_BridgeConversions(benchmark::State& state) {
  const LONG width = static_cast<LONG>(state.range(0)), height = static_cast<LONG>(state.range(1));
  BitmapPair bitmaps(width, height);
  CSample inView = bitmaps.In(), outView = bitmaps.Out();
  iXRGBWIN frame(height, width, iClear::Yes);
  for (auto _ : state) {
    frame.ConvertFormatFrom(inView);
    frame.ToCSample(outView);
    benchmark::DoNotOptimize(bitmaps.m_out.data());
  }
  state.SetItemsProcessed(state.iterations());
}

/// The fill-mode road's conversions per frame: input bitmap to RGB planes to YUV 4:2:0, and
/// YUV 4:2:0 to RGB planes to clipped XRGB to output bitmap.
void BM_FillRoadConversions(benchmark::State& state) {
  const LONG width = static_cast<LONG>(state.range(0)), height = static_cast<LONG>(state.range(1));
  BitmapPair bitmaps(width, height);
  CSample inView = bitmaps.In(), outView = bitmaps.Out();
  iRGBWIN rgbIn(height, width, iClear::Yes), rgbOut;
  iYUV420 yuv(height, width, iClear::Yes);
  iImageR r, g, b;
  iXRGBWIN frame;
  for (auto _ : state) {
    rgbIn.ConvertFormatFrom(inView);
    yuv.FromRGB(rgbIn, false);
    yuv.ToRGB(r, g, b, false);
    rgbOut.SetRGB(r, g, b);
    frame.FromRGB(rgbOut);
    frame.Clip();
    frame.ToCSample(outView);
    benchmark::DoNotOptimize(bitmaps.m_out.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({640, 360})->Args({1280, 720})->ArgNames({"w", "h"});
}

}  // namespace

BENCHMARK(BM_SourceFilterSink)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_EngineAlone)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_SourceSink)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_BridgeConversions)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillRoadConversions)->Apply(Sizes)->Unit(benchmark::kMillisecond);
