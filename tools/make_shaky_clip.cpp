// Writes a synthetic shaky clip as raw 24-bit BGR frames: a camera moving over a procedural
// texture along a known smooth path (a slow pan and zoom), shaken at random in pan, zoom and
// rotation. Beside it, on request, the same clip without the shake (the ground truth the
// stabilizer aims at) and the path itself as a CSV table.

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ClipRenderer.h"
#include "RawOutput.h"
#include "ToolOptions.h"

namespace {

constexpr const char* kUsage =
    "Usage: make_shaky_clip [options]\n"
    "Writes a synthetic shaky clip as raw 24-bit BGR frames (no header, top row first).\n"
    "\n"
    "  -o, --output PATH     shaky clip; '-' for standard output (default '-')\n"
    "  --smooth PATH         also write the clip on the smooth path, without shake\n"
    "  --path PATH           also write the camera path as CSV (one line per frame)\n"
    "  --size WxH            frame size in columns x rows, 8 to 16384 each (default 720x576)\n"
    "  --frames N            number of frames (default 100)\n"
    "  --seed N              seed of the random shake (default 1)\n"
    "  --scene-seed N        seed of the texture (default 777)\n"
    "  --shake-pan PX        standard deviation of the pan shake per axis, pixels (default 4)\n"
    "  --shake-zoom F        standard deviation of the zoom shake, relative (default 0.005)\n"
    "  --shake-rot DEG       standard deviation of the rotation shake, degrees (default 0.3)\n"
    "  --shake-corr R        correlation of consecutive shakes, 0 to 0.95 (default 0.5)\n"
    "  --pan V,H             smooth pan in pixels per frame, rows and columns (default 0.15,0.6)\n"
    "  --zoom-rate F         smooth zoom per frame, relative (default 0.0008)\n"
    "  --cut N               a second scene starts at frame N (1-based; default: none)\n"
    "  -h, --help            this text\n"
    "\n"
    "The CSV has one line per frame: the frame number (from 1), the smooth path (texture\n"
    "position of the frame centre in rows and columns, magnification) and the shake (the\n"
    "similarity that carries the smooth frame onto the shaky one: pan in rows and columns,\n"
    "zoom as scale - 1, rotation in degrees), and the scene (0, or 1 after a cut).\n";

// The clip's settings plus three destinations; an empty smooth or path name means that file is not
// written.
struct Options {
  synth::ClipSettings clip;
  std::string output = "-";
  std::string smooth;
  std::string path;
};

// Only rows, cols, frames and shakePan get defaults here; every other setting keeps the value
// ClipSettings gives it until an option replaces it.
Options Parse(int argc, char** argv) {
  Options o;
  o.clip.rows = 576;
  o.clip.cols = 720;
  o.clip.frames = 100;
  o.clip.shakePan = 4.0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    // Every option but --help takes a value, so a lone last argument cannot be told apart as
    // unknown or as valueless, and one message covers both.
    if (i + 1 >= argc) throw rawvideo::UsageError("unknown option or missing value: '" + arg + "' (see --help)");
    const std::string value = argv[++i];
    if (arg == "-o" || arg == "--output") {
      o.output = value;
    } else if (arg == "--smooth") {
      o.smooth = value;
    } else if (arg == "--path") {
      o.path = value;
    } else if (arg == "--size") {
      rawvideo::ParseSize(value, o.clip.cols, o.clip.rows);
      // The renderer needs a few rows and columns more than the other programs.
      constexpr long kMin = synth::ClipRenderer::kMinSide;
      if (o.clip.cols < kMin || o.clip.rows < kMin)
        throw rawvideo::UsageError("--size must be at least " + std::to_string(kMin) + "x" + std::to_string(kMin) +
                                   " for a clip, not '" + value + "'");
    } else if (arg == "--frames") {
      o.clip.frames = rawvideo::ParseLong(value, 1, 1000000, "--frames");
    } else if (arg == "--seed") {
      // The range 0 to 4294967295 is exactly that of uint32_t, so the cast keeps the number as
      // given.
      o.clip.shakeSeed = static_cast<uint32_t>(rawvideo::ParseLong(value, 0, 4294967295L, "--seed"));
    } else if (arg == "--scene-seed") {
      o.clip.sceneSeed = static_cast<uint32_t>(rawvideo::ParseLong(value, 0, 4294967295L, "--scene-seed"));
    } else if (arg == "--shake-pan") {
      o.clip.shakePan = rawvideo::ParseDouble(value, 0.0, 100.0, "--shake-pan");
    } else if (arg == "--shake-zoom") {
      o.clip.shakeZoom = rawvideo::ParseDouble(value, 0.0, 0.2, "--shake-zoom");
    } else if (arg == "--shake-rot") {
      o.clip.shakeRotDeg = rawvideo::ParseDouble(value, 0.0, 10.0, "--shake-rot");
    } else if (arg == "--shake-corr") {
      o.clip.shakeCorrelation = rawvideo::ParseDouble(value, 0.0, 0.95, "--shake-corr");
    } else if (arg == "--pan") {
      // The value splits at its first comma: "0.15,0.6" gives panV 0.15 and panH 0.6; a value
      // without a comma is refused before any number is parsed.
      const size_t comma = value.find(',');
      if (comma == std::string::npos) throw rawvideo::UsageError("--pan must be two numbers V,H, not '" + value + "'");
      o.clip.panV = rawvideo::ParseDouble(value.substr(0, comma), -20.0, 20.0, "--pan V");
      o.clip.panH = rawvideo::ParseDouble(value.substr(comma + 1), -20.0, 20.0, "--pan H");
    } else if (arg == "--zoom-rate") {
      o.clip.zoomRate = rawvideo::ParseDouble(value, -0.01, 0.01, "--zoom-rate");
    } else if (arg == "--cut") {
      // Frame numbers count from 1 on the command line and in the CSV.
      o.clip.cutFrame = rawvideo::ParseLong(value, 2, 1000000, "--cut") - 1;
    } else {
      throw rawvideo::UsageError("unknown option '" + arg + "' (see --help)");
    }
  }
  // Two clips on one stream would interleave frame by frame with nothing to tell them apart, so at
  // most one clip may use standard output.
  if (o.output == "-" && o.smooth == "-") throw rawvideo::UsageError("only one clip can go to standard output");
  return o;
}

// One CSV line per pose of clip.Path(), numbered from 1 as --cut is, with the nine columns the
// header names.
void WritePath(const synth::ClipRenderer& clip, rawvideo::RawOutput& out) {
  out.Print("frame,smooth_centre_v,smooth_centre_h,smooth_magnification,shake_v,shake_h,shake_zoom,shake_rot_deg,"
            "scene\n");
  char line[256];
  long frame = 1;
  for (const synth::FramePose& p : clip.Path()) {
    std::snprintf(line, sizeof line, "%ld,%.6f,%.6f,%.8f,%.6f,%.6f,%.8f,%.6f,%d\n", frame++, p.centreV, p.centreH,
                  p.zoom, p.shakeV, p.shakeH, p.shakeZoom, p.shakeRotDeg, p.scene);
    out.Print(line);
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = Parse(argc, argv);
    // The renderer is built once from the settings and renders any frame by its index, with the
    // shake (true) or without it (false).
    const synth::ClipRenderer clip(o.clip);

    rawvideo::RawOutput shaky(o.output);
    std::unique_ptr<rawvideo::RawOutput> smooth;
    if (!o.smooth.empty()) smooth = std::make_unique<rawvideo::RawOutput>(o.smooth);
    // One buffer, sized for a BGR frame of the chosen size, serves both clips: each render is
    // written before the next render overwrites it, so the order of render and write keeps the two
    // clips apart.
    std::vector<unsigned char> frame(rawvideo::FrameBytes(o.clip.cols, o.clip.rows));
    // Frames go out in index order, the shaky and the smooth frame of one index side by side, so
    // both files grow together.
    for (long k = 0; k < o.clip.frames; ++k) {
      clip.RenderBGR(k, true, frame.data());
      shaky.Write(frame.data(), frame.size());
      if (smooth) {
        clip.RenderBGR(k, false, frame.data());
        smooth->Write(frame.data(), frame.size());
      }
    }
    // The path table is written after all frames, and its file is committed at once.
    if (!o.path.empty()) {
      rawvideo::RawOutput path(o.path);
      WritePath(clip, path);
      path.Commit();
    }
    // The Commit calls are reached only when every frame and the table were written; an exception
    // skips them and goes to the handlers below.
    if (smooth) smooth->Commit();
    shaky.Commit();
    // The report goes to standard error, which keeps it out of a clip sent to standard output.
    std::fprintf(stderr, "make_shaky_clip: %ld frames of %ldx%ld written to %s\n", o.clip.frames, o.clip.cols,
                 o.clip.rows, shaky.Name().c_str());
    return 0;
  } catch (const rawvideo::UsageError& e) {
    std::fprintf(stderr, "make_shaky_clip: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_shaky_clip: %s\n", e.what());
    return 1;
  }
}
