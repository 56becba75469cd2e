// How far the frames of raw 24-bit BGR clips lie from the true smooth path: every frame is
// compared with the frame of the same number of the smooth clip (make_shaky_clip --smooth) by
// the global motion between them, measured with the engine's motion estimator on the central
// part of both. Run it on the shaky clip and on the stabilized one to see what the stabilizer
// removed. The stabilized clip must have the input's size (no crop to a smaller window, no
// zoom-up); its frames are in input order, so the engine's latency needs no care here.

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "../tests/engine/PathDistance.h"
#include "../tests/engine/SyntheticClip.h"
#include "RawVideo.h"
#include "iException.h"
#include "rgb/iXRGB.h"

namespace {

constexpr const char* kUsage =
    "Usage: path_error --size WxH --smooth SMOOTH [options] CLIP...\n"
    "Compares every frame of each raw 24-bit BGR CLIP with the frame of the same number of\n"
    "the SMOOTH clip and prints, per clip, the root mean square over the frames of the pan at\n"
    "the frame centre (pixels), the zoom (percent), the rotation (degrees) and the mean\n"
    "displacement of the frame corners (pixels, with its largest value).\n"
    "\n"
    "  --size WxH            frame size of every clip, columns x rows (required)\n"
    "  --smooth PATH         the clip on the true smooth path (required)\n"
    "  --skip N              leave out the first N and the last N frames (default 0)\n"
    "  --margin F            fraction of each side left out of the comparison (default 0.15)\n"
    "  --frames-csv PATH     also write the distance of every frame of every clip as CSV\n"
    "  -h, --help            this text\n";

struct Options {
  long cols = 0;
  long rows = 0;
  std::string smooth;
  std::vector<std::string> clips;
  long skip = 0;
  double margin = 0.15;
  std::string framesCsv;
};

Options Parse(int argc, char** argv) {
  Options o;
  bool sizeGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (arg.size() > 1 && arg[0] == '-') {
      if (i + 1 >= argc) throw rawvideo::UsageError("unknown option or missing value: '" + arg + "' (see --help)");
      const std::string value = argv[++i];
      if (arg == "--size") {
        rawvideo::ParseSize(value, o.cols, o.rows);
        sizeGiven = true;
      } else if (arg == "--smooth") {
        o.smooth = value;
      } else if (arg == "--skip") {
        o.skip = rawvideo::ParseLong(value, 0, 1000000, "--skip");
      } else if (arg == "--margin") {
        o.margin = rawvideo::ParseDouble(value, 0.0, 0.35, "--margin");
      } else if (arg == "--frames-csv") {
        o.framesCsv = value;
      } else {
        throw rawvideo::UsageError("unknown option '" + arg + "' (see --help)");
      }
    } else {
      o.clips.push_back(arg);
    }
  }
  if (!sizeGiven || o.smooth.empty() || o.clips.empty())
    throw rawvideo::UsageError("--size, --smooth and at least one clip are required (see --help)");
  if (o.smooth == "-") throw rawvideo::UsageError("the smooth clip must be a file");
  return o;
}

int Run(const Options& o) {
  const size_t frameBytes = rawvideo::FrameBytes(o.cols, o.rows);
  std::vector<unsigned char> bytes(frameBytes);
  std::unique_ptr<rawvideo::Output> csv;
  if (!o.framesCsv.empty()) {
    csv = std::make_unique<rawvideo::Output>(o.framesCsv);
    csv->Print("clip,frame,pan_px,zoom,rotation_deg,corners_px\n");
  }
  synth::PathDistance measure(o.rows, o.cols, o.margin);
  iXRGB reference;
  iXRGB frame;

  std::printf("%-32s %7s %12s %10s %14s %22s\n", "clip", "frames", "pan px", "zoom %", "rotation deg",
              "corners px (max)");
  for (const std::string& name : o.clips) {
    rawvideo::Input smooth(o.smooth, frameBytes);
    rawvideo::Input clip(name, frameBytes);
    std::vector<synth::Distance> distances;
    while (true) {
      const bool haveSmooth = smooth.Read(bytes.data());
      if (haveSmooth) synth::BgrToXrgb(bytes.data(), o.rows, o.cols, reference);
      const bool haveClip = clip.Read(bytes.data());
      if (haveSmooth != haveClip) {
        throw rawvideo::UsageError(clip.Name() + " and " + smooth.Name() + " have different frame counts (" +
                                   std::to_string(clip.Frames()) + " and " + std::to_string(smooth.Frames()) +
                                   " so far); are both of size " + std::to_string(o.cols) + "x" +
                                   std::to_string(o.rows) + "?");
      }
      if (!haveClip) break;
      synth::BgrToXrgb(bytes.data(), o.rows, o.cols, frame);
      distances.push_back(measure.Measure(reference, frame));
    }
    synth::DistanceRms rms;
    const long n = static_cast<long>(distances.size());
    for (long k = o.skip; k < n - o.skip; ++k) {
      const synth::Distance& d = distances[static_cast<size_t>(k)];
      rms.Add(d);
      if (csv) {
        char line[512];
        std::snprintf(line, sizeof line, "%s,%ld,%.4f,%.6f,%.4f,%.4f\n", name.c_str(), k + 1, d.pan, d.zoom,
                      d.rotDeg, d.corners);
        csv->Print(line);
      }
    }
    if (rms.frames == 0) throw rawvideo::UsageError(clip.Name() + " has no frames to compare");
    char maxText[32];
    std::snprintf(maxText, sizeof maxText, "(%.2f)", rms.cornersMax);
    std::printf("%-32s %7ld %12.3f %10.4f %14.4f %14.3f %7s\n", name.c_str(), rms.frames, rms.Pan(),
                100.0 * rms.Zoom(), rms.Rot(), rms.Corners(), maxText);
  }
  if (csv) csv->Commit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(Parse(argc, argv));
  } catch (const rawvideo::UsageError& e) {
    std::fprintf(stderr, "path_error: %s\n", e.what());
    return 2;
  } catch (const iException& e) {
    std::fprintf(stderr, "path_error: the motion estimator failed: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "path_error: %s\n", e.what());
    return 1;
  }
}
