// Accuracy of the motion estimator per quality mode on synthetic frames with a known camera
// motion: pan error (pixels), zoom error and rotation error (degrees), mean and largest over a
// fixed set of motions.
//
// Usage: estimate_accuracy [rows columns [cases [noise]]]   (default 576 720 12 2)
// VG_THREADS=N in the environment caps the threads, as for the other harness programs.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "../tests/engine/SyntheticScene.h"
#include "ThreadSetting.h"
#include "iEstMovInter.h"
#include "iException.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"

namespace {

struct Errors {
  double pan = 0.0;
  double zoom = 0.0;
  double rot = 0.0;
};

/// Differences between the transform T and the true motion m.
Errors Compare(const iGlobalTrafo& T, const synth::Motion& m) {
  const double a00 = T.GetElement(0, 0);
  const double a10 = T.GetElement(1, 0);
  Errors e;
  e.pan = std::hypot(T.GetElement(0, 2) - m.tv, T.GetElement(1, 2) - m.th);
  e.zoom = std::fabs(std::hypot(a00, a10) - m.zoom);
  e.rot = std::fabs(std::atan2(a10, a00) * 180.0 / synth::kPi - m.rotDeg);
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  const long nv = argc > 2 ? std::atol(argv[1]) : 576;
  const long nh = argc > 2 ? std::atol(argv[2]) : 720;
  const int cases = argc > 3 ? std::atoi(argv[3]) : 12;
  const double noise = argc > 4 ? std::atof(argv[4]) : 2.0;
  if (nv < 8 || nh < 8 || cases < 1) {
    std::fprintf(stderr, "usage: %s [rows columns [cases [noise]]]\n\n%s", argv[0], rawvideo::kThreadSettingHelp);
    return 2;
  }
  try {
    rawvideo::ApplyThreadSetting();
  } catch (const rawvideo::UsageError& e) {
    std::fprintf(stderr, "estimate_accuracy: %s\n", e.what());
    return 2;
  }

  // A fixed set of camera motions: pans up to 8 pixels, zooms up to 2 %, rotations up to 1.5 degrees.
  std::mt19937 gen(12345);
  std::uniform_real_distribution<double> pan(-8.0, 8.0);
  std::uniform_real_distribution<double> zoom(0.98, 1.02);
  std::uniform_real_distribution<double> rot(-1.5, 1.5);
  std::vector<synth::Motion> motions;
  for (int c = 0; c < cases; ++c) {
    synth::Motion m;
    m.tv = pan(gen);
    m.th = pan(gen);
    m.zoom = zoom(gen);
    m.rotDeg = rot(gen);
    motions.push_back(m);
  }

  const synth::Texture tex(777);
  std::vector<iImageR> first;
  std::vector<iImageR> second;
  for (int c = 0; c < cases; ++c) {
    first.push_back(synth::RenderFrame(tex, nv, nh, synth::Motion(), noise, 1000u + static_cast<uint32_t>(c)));
    second.push_back(synth::RenderFrame(tex, nv, nh, motions[static_cast<size_t>(c)], noise,
                                        2000u + static_cast<uint32_t>(c)));
  }

  std::printf("Motion estimator accuracy, %ld x %ld, %d motions, noise sigma %.1f\n", nh, nv, cases, noise);
  std::printf("quality | pan error px (mean / max) | zoom error (mean / max) | rotation error deg (mean / max) "
              "| iterations | ms per pair\n");
  for (int q = 3; q <= 7; ++q) {
    iEstMovInter est(0, 1, q);
    Errors sum;
    Errors worst;
    long iterations = 0;
    double ms = 0.0;
    for (int c = 0; c < cases; ++c) {
      iImageR Dv;
      iImageR Dh;
      iGlobalTrafo T(iTrafoType::kSimilarity);
      const auto t0 = std::chrono::steady_clock::now();
      try {
        iterations += est.estMotion(Dv, Dh, T, first[static_cast<size_t>(c)], second[static_cast<size_t>(c)], 0.0f, 2);
      } catch (const iException& e) {
        std::fprintf(stderr, "quality %d, case %d: %s\n", q, c, e.what());
        return 1;
      }
      ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      est.invalidate();
      const Errors e = Compare(T, motions[static_cast<size_t>(c)]);
      sum.pan += e.pan;
      sum.zoom += e.zoom;
      sum.rot += e.rot;
      worst.pan = std::max(worst.pan, e.pan);
      worst.zoom = std::max(worst.zoom, e.zoom);
      worst.rot = std::max(worst.rot, e.rot);
    }
    std::printf("%7d | %10.4f / %-10.4f   | %9.6f / %-9.6f   | %10.5f / %-10.5f       | %10.1f | %8.1f\n", q,
                sum.pan / cases, worst.pan, sum.zoom / cases, worst.zoom, sum.rot / cases, worst.rot,
                static_cast<double>(iterations) / cases, ms / cases);
  }
  return 0;
}
