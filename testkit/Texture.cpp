/*
 * Evaluates the texture as a sum of four octaves, each a Catmull-Rom interpolation over a 4x4
 * neighbourhood of hashed lattice values. Lattice depends only on the seed, the octave and the
 * integer point, so the same inputs give the same value.
 */
#include "Texture.h"

#include <algorithm>
#include <cmath>

namespace synth {

// The four weights sum to 1 for every t, and t = 0 gives (0, 1, 0, 0), so each octave passes
// exactly through its lattice values.
void CatmullRomWeights(double t, double w[4]) {
  const double t2 = t * t;
  const double t3 = t2 * t;
  w[0] = 0.5 * (-t3 + 2.0 * t2 - t);
  w[1] = 0.5 * (3.0 * t3 - 5.0 * t2 + 2.0);
  w[2] = 0.5 * (-3.0 * t3 + 4.0 * t2 + t);
  w[3] = 0.5 * (t3 - t2);
}

double Texture::operator()(double v, double h) const {
  static constexpr double kPeriod[kOctaves] = {41.0, 19.0, 9.0, 5.0};
  static constexpr double kAmp[kOctaves] = {1.0, 0.7, 0.45, 0.3};
  double sum = 0.0;
  // Each octave has its own period: one pixel step is 1/41 of a lattice cell in the coarsest
  // octave and 1/5 in the finest.
  for (int o = 0; o < kOctaves; ++o) sum += kAmp[o] * Octave(o, v / kPeriod[o], h / kPeriod[o]);
  return std::clamp(128.0 + 110.0 * sum, 0.0, 255.0);
}

double Texture::Lattice(int o, int64_t i, int64_t j) const {
  uint32_t x = static_cast<uint32_t>(i) * 0x8da6b343u ^ static_cast<uint32_t>(j) * 0xd8163841u ^
               (m_seed + static_cast<uint32_t>(o) * 0x9e3779b9u);
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  // Maps 0 to -1 and 2^32 - 1 to 1.
  return static_cast<double>(x) / 2147483647.5 - 1.0;
}

double Texture::Octave(int o, double v, double h) const {
  // floor keeps negative positions right: v = -0.3 gives cell -1 and fraction 0.7. The
  // neighbourhood then spans cells iv - 1 to iv + 2.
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

}  // namespace synth
