// Dense backward warps of the real image: MoveBackRegion (bilinear, full- or half-size motion)
// and MoveBackCubic.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iRealField.h"
#include "imagelib/MotionTestSupport.h"

namespace {

using motiontest::AsImage;
using motiontest::Motion;
using motiontest::RandomMotion;
using testsupport::Err;
using testsupport::LcgImage;
using testsupport::Ramp;
using testsupport::SameBits;
using testsupport::SameBytes;
using testsupport::ThreadCountGuard;
using testsupport::ThrownText;

// The Part's bicubic value in double, stored as RealDat after each row and at the end.
RealDat ReferenceCubic(const iImageR& s, long r, long c, float fr, float fc) {
  // Gives p1 at t = 0 and p2 at t = 1 from four equally spaced samples; for p = 0, 1, 2, 3 at t =
  // 0.5 it gives 1 + 0.5 (2 + 0.5 (-3 + 0.5 * 2)) = 1.5.
  const auto cubic = [](double p0, double p1, double p2, double p3, double t) {
    return static_cast<float>(p1 + t * (p2 - p0 + t * (p2 - p3 - 2 * (p1 - p0) + t * (p1 - p0 + p3 - p2))));
  };
  float w[4];
  // Needs rows r - 1 .. r + 2 and columns c - 1 .. c + 2 inside the source; each of the four rows
  // is interpolated across at fraction fc first, then the column of results at fraction fr.
  for (int k = 0; k < 4; ++k) {
    const RealDat* q = s.Rows()[r - 1 + k] + (c - 1);
    w[k] = cubic(q[0], q[1], q[2], q[3], fc);
  }
  return cubic(w[0], w[1], w[2], w[3], fr);
}

TEST(RealDenseWarpChecks, ErrorTextsInOrderAndNothingWritten) {
  const iImageR src = LcgImage(4, 6, 1);
  const iImageR other(4, 6, iClear::Yes);
  const iRealField f46(4, 6, iClear::Yes), f45(4, 5, iClear::Yes), f23(2, 3, iClear::Yes);
  const iRealField f12(1, 2, iClear::Yes), f34(3, 4, iClear::Yes), f04(0, 4, iClear::Yes);
  const iImageR empty;
  struct Case {
    const char* name;
    std::function<void(iImageR&, iImageUC&)> call;
    std::string text;
  };
  const std::string region = "iImageR::MoveBackRegion";
  const std::string cubic = "iImageR::MoveBackCubic";
  // Field sizes set the reduce factor for MoveBackRegion: the 1 x 2 and 1 x 1 fields are refused
  // by factor, while a 3 x 4 field for a 4 x 6 output and a field larger than the output fail
  // inside CalcRedFact.
  const Case cases[] = {
      {"region: not a real image",
       [&](iImageR& o, iImageUC& S) { o.MoveBackRegion(S, nullptr, f46, f46, 4, 6); },
       Err(region, "pI must point to iImageR object")},
      {"region: empty output", [&](iImageR& o, iImageUC& S) { o.MoveBackRegion(S, &src, f46, f46, 0, 6); },
       Err(region, "Image with size zero not allowed")},
      {"region: empty source", [&](iImageR& o, iImageUC& S) { o.MoveBackRegion(S, &empty, f46, f46, 4, 6); },
       Err(region, "Image with size zero not allowed")},
      {"region: empty field", [&](iImageR& o, iImageUC& S) { o.MoveBackRegion(S, &src, f04, f04, 4, 6); },
       Err(region, "Image with size zero not allowed")},
      {"region: fields differ", [&](iImageR& o, iImageUC& S) { o.MoveBackRegion(S, &src, f46, f45, 4, 6); },
       Err(region, "DV and DH must have same size")},
      {"region: quarter field", [&](iImageR& o, iImageUC& S) { o.MoveBackRegion(S, &src, f12, f12, 4, 6); },
       Err(region, "Two times reduced motion images disabled (#ifndef __WARPR2__)")},
      {"region: eighth field",
       [&](iImageR& o, iImageUC& S) {
         const iRealField f11(1, 1, iClear::Yes);
         o.MoveBackRegion(S, &src, f11, f11, 8, 8);
       },
       Err(region, "Not supported reduce factor (3) of motion fields")},
      {"region: two thirds", [&](iImageR& o, iImageUC& S) { o.MoveBackRegion(S, &src, f34, f34, 4, 6); },
       Err("CalcRedFact", "Sizes does not match")},
      {"region: field too large", [&](iImageR& o, iImageUC& S) { o.MoveBackRegion(S, &src, f46, f46, 2, 3); },
       Err("CalcRedFact", "Big smaller than Small not allowed")},
      {"cubic: not a real image", [&](iImageR& o, iImageUC& S) { o.MoveBackCubic(S, nullptr, f46, f46); },
       Err(cubic, "pI must point to iImageR object")},
      {"cubic: empty source", [&](iImageR& o, iImageUC& S) { o.MoveBackCubic(S, &empty, f46, f46); },
       Err(cubic, "Image with size zero not allowed")},
      {"cubic: fields differ", [&](iImageR& o, iImageUC& S) { o.MoveBackCubic(S, &src, f46, f23); },
       Err(cubic, "Vertical motion image (4,6) and horizontal motion image (2,3) must have same size")},
  };
  // Every refused call must leave the 3 x 3 output bit for bit, and the 2 x 2 byte image S at its
  // size and value, so all checks run before either is touched.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    iImageR out = LcgImage(3, 3, 7);
    const iImageR before(out);
    iImageUC S(2, 2, static_cast<unsigned char>(9));
    EXPECT_EQ(ThrownText([&] { c.call(out, S); }), c.text);
    EXPECT_TRUE(SameBits(out, before));
    EXPECT_EQ(S.Getnv(), 2);
    EXPECT_EQ(S.Rows()[0][0], 9);
  }
}

TEST(RealDenseWarp, ZeroMotionReproducesTheSource) {
  struct Case {
    long nv, nh;    // source and output
    long fnv, fnh;  // field
  };
  // Each case pairs a source and output size with either an equal field or one of half size
  // rounded up, such as 5 x 7 with 3 x 4, or 9 x 1 with 5 x 1.
  const Case cases[] = {{1, 1, 1, 1}, {1, 5, 1, 5}, {4, 1, 4, 1}, {5, 7, 5, 7},
                        {5, 7, 3, 4}, {6, 8, 3, 4}, {2, 2, 1, 1}, {9, 1, 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nv) + "x" + std::to_string(c.nh) + " field " + std::to_string(c.fnv) + "x" +
                 std::to_string(c.fnh));
    const iImageR src = LcgImage(c.nv, c.nh, 3);
    const Motion m(c.fnv, c.fnh);
    iImageR out;
    iImageUC S;
    // With zero motion every output pixel reads its own source position, so the output must equal
    // the source bit for bit and S must be 1 everywhere.
    out.MoveBackRegion(S, &src, m.DV, m.DH, c.nv, c.nh);
    EXPECT_TRUE(SameBits(out, src));
    EXPECT_TRUE(SameBytes(S, iImageUC(c.nv, c.nh, static_cast<unsigned char>(1))));
    // MoveBackCubic takes no output size, and it runs here only for fields of the source's size.
    if (c.fnv == c.nv && c.fnh == c.nh) {
      iImageR cub;
      iImageUC SC;
      cub.MoveBackCubic(SC, &src, m.DV, m.DH);
      EXPECT_TRUE(SameBits(cub, src));
      EXPECT_TRUE(SameBytes(SC, iImageUC(c.nv, c.nh, static_cast<unsigned char>(1))));
    }
  }
}

TEST(RealDenseWarp, SamplingRuleAtTheEdges) {
  // Source rows are 10 v + h, so a value tells the position it was read from.
  const iImageR src = Ramp(4, 5, 10, 1);
  struct Case {
    const char* name;
    RealDat dv, dh;  // applied to output pixel (1, 2)
    RealDat value;
    int mask;
  };
  // Output pixel (1, 2) samples row 1 + dv and column 2 + dh. Traced: a row is valid from -1.0 up
  // to but not including 4.0, one past the last row 3, and a column from -1.0 up to but not
  // including nh. Positions out of range read the nearest edge, so -1.01 still gives row 0's 2 and
  // 3.99 gives row 3's 32.
  const Case cases[] = {
      {"half-pixel shift", 0.5f, 0.5f, 10 * 1.5f + 2.5f, 1},
      {"row -1.0 exactly", -2.0f, 0, 2, 1},
      {"row -1.01", -2.01f, 0, 2, 0},
      {"column -1.0 exactly", 0, -3.0f, 10, 1},
      {"column -1.01", 0, -3.01f, 10, 0},
      {"less than one row beyond the last", 2.99f, 0, 32, 1},
      {"one row beyond the last", 3.0f, 0, 32, 0},
      {"along the last column", 0.25f, 2.5f, 10 * 1.25f + 4, 1},
      {"along the last row", 2.5f, 0.75f, 32.75f, 1},
      {"lower right corner", 2.5f, 2.5f, 34, 1},
      {"far below and left", 1e9f, -1e9f, 30, 0},
      {"beyond 32 bits", 3e9f, 3e9f, 34, 0},
      {"not a number", std::nanf(""), 0, 2, 0},
      {"minus infinity", -INFINITY, 0.5f, 2.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Motion m(4, 5);
    m.Set(1, 2, c.dv, c.dh);
    iImageR out;
    iImageUC S;
    out.MoveBackRegion(S, &src, m.DV, m.DH, 4, 5);
    // The half-pixel case reads (1.5, 2.5), giving 10 * 1.5 + 2.5 = 17.5 by bilinear weights. NaN
    // and minus infinity in the row land on row 0 with the mask cleared, and huge distances clamp
    // to the far corner or edge.
    EXPECT_FLOAT_EQ(out.Rows()[1][2], c.value);
    EXPECT_EQ(S.Rows()[1][2], c.mask);
    iImageR cub;
    iImageUC SC;
    cub.MoveBackCubic(SC, &src, m.DV, m.DH);
    // Near the edges of a 4 x 5 source the bicubic rule never applies.
    EXPECT_EQ(cub.Rows()[1][2], out.Rows()[1][2]);
    EXPECT_EQ(SC.Rows()[1][2], c.mask);
  }
}

TEST(RealDenseWarp, OutputLargerThanTheSourceGetsEdgeValuesWithoutValidity) {
  const iImageR src = Ramp(3, 3, 10, 1);
  const Motion m(5, 6);
  iImageR out;
  iImageUC S;
  out.MoveBackRegion(S, &src, m.DV, m.DH, 5, 6);
  for (long v = 0; v < 5; ++v)
    for (long h = 0; h < 6; ++h) {
      SCOPED_TRACE(std::to_string(v) + "," + std::to_string(h));
      // Positions past the 3 x 3 source repeat its last row and column, e.g. (4, 5) reads (2, 2) =
      // 22, while S is 1 only inside the source.
      EXPECT_EQ(out.Rows()[v][h], 10 * std::min(v, 2L) + std::min(h, 2L));
      EXPECT_EQ(S.Rows()[v][h], v <= 2 && h <= 2 ? 1 : 0);
    }
}

TEST(RealDenseWarp, HalfSizeFieldServesBlocksExactlyAsItsExpansion) {
  // Every output pixel takes the vector of its block, positions formed pixel by pixel: the
  // same bytes as a full-size field holding each vector four times.
  for (const auto& size : {std::pair<long, long>{7, 9}, {8, 10}, {1, 5}, {33, 17}}) {
    const long nv = size.first, nh = size.second;
    SCOPED_TRACE(std::to_string(nv) + "x" + std::to_string(nh));
    // The source is three rows taller and one column narrower than the output, so the equivalence
    // must also hold when the block grid and the source differ in size.
    const iImageR src = LcgImage(nv + 3, nh - 1 > 0 ? nh - 1 : 1, 11);
    // Half size rounds up: 7 output rows need 4 field rows, and the last of these serves output
    // row 6 alone.
    const Motion half = RandomMotion((nv + 1) / 2, (nh + 1) / 2, 3.0, 5);
    Motion full(nv, nh);
    for (long v = 0; v < nv; ++v)
      for (long h = 0; h < nh; ++h)
        full.Set(v, h, half.DV.Rows()[v / 2][h / 2], half.DH.Rows()[v / 2][h / 2]);
    iImageR a, b;
    iImageUC Sa, Sb;
    a.MoveBackRegion(Sa, &src, half.DV, half.DH, nv, nh);
    b.MoveBackRegion(Sb, &src, full.DV, full.DH, nv, nh);
    EXPECT_TRUE(SameBits(a, b));
    EXPECT_TRUE(SameBytes(Sa, Sb));
  }
}

TEST(RealDenseWarp, CubicInsideAndItsLimits) {
  const iImageR src = LcgImage(8, 9, 21);
  struct Case {
    const char* name;
    RealDat dv, dh;  // for output pixel (3, 4)
    bool cubic;
    int mask;
  };
  // Output pixel (3, 4) of an 8 x 9 source: here the bicubic value appears when its 4 x 4
  // neighbourhood, rows r - 1 .. r + 2 and columns k - 1 .. k + 2, fits, and the bilinear one
  // otherwise. Row 1.0 fits, row 0.5 truncates to 0 and does not, and column 6.0 uses columns 5 to
  // 8. Column 8.5 still counts as valid, column 9.0 does not.
  const Case cases[] = {
      {"inside", 0.3f, -0.6f, true, 1},
      {"first cubic row", -2.0f, 0.25f, true, 1},
      {"row 0.5 is not cubic", -2.5f, 0.25f, false, 1},
      {"last cubic column", 0.4f, 2.0f, true, 1},
      {"column nh - 0.5", 0.4f, 4.5f, false, 1},
      {"column nh", 0.4f, 5.0f, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Motion m(8, 9);
    m.Set(3, 4, c.dv, c.dh);
    iImageR cub, lin;
    iImageUC SC, SL;
    cub.MoveBackCubic(SC, &src, m.DV, m.DH);
    lin.MoveBackRegion(SL, &src, m.DV, m.DH, 8, 9);
    EXPECT_EQ(SC.Rows()[3][4], c.mask);
    EXPECT_EQ(SL.Rows()[3][4], c.mask);
    // Truncation by static_cast gives the integer base and fraction, which equals rounding down
    // because every case has a non-negative position.
    const float row = 3.0f + c.dv, col = 4.0f + c.dh;
    const long r = static_cast<long>(row), k = static_cast<long>(col);
    if (c.cubic)
      EXPECT_EQ(cub.Rows()[3][4], ReferenceCubic(src, r, k, row - r, col - k));
    else
      EXPECT_EQ(cub.Rows()[3][4], lin.Rows()[3][4]);
  }
  // A field without rows gives an empty output and mask.
  iImageR out = LcgImage(2, 2, 1);
  iImageUC S(2, 2, iClear::Yes);
  const iRealField none(0, 3, iClear::Yes);
  // The output takes the field's 0 x 3 size, not the source's, so MoveBackCubic sizes its results
  // from the fields.
  out.MoveBackCubic(S, &src, none, none);
  EXPECT_EQ(out.Getnv(), 0);
  EXPECT_EQ(out.Getnh(), 3);
  EXPECT_EQ(S.Getnv(), 0);
}

TEST(RealDenseWarp, OutputThatIsAnInputWorksFromACopy) {
  const iImageR src = LcgImage(6, 7, 4);
  const Motion m = RandomMotion(6, 7, 2.0, 9);
  iImageR expected, expectedCubic;
  iImageUC S;
  expected.MoveBackRegion(S, &src, m.DV, m.DH, 6, 7);
  expectedCubic.MoveBackCubic(S, &src, m.DV, m.DH);
  {
    // The source passed as the output must give the same bits as a separate output, so the result
    // must not depend on pixels the warp has already overwritten.
    iImageR self(src);
    self.MoveBackRegion(S, &self, m.DV, m.DH, 6, 7);
    EXPECT_TRUE(SameBits(self, expected));
    iImageR selfCubic(src);
    selfCubic.MoveBackCubic(S, &selfCubic, m.DV, m.DH);
    EXPECT_TRUE(SameBits(selfCubic, expectedCubic));
  }
  {
    // The output is the vertical motion field itself.
    iImageR dv = AsImage(m.DV);
    // Here a motion field is the output, so its original values must still be the ones used as
    // motion.
    dv.MoveBackRegion(S, &src, dv, m.DH, 6, 7);
    EXPECT_TRUE(SameBits(dv, expected));
    iImageR dh = AsImage(m.DH);
    dh.MoveBackCubic(S, &src, m.DV, dh);
    EXPECT_TRUE(SameBits(dh, expectedCubic));
  }
}

TEST(RealDenseWarpPaths, ThreadCountsGiveTheSameBytes) {
  const iImageR src = LcgImage(203, 301, 8);
  const Motion full = RandomMotion(203, 301, 6.0, 2);
  const Motion half = RandomMotion(102, 151, 6.0, 3);
  iImageR a, b, c;
  iImageUC Sa, Sb, Sc;
  {
    // The one-thread results are the reference: 2, 3 and 8 threads on a 203 x 301 picture, odd in
    // both sizes, must give identical bits for full fields, for 102 x 151 half fields and for the
    // bicubic warp.
    ThreadCountGuard one(1);
    a.MoveBackRegion(Sa, &src, full.DV, full.DH, 203, 301);
    b.MoveBackRegion(Sb, &src, half.DV, half.DH, 203, 301);
    c.MoveBackCubic(Sc, &src, full.DV, full.DH);
  }
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    ThreadCountGuard guard(threads);
    iImageR x, y, z;
    iImageUC Sx, Sy, Sz;
    x.MoveBackRegion(Sx, &src, full.DV, full.DH, 203, 301);
    y.MoveBackRegion(Sy, &src, half.DV, half.DH, 203, 301);
    z.MoveBackCubic(Sz, &src, full.DV, full.DH);
    EXPECT_TRUE(SameBits(a, x) && SameBytes(Sa, Sx));
    EXPECT_TRUE(SameBits(b, y) && SameBytes(Sb, Sy));
    EXPECT_TRUE(SameBits(c, z) && SameBytes(Sc, Sz));
  }
}

}  // namespace

namespace {

TEST(RealDenseWarpPaths, PackedCubicMatchesTheScalarTwinOverSizes) {
  testsupport::KernelDefaultsGuard restore;
  // Source and field sizes, odd ones and fields of another size than the source included.
  const std::pair<long, long> sources[] = {{1, 1}, {3, 5}, {4, 4}, {9, 7}, {17, 33}, {64, 61}};
  const std::pair<long, long> fields[] = {{1, 1}, {2, 7}, {5, 4}, {9, 7}, {16, 35}, {63, 64}};
  for (const auto& src : sources) {
    for (const auto& fs : fields) {
      SCOPED_TRACE(std::to_string(src.first) + "x" + std::to_string(src.second) + " field " +
                   std::to_string(fs.first) + "x" + std::to_string(fs.second));
      const iImageR I = LcgImage(src.first, src.second, 3);
      const Motion m = RandomMotion(fs.first, fs.second, 2.5, 4);
      iImageR a, b;
      iImageUC Sa, Sb;
      // The scalar path gives the reference. After ResetKernelPath the default path must give the
      // same bits and S bytes for every source and field pairing, including fields larger or
      // smaller than the source.
      SetKernelPath(KernelPath::Scalar);
      a.MoveBackCubic(Sa, &I, m.DV, m.DH);
      ResetKernelPath();
      b.MoveBackCubic(Sb, &I, m.DV, m.DH);
      EXPECT_TRUE(SameBits(a, b));
      EXPECT_TRUE(SameBytes(Sa, Sb));
    }
  }
}

}  // namespace
