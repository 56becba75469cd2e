#pragma once
// A synthetic shaky clip with a known camera path, for the stabilizer's end-to-end tests, the
// checksum test, the benchmarks and the harness programs in tools/. A camera moves over an
// endless procedural texture along a smooth path (a slow pan and zoom); every frame is then
// displaced by a random shake in pan, zoom and rotation. The same settings render the same
// bytes on every machine, and the smooth (unshaken) frame of every instant can be rendered
// too, which is the ground truth the stabilizer aims at.
//
// Geometry: positions are (v, h) = (row, column) relative to the frame centre. The shake of a
// frame is the similarity S that carries the smooth frame's content onto the shaky frame:
// S(y) = (1 + zoom) R(rotation) y + (v, h), R turning rows towards columns.

#include <cstdint>
#include <vector>

#include "ToolOptions.h"

namespace synth {

/// What the clip shows and how the camera moves.
struct ClipSettings {
  long rows = 240;                ///< frame rows
  long cols = 320;                ///< frame columns
  long frames = 60;               ///< number of frames
  uint32_t shakeSeed = 1;         ///< seed of the random shake
  uint32_t sceneSeed = 777;       ///< seed of the texture
  double panV = 0.15;             ///< smooth pan, pixels per frame along the rows
  double panH = 0.6;              ///< smooth pan, pixels per frame along the columns
  double zoomRate = 0.0008;       ///< smooth zoom per frame (relative)
  double shakePan = 3.0;          ///< standard deviation of the pan shake (pixels, each axis)
  double shakeZoom = 0.005;       ///< standard deviation of the zoom shake (relative)
  double shakeRotDeg = 0.3;       ///< standard deviation of the rotation shake (degrees)
  double shakeCorrelation = 0.5;  ///< correlation of one frame's shake with the previous one's
  long cutFrame = 0;              ///< 0-based frame from which a second scene is shown; 0: none
};

/// Camera state of one frame.
struct FramePose {
  double centreV = 0.0;      ///< smooth path: texture position at the frame centre (rows)
  double centreH = 0.0;      ///< smooth path: texture position at the frame centre (columns)
  double zoom = 1.0;         ///< smooth path: magnification
  double shakeV = 0.0;       ///< shake: pan along the rows (pixels)
  double shakeH = 0.0;       ///< shake: pan along the columns (pixels)
  double shakeZoom = 0.0;    ///< shake: scale - 1
  double shakeRotDeg = 0.0;  ///< shake: rotation (degrees)
  int scene = 0;             ///< 0, or 1 from the cut on
};

/// Renders the frames of one clip. Each scene's texture is sampled once on a grid that covers
/// every view of the clip; frames are read from that grid by bicubic interpolation, which is
/// exact enough for a texture whose finest detail spans five pixels and far cheaper than
/// evaluating the texture per pixel.
class ClipRenderer {
public:
  /// Largest frame side (that of every harness program) and frame count a clip may have.
  static constexpr long kMaxSide = rawvideo::kMaxSide;
  static constexpr long kMaxFrames = 1000000;
  /// Fewest frame rows and columns.
  static constexpr long kMinSide = 8;

  /// Plans the path and samples the scenes; throws std::invalid_argument for impossible settings.
  explicit ClipRenderer(const ClipSettings& s);

  const ClipSettings& Settings() const { return m_s; }
  /// Pose of every frame, index 0 to frames - 1.
  const std::vector<FramePose>& Path() const { return m_path; }

  /// Frame k (0-based) as 24-bit BGR, row by row from the top: rows * cols * 3 bytes.
  /// shaken false gives the frame on the smooth path.
  void RenderBGR(long k, bool shaken, unsigned char* bgr) const;

private:
  /// One scene sampled on a grid: grey detail and a slowly varying tint.
  struct World {
    double originV = 0.0;
    double originH = 0.0;
    long nv = 0;
    long nh = 0;
    std::vector<float> grey;
    std::vector<float> chroma;

    /// Bicubic value of both grids at (v, h).
    void Sample(double v, double h, double& g, double& c) const;
  };

  void PlanPath();
  /// Samples each scene on the smallest grid that holds every view of it, with a margin for
  /// the bicubic neighbourhood.
  void PlanWorld();

  ClipSettings m_s;
  std::vector<FramePose> m_path;
  World m_world[2];
};

}  // namespace synth
