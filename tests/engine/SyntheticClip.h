#pragma once
// A synthetic shaky clip with a known camera path, for the stabilizer's end-to-end test and the
// harness programs in tools/ (which include this header by its relative path, as they include
// SyntheticScene.h). A camera moves over an endless procedural texture along a smooth path (a
// slow pan and zoom); every frame is then displaced by a random shake in pan, zoom and rotation.
// The same settings render the same bytes on every machine, and the smooth (unshaken) frame of
// every instant can be rendered too, which is the ground truth the stabilizer aims at.
//
// Geometry: positions are (v, h) = (row, column) relative to the frame centre. The shake of a
// frame is the similarity S that carries the smooth frame's content onto the shaky frame:
// S(y) = (1 + zoom) R(rotation) y + (v, h), R turning rows towards columns.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "SyntheticScene.h"
#include "iTypes.h"
#include "rgb/iXRGB.h"

namespace synth {

/// What the clip shows and how the camera moves.
struct ClipSettings {
  long rows = 240;               ///< frame rows
  long cols = 320;               ///< frame columns
  long frames = 60;              ///< number of frames
  uint32_t shakeSeed = 1;        ///< seed of the random shake
  uint32_t sceneSeed = 777;      ///< seed of the texture
  double panV = 0.15;            ///< smooth pan, pixels per frame along the rows
  double panH = 0.6;             ///< smooth pan, pixels per frame along the columns
  double zoomRate = 0.0008;      ///< smooth zoom per frame (relative)
  double shakePan = 3.0;         ///< standard deviation of the pan shake (pixels, each axis)
  double shakeZoom = 0.005;      ///< standard deviation of the zoom shake (relative)
  double shakeRotDeg = 0.3;      ///< standard deviation of the rotation shake (degrees)
  double shakeCorrelation = 0.5; ///< correlation of one frame's shake with the previous one's
  long cutFrame = 0;             ///< 0-based frame from which a second scene is shown; 0: none
};

/// Camera state of one frame.
struct FramePose {
  double centreV = 0.0;  ///< smooth path: texture position at the frame centre (rows)
  double centreH = 0.0;  ///< smooth path: texture position at the frame centre (columns)
  double zoom = 1.0;     ///< smooth path: magnification
  double shakeV = 0.0;   ///< shake: pan along the rows (pixels)
  double shakeH = 0.0;   ///< shake: pan along the columns (pixels)
  double shakeZoom = 0.0;     ///< shake: scale - 1
  double shakeRotDeg = 0.0;   ///< shake: rotation (degrees)
  int scene = 0;              ///< 0, or 1 from the cut on
};

/// Renders the frames of one clip. Each scene's texture is sampled once on a grid that covers
/// every view of the clip; frames are read from that grid by bicubic interpolation, which is
/// exact enough for a texture whose finest detail spans five pixels and far cheaper than
/// evaluating the texture per pixel.
class ClipRenderer {
public:
  /// Plans the path and samples the scenes; throws std::invalid_argument for impossible settings.
  explicit ClipRenderer(const ClipSettings& s) : m_s(s) {
    if (s.rows < 8 || s.cols < 8 || s.rows > 8192 || s.cols > 8192)
      throw std::invalid_argument("frame size must be between 8x8 and 8192x8192");
    if (s.frames < 1 || s.frames > 1000000) throw std::invalid_argument("frame count must be 1 to 1000000");
    if (!(s.shakePan >= 0 && s.shakePan <= 100) || !(s.shakeZoom >= 0 && s.shakeZoom <= 0.2) ||
        !(s.shakeRotDeg >= 0 && s.shakeRotDeg <= 10) || !(s.shakeCorrelation >= 0 && s.shakeCorrelation < 1))
      throw std::invalid_argument("shake out of range (pan 0..100 px, zoom 0..0.2, rotation 0..10 deg, "
                                  "correlation 0..<1)");
    if (!(std::fabs(s.panV) <= 20 && std::fabs(s.panH) <= 20 && std::fabs(s.zoomRate) <= 0.01))
      throw std::invalid_argument("smooth path out of range (pan up to 20 px per frame, zoom up to 0.01)");
    PlanPath();
    PlanWorld();
  }

  const ClipSettings& Settings() const { return m_s; }
  /// Pose of every frame, index 0 to frames - 1.
  const std::vector<FramePose>& Path() const { return m_path; }

  /// Frame k (0-based) as 24-bit BGR, row by row from the top: rows * cols * 3 bytes.
  /// shaken false gives the frame on the smooth path.
  void RenderBGR(long k, bool shaken, unsigned char* bgr) const {
    const FramePose& p = m_path.at(static_cast<size_t>(k));
    const World& w = m_world[static_cast<size_t>(p.scene)];
    const double cv = 0.5 * static_cast<double>(m_s.rows - 1);
    const double ch = 0.5 * static_cast<double>(m_s.cols - 1);
    // Output position x -> smooth-frame position y = S^-1(x) -> texture position.
    const double s = shaken ? 1.0 + p.shakeZoom : 1.0;
    const double a = shaken ? p.shakeRotDeg * kPi / 180.0 : 0.0;
    const double dv = shaken ? p.shakeV : 0.0;
    const double dh = shaken ? p.shakeH : 0.0;
    const double k00 = std::cos(a) / (s * p.zoom);
    const double k01 = std::sin(a) / (s * p.zoom);
    for (long i = 0; i < m_s.rows; ++i) {
      unsigned char* row = bgr + static_cast<size_t>(i) * static_cast<size_t>(m_s.cols) * 3;
      const double xv = static_cast<double>(i) - cv - dv;
      for (long j = 0; j < m_s.cols; ++j) {
        const double xh = static_cast<double>(j) - ch - dh;
        // R(-a) (x - d) / (s zoom): R(a) maps (v, h) to (cos v - sin h, sin v + cos h).
        const double tv = p.centreV + k00 * xv + k01 * xh;
        const double th = p.centreH - k01 * xv + k00 * xh;
        double grey = 0.0;
        double chroma = 0.0;
        w.Sample(tv, th, grey, chroma);
        const Palette& pal = kPalettes[p.scene];
        for (int c = 0; c < 3; ++c) {
          const double value = pal.offset[c] + pal.gain[c] * (grey - 128.0) + pal.chroma[c] * (chroma - 128.0) / 110.0;
          row[3 * j + c] = static_cast<unsigned char>(std::clamp(std::nearbyint(value), 0.0, 255.0));
        }
      }
    }
  }

private:
  /// Colours of a scene, per channel in the order B, G, R.
  struct Palette {
    double offset[3];
    double gain[3];
    double chroma[3];
  };
  // Two clearly different colourings, so that a cut between the scenes shows in the colour
  // histograms as well as in the texture.
  static constexpr Palette kPalettes[2] = {
      {{150.0, 130.0, 90.0}, {0.7, 0.9, 0.8}, {30.0, -20.0, 35.0}},
      {{60.0, 90.0, 175.0}, {0.5, 0.8, 0.9}, {-25.0, 30.0, 20.0}},
  };

  /// One scene sampled on a grid: grey detail and a slowly varying tint.
  struct World {
    double originV = 0.0;
    double originH = 0.0;
    long nv = 0;
    long nh = 0;
    std::vector<float> grey;
    std::vector<float> chroma;

    void Sample(double v, double h, double& g, double& c) const {
      const double fv = v - originV;
      const double fh = h - originH;
      const double iv = std::floor(fv);
      const double ih = std::floor(fh);
      double wv[4];
      double wh[4];
      CatmullRomWeights(fv - iv, wv);
      CatmullRomWeights(fh - ih, wh);
      // The grid covers every view with a margin, so the 4x4 neighbourhood is always inside.
      const long r0 = static_cast<long>(iv) - 1;
      const long c0 = static_cast<long>(ih) - 1;
      g = 0.0;
      c = 0.0;
      for (int a = 0; a < 4; ++a) {
        const size_t base = static_cast<size_t>(r0 + a) * static_cast<size_t>(nh) + static_cast<size_t>(c0);
        double rg = 0.0;
        double rc = 0.0;
        for (int b = 0; b < 4; ++b) {
          rg += wh[b] * grey[base + static_cast<size_t>(b)];
          rc += wh[b] * chroma[base + static_cast<size_t>(b)];
        }
        g += wv[a] * rg;
        c += wv[a] * rc;
      }
    }
  };

  /// Standard normal number from two raw 32-bit draws (the same on every library).
  static double Normal(std::mt19937& gen) {
    const double u1 = (static_cast<double>(gen()) + 0.5) / 4294967296.0;
    const double u2 = (static_cast<double>(gen()) + 0.5) / 4294967296.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
  }

  void PlanPath() {
    std::mt19937 gen(m_s.shakeSeed);
    const double rho = m_s.shakeCorrelation;
    const double innovation = std::sqrt(1.0 - rho * rho);
    double shake[4] = {0.0, 0.0, 0.0, 0.0};
    const double sigma[4] = {m_s.shakePan, m_s.shakePan, m_s.shakeZoom, m_s.shakeRotDeg};
    m_path.resize(static_cast<size_t>(m_s.frames));
    for (long t = 0; t < m_s.frames; ++t) {
      // A first-order autoregressive shake keeps the given deviation at every frame.
      for (int i = 0; i < 4; ++i) {
        const double n = Normal(gen);
        shake[i] = t == 0 ? sigma[i] * n : rho * shake[i] + innovation * sigma[i] * n;
      }
      FramePose& p = m_path[static_cast<size_t>(t)];
      p.centreV = m_s.panV * static_cast<double>(t);
      p.centreH = m_s.panH * static_cast<double>(t);
      p.zoom = std::pow(1.0 + m_s.zoomRate, static_cast<double>(t));
      p.shakeV = shake[0];
      p.shakeH = shake[1];
      p.shakeZoom = shake[2];
      p.shakeRotDeg = shake[3];
      p.scene = m_s.cutFrame > 0 && t >= m_s.cutFrame ? 1 : 0;
    }
  }

  /// Samples each scene on the smallest grid that holds every view of it, with a margin for
  /// the bicubic neighbourhood.
  void PlanWorld() {
    const double hv = 0.5 * static_cast<double>(m_s.rows - 1);
    const double hh = 0.5 * static_cast<double>(m_s.cols - 1);
    for (int scene = 0; scene < 2; ++scene) {
      double lowV = 1e300;
      double highV = -1e300;
      double lowH = 1e300;
      double highH = -1e300;
      for (const FramePose& p : m_path) {
        if (p.scene != scene) continue;
        // A view (shaken or not) lies within the circle around the centre that holds the
        // frame's corners, shifted by the pan shake and widened by the zoom shake.
        const double radius = (std::hypot(hv + std::fabs(p.shakeV), hh + std::fabs(p.shakeH))) /
                              (p.zoom * std::min(1.0, 1.0 + p.shakeZoom));
        lowV = std::min(lowV, p.centreV - radius);
        highV = std::max(highV, p.centreV + radius);
        lowH = std::min(lowH, p.centreH - radius);
        highH = std::max(highH, p.centreH + radius);
      }
      World& w = m_world[static_cast<size_t>(scene)];
      if (lowV > highV) continue;  // the scene is never shown
      constexpr double kMargin = 4.0;
      w.originV = std::floor(lowV - kMargin);
      w.originH = std::floor(lowH - kMargin);
      const double nv = std::ceil(highV + kMargin) - w.originV + 1.0;
      const double nh = std::ceil(highH + kMargin) - w.originH + 1.0;
      if (!(nv * nh <= 4.0e8)) throw std::invalid_argument("the camera path covers too large an area");
      w.nv = static_cast<long>(nv);
      w.nh = static_cast<long>(nh);
      w.grey.resize(static_cast<size_t>(w.nv) * static_cast<size_t>(w.nh));
      w.chroma.resize(w.grey.size());
      const Texture detail(m_s.sceneSeed + 1000u * static_cast<uint32_t>(scene));
      const Texture tint(m_s.sceneSeed + 1000u * static_cast<uint32_t>(scene) + 17u);
      for (long i = 0; i < w.nv; ++i) {
        for (long j = 0; j < w.nh; ++j) {
          const double v = w.originV + static_cast<double>(i);
          const double h = w.originH + static_cast<double>(j);
          const size_t at = static_cast<size_t>(i) * static_cast<size_t>(w.nh) + static_cast<size_t>(j);
          w.grey[at] = static_cast<float>(detail(v + 1000.25, h + 2000.75));
          // The tint varies eight times more slowly than the detail.
          w.chroma[at] = static_cast<float>(tint(v / 8.0, h / 8.0));
        }
      }
    }
  }

  ClipSettings m_s;
  std::vector<FramePose> m_path;
  World m_world[2];
};

/// A 24-bit BGR frame (rows * cols * 3 bytes, top row first) as a packed colour image.
inline void BgrToXrgb(const unsigned char* bgr, long rows, long cols, iXRGB& img) {
  if (img.Getnv() != rows || img.Getnh() != cols) img.Resize(rows, cols);
  for (long i = 0; i < rows; ++i) {
    XRGBPixel* out = img.Rows()[i];
    const unsigned char* in = bgr + static_cast<size_t>(i) * static_cast<size_t>(cols) * 3;
    for (long j = 0; j < cols; ++j) {
      out[j].B = in[3 * j];
      out[j].G = in[3 * j + 1];
      out[j].R = in[3 * j + 2];
      out[j].X = 0;
    }
  }
}

/// The packed colour image as 24-bit BGR (Getnv() * Getnh() * 3 bytes); words above 255 clamp.
inline void XrgbToBgr(const iXRGB& img, unsigned char* bgr) {
  const long rows = img.Getnv();
  const long cols = img.Getnh();
  for (long i = 0; i < rows; ++i) {
    const XRGBPixel* in = img.Rows()[i];
    unsigned char* out = bgr + static_cast<size_t>(i) * static_cast<size_t>(cols) * 3;
    for (long j = 0; j < cols; ++j) {
      out[3 * j] = static_cast<unsigned char>(std::min<uint16_t>(in[j].B, 255));
      out[3 * j + 1] = static_cast<unsigned char>(std::min<uint16_t>(in[j].G, 255));
      out[3 * j + 2] = static_cast<unsigned char>(std::min<uint16_t>(in[j].R, 255));
    }
  }
}

}  // namespace synth
