// Dense backward warps of the YUV 4:2:0 image (MoveBackRegion, MoveBackCubic): zero motion,
// the validity band and the chroma's clearing of the mask, half-size fields, the checks, and
// the packed and threaded paths against the scalar one-thread result.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "CpuDispatch.h"
#include "TestSupport.h"
#include "YuvTestSupport.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iYUV420.h"
#include "imagelib/MotionTestSupport.h"

namespace {

using motiontest::Motion;
using motiontest::RandomMotion;
using testsupport::ByteValues;
using testsupport::Err;
using testsupport::kThreadCounts;
using testsupport::SameBytes;
using testsupport::ScalarPathsGuard;
using testsupport::ThreadCountGuard;
using testsupport::ThrownText;
using yuvtest::RandomYUV;
using yuvtest::SameBits;

// MoveBackCubic takes no output size, so nv and nh reach only the region warp. In the Checks test
// a 3 x 4 field given to MoveBackCubic raises the region warp's even-size message, so the cubic
// output follows the field's size.
void Warp(bool cubic, iYUV420& out, iImageUC& S, const iYUV420& src, const Motion& m, long nv, long nh) {
  if (cubic)
    out.MoveBackCubic(S, &src, m.DV, m.DH);
  else
    out.MoveBackRegion(S, &src, m.DV, m.DH, nv, nh);
}

// Copies one mask row into ints so that EXPECT_EQ compares it with plain vectors of 0 and 1 and
// prints the numbers on failure.
std::vector<int> MaskRow(const iImageUC& S, long v) {
  return std::vector<int>(S.Rows()[v], S.Rows()[v] + S.Getnh());
}

// With zero motion both warps must reproduce the source bit for bit and mark all 6 x 10 = 60 mask
// bytes as valid.
TEST(YuvDenseWarp, ZeroMotionCopiesTheSource) {
  const iYUV420 src = RandomYUV(6, 10, 3);
  for (const bool cubic : {false, true}) {
    iYUV420 out;
    iImageUC S;
    Warp(cubic, out, S, src, Motion(6, 10), 6, 10);
    EXPECT_TRUE(SameBits(out, src)) << cubic;
    EXPECT_EQ(ByteValues(S), std::vector<int>(60, 1));
  }
  // Half-size zero field.
  iYUV420 out;
  iImageUC S;
  // A 3 x 5 field against a 6 x 10 output is the half-size case, and zero motion must still copy
  // every sample.
  const Motion half(3, 5);
  out.MoveBackRegion(S, &src, half.DV, half.DH, 6, 10);
  EXPECT_TRUE(SameBits(out, src));
  EXPECT_EQ(ByteValues(S), std::vector<int>(60, 1));
}

TEST(YuvDenseWarp, BandAndChromaClearingOfUniformShifts) {
  const iYUV420 src = RandomYUV(8, 6, 9);
  const std::vector<int> ones(6, 1), zeros(6, 0);
  struct Case {
    RealDat dv;
    std::vector<int> maskRows;  // per luma row: 1 all set, 0 all clear
  };
  // -1.5: row 0 at -1.5 is outside the band; chroma row 0 at -0.75 clears nothing.
  // -2.5: chroma row 0 at -1.25 lies outside its band and clears luma rows 0 and 1.
  const Case cases[] = {{-1.5f, {0, 1, 1, 1, 1, 1, 1, 1}}, {-2.5f, {0, 0, 1, 1, 1, 1, 1, 1}}};
  for (const bool cubic : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.dv);
      iYUV420 out;
      iImageUC S;
      // The field holds the same vertical displacement c.dv at every pixel and no horizontal
      // displacement.
      Warp(cubic, out, S, src, Motion(8, 6, c.dv, 0), 8, 6);
      for (long v = 0; v < 8; ++v) EXPECT_EQ(MaskRow(S, v), c.maskRows[v] ? ones : zeros) << v;
      // The first valid row lies half a row above the source: the source's first row.
      const long first = c.dv == -1.5f ? 1 : 2;
      for (long h = 0; h < 6; ++h) EXPECT_EQ(out.GetY().Rows()[first][h], src.GetY().Rows()[0][h]);
    }
  }
}

// The half-size field carries 0.5, and luma row v must read the linear blend at v + 0.5, so the
// value applies in full luma rows. The loop stops before row 5, whose sample at 5.5 lies past the
// last source row.
TEST(YuvDenseWarp, HalfSizeFieldMovesBlocksTogether) {
  const iYUV420 src = RandomYUV(6, 8, 4);
  iYUV420 out;
  iImageUC S;
  const Motion half(3, 4, 0.5f, 0);
  out.MoveBackRegion(S, &src, half.DV, half.DH, 6, 8);
  const RealDat* const* y = src.GetY().Rows();
  for (long v = 0; v + 1 < 6; ++v)
    for (long h = 0; h < 8; ++h)
      EXPECT_FLOAT_EQ(out.GetY().Rows()[v][h], y[v][h] + 0.5f * (y[v + 1][h] - y[v][h])) << v << "," << h;
  // Chroma moves a quarter chroma row.
  const RealDat* const* u = src.GetU().Rows();
  // Half a luma row is a quarter of a chroma row, so chroma sample (0,1) is the blend a quarter of
  // the way from u[0][1] to u[1][1].
  EXPECT_FLOAT_EQ(out.GetU().Rows()[0][1], u[0][1] + 0.25f * (u[1][1] - u[0][1]));
  // The last luma row lies half a row beyond the source: still in the band.
  EXPECT_EQ(ByteValues(S), std::vector<int>(48, 1));
}

// A 4 x 4 source under a zero field on an 8 x 8 output: samples beyond the source take its edge
// values, and only the 4 x 4 area that maps inside keeps the mask set.
TEST(YuvDenseWarp, OutputLargerThanTheSourceClampsAndLeavesTheBand) {
  const iYUV420 src = RandomYUV(4, 4, 2);
  iYUV420 out;
  iImageUC S;
  const Motion zero(8, 8);
  out.MoveBackRegion(S, &src, zero.DV, zero.DH, 8, 8);
  // Output (7,7) maps to (7,7), which lies past both edges and takes the corner sample (3,3).
  EXPECT_EQ(out.GetY().Rows()[7][7], src.GetY().Rows()[3][3]);
  EXPECT_EQ(MaskRow(S, 3), (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(MaskRow(S, 4), std::vector<int>(8, 0));
}

// One row displacement far beyond the image, one NaN and one infinite column displacement must
// each clear only their own mask byte. The untouched pixel (0,0) stays valid.
TEST(YuvDenseWarp, FarAndNotANumberPositionsAreInvalid) {
  const iYUV420 src = RandomYUV(4, 6, 2);
  Motion m(4, 6);
  m.Set(2, 2, 3e9f, 0);
  m.Set(2, 3, std::numeric_limits<RealDat>::quiet_NaN(), 0);
  m.Set(3, 4, 0, -std::numeric_limits<RealDat>::infinity());
  for (const bool cubic : {false, true}) {
    iYUV420 out;
    iImageUC S;
    Warp(cubic, out, S, src, m, 4, 6);
    EXPECT_EQ(S.Rows()[2][2], 0);
    EXPECT_EQ(S.Rows()[2][3], 0);
    EXPECT_EQ(S.Rows()[3][4], 0);
    EXPECT_EQ(S.Rows()[0][0], 1);
  }
}

// Warping an image into itself must match a warp into a separate output, in both samples and mask,
// so the warp reads the source as it was before writing.
TEST(YuvDenseWarp, AWarpIntoItsSourceReadsACopy) {
  const iYUV420 src = RandomYUV(6, 8, 12);
  const Motion m = RandomMotion(6, 8, 2.5, 3);
  for (const bool cubic : {false, true}) {
    iYUV420 expected;
    iImageUC S1;
    Warp(cubic, expected, S1, src, m, 6, 8);
    iYUV420 self(src);
    iImageUC S2;
    Warp(cubic, self, S2, self, m, 6, 8);
    EXPECT_TRUE(SameBits(self, expected));
    EXPECT_TRUE(SameBytes(S1, S2));
  }
}

// Each call must throw, and its full message must equal the expected text. The cases cover a
// source that is an iImageR rather than a YUV image, empty sources, an odd or zero output size,
// fields of unequal size, a field larger than the output, a field whose size fits no reduction of
// 8 x 8, and a quarter-size field on a 4 x 4 output.
TEST(YuvDenseWarp, Checks) {
  const iYUV420 src = RandomYUV(4, 4, 1);
  const iYUV420 empty;
  const iImageR grey(4, 4, iClear::Yes);
  iYUV420 out;
  iImageUC S;
  const Motion full(4, 4), quarter(1, 1), odd(3, 4), wrong(3, 3), big(6, 4);
  const iRealField other(4, 2, iClear::Yes);
  struct Case {
    std::string expected;
    std::function<void()> call;
  };
  const Case cases[] = {
      {Err("iYUV420::MoveBackRegion", "pI must point to iYUV420 object"),
       [&] { out.MoveBackRegion(S, &grey, full.DV, full.DH, 4, 4); }},
      {Err("MoveBackRegion", "Image with size zero not allowed"),
       [&] { out.MoveBackRegion(S, &empty, full.DV, full.DH, 4, 4); }},
      {Err("MoveBackRegion", "Size of output image must be even"),
       [&] { out.MoveBackRegion(S, &src, full.DV, full.DH, 3, 4); }},
      {Err("MoveBackRegion", "Output image with size zero not allowed"),
       [&] { out.MoveBackRegion(S, &src, full.DV, full.DH, 0, 4); }},
      {Err("MoveBackRegion", "DV and DH must have same size"),
       [&] { out.MoveBackRegion(S, &src, full.DV, other, 4, 4); }},
      {Err("MoveBackRegion", "Size of motion field larger than size of output image"),
       [&] { out.MoveBackRegion(S, &src, big.DV, big.DH, 4, 4); }},
      {Err("CalcRedFact", "Sizes does not match"),
       [&] { out.MoveBackRegion(S, &src, wrong.DV, wrong.DH, 8, 8); }},
      {Err("MoveBackKernel", "Two times reduced motion images disabled __NOWARPR2YUV420__)"),
       [&] { out.MoveBackRegion(S, &src, quarter.DV, quarter.DH, 4, 4); }},
      {Err("iYUV420::MoveBackCubic", "pI must point to iYUV420 object"),
       [&] { out.MoveBackCubic(S, &grey, full.DV, full.DH); }},
      {Err("MoveBackRegion", "Size of output image must be even"),
       [&] { out.MoveBackCubic(S, &src, odd.DV, odd.DH); }},
      {Err("MoveBackRegion", "Image with size zero not allowed"),
       [&] { out.MoveBackCubic(S, &empty, full.DV, full.DH); }},
  };
  for (const Case& c : cases) EXPECT_EQ(ThrownText(c.call), c.expected);
}

// Random motion over sizes: every kernel path and thread count gives the scalar one-thread bytes.
TEST(YuvDenseWarp, PackedAndThreadedGiveTheScalarBytes) {
  struct Size {
    long nv, nh;
  };
  // The half fields for these sizes are 1 x 1, 3 x 5 and 17 x 33, so both odd and tiny field sizes
  // go through every path.
  for (const Size sz : {Size{2, 2}, Size{6, 10}, Size{34, 66}}) {
    const iYUV420 src = RandomYUV(sz.nv, sz.nh, 5);
    const Motion full = RandomMotion(sz.nv, sz.nh, 3.0, 7);
    const Motion half = RandomMotion(sz.nv / 2, sz.nh / 2, 3.0, 8);
    const std::function<void(iYUV420&, iImageUC&)> runs[] = {
        [&](iYUV420& o, iImageUC& S) { o.MoveBackRegion(S, &src, full.DV, full.DH, sz.nv, sz.nh); },
        [&](iYUV420& o, iImageUC& S) { o.MoveBackRegion(S, &src, half.DV, half.DH, sz.nv, sz.nh); },
        [&](iYUV420& o, iImageUC& S) { o.MoveBackCubic(S, &src, full.DV, full.DH); },
    };
    for (const auto& run : runs) {
      iYUV420 reference;
      iImageUC refMask;
      {
        ScalarPathsGuard scalar(true);
        ThreadCountGuard one(1);
        run(reference, refMask);
      }
      // Each thread count in kThreadCounts runs with the default kernel choice, and both the
      // samples and the mask must match the reference exactly.
      for (const int threads : kThreadCounts) {
        ThreadCountGuard guard(threads);
        iYUV420 out;
        iImageUC S;
        run(out, S);
        EXPECT_TRUE(SameBits(out, reference)) << sz.nv << "x" << sz.nh << " threads " << threads;
        EXPECT_TRUE(SameBytes(S, refMask));
      }
    }
  }
}

}  // namespace
