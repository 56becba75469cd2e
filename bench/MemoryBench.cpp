// Peak memory of the engine per frame pixel, as the filter drives it: a reused input frame
// converted from 24-bit BGR, putNextImage and getNextImage per frame, then the drain. Each run
// takes place in a child process of its own, whose peak resident size (VmHWM) is taken back to
// the size it had before the engine was built; the counter bytes_per_pixel is that growth
// divided by the pixels of one frame. buffered_frames is how many frames the input buffer held
// at most (the clip's length or the buffer's capacity, whichever is smaller); estimate_MB is
// what iStabilizer::estimateMemory answers for the run, to be compared with peak_MB. Time is
// not the point here: each run is one iteration.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ClipRenderer.h"
#include "RawFrames.h"
#include "VisibilityWindow.h"
#include "iStabilizer.h"
#include "iVectorUC.h"
#include "rgb/iXRGB.h"

namespace {

/// A "Vm...:  123 kB" line of /proc/self/status in bytes; -1 when it is missing.
long long StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
      return std::atoll(line.c_str() + n + 1) * 1024;
  }
  return -1;
}

/// Lets the peak resident size start again from the present size (Linux 4.0 on).
void ResetPeak() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

struct Growth {
  long long bytes = -1;
  long capacity = 0;
  unsigned long long estimate = 0;
};

/// The child's work: the engine over frames frames of rows x cols, lengths all equal to length,
/// with lookAhead frames of look-ahead, on threads threads (0: one per processor).
Growth RunEngine(long rows, long cols, long frames, long length, long quality, long lookAhead, long threads) {
  synth::ClipSettings s;
  s.rows = rows;
  s.cols = cols;
  s.frames = frames;
  std::vector<std::vector<unsigned char>> clip;
  {
    const synth::ClipRenderer renderer(s);
    for (long k = 0; k < frames; ++k) {
      clip.emplace_back(static_cast<size_t>(rows * cols * 3));
      renderer.RenderBGR(k, true, clip.back().data());
    }
  }
  ResetPeak();
  const long long before = StatusBytes("VmRSS");
  Growth g;
  {
    iVectorUC lengths(4, static_cast<unsigned char>(length));
    // The filter's settings for cropping to the whole frame.
    Korvane::iStabilizer engine(lengths, 0, 1, 0, 0, 0, 0, 0, 0, quality);
    engine.setLookAhead(lookAhead);
    engine.setThreadCount(threads);
    g.estimate = engine.estimateMemory(rows, cols);
    VisibilityWindow whole;
    whole.width = static_cast<int32_t>(cols);
    whole.height = static_cast<int32_t>(rows);
    engine.setVisibilityWindow(whole);
    iXRGB in;
    iXRGB out;
    for (long k = 0; k < frames; ++k) {
      synth::BgrToXrgb(clip[static_cast<size_t>(k)].data(), rows, cols, in);
      engine.putNextImage(in);
      engine.getNextImage(out);
    }
    engine.setLastImage();
    while (engine.getNextImage(out) == 1) {
    }
    g.capacity = engine.getInputCapacity();
    const long long peak = StatusBytes("VmHWM");
    if (before >= 0 && peak >= 0) g.bytes = peak - before;
  }
  return g;
}

// Arguments: columns, rows, frames, filter length, quality, look-ahead, threads.
void BM_EnginePeakMemory(benchmark::State& state) {
  const long cols = state.range(0);
  const long rows = state.range(1);
  const long frames = state.range(2);
  const long length = state.range(3);
  const long quality = state.range(4);
  const long lookAhead = state.range(5);
  const long threads = state.range(6);
  Growth g;
  for (auto _ : state) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    // The parent never runs the engine, so the child starts without worker threads.
    const pid_t child = fork();
    if (child == 0) {
      close(pipeFds[0]);
      Growth r;
      try {
        r = RunEngine(rows, cols, frames, length, quality, lookAhead, threads);
      } catch (...) {
        r.bytes = -1;
      }
      const ssize_t w = write(pipeFds[1], &r, sizeof r);
      _exit(w == static_cast<ssize_t>(sizeof r) ? 0 : 1);
    }
    close(pipeFds[1]);
    if (child < 0 || read(pipeFds[0], &g, sizeof g) != static_cast<ssize_t>(sizeof g)) g.bytes = -1;
    close(pipeFds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
  }
  if (g.bytes < 0) {
    state.SkipWithError("the child did not report its peak");
    return;
  }
  const double pixels = static_cast<double>(rows) * static_cast<double>(cols);
  state.counters["bytes_per_pixel"] = static_cast<double>(g.bytes) / pixels;
  state.counters["buffered_frames"] = static_cast<double>(std::min(frames, g.capacity));
  state.counters["peak_MB"] = static_cast<double>(g.bytes) / 1e6;
  state.counters["estimate_MB"] = static_cast<double>(g.estimate) / 1e6;
}

// Every quality without the look-ahead and with the depths the filter and the harness take,
// on every processor; enough frames for every slot of the buffer and of the look-ahead to be
// filled. Then more threads than processors, in longer runs: the allocator's pool of each
// thread that estimated pairs keeps the working planes it freed. Then one thread, which
// keeps the fewest, and the buffered frames of long filters.
void MemoryArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"cols", "rows", "frames", "length", "quality", "lookahead", "threads"});
  for (long quality = 3; quality <= 7; ++quality)
    for (const long lookAhead : {0L, 1L, 3L, 8L}) b->Args({1280, 720, 20, 5, quality, lookAhead, 0});
  for (long quality = 3; quality <= 7; ++quality)
    for (const long lookAhead : {0L, 1L, 3L}) b->Args({1920, 1080, 20, 5, quality, lookAhead, 0});
  for (const long quality : {3L, 5L, 6L})
    for (const long lookAhead : {0L, 1L, 3L}) b->Args({3840, 2160, 14, 5, quality, lookAhead, 0});
  for (const long threads : {16L, 32L}) {
    for (const long quality : {5L, 6L})
      for (const long lookAhead : {0L, 1L, 3L, 8L}) b->Args({1280, 720, 41, 5, quality, lookAhead, threads});
    b->Args({1280, 720, 41, 5, 3, 8, threads});
  }
  for (const long quality : {3L, 5L, 6L}) b->Args({1280, 720, 20, 5, quality, 3, 1});
  b->Args({1920, 1080, 30, 20, 3, 0, 0});
  b->Args({1920, 1080, 30, 20, 6, 3, 0});
}

}  // namespace

BENCHMARK(BM_EnginePeakMemory)
    ->Apply(MemoryArgs)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
