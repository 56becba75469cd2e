// Dense backward warps of the colour images: MoveBackRegion and MoveBackCubic of iRGB (float,
// three planes) and iXRGB (fixed point at 1/32 pixel).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "iImageR.h"
#include "iImageUC.h"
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
using motiontest::SameWords;
using testsupport::Err;
using testsupport::SameBits;
using testsupport::SameBytes;
using testsupport::ThreadCountGuard;
using testsupport::ThrownText;

// Each case must throw exactly the given text. Afterwards both outputs still have two rows and the
// mask S still holds 7, so every check shown fires before either output or S is resized or
// written.
TEST(ColourDenseWarpChecks, MessagesOfBothClasses) {
  const iRGB rgb(4, 6, iClear::Yes), emptyRgb;
  const iXRGB xrgb(4, 6, iClear::Yes), emptyX;
  // f46 matches the 4x6 output and f45 differs from it in width. f12 matches 4x6 only after two
  // halvings (4→2→1, 6→3→2), which iRGB rejects as two times reduced. f34 matches no halving of
  // 4x6, so CalcRedFact rejects it.
  const iRealField f46(4, 6, iClear::Yes), f45(4, 5, iClear::Yes), f12(1, 2, iClear::Yes),
      f34(3, 4, iClear::Yes);
  // Zero rows but six columns: a field of size zero that still has a width.
  const iRealField none(0, 6, iClear::Yes);
  struct Case {
    const char* name;
    // One signature serves both classes: each lambda uses only the output of its own class and
    // ignores the other.
    std::function<void(iRGB&, iXRGB&, iImageUC&)> call;
    std::string text;
  };
  const std::string rr = "iRGB::MoveBackRegion", rc = "iRGB::MoveBackCubic";
  const std::string xr = "iXRGB::MoveBackRegion", xc = "iXRGB::MoveBackCubic";
  // The cases also fix the order of checks. iRGB::MoveBackCubic reports the empty field before the
  // empty source. iXRGB::MoveBackCubic reports the empty source first, then fields that differ,
  // then the empty field. A null pointer gets the class message.
  const Case cases[] = {
      {"rgb region class", [&](iRGB& o, iXRGB&, iImageUC& S) { o.MoveBackRegion(S, &xrgb, f46, f46, 4, 6); },
       Err(rr, "pI must point to iRGB object")},
      {"rgb region empty output",
       [&](iRGB& o, iXRGB&, iImageUC& S) { o.MoveBackRegion(S, &rgb, f46, f46, 4, 0); },
       Err(rr, "Image with size zero not allowed")},
      {"rgb region empty source",
       [&](iRGB& o, iXRGB&, iImageUC& S) { o.MoveBackRegion(S, &emptyRgb, f46, f46, 4, 6); },
       Err(rr, "Image with size zero not allowed")},
      {"rgb region fields differ",
       [&](iRGB& o, iXRGB&, iImageUC& S) { o.MoveBackRegion(S, &rgb, f46, f45, 4, 6); },
       Err(rr, "DV and DH must have same size")},
      {"rgb region quarter", [&](iRGB& o, iXRGB&, iImageUC& S) { o.MoveBackRegion(S, &rgb, f12, f12, 4, 6); },
       Err(rr, "Two times reduced motion images disabled (#ifndef __WARPR2__)")},
      {"rgb region two thirds",
       [&](iRGB& o, iXRGB&, iImageUC& S) { o.MoveBackRegion(S, &rgb, f34, f34, 4, 6); },
       Err("CalcRedFact", "Sizes does not match")},
      {"rgb cubic class", [&](iRGB& o, iXRGB&, iImageUC& S) { o.MoveBackCubic(S, nullptr, f46, f46); },
       Err(rc, "pI must point to iRGB object")},
      {"rgb cubic empty field",
       [&](iRGB& o, iXRGB&, iImageUC& S) { o.MoveBackCubic(S, &emptyRgb, none, none); },
       Err(rc, "DV or DH with size zero not allowed")},
      {"rgb cubic empty source",
       [&](iRGB& o, iXRGB&, iImageUC& S) { o.MoveBackCubic(S, &emptyRgb, f46, f46); },
       Err(rc, "Image with size zero not allowed")},
      {"rgb cubic fields differ", [&](iRGB& o, iXRGB&, iImageUC& S) { o.MoveBackCubic(S, &rgb, f46, f45); },
       Err(rc, "DV and DH must have same size")},
      {"xrgb region class", [&](iRGB&, iXRGB& o, iImageUC& S) { o.MoveBackRegion(S, &rgb, f46, f46, 4, 6); },
       Err(xr, "pI must point to iXRGB object")},
      {"xrgb region empty output",
       [&](iRGB&, iXRGB& o, iImageUC& S) { o.MoveBackRegion(S, &xrgb, f46, f46, 0, 6); },
       Err(xr, "Output image with size zero not allowed")},
      {"xrgb region empty source",
       [&](iRGB&, iXRGB& o, iImageUC& S) { o.MoveBackRegion(S, &emptyX, f46, f46, 4, 6); },
       Err(xr, "Input image with size zero not allowed")},
      {"xrgb region empty field",
       [&](iRGB&, iXRGB& o, iImageUC& S) { o.MoveBackRegion(S, &xrgb, none, none, 4, 6); },
       Err(xr, "Image with size zero not allowed")},
      {"xrgb region fields differ",
       [&](iRGB&, iXRGB& o, iImageUC& S) { o.MoveBackRegion(S, &xrgb, f46, f45, 4, 6); },
       Err(xr, "DV and DH must have same size")},
      {"xrgb region eighth",
       [&](iRGB&, iXRGB& o, iImageUC& S) {
         // 8x8 reaches 1x1 only after three halvings, so the reduce factor is 3, which
         // iXRGB::MoveBackRegion does not support.
         const iRealField f11(1, 1, iClear::Yes);
         o.MoveBackRegion(S, &xrgb, f11, f11, 8, 8);
       },
       Err(xr, "Not supported reduce factor (3) of motion fields")},
      {"xrgb cubic class", [&](iRGB&, iXRGB& o, iImageUC& S) { o.MoveBackCubic(S, &rgb, f46, f46); },
       Err(xc, "pI must point to iXRGB object")},
      {"xrgb cubic empty source",
       [&](iRGB&, iXRGB& o, iImageUC& S) { o.MoveBackCubic(S, &emptyX, none, f45); },
       Err(xc, "Input image with size zero not allowed")},
      {"xrgb cubic fields differ",
       [&](iRGB&, iXRGB& o, iImageUC& S) { o.MoveBackCubic(S, &xrgb, none, f45); },
       Err(xc, "DV and DH must have same size")},
      {"xrgb cubic empty field", [&](iRGB&, iXRGB& o, iImageUC& S) { o.MoveBackCubic(S, &xrgb, none, none); },
       Err(xc, "Image with size zero not allowed")},
  };
  // Fresh outputs and mask for each case, so a case that wrongly writes cannot hide or cause a
  // failure in the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    iRGB rgbOut(2, 2, iClear::Yes);
    iXRGB xOut(2, 2, iClear::Yes);
    // Seven is neither 0 nor 1, the values the warps write into the mask, so any write shows.
    iImageUC S(2, 2, static_cast<unsigned char>(7));
    EXPECT_EQ(ThrownText([&] { c.call(rgbOut, xOut, S); }), c.text);
    EXPECT_EQ(rgbOut.Getnv(), 2);
    EXPECT_EQ(xOut.Getnv(), 2);
    EXPECT_EQ(S.Rows()[1][1], 7);
  }
}

// The sizes include 1x1, odd sides and a single row, where the last block of a half-size field is
// partial.
TEST(ColourDenseWarp, ZeroMotionReproducesTheSourceAndKeepsTheSpareWords) {
  for (const auto& size : {std::pair<long, long>{1, 1}, {5, 7}, {6, 4}, {1, 9}}) {
    const long nv = size.first, nh = size.second;
    SCOPED_TRACE(std::to_string(nv) + "x" + std::to_string(nh));
    const iXRGB src = RandomXRGB(nv, nh, 3);
    const iRGB rgbSrc = RandomRGB(nv, nh, 4);
    const iImageUC ones(nv, nh, static_cast<unsigned char>(1));
    for (bool half : {false, true}) {
      // A half-size field of zero vectors must still copy the source, like a full one; (n + 1) / 2
      // rounds odd sides up.
      const Motion m(half ? (nv + 1) / 2 : nv, half ? (nh + 1) / 2 : nh);
      // The output starts random, not empty, so the loop below can show that MoveBackRegion writes
      // only B, G and R and leaves each X word as it was.
      iXRGB out = RandomXRGB(nv, nh, 9);
      const iXRGB before(out);
      // S starts empty; the warp resizes it and marks every pixel 1, since zero motion never
      // leaves the source.
      iImageUC S;
      out.MoveBackRegion(S, &src, m.DV, m.DH, nv, nh);
      EXPECT_TRUE(SameBGR(out, src));
      EXPECT_TRUE(SameBytes(S, ones));
      for (long v = 0; v < nv; ++v)
        for (long h = 0; h < nh; ++h) EXPECT_EQ(out.Rows()[v][h].X, before.Rows()[v][h].X);
      // rgbOut reuses the mask filled by the iXRGB call, and must leave it all ones again.
      iRGB rgbOut;
      rgbOut.MoveBackRegion(S, &rgbSrc, m.DV, m.DH, nv, nh);
      EXPECT_TRUE(SamePlanes(rgbOut, rgbSrc));
      EXPECT_TRUE(SameBytes(S, ones));
    }
    // MoveBackCubic takes no output size, so only the full-size field is tried.
    const Motion m(nv, nh);
    iXRGB out = RandomXRGB(nv, nh, 10);
    iImageUC S;
    out.MoveBackCubic(S, &src, m.DV, m.DH);
    EXPECT_TRUE(SameBGR(out, src));
    EXPECT_TRUE(SameBytes(S, ones));
    iRGB rgbOut;
    rgbOut.MoveBackCubic(S, &rgbSrc, m.DV, m.DH);
    EXPECT_TRUE(SamePlanes(rgbOut, rgbSrc));
  }
}

// iRGB must give, bit for bit, what iImageR gives on each of its planes, and the same mask, for
// region warps with full and half-size fields and for the cubic warp.
TEST(ColourDenseWarp, RgbWarpsEachPlaneAsTheRealImageDoes) {
  const iRGB src = RandomRGB(23, 31, 5);
  const Motion full = RandomMotion(23, 31, 4, 1);
  // 12x16 is the half size of 23x31, rounding up.
  const Motion half = RandomMotion(12, 16, 4, 2);
  iRGB region, halfRegion, cubic;
  iImageUC S1, S2, S3;
  region.MoveBackRegion(S1, &src, full.DV, full.DH, 23, 31);
  halfRegion.MoveBackRegion(S2, &src, half.DV, half.DH, 23, 31);
  cubic.MoveBackCubic(S3, &src, full.DV, full.DH);
  const iImageR* planes[3] = {&src.GetR(), &src.GetG(), &src.GetB()};
  const iImageR* outs[3][3] = {{&region.GetR(), &region.GetG(), &region.GetB()},
                               {&halfRegion.GetR(), &halfRegion.GetG(), &halfRegion.GetB()},
                               {&cubic.GetR(), &cubic.GetG(), &cubic.GetB()}};
  // k selects the red, green or blue plane; outs[row][k] is that plane of the region, half-region
  // or cubic result.
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    iImageR a, b, c;
    iImageUC Sa, Sb, Sc;
    a.MoveBackRegion(Sa, planes[k], full.DV, full.DH, 23, 31);
    b.MoveBackRegion(Sb, planes[k], half.DV, half.DH, 23, 31);
    c.MoveBackCubic(Sc, planes[k], full.DV, full.DH);
    EXPECT_TRUE(SameBits(a, *outs[0][k]) && SameBytes(Sa, S1));
    EXPECT_TRUE(SameBits(b, *outs[1][k]) && SameBytes(Sb, S2));
    EXPECT_TRUE(SameBits(c, *outs[2][k]) && SameBytes(Sc, S3));
  }
}

// Vectors are read in 1/32 pixel and truncated toward zero. Positions past the picture take the
// edge pixel and a mask of 0.
TEST(ColourDenseWarp, FixedPointVectorsTruncateAndClamp) {
  // Source words tell their position: B = 8 v, G = 8 h, R = 100.
  iXRGB src(6, 8, iClear::Yes);
  for (long v = 0; v < 6; ++v)
    for (long h = 0; h < 8; ++h)
      src.Rows()[v][h] = Px(static_cast<uint16_t>(8 * v), static_cast<uint16_t>(8 * h), 100);
  // dv and dh are set at pixel (2, 3) only; b, g and mask are the expected blue, green and mask
  // there.
  struct Case {
    const char* name;
    RealDat dv, dh;  // at pixel (2, 3)
    uint16_t b, g;
    int mask;
  };
  // Worked case: 0.99 pixel is 31.68/32, truncated to 31/32. Blue then lies 31/32 of the way from
  // row 2 (16) to row 3 (24): 16 + (248 >> 5) = 23. From 1024 pixels (32768 in 1/32) up, and for
  // NaN, the vector reads as -1024, so the row clamps to 0 with mask 0. A row of exactly -1 still
  // has mask 1; 1/32 further does not.
  const Case cases[] = {
      {"-1/64 truncates to 0", -1.0f / 64, 0, 16, 24, 1},
      {"0.99 truncates to 31/32", 0.99f, 0, 16 + (8 * 31 >> 5), 24, 1},
      {"half a pixel down and right", 0.5f, 0.5f, 20, 28, 1},
      {"1024 pixels become -1024", 1024.0f, 0, 0, 24, 0},
      {"1500 pixels become -1024", 1500.0f, 0, 0, 24, 0},
      {"-1024 pixels", -1024.0f, 0, 0, 24, 0},
      {"1023.97 pixels stay far below", 1023.97f, 0, 40, 24, 0},
      {"not a number becomes -1024", std::nanf(""), 0, 0, 24, 0},
      {"row -1 exactly", -3.0f, 0, 0, 24, 1},
      {"row -1 and 1/32", -3.03125f, 0, 0, 24, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Motion m(6, 8);
    m.Set(2, 3, c.dv, c.dh);
    iXRGB out;
    iImageUC S;
    out.MoveBackRegion(S, &src, m.DV, m.DH, 6, 8);
    EXPECT_EQ(out.Rows()[2][3].B, c.b);
    EXPECT_EQ(out.Rows()[2][3].G, c.g);
    // R is 100 everywhere, so it must stay 100 whatever position is fetched.
    EXPECT_EQ(out.Rows()[2][3].R, 100);
    EXPECT_EQ(S.Rows()[2][3], c.mask);
  }
}

// The float class keeps values below 0 and above 255. The fixed-point class clamps them to 0 and
// 255.
TEST(ColourDenseWarp, CubicOvershootIsClampedOnlyByTheFixedPointClass) {
  // A step from 0 to 255 overshoots under cubic convolution with a = -1.
  iXRGB xsrc(6, 8, iClear::Yes);
  iRGB rsrc(6, 8, iClear::Yes);
  for (long v = 0; v < 6; ++v)
    for (long h = 0; h < 8; ++h) {
      const uint16_t s = h >= 4 ? 255 : 0;
      xsrc.Rows()[v][h] = Px(s, s, s);
      rsrc.GetR().Rows()[v][h] = rsrc.GetG().Rows()[v][h] = rsrc.GetB().Rows()[v][h] = s;
    }
  Motion m(6, 8);
  // 2 + 0.25 samples just before the step at column 4; 5 - 0.75 = 4.25 samples just after it.
  m.Set(2, 2, 0, 0.25f);   // column 2.25: undershoots before the step
  m.Set(2, 5, 0, -0.75f);  // column 4.25: overshoots after it
  iXRGB xout;
  iRGB rout;
  iImageUC S;
  xout.MoveBackCubic(S, &xsrc, m.DV, m.DH);
  rout.MoveBackCubic(S, &rsrc, m.DV, m.DH);
  EXPECT_LT(rout.GetR().Rows()[2][2], 0);
  EXPECT_GT(rout.GetR().Rows()[2][5], 255);
  EXPECT_EQ(xout.Rows()[2][2].R, 0);
  EXPECT_EQ(xout.Rows()[2][5].R, 255);
}

// The source is larger than the output, so the output size comes from the nv and nh arguments. Odd
// sides test the partial last block of the half-size field against its full-size expansion.
TEST(ColourDenseWarp, HalfSizeFieldServesBlocksExactlyAsItsExpansion) {
  for (const auto& size : {std::pair<long, long>{7, 9}, {8, 10}, {1, 5}, {33, 17}}) {
    const long nv = size.first, nh = size.second;
    SCOPED_TRACE(std::to_string(nv) + "x" + std::to_string(nh));
    const iXRGB src = RandomXRGB(nv + 2, nh + 1, 11);
    const Motion half = RandomMotion((nv + 1) / 2, (nh + 1) / 2, 3.0, 5);
    const Motion full = Expanded(half, nv, nh);
    iXRGB a, b;
    iImageUC Sa, Sb;
    a.MoveBackRegion(Sa, &src, half.DV, half.DH, nv, nh);
    b.MoveBackRegion(Sb, &src, full.DV, full.DH, nv, nh);
    EXPECT_TRUE(SameBGR(a, b));
    EXPECT_TRUE(SameBytes(Sa, Sb));
  }
}

// Passing the output itself as the source must give the same words as warping into a separate
// image.
TEST(ColourDenseWarp, OutputThatIsTheSourceWorksFromACopy) {
  const iXRGB xsrc = RandomXRGB(7, 9, 1);
  const iRGB rsrc = RandomRGB(7, 9, 2);
  const Motion m = RandomMotion(7, 9, 2, 3);
  iImageUC S;
  {
    iXRGB expected, self(xsrc);
    expected.MoveBackCubic(S, &xsrc, m.DV, m.DH);
    self.MoveBackCubic(S, &self, m.DV, m.DH);
    EXPECT_TRUE(SameBGR(self, expected));
    iXRGB expectedRegion, selfRegion(xsrc);
    expectedRegion.MoveBackRegion(S, &xsrc, m.DV, m.DH, 7, 9);
    selfRegion.MoveBackRegion(S, &selfRegion, m.DV, m.DH, 7, 9);
    EXPECT_TRUE(SameBGR(selfRegion, expectedRegion));
  }
  {
    iRGB expected, self(rsrc);
    expected.MoveBackRegion(S, &rsrc, m.DV, m.DH, 7, 9);
    self.MoveBackRegion(S, &self, m.DV, m.DH, 7, 9);
    EXPECT_TRUE(SamePlanes(self, expected));
    // The vertical field is the output's own red plane.
    iRGB planeField(rsrc);
    // Here the field the warp reads is a plane of the output it writes, and the result must still
    // equal the warp with m.DV.
    planeField.GetR() = motiontest::AsImage(m.DV);
    iRGB expectedCubic;
    expectedCubic.MoveBackCubic(S, &rsrc, m.DV, m.DH);
    planeField.MoveBackCubic(S, &rsrc, planeField.GetR(), m.DH);
    EXPECT_TRUE(SamePlanes(planeField, expectedCubic));
  }
}

// Results made with one thread are the reference; 2, 3 and 8 threads must reproduce the words and
// masks exactly. Odd sides such as 157x211 make row ranges split unevenly.
TEST(ColourDenseWarpPaths, ThreadCountsGiveTheSameWords) {
  const iXRGB xsrc = RandomXRGB(157, 211, 8);
  const iRGB rsrc = RandomRGB(157, 211, 9);
  const Motion full = RandomMotion(157, 211, 6.0, 2);
  // 79x106 is the half size of 157x211, rounding up.
  const Motion half = RandomMotion(79, 106, 6.0, 3);
  iXRGB a, b;
  iRGB c;
  iImageUC Sa, Sb, Sc;
  {
    ThreadCountGuard one(1);
    a.MoveBackRegion(Sa, &xsrc, half.DV, half.DH, 157, 211);
    b.MoveBackCubic(Sb, &xsrc, full.DV, full.DH);
    c.MoveBackCubic(Sc, &rsrc, full.DV, full.DH);
  }
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    ThreadCountGuard guard(threads);
    iXRGB x, y;
    iRGB z;
    iImageUC Sx, Sy, Sz;
    x.MoveBackRegion(Sx, &xsrc, half.DV, half.DH, 157, 211);
    y.MoveBackCubic(Sy, &xsrc, full.DV, full.DH);
    z.MoveBackCubic(Sz, &rsrc, full.DV, full.DH);
    EXPECT_TRUE(SameBGR(a, x) && SameBytes(Sa, Sx));
    EXPECT_TRUE(SameBGR(b, y) && SameBytes(Sb, Sy));
    EXPECT_TRUE(SamePlanes(c, z) && SameBytes(Sc, Sz));
  }
}

}  // namespace

namespace {

// Every packed kernel path must match the scalar path bit for bit. Field sizes are paired with
// source sizes that differ from them, including fields larger than a 1x1 source.
TEST(ColourDenseWarpPaths, PackedCubicMatchesTheScalarTwinOverSizes) {
  // The kernel path is switched below; the guard is held for the whole test.
  testsupport::KernelDefaultsGuard restore;
  const std::pair<long, long> sources[] = {{1, 1}, {3, 5}, {4, 4}, {9, 7}, {17, 33}};
  const std::pair<long, long> fields[] = {{1, 1}, {2, 7}, {5, 4}, {9, 7}, {16, 35}, {17, 33}};
  for (const auto& src : sources) {
    for (const auto& fs : fields) {
      SCOPED_TRACE(std::to_string(src.first) + "x" + std::to_string(src.second) + " field " +
                   std::to_string(fs.first) + "x" + std::to_string(fs.second));
      const iXRGB x = motiontest::RandomXRGB(src.first, src.second, 3);
      const iRGB r = motiontest::RandomRGB(src.first, src.second, 4);
      const Motion m = RandomMotion(fs.first, fs.second, 2.5, 5);
      for (KernelPath path : {KernelPath::SSE2, KernelPath::AVX2, KernelPath::AVX512}) {
        iXRGB xa, xb;
        iRGB ra, rb;
        iImageUC Sa, Sb;
        // The scalar reference is made before each packed run, and again before the iRGB pair,
        // because the path is a setting that stays until changed.
        SetKernelPath(KernelPath::Scalar);
        xa.MoveBackCubic(Sa, &x, m.DV, m.DH);
        SetKernelPath(path);
        xb.MoveBackCubic(Sb, &x, m.DV, m.DH);
        EXPECT_TRUE(SameBGR(xa, xb));
        EXPECT_TRUE(SameBytes(Sa, Sb));
        SetKernelPath(KernelPath::Scalar);
        // Sa and Sb are reused for the iRGB pair; each warp writes its own mask, so the comparison
        // below checks the iRGB masks.
        ra.MoveBackCubic(Sa, &r, m.DV, m.DH);
        SetKernelPath(path);
        rb.MoveBackCubic(Sb, &r, m.DV, m.DH);
        EXPECT_TRUE(SamePlanes(ra, rb));
        EXPECT_TRUE(SameBytes(Sa, Sb));
      }
    }
  }
}

}  // namespace
