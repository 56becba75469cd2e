// Motion that no picture can hold, given to every motion-compensation kernel of the three image
// classes: not a number, infinities, magnitudes beyond 32 bits and beyond the 16-bit forms of
// the fixed-point kernels. Every position is classified before it becomes an integer (the
// sanitizer build checks the conversions), nothing fails, and every pixel is outside.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "iImageI.h"
#include "iImageR.h"
#include "iImgArrI.h"
#include "iImgArrR.h"
#include "iRGB.h"
#include "iXRGB.h"
#include "imagelib/MotionTestSupport.h"

namespace {

using motiontest::Motion;

// Every weight of the fraction image of a splat is 0.
bool NoWeights(const iImgArr* frac) {
  if (const auto* r = dynamic_cast<const iImgArrR*>(frac)) {
    const iImageR& f = *(*r)(0);
    for (size_t i = 0; i < f.Size(); ++i)
      if (f.Data()[i] != 0) return false;
    return true;
  }
  const iImageI& f = *(*dynamic_cast<const iImgArrI*>(frac))(0);
  for (long i = 0; i < f.Getnv() * f.Getnh(); ++i)
    if (f.Data()[i] != 0) return false;
  return true;
}

bool NoneValid(const iImageUC& S) {
  for (size_t i = 0; i < S.Size(); ++i)
    if (S.Data()[i] != 0) return false;
  return true;
}

template <class Image>
void RunEveryKernel(const Image& src, RealDat dv, RealDat dh) {
  const long nv = src.Getnv(), nh = src.Getnh();
  const Motion full(nv, nh, dv, dh);
  const Motion half((nv + 1) / 2, (nh + 1) / 2, dv, dh);
  Image out;
  iImageUC S;
  out.MoveBackRegion(S, &src, full.DV, full.DH, nv, nh);
  EXPECT_TRUE(NoneValid(S));
  out.MoveBackRegion(S, &src, half.DV, half.DH, nv, nh);
  EXPECT_TRUE(NoneValid(S));
  out.MoveBackCubic(S, &src, full.DV, full.DH);
  EXPECT_TRUE(NoneValid(S));
  for (const Motion* m : {&full, &half}) {
    iImgArr* frac = nullptr;
    out.TrueMoveRegionNoF(&frac, &src, m->DV, m->DH, nv, nh, 0, true);
    const std::unique_ptr<iImgArr> own(frac);
    EXPECT_TRUE(NoWeights(frac));
  }
  // Both fetches leave the frames: every pixel takes the blend and none is counted.
  for (RealDat relpos : {0.3f, 0.5f, 0.8f}) {
    EXPECT_FALSE(out.DirectIntPolB(&src, &src, full.DV, full.DH, relpos, 0, 0, 0));
    EXPECT_FALSE(out.DirectIntPolB(&src, &src, half.DV, half.DH, relpos, 0, 0, 0));
  }
}

TEST(MotionKernelInputs, MotionBeyondEveryPictureIsOutside) {
  // 1024 pixels is the first the fixed-point dense warps cannot hold (taken as -1024 there),
  // 512 the first of the fixed-point splat and interpolation.
  const RealDat values[] = {std::nanf(""), INFINITY,      -INFINITY, 1e30f, -1e30f, 3e9f,
                            -3e9f,         2147483520.0f, 1024,      -1024, 512,    -600};
  for (const auto& size : {std::pair<long, long>{1, 1}, {1, 5}, {5, 1}, {3, 7}}) {
    const long nv = size.first, nh = size.second;
    const iImageR real = testsupport::LcgImage(nv, nh, 1);
    const iRGB rgb = motiontest::RandomRGB(nv, nh, 2);
    const iXRGB xrgb = motiontest::RandomXRGB(nv, nh, 3);
    for (RealDat v : values) {
      for (const auto& vector : {std::pair<RealDat, RealDat>{v, 0}, {0, v}, {v, v}}) {
        SCOPED_TRACE(std::to_string(nv) + "x" + std::to_string(nh) + " motion (" +
                     std::to_string(vector.first) + ", " + std::to_string(vector.second) + ")");
        RunEveryKernel(real, vector.first, vector.second);
        RunEveryKernel(rgb, vector.first, vector.second);
        RunEveryKernel(xrgb, vector.first, vector.second);
      }
    }
  }
}

}  // namespace
