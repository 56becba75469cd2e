#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "TestSupport.h"
#include "iBorderSize.h"
#include "iImageR.h"

// Sizes in messages of failed checks (found by argument lookup, hence outside the
// unnamed namespace).
static std::ostream& operator<<(std::ostream& os, const iBorderSize& b) {
  return os << "(" << b.up << ", " << b.low << ", " << b.left << ", " << b.right << ")";
}

namespace {

using testsupport::Err;
using testsupport::ThrownText;

// The engine's thresholds.
constexpr RealDat kIntensity = 30;
constexpr RealDat kDiffOne = 12;
constexpr RealDat kDiffTwo = 45;

// The engine's limits: a fifth of the rows and of the columns.
iBorderSize EngineLimits(long nv, long nh) {
  return iBorderSize(nv / 5, nv / 5, nh / 5, nh / 5);
}

iBorderSize Detect(const iImageR& I, const iBorderSize& maxSizes, RealDat intensity = kIntensity,
                   RealDat diffOne = kDiffOne, RealDat diffTwo = kDiffTwo) {
  iBorderSize b(7, 7, 7, 7);  // earlier contents must not matter
  b.detBorders(I, intensity, diffOne, diffTwo, maxSizes);
  return b;
}

// A picture of vertical stripes 128 / 148, four columns wide: never dark, and its second
// differences (at most 40 in size) never pass the engine's edge test.
iImageR Picture(long nv, long nh) {
  iImageR I(nv, nh, iClear::No);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) I.Rows()[v][h] = (h / 4) % 2 ? 148 : 128;
  return I;
}

// Paints bars of the given sizes with dark samples (values 0..16 as in real letterboxes).
void PaintBars(iImageR& I, long up, long low, long left, long right) {
  const long nv = I.Getnv();
  const long nh = I.Getnh();
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h)
      if (v < up || v >= nv - low || h < left || h >= nh - right)
        I.Rows()[v][h] = static_cast<RealDat>((v + h) % 17);
}

void SetRow(iImageR& I, long v, RealDat value) {
  for (long h = 0; h < I.Getnh(); ++h) I.Rows()[v][h] = value;
}

void SetColumn(iImageR& I, long h, RealDat value) {
  for (long v = 0; v < I.Getnv(); ++v) I.Rows()[v][h] = value;
}

// ---------------------------------------------------------------------------------------
// Sizes, comparison and their checks

TEST(BorderSizeValueTest, ConstructorAndSetSizesStoreTheFourSizes) {
  iBorderSize b(1, 2, 3, 4);
  EXPECT_EQ(b.up, 1);
  EXPECT_EQ(b.low, 2);
  EXPECT_EQ(b.left, 3);
  EXPECT_EQ(b.right, 4);
  b.setSizes(0, 0, 0, 0);
  EXPECT_TRUE(b.isEqual(0));
}

TEST(BorderSizeValueTest, NegativeOrTooLargeSizesFailInOrderAndChangeNothing) {
  constexpr const char* where = "iBorderSize::setSizes";
  constexpr long kBig = 2147483648L;
  struct Case {
    long up, low, left, right;
    std::string message;
  };
  const Case cases[] = {
      {-1, 0, 0, 0, "up (-1) must be >= 0"},
      {0, -2, 0, 0, "low (-2) must be >= 0"},
      {0, 0, -3, 0, "left (-3) must be >= 0"},
      {0, 0, 0, -3, "right (-3) must be >= 0"},
      {-1, -2, -3, -4, "up (-1) must be >= 0"},
      {5, 6, -7, -8, "left (-7) must be >= 0"},
      {kBig, -1, 0, 0, "low (-1) must be >= 0"},
      {kBig, 0, 0, 0, "up (2147483648) must be <= 2147483647"},
      {0, 0, 0, kBig, "right (2147483648) must be <= 2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ThrownText([&] { iBorderSize(c.up, c.low, c.left, c.right); }), Err(where, c.message));
    iBorderSize b(1, 2, 3, 4);
    EXPECT_EQ(ThrownText([&] { b.setSizes(c.up, c.low, c.left, c.right); }), Err(where, c.message));
    EXPECT_TRUE(b == iBorderSize(1, 2, 3, 4)) << b;
  }
  iBorderSize largest(2147483647L, 0, 0, 0);
  EXPECT_EQ(largest.up, INT32_MAX);
}

TEST(BorderSizeValueTest, IsEqualComparesAllFourSizes) {
  EXPECT_TRUE(iBorderSize(0, 0, 0, 0).isEqual(0));
  EXPECT_FALSE(iBorderSize(0, 0, 0, 1).isEqual(0));
  EXPECT_FALSE(iBorderSize(1, 0, 0, 0).isEqual(0));
  EXPECT_TRUE(iBorderSize(3, 3, 3, 3).isEqual(3));
  EXPECT_FALSE(iBorderSize(3, 3, 3, 3).isEqual(4));
  EXPECT_FALSE(iBorderSize(0, 0, 0, 0).isEqual(4294967296L));  // not its low 32 bits
  EXPECT_EQ(ThrownText([] { iBorderSize(0, 0, 0, 0).isEqual(-1); }),
            Err("iBorderSize::isEqual", "Input value (-1) must be >= 0"));
}

TEST(BorderSizeValueTest, EqualityIsPairwise) {
  const iBorderSize a(1, 2, 3, 4);
  EXPECT_TRUE(a == iBorderSize(1, 2, 3, 4));
  EXPECT_FALSE(a == iBorderSize(2, 1, 3, 4));
  EXPECT_FALSE(a == iBorderSize(1, 2, 4, 3));
  EXPECT_FALSE(a == iBorderSize(1, 2, 3, 5));
  EXPECT_TRUE(a != iBorderSize(0, 2, 3, 4));
  iBorderSize copy = a;
  EXPECT_TRUE(copy == a);
}

// ---------------------------------------------------------------------------------------
// Detection: arguments

TEST(BorderSizeDetectTest, NegativeOrNaNThresholdsFailBeforeTheSizesChange) {
  constexpr const char* where = "iBorderSize::detBorders";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    RealDat intensity, one, two;
    std::string message;
  };
  const Case cases[] = {
      {-1, 12, 45, "Maximal border intensity (-1) must be >= 0."},
      {-1, -2, -3, "Maximal border intensity (-1) must be >= 0."},
      {30, -2, 45, "Maximal difference one (-2) must be >= 0."},
      // The third check repeats the text of the second with its own value.
      {30, 12, -2.5f, "Maximal difference one (-2.5) must be >= 0."},
      {nan, 12, 45, "Maximal border intensity (nan) must be >= 0."},
      {30, nan, 45, "Maximal difference one (nan) must be >= 0."},
      {30, 12, nan, "Maximal difference one (nan) must be >= 0."},
  };
  const iImageR I(10, 10, RealDat(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    iBorderSize b(1, 2, 3, 4);
    EXPECT_EQ(ThrownText([&] { b.detBorders(I, c.intensity, c.one, c.two, iBorderSize(2, 2, 2, 2)); }),
              Err(where, c.message));
    EXPECT_TRUE(b == iBorderSize(1, 2, 3, 4)) << b;
  }
}

// ---------------------------------------------------------------------------------------
// Detection: the border table

TEST(BorderSizeDetectTest, BlackFrameGivesTheEngineLimits) {
  const long sizes[][2] = {{576, 720}, {60, 80}, {7, 11}, {5, 5}, {3, 4}};
  for (const auto& s : sizes) {
    const long nv = s[0];
    const long nh = s[1];
    SCOPED_TRACE(std::to_string(nv) + "x" + std::to_string(nh));
    iImageR I(nv, nh, RealDat(0));
    PaintBars(I, nv, 0, 0, 0);  // dark noise 0..16 everywhere
    EXPECT_TRUE(Detect(I, EngineLimits(nv, nh)) == iBorderSize(nv / 5, nv / 5, nh / 5, nh / 5))
        << Detect(I, EngineLimits(nv, nh));
  }
}

TEST(BorderSizeDetectTest, LetterboxAndPillarboxTable) {
  struct Case {
    long nv, nh;
    long up, low, left, right;  // painted bars
    iBorderSize maxSizes;
    iBorderSize expected;
  };
  const Case cases[] = {
      {60, 80, 0, 0, 0, 0, EngineLimits(60, 80), {0, 0, 0, 0}},
      {60, 80, 5, 5, 0, 0, EngineLimits(60, 80), {5, 5, 0, 0}},
      {60, 80, 3, 8, 0, 0, EngineLimits(60, 80), {3, 8, 0, 0}},
      {60, 80, 0, 0, 6, 6, EngineLimits(60, 80), {0, 0, 6, 6}},
      {60, 80, 4, 2, 9, 1, EngineLimits(60, 80), {4, 2, 9, 1}},
      {60, 80, 12, 12, 16, 16, EngineLimits(60, 80), {12, 12, 16, 16}},
      // Bars thicker than the limits stop at them.
      {60, 80, 20, 15, 30, 17, EngineLimits(60, 80), {12, 12, 16, 16}},
      {60, 80, 5, 5, 5, 5, iBorderSize(3, 5, 2, 5), {3, 5, 2, 5}},
      // A maximal size of 0 skips its side.
      {60, 80, 5, 5, 5, 5, iBorderSize(0, 5, 0, 5), {0, 5, 0, 5}},
      {60, 80, 5, 5, 5, 5, iBorderSize(0, 0, 0, 0), {0, 0, 0, 0}},
      {576, 720, 72, 72, 0, 0, EngineLimits(576, 720), {72, 72, 0, 0}},
      {576, 720, 0, 0, 90, 90, EngineLimits(576, 720), {0, 0, 90, 90}},
      {576, 720, 120, 0, 150, 0, EngineLimits(576, 720), {115, 0, 144, 0}},
  };
  for (const Case& c : cases) {
    iImageR I = Picture(c.nv, c.nh);
    PaintBars(I, c.up, c.low, c.left, c.right);
    const iBorderSize b = Detect(I, c.maxSizes);
    EXPECT_TRUE(b == c.expected) << "bars (" << c.up << ", " << c.low << ", " << c.left << ", " << c.right
                                 << ") in " << c.nv << "x" << c.nh << ": got " << b << ", expected "
                                 << c.expected;
  }
}

TEST(BorderSizeDetectTest, SoftTransitionJoinsTheBarWhenThePictureBehindItIsBright) {
  // k dark rows, one dim row of 60 (not dark), then the picture: the dim row joins the
  // border when the row behind it is markedly brighter than the mean of its neighbours.
  struct Case {
    RealDat picture;
    long expectedExtra;
  };
  const Case cases[] = {{200, 1}, {100, 0}, {60, 0}};
  for (long k : {0L, 1L, 4L}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("k=" + std::to_string(k) + " picture=" + std::to_string(c.picture));
      iImageR I(60, 80, c.picture);
      for (long v = 0; v < k; ++v) SetRow(I, v, 10);
      SetRow(I, k, 60);
      // The same at the bottom and, over the picture rows, at the left and right.
      for (long v = 0; v < k; ++v) SetRow(I, 59 - v, 10);
      SetRow(I, 59 - k, 60);
      const iBorderSize b = Detect(I, EngineLimits(60, 80));
      EXPECT_EQ(b.up, k + c.expectedExtra);
      EXPECT_EQ(b.low, k + c.expectedExtra);
      EXPECT_EQ(b.left, 0);
      EXPECT_EQ(b.right, 0);

      iImageR J(60, 80, c.picture);
      for (long h = 0; h < k; ++h) SetColumn(J, h, 10);
      SetColumn(J, k, 60);
      for (long h = 0; h < k; ++h) SetColumn(J, 79 - h, 10);
      SetColumn(J, 79 - k, 60);
      const iBorderSize s = Detect(J, EngineLimits(60, 80));
      EXPECT_TRUE(s == iBorderSize(0, 0, k + c.expectedExtra, k + c.expectedExtra)) << s;
    }
  }
}

TEST(BorderSizeDetectTest, BrightSecondRowGivesOneRowWithoutDarkLines) {
  iImageR I(20, 30, RealDat(128));
  SetRow(I, 1, 255);
  EXPECT_TRUE(Detect(I, EngineLimits(20, 30)) == iBorderSize(1, 0, 0, 0)) << Detect(I, EngineLimits(20, 30));
  // No edge test runs on a side whose maximal size is 0.
  EXPECT_TRUE(Detect(I, iBorderSize(0, 4, 6, 6)).isEqual(0));
}

TEST(BorderSizeDetectTest, ThresholdsBelowOneMillionthDetectNothing) {
  iImageR I(20, 30, RealDat(0));
  const iBorderSize limits = EngineLimits(20, 30);
  EXPECT_TRUE(Detect(I, limits, kIntensity, 0, 0).isEqual(0));
  EXPECT_TRUE(Detect(I, limits, kIntensity, 9e-7f, 9e-7f).isEqual(0));
  // One of them is enough to run the detection: the black frame fills the limits.
  EXPECT_TRUE(Detect(I, limits, kIntensity, 0, 45) == limits);
  EXPECT_TRUE(Detect(I, limits, kIntensity, 1e-6f, 0) == limits);
  // With a maximal difference one of 0, any sample above the intensity makes a line light.
  I.Rows()[0][0] = 30.5f;
  EXPECT_EQ(Detect(I, limits, kIntensity, 0, 45).up, 0);
}

TEST(BorderSizeDetectTest, DarknessAndEdgeBoundsAreExact) {
  const iBorderSize limits(4, 0, 0, 0);
  // Maximal difference one 2: T1 = 16. A row of intensity + 2 has measure 16 (dark), a
  // row of intensity + 2.5 has 39.0625 (not dark); a sample equal to the intensity adds
  // nothing. The picture of 35 is not dark and too dim for the edge test (T2 = 9).
  iImageR I(20, 30, RealDat(35));
  SetRow(I, 0, 32);
  SetRow(I, 1, 30);
  EXPECT_EQ(Detect(I, limits, 30, 2, 3).up, 2);
  SetRow(I, 1, 32.5f);
  EXPECT_EQ(Detect(I, limits, 30, 2, 3).up, 1);

  // Maximal difference two 3: T2 = 9. Rows 10, 12, 11 give D = -3 everywhere (measure
  // equal to the bound: no pass); rows 10, 12, 10 give D = -4 (pass).
  iImageR J(20, 30, RealDat(100));
  SetRow(J, 0, 10);
  SetRow(J, 1, 12);
  SetRow(J, 2, 11);
  EXPECT_EQ(Detect(J, limits, 5, 1, 3).up, 0);
  SetRow(J, 2, 10);
  EXPECT_EQ(Detect(J, limits, 5, 1, 3).up, 1);
}

TEST(BorderSizeDetectTest, SideBordersIgnoreTheRowsOfUpperAndLowerBorders) {
  // Column 0 is bright in the top bar only; over all rows it would not be dark, over the
  // rows between the bars it is.
  const long nv = 60;
  const long nh = 400;
  iImageR I = Picture(nv, nh);
  PaintBars(I, 10, 0, 5, 0);
  for (long v = 0; v < 10; ++v) I.Rows()[v][0] = 70;
  EXPECT_TRUE(Detect(I, EngineLimits(nv, nh)) == iBorderSize(10, 0, 5, 0)) << Detect(I, EngineLimits(nv, nh));
}

TEST(BorderSizeDetectTest, SecondFrameBoundedByTheFirstAndLimitsMayBeThisObject) {
  // The engine's pattern: the first frame's borders bound the second frame's.
  iImageR first = Picture(60, 80);
  PaintBars(first, 4, 4, 0, 0);
  iImageR second = Picture(60, 80);
  PaintBars(second, 8, 2, 3, 0);
  const iBorderSize b1 = Detect(first, EngineLimits(60, 80));
  ASSERT_TRUE(b1 == iBorderSize(4, 4, 0, 0)) << b1;
  EXPECT_TRUE(Detect(second, b1) == iBorderSize(4, 2, 0, 0)) << Detect(second, b1);

  iBorderSize self = EngineLimits(60, 80);
  self.detBorders(second, kIntensity, kDiffOne, kDiffTwo, self);
  EXPECT_TRUE(self == iBorderSize(8, 2, 3, 0)) << self;
}

TEST(BorderSizeDetectTest, LimitsBeyondTheImageStayInsideAndLeaveAPicture) {
  struct Case {
    long nv, nh;
    iBorderSize maxSizes;
  };
  const Case cases[] = {
      {0, 0, {5, 5, 5, 5}},   {0, 7, {5, 5, 5, 5}},           {7, 0, {5, 5, 5, 5}},
      {1, 1, {5, 5, 5, 5}},   {2, 2, {5, 5, 5, 5}},           {3, 3, {9, 9, 9, 9}},
      {10, 10, {8, 8, 8, 8}}, {10, 10, {100, 100, 100, 100}}, {4, 50, {3, 3, 40, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nv) + "x" + std::to_string(c.nh));
    // Black frames and frames with a bright line behind the first one: every edge test.
    for (int pattern = 0; pattern < 3; ++pattern) {
      iImageR I(c.nv, c.nh, RealDat(0));
      if (pattern == 1 && c.nv > 1)
        for (long h = 0; h < c.nh; ++h) I.Rows()[1][h] = I.Rows()[c.nv - 2][h] = 255;
      if (pattern == 2)
        for (long v = 0; v < c.nv; ++v)
          for (long h = 0; h < c.nh; ++h) I.Rows()[v][h] = (v + h) % 2 ? 255 : 0;
      const iBorderSize b = Detect(I, c.maxSizes);
      EXPECT_LE(b.up, c.maxSizes.up);
      EXPECT_LE(b.low, c.maxSizes.low);
      EXPECT_LE(b.left, c.maxSizes.left);
      EXPECT_LE(b.right, c.maxSizes.right);
      if (c.nv > 0 && c.nh > 0) {
        EXPECT_LT(b.up + b.low, c.nv) << b;
        EXPECT_LT(b.left + b.right, c.nh) << b;
      } else {
        EXPECT_TRUE(b.isEqual(0)) << b;
      }
    }
  }
  // All black with limits beyond the image: each side takes what the earlier ones left.
  iImageR black(10, 10, RealDat(0));
  EXPECT_TRUE(Detect(black, iBorderSize(8, 8, 8, 8)) == iBorderSize(8, 1, 8, 1))
      << Detect(black, {8, 8, 8, 8});
}

}  // namespace
