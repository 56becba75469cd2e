// In-between interpolation of the real image: DirectIntPolB.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "iImageR.h"
#include "iRealField.h"
#include "imagelib/MotionTestSupport.h"

namespace {

using motiontest::Motion;
using motiontest::RandomMotion;
using testsupport::Err;
using testsupport::LcgImage;
using testsupport::Ramp;
using testsupport::RealImage;
using testsupport::SameBits;
using testsupport::Samples;
using testsupport::ThreadCountGuard;
using testsupport::ThrownText;

TEST(RealInterpolationChecks, ErrorTextsInOrder) {
  const iImageR a(4, 6, iClear::Yes), b(4, 6, iClear::Yes), c(3, 6, iClear::Yes);
  const iRealField f(4, 6, iClear::Yes), g(4, 5, iClear::Yes);
  const std::string place = "iImageR::DirectIntPolB";
  struct Case {
    std::function<void(iImageR&)> call;
    std::string text;
  };
  const RealDat nan = std::nanf("");
  const Case cases[] = {
      {[&](iImageR& o) { o.DirectIntPolB(&a, nullptr, f, f, 0.5f, 1, 1, 1); },
       Err(place, "pI1 and pI2 must point to iImageR objects")},
      {[&](iImageR& o) { o.DirectIntPolB(&a, &c, f, f, 0.5f, 1, 1, 1); },
       Err(place, "Size of input images differ")},
      {[&](iImageR& o) { o.DirectIntPolB(&a, &b, f, g, 0.5f, 1, 1, 1); },
       Err(place, "Size of motion images differ")},
      {[&](iImageR& o) { o.DirectIntPolB(&a, &b, f, f, 0.5f, nan, 1, 1); },
       Err(place, "diffTol1 must be >= 0")},
      // A negative diffTol2 is reported before relpos is looked at.
      {[&](iImageR& o) { o.DirectIntPolB(&a, &b, f, f, -0.1f, 1, -1, 1); },
       Err(place, "diffTol2 must be >= 0")},
      {[&](iImageR& o) { o.DirectIntPolB(&a, &b, f, f, 0.5f, 1, 1, -1); },
       Err(place, "maxMeanDiff must be >= 0")},
      {[&](iImageR& o) { o.DirectIntPolB(&a, &b, f, f, -0.1f, 1, 1, 1); },
       Err(place, "relpos (-0.1) must be in [0;1]")},
      {[&](iImageR& o) { o.DirectIntPolB(&a, &b, f, f, nan, 1, 1, 1); },
       Err(place, "relpos (nan) must be in [0;1]")},
      {[&](iImageR& o) { o.DirectIntPolB(&a, &b, g, g, 0.5f, 1, 1, 1); },
       Err("CalcRedFact", "Sizes does not match")},
  };
  for (const Case& c : cases) {
    iImageR out(1, 1, RealDat(3));
    EXPECT_EQ(ThrownText([&] { c.call(out); }), c.text);
    EXPECT_EQ(out.Getnv(), 1);  // nothing written
  }
  // Reduced fields that are not a single halving fail after the output has been sized.
  const iImageR big(16, 16, iClear::Yes);
  const iRealField q(4, 4, iClear::Yes), e(2, 2, iClear::Yes);
  iImageR out;
  EXPECT_EQ(ThrownText([&] { out.DirectIntPolB(&big, &big, q, q, 0.5f, 1, 1, 1); }),
            Err(place, "Two times reduced motion images disabled (#ifndef __WARPR2__)"));
  EXPECT_EQ(out.Getnv(), 16);
  EXPECT_EQ(ThrownText([&] { out.DirectIntPolB(&big, &big, e, e, 0.5f, 1, 1, 1); }),
            Err(place, "Not supported reduce factor (3) of motion fields"));
  const iImageR small(5, 7, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { out.DirectIntPolB(&small, &small, q, q, 0.5f, 1, 1, 1); }),
            Err("CalcRedFact", "Sizes does not match"));
}

TEST(RealInterpolation, EndsCopyTheirFrameWhateverTheMotion) {
  const iImageR I1 = LcgImage(7, 9, 1);
  const iImageR I2 = LcgImage(7, 9, 2);
  const Motion m = RandomMotion(7, 9, 20, 3);
  const Motion half = RandomMotion(4, 5, 20, 4);
  iImageR out;
  EXPECT_FALSE(out.DirectIntPolB(&I1, &I2, m.DV, m.DH, 0, 0, 0, 0));
  EXPECT_TRUE(SameBits(out, I1));
  EXPECT_FALSE(out.DirectIntPolB(&I1, &I2, m.DV, m.DH, 1, 0, 0, 0));
  EXPECT_TRUE(SameBits(out, I2));
  EXPECT_FALSE(out.DirectIntPolB(&I1, &I2, half.DV, half.DH, 0, 0, 0, 0));
  EXPECT_TRUE(SameBits(out, I1));
}

TEST(RealInterpolation, ZeroMotionBlendsWhereTheFramesAgree) {
  const iImageR I1 = RealImage(1, 4, {100, 100, 100, 0});
  const iImageR I2 = RealImage(1, 4, {110, 140, 160, 255});
  const Motion m(1, 4);
  struct Case {
    const char* name;
    RealDat relpos, diffTol1;
    std::vector<RealDat> out;
  };
  const Case cases[] = {
      // w = 0.25: d = 2.5, 10, 15, 63.75.
      {"near 1", 0.25f, 10, {102.5f, 110, 100, 0}},
      // relpos 0.5: the first frame is near, w = 0.5.
      {"half way", 0.5f, 10, {105, 100, 100, 0}},
      // relpos 0.6: the second frame is near with w = 0.4: d = 4, 16, 24, 102.
      {"near 2", 0.6f, 20, {106, 124, 160, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    iImageR out;
    out.DirectIntPolB(&I1, &I2, m.DV, m.DH, c.relpos, c.diffTol1, 1, 1);
    const std::vector<RealDat> got = Samples(out);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], c.out[i]) << i;
  }
}

TEST(RealInterpolation, FetchPositionsAndValidity) {
  // Frame 1 is a ramp 10 v + h, frame 2 a ramp of 1000 + 10 v + h; relpos 0.5 (s = 0.5, k = -1)
  // fetches frame 1 at minus half the vector and frame 2 at plus half.
  const iImageR I1 = Ramp(4, 5, 10, 1);
  iImageR I2 = Ramp(4, 5, 10, 1);
  for (size_t i = 0; i < I2.Size(); ++i) I2.Data()[i] += 1000;
  struct Case {
    const char* name;
    long v, h;       // the pixel
    RealDat dv, dh;  // its vector
    RealDat out;
  };
  const Case cases[] = {
      // Both valid, far apart: the near frame (1) at (1 - 0.5, 2 - 0.25).
      {"both valid", 1, 2, 1.0f, 0.5f, 10 * 0.5f + 1.75f},
      // Near position exactly -1 (valid, the edge row) while the far one is inside.
      {"near at -1", 1, 2, 4.0f, 0, 2},
      // Near position -1.5: invalid; the far position (3.5, 2) is valid: its edge value.
      {"near outside", 1, 2, 5.0f, 0, 1032},
      // Far position exactly nv: invalid; the near one, row 0, is valid.
      {"far at nv", 2, 2, 4.0f, 0, 2},
      // Neither valid: the blend of the edge values (1, 0) and (1, 4).
      {"neither", 1, 2, 0, 30.0f, 0.5f * (10 + 1014)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Motion m(4, 5);
    m.Set(c.v, c.h, c.dv, c.dh);
    iImageR out;
    out.DirectIntPolB(&I1, &I2, m.DV, m.DH, 0.5f, 1, 10, 1);
    EXPECT_FLOAT_EQ(out.Rows()[c.v][c.h], c.out);
  }
}

TEST(RealInterpolation, CountingAndTheResult) {
  const iImageR I1 = RealImage(2, 2, {10, 20, 30, 55});
  const iImageR I2 = RealImage(2, 2, {10, 20, 31, 155});
  const Motion m(2, 2);
  iImageR out;
  // With diffTol2 = 0 every valid pixel whose fetches differ is counted: 2 of 4.
  EXPECT_TRUE(out.DirectIntPolB(&I1, &I2, m.DV, m.DH, 0.5f, 100, 0, 0.58f));   // 0.5 > 0.85 x 0.58
  EXPECT_FALSE(out.DirectIntPolB(&I1, &I2, m.DV, m.DH, 0.5f, 100, 0, 0.59f));  // 0.5 < 0.85 x 0.59
  // maxMeanDiff 0 flags as soon as one pixel is counted. Pixel 3: d = 50 against
  // diffTol2 max(55, 200): counted above the tolerance 0.25 only when it is smaller.
  EXPECT_TRUE(out.DirectIntPolB(&I1, &I2, m.DV, m.DH, 0.5f, 100, 0.2499f, 0));
  EXPECT_FALSE(out.DirectIntPolB(&I1, &I2, m.DV, m.DH, 0.5f, 100, 0.25f, 0));
}

TEST(RealInterpolation, HalfSizeFieldDoublesItsVectorsAndServesBlocks) {
  // With relpos 0.5 and vectors in steps of 1/8 every position is exact in single precision,
  // so the half-size field gives exactly what a full-size field of doubled vectors gives.
  for (const auto& size : {std::pair<long, long>{5, 7}, {8, 6}, {1, 3}, {9, 1}}) {
    const long nv = size.first, nh = size.second;
    SCOPED_TRACE(std::to_string(nv) + "x" + std::to_string(nh));
    const iImageR I1 = LcgImage(nv, nh, 1);
    const iImageR I2 = LcgImage(nv, nh, 2);
    const Motion half = RandomMotion((nv + 1) / 2, (nh + 1) / 2, 2, 5, 0.125);
    Motion full(nv, nh);
    for (long v = 0; v < nv; ++v)
      for (long h = 0; h < nh; ++h)
        full.Set(v, h, 2 * half.DV.Rows()[v / 2][h / 2], 2 * half.DH.Rows()[v / 2][h / 2]);
    iImageR a, b;
    EXPECT_EQ(a.DirectIntPolB(&I1, &I2, half.DV, half.DH, 0.5f, 5, 0.2f, 1),
              b.DirectIntPolB(&I1, &I2, full.DV, full.DH, 0.5f, 5, 0.2f, 1));
    EXPECT_TRUE(SameBits(a, b));
  }
}

TEST(RealInterpolation, EmptyImagesGiveAnEmptyOutput) {
  const iImageR empty(0, 4, iClear::Yes);
  const iRealField f(0, 4, iClear::Yes);
  iImageR out(3, 3, iClear::Yes);
  EXPECT_FALSE(out.DirectIntPolB(&empty, &empty, f, f, 0.3f, 1, 1, 0));
  EXPECT_EQ(out.Getnv(), 0);
  EXPECT_EQ(out.Getnh(), 4);
}

TEST(RealInterpolation, OutputThatIsAnInputWorksFromACopy) {
  const iImageR I1 = LcgImage(6, 7, 1);
  const iImageR I2 = LcgImage(6, 7, 2);
  const Motion m = RandomMotion(6, 7, 3, 7);
  iImageR expected;
  const bool flag = expected.DirectIntPolB(&I1, &I2, m.DV, m.DH, 0.3f, 4, 0.2f, 0.5f);
  iImageR self(I2);
  EXPECT_EQ(self.DirectIntPolB(&I1, &self, m.DV, m.DH, 0.3f, 4, 0.2f, 0.5f), flag);
  EXPECT_TRUE(SameBits(self, expected));
  iImageR dh(6, 7, iClear::No);
  std::copy(m.DH.Data(), m.DH.Data() + m.DH.Size(), dh.Data());
  EXPECT_EQ(dh.DirectIntPolB(&I1, &I2, m.DV, dh, 0.3f, 4, 0.2f, 0.5f), flag);
  EXPECT_TRUE(SameBits(dh, expected));
}

TEST(RealInterpolationPaths, ThreadCountsGiveTheSameBytes) {
  const iImageR I1 = LcgImage(211, 307, 1);
  const iImageR I2 = LcgImage(211, 307, 2);
  const Motion full = RandomMotion(211, 307, 9, 3);
  const Motion half = RandomMotion(106, 154, 5, 4);
  iImageR a, b;
  bool fa, fb;
  {
    ThreadCountGuard one(1);
    fa = a.DirectIntPolB(&I1, &I2, full.DV, full.DH, 0.37f, 6, 0.1f, 0.3f);
    fb = b.DirectIntPolB(&I1, &I2, half.DV, half.DH, 0.71f, 6, 0.1f, 0.3f);
  }
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    ThreadCountGuard guard(threads);
    iImageR x, y;
    EXPECT_EQ(x.DirectIntPolB(&I1, &I2, full.DV, full.DH, 0.37f, 6, 0.1f, 0.3f), fa);
    EXPECT_EQ(y.DirectIntPolB(&I1, &I2, half.DV, half.DH, 0.71f, 6, 0.1f, 0.3f), fb);
    EXPECT_TRUE(SameBits(a, x));
    EXPECT_TRUE(SameBits(b, y));
  }
}

}  // namespace
