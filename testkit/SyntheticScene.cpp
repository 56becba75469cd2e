/*
 * Renders synthetic frames by sampling a Texture through the inverse of a similarity motion and
 * adding Gaussian noise, and composes two motions into one. RenderFrame carries each pixel back to
 * texture coordinates, so rendering with Compose(a, b) shows the view after a and then b. Nothing
 * is cached: each call redraws from the texture and the noise seed.
 */
#include "SyntheticScene.h"

#include <cmath>
#include <random>

namespace synth {

iImageR RenderFrame(const Texture& tex, long nv, long nh, const Motion& m, double noiseSigma,
                    uint32_t noiseSeed) {
  iImageR out(nv, nh, iClear::No);
  const double th = m.rotDeg * kPi / 180.0;
  const double c = std::cos(th) / m.zoom;
  const double s = std::sin(th) / m.zoom;
  const double cv = 0.5 * static_cast<double>(nv - 1);
  const double ch = 0.5 * static_cast<double>(nh - 1);
  std::mt19937 gen(noiseSeed);
  // Maps a 32-bit draw into (0, 1) without reaching either end: draw 0 gives 2^-33, so log(u1)
  // below never sees zero.
  const auto uniform = [&gen]() { return (static_cast<double>(gen()) + 0.5) / 4294967296.0; };
  for (long i = 0; i < nv; ++i) {
    RealDat* row = out.Rows()[i];
    for (long j = 0; j < nh; ++j) {
      // Inverse of x' = zoom R x + t.
      const double yv = static_cast<double>(i) - cv - m.tv;
      const double yh = static_cast<double>(j) - ch - m.th;
      const double xv = c * yv + s * yh;
      const double xh = -s * yv + c * yh;
      // The same fixed offset is added in every frame, so it moves all samples alike and leaves
      // the motion between frames unchanged.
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

Motion Compose(const Motion& a, const Motion& b) {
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
