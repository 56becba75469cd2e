// One Horn & Schunck solve on a pyramid level of 320 x 180 and 640 x 360 with the motion
// estimator's settings (alpha 25, stop 0.1, blur range 3, the coarser level's motion as a
// reduced prior), and the same solve held to its 100 iterations to show the sweep speed.
// Each runs on the packed path with all threads, with one thread, and on the scalar path.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "BenchSupport.h"
#include "HornSchunck.h"
#include "HornSchunckWork.h"
#include "LibUtil.h"
#include "iImageR.h"

namespace {

double Texture(double y, double x) {
  return 128.0 + 40.0 * std::sin(0.21 * y + 0.13 * x + 0.7) + 30.0 * std::sin(0.17 * x - 0.11 * y + 2.1) +
         25.0 * std::cos(0.29 * y + 0.4) * std::sin(0.23 * x + 1.3);
}

// The texture moved by (dv, dh), with sensor noise.
iImageR Frame(long nv, long nh, double dv, double dh, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> noise(0.0, 2.0);
  iImageR I(nv, nh, iClear::No);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h)
      I.Rows()[v][h] = static_cast<RealDat>(
          Texture(static_cast<double>(v) - dv, static_cast<double>(h) - dh) + noise(gen));
  return I;
}

enum Path { kFast = 0, kOneThread = 1, kScalar = 2 };

// Arguments: level columns, level rows, path, held to maxIter (1) or ending by the test (0).
void BM_EstMovHS_inter(benchmark::State& state) {
  const long nh = state.range(0);
  const long nv = state.range(1);
  const Path path = static_cast<Path>(state.range(2));
  const bool held = state.range(3) != 0;
  bench::UseKernelPaths(path == kScalar, path == kFast ? 0 : 1);
  const iImageR I1 = Frame(nv, nh, 0.0, 0.0, 1);
  const iImageR I2 = Frame(nv, nh, 1.4, -2.2, 2);
  // The coarser level found most of the motion.
  const long nvc = ReducedSize(nv, 1);
  const long nhc = ReducedSize(nh, 1);
  const iImageR PV(nvc, nhc, 0.6f);
  const iImageR PH(nvc, nhc, -1.0f);
  HornSchunckWork work;
  iImageR Dv(nv, nh, iClear::No), Dh(nv, nh, iClear::No);
  long iterations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Dv.ExpandMotionHaarTo(PV, nv, nh);
    Dh.ExpandMotionHaarTo(PH, nv, nh);
    state.ResumeTiming();
    unsigned char first = 0;
    iterations =
        EstMovHS_inter(Dv, Dh, first, PV, PH, 1, I1, I2, 0.0f, 25.0f, 100, 1, held ? 1e-9f : 0.1f, 3, &work);
    benchmark::DoNotOptimize(Dv.Data());
  }
  state.counters["iterations"] = static_cast<double>(iterations);
  state.counters["Mpixel_sweeps/s"] = benchmark::Counter(static_cast<double>(nv * nh) * iterations * 1e-6,
                                                         benchmark::Counter::kIsIterationInvariantRate);
  bench::RestoreKernelPaths();
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (long held : {0, 1})
    for (long path : {kFast, kOneThread, kScalar})
      for (auto size : {std::pair<long, long>{320, 180}, std::pair<long, long>{640, 360}})
        b->Args({size.first, size.second, path, held});
  b->ArgNames({"nh", "nv", "path", "held"});
  b->Unit(benchmark::kMillisecond);
  b->UseRealTime();
}

BENCHMARK(BM_EstMovHS_inter)->Apply(Sizes);

}  // namespace
