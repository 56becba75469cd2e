// In-between interpolation of the YUV 4:2:0 image (DirectIntPolB): the ends of the interval,
// the mean and the difference tolerance, positions outside one frame, half-size fields, the
// verdict, the checks, and the result for every thread count.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "YuvTestSupport.h"
#include "iImageR.h"
#include "iYUV420.h"
#include "imagelib/MotionTestSupport.h"

namespace {

using motiontest::Motion;
using motiontest::RandomMotion;
using testsupport::Err;
using testsupport::kThreadCounts;
using testsupport::ThreadCountGuard;
using testsupport::ThrownText;
using yuvtest::PlainYUV;
using yuvtest::RandomYUV;
using yuvtest::SameBits;

TEST(YuvInterpolation, TheEndsGiveTheFramesThemselves) {
  const iYUV420 a = RandomYUV(6, 8, 1), b = RandomYUV(6, 8, 2);
  const Motion m = RandomMotion(6, 8, 2.0, 4);
  iYUV420 out;
  // relpos 0: every position is the pixel itself in I1; nothing is counted, even with 0.
  EXPECT_FALSE(out.DirectIntPolB(a, b, m.DV, m.DH, 0, 1000, 0, 0));
  EXPECT_TRUE(SameBits(out, a));
  EXPECT_FALSE(out.DirectIntPolB(a, b, m.DV, m.DH, 1, 1000, 0, 0));
  EXPECT_TRUE(SameBits(out, b));
}

TEST(YuvInterpolation, MidwayWithoutMotionBlendsWithinTheTolerance) {
  iYUV420 a = PlainYUV(4, 4, 100, 10, 20), b = PlainYUV(4, 4, 120, 30, 40);
  b.GetY().Rows()[1][1] = 200;  // |100 - 200| x 0.5 = 50 > diffTol1: keeps I1's value
  const Motion zero(4, 4);
  iYUV420 out;
  EXPECT_FALSE(out.DirectIntPolB(a, b, zero.DV, zero.DH, 0.5f, 10, 1000, 1000));
  for (long v = 0; v < 4; ++v)
    for (long h = 0; h < 4; ++h) EXPECT_EQ(out.GetY().Rows()[v][h], v == 1 && h == 1 ? 100 : 110);
  // Block 0 has three samples that used B: both chromas, blended.
  EXPECT_EQ(out.GetU().Rows()[0][0], 20);
  EXPECT_EQ(out.GetV().Rows()[1][1], 30);
  // The same with a half-size field.
  const Motion half(2, 2);
  iYUV420 halfOut;
  halfOut.DirectIntPolB(a, b, half.DV, half.DH, 0.5f, 10, 1000, 1000);
  EXPECT_TRUE(SameBits(halfOut, out));
  // Only pixel (1, 1) is counted (d = 50 > 0.2 x 155 >= 10): with maxMeanDiff 0 the result is
  // true, and false once 0.85 maxMeanDiff reaches its share 1/16.
  EXPECT_TRUE(out.DirectIntPolB(a, b, zero.DV, zero.DH, 0.5f, 10, 0.2f, 0));
  EXPECT_FALSE(out.DirectIntPolB(a, b, zero.DV, zero.DH, 0.5f, 10, 0.2f, 1.0f / 16 / 0.85f + 1e-3f));
}

TEST(YuvInterpolation, APositionOutsideOneFrameTakesTheOther) {
  const iYUV420 a = RandomYUV(8, 8, 3), b = RandomYUV(8, 8, 4);
  Motion m(8, 8);
  // At relpos 0.5 the pixel (0, 5) lies two rows above I1 and two rows down in I2.
  m.Set(0, 5, 4, 0);
  iYUV420 out;
  out.DirectIntPolB(a, b, m.DV, m.DH, 0.5f, 1000, 1000, 1000);
  EXPECT_EQ(out.GetY().Rows()[0][5], b.GetY().Rows()[2][5]);
  // Positions that are not a number are valid in neither frame: the blend of clamped samples.
  m.Set(0, 5, std::numeric_limits<RealDat>::quiet_NaN(), 0);
  out.DirectIntPolB(a, b, m.DV, m.DH, 0.5f, 1000, 1000, 1000);
  EXPECT_TRUE(std::isfinite(out.GetY().Rows()[0][5]));
}

TEST(YuvInterpolation, AnOutputThatIsAFrameReadsACopy) {
  const iYUV420 a = RandomYUV(6, 8, 5), b = RandomYUV(6, 8, 6);
  const Motion m = RandomMotion(3, 4, 2.0, 7);
  iYUV420 expected;
  const bool r = expected.DirectIntPolB(a, b, m.DV, m.DH, 0.3f, 5, 0.1f, 0.2f);
  iYUV420 self(a);
  EXPECT_EQ(self.DirectIntPolB(self, b, m.DV, m.DH, 0.3f, 5, 0.1f, 0.2f), r);
  EXPECT_TRUE(SameBits(self, expected));
}

TEST(YuvInterpolation, Checks) {
  const iYUV420 a = RandomYUV(8, 8, 1), odd = RandomYUV(8, 6, 1);
  const Motion full(8, 8), quarter(2, 2), eighth(1, 1);
  const iRealField other(8, 4, iClear::Yes);
  iYUV420 out;
  const char* where = "iYUV420::DirectIntPolB";
  struct Case {
    std::string expected;
    std::function<void()> call;
  };
  const Case cases[] = {
      {Err(where, "Size of input images differ"),
       [&] { out.DirectIntPolB(a, odd, full.DV, full.DH, 0.5f, 1, 1, 1); }},
      {Err(where, "Size of motion images differ"),
       [&] { out.DirectIntPolB(a, a, full.DV, other, 0.5f, 1, 1, 1); }},
      {Err(where, "diffTol1 must be >= 0"),
       [&] { out.DirectIntPolB(a, a, full.DV, full.DH, 0.5f, -1, 1, 1); }},
      {Err(where, "diffTol2 must be >= 0"),
       [&] { out.DirectIntPolB(a, a, full.DV, full.DH, 0.5f, 1, -1, 1); }},
      {Err(where, "maxMeanDiff must be >= 0"),
       [&] { out.DirectIntPolB(a, a, full.DV, full.DH, 0.5f, 1, 1, -1); }},
      {Err(where, "relpos (1.5) must be in [0;1]"),
       [&] { out.DirectIntPolB(a, a, full.DV, full.DH, 1.5f, 1, 1, 1); }},
      {Err(where, "Two times reduced motion images disabled (#ifndef __WARPR2__)"),
       [&] { out.DirectIntPolB(a, a, quarter.DV, quarter.DH, 0.5f, 1, 1, 1); }},
      {Err(where, "Not supported reduce factor (3) of motion fields"),
       [&] { out.DirectIntPolB(a, a, eighth.DV, eighth.DH, 0.5f, 1, 1, 1); }},
  };
  for (const Case& c : cases) EXPECT_EQ(ThrownText(c.call), c.expected);
}

TEST(YuvInterpolation, ThreadCountsGiveTheSameBytes) {
  const iYUV420 a = RandomYUV(48, 70, 8), b = RandomYUV(48, 70, 9);
  for (const bool half : {false, true}) {
    const Motion m = half ? RandomMotion(24, 35, 4.0, 3) : RandomMotion(48, 70, 4.0, 3);
    for (const RealDat relpos : {0.3f, 0.7f}) {
      iYUV420 reference;
      bool refResult;
      {
        ThreadCountGuard one(1);
        refResult = reference.DirectIntPolB(a, b, m.DV, m.DH, relpos, 20, 0.2f, 0.3f);
      }
      for (const int threads : kThreadCounts) {
        ThreadCountGuard guard(threads);
        iYUV420 out;
        EXPECT_EQ(out.DirectIntPolB(a, b, m.DV, m.DH, relpos, 20, 0.2f, 0.3f), refResult);
        EXPECT_TRUE(SameBits(out, reference)) << threads;
      }
    }
  }
}

}  // namespace
