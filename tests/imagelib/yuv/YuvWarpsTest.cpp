// Global backward warps of the YUV 4:2:0 image: identity, half-pixel shifts, borders and
// strips, the chroma validity rule, projective horizons, the window warp, the checks, and the
// packed loop against its scalar twin over sizes and thread counts.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

using testsupport::Affine;
using testsupport::Borders;
using testsupport::ByteValues;
using testsupport::Err;
using testsupport::FromMatrix;
using testsupport::kNoThrow;
using testsupport::Projective;
using testsupport::RotZoom;
using testsupport::SameBytes;
using testsupport::ScalarPathsGuard;
using testsupport::Shift;
using testsupport::ThreadCountGuard;
using testsupport::ThrownText;
using yuvtest::PlainYUV;
using yuvtest::RandomYUV;
using yuvtest::SameBits;

void Warp(bool cubic, iYUV420& out, iImageUC& S, const iImage* src, const iGlobalTrafo& T, Borders b) {
  if (cubic)
    out.MoveBackGlobalBorderCubic(S, src, T, b.upper, b.lower, b.left, b.right);
  else
    out.MoveBackGlobalBorder(S, src, T, b.upper, b.lower, b.left, b.right);
}

/// The luminance of a warp as the real image warps it, with the real image's mask.
void LumaAsReal(bool cubic, const iYUV420& src, const iGlobalTrafo& T, Borders b, iImageR& out, iImageUC& S) {
  if (cubic)
    out.MoveBackGlobalBorderCubic(S, &src.GetY(), T, b.upper, b.lower, b.left, b.right);
  else
    out.MoveBackGlobalBorder(S, &src.GetY(), T, b.upper, b.lower, b.left, b.right);
}

// ---- Identity, shifts and borders ----

TEST(YuvWarpBorder, IdentityCopiesWhateverTheBorders) {
  const iYUV420 src = RandomYUV(6, 8, 1);
  iGlobalTrafo nearly(0);
  nearly.SetElement(0, 2, 5e-7f);
  for (const bool cubic : {false, true}) {
    for (const Borders b : {Borders{0, 0, 0, 0}, Borders{5, 5, 7, 7}}) {
      iYUV420 out;
      iImageUC S;
      Warp(cubic, out, S, &src, nearly, b);
      EXPECT_TRUE(SameBits(out, src));
      EXPECT_EQ(ByteValues(S), std::vector<int>(48, 1));
    }
    iYUV420 self(src);
    iImageUC S;
    Warp(cubic, self, S, &self, nearly, Borders{0, 0, 0, 0});
    EXPECT_TRUE(SameBits(self, src));
  }
}

TEST(YuvWarpBorder, HalfPixelShiftAveragesRowsAndMovesChromaByAQuarter) {
  iYUV420 src(4, 4, iClear::No);
  src.GetY() = testsupport::Ramp(4, 4, 8, 1);
  src.GetU() = testsupport::RealImage(2, 2, {0, 4, 40, 44});
  src.GetV() = RealDat(-3);
  iYUV420 out;
  iImageUC S;
  Warp(false, out, S, &src, Shift(0.5, 0), Borders{0, 0, 0, 0});
  // Inner rows: the mean of two rows; the last row lies in the band and keeps the last row.
  EXPECT_EQ(out.GetY().Rows()[0][1], 5.0f);
  EXPECT_EQ(out.GetY().Rows()[2][3], 23.0f);
  EXPECT_EQ(out.GetY().Rows()[3][2], 26.0f);
  EXPECT_EQ(ByteValues(S), std::vector<int>(16, 1));
  // Chroma moves by a quarter of its rows.
  EXPECT_EQ(testsupport::Samples(out.GetU()), std::vector<RealDat>({10, 14, 40, 44}));
  EXPECT_TRUE(out.GetV().isEqual(-3.0f, 1e-6f));
  // The bicubic warp gives the same where its neighbourhood leaves the area.
  iYUV420 cubic;
  Warp(true, cubic, S, &src, Shift(0.5, 0), Borders{0, 0, 0, 0});
  EXPECT_TRUE(SameBits(cubic, out));
}

TEST(YuvWarpBorder, ShiftBeyondTheFirstRowClearsTheMask) {
  const iYUV420 src = RandomYUV(6, 6, 2);
  iYUV420 out;
  iImageUC S;
  Warp(false, out, S, &src, Shift(-1.5, 0), Borders{0, 0, 0, 0});
  // Row 0 maps to -1.5: outside; row 1 to -0.5: inside the band, with row 0's values.
  EXPECT_EQ(std::vector<int>(S.Rows()[0], S.Rows()[0] + 6), std::vector<int>(6, 0));
  EXPECT_EQ(std::vector<int>(S.Rows()[1], S.Rows()[1] + 6), std::vector<int>(6, 1));
  EXPECT_EQ(out.GetY().Rows()[1][4], src.GetY().Rows()[0][4]);
  EXPECT_NEAR(out.GetY().Rows()[2][4], 0.5 * (src.GetY().Rows()[0][4] + src.GetY().Rows()[1][4]), 1e-4);
}

TEST(YuvWarpBorder, LuminanceIsTheRealImagesWarp) {
  // Luminance, mask and strips follow the real image's rules; in the translation model the
  // chroma never changes the mask.
  const iYUV420 src = RandomYUV(12, 10, 3);
  const Borders borders[] = {{0, 0, 0, 0}, {3, 0, 0, 0}, {1, 1, 1, 1}, {2, 3, 1, 4}, {0, 5, 3, 0}};
  for (const bool cubic : {false, true}) {
    for (const Borders& b : borders) {
      for (const iGlobalTrafo& T : {Shift(1.3, -0.6), Shift(-2.5, 3.25)}) {
        iYUV420 out;
        iImageUC S;
        Warp(cubic, out, S, &src, T, b);
        iImageR luma;
        iImageUC SLuma;
        LumaAsReal(cubic, src, T, b, luma, SLuma);
        EXPECT_TRUE(testsupport::SameBits(out.GetY(), luma));
        EXPECT_TRUE(SameBytes(S, SLuma));
      }
    }
  }
}

TEST(YuvWarpBorder, StripsAndTheCentreOfTheInnerArea) {
  const iYUV420 src = RandomYUV(8, 8, 4);
  // Upper border 3: rows 0..2 and their mask bytes are the source's; chroma row 0 is copied,
  // chroma rows from 1 on are warped; the linear part acts about row (3 + 7) / 2 = 5.
  const iGlobalTrafo zoom = FromMatrix({1.1, 0, 0, 0, 1.1, 0, 0, 0, 1});
  iYUV420 out;
  iImageUC S;
  Warp(false, out, S, &src, zoom, Borders{3, 0, 0, 0});
  for (long v = 0; v < 3; ++v) {
    for (long h = 0; h < 8; ++h) {
      EXPECT_EQ(out.GetY().Rows()[v][h], src.GetY().Rows()[v][h]);
      EXPECT_EQ(S.Rows()[v][h], 1);
    }
  }
  EXPECT_EQ(out.GetU().Rows()[0][2], src.GetU().Rows()[0][2]);
  EXPECT_NE(out.GetU().Rows()[1][2], src.GetU().Rows()[1][2]);
  // Row 5 stays on row 5: only the columns are zoomed.
  const float x = 3.5f + 1.1f * (6 - 3.5f);
  const long c = static_cast<long>(x);
  const RealDat* row = src.GetY().Rows()[5];
  EXPECT_NEAR(out.GetY().Rows()[5][6], row[c] + (x - c) * (row[c + 1] - row[c]), 1e-3);

  // A border of width 1 has a luminance strip and no chroma strip.
  const iGlobalTrafo shift = Shift(0.5, 0);
  Warp(false, out, S, &src, shift, Borders{1, 0, 0, 0});
  EXPECT_EQ(out.GetY().Rows()[0][5], src.GetY().Rows()[0][5]);
  const RealDat* u = src.GetU().Rows()[0];
  EXPECT_NEAR(out.GetU().Rows()[0][1], u[1] + 0.25 * (src.GetU().Rows()[1][1] - u[1]), 1e-4);
}

TEST(YuvWarpBorder, SideStripsWithoutRowsAreSkipped) {
  const iYUV420 src = RandomYUV(4, 6, 5);
  for (const bool cubic : {false, true}) {
    for (const Borders b : {Borders{2, 2, 2, 0}, Borders{3, 3, 0, 1}, Borders{1, 3, 2, 2}}) {
      iYUV420 out;
      iImageUC S;
      Warp(cubic, out, S, &src, Affine(), b);
      EXPECT_TRUE(SameBits(out, src));
      EXPECT_EQ(ByteValues(S), std::vector<int>(24, 1));
    }
  }
}

// ---- The chroma validity rule and projective horizons ----

TEST(YuvWarpBorder, ChromaOutsideItsBandClearsTheWholeBlock) {
  const iYUV420 src = RandomYUV(8, 8, 6);
  // A horizon on output column 5: there the denominator vanishes and the luminance pixel is
  // sent far away; the chroma samples whose blocks hold such a pixel are far away too.
  const float ch = 3.5f;
  const double a21 = -1.0 / (5 - ch);
  const iGlobalTrafo T = FromMatrix({1, 0, 0.2, 0, 1, 0.1, 0, a21, 1});
  for (const bool cubic : {false, true}) {
    iYUV420 out;
    iImageUC S;
    Warp(cubic, out, S, &src, T, Borders{0, 0, 0, 0});
    iImageR luma;
    iImageUC SLuma;
    LumaAsReal(cubic, src, T, Borders{0, 0, 0, 0}, luma, SLuma);
    EXPECT_TRUE(testsupport::SameBits(out.GetY(), luma));
    // Rows 1 to 6 of column 4 are valid in the luminance (the rows beyond are scaled out).
    for (long v = 1; v < 7; ++v) {
      // Column 5 is invalid in the luminance; its block partner, column 4, was valid there
      // and is cleared by the chroma.
      EXPECT_EQ(SLuma.Rows()[v][5], 0) << v;
      EXPECT_EQ(SLuma.Rows()[v][4], 1) << v;
      EXPECT_EQ(S.Rows()[v][4], 0) << v;
      EXPECT_EQ(S.Rows()[v][5], 0) << v;
      EXPECT_EQ(S.Rows()[v][1], SLuma.Rows()[v][1]) << v;
    }
  }
}

TEST(YuvWarpBorder, PositionsThatAreNotNumbersAreInvalid) {
  const iYUV420 src = RandomYUV(6, 6, 7);
  const double inf = std::numeric_limits<double>::infinity();
  // An infinite projective term gives a denominator that is not a number on the centre row.
  const iGlobalTrafo T = FromMatrix({1, 0, 0, 0, 1, 0, inf, 0, 1});
  iYUV420 out;
  iImageUC S;
  EXPECT_EQ(ThrownText([&] { Warp(true, out, S, &src, T, Borders{0, 0, 0, 0}); }), kNoThrow);
  ASSERT_EQ(S.Getnv(), 6);
  for (long v = 0; v < 6; ++v)
    for (long h = 0; h < 6; ++h) EXPECT_TRUE(S.Rows()[v][h] == 0 || S.Rows()[v][h] == 1);
  const iGlobalTrafo nan = FromMatrix({1, 0, std::nan(""), 0, 1, 0, 0.001, 0, 1});
  EXPECT_EQ(ThrownText([&] { Warp(false, out, S, &src, nan, Borders{0, 0, 0, 0}); }), kNoThrow);
  EXPECT_EQ(ByteValues(S), std::vector<int>(36, 0));
}

// ---- The window warp ----

TEST(YuvWarpWindow, IdentityReturnsTheWindowAndRepeatsTheEdges) {
  iYUV420 src(6, 8, iClear::No);
  src.GetY() = testsupport::Ramp(6, 8, 10, 1);
  src.GetU() = testsupport::Ramp(3, 4, 10, 1);
  src.GetV() = testsupport::Ramp(3, 4, -10, 1);
  iYUV420 out;
  out.MoveBackGlobal(&src, iGlobalTrafo(0), 6, 4, 2, 4);
  ASSERT_EQ(out.Getnv(), 6);
  EXPECT_EQ(out.GetY().Rows()[0][0], 24.0f);
  EXPECT_EQ(out.GetY().Rows()[3][3], 57.0f);
  // Rows beyond the source's last repeat it.
  EXPECT_EQ(out.GetY().Rows()[5][1], 55.0f);
  EXPECT_EQ(out.GetU().Rows()[0][0], 12.0f);
  EXPECT_EQ(out.GetU().Rows()[2][1], 23.0f);
  EXPECT_EQ(out.GetV().Rows()[1][1], -17.0f);
  // Shifted by a translation: chroma moves by half of it.
  out.MoveBackGlobal(&src, Shift(2, 0), 4, 4, 0, 0);
  EXPECT_EQ(out.GetY().Rows()[0][0], 20.0f);
  EXPECT_EQ(out.GetU().Rows()[0][0], 10.0f);
  out.MoveBackGlobal(&src, Shift(0, 0), 0, 4, 0, 0);
  EXPECT_EQ(out.Getnv(), 0);
  EXPECT_EQ(out.Getnh(), 4);
  const std::string place = "iYUV420::MoveBackGlobal";
  EXPECT_EQ(ThrownText([&] { out.MoveBackGlobal(&src, Shift(0, 0), 3, 4, 0, 0); }),
            Err(place, "Output (3,4) image size must even"));
  EXPECT_EQ(ThrownText([&] { out.MoveBackGlobal(&src, Shift(0, 0), 2, -2, 0, 0); }),
            Err(place, "Output (2,-2) image size must be >= 0"));
  const iYUV420 empty;
  EXPECT_EQ(ThrownText([&] { out.MoveBackGlobal(&empty, Shift(0, 0), 2, 2, 0, 0); }),
            Err(place, "Image with size zero not allowed"));
  // Into itself: from a copy.
  iYUV420 self(src);
  self.MoveBackGlobal(&self, iGlobalTrafo(0), 6, 4, 2, 4);
  out.MoveBackGlobal(&src, iGlobalTrafo(0), 6, 4, 2, 4);
  EXPECT_TRUE(SameBits(self, out));
}

// ---- Checks ----

TEST(YuvWarpChecks, ArgumentsFailBeforeAnythingIsWritten) {
  const iYUV420 src = RandomYUV(4, 6, 8);
  const iYUV420 empty;
  const std::string place = "iYUV420::MoveBackGlobalBorder";
  struct Case {
    const iYUV420* src;
    Borders b;
    std::string message;
  };
  const Case cases[] = {
      {&empty, {0, 0, 0, 0}, "Image with size zero not allowed"},
      {&src, {-1, 0, 0, 0}, "Upper border size (-1) must be in [0,3]"},
      {&src, {0, 4, 0, 0}, "Lower border size (4) must be in [0,3]"},
      {&src, {0, 0, 6, 0}, "Left border size (6) must be in [0,5]"},
      {&src, {0, 0, 0, -2}, "Right border size (-2) must be in [0,5]"},
  };
  for (const bool cubic : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.message);
      iYUV420 out = PlainYUV(2, 2, 1, 2, 3);
      iImageUC S(1, 3, static_cast<unsigned char>(9));
      // Both warps report under the bilinear one's place, the identity too.
      for (const iGlobalTrafo& T : {Shift(0.5, 0), iGlobalTrafo(0)})
        EXPECT_EQ(ThrownText([&] { Warp(cubic, out, S, c.src, T, c.b); }), Err(place, c.message));
      EXPECT_TRUE(SameBits(out, PlainYUV(2, 2, 1, 2, 3)));
      EXPECT_EQ(S.Getnh(), 3);
    }
  }
  iYUV420 out;
  iImageUC S;
  const iYUV420UC bytes(4, 4, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { out.MoveBackGlobalBorder(S, &bytes, Shift(1, 0), 0, 0, 0, 0); }),
            Err("iYUV420::MoveBackGlobalBorder", "pImage must point to an iYUV420 object"));
  EXPECT_EQ(ThrownText([&] {
              out.MoveBackGlobalBorderCubic(S, static_cast<const iImage*>(nullptr), Shift(1, 0), 0, 0, 0, 0);
            }),
            Err("iYUV420::MoveBackGlobalBorderCubic", "pImage must point to an iYUV420 object"));
  EXPECT_EQ(ThrownText([&] { out.MoveBackGlobal(&src.GetY(), Shift(1, 0), 2, 2, 0, 0); }),
            Err("iYUV420::MoveBackGlobal", "pImage must point to an iYUV420 object"));
}

// ---- Packed loop, scalar twin and threads ----

TEST(YuvWarpPaths, ScalarPackedAndThreadsGiveTheSameBytes) {
  testsupport::KernelDefaultsGuard defaults;
  struct Size {
    long nv, nh;
  };
  const Size sizes[] = {{2, 2}, {4, 6}, {10, 34}, {36, 50}, {130, 258}, {290, 386}};
  const iGlobalTrafo trafos[] = {Shift(1.25, -2.5), RotZoom(1.5, 1.02, 0.7, -1.1), Affine(), Projective()};
  const Borders borders[] = {{0, 0, 0, 0}, {3, 1, 5, 2}};
  for (const Size& s : sizes) {
    const iYUV420 src = RandomYUV(s.nv, s.nh, 9);
    for (const iGlobalTrafo& T : trafos) {
      for (const Borders& b : borders) {
        if (b.upper >= s.nv || b.left >= s.nh || b.left + b.right >= s.nh) continue;
        for (const bool cubic : {false, true}) {
          SCOPED_TRACE(std::to_string(s.nv) + "x" + std::to_string(s.nh) + (cubic ? " cubic" : " bilinear"));
          iYUV420 reference;
          iImageUC SReference;
          {
            ScalarPathsGuard scalar(true);
            ThreadCountGuard one(1);
            Warp(cubic, reference, SReference, &src, T, b);
          }
          for (const int threads : {1, 2, 3, 8}) {
            ThreadCountGuard guard(threads);
            iYUV420 out;
            iImageUC S;
            Warp(cubic, out, S, &src, T, b);
            EXPECT_TRUE(SameBits(out, reference)) << threads;
            EXPECT_TRUE(SameBytes(S, SReference)) << threads;
          }
        }
        iYUV420 window1, window8;
        {
          ThreadCountGuard one(1);
          window1.MoveBackGlobal(&src, T, s.nv, s.nh, 1, -2);
        }
        window8.MoveBackGlobal(&src, T, s.nv, s.nh, 1, -2);
        EXPECT_TRUE(SameBits(window1, window8));
      }
    }
  }
}

}  // namespace
