#pragma once
// Helpers of the motion-compensation kernel tests: motion fields, reproducible random motion,
// and colour pictures with their comparisons.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "TestSupport.h"
#include "iImageR.h"
#include "iRGB.h"
#include "iRealField.h"
#include "iXRGB.h"

namespace motiontest {

/// A motion field (DV, DH) whose every vector is (dv, dh) until Set changes one.
struct Motion {
  iRealField DV, DH;
  Motion(long nv, long nh, RealDat dv = 0, RealDat dh = 0) : DV(nv, nh, dv), DH(nv, nh, dh) {}
  void Set(long v, long h, RealDat dv, RealDat dh) {
    DV.Rows()[v][h] = dv;
    DH.Rows()[v][h] = dh;
  }
};

/// Vectors uniform in [-amplitude, amplitude] from Lcg(seed); with step > 0 rounded to it.
inline Motion RandomMotion(long nv, long nh, double amplitude, uint32_t seed, double step = 0) {
  Motion m(nv, nh);
  testsupport::Lcg rng{seed};
  for (size_t i = 0; i < m.DV.Size(); ++i) {
    double a = (rng.Uniform() * 2 - 1) * amplitude, b = (rng.Uniform() * 2 - 1) * amplitude;
    if (step > 0) {
      a = std::round(a / step) * step;
      b = std::round(b / step) * step;
    }
    m.DV.Data()[i] = static_cast<RealDat>(a);
    m.DH.Data()[i] = static_cast<RealDat>(b);
  }
  return m;
}

/// The half-size field m served to each 2 x 2 block: a full-size field of nv x nh holding each
/// vector four times, times scale.
inline Motion Expanded(const Motion& m, long nv, long nh, RealDat scale = 1) {
  Motion full(nv, nh);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h)
      full.Set(v, h, scale * m.DV.Rows()[v / 2][h / 2], scale * m.DH.Rows()[v / 2][h / 2]);
  return full;
}

/// A real image holding the samples of a field.
inline iImageR AsImage(const iRealField& f) {
  iImageR img(f.Getnv(), f.Getnh(), iClear::No);
  if (f.Size() > 0) std::memcpy(img.Data(), f.Data(), f.Size() * sizeof(RealDat));
  return img;
}

// ---- Colour pictures ----

inline XRGBPixel Px(uint16_t b, uint16_t g, uint16_t r, uint16_t x = 0) {
  return XRGBPixel{b, g, r, x};
}

/// Words B, G, R from Lcg(seed) below limit, X any word.
inline iXRGB RandomXRGB(long nv, long nh, uint32_t seed, uint32_t limit = 256) {
  iXRGB img(nv, nh, iClear::Yes);
  testsupport::Lcg rng{seed};
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) {
      XRGBPixel& p = img.Rows()[v][h];
      p.B = static_cast<uint16_t>(rng.Next() % limit);
      p.G = static_cast<uint16_t>(rng.Next() % limit);
      p.R = static_cast<uint16_t>(rng.Next() % limit);
      p.X = static_cast<uint16_t>(rng.Next() % 65536);
    }
  return img;
}

/// Three planes of samples in [0, 256) from seeds seed, seed + 1, seed + 2.
inline iRGB RandomRGB(long nv, long nh, uint32_t seed) {
  iRGB img(nv, nh, iClear::Yes);
  img.GetR() = testsupport::LcgImage(nv, nh, seed);
  img.GetG() = testsupport::LcgImage(nv, nh, seed + 1);
  img.GetB() = testsupport::LcgImage(nv, nh, seed + 2);
  return img;
}

/// Same size and the same words, X included.
inline bool SameWords(const iXRGB& a, const iXRGB& b) {
  if (a.Getnv() != b.Getnv() || a.Getnh() != b.Getnh()) return false;
  const size_t n = static_cast<size_t>(a.Getnv()) * static_cast<size_t>(a.Getnh());
  return n == 0 || std::memcmp(a.Data(), b.Data(), n * sizeof(XRGBPixel)) == 0;
}

/// Same size and the same B, G and R words.
inline bool SameBGR(const iXRGB& a, const iXRGB& b) {
  if (a.Getnv() != b.Getnv() || a.Getnh() != b.Getnh()) return false;
  for (long v = 0; v < a.Getnv(); ++v)
    for (long h = 0; h < a.Getnh(); ++h) {
      const XRGBPixel& p = a.Rows()[v][h];
      const XRGBPixel& q = b.Rows()[v][h];
      if (p.B != q.B || p.G != q.G || p.R != q.R) return false;
    }
  return true;
}

/// The same bits in all three planes.
inline bool SamePlanes(const iRGB& a, const iRGB& b) {
  return testsupport::SameBits(a.GetR(), b.GetR()) && testsupport::SameBits(a.GetG(), b.GetG()) &&
         testsupport::SameBits(a.GetB(), b.GetB());
}

}  // namespace motiontest
