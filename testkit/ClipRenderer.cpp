#include "ClipRenderer.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

#include "SyntheticScene.h"
#include "Texture.h"

namespace synth {

namespace {

/// Colours of a scene, per channel in the order B, G, R.
struct Palette {
  double offset[3];
  double gain[3];
  double chroma[3];
};

// Two clearly different colourings, so that a cut between the scenes shows in the colour
// histograms as well as in the texture.
constexpr Palette kPalettes[2] = {
    {{150.0, 130.0, 90.0}, {0.7, 0.9, 0.8}, {30.0, -20.0, 35.0}},
    {{60.0, 90.0, 175.0}, {0.5, 0.8, 0.9}, {-25.0, 30.0, 20.0}},
};

/// Standard normal number from two raw 32-bit draws (the same on every library).
double Normal(std::mt19937& gen) {
  const double u1 = (static_cast<double>(gen()) + 0.5) / 4294967296.0;
  const double u2 = (static_cast<double>(gen()) + 0.5) / 4294967296.0;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
}

}  // namespace

ClipRenderer::ClipRenderer(const ClipSettings& s) : m_s(s) {
  if (s.rows < kMinSide || s.cols < kMinSide || s.rows > kMaxSide || s.cols > kMaxSide)
    throw std::invalid_argument("frame size must be between " + std::to_string(kMinSide) + "x" +
                                std::to_string(kMinSide) + " and " + std::to_string(kMaxSide) + "x" +
                                std::to_string(kMaxSide));
  if (s.frames < 1 || s.frames > kMaxFrames)
    throw std::invalid_argument("frame count must be 1 to " + std::to_string(kMaxFrames));
  if (!(s.shakePan >= 0 && s.shakePan <= 100) || !(s.shakeZoom >= 0 && s.shakeZoom <= 0.2) ||
      !(s.shakeRotDeg >= 0 && s.shakeRotDeg <= 10) || !(s.shakeCorrelation >= 0 && s.shakeCorrelation < 1))
    throw std::invalid_argument(
        "shake out of range (pan 0..100 px, zoom 0..0.2, rotation 0..10 deg, "
        "correlation 0..<1)");
  if (!(std::fabs(s.panV) <= 20 && std::fabs(s.panH) <= 20 && std::fabs(s.zoomRate) <= 0.01))
    throw std::invalid_argument("smooth path out of range (pan up to 20 px per frame, zoom up to 0.01)");
  PlanPath();
  PlanWorld();
}

void ClipRenderer::RenderBGR(long k, bool shaken, unsigned char* bgr) const {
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
        const double value =
            pal.offset[c] + pal.gain[c] * (grey - 128.0) + pal.chroma[c] * (chroma - 128.0) / 110.0;
        row[3 * j + c] = static_cast<unsigned char>(std::clamp(std::nearbyint(value), 0.0, 255.0));
      }
    }
  }
}

void ClipRenderer::World::Sample(double v, double h, double& g, double& c) const {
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

void ClipRenderer::PlanPath() {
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

void ClipRenderer::PlanWorld() {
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

}  // namespace synth
