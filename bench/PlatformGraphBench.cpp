// The media runtime alone: frames per second through source -> pass-through -> sink, and
// the runtime's cost per sample (tiny frames, so copying costs nothing).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "Com.h"
#include "MediaInterfaces.h"
#include "Module.h"
#include "Registry.h"
#include "TestFilters.h"

namespace {

using vt::ComPtr;

/// A registry store of the benchmark's own with the test filters registered.
struct Setup {
  Setup() {
    char pattern[] = "/tmp/vtbenchXXXXXX";
    if (const char* dir = mkdtemp(pattern)) m_dir = dir;
    setenv("VT_REGISTRY", (m_dir + "/registry.sqlite3").c_str(), 1);
    vt::ReopenRegistryStore();
    CoInitialize(nullptr);
    if (HMODULE module = LoadLibraryA(VT_TEST_FILTERS_PATH)) {
      if (auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"))) reg();
      FreeLibrary(module);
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

template <class T>
ComPtr<T> Make(REFCLSID clsid, REFIID iid) {
  ComPtr<T> p;
  CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, p.putVoid());
  return p;
}

/// Runs a built graph of frames frames of width x height once per iteration.
void RunPipeline(benchmark::State& state, LONG width, LONG height, LONG frames, bool pattern) {
  TheSetup();
  auto graph = Make<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
  auto source = Make<IBaseFilter>(CLSID_TestSource, IID_IBaseFilter);
  auto pass = Make<IBaseFilter>(CLSID_TestPassThrough, IID_IBaseFilter);
  auto sink = Make<IBaseFilter>(CLSID_TestSink, IID_IBaseFilter);
  if (!graph || !source || !pass || !sink) {
    state.SkipWithError("test filters not available");
    return;
  }
  ComPtr<ITestSource> config;
  ComPtr<ITestSink> record;
  source->QueryInterface(IID_ITestSource, config.putVoid());
  sink->QueryInterface(IID_ITestSink, record.putVoid());
  config->SetVideo(width, height, frames, 400000, 24);
  config->SetPattern(pattern ? TRUE : FALSE);
  record->SetLight(TRUE);
  graph->AddFilter(source.get(), u"Source");
  graph->AddFilter(pass.get(), u"Pass");
  graph->AddFilter(sink.get(), u"Sink");
  graph->ConnectDirect(FirstPin(source.get(), PINDIR_OUTPUT).get(), FirstPin(pass.get(), PINDIR_INPUT).get(), nullptr);
  graph->ConnectDirect(FirstPin(pass.get(), PINDIR_OUTPUT).get(), FirstPin(sink.get(), PINDIR_INPUT).get(), nullptr);
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  graph->QueryInterface(IID_IMediaControl, control.putVoid());
  graph->QueryInterface(IID_IMediaEvent, events.putVoid());
  for (auto _ : state) {
    control->Run();
    LONG code = 0;
    events->WaitForCompletion(60000, &code);
    control->Stop();
    LONG received = 0;
    record->GetRecordCount(&received);
    record->Clear();
    if (code != EC_COMPLETE || received != frames) state.SkipWithError("the graph did not deliver every frame");
  }
  state.SetItemsProcessed(state.iterations() * frames);
}

/// 1920x1080 BGR24 frames with the source's test pattern written into each.
void BM_Pipeline1080p(benchmark::State& state) { RunPipeline(state, 1920, 1080, 50, true); }
/// The same without the pattern: the pass-through copy and the runtime only.
void BM_Pipeline1080pNoPattern(benchmark::State& state) { RunPipeline(state, 1920, 1080, 50, false); }
/// 4x2 frames: time per item is the runtime's own cost per sample (three threads' hand-offs).
void BM_PerSampleOverhead(benchmark::State& state) { RunPipeline(state, 4, 2, 5000, false); }

}  // namespace

BENCHMARK(BM_Pipeline1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pipeline1080pNoPattern)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PerSampleOverhead)->Unit(benchmark::kMillisecond)->UseRealTime();
