// Global backward warps of the real image: MoveBackGlobalBorder, MoveBackGlobalBorderCubic and
// MoveBackGlobal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iRealField.h"

namespace {

using testsupport::Affine;
using testsupport::Borders;
using testsupport::Err;
using testsupport::FromMatrix;
using testsupport::LcgImage;
using testsupport::Projective;
using testsupport::RandomRealImage;
using testsupport::Ramp;
using testsupport::RotZoom;
using testsupport::SameBits;
using testsupport::SameBytes;
using testsupport::ScalarPathsGuard;
using testsupport::Shift;
using testsupport::ThreadCountGuard;
using testsupport::ThrownText;

// Builds a cleared nv x nh real image and sets each pixel to f(v, h) cast to RealDat, where v is
// the row and h the column.
iImageR MakeImage(long nv, long nh, const std::function<double(long, long)>& f) {
  iImageR img(nv, nh, iClear::Yes);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) img.Rows()[v][h] = static_cast<RealDat>(f(v, h));
  return img;
}

// Lets one test loop run the same checks through both border warps.
enum class Interp { Bilinear, Cubic };

// Sends the call to the cubic or the bilinear border warp and passes the borders in the order
// upper, lower, left, right. The default of all zeros makes the whole image the inner area.
void Warp(Interp interp, iImageR& out, iImageUC& S, const iImage* src, const iGlobalTrafo& T,
          Borders b = {0, 0, 0, 0}) {
  if (interp == Interp::Cubic) {
    out.MoveBackGlobalBorderCubic(S, src, T, b.upper, b.lower, b.left, b.right);
  } else {
    out.MoveBackGlobalBorder(S, src, T, b.upper, b.lower, b.left, b.right);
  }
}

// Reads a pixel by row v and column h.
RealDat At(const iImageR& img, long v, long h) {
  return img.Rows()[v][h];
}
// Returns unsigned so that the mask bytes compare directly with 0u and 1u.
unsigned At(const iImageUC& S, long v, long h) {
  return S.Rows()[v][h];
}

// ---- Checks and failures ----

TEST(RealWarpChecks, SourceMustBeARealImage) {
  // The null source is what fails here, so the empty output, the empty mask and the shift value
  // play no part in the result.
  iImageR out;
  iImageUC S;
  const iGlobalTrafo T = Shift(1, 0);
  EXPECT_EQ(ThrownText([&] { out.MoveBackGlobalBorder(S, nullptr, T, 0, 0, 0, 0); }),
            Err("iImageR::MoveBackGlobalBorder", "pImage must point to an iImageR object"));
  EXPECT_EQ(ThrownText([&] { out.MoveBackGlobalBorderCubic(S, nullptr, T, 0, 0, 0, 0); }),
            Err("iImageR::MoveBackGlobalBorderCubic", "pImage must point to an iImgaeR object"));
  EXPECT_EQ(ThrownText([&] { out.MoveBackGlobal(nullptr, T, 2, 2, 0, 0); }),
            Err("iImageR::MoveBackGlobal", "pImage must point to an iImageR object"));
}

// Each case gives a source size, borders, a choice of transform and the expected thrower and
// message. The output and mask start at sizes unlike the source's, so any resize or write before
// the throw would show in the checks below.
TEST(RealWarpChecks, BorderWarpArgumentsFailBeforeAnythingIsWritten) {
  struct Case {
    long nv, nh;
    Borders b;
    bool identity;
    const char* where;
    const char* message;
  };
  const char* border = "iImageR::MoveBackGlobalBorder";
  // The allowed range for each border is 0 to one less than that side: 4 rows give [0,3] for upper
  // and lower, and 5 columns give [0,4] for left and right.
  const Case cases[] = {
      {0, 4, {0, 0, 0, 0}, false, border, "Image with size zero not allowed"},
      {4, 0, {0, 0, 0, 0}, true, border, "Image with size zero not allowed"},
      {4, 5, {-1, 0, 0, 0}, false, border, "Upper border size (-1) must be in [0,3]"},
      {4, 5, {4, 0, 0, 0}, true, border, "Upper border size (4) must be in [0,3]"},
      {4, 5, {0, -2, 0, 0}, false, border, "Lower border size (-2) must be in [0,3]"},
      {4, 5, {0, 4, 0, 0}, false, border, "Lower border size (4) must be in [0,3]"},
      {4, 5, {0, 0, -1, 0}, false, border, "Left border size (-1) must be in [0,4]"},
      {4, 5, {0, 0, 5, 0}, false, border, "Left border size (5) must be in [0,4]"},
      {4, 5, {0, 0, 0, -3}, false, border, "Right border size (-3) must be in [0,4]"},
      {4, 5, {0, 0, 0, 5}, true, border, "Right border size (5) must be in [0,4]"},
      // Borders are tested one by one, upper first.
      {4, 5, {9, -1, 0, 0}, false, border, "Upper border size (9) must be in [0,3]"},
      // A side strip without rows fails before the inner area is written.
      {4, 5, {2, 2, 1, 0}, false, "iRealField::CopyBlock", "Block sizes must be >0"},
      {4, 5, {3, 3, 0, 2}, false, "iRealField::CopyBlock", "Block sizes must be >0"},
  };
  // Every case must fail the same way for both interpolations.
  for (const Interp interp : {Interp::Bilinear, Interp::Cubic}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.message) + (interp == Interp::Cubic ? " cubic" : " bilinear"));
      const iImageR src = LcgImage(c.nv, c.nh, 3);
      // The identity cases show that an identity transform still goes through the size and border
      // checks before anything is copied.
      const iGlobalTrafo T = c.identity ? iGlobalTrafo(0) : Shift(0.5, 0.25);
      // Sentinel contents: 7 in a 2 x 3 output and 9 in a 3 x 2 mask must survive the failed call
      // bit for bit.
      iImageR out(2, 3, RealDat(7));
      iImageUC S(3, 2, static_cast<unsigned char>(9));
      EXPECT_EQ(ThrownText([&] { Warp(interp, out, S, &src, T, c.b); }), Err(c.where, c.message));
      EXPECT_TRUE(SameBits(out, iImageR(2, 3, RealDat(7))));
      EXPECT_TRUE(SameBytes(S, iImageUC(3, 2, static_cast<unsigned char>(9))));
    }
  }
}

// The MoveBackGlobal checks: a failed call must leave the 2 x 3 output of sevens untouched.
TEST(RealWarpChecks, MoveBackGlobalArgumentsFailBeforeAnythingIsWritten) {
  const char* where = "iImageR::MoveBackGlobal";
  struct Case {
    long srcNv, srcNh, nv, nh;
    const char* message;
  };
  // The second case has both a zero-width source and a negative output height, and it reports the
  // source. So the source size is checked first.
  const Case cases[] = {
      {0, 3, 2, 2, "Image with size zero not allowed"},
      {3, 0, -1, 2, "Image with size zero not allowed"},
      {3, 3, -1, 2, "Output image size (-1,2) must be >= 0"},
      {3, 3, 4, -5, "Output image size (4,-5) must be >= 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const iImageR src = LcgImage(c.srcNv, c.srcNh, 5);
    iImageR out(2, 3, RealDat(7));
    EXPECT_EQ(ThrownText([&] { out.MoveBackGlobal(&src, Shift(0.5, 0), c.nv, c.nh, 0, 0); }),
              Err(where, c.message));
    EXPECT_TRUE(SameBits(out, iImageR(2, 3, RealDat(7))));
  }
}

// ---- Border warps (MoveBackGlobalBorder and MoveBackGlobalBorderCubic) ----

TEST(RealWarpBorder, IdentityWithinToleranceCopiesWhateverTheBorders) {
  // A 6 x 7 source with seeded values. The expected results are the source itself and an all-ones
  // mask.
  const iImageR src = LcgImage(6, 7, 11);
  // These include borders of 5 and 6, the largest allowed for 6 rows and 7 columns. They do not
  // change the identity copy.
  const Borders borders[] = {{0, 0, 0, 0}, {1, 2, 3, 1}, {5, 5, 6, 6}, {3, 3, 2, 0}};
  // Within 1e-6 of the identity in a translation and in a linear element.
  const iGlobalTrafo near1 = Shift(5e-7, -5e-7);
  // Only a00 differs from the identity, by 5e-7, which is within the 1e-6 tolerance.
  const iGlobalTrafo near2 = FromMatrix({1.0000005, 0, 0, 0, 1, 0, 0, 0, 1});
  for (const Interp interp : {Interp::Bilinear, Interp::Cubic}) {
    for (const Borders& b : borders) {
      for (const iGlobalTrafo* T : {&near1, &near2}) {
        // The 1 x 1 output and the zero mask must both be resized to 6 x 7 and fully overwritten.
        iImageR out(1, 1, RealDat(3));
        iImageUC S(6, 7, static_cast<unsigned char>(0));
        Warp(interp, out, S, &src, *T, b);
        EXPECT_TRUE(SameBits(out, src));
        EXPECT_TRUE(SameBytes(S, iImageUC(6, 7, static_cast<unsigned char>(1))));
      }
    }
  }
}

// A shift of (0.5, 0.5) makes output (i, j) read source (i + 0.5, j + 0.5). Inside, that is the
// mean of four samples. In the last row and last column the position is half a row or column past
// the edge, and the value is interpolated only along the edge.
TEST(RealWarpBorder, HalfPixelShiftAveragesAndKeepsLinearEdges) {
  const long nv = 5, nh = 6;
  // Small integer values keep every average of two or four samples exact in RealDat. For example,
  // (0, 0) gives (0 + 13 + 7 + 3) / 4 = 5.75.
  const iImageR src = MakeImage(nv, nh, [](long v, long h) { return (v * 7 + h * 13) % 17; });
  iImageR out;
  // The mask starts at 5 and must end as 1 everywhere. Half a pixel past the last row or column is
  // still valid.
  iImageUC S(nv, nh, static_cast<unsigned char>(5));
  Warp(Interp::Bilinear, out, S, &src, Shift(0.5, 0.5));
  for (long i = 0; i < nv; ++i) {
    for (long j = 0; j < nh; ++j) {
      SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
      double expected;
      if (i < nv - 1 && j < nh - 1) {
        expected = (At(src, i, j) + At(src, i, j + 1) + At(src, i + 1, j) + At(src, i + 1, j + 1)) / 4.0;
      } else if (j < nh - 1) {  // last row: linear along it
        expected = (At(src, i, j) + At(src, i, j + 1)) / 2.0;
      } else if (i < nv - 1) {  // last column: linear down it
        expected = (At(src, i, j) + At(src, i + 1, j)) / 2.0;
      } else {
        expected = At(src, i, j);
      }
      EXPECT_EQ(At(out, i, j), static_cast<RealDat>(expected));
      EXPECT_EQ(At(S, i, j), 1u);
    }
  }
}

// Output row i reads source row i + 1.5. Row 3 reads 4.5, less than one row past the last row 4,
// so it is valid. Row 4 reads 5.5, which is past it by more than one row, so it is invalid.
TEST(RealWarpBorder, ShiftBeyondTheLastRowClearsTheMask) {
  const iImageR src = LcgImage(5, 4, 2);
  for (const Interp interp : {Interp::Bilinear, Interp::Cubic}) {
    iImageR out;
    iImageUC S;
    Warp(interp, out, S, &src, Shift(1.5, 0));
    for (long i = 0; i < 5; ++i)
      for (long j = 0; j < 4; ++j) EXPECT_EQ(At(S, i, j), i == 4 ? 0u : 1u) << i << "," << j;
  }
}

// Ramp gives 100 * row + column, so each output row shows exactly which source row it took.
TEST(RealWarpBorder, ValidityRuleAtTheEdgesOfTheInnerArea) {
  // Rows 0 .. 5 of a ramp, shifted along the rows only: the tested output row maps to
  // source row i + shift, and every column lies inside.
  struct Case {
    double shift;
    long row;     // output row tested
    long source;  // source row whose values it takes
    unsigned mask;
  };
  const Case cases[] = {
      {-1.0, 0, 0, 1},   // exactly one row before the first: valid, first row's values
      {-1.01, 0, 0, 0},  // further before: invalid, still the first row's values
      {0.99, 5, 5, 1},   // less than one row beyond the last: valid
      {1.0, 5, 5, 0},    // one row beyond the last: invalid
      {-0.5, 0, 0, 1},   // truncation toward zero keeps r = 0
  };
  // A 6 x 5 ramp: source rows run from 0 to 5.
  const iImageR src = Ramp(6, 5, 100, 1);
  for (const Interp interp : {Interp::Bilinear, Interp::Cubic}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.shift);
      iImageR out;
      iImageUC S;
      Warp(interp, out, S, &src, Shift(c.shift, 0));
      for (long j = 0; j < 5; ++j) {
        EXPECT_EQ(At(S, c.row, j), c.mask) << j;
        EXPECT_EQ(At(out, c.row, j), At(src, c.source, j)) << j;
      }
    }
  }
}

// Runs the same edge rule through a transform with a lean term and through one with a perspective
// term.
TEST(RealWarpBorder, ValidityRuleHoldsOnTheLinearAndProjectiveRoads) {
  // a00 = 1, a01 = 0 keep row = i + a02 exactly; the column leans with the row (linear)
  // or the denominator varies only along the columns (projective, d = 1 at the centre column).
  struct Case {
    const char* name;
    double shift;
    bool projective;
    unsigned mask;
  };
  const Case cases[] = {
      {"linear -1.0", -1.0, false, 1},
      {"linear -1.01", -1.01, false, 0},
      {"projective -1.0", -1.0, true, 1},
      {"projective -1.01", -1.01, true, 0},
  };
  // With vc = 3, row 0 and column 4 give a linear column position of 4 + 0.1 * (0 - 3) = 3.7. On
  // the ramp's first row that value is 3.7, which is why 0.3 is subtracted below.
  const long nv = 7, nh = 9;  // vc = 3, hc = 4
  const iImageR src = Ramp(nv, nh, 100, 1);
  for (const Interp interp : {Interp::Bilinear, Interp::Cubic}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Row 0 maps to vc + (0 - vc) + a02 = a02 (projective: at the centre column, d = 1).
      const iGlobalTrafo T = c.projective ? FromMatrix({1, 0, c.shift, 0, 1, 0, 0, 0.001, 1})
                                          : FromMatrix({1, 0, c.shift, 0.1, 1, 0, 0, 0, 1});
      // Makes sure that FromMatrix gave the transform kind meant by the case: 1 for the linear
      // case and 2 for the projective case.
      ASSERT_EQ(T.GetType(), c.projective ? 2 : 1);
      iImageR out;
      iImageUC S;
      Warp(interp, out, S, &src, T);
      EXPECT_EQ(At(S, 0, 4), c.mask);
      // The value comes from the first row, interpolated along it.
      EXPECT_NEAR(At(out, 0, 4), 4.0 - (c.projective ? 0.0 : 0.3), 1e-4);
    }
  }
}

// Borders of 2, 1, 1 and 3 leave inner rows 2 to 6 and inner columns 1 to 5. The shift of 50
// pushes every inner pixel past the source.
TEST(RealWarpBorder, StripsKeepTheSourceAndAreValid) {
  const long nv = 8, nh = 9;
  const Borders b{2, 1, 1, 3};
  const iImageR src = LcgImage(nv, nh, 7);
  for (const Interp interp : {Interp::Bilinear, Interp::Cubic}) {
    iImageR out;
    iImageUC S;
    Warp(interp, out, S, &src, Shift(50, 50), b);  // the inner area has no valid source
    for (long i = 0; i < nv; ++i) {
      for (long j = 0; j < nh; ++j) {
        const bool strip = i < b.upper || i >= nv - b.lower || j < b.left || j >= nh - b.right;
        EXPECT_EQ(At(S, i, j), strip ? 1u : 0u) << i << "," << j;
        // Inside, far beyond both last edges: the lower right corner of the inner area.
        const RealDat expected = strip ? At(src, i, j) : At(src, nv - b.lower - 1, nh - b.right - 1);
        EXPECT_EQ(At(out, i, j), expected) << i << "," << j;
      }
    }
  }
}

// Shift(10, -10) puts every inner position below the inner rows and left of the inner columns.
// Each inner pixel therefore takes the inner area's lower left sample (4, 1) and is marked
// invalid.
TEST(RealWarpBorder, BelowAndLeftOfTheInnerAreaTakesTheLowerLeftCorner) {
  const iImageR src = LcgImage(6, 6, 9);
  const Borders b{1, 1, 1, 1};  // inner rows 1..4, columns 1..4
  for (const Interp interp : {Interp::Bilinear, Interp::Cubic}) {
    iImageR out;
    iImageUC S;
    Warp(interp, out, S, &src, Shift(10, -10), b);
    for (long i = 1; i <= 4; ++i) {
      for (long j = 1; j <= 4; ++j) {
        EXPECT_EQ(At(out, i, j), At(src, 4, 1)) << i << "," << j;
        EXPECT_EQ(At(S, i, j), 0u);
      }
    }
  }
}

// Upper plus lower borders reach the row count (2 + 2 = 4) or pass it (3 + 3 = 6). With no left or
// right strip there is no inner area, so the shift is ignored and the whole source is copied as
// valid.
TEST(RealWarpBorder, WholeSourceCopiedWhenTheBordersMeetWithoutSideStrips) {
  const iImageR src = LcgImage(4, 5, 13);
  for (const Borders b : {Borders{2, 2, 0, 0}, Borders{3, 3, 0, 0}}) {
    for (const Interp interp : {Interp::Bilinear, Interp::Cubic}) {
      iImageR out;
      iImageUC S;
      Warp(interp, out, S, &src, Shift(1.5, -2), b);
      EXPECT_TRUE(SameBits(out, src));
      EXPECT_TRUE(SameBytes(S, iImageUC(4, 5, static_cast<unsigned char>(1))));
    }
  }
}

// With no borders, eV = 9 and eH = 10, so output (0, 0) takes source (8, 9). With borders 1, 2, 3,
// 1 the turn is about the smaller inner area.
TEST(RealWarpBorder, LinearPartActsAboutTheCentreOfTheInnerArea) {
  // A half turn maps (i, j) to (upper + eV - 1 - i, left + eH - 1 - j): integer positions,
  // so both warps reproduce samples exactly.
  const long nv = 9, nh = 10;
  const iImageR src = LcgImage(nv, nh, 21);
  const iGlobalTrafo T = FromMatrix({-1, 0, 0, 0, -1, 0, 0, 0, 1});
  for (const Borders b : {Borders{0, 0, 0, 0}, Borders{1, 2, 3, 1}}) {
    for (const Interp interp : {Interp::Bilinear, Interp::Cubic}) {
      iImageR out;
      iImageUC S;
      Warp(interp, out, S, &src, T, b);
      // eV and eH are one past the last inner row and column.
      const long eV = nv - b.lower, eH = nh - b.right;
      for (long i = b.upper; i < eV; ++i) {
        for (long j = b.left; j < eH; ++j) {
          EXPECT_EQ(At(out, i, j), At(src, b.upper + eV - 1 - i, b.left + eH - 1 - j)) << i << "," << j;
          EXPECT_EQ(At(S, i, j), 1u);
        }
      }
    }
  }
}

// A ramp is linear, so both interpolations give 100 * row + column exactly wherever the position
// lies inside the source.
TEST(RealWarpBorder, KnownShiftMovesARampExactly) {
  const long nv = 7, nh = 8;
  const iImageR src = Ramp(nv, nh, 100, 1);
  struct Case {
    double dv, dh;
    Interp interp;
  };
  const Case cases[] = {
      {2, 3, Interp::Bilinear}, {2, 3, Interp::Cubic}, {-1, -2, Interp::Cubic}, {0.25, 0.5, Interp::Bilinear}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dv) + "," + std::to_string(c.dh));
    iImageR out;
    iImageUC S;
    Warp(c.interp, out, S, &src, Shift(c.dv, c.dh));
    for (long i = 0; i < nv; ++i) {
      for (long j = 0; j < nh; ++j) {
        const double row = i + c.dv, col = j + c.dh;
        // Positions past an edge follow the edge rules and are left to the other tests.
        if (row < 0 || row > nv - 1 || col < 0 || col > nh - 1) continue;
        EXPECT_EQ(At(out, i, j), static_cast<RealDat>(100.0 * row + col)) << i << "," << j;
        EXPECT_EQ(At(S, i, j), 1u);
      }
    }
  }
}

TEST(RealWarpBorder, CubicFollowsTheConvolutionWeights) {
  // Cubic convolution with a = -1, checked against its weights in double precision.
  auto weights = [](double t) {
    // The four weights add up to 1 for any t. At t = 0 they are (0, 1, 0, 0), so the sample itself
    // is returned.
    return std::vector<double>{-t + 2 * t * t - t * t * t, 1 - 2 * t * t + t * t * t, t + t * t - t * t * t,
                               t * t * t - t * t};
  };
  const long nv = 10, nh = 11;
  const iImageR src = LcgImage(nv, nh, 17);
  const double dv = 0.3, dh = 0.7;
  iImageR out;
  iImageUC S;
  Warp(Interp::Cubic, out, S, &src, Shift(dv, dh));
  const std::vector<double> wr = weights(dv), wc = weights(dh);
  // Since both fractions are below 1, output (i, j) has its base sample at (i, j). The bounds keep
  // the 4 x 4 neighbourhood from i - 1 to i + 2 inside the source.
  for (long i = 1; i <= nv - 3; ++i) {
    for (long j = 1; j <= nh - 3; ++j) {
      double expected = 0;
      for (int k = 0; k < 4; ++k)
        for (int m = 0; m < 4; ++m) expected += wr[k] * wc[m] * At(src, i - 1 + k, j - 1 + m);
      // The tolerance allows for the warp storing intermediate results as RealDat.
      EXPECT_NEAR(At(out, i, j), expected, 2e-3) << i << "," << j;
    }
  }
}

// The warp's arithmetic in the form it is written down: positions and weights are RealDat,
// every interpolation is formed in double and stored as RealDat (each row value of the
// bicubic, top and bottom of the bilinear).
float CubicStored(double p0, double p1, double p2, double p3, float t) {
  // Horner form of the same cubic as the weights above. The samples are doubles and the float
  // fraction is promoted, so the sum is formed in double and rounded once to float.
  return static_cast<float>(p1 + t * (p2 - p0 + t * (p2 - p3 - 2 * (p1 - p0) + t * (p1 - p0 + p3 - p2))));
}
// Linear step from a to b formed in double and rounded to float. It models one stored top, bottom
// or final value.
float LerpStored(double a, double b, float t) {
  return static_cast<float>(a + t * (b - a));
}

TEST(RealWarpBorder, InterpolationIsFormedInDoubleAndStoredAsRealDat) {
  // Large samples with fine fractions: float intermediates would lose their last bits.
  const long nv = 12, nh = 21;
  // A wide range of values with fractions, so that rounding at each stage changes the last bits.
  const iImageR src = RandomRealImage(nv, nh, -900.0f, 4000.0f, 31);
  const RealDat dv = 0.37f, dh = 0.81f;
  // The same expected bits must come out with the scalar paths forced on and with them off.
  for (const bool scalar : {true, false}) {
    ScalarPathsGuard paths(scalar);
    for (const Interp interp : {Interp::Bilinear, Interp::Cubic}) {
      SCOPED_TRACE(std::string(scalar ? "scalar " : "packed ") + (interp == Interp::Cubic ? "cubic" : "bilinear"));
      iImageR out;
      iImageUC S;
      Warp(interp, out, S, &src, Shift(dv, dh));
      long checked = 0;
      for (long i = 0; i < nv; ++i) {
        for (long j = 0; j < nh; ++j) {
          // The row is formed in double and rounded to float, while the column is summed in float.
          // This copies the two ways the positions are formed.
          const float row = static_cast<float>(i + static_cast<double>(dv));
          const float col = static_cast<float>(j) + dh;
          const long r = static_cast<long>(row), c = static_cast<long>(col);
          const float fr = row - static_cast<float>(r), fc = col - static_cast<float>(c);
          float expected;
          // The bicubic rule needs rows r - 1 to r + 2 and columns c - 1 to c + 2 inside the
          // source. Elsewhere the bilinear rule is used, while both r + 1 and c + 1 still exist.
          if (interp == Interp::Cubic && r >= 1 && r <= nv - 3 && c >= 1 && c <= nh - 3) {
            float w[4];
            for (int k = 0; k < 4; ++k) {
              const RealDat* q = src.Rows()[r - 1 + k] + c - 1;
              w[k] = CubicStored(q[0], q[1], q[2], q[3], fc);
            }
            // The column pass gives one stored value per row, and those four values are then
            // combined along the rows.
            expected = CubicStored(w[0], w[1], w[2], w[3], fr);
          } else if (r <= nv - 2 && c <= nh - 2) {
            const float top = LerpStored(At(src, r, c), At(src, r, c + 1), fc);
            const float bottom = LerpStored(At(src, r + 1, c), At(src, r + 1, c + 1), fc);
            expected = LerpStored(top, bottom, fr);
          } else {
            continue;  // the edge rules
          }
          EXPECT_EQ(At(out, i, j), expected) << i << "," << j;
          ++checked;
        }
      }
      // Guards against the edge skips hiding the test. Here the bicubic area alone holds 9 * 18 =
      // 162 pixels.
      EXPECT_GT(checked, 100);
    }
  }
}

// Cubic results are not clamped to the range of the source values.
TEST(RealWarpBorder, CubicOvershootIsKept) {
  // A step from 0 to 255 between columns 4 and 5; half a pixel along the rows of the step
  // gives 255 * 1.125 next to it.
  const iImageR src = MakeImage(8, 10, [](long, long h) { return h < 5 ? 0.0 : 255.0; });
  iImageR out;
  iImageUC S;
  Warp(Interp::Cubic, out, S, &src, Shift(0, 0.5));
  // Column 5.5 uses columns 4 to 7 (0, 255, 255, 255), with weights -0.125, 0.625, 0.625 and
  // -0.125 at t = 0.5. That gives 255 * 1.125.
  EXPECT_EQ(At(out, 3, 5), 286.875f);
  // Column 3.5 uses columns 2 to 5 (0, 0, 0, 255), so only the last weight counts: -0.125 * 255.
  EXPECT_EQ(At(out, 3, 3), -31.875f);
}

// The mask must match. Outside the bicubic rule's area the values must also match bit for bit, and
// inside at least one value must differ, which shows the cubic rule is used.
TEST(RealWarpBorder, CubicMatchesBilinearWhereTheNeighbourhoodLeavesTheArea) {
  const long nv = 9, nh = 10;
  const iImageR src = LcgImage(nv, nh, 19);
  // So eV = 8 and eH = 9, which gives the bicubic area rows 2 to 5 and columns 3 to 6 below.
  const Borders b{1, 1, 2, 1};  // inner rows 1..7, columns 2..8
  iImageR lin, cub;
  iImageUC sLin, sCub;
  Warp(Interp::Bilinear, lin, sLin, &src, Shift(0.3, 0.4), b);
  Warp(Interp::Cubic, cub, sCub, &src, Shift(0.3, 0.4), b);
  EXPECT_TRUE(SameBytes(sLin, sCub));
  long differing = 0;
  for (long i = 0; i < nv; ++i) {
    for (long j = 0; j < nh; ++j) {
      // r = i, c = j: the bicubic rule needs r in upper + 1 .. eV - 3 and c in left + 1 .. eH - 3.
      const bool cubic = i >= 2 && i <= 5 && j >= 3 && j <= 6;
      if (!cubic) {
        EXPECT_EQ(At(lin, i, j), At(cub, i, j)) << i << "," << j;
      } else if (At(lin, i, j) != At(cub, i, j)) {
        ++differing;
      }
    }
  }
  EXPECT_GT(differing, 0);
}

// Every pixel of row 4 must be invalid, including the centre column that keeps column 2.
TEST(RealWarpBorder, NearZeroDenominatorSendsThePixelFarOutside) {
  // 5 x 5, vc = hc = 2; a20 = -0.5 makes d = 0 on row 4, where the row numerator is 2.
  const iImageR src = LcgImage(5, 5, 23);
  // A projective identity with only a20 set.
  iGlobalTrafo T(2);
  T.SetElement(2, 0, -0.5f);
  for (const Interp interp : {Interp::Bilinear, Interp::Cubic}) {
    iImageR out;
    iImageUC S;
    Warp(interp, out, S, &src, T);
    // Columns left of the centre run to the lower left corner, right of it to the lower
    // right corner; the centre column's numerator is 0, so it stays on column 2.
    const RealDat expected[5] = {At(src, 4, 0), At(src, 4, 0), At(src, 4, 2), At(src, 4, 4), At(src, 4, 4)};
    for (long j = 0; j < 5; ++j) {
      EXPECT_EQ(At(S, 4, j), 0u) << j;
      EXPECT_EQ(At(out, 4, j), expected[j]) << j;
    }
  }
}

// Positions too large for a 32-bit integer must be clamped like any other outside position, not
// wrapped. 3e9 is already above 2^31.
TEST(RealWarpBorder, PositionsOutsideThe32BitRangeCountAsOutside) {
  const iImageR src = LcgImage(4, 4, 29);
  struct Case {
    double dv, dh;
    long k, m;  // the corner sample taken
  };
  // Each case names the corner row k or column m that the clamped position lands on: the last row
  // or column for large positive shifts, and 0 for negative ones.
  const Case cases[] = {{3e9, 0.5, 3, 0}, {-3e9, 0.5, 0, 0}, {0.5, 1e30, 0, 3}, {-1e30, -1e30, 0, 0}};
  for (const Interp interp : {Interp::Bilinear, Interp::Cubic}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.dv) + "," + std::to_string(c.dh));
      iImageR out;
      iImageUC S;
      Warp(interp, out, S, &src, Shift(c.dv, c.dh));
      EXPECT_EQ(At(S, 0, 0), 0u);
      // The coordinate inside interpolates along the edge; at (0, 0) that is sample (k, m)
      // moved by half a pixel, or the corner itself when both are outside.
      if (c.dv == 0.5) {
        EXPECT_EQ(At(out, 0, 0), At(src, 0, c.m) + 0.5f * (At(src, 1, c.m) - At(src, 0, c.m)));
      } else if (c.dh == 0.5) {
        EXPECT_EQ(At(out, 0, 0), At(src, c.k, 0) + 0.5f * (At(src, c.k, 1) - At(src, c.k, 0)));
      } else {
        EXPECT_EQ(At(out, 0, 0), At(src, c.k, c.m));
      }
    }
  }
}

// An infinite shift and a not-a-number shift must both mark every pixel invalid.
TEST(RealWarpBorder, InfiniteAndNotANumberElementsStayInsideTheRules) {
  const iImageR src = LcgImage(5, 6, 31);
  const iGlobalTrafo inf = Shift(INFINITY, 0);
  const iGlobalTrafo nan = Shift(NAN, NAN);
  for (const Interp interp : {Interp::Bilinear, Interp::Cubic}) {
    for (const iGlobalTrafo* T : {&inf, &nan}) {
      iImageR out;
      iImageUC S;
      Warp(interp, out, S, &src, *T);
      for (long i = 0; i < 5; ++i)
        for (long j = 0; j < 6; ++j) EXPECT_EQ(At(S, i, j), 0u);
    }
    iImageR out;
    iImageUC S;
    // Rerun with not a number to check the value as well as the mask.
    Warp(interp, out, S, &src, nan);
    // Not a number fails every test: the upper left corner.
    EXPECT_EQ(At(out, 2, 3), At(src, 0, 0));
  }
}

// The mask starts at 7, so every byte must be overwritten with 0 or 1.
TEST(RealWarpBorder, MaskIsWrittenEverywhereWithZeroOrOne) {
  const iImageR src = LcgImage(13, 11, 37);
  for (const Interp interp : {Interp::Bilinear, Interp::Cubic}) {
    iImageR out(13, 11, RealDat(0));
    iImageUC S(13, 11, static_cast<unsigned char>(7));
    Warp(interp, out, S, &src, RotZoom(20, 1.3, 2, -3), {1, 0, 2, 1});
    long ones = 0;
    for (long i = 0; i < 13; ++i) {
      for (long j = 0; j < 11; ++j) {
        ASSERT_LE(At(S, i, j), 1u);
        ones += At(S, i, j);
      }
    }
    // The transform and borders leave some pixels valid and some invalid, so both values appear.
    EXPECT_GT(ones, 0);
    EXPECT_LT(ones, 13 * 11);
  }
}

// ---- Output equal to the source ----

TEST(RealWarpAliasing, OutputMayBeTheSource) {
  const iImageR src = LcgImage(23, 19, 41);
  // Covers a pure shift, a rotation with zoom, an affine transform and a projective transform.
  const iGlobalTrafo transforms[] = {Shift(0.3, -1.7), RotZoom(3, 1.05, 0.5, 0.2), Affine(), Projective()};
  for (const iGlobalTrafo& T : transforms) {
    for (const Interp interp : {Interp::Bilinear, Interp::Cubic}) {
      iImageR expected;
      iImageUC sExpected;
      Warp(interp, expected, sExpected, &src, T, {1, 2, 2, 1});
      iImageR self = src;
      iImageUC S;
      Warp(interp, self, S, &self, T, {1, 2, 2, 1});
      EXPECT_TRUE(SameBits(self, expected));
      EXPECT_TRUE(SameBytes(S, sExpected));
    }
    iImageR expected;
    // The MoveBackGlobal case uses an output size unlike the source's and an offset with a
    // negative row.
    expected.MoveBackGlobal(&src, T, 15, 27, -2, 3);
    iImageR self = src;
    self.MoveBackGlobal(&self, T, 15, 27, -2, 3);
    EXPECT_TRUE(SameBits(self, expected));
  }
}

// ---- Paths and threads give the same bytes ----

struct PathCase {
  long nv, nh;
  Borders b;
};

// Sizes range from a single pixel to about 100 x 130, with odd and even sides, with and without
// borders.
const PathCase kPathCases[] = {
    {1, 1, {0, 0, 0, 0}},   {3, 1, {0, 0, 0, 0}},    {2, 3, {0, 0, 0, 0}},    {4, 4, {0, 0, 0, 0}},
    {5, 7, {0, 0, 0, 0}},   {6, 9, {1, 1, 1, 1}},    {17, 13, {0, 0, 0, 0}},  {33, 67, {2, 1, 3, 2}},
    {64, 61, {0, 0, 0, 0}}, {101, 99, {0, 3, 0, 5}}, {97, 130, {4, 4, 4, 4}},
};

// Shifts with fractions, rotations with zoom, an affine transform, a projective transform and a
// matrix with both lean and perspective terms.
std::vector<iGlobalTrafo> PathTransforms() {
  return {Shift(0.37, -0.61),
          Shift(-5.5, 7.25),
          RotZoom(0.5, 1.01, 0.3, -0.2),
          RotZoom(30, 0.8, 4, 1),
          Affine(),
          Projective(),
          FromMatrix({1, 0.1, 0, -0.1, 1, 0, 0.01, 0.02, 1})};
}

TEST(RealWarpPaths, ScalarAndPackedGiveTheSameBytes) {
  for (const PathCase& c : kPathCases) {
    // The seed comes from the size, so each size gets its own data.
    const iImageR src = LcgImage(c.nv, c.nh, static_cast<uint32_t>(c.nv * 1000 + c.nh));
    for (const iGlobalTrafo& T : PathTransforms()) {
      for (const Interp interp : {Interp::Bilinear, Interp::Cubic}) {
        SCOPED_TRACE(std::to_string(c.nv) + "x" + std::to_string(c.nh));
        iImageR scalar, packed;
        iImageUC sScalar, sPacked;
        {
          // The guard only holds inside this block, so the second warp runs with the default
          // paths.
          ScalarPathsGuard guard(true);
          Warp(interp, scalar, sScalar, &src, T, c.b);
        }
        Warp(interp, packed, sPacked, &src, T, c.b);
        EXPECT_TRUE(SameBits(scalar, packed));
        EXPECT_TRUE(SameBytes(sScalar, sPacked));
      }
    }
  }
}

TEST(RealWarpPaths, OneThreadGivesTheSameBytesAsTheDefault) {
  const iImageR src = LcgImage(203, 317, 43);
  for (const iGlobalTrafo& T : PathTransforms()) {
    for (const Interp interp : {Interp::Bilinear, Interp::Cubic}) {
      iImageR one, many;
      iImageUC sOne, sMany;
      {
        // One thread only inside this block. The run below uses the default thread count and must
        // give the same bits.
        ThreadCountGuard guard(1);
        Warp(interp, one, sOne, &src, T, {0, 0, 0, 0});
      }
      Warp(interp, many, sMany, &src, T, {0, 0, 0, 0});
      EXPECT_TRUE(SameBits(one, many));
      EXPECT_TRUE(SameBytes(sOne, sMany));
    }
    iImageR one, many;
    {
      ThreadCountGuard guard(1);
      // The MoveBackGlobal run uses a non-zero offset and an output size unlike the source's.
      one.MoveBackGlobal(&src, T, 190, 330, 5, -4);
    }
    many.MoveBackGlobal(&src, T, 190, 330, 5, -4);
    EXPECT_TRUE(SameBits(one, many));
  }
}

// ---- MoveBackGlobal ----

TEST(RealWarpGlobal, EmptyOutputSizeGivesAnEmptyImage) {
  // A zero output side is allowed and gives an empty image of that shape, unlike a negative side,
  // which throws.
  const iImageR src = LcgImage(3, 4, 47);
  const long sizes[][2] = {{0, 5}, {5, 0}, {0, 0}};
  for (const auto& size : sizes) {
    iImageR out(2, 2, RealDat(1));
    out.MoveBackGlobal(&src, Shift(0.5, 0.5), size[0], size[1], 0, 0);
    EXPECT_EQ(out.Getnv(), size[0]);
    EXPECT_EQ(out.Getnh(), size[1]);
  }
}

TEST(RealWarpGlobal, IdentityGivesTheWindowAtTheOffset) {
  const iImageR src = LcgImage(6, 7, 53);
  struct Case {
    long nv, nh, offV, offH;
  };
  // Windows include ones that start before the source and ones that reach past it. For example, at
  // offset (-2, -3), output (0, 0) reads source (-2, -3) and is clamped to (0, 0).
  const Case cases[] = {{6, 7, 0, 0}, {3, 4, 1, 2}, {1, 1, 5, 6}, {9, 11, -2, -3}, {4, 4, 4, 5}};
  // Identity transforms of all three kinds must behave the same.
  for (const iGlobalTrafo& T : {iGlobalTrafo(0), iGlobalTrafo(1), iGlobalTrafo(2)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.nv) + "x" + std::to_string(c.nh) + " at " + std::to_string(c.offV) + "," +
                   std::to_string(c.offH));
      iImageR out;
      out.MoveBackGlobal(&src, T, c.nv, c.nh, c.offV, c.offH);
      ASSERT_EQ(out.Getnv(), c.nv);
      ASSERT_EQ(out.Getnh(), c.nh);
      if (c.nv == 6 && c.nh == 7 && c.offV == 0 && c.offH == 0) {
        EXPECT_TRUE(SameBits(out, src));
      }
      // Integer positions: inside the source the sample itself, outside the nearest edge sample.
      for (long i = 0; i < c.nv; ++i) {
        for (long j = 0; j < c.nh; ++j) {
          // The source is 6 x 7, so rows clamp to 0..5 and columns to 0..6.
          const long v = std::min(std::max(i + c.offV, 0L), 5L);
          const long h = std::min(std::max(j + c.offH, 0L), 6L);
          EXPECT_EQ(At(out, i, j), At(src, v, h)) << i << "," << j;
        }
      }
    }
  }
}

// Follows the same half-pixel rule as the border warp: four samples inside, and two samples along
// the last row or column.
TEST(RealWarpGlobal, SamplesBilinearlyAndAlongTheEdges) {
  const iImageR src = MakeImage(4, 5, [](long v, long h) { return (v * 5 + h * 3) % 11; });
  iImageR out;
  out.MoveBackGlobal(&src, Shift(0.5, 0.5), 4, 5, 0, 0);
  for (long i = 0; i < 4; ++i) {
    for (long j = 0; j < 5; ++j) {
      double expected;
      if (i < 3 && j < 4) {
        expected = (At(src, i, j) + At(src, i, j + 1) + At(src, i + 1, j) + At(src, i + 1, j + 1)) / 4.0;
      } else if (j < 4) {
        expected = (At(src, i, j) + At(src, i, j + 1)) / 2.0;
      } else if (i < 3) {
        expected = (At(src, i, j) + At(src, i + 1, j)) / 2.0;
      } else {
        expected = At(src, i, j);
      }
      EXPECT_EQ(At(out, i, j), static_cast<RealDat>(expected)) << i << "," << j;
    }
  }
}

// Output (0, 0) takes source (5, 8), and output (4, 6) takes source (1, 2).
TEST(RealWarpGlobal, LinearPartActsAboutTheOutputCentre) {
  // A half turn of a 5 x 7 output about its centre (2, 3), moved by the offset (1, 2):
  // output (i, j) takes source (1 + 4 - i, 2 + 6 - j).
  const iImageR src = LcgImage(8, 9, 59);
  const iGlobalTrafo T = FromMatrix({-1, 0, 0, 0, -1, 0, 0, 0, 1});
  iImageR out;
  out.MoveBackGlobal(&src, T, 5, 7, 1, 2);
  for (long i = 0; i < 5; ++i)
    for (long j = 0; j < 7; ++j) EXPECT_EQ(At(out, i, j), At(src, 5 - i, 8 - j)) << i << "," << j;
}

// Only the bilinear border warp is compared, and every transform must give the same bits.
TEST(RealWarpGlobal, MatchesTheBorderWarpWithoutBorders) {
  // Same size, offset 0 and no borders: the same centre, rules and values as interp 32.
  const iImageR src = LcgImage(21, 18, 61);
  for (const iGlobalTrafo& T : PathTransforms()) {
    iImageR global, border;
    iImageUC S;
    global.MoveBackGlobal(&src, T, 21, 18, 0, 0);
    Warp(Interp::Bilinear, border, S, &src, T);
    EXPECT_TRUE(SameBits(global, border));
  }
}

}  // namespace
