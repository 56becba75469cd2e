// Fixed-point global warps of the byte YUV 4:2:0 image: the identity, whole and half pixel
// shifts with the integer values they give, the validity band, borders and strips, the size
// limit, projective horizons, the window warp, warps into the source, the checks, agreement
// with the float warp, and the result for every thread count.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "YuvTestSupport.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iYUV420.h"
#include "iYUV420UC.h"

namespace {

using testsupport::Borders;
using testsupport::ByteValues;
using testsupport::Err;
using testsupport::kThreadCounts;
using testsupport::RotZoom;
using testsupport::SameBytes;
using testsupport::Shift;
using testsupport::ThreadCountGuard;
using testsupport::ThrownText;
using yuvtest::RandomUC;

// Dispatches to the bicubic or the bilinear border warp and unpacks the Borders fields in the
// order upper, lower, left, right, so each test can run both kernels through one call with the
// same arguments.
void Warp(bool cubic, iYUV420UC& out, iImageUC& S, const iImage* src, const iGlobalTrafo& T, Borders b) {
  if (cubic)
    out.MoveBackGlobalBorderCubic(S, src, T, b.upper, b.lower, b.left, b.right);
  else
    out.MoveBackGlobalBorder(S, src, T, b.upper, b.lower, b.left, b.right);
}

// Builds a transform of the chosen type and sets its matrix from the nine listed entries. Tests
// use it to reach the type 1 and type 2 (projective) paths with coefficients they pick.
iGlobalTrafo WithType(long type, std::initializer_list<double> e) {
  iGlobalTrafo t(type);
  t.SetTrafoMatrix(testsupport::TrafoMatrix(e));
  return t;
}

// Copies row v of a byte field into ints, so that EXPECT_EQ compares whole rows and prints
// failures as numbers rather than as characters.
std::vector<int> Row(const iUcharField& f, long v) {
  return std::vector<int>(f.Rows()[v], f.Rows()[v] + f.Getnh());
}

TEST(YuvFixedWarp, IdentityCopiesWhateverTheBorders) {
  const iYUV420UC src = RandomUC(6, 8, 1);
  // A translation of 5e-7 is too small to change any fixed-point sample position, so the warp must
  // still reproduce the source exactly.
  iGlobalTrafo nearly(0);
  nearly.SetElement(0, 2, 5e-7f);
  for (const bool cubic : {false, true}) {
    for (const Borders b : {Borders{0, 0, 0, 0}, Borders{1, 2, 3, 1}}) {
      // The output starts at 2x2 and cleared. The comparison with the 6x8 source and the 48 mask
      // samples show that the warp resizes it to the source size.
      iYUV420UC out(2, 2, iClear::Yes);
      iImageUC S;
      Warp(cubic, out, S, &src, nearly, b);
      EXPECT_TRUE(yuvtest::SameBytes(out, src));
      EXPECT_EQ(ByteValues(S), std::vector<int>(48, 1));
    }
  }
}

// Shift(1, 0) samples one row lower, so output row v holds source row v + 1. Only the last of the
// 8 rows has no row below it.
TEST(YuvFixedWarp, OneRowDown) {
  const iYUV420UC src = RandomUC(8, 10, 2);
  for (const bool cubic : {false, true}) {
    SCOPED_TRACE(cubic);
    iYUV420UC out;
    iImageUC S;
    Warp(cubic, out, S, &src, Shift(1, 0), Borders{0, 0, 0, 0});
    // Rows 0 through 6 have a source row below them, so they match exactly and are marked valid in
    // all 10 columns.
    for (long v = 0; v < 7; ++v) {
      EXPECT_EQ(Row(out.GetY(), v), Row(src.GetY(), v + 1)) << v;
      EXPECT_EQ(Row(S, v), std::vector<int>(10, 1));
    }
    // The last row lies a whole pixel beyond the area: it repeats the source's last, invalid.
    EXPECT_EQ(Row(out.GetY(), 7), Row(src.GetY(), 7));
    EXPECT_EQ(Row(S, 7), std::vector<int>(10, 0));
    // The chroma moves half a chroma row: the last chroma row repeats the source's last, and
    // the bilinear warp gives every other row the mean of two rows, rounded down.
    EXPECT_EQ(Row(out.GetU(), 3), Row(src.GetU(), 3));
    // The check of the two-row mean holds for the bilinear kernel only. The cubic kernel weighs
    // more rows at half a chroma row, so it gives other values.
    if (cubic) continue;
    for (long c = 0; c < 3; ++c)
      for (long k = 0; k < 5; ++k)
        EXPECT_EQ(out.GetV().Rows()[c][k], (src.GetV().Rows()[c][k] + src.GetV().Rows()[c + 1][k]) / 2);
  }
}

// The luma is 0 in columns 0..3 and 255 in columns 4..7. A half-column shift at (3, 3) lands
// halfway across the step, where the exact value is 127.5.
TEST(YuvFixedWarp, HalfPixelShiftsGiveTheIntegerValues) {
  // Row 2: a step 0 0 0 0 255 255 255 255; row 0 starts 10, 13.
  iYUV420UC src(8, 8, iClear::Yes);
  for (long v = 0; v < 8; ++v)
    for (long h = 0; h < 8; ++h) src.GetY().Rows()[v][h] = h < 4 ? 0 : 255;
  src.GetY().Rows()[0][0] = 10;
  src.GetY().Rows()[0][1] = 13;
  struct Case {
    bool cubic;
    int step;  // halfway between the two middle samples
  };
  // Bilinear truncates 127.5 to 127, while the cubic warp gives 128 at the same position.
  for (const Case c : {Case{false, 127}, Case{true, 128}}) {
    iYUV420UC out;
    iImageUC S;
    Warp(c.cubic, out, S, &src, Shift(0, 0.5), Borders{0, 0, 0, 0});
    EXPECT_EQ(out.GetY().Rows()[3][3], c.step) << c.cubic;
    EXPECT_EQ(out.GetY().Rows()[0][0], 11);  // (10 + 13) / 2 truncated; bilinear at the edge
  }
}

// Shifts of -0.5 and -1.5 rows both clamp to source row 0 for the values. The mask tells them
// apart: half a row above the first is still valid, one and a half rows above is not.
TEST(YuvFixedWarp, HalfAndOneAndAHalfRowsAboveTheFirst) {
  const iYUV420UC src = RandomUC(6, 8, 3);
  struct Case {
    double dv;
    int valid;
  };
  for (const bool cubic : {false, true}) {
    for (const Case c : {Case{-0.5, 1}, Case{-1.5, 0}}) {
      iYUV420UC out;
      iImageUC S;
      Warp(cubic, out, S, &src, Shift(c.dv, 0), Borders{0, 0, 0, 0});
      EXPECT_EQ(Row(out.GetY(), 0), Row(src.GetY(), 0));
      EXPECT_EQ(Row(S, 0), std::vector<int>(8, c.valid));
    }
  }
}

// A transform that only shifts and a rotation-zoom with the same vertical offset are both used, so
// the copied upper strip is checked on more than one warp path.
TEST(YuvFixedWarp, StripsAreCopiedAndValid) {
  const iYUV420UC src = RandomUC(8, 10, 4);
  // upper 3: luma rows 0 .. 2 and chroma row 0 copied; chroma row 1 warped (0.25 chroma rows).
  for (const iGlobalTrafo& T : {Shift(0.5, 0), RotZoom(0.5, 1.0, 0.5, 0)}) {
    for (const bool cubic : {false, true}) {
      iYUV420UC out;
      iImageUC S;
      Warp(cubic, out, S, &src, T, Borders{3, 0, 0, 0});
      for (long v = 0; v < 3; ++v) {
        EXPECT_EQ(Row(out.GetY(), v), Row(src.GetY(), v));
        EXPECT_EQ(Row(S, v), std::vector<int>(10, 1));
      }
      EXPECT_EQ(Row(out.GetU(), 0), Row(src.GetU(), 0));
    }
  }
  iYUV420UC out;
  iImageUC S;
  // With Shift(0.5, 0) and upper border 3, chroma row 1 moves a quarter chroma row toward row 2.
  // The fixed-point weight is therefore 64/256; for example a = 100 and b = 140 give (25600 +
  // 2560) / 256 = 110.
  Warp(false, out, S, &src, Shift(0.5, 0), Borders{3, 0, 0, 0});
  for (long k = 0; k < 5; ++k) {
    const int a = src.GetU().Rows()[1][k], b = src.GetU().Rows()[2][k];
    EXPECT_EQ(out.GetU().Rows()[1][k], (256 * a + 64 * (b - a)) / 256);
  }
  // Upper and lower borders that cover every row: side strips have no rows and are skipped.
  Warp(false, out, S, &src, Shift(0.5, 0.5), Borders{4, 4, 2, 2});
  EXPECT_TRUE(yuvtest::SameBytes(out, src));
  EXPECT_EQ(ByteValues(S), std::vector<int>(80, 1));
}

// A constant plane must come out unchanged under rotation and zoom, which requires the cubic
// weights to sum to exactly one. The counts are 10x12 = 120 luma and 5x6 = 30 samples per chroma
// plane.
TEST(YuvFixedWarp, BicubicKeepsAConstantPlane) {
  iYUV420UC src(10, 12, iClear::No);
  src.GetY() = static_cast<unsigned char>(77);
  src.GetU() = static_cast<unsigned char>(140);
  src.GetV() = static_cast<unsigned char>(90);
  iYUV420UC out;
  iImageUC S;
  Warp(true, out, S, &src, RotZoom(7, 1.1, 0.3, -0.7), Borders{1, 0, 2, 0});
  EXPECT_EQ(ByteValues(out.GetY()), std::vector<int>(120, 77));
  EXPECT_EQ(ByteValues(out.GetU()), std::vector<int>(30, 140));
  EXPECT_EQ(ByteValues(out.GetV()), std::vector<int>(30, 90));
}

TEST(YuvFixedWarp, AVanishingDenominatorTakesTheLastSampleInvalid) {
  const iYUV420UC src = RandomUC(10, 8, 5);
  // 2/7 x 2^19 truncated times the row distance -7 of row 1 leaves W = 4: W div 256 is 0.
  const iGlobalTrafo T = WithType(2, {1, 0, 0, 0, 1, 0, 2.0 / 7, 0, 1});
  for (const bool cubic : {false, true}) {
    iYUV420UC out;
    iImageUC S;
    Warp(cubic, out, S, &src, T, Borders{0, 0, 0, 0});
    // Every sample of row 1 takes the 10x8 source's bottom-right pixel (row 9, column 7), and the
    // whole row is masked invalid.
    EXPECT_EQ(Row(out.GetY(), 1), std::vector<int>(8, src.GetY().Rows()[9][7]));
    EXPECT_EQ(Row(S, 1), std::vector<int>(8, 0));
  }
}

// Translations of ±1e12 or NaN in all three transform types must leave every one of the 6x8 = 48
// mask samples invalid, without the warp failing. Only the cubic kernel is run here.
TEST(YuvFixedWarp, FarAndNotANumberTransformsStayOutside) {
  const iYUV420UC src = RandomUC(6, 8, 6);
  for (const double t : {1e12, -1e12, std::nan("")}) {
    for (const iGlobalTrafo& T : {Shift(t, 0), WithType(1, {1, 0.001, t, 0, 1, 0, 0, 0, 1}),
                                  WithType(2, {1, 0, t, 0, 1, 0, 0.001, 0, 1})}) {
      iYUV420UC out;
      iImageUC S;
      Warp(true, out, S, &src, T, Borders{0, 0, 0, 0});
      EXPECT_EQ(ByteValues(S), std::vector<int>(48, 0)) << t;
    }
  }
}

// Passing the output as its own source must give the same bytes as warping from a separate copy.
// This is checked for the identity border warp, a cubic rotation-zoom and the window warp.
TEST(YuvFixedWarp, AWarpIntoItsSourceReadsACopy) {
  const iYUV420UC src = RandomUC(8, 10, 7);
  iYUV420UC self(src);
  iImageUC S;
  self.MoveBackGlobalBorder(S, &self, iGlobalTrafo(0), 0, 0, 0, 0);
  EXPECT_TRUE(yuvtest::SameBytes(self, src));
  EXPECT_EQ(ByteValues(S), std::vector<int>(80, 1));
  iYUV420UC expected;
  iImageUC S2;
  expected.MoveBackGlobalBorderCubic(S2, &src, RotZoom(3, 1.02, 0.5, 0.25), 1, 0, 0, 1);
  self.MoveBackGlobalBorderCubic(S, &self, RotZoom(3, 1.02, 0.5, 0.25), 1, 0, 0, 1);
  EXPECT_TRUE(yuvtest::SameBytes(self, expected));
  EXPECT_TRUE(SameBytes(S, S2));
  iYUV420UC window;
  window.MoveBackGlobal(&src, RotZoom(3, 1.02, 0.5, 0.25), 6, 8, 1, 1);
  // Self is reset to the source first, because the cubic warp above has already overwritten it.
  self = src;
  self.MoveBackGlobal(&self, RotZoom(3, 1.02, 0.5, 0.25), 6, 8, 1, 1);
  EXPECT_TRUE(yuvtest::SameBytes(self, window));
}

// The 4x6 source allows upper and lower borders in [0,3] and left and right borders in [0,5]. A
// height of 1026 is refused, while exactly 1024 passes at the end of the test.
TEST(YuvFixedWarp, SizeLimitAndChecks) {
  const iYUV420UC src = RandomUC(4, 6, 1);
  // An empty image needs no size arguments; real has the right size but the wrong class.
  const iYUV420UC tall(1026, 2, iClear::Yes), limit(1024, 2, iClear::Yes), empty;
  const iYUV420 real(4, 6, iClear::Yes);
  iYUV420UC out;
  iImageUC S;
  const iGlobalTrafo T = Shift(0.5, 0);
  const char* where = "iYUV420UC::MoveBackGlobal*";
  struct Case {
    std::string expected;
    std::function<void()> call;
  };
  const Case cases[] = {
      {Err("iYUV420UC::MoveBackGlobalBorder", "pImage must point to an iYUV420UC object"),
       [&] { out.MoveBackGlobalBorder(S, &real, T, 0, 0, 0, 0); }},
      {Err(where, "Image with size zero not allowed"),
       [&] { out.MoveBackGlobalBorder(S, &empty, T, 0, 0, 0, 0); }},
      {Err(where, "Upper border size (4) must be in [0,3]"),
       [&] { out.MoveBackGlobalBorder(S, &src, T, 4, 0, 0, 0); }},
      {Err(where, "Lower border size (-1) must be in [0,3]"),
       [&] { out.MoveBackGlobalBorderCubic(S, &src, T, 0, -1, 0, 0); }},
      {Err(where, "Left border size (6) must be in [0,5]"),
       [&] { out.MoveBackGlobalBorder(S, &src, T, 0, 0, 6, 0); }},
      {Err(where, "Right border size (9) must be in [0,5]"),
       [&] { out.MoveBackGlobalBorderCubic(S, &src, T, 0, 0, 0, 9); }},
      {Err(where, "(nv,nh)=(1026,2) may not be larger than 1024"),
       [&] { out.MoveBackGlobalBorder(S, &tall, T, 0, 0, 0, 0); }},
      {Err("iYUV420UC::MoveBackGlobal", "Image with size zero not allowed"),
       [&] { out.MoveBackGlobal(&empty, T, 2, 2, 0, 0); }},
      {Err("iYUV420UC::MoveBackGlobal", "Output (-2,4) image size must be >= 0"),
       [&] { out.MoveBackGlobal(&src, T, -2, 4, 0, 0); }},
      {Err("iYUV420UC::MoveBackGlobal", "Output (3,4) image size must even"),
       [&] { out.MoveBackGlobal(&src, T, 3, 4, 0, 0); }},
      {Err("iYUV420UC::Resize", " new size must be larger than 0"),
       [&] { out.MoveBackGlobal(&src, T, 0, 4, 0, 0); }},
  };
  // Each call must throw exactly the listed text. Any other message, or no exception at all, fails
  // the comparison.
  for (const Case& c : cases) EXPECT_EQ(ThrownText(c.call), c.expected);
  out.MoveBackGlobalBorder(S, &limit, T, 0, 0, 0, 0);
  EXPECT_EQ(out.Getnv(), 1024);
}

// The identity with offsets (0, 0) and the source's own size must copy the source byte for byte.
TEST(YuvFixedWarp, WindowWarp) {
  const iYUV420UC src = RandomUC(8, 10, 8);
  iYUV420UC out;
  out.MoveBackGlobal(&src, iGlobalTrafo(0), 8, 10, 0, 0);
  EXPECT_TRUE(yuvtest::SameBytes(out, src));
  // Offsets (2, 4): the window from row 2, column 4; rows beyond the source repeat its last.
  out.MoveBackGlobal(&src, iGlobalTrafo(0), 8, 6, 2, 4);
  for (long v = 0; v < 8; ++v)
    for (long h = 0; h < 6; ++h)
      EXPECT_EQ(out.GetY().Rows()[v][h], src.GetY().Rows()[std::min(v + 2, 7L)][h + 4]);
  // The chroma offsets are half the luma offsets (2/2 = 1, 4/2 = 2), so chroma sample (0, 0) comes
  // from source chroma (1, 2).
  EXPECT_EQ(out.GetU().Rows()[0][0], src.GetU().Rows()[1][2]);
  // A rotation through the general path and the projective path stay near the float warp.
  iYUV420 real;
  src.ToReal(real);
  for (const iGlobalTrafo& T :
       {RotZoom(4, 1.03, 0.7, -0.4), WithType(2, {1.01, 0.02, 0.7, -0.01, 0.99, 0.2, 0.004, -0.003, 1})}) {
    iYUV420 floatOut;
    // The float warp of the real copy of the same bytes serves as reference. The byte result may
    // differ from it by up to 3.
    floatOut.MoveBackGlobal(&real, T, 6, 8, 1, 1);
    out.MoveBackGlobal(&src, T, 6, 8, 1, 1);
    for (long v = 0; v < 6; ++v)
      for (long h = 0; h < 8; ++h)
        EXPECT_NEAR(out.GetY().Rows()[v][h], floatOut.GetY().Rows()[v][h], 3.0) << v << "," << h;
  }
}

// The border warps agree with the float warp of the real image within the integer rounding.
TEST(YuvFixedWarp, NearTheFloatWarp) {
  const iYUV420UC src = RandomUC(16, 20, 9);
  iYUV420 real;
  src.ToReal(real);
  for (const bool cubic : {false, true}) {
    iYUV420UC out;
    iImageUC S;
    Warp(cubic, out, S, &src, RotZoom(5, 0.97, 0.3, 0.6), Borders{1, 2, 0, 3});
    iYUV420 floatOut;
    iImageUC floatS;
    if (cubic)
      floatOut.MoveBackGlobalBorderCubic(floatS, &real, RotZoom(5, 0.97, 0.3, 0.6), 1, 2, 0, 3);
    else
      floatOut.MoveBackGlobalBorder(floatS, &real, RotZoom(5, 0.97, 0.3, 0.6), 1, 2, 0, 3);
    // Counts mask samples on which the two warps disagree. Up to 4 are tolerated, because rounding
    // can push positions near the edge of the area to either side.
    long differentMasks = 0;
    for (long v = 0; v < 16; ++v)
      for (long h = 0; h < 20; ++h) {
        differentMasks += S.Rows()[v][h] != floatS.Rows()[v][h];
        // Values are compared only where both masks are valid. The float value is clamped to [0,
        // 255] first, since the byte output cannot leave that range.
        if (S.Rows()[v][h] && floatS.Rows()[v][h]) {
          const double f = std::min(255.0, std::max(0.0, double(floatOut.GetY().Rows()[v][h])));
          EXPECT_NEAR(out.GetY().Rows()[v][h], f, 3.0) << cubic << " " << v << "," << h;
        }
      }
    EXPECT_LE(differentMasks, 4);
  }
}

// Every kernel path and thread count gives the scalar one-thread bytes, over sizes whose rows are
// not whole groups of packed lanes and transforms of every path.
TEST(YuvFixedWarp, PackedAndThreadedGiveTheScalarBytes) {
  struct Size {
    long nv, nh;
  };
  // The four transforms reach a fractional shift, an exact half shift, a rotation-zoom and a
  // projective matrix, so that each kernel path is exercised.
  const iGlobalTrafo transforms[] = {Shift(1.3, -2.7), Shift(0.5, 0.5), RotZoom(3, 1.05, 1.2, -0.8),
                                     WithType(2, {1.01, 0.02, 0.7, -0.01, 0.99, 0.2, 0.0004, -0.0003, 1})};
  // Widths of 14 and 130 leave rows that are not a whole number of packed groups.
  for (const Size sz : {Size{10, 14}, Size{96, 130}}) {
    const iYUV420UC src = RandomUC(sz.nv, sz.nh, 10);
    for (const iGlobalTrafo& T : transforms) {
      for (const bool cubic : {false, true}) {
        for (const Borders b : {Borders{0, 0, 0, 0}, Borders{3, 2, 1, 4}}) {
          iYUV420UC reference, refWindow;
          iImageUC refMask;
          {
            // The reference is made with scalar paths and one thread. The guards end at the
            // closing brace, before the loop over thread counts.
            testsupport::ScalarPathsGuard scalar(true);
            ThreadCountGuard one(1);
            Warp(cubic, reference, refMask, &src, T, b);
            // The window is 4 columns wider than the source and starts 3 columns to its left, so
            // it also reads beyond both side edges.
            refWindow.MoveBackGlobal(&src, T, sz.nv - 2, sz.nh + 4, 1, -3);
          }
          for (const int threads : kThreadCounts) {
            ThreadCountGuard guard(threads);
            iYUV420UC out, window;
            iImageUC S;
            Warp(cubic, out, S, &src, T, b);
            window.MoveBackGlobal(&src, T, sz.nv - 2, sz.nh + 4, 1, -3);
            EXPECT_TRUE(yuvtest::SameBytes(out, reference)) << sz.nv << " " << cubic << " " << threads;
            EXPECT_TRUE(SameBytes(S, refMask));
            EXPECT_TRUE(yuvtest::SameBytes(window, refWindow));
          }
        }
      }
    }
  }
}

}  // namespace
