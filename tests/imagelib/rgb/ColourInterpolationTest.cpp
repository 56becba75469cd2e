// In-between interpolation of the colour images: DirectIntPolB of iRGB (single precision on
// three planes) and iXRGB (integers in 1/256).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "iImageR.h"
#include "iRGB.h"
#include "iXRGB.h"
#include "imagelib/MotionTestSupport.h"

namespace {

using motiontest::Expanded;
using motiontest::Motion;
using motiontest::Px;
using motiontest::RandomMotion;
using motiontest::RandomRGB;
using motiontest::RandomXRGB;
using motiontest::SameBGR;
using motiontest::SamePlanes;
using testsupport::Err;
using testsupport::RealImage;
using testsupport::ThreadCountGuard;
using testsupport::ThrownText;

iRGB Grey(const iImageR& plane) {
  iRGB img(plane.Getnv(), plane.Getnh(), iClear::Yes);
  img.GetR() = plane;
  img.GetG() = plane;
  img.GetB() = plane;
  return img;
}

TEST(ColourInterpolationChecks, MessagesOfBothClasses) {
  const iRGB r1(4, 4, iClear::Yes), r3(3, 4, iClear::Yes);
  const iXRGB x1(4, 4, iClear::Yes), x3(3, 4, iClear::Yes);
  const iRealField f(4, 4, iClear::Yes), g(4, 3, iClear::Yes);
  struct Case {
    std::function<void()> call;
    std::string text;
  };
  iRGB ro;
  iXRGB xo;
  const std::string rp = "iRGB::DirectIntPolB", xp = "iXRGB::DirectIntPolB";
  const Case cases[] = {
      {[&] { ro.DirectIntPolB(&r1, &x1, f, f, 0.5f, 1, 1, 1); },
       Err(rp, "pI1 and pI2 must point to iRGB objects")},
      {[&] { ro.DirectIntPolB(&r3, &r1, f, f, 0.5f, 1, 1, 1); }, Err(rp, "Size of input images differ")},
      {[&] { ro.DirectIntPolB(&r1, &r1, f, g, 0.5f, 1, 1, 1); }, Err(rp, "Size of motion images differ")},
      {[&] { ro.DirectIntPolB(&r1, &r1, f, f, 0.5f, -1, 1, 1); }, Err(rp, "diffTol1 must be >= 0")},
      {[&] { ro.DirectIntPolB(&r1, &r1, f, f, 0.5f, 1, 1, -1); }, Err(rp, "maxMeanDiff must be >= 0")},
      {[&] { ro.DirectIntPolB(&r1, &r1, f, f, 1.5f, 1, 1, 1); }, Err(rp, "relpos (1.5) must be in [0;1]")},
      {[&] { xo.DirectIntPolB(&x1, &r1, f, f, 0.5f, 1, 1, 1); },
       Err(xp, "pImg1 and pImg2 must point to iXRGB objects")},
      {[&] { xo.DirectIntPolB(&x3, &x1, f, f, 0.5f, 1, 1, 1); },
       Err(xp, "Sizes of input images differ: Image 1: (nv, nh)=(3, 4), Image 2: (nv, nh)=(4, 4)")},
      {[&] { xo.DirectIntPolB(&x1, &x1, f, g, 0.5f, 1, 1, 1); },
       Err(xp, "Sizes of motion images differ: DV: (nv, nh)=(4, 4), DH: (nv, nh)=(4, 3)")},
      {[&] { xo.DirectIntPolB(&x1, &x1, f, f, 0.5f, -1, 1, 1); }, Err(xp, "diffTol1 (-1) must be >= 0")},
      {[&] { xo.DirectIntPolB(&x1, &x1, f, f, 0.5f, 1, -2, 1); }, Err(xp, "diffTol2 (-2) must be >= 0")},
      {[&] { xo.DirectIntPolB(&x1, &x1, f, f, 0.5f, 1, 1, -3); }, Err(xp, "maxMeanDiff (-3) must be >= 0")},
      {[&] { xo.DirectIntPolB(&x1, &x1, f, f, -0.25f, 1, 1, 1); },
       Err(xp, "relPos (-0.25) must be in [0; 1]")},
  };
  for (const Case& c : cases) EXPECT_EQ(ThrownText(c.call), c.text);
  EXPECT_EQ(ro.Getnv(), 0);
  EXPECT_EQ(xo.Getnv(), 0);

  // Reduced fields of the wrong kind: iXRGB has resized its output by then, iRGB too (after
  // CalcRedFact, as the real image).
  const iRGB rb(16, 16, iClear::Yes);
  const iXRGB xb(16, 16, iClear::Yes);
  const iRealField q(4, 4, iClear::Yes), e(2, 2, iClear::Yes), h(8, 7, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { xo.DirectIntPolB(&xb, &xb, q, q, 0.5f, 1, 1, 1); }),
            Err(xp, "Two times reduced motion images disabled (#ifndef __WARPR2__)"));
  EXPECT_EQ(xo.Getnv(), 16);
  EXPECT_EQ(ThrownText([&] { xo.DirectIntPolB(&xb, &xb, e, e, 0.5f, 1, 1, 1); }),
            Err(xp, "Not supported reduce factor (3) of motion fields"));
  EXPECT_EQ(ThrownText([&] { xo.DirectIntPolB(&xb, &xb, h, h, 0.5f, 1, 1, 1); }),
            Err("CalcRedFact", "Sizes does not match"));
  EXPECT_EQ(ThrownText([&] { ro.DirectIntPolB(&rb, &rb, q, q, 0.5f, 1, 1, 1); }),
            Err(rp, "Two times reduced motion images disabled (#ifndef __WARPR2__)"));
  EXPECT_EQ(ThrownText([&] { ro.DirectIntPolB(&rb, &rb, e, e, 0.5f, 1, 1, 1); }),
            Err(rp, "Not supported reduce factor (3) of motion fields"));
}

TEST(ColourInterpolation, EndsCopyTheirFrame) {
  const iXRGB x1 = RandomXRGB(7, 9, 1), x2 = RandomXRGB(7, 9, 2);
  const iRGB r1 = RandomRGB(7, 9, 3), r2 = RandomRGB(7, 9, 4);
  const Motion m = RandomMotion(7, 9, 6, 5);
  iXRGB xo;
  iRGB ro;
  EXPECT_FALSE(xo.DirectIntPolB(&x1, &x2, m.DV, m.DH, 0, 0, 0, 0));
  EXPECT_TRUE(SameBGR(xo, x1));
  EXPECT_FALSE(xo.DirectIntPolB(&x1, &x2, m.DV, m.DH, 1, 0, 0, 0));
  EXPECT_TRUE(SameBGR(xo, x2));
  EXPECT_FALSE(ro.DirectIntPolB(&r1, &r2, m.DV, m.DH, 0, 0, 0, 0));
  EXPECT_TRUE(SamePlanes(ro, r1));
  EXPECT_FALSE(ro.DirectIntPolB(&r1, &r2, m.DV, m.DH, 1, 0, 0, 0));
  EXPECT_TRUE(SamePlanes(ro, r2));
}

TEST(ColourInterpolation, NearFrameChoiceAndTheChannelSums) {
  // Pixel 0: the channels move by +10, -10 and 0: the sums agree, so it blends and is never
  // counted. Pixel 1: all channels 60 apart: d = 3 x 60 w.
  iXRGB x1(1, 2, iClear::Yes), x2(1, 2, iClear::Yes);
  x1.Data()[0] = Px(100, 100, 100);
  x2.Data()[0] = Px(110, 90, 100);
  x1.Data()[1] = Px(20, 20, 20);
  x2.Data()[1] = Px(80, 80, 80);
  iRGB r1(1, 2, iClear::Yes), r2(1, 2, iClear::Yes);
  r1.GetB() = RealImage(1, 2, {100, 20});
  r1.GetG() = RealImage(1, 2, {100, 20});
  r1.GetR() = RealImage(1, 2, {100, 20});
  r2.GetB() = RealImage(1, 2, {110, 80});
  r2.GetG() = RealImage(1, 2, {90, 80});
  r2.GetR() = RealImage(1, 2, {100, 80});
  const Motion m(1, 2);
  struct Case {
    const char* name;
    RealDat relpos, diffTol1;
    int xB1;      // iXRGB blue of pixel 1
    RealDat rB1;  // iRGB blue of pixel 1
  };
  const Case cases[] = {
      // W = 128 (0.501): the first frame is near for iXRGB; iRGB takes the second above 0.500001.
      {"0.501", 0.501f, 1, 20, 80},
      // W = 129 (0.503): both take the second frame as near.
      {"0.503", 0.503f, 1, 80, 80},
      // At 0.25 with diffTol1 = 10 the near pixel is kept only when w |sum| = 45 exceeds 30.
      {"near kept above 3 diffTol1", 0.25f, 10, 20, 20},
      {"blended up to 3 diffTol1", 0.25f, 15, 35, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    iXRGB xo;
    iRGB ro;
    EXPECT_FALSE(xo.DirectIntPolB(&x1, &x2, m.DV, m.DH, c.relpos, c.diffTol1, 0, 1));
    EXPECT_FALSE(ro.DirectIntPolB(&r1, &r2, m.DV, m.DH, c.relpos, c.diffTol1, 0, 1));
    EXPECT_EQ(xo.Data()[1].B, c.xB1);
    EXPECT_FLOAT_EQ(ro.GetB().Rows()[0][1], c.rB1);
  }
  // With diffTol2 = 0 the first pixel is still not counted: one of two, so maxMeanDiff 0.5
  // gives false in both classes (the real image would flag above 0.425).
  iXRGB xo;
  iRGB ro;
  EXPECT_FALSE(xo.DirectIntPolB(&x1, &x2, m.DV, m.DH, 0.25f, 1000, 0, 0.5f));
  EXPECT_FALSE(ro.DirectIntPolB(&r1, &r2, m.DV, m.DH, 0.25f, 1000, 0, 0.5f));
  EXPECT_TRUE(xo.DirectIntPolB(&x1, &x2, m.DV, m.DH, 0.25f, 1000, 0, 0.49f));
  EXPECT_TRUE(ro.DirectIntPolB(&r1, &r2, m.DV, m.DH, 0.25f, 1000, 0, 0.49f));
  EXPECT_EQ(xo.Data()[0].B, 103);  // 100 + 10 / 4 rounded
  EXPECT_EQ(xo.Data()[0].G, 97);   // 100 - 2.5: the negative share rounds down
  EXPECT_FLOAT_EQ(ro.GetB().Rows()[0][0], 102.5f);
  iImageR g1 = RealImage(1, 2, {0, 0}), g2 = RealImage(1, 2, {0, 255});
  iImageR go;
  const Motion mm(1, 2);
  EXPECT_TRUE(go.DirectIntPolB(&g1, &g2, mm.DV, mm.DH, 0.25f, 1000, 0, 0.5f));
}

TEST(ColourInterpolation, FixedPointFetchesAndRounding) {
  // Frame 1: blue 10 h; frame 2: blue 10 h + 100 (3 x 3). Pixel (1, 1) with a vector of one
  // column at W = 128: far offset <4 x 64 x 128> = 128, near <128 x -256> = -129 (1/256).
  iXRGB x1(3, 3, iClear::Yes), x2(3, 3, iClear::Yes);
  for (long v = 0; v < 3; ++v)
    for (long h = 0; h < 3; ++h) {
      x1.Rows()[v][h] = Px(static_cast<uint16_t>(10 * h), 0, 0, 5);
      x2.Rows()[v][h] = Px(static_cast<uint16_t>(10 * h + 100), 0, 0, 6);
    }
  Motion m(3, 3);
  m.Set(1, 1, 0, 1);
  iXRGB out(3, 3, iClear::Yes);
  for (long i = 0; i < 9; ++i) out.Data()[i].X = 77;
  // Near value 127 x 10 / 256 in 1/256: 1270, written as <1270> = 5; far 110 + 5.
  EXPECT_FALSE(out.DirectIntPolB(&x1, &x2, m.DV, m.DH, 0.5f, 1, 1, 1));
  EXPECT_EQ(out.Rows()[1][1].B, 5);
  EXPECT_EQ(out.Rows()[1][1].X, 77);  // spare words as they were
  // Blended: 1270 + <128 (29440 - 1270)> = 15355, <15355> = 60.
  EXPECT_FALSE(out.DirectIntPolB(&x1, &x2, m.DV, m.DH, 0.5f, 1000, 1, 1));
  EXPECT_EQ(out.Rows()[1][1].B, 60);
  // A position of exactly -1 pixel is valid; beyond it only the other frame counts.
  m.Set(1, 1, 0, 4);  // far column 3: outside; near column -1 and 1/256: outside too
  EXPECT_FALSE(out.DirectIntPolB(&x1, &x2, m.DV, m.DH, 0.5f, 1, 1, 1));
  EXPECT_EQ(out.Rows()[1][1].B, (0 + 120) / 2);  // neither: the blend of the edge values
}

TEST(ColourInterpolation, FixedPointTolerancesDoNotWrapAt32Bits) {
  // Black against white at W = 128: d = (128 x 765 x 256 + 128) >> 8 = 97920 on every pixel.
  iXRGB black(16, 16, iClear::Yes), white(16, 16, iClear::Yes);
  for (long i = 0; i < 256; ++i) white.Data()[i] = Px(255, 255, 255);
  const Motion m(16, 16);
  iXRGB out;
  // diffTol2 0.4: T2 = 102, 256 d = 25067520 > 102 x 195840: every pixel is counted.
  EXPECT_TRUE(out.DirectIntPolB(&black, &white, m.DV, m.DH, 0.5f, 1000, 0.4f, 0));
  // diffTol2 50: T2 x 195840 = 2506752000, beyond 31 bits; nothing is counted.
  EXPECT_FALSE(out.DirectIntPolB(&black, &white, m.DV, m.DH, 0.5f, 1000, 50, 0));
  // maxMeanDiff 65536: M = 2^24, M x 256 pixels = 2^32 exceeds 256 x 256 counted pixels.
  EXPECT_FALSE(out.DirectIntPolB(&black, &white, m.DV, m.DH, 0.5f, 1000, 0.4f, 65536));
  EXPECT_TRUE(out.DirectIntPolB(&black, &white, m.DV, m.DH, 0.5f, 1000, 0.4f, 0.99f));
  // Words beyond 255 lie outside the operation's range, but with the largest tolerance they
  // still decide without overflow: nothing is counted.
  const iXRGB bright = RandomXRGB(16, 16, 3, 65536);
  EXPECT_FALSE(out.DirectIntPolB(&bright, &black, m.DV, m.DH, 0.5f, 1e30f, 1e30f, 0));
}

TEST(ColourInterpolation, HalfSizeFieldsServeBlocks) {
  for (const auto& size : {std::pair<long, long>{5, 7}, {8, 6}, {1, 3}, {9, 1}}) {
    const long nv = size.first, nh = size.second;
    SCOPED_TRACE(std::to_string(nv) + "x" + std::to_string(nh));
    const Motion half = RandomMotion((nv + 1) / 2, (nh + 1) / 2, 2, 5, 0.125);
    const Motion full = Expanded(half, nv, nh, 2);
    const iXRGB x1 = RandomXRGB(nv, nh, 1), x2 = RandomXRGB(nv, nh, 2);
    iXRGB xa, xb;
    EXPECT_EQ(xa.DirectIntPolB(&x1, &x2, half.DV, half.DH, 0.37f, 5, 0.2f, 1),
              xb.DirectIntPolB(&x1, &x2, full.DV, full.DH, 0.37f, 5, 0.2f, 1));
    EXPECT_TRUE(SameBGR(xa, xb));
    const iRGB r1 = RandomRGB(nv, nh, 3), r2 = RandomRGB(nv, nh, 4);
    iRGB ra, rb;
    EXPECT_EQ(ra.DirectIntPolB(&r1, &r2, half.DV, half.DH, 0.5f, 5, 0.2f, 1),
              rb.DirectIntPolB(&r1, &r2, full.DV, full.DH, 0.5f, 5, 0.2f, 1));
    EXPECT_TRUE(SamePlanes(ra, rb));
  }
}

TEST(ColourInterpolation, GreyColourImageAgreesWithTheRealImageOnItsPlanes) {
  // Zero motion and integer samples keep every sum exact, so a grey iRGB takes the real
  // image's decisions with three times the tolerance.
  const iImageR a = RealImage(1, 4, {0, 100, 200, 30});
  const iImageR b = RealImage(1, 4, {8, 160, 120, 30});
  const Motion m(1, 4);
  iImageR real;
  iRGB colour;
  real.DirectIntPolB(&a, &b, m.DV, m.DH, 0.25f, 10, 0.1f, 1);
  const iRGB ga = Grey(a), gb = Grey(b);
  colour.DirectIntPolB(&ga, &gb, m.DV, m.DH, 0.25f, 10, 0.1f, 1);
  EXPECT_TRUE(testsupport::SameBits(colour.GetG(), real));
}

TEST(ColourInterpolation, EmptyImagesAndOutputsThatAreInputs) {
  const iXRGB xe(0, 3, iClear::Yes);
  const iRGB re(2, 0, iClear::Yes);
  const iRealField f0(0, 3, iClear::Yes), f1(2, 0, iClear::Yes);
  iXRGB xo(2, 2, iClear::Yes);
  iRGB ro(2, 2, iClear::Yes);
  EXPECT_FALSE(xo.DirectIntPolB(&xe, &xe, f0, f0, 0.3f, 1, 1, 0));
  EXPECT_EQ(xo.Getnv(), 0);
  EXPECT_FALSE(ro.DirectIntPolB(&re, &re, f1, f1, 0.3f, 1, 1, 0));
  EXPECT_EQ(ro.Getnh(), 0);

  const iXRGB x1 = RandomXRGB(6, 7, 1), x2 = RandomXRGB(6, 7, 2);
  const iRGB r1 = RandomRGB(6, 7, 3), r2 = RandomRGB(6, 7, 4);
  const Motion m = RandomMotion(6, 7, 3, 5);
  iXRGB xe2;
  iRGB re2;
  xe2.DirectIntPolB(&x1, &x2, m.DV, m.DH, 0.3f, 4, 0.2f, 0.5f);
  re2.DirectIntPolB(&r1, &r2, m.DV, m.DH, 0.3f, 4, 0.2f, 0.5f);
  iXRGB xs(x2);
  iRGB rs(r1);
  xs.DirectIntPolB(&x1, &xs, m.DV, m.DH, 0.3f, 4, 0.2f, 0.5f);
  rs.DirectIntPolB(&rs, &r2, m.DV, m.DH, 0.3f, 4, 0.2f, 0.5f);
  EXPECT_TRUE(SameBGR(xs, xe2));
  EXPECT_TRUE(SamePlanes(rs, re2));
}

TEST(ColourInterpolationPaths, ThreadCountsGiveTheSameResults) {
  const iXRGB x1 = RandomXRGB(157, 203, 1), x2 = RandomXRGB(157, 203, 2);
  const iRGB r1 = RandomRGB(157, 203, 3), r2 = RandomRGB(157, 203, 4);
  const Motion full = RandomMotion(157, 203, 7, 5);
  const Motion half = RandomMotion(79, 102, 4, 6);
  iXRGB xa, xb;
  iRGB ra;
  bool fa, fb, fc;
  {
    ThreadCountGuard one(1);
    fa = xa.DirectIntPolB(&x1, &x2, full.DV, full.DH, 0.41f, 5, 0.1f, 0.2f);
    fb = xb.DirectIntPolB(&x1, &x2, half.DV, half.DH, 0.77f, 5, 0.1f, 0.2f);
    fc = ra.DirectIntPolB(&r1, &r2, full.DV, full.DH, 0.41f, 5, 0.1f, 0.2f);
  }
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    ThreadCountGuard guard(threads);
    iXRGB xc, xd;
    iRGB rc;
    EXPECT_EQ(xc.DirectIntPolB(&x1, &x2, full.DV, full.DH, 0.41f, 5, 0.1f, 0.2f), fa);
    EXPECT_EQ(xd.DirectIntPolB(&x1, &x2, half.DV, half.DH, 0.77f, 5, 0.1f, 0.2f), fb);
    EXPECT_EQ(rc.DirectIntPolB(&r1, &r2, full.DV, full.DH, 0.41f, 5, 0.1f, 0.2f), fc);
    EXPECT_TRUE(SameBGR(xa, xc));
    EXPECT_TRUE(SameBGR(xb, xd));
    EXPECT_TRUE(SamePlanes(ra, rc));
  }
}

}  // namespace
