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

#include "PathDistance.h"
#include "RawFrames.h"
#include "RawInput.h"
#include "RawOutput.h"
#include "ToolOptions.h"
#include "iException.h"
#include "rgb/iXRGB.h"

namespace {

constexpr const char* kUsage =
    "Usage: path_error --size WxH --smooth SMOOTH [options] CLIP...\n"
    "Compares every frame of each raw 24-bit BGR CLIP with the frame of the same number of\n"
    "the SMOOTH clip and prints, per clip, the root mean square over the frames of the pan at\n"
    "the frame centre (pixels), the zoom (percent), the rotation (degrees) and the mean\n"
    "displacement of the frame corners (pixels, with its largest value), and that last figure\n"
    "as a fraction of the first clip's. One CLIP may be '-' (standard input), so a stabilized\n"
    "clip can be measured as it is made.\n"
    "\n"
    "  --size WxH            frame size of every clip, columns x rows (required)\n"
    "  --smooth PATH         the clip on the true smooth path (required)\n"
    "  --names A,B,...       names of the clips in the table (default: their paths)\n"
    "  --inner N             add a row per clip for the frames without the first N and the\n"
    "                        last N (a stabilizer leaves the first and the last frame as they\n"
    "                        are, so its shake fades out and back in near the ends)\n"
    "  --margin F            fraction of each side left out of the comparison (default 0.15)\n"
    "  --frames-csv PATH     also write the distance of every frame of every clip as CSV\n"
    "  -h, --help            this text\n"
    "\n";

// cols and rows stay 0 until --size; names holds one label per clip, in the order the clips were
// given.
struct Options {
  long cols = 0;
  long rows = 0;
  std::string smooth;
  std::vector<std::string> clips;
  std::vector<std::string> names;
  long inner = 0;
  double margin = 0.15;
  std::string framesCsv;
};

// An argument longer than one character that starts with '-' is an option; anything else, '-'
// alone included, is a clip, so options and clips may be mixed in any order.
Options Parse(int argc, char** argv) {
  Options o;
  bool sizeGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      std::fputs(rawvideo::kEnvironmentHelp, stdout);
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
      } else if (arg == "--names") {
        // A repeated --names replaces the earlier list; every comma starts a new name, so "a,,b"
        // gives three names with an empty middle one and "a," gives "a" and an empty name.
        o.names.clear();
        size_t start = 0;
        for (size_t comma; (comma = value.find(',', start)) != std::string::npos; start = comma + 1)
          o.names.push_back(value.substr(start, comma - start));
        o.names.push_back(value.substr(start));
      } else if (arg == "--inner") {
        // Zero, the default, cannot be given here, and means no extra rows.
        o.inner = rawvideo::ParseLong(value, 1, 1000000, "--inner");
      } else if (arg == "--margin") {
        // At most 0.35 of each side is left out, so at least 30 % of each dimension is compared.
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
  // Standard input can then carry at most one of the clips, never the reference as well.
  if (o.smooth == "-") throw rawvideo::UsageError("the smooth clip must be a file");
  long fromStdin = 0;
  for (const std::string& c : o.clips) fromStdin += c == "-" ? 1 : 0;
  if (fromStdin > 1) throw rawvideo::UsageError("only one clip can come from standard input");
  rawvideo::CheckEnvironment();
  // Names are defaulted before the count check, so the check only fails for a --names list of the
  // wrong length.
  if (o.names.empty()) o.names = o.clips;
  if (o.names.size() != o.clips.size())
    throw rawvideo::UsageError("--names must give one name per clip (" + std::to_string(o.clips.size()) + ")");
  return o;
}

int Run(const Options& o) {
  const size_t frameBytes = rawvideo::FrameBytes(o.cols, o.rows);
  const size_t nClips = o.clips.size();
  std::vector<unsigned char> bytes(frameBytes);
  // Every input takes its frame size in bytes from --size; raw frames carry no size of their own.
  rawvideo::RawInput smooth(o.smooth, frameBytes);
  std::vector<std::unique_ptr<rawvideo::RawInput>> clips;
  for (const std::string& path : o.clips) clips.push_back(std::make_unique<rawvideo::RawInput>(path, frameBytes));
  synth::PathDistance measure(o.rows, o.cols, o.margin);
  iXRGB reference;
  iXRGB frame;

  // All clips are read side by side in one pass, so a clip may be a pipe.
  std::vector<std::vector<synth::Distance>> distances(nClips);
  // The smooth clip drives the loop: each of its frames is converted once and compared with the
  // same-numbered frame of every clip, and the one byte buffer is reused because each conversion
  // is done before the next read.
  while (smooth.Read(bytes.data())) {
    synth::BgrToXrgb(bytes.data(), o.rows, o.cols, reference);
    for (size_t c = 0; c < nClips; ++c) {
      // A clip running out before the smooth clip ends the run; Frames() gives the count it did
      // deliver.
      if (!clips[c]->Read(bytes.data())) {
        throw rawvideo::UsageError(clips[c]->Name() + " has " + std::to_string(clips[c]->Frames()) +
                                   " frames, fewer than " + smooth.Name());
      }
      synth::BgrToXrgb(bytes.data(), o.rows, o.cols, frame);
      distances[c].push_back(measure.Measure(reference, frame));
    }
  }
  // After the smooth clip ends, one more successful read from any clip means that clip is longer.
  for (size_t c = 0; c < nClips; ++c) {
    if (clips[c]->Read(bytes.data()))
      throw rawvideo::UsageError(clips[c]->Name() + " has more frames than " + smooth.Name());
  }

  std::unique_ptr<rawvideo::RawOutput> csv;
  if (!o.framesCsv.empty()) {
    csv = std::make_unique<rawvideo::RawOutput>(o.framesCsv);
    csv->Print("clip,frame,pan_px,zoom,rotation_deg,corners_px\n");
  }
  std::printf("%-24s %7s %9s %9s %13s %20s %9s\n", "clip", "frames", "pan px", "zoom %", "rotation deg",
              "corners px (max)", "vs first");
  // CSV rows are grouped by clip, in the order the clips were given, with frames numbered from 1.
  if (csv) {
    for (size_t c = 0; c < nClips; ++c) {
      long frame = 1;
      for (const synth::Distance& d : distances[c]) {
        char line[512];
        std::snprintf(line, sizeof line, "%s,%ld,%.4f,%.6f,%.4f,%.4f\n", o.names[c].c_str(), frame++, d.pan, d.zoom,
                      d.rotDeg, d.corners);
        csv->Print(line);
      }
    }
  }
  // Clip 0's count stands for all, since the checks above make every clip exactly as long as the
  // smooth one.
  const long n = static_cast<long>(distances[0].size());
  if (n == 0) throw rawvideo::UsageError("no frames to compare");
  // With n 100, --inner 50 leaves nothing and is refused, while --inner 49 keeps frames 50 and 51.
  if (o.inner > 0 && n <= 2 * o.inner)
    throw rawvideo::UsageError("--inner " + std::to_string(o.inner) + " leaves none of the " + std::to_string(n) +
                               " frames");
  // All frames, and with --inner also the frames away from the ends.
  for (const long skip : {0L, o.inner}) {
    double first = 0.0;
    for (size_t c = 0; c < nClips; ++c) {
      synth::DistanceRms rms;
      for (long k = skip; k < n - skip; ++k) rms.Add(distances[c][static_cast<size_t>(k)]);
      // Clip 0's corner RMS is the base of the last column; when it is 0, that column shows 0 for
      // every clip.
      if (c == 0) first = rms.Corners();
      // With n 100 and --inner 10 the label reads "name (11..90)", the 1-based frames kept.
      const std::string name = skip > 0 ? o.names[c] + " (" + std::to_string(skip + 1) + ".." +
                                              std::to_string(n - skip) + ")"
                                        : o.names[c];
      char maxText[32];
      std::snprintf(maxText, sizeof maxText, "(%.2f)", rms.cornersMax);
      // Zoom is scaled by 100 to print as percent; the largest corner displacement goes in
      // parentheses through maxText.
      std::printf("%-24s %7ld %9.3f %9.4f %13.4f %12.3f %7s %9.3f\n", name.c_str(), rms.frames, rms.Pan(),
                  100.0 * rms.Zoom(), rms.Rot(), rms.Corners(), maxText, first > 0 ? rms.Corners() / first : 0.0);
    }
    if (o.inner == 0) break;
  }
  // The CSV is committed only after both tables are printed.
  if (csv) csv->Commit();
  return 0;
}

}  // namespace

// Handlers are tried in order: UsageError gives status 2, iException and every other
// std::exception status 1.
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
