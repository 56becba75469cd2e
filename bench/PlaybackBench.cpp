// Playback through the window layer's video renderer, without a clock (as fast as the
// graph goes): frames per second of file -> decoder -> window renderer at 1280x720 and
// 1920x1080, beside the same graph ending in the null renderer (the decoding alone) and
// the renderer's own work per frame (copy and scale to the window); and the time a seek
// takes from asking to the new frame being held, 10 s into a clip with a key frame every
// 250 frames (on the key frame at 10 s, and 9.96 s: 249 frames to decode after the key
// frame at 0). Clips are made once with libavcodec in a scratch folder.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Automation.h"
#include "CWnd.h"
#include "ClipMaker.h"
#include "Com.h"
#include "MediaBuiltins.h"
#include "MediaInterfaces.h"
#include "PlatformTestSupport.h"
#include "PlaybackRenderers.h"
#include "VideoPicture.h"
#include "WindowMessages.h"

namespace {

using vt::ComPtr;

platformtest::TempDir& Scratch() {
  static platformtest::TempDir dir;
  return dir;
}

/// A numbered MPEG-4 clip of that size, made on first use.
const std::string& Clip(int width, int height, int frames, int gop) {
  static std::map<std::vector<int>, std::string> made;
  std::string& path = made[{width, height, frames, gop}];
  if (path.empty()) {
    cliptest::ClipSpec spec;
    spec.width = width;
    spec.height = height;
    spec.frames = frames;
    spec.gop = gop;
    spec.frameCode = true;
    path = Scratch().file(std::to_string(width) + "x" + std::to_string(height) + "_" + std::to_string(gop) + ".avi");
    if (!cliptest::MakeClip(path, spec)) path.clear();
  }
  return path;
}

/// A graph on the clip, without a clock; with the window renderer in an owner window of the
/// clip's size, or (window false) with the runtime's null renderer.
struct Graph {
  ComPtr<IGraphBuilder> graph;
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  ComPtr<IMediaPosition> position;
  std::unique_ptr<CWnd> owner;

  bool Open(const std::string& path, int width, int height, bool window) {
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.putVoid())))
      return false;
    graph->QueryInterface(IID_IMediaControl, control.putVoid());
    graph->QueryInterface(IID_IMediaEvent, events.putVoid());
    graph->QueryInterface(IID_IMediaPosition, position.putVoid());
    if (!window) {
      // The null renderer of the runtime's table, put in first: rendering takes it.
      size_t count = 0;
      const vt::MediaBuiltin* table = vt::MediaBuiltins(&count);
      for (size_t i = 0; i < count; ++i)
        if (table[i].clsid == CLSID_VideoRenderer) {
          ComPtr<IBaseFilter> null;
          if (FAILED(table[i].create(nullptr, IID_IBaseFilter, null.putVoid()))) return false;
          graph->AddFilter(null.get(), u"Null Renderer");
        }
    }
    if (FAILED(graph->RenderFile(vt::Utf8ToUtf16(path).c_str(), nullptr))) return false;
    ComPtr<IMediaFilter> filter;
    graph->QueryInterface(IID_IMediaFilter, filter.putVoid());
    filter->SetSyncSource(nullptr);
    if (window) {
      owner = std::make_unique<CWnd>();
      if (!owner->CreateEx(0, "Owner", "bench", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr))
        return false;
      ComPtr<IVideoWindow> video;
      graph->QueryInterface(IID_IVideoWindow, video.putVoid());
      video->put_Owner(reinterpret_cast<OAHWND>(owner->GetSafeHwnd()));
      video->SetWindowPosition(0, 0, width, height);
      video->put_Visible(OATRUE);
    }
    return true;
  }

  /// Plays the clip from its start to its end; false on a failure.
  bool PlayThrough() {
    control->Stop();
    position->put_CurrentPosition(0);
    if (FAILED(control->Run())) return false;
    LONG code = 0;
    const bool ok = events->WaitForCompletion(60000, &code) == S_OK && code == EC_COMPLETE;
    control->Stop();
    return ok;
  }

  ~Graph() {
    if (control) control->Stop();
    graph.reset();
    if (owner) owner->DestroyWindow();
  }
};

constexpr int kFrames = 100;

void BM_DecodeToRenderer(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const bool window = state.range(2) != 0;
  Graph g;
  if (!g.Open(Clip(width, height, kFrames, 12), width, height, window)) {
    state.SkipWithError("cannot build the graph");
    return;
  }
  for (auto _ : state)
    if (!g.PlayThrough()) state.SkipWithError("the graph failed");
  state.counters["fps"] = benchmark::Counter(static_cast<double>(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
  state.SetLabel(window ? "window renderer" : "null renderer (decoding alone)");
}
BENCHMARK(BM_DecodeToRenderer)
    ->ArgNames({"w", "h", "window"})
    ->Args({1280, 720, 1})
    ->Args({1280, 720, 0})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// The renderer's own work on a decoded frame: keeping it and scaling it to a window of the
/// same size (what DoRenderSample does besides waiting).
void BM_RendererPerFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const int stride = DibWidthBytes(width, 24);
  std::vector<uint8_t> frame(static_cast<size_t>(stride) * height);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7);
  vtui::VideoPicture picture;
  picture.SetTargetSize(width, height);
  for (auto _ : state) benchmark::DoNotOptimize(picture.Set(frame.data(), width, height, stride, false));
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RendererPerFrame)->ArgNames({"w", "h"})->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

/// From asking for the position to the renderer holding the new frame, paused.
void BM_SeekLatency(benchmark::State& state) {
  const double target = static_cast<double>(state.range(0)) / 100.0;
  Graph g;
  if (!g.Open(Clip(1280, 720, 300, 250), 1280, 720, true)) {
    state.SkipWithError("cannot build the graph");
    return;
  }
  g.control->Pause();
  OAFilterState s = 0;
  g.control->GetState(20000, &s);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    g.position->put_CurrentPosition(target);
    if (g.control->GetState(20000, &s) != S_OK) state.SkipWithError("the seek did not complete");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Back to the start, outside the measured time, so the next seek starts afresh.
    g.position->put_CurrentPosition(0);
    g.control->GetState(20000, &s);
  }
  g.control->Stop();
}
BENCHMARK(BM_SeekLatency)->ArgName("centiseconds")->Arg(1000)->Arg(996)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("VT_AUDIO_OUTPUT", "none", 1);
  // A registry store of the program's own: no registered filter of the user's takes part.
  platformtest::TempDir store;
  setenv("VT_REGISTRY", store.file("registry.sqlite3").c_str(), 1);
  QApplication application(argc, argv);
  CoInitialize(nullptr);
  vtui::RegisterVideoRenderers();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CoUninitialize();
  return 0;
}
