// The whole engine per frame, as the filter drives it: one putNextImage and one getNextImage
// of a colour frame (scene-cut test, motion estimation of the pair L frames ahead, smoothing,
// bicubic warp, blackening, copy out), at 640 x 360 and 1280 x 720 for the quality modes 3 and
// 7, filter lengths 20. Frames per second is the items_per_second column. The frames come
// from a synthetic shaky clip played forwards and backwards, so that every frame follows one
// of its neighbours. A second set runs with one thread.

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "ClipRenderer.h"
#include "RawFrames.h"
#include "VisibilityWindow.h"
#include "iStabilizer.h"
#include "iVectorUC.h"
#include "rgb/iXRGB.h"

namespace {

constexpr long kClipFrames = 40;
constexpr long kLength = 20;

const std::vector<iXRGB>& Clip(long rows, long cols) {
  return bench::CachedForSize<std::vector<iXRGB>>(rows, cols, [rows, cols] {
    synth::ClipSettings s;
    s.rows = rows;
    s.cols = cols;
    s.frames = kClipFrames;
    s.shakePan = 3.0 * static_cast<double>(cols) / 720.0;
    const synth::ClipRenderer renderer(s);
    std::vector<unsigned char> bytes(static_cast<size_t>(rows * cols * 3));
    std::vector<iXRGB> frames;
    for (long k = 0; k < kClipFrames; ++k) {
      renderer.RenderBGR(k, true, bytes.data());
      iXRGB img(rows, cols, iClear::No);
      synth::BgrToXrgb(bytes.data(), rows, cols, img);
      frames.push_back(std::move(img));
    }
    return frames;
  });
}

/// Index of the n-th frame when the clip is played forwards, backwards, forwards, ...
size_t PingPong(long n) {
  const long period = 2 * (kClipFrames - 1);
  const long k = n % period;
  return static_cast<size_t>(k < kClipFrames ? k : period - k);
}

// Arguments: columns, rows, quality, threads (0: default).
void BM_Stabilizer(benchmark::State& state) {
  const long cols = state.range(0);
  const long rows = state.range(1);
  const long quality = state.range(2);
  bench::UseThreads(state, state.range(3));
  const std::vector<iXRGB>& frames = Clip(rows, cols);

  iVectorUC lengths(4, static_cast<unsigned char>(kLength));
  // The filter's settings for cropping to the whole frame.
  Korvane::iStabilizer engine(lengths, 0, 1, 0, 0, 0, 0, 0, 0, quality);
  VisibilityWindow whole;
  whole.width = static_cast<int32_t>(cols);
  whole.height = static_cast<int32_t>(rows);
  engine.setVisibilityWindow(whole);
  iXRGB out;
  long n = 0;
  // Fill the buffer and run past the start-up outside the timing.
  for (; n < 2 * (kLength + 2); ++n) {
    engine.putNextImage(frames[PingPong(n)]);
    engine.getNextImage(out);
  }

  long produced = 0;
  for (auto _ : state) {
    engine.putNextImage(frames[PingPong(n++)]);
    produced += engine.getNextImage(out);
    benchmark::DoNotOptimize(out);
  }
  bench::RestoreKernelPaths();
  if (produced != static_cast<long>(state.iterations())) state.SkipWithError("a frame did not come out");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void Sizes(benchmark::internal::Benchmark* b) {
  bench::QualityArgs(b, {3, 7});
}

}  // namespace

BENCHMARK(BM_Stabilizer)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
