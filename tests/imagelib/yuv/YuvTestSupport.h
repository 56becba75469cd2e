#pragma once
// Helpers of the YUV image tests: reproducible pictures and bit-for-bit comparisons.

#include <cstdint>

#include "TestSupport.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iYUV420.h"
#include "iYUV420UC.h"

namespace yuvtest {

/// Luminance in [0, 256) and chroma in [-128, 128) with fractions, from seed.
inline iYUV420 RandomYUV(long nv, long nh, uint32_t seed) {
  iYUV420 img(nv, nh, iClear::No);
  img.GetY() = testsupport::LcgImage(nv, nh, seed);
  img.GetU() = testsupport::LcgImage(nv / 2, nh / 2, seed + 1);
  img.GetV() = testsupport::LcgImage(nv / 2, nh / 2, seed + 2);
  img.GetU() -= 128.0f;
  img.GetV() -= 128.0f;
  return img;
}

/// One colour everywhere.
inline iYUV420 PlainYUV(long nv, long nh, RealDat y, RealDat u, RealDat v) {
  iYUV420 img(nv, nh, iClear::No);
  img.GetY() = y;
  img.GetU() = u;
  img.GetV() = v;
  return img;
}

/// Random bytes in every plane.
inline iYUV420UC RandomUC(long nv, long nh, unsigned seed) {
  iYUV420UC img(nv, nh, iClear::No);
  img.GetY() = testsupport::RandomByteImage(nv, nh, 255, seed);
  img.GetU() = testsupport::RandomByteImage(nv / 2, nh / 2, 255, seed + 1);
  img.GetV() = testsupport::RandomByteImage(nv / 2, nh / 2, 255, seed + 2);
  return img;
}

/// Same sizes and the same bits in all three planes.
inline bool SameBits(const iYUV420& a, const iYUV420& b) {
  return testsupport::SameBits(a.GetY(), b.GetY()) && testsupport::SameBits(a.GetU(), b.GetU()) &&
         testsupport::SameBits(a.GetV(), b.GetV());
}

/// Same sizes and the same bytes in all three planes.
inline bool SameBytes(const iYUV420UC& a, const iYUV420UC& b) {
  return testsupport::SameBytes(a.GetY(), b.GetY()) && testsupport::SameBytes(a.GetU(), b.GetU()) &&
         testsupport::SameBytes(a.GetV(), b.GetV());
}

}  // namespace yuvtest
