// One estMotion per frame pair, as the sequence stabilizer runs it (relative position 0,
// output reduced by 2, nextPair between pairs so that each frame is reduced once), for the
// quality modes 3 to 7 at 640 x 360 and 1280 x 720. The frames are a smooth random texture
// panned, zoomed and rotated slightly from one to the next, with sensor noise.
// A second set runs with one thread, to show what the row threads bring.

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "SyntheticScene.h"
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
  return bench::CachedForSize<FramePair>(nv, nh, [nv, nh] {
    const synth::Texture tex(777);
    synth::Motion m;
    m.tv = 2.6;
    m.th = -3.3;
    m.zoom = 1.006;
    m.rotDeg = 0.4;
    return FramePair{synth::RenderFrame(tex, nv, nh, synth::Motion(), 2.0, 11),
                     synth::RenderFrame(tex, nv, nh, m, 2.0, 12)};
  });
}

// Arguments: columns, rows, quality, threads (0: default).
void BM_EstMotion(benchmark::State& state) {
  const long nh = state.range(0);
  const long nv = state.range(1);
  const int quality = static_cast<int>(state.range(2));
  bench::UseThreads(state, state.range(3));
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
  bench::RestoreKernelPaths();
  state.counters["solver_iter"] = pairs ? static_cast<double>(iterations) / static_cast<double>(pairs) : 0.0;
}

void Sizes(benchmark::internal::Benchmark* b) {
  bench::QualityArgs(b, {3, 4, 5, 6, 7});
}

}  // namespace

BENCHMARK(BM_EstMotion)->Apply(Sizes)->Unit(benchmark::kMillisecond);
