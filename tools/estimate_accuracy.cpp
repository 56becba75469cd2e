// Accuracy of the motion estimator per quality mode on synthetic frames with a known camera
// motion: pan error (pixels), zoom error and rotation error (degrees), mean and largest over a
// fixed set of motions.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "SyntheticScene.h"
#include "ToolOptions.h"
#include "iEstMovInter.h"
#include "iException.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"

namespace {

constexpr const char* kUsage =
    "Usage: estimate_accuracy [options]\n"
    "Measures the motion estimator of every quality mode (3 to 7) on pairs of synthetic frames\n"
    "related by known camera motions (pans up to 8 pixels, zooms up to 2 %, rotations up to\n"
    "1.5 degrees, drawn from a fixed seed) and prints, per mode, the mean and the largest error\n"
    "of pan (pixels), zoom and rotation (degrees), the iterations and the time per pair.\n"
    "\n"
    "  --size WxH            frame size in columns x rows, 16 to 16384 each (default 720x576)\n"
    "  --cases N             number of motions, 1 to 1000 (default 12)\n"
    "  --noise S             standard deviation of the sensor noise, 0 to 50 (default 2)\n"
    "  -h, --help            this text\n"
    "\n";

struct Options {
  long cols = 720;
  long rows = 576;
  long cases = 12;
  double noise = 2.0;
};

// Every option but --help takes the next argument as its value, and a repeated option overrides
// the earlier one; --help exits before CheckEnvironment runs, so it prints whatever the
// environment holds.
Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      std::fputs(rawvideo::kEnvironmentHelp, stdout);
      std::exit(0);
    }
    // The name is checked before the value, so an unknown last argument is reported as unknown
    // rather than as lacking a value.
    if (arg != "--size" && arg != "--cases" && arg != "--noise")
      throw rawvideo::UsageError("unknown option or argument '" + arg + "' (see --help)");
    if (i + 1 >= argc) throw rawvideo::UsageError(arg + " needs a value (see --help)");
    const std::string value = argv[++i];
    if (arg == "--size") {
      rawvideo::ParseSize(value, o.cols, o.rows);
      // The estimator's pyramid needs a few levels.
      if (o.cols < 16 || o.rows < 16)
        throw rawvideo::UsageError("--size must be at least 16x16, not '" + value + "'");
    } else if (arg == "--cases") {
      o.cases = rawvideo::ParseLong(value, 1, 1000, "--cases");
    } else {
      o.noise = rawvideo::ParseDouble(value, 0.0, 50.0, "--noise");
    }
  }
  rawvideo::CheckEnvironment();
  return o;
}

// Holds one pair's errors, the running sums and the running maxima; every field Compare fills is
// never negative (hypot and fabs), so starting the maxima at zero is sound.
struct Errors {
  double pan = 0.0;
  double zoom = 0.0;
  double rot = 0.0;
};

/// Differences between the transform T and the true motion m.
Errors Compare(const iGlobalTrafo& T, const synth::Motion& m) {
  // Zoom and rotation come from the first column of the transform's 2x2 part: for zoom 1.01 and 1
  // degree it holds about (1.00985, 0.01763), whose length is 1.01 and whose angle atan2 gives as
  // 1 degree.
  const double a00 = T.GetElement(0, 0);
  const double a10 = T.GetElement(1, 0);
  Errors e;
  // Element (0,2) is compared with tv and (1,2) with th, and the two differences are joined as a
  // length: errors of 0.03 and 0.04 give 0.05 pixels.
  e.pan = std::hypot(T.GetElement(0, 2) - m.tv, T.GetElement(1, 2) - m.th);
  e.zoom = std::fabs(std::hypot(a00, a10) - m.zoom);
  e.rot = std::fabs(std::atan2(a10, a00) * 180.0 / synth::kPi - m.rotDeg);
  return e;
}

int Run(const Options& o) {
  const long nv = o.rows;
  const long nh = o.cols;
  const long cases = o.cases;
  // A fixed set of camera motions: pans up to 8 pixels, zooms up to 2 %, rotations up to 1.5 degrees.
  std::mt19937 gen(12345);
  std::uniform_real_distribution<double> pan(-8.0, 8.0);
  std::uniform_real_distribution<double> zoom(0.98, 1.02);
  std::uniform_real_distribution<double> rot(-1.5, 1.5);
  std::vector<synth::Motion> motions;
  for (long c = 0; c < cases; ++c) {
    synth::Motion m;
    m.tv = pan(gen);
    m.th = pan(gen);
    m.zoom = zoom(gen);
    m.rotDeg = rot(gen);
    motions.push_back(m);
  }

  // Frames are rendered once, before the quality loop, so every mode sees the same pairs and the
  // timing leaves rendering out; noise seeds 1000+c and 2000+c never collide for up to 1000 cases.
  const synth::Texture tex(777);
  std::vector<iImageR> first;
  std::vector<iImageR> second;
  for (long c = 0; c < cases; ++c) {
    first.push_back(
        synth::RenderFrame(tex, nv, nh, synth::Motion(), o.noise, 1000u + static_cast<uint32_t>(c)));
    second.push_back(synth::RenderFrame(tex, nv, nh, motions[static_cast<size_t>(c)], o.noise,
                                        2000u + static_cast<uint32_t>(c)));
  }

  std::printf("Motion estimator accuracy, %ld x %ld, %ld motions, noise sigma %.1f\n", nh, nv, cases,
              o.noise);
  std::printf(
      "quality | pan error px (mean / max) | zoom error (mean / max) | rotation error deg (mean / max) "
      "| iterations | ms per pair\n");
  for (int q = 3; q <= 7; ++q) {
    // One estimator per mode serves all pairs, with invalidate called after each pair, outside the
    // timed span.
    iEstMovInter est(0, 1, q);
    Errors sum;
    Errors worst;
    long iterations = 0;
    double ms = 0.0;
    for (long c = 0; c < cases; ++c) {
      iImageR Dv;
      iImageR Dh;
      // A fresh transform for each pair; Compare reads only its elements (0,0), (1,0), (0,2) and
      // (1,2).
      iGlobalTrafo T(iTrafoType::kSimilarity);
      const auto t0 = std::chrono::steady_clock::now();
      iterations +=
          est.estMotion(Dv, Dh, T, first[static_cast<size_t>(c)], second[static_cast<size_t>(c)], 0.0f, 2);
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
    // Parse keeps cases at 1 or more, so the averages never divide by zero.
    const double n = static_cast<double>(cases);
    std::printf("%7d | %10.4f / %-10.4f   | %9.6f / %-9.6f   | %10.5f / %-10.5f       | %10.1f | %8.1f\n", q,
                sum.pan / n, worst.pan, sum.zoom / n, worst.zoom, sum.rot / n, worst.rot,
                static_cast<double>(iterations) / n, ms / n);
  }
  return 0;
}

}  // namespace

// Handlers are tried in order, so UsageError (status 2) and iException (status 1, reported as the
// estimator's failure) are matched before the general std::exception.
int main(int argc, char** argv) {
  try {
    return Run(Parse(argc, argv));
  } catch (const rawvideo::UsageError& e) {
    std::fprintf(stderr, "estimate_accuracy: %s\n", e.what());
    return 2;
  } catch (const iException& e) {
    std::fprintf(stderr, "estimate_accuracy: the motion estimator failed: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "estimate_accuracy: %s\n", e.what());
    return 1;
  }
}
