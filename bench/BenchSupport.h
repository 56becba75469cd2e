#pragma once
// What the benchmark programs share: the noise source and test pictures they time on, the
// typical camera correction they warp by, smooth dense motion, the kernel path / thread
// count modes their arguments select, and their common argument tables. Everything is
// inline: each program is one translation unit.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CpuDispatch.h"
#include "Parallel.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iRealField.h"

namespace bench {

// ---- Kernel paths and thread counts ----

/// Kernel path and thread count of a run, as the "mode" argument selects them.
enum Mode : int64_t { kDefault = 0, kScalar = 1, kOneThread = 2, kScalarOneThread = 3 };

/// Every mode, in argument order.
constexpr Mode kAllModes[] = {kDefault, kScalar, kOneThread, kScalarOneThread};

/// Runs the scalar twins when scalar is set, on threads row threads (0: the default count).
inline void UseKernelPaths(bool scalar, long threads) {
  scalar ? SetKernelPath(KernelPath::Scalar) : ResetKernelPath();
  SetParallelThreadCount(static_cast<int>(threads));
}

/// Back to the packed paths and the default thread count, so that the next run starts clean.
inline void RestoreKernelPaths() {
  UseKernelPaths(false, 0);
}

/// Applies mode (a Mode value) and names it in the run's label.
inline void UseMode(benchmark::State& state, int64_t mode) {
  UseKernelPaths(mode == kScalar || mode == kScalarOneThread,
                 mode == kOneThread || mode == kScalarOneThread ? 1 : 0);
  static const char* const kLabels[] = {"packed, threads", "scalar, threads", "packed, one thread",
                                        "scalar, one thread"};
  state.SetLabel(kLabels[mode]);
}

/// Runs on threads row threads (0: the default count) and says in the label whether that is one.
inline void UseThreads(benchmark::State& state, long threads) {
  SetParallelThreadCount(static_cast<int>(threads));
  state.SetLabel(threads == 1 ? "one thread" : "threads");
}

// ---- Counters ----

/// Reports nv x nh items per iteration, so that the rate column reads pixels per second.
inline void CountPixels(benchmark::State& state, long nv, long nh) {
  state.SetItemsProcessed(state.iterations() * nv * nh);
}

/// The timed part of a kernel run on an nv x nh picture: body once per iteration in the
/// mode of argument 2, then the defaults back and the pixels counted.
template <class Body>
void TimeInMode(benchmark::State& state, long nv, long nh, Body body) {
  UseMode(state, state.range(2));
  for (auto _ : state) body();
  RestoreKernelPaths();
  CountPixels(state, nv, nh);
}

// ---- Test pictures ----

/// Seed of the benchmarks' noise source: every program times on the same pictures.
constexpr uint32_t kNoiseSeed = 12345;

/// Advances the noise source, a 32-bit linear congruential generator giving the same words
/// on every machine, and returns its new word.
inline uint32_t NextNoise(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state;
}

/// Calls pixel(v, h, word) for every pixel of an nv x nh picture, row by row, with the next
/// word of a noise source started at kNoiseSeed.
template <class PixelFn>
void ForPixelsWithNoise(long nv, long nh, PixelFn pixel) {
  uint32_t state = kNoiseSeed;
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) pixel(v, h, NextNoise(state));
}

/// The smooth part of the test pictures: 68..188, varying slowly over rows and columns.
inline double SmoothShade(long v, long h) {
  return 128.0 + 60.0 * std::sin(v * 0.05) * std::cos(h * 0.03);
}

/// A smooth picture with some fine texture, values in 0..255.
inline iImageR TexturedFrame(long nv, long nh) {
  iImageR img(nv, nh, iClear::No);
  ForPixelsWithNoise(nv, nh, [&img](long v, long h, uint32_t word) {
    img.Rows()[v][h] = static_cast<RealDat>(SmoothShade(v, h) + static_cast<double>(word >> 24) / 8.0);
  });
  return img;
}

/// The value make() gives for a picture size, made on the first call for that size and kept
/// for the program's life: test clips cost more to render than a run takes. References stay
/// valid as further sizes are added.
template <class T, class Make>
const T& CachedForSize(long rows, long cols, Make make) {
  static std::map<std::pair<long, long>, T> cache;
  const std::pair<long, long> key(rows, cols);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, make()).first;
  return it->second;
}

// ---- Warps ----

/// A camera correction: rotation by angle (radians) and zoom about the centre, then a pan
/// of (panV, panH).
inline iGlobalTrafo Correction(double zoom, double angle, RealDat panV, RealDat panH) {
  iRealField m(3, 3, iClear::Yes);
  m.Rows()[0][0] = static_cast<RealDat>(zoom * std::cos(angle));
  m.Rows()[0][1] = static_cast<RealDat>(-zoom * std::sin(angle));
  m.Rows()[0][2] = panV;
  m.Rows()[1][0] = static_cast<RealDat>(zoom * std::sin(angle));
  m.Rows()[1][1] = static_cast<RealDat>(zoom * std::cos(angle));
  m.Rows()[1][2] = panH;
  m.Rows()[2][2] = 1.0f;
  return iGlobalTrafo(m);
}

/// Rotation by about 0.5 degree and zoom by 1.01 with a small pan: a typical correction.
inline iGlobalTrafo TypicalCorrection() {
  return Correction(1.01, 0.5 * 3.14159265358979323846 / 180.0, 1.3f, -2.7f);
}

// ---- Dense motion ----

/// A dense motion field: one vector (DV, DH) per pixel.
struct Motion {
  iRealField DV, DH;
};

/// Smooth motion of up to amplitude pixels over an nv x nh field.
inline Motion SmoothMotion(long nv, long nh, double amplitude) {
  Motion m{iRealField(nv, nh, iClear::No), iRealField(nv, nh, iClear::No)};
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) {
      m.DV.Rows()[v][h] = static_cast<RealDat>(amplitude * std::sin(0.013 * v + 0.007 * h));
      m.DH.Rows()[v][h] = static_cast<RealDat>(amplitude * std::cos(0.011 * v - 0.009 * h));
    }
  return m;
}

// ---- Argument tables ----

/// A picture size as rows and columns.
using Size = std::pair<long, long>;

/// One run (rows, columns, mode) per mode and size, modes outermost, with the argument
/// names names, timed in milliseconds of wall time.
inline void ModeArgs(benchmark::internal::Benchmark* b, std::initializer_list<Size> sizes,
                     const std::vector<std::string>& names) {
  for (const int64_t mode : kAllModes)
    for (const Size& s : sizes) b->Args({s.first, s.second, mode});
  b->ArgNames(names)->Unit(benchmark::kMillisecond)->UseRealTime();
}

/// The engine's runs (columns, rows, quality, threads): the default thread count and then
/// one thread, at 640 x 360 and 1280 x 720, one run per quality.
inline void QualityArgs(benchmark::internal::Benchmark* b, std::initializer_list<int> qualities) {
  for (const long threads : {0L, 1L})
    for (const std::pair<long, long>& s : {std::pair<long, long>{640, 360}, std::pair<long, long>{1280, 720}})
      for (const int q : qualities) b->Args({s.first, s.second, q, threads});
}

}  // namespace bench
