// One estMotion per frame pair, as the sequence stabilizer runs it (relative position 0,
// output reduced by 2, nextPair between pairs so that each frame is reduced once), for the
// quality modes 3 to 7 at 640 x 360 and 1280 x 720. The frames are a smooth random texture
// panned, zoomed and rotated slightly from one to the next, with sensor noise.
// A second set runs with one thread, to show what the row threads bring.

#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/engine/SyntheticScene.h"
#include "Parallel.h"
#include "iEstMovInter.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"

namespace {

/// Two frames of nv x nh: the second moved by a small camera motion against the first.
struct FramePair {
  iImageR a;
  iImageR b;
};

const FramePair& Frames(long nv, long nh) {
  static std::vector<std::pair<long, FramePair>> cache;
  for (const auto& entry : cache)
    if (entry.first == nv * 100000 + nh) return entry.second;
  const synth::Texture tex(777);
  synth::Motion m;
  m.tv = 2.6;
  m.th = -3.3;
  m.zoom = 1.006;
  m.rotDeg = 0.4;
  FramePair p{synth::RenderFrame(tex, nv, nh, synth::Motion(), 2.0, 11), synth::RenderFrame(tex, nv, nh, m, 2.0, 12)};
  cache.emplace_back(nv * 100000 + nh, std::move(p));
  return cache.back().second;
}

// Arguments: columns, rows, quality, threads (0: default).
void BM_EstMotion(benchmark::State& state) {
  const long nh = state.range(0);
  const long nv = state.range(1);
  const int quality = static_cast<int>(state.range(2));
  SetParallelThreadCount(static_cast<int>(state.range(3)));
  const FramePair& f = Frames(nv, nh);
  iEstMovInter est(0, 1, quality);
  iImageR Dv;
  iImageR Dh;
  // The pairs alternate (a, b), (b, a), ...: each pair's first image is the last one's second.
  bool forward = true;
  long iterations = 0;
  long pairs = 0;
  // One pair outside the timing builds the pyramids and working storage.
  {
    iGlobalTrafo T(iTrafoType::kSimilarity);
    est.estMotion(Dv, Dh, T, f.a, f.b, 0.0f, 2);
    est.nextPair();
    forward = false;
  }
  for (auto _ : state) {
    iGlobalTrafo T(iTrafoType::kSimilarity);
    iterations += est.estMotion(Dv, Dh, T, forward ? f.a : f.b, forward ? f.b : f.a, 0.0f, 2);
    est.nextPair();
    forward = !forward;
    ++pairs;
    benchmark::DoNotOptimize(T);
  }
  SetParallelThreadCount(0);
  state.counters["solver_iter"] = pairs ? static_cast<double>(iterations) / static_cast<double>(pairs) : 0.0;
  state.SetLabel(state.range(3) == 1 ? "one thread" : "threads");
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int threads : {0, 1})
    for (const auto& size : {std::pair<long, long>{640, 360}, std::pair<long, long>{1280, 720}})
      for (int q = 3; q <= 7; ++q) b->Args({size.first, size.second, q, threads});
}

}  // namespace

BENCHMARK(BM_EstMotion)->Apply(Sizes)->Unit(benchmark::kMillisecond);
