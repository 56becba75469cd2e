// The whole engine per frame, as the filter drives it: one putNextImage and one getNextImage
// of a colour frame (scene-cut test, motion estimation of the pair L frames ahead, smoothing,
// bicubic warp, blackening, copy out), at 640 x 360 and 1280 x 720 for the quality modes 3 and
// 7, filter lengths 20, on 1, 2, 4 and 8 threads. Frames per second is the items_per_second
// column; the CPU column is the processor time of the whole process (every thread) per frame.
// The frames come from a synthetic shaky clip played forwards and backwards, so that every
// frame follows one of its neighbours. The look-ahead cases (BM_StabilizerLookAhead) run the
// engine with its look-ahead on, which estimates the coming pairs beside the warp, up to
// `depth` of them at once (1, and as stabilize_raw takes by default), on 1 thread and
// on all of the processors, also at 480 x 360. minflt_per_frame counts the minor page faults
// per frame.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "ClipRenderer.h"
#include "Parallel.h"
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

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Arguments: columns, rows, quality, threads (0: one per processor), and for the look-ahead its
// depth (0: iStabilizer::LookAheadFor the threads).
void RunStabilizer(benchmark::State& state, long lookAhead) {
  const long cols = state.range(0);
  const long rows = state.range(1);
  const long quality = state.range(2);
  const long threads = state.range(3) > 0 ? state.range(3) : parallel::ProcessorCount();
  if (lookAhead > 0 && state.range(4) >= 0)
    lookAhead = state.range(4) > 0 ? state.range(4) : Korvane::iStabilizer::LookAheadFor(threads, rows, cols);
  SetParallelThreadCount(static_cast<int>(threads));
  state.SetLabel(std::to_string(threads) + (threads == 1 ? " thread" : " threads"));
  const std::vector<iXRGB>& frames = Clip(rows, cols);

  iVectorUC lengths(4, static_cast<unsigned char>(kLength));
  // The filter's settings for cropping to the whole frame.
  Korvane::iStabilizer engine(lengths, 0, 1, 0, 0, 0, 0, 0, 0, quality);
  engine.setLookAhead(lookAhead);
  VisibilityWindow whole;
  whole.width = static_cast<int32_t>(cols);
  whole.height = static_cast<int32_t>(rows);
  engine.setVisibilityWindow(whole);
  iXRGB out;
  long n = 0;
  // Fill the buffer and run past the start-up outside the timing.
  for (; n < 2 * (kLength + 3); ++n) {
    engine.putNextImage(frames[PingPong(n)]);
    engine.getNextImage(out);
  }

  long produced = 0;
  const long faults = MinorFaults();
  for (auto _ : state) {
    engine.putNextImage(frames[PingPong(n++)]);
    produced += engine.getNextImage(out);
    benchmark::DoNotOptimize(out);
  }
  state.counters["minflt_per_frame"] = benchmark::Counter(
      static_cast<double>(MinorFaults() - faults) / static_cast<double>(std::max<int64_t>(1, state.iterations())));
  bench::RestoreKernelPaths();
  if (produced != static_cast<long>(state.iterations())) state.SkipWithError("a frame did not come out");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_Stabilizer(benchmark::State& state) { RunStabilizer(state, 0); }

void BM_StabilizerLookAhead(benchmark::State& state) { RunStabilizer(state, 1); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (const std::pair<long, long>& s : {std::pair<long, long>{640, 360}, std::pair<long, long>{1280, 720}})
    for (const long quality : {3L, 7L})
      for (const long threads : {1L, 2L, 4L, 8L}) b->Args({s.first, s.second, quality, threads});
  b->ArgNames({"cols", "rows", "quality", "threads"});
}

// 1 thread and all of them (0), one pair at a time and as many as the threads (0).
void LookAheadSizes(benchmark::internal::Benchmark* b) {
  for (const std::pair<long, long>& s :
       {std::pair<long, long>{480, 360}, std::pair<long, long>{640, 360}, std::pair<long, long>{1280, 720}})
    for (const long quality : {3L, 7L})
      for (const long threads : {1L, 0L})
        for (const long depth : {1L, 0L})
          if (threads != 1 || depth == 1) b->Args({s.first, s.second, quality, threads, depth});
  b->ArgNames({"cols", "rows", "quality", "threads", "depth"});
}

}  // namespace

BENCHMARK(BM_Stabilizer)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_StabilizerLookAhead)->Apply(LookAheadSizes)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
