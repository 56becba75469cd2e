#pragma once
// Synthetic grey frames with a known camera motion, for the motion estimator's tests, its
// benchmark and the accuracy tool. A smooth random texture (octaves of value noise on integer
// lattices, interpolated bicubically) is defined everywhere in the plane, so a frame moved by
// any similarity is rendered exactly by sampling the texture at the moved positions; sensor
// noise is added from a fixed seed. Nothing is stored: the same seed gives the same frames.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "iImageR.h"

namespace synth {

/// Camera motion from one frame to the next in centred (row, column) coordinates:
/// x' = zoom * R(rotation) * x + (tv, th), R turning rows towards columns.
struct Motion {
  double tv = 0.0;      ///< pan along the rows (pixels)
  double th = 0.0;      ///< pan along the columns (pixels)
  double zoom = 1.0;    ///< scale factor
  double rotDeg = 0.0;  ///< rotation (degrees)
};

constexpr double kPi = 3.14159265358979323846;

/// Catmull-Rom weights of the four lattice points around fraction t.
inline void CatmullRomWeights(double t, double w[4]) {
  const double t2 = t * t;
  const double t3 = t2 * t;
  w[0] = 0.5 * (-t3 + 2.0 * t2 - t);
  w[1] = 0.5 * (3.0 * t3 - 5.0 * t2 + 2.0);
  w[2] = 0.5 * (-3.0 * t3 + 4.0 * t2 + t);
  w[3] = 0.5 * (t3 - t2);
}

/// Smooth random texture with grey values roughly in 20..235.
class Texture {
public:
  explicit Texture(uint32_t seed) : m_seed(seed) {}

  /// Grey value at the real position (v, h).
  double operator()(double v, double h) const {
    static constexpr double kPeriod[kOctaves] = {41.0, 19.0, 9.0, 5.0};
    static constexpr double kAmp[kOctaves] = {1.0, 0.7, 0.45, 0.3};
    double sum = 0.0;
    for (int o = 0; o < kOctaves; ++o) sum += kAmp[o] * Octave(o, v / kPeriod[o], h / kPeriod[o]);
    return std::clamp(128.0 + 110.0 * sum, 0.0, 255.0);
  }

private:
  static constexpr int kOctaves = 4;

  /// Lattice value in [-1, 1] of octave o at integer point (i, j).
  double Lattice(int o, int64_t i, int64_t j) const {
    uint32_t x = static_cast<uint32_t>(i) * 0x8da6b343u ^ static_cast<uint32_t>(j) * 0xd8163841u ^
                 (m_seed + static_cast<uint32_t>(o) * 0x9e3779b9u);
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return static_cast<double>(x) / 2147483647.5 - 1.0;
  }

  double Octave(int o, double v, double h) const {
    const double fv = std::floor(v);
    const double fh = std::floor(h);
    const int64_t iv = static_cast<int64_t>(fv);
    const int64_t ih = static_cast<int64_t>(fh);
    double wv[4];
    double wh[4];
    CatmullRomWeights(v - fv, wv);
    CatmullRomWeights(h - fh, wh);
    double s = 0.0;
    for (int a = 0; a < 4; ++a) {
      double row = 0.0;
      for (int b = 0; b < 4; ++b) row += wh[b] * Lattice(o, iv + a - 1, ih + b - 1);
      s += wv[a] * row;
    }
    return s;
  }

  uint32_t m_seed;
};

/// Frame of nv x nh showing the texture after the camera motion m (identity: the reference
/// frame): sample (i, j) is the texture at the position that m carries onto the pixel, plus
/// Gaussian noise of the given deviation drawn from noiseSeed.
inline iImageR RenderFrame(const Texture& tex, long nv, long nh, const Motion& m, double noiseSigma,
                           uint32_t noiseSeed) {
  iImageR out(nv, nh, iClear::No);
  const double th = m.rotDeg * kPi / 180.0;
  const double c = std::cos(th) / m.zoom;
  const double s = std::sin(th) / m.zoom;
  const double cv = 0.5 * static_cast<double>(nv - 1);
  const double ch = 0.5 * static_cast<double>(nh - 1);
  std::mt19937 gen(noiseSeed);
  const auto uniform = [&gen]() { return (static_cast<double>(gen()) + 0.5) / 4294967296.0; };
  for (long i = 0; i < nv; ++i) {
    RealDat* row = out.Rows()[i];
    for (long j = 0; j < nh; ++j) {
      // Inverse of x' = zoom R x + t.
      const double yv = static_cast<double>(i) - cv - m.tv;
      const double yh = static_cast<double>(j) - ch - m.th;
      const double xv = c * yv + s * yh;
      const double xh = -s * yv + c * yh;
      double value = tex(xv + 1000.25, xh + 2000.75);
      if (noiseSigma > 0.0) {
        // Box-Muller from the raw 32-bit draws: the same numbers on every library.
        const double u1 = uniform();
        const double u2 = uniform();
        value += noiseSigma * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
      }
      row[j] = static_cast<RealDat>(value);
    }
  }
  return out;
}

/// Combined motion: first a, then b.
inline Motion Compose(const Motion& a, const Motion& b) {
  const double tb = b.rotDeg * kPi / 180.0;
  const double cb = b.zoom * std::cos(tb);
  const double sb = b.zoom * std::sin(tb);
  Motion r;
  r.zoom = a.zoom * b.zoom;
  r.rotDeg = a.rotDeg + b.rotDeg;
  r.tv = cb * a.tv - sb * a.th + b.tv;
  r.th = sb * a.tv + cb * a.th + b.th;
  return r;
}

}  // namespace synth
