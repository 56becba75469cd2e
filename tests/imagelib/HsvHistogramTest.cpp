/*
 * Tests the HSV histogram helpers and iImageR::SubHistHSV. The helpers are the single-precision
 * scale constants, MakeBinning, BinIndex, the grid walk and ColourBin/AddColour. The Counts helper
 * flattens a cube to its nonzero cells in plane, row, column order, so each result is compared as
 * one ordered list. The colour tests pin the exact bin chosen for known RGB triples and for
 * samples outside 0..255. The gray-image tests check the default bins, which step-grid pixels are
 * counted, that the output is reshaped and cleared, and the order in which bad arguments are
 * refused. A refused call leaves the histogram unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "HsvHistogram.h"
#include "TestSupport.h"
#include "iImageR.h"
#include "iIntCube.h"

namespace {

using testsupport::Err;
using testsupport::ThrownText;

// Used as sample values that must fall outside every bin, so the colour is not counted.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Every nonzero count of a cube as (H, S, V, count), in storage order.
struct Count {
  // Plane, row and column indices of the cell, which the histogram uses as the H, S and V bins.
  long H, S, V;
  int32_t n;
  bool operator==(const Count& o) const { return H == o.H && S == o.S && V == o.V && n == o.n; }
};
// Lets gtest print a mismatching list of counts in readable form.
std::ostream& operator<<(std::ostream& os, const Count& c) {
  return os << "[" << c.H << "][" << c.S << "][" << c.V << "]=" << c.n;
}
// Walks planes, then rows, then columns, so the list comes out in storage order; an empty or
// all-zero cube gives an empty list.
std::vector<Count> Counts(const iIntCube& hist) {
  std::vector<Count> out;
  for (long i = 0; i < hist.GetnPlanes(); ++i)
    for (long j = 0; j < hist.GetnRows(); ++j)
      for (long k = 0; k < hist.GetnCols(); ++k)
        if (hist[i][j][k] != 0) out.push_back({i, j, k, hist[i][j][k]});
  return out;
}

// ---------------------------------------------------------------------------------------
// Scales and indices

TEST(HsvHistScalesTest, ConstantsAreTheSinglePrecisionNumbers) {
  // Each constant is widened to double and compared exactly, which pins the float value down to
  // its last bit.
  EXPECT_EQ(static_cast<double>(hsvhist::kValueScale), 0.0039215688593685627);
  EXPECT_EQ(static_cast<double>(hsvhist::kHueScale), 0.16666664183139801);
  EXPECT_EQ(static_cast<double>(hsvhist::kSatScale), 0.99999904632568359);
  EXPECT_EQ(hsvhist::kDarkLimit, 1e-6f);
}

// The products are worked in double and then rounded to float, for example m_vF equals float(15
// times the value constant) for 16 bins. With one bin per axis the factor n minus 1 is 0, so every
// scale is 0 and everything lands in bin 0.
TEST(HsvHistScalesTest, ScalesAreSinglePrecisionProducts) {
  const hsvhist::Binning b = hsvhist::MakeBinning(7, 7, 16);
  EXPECT_EQ(b.m_nH, 7);
  EXPECT_EQ(b.m_nS, 7);
  EXPECT_EQ(b.m_nV, 16);
  // 6 is nH minus 1: the hue factor for 7 bins.
  EXPECT_EQ(b.m_hF, static_cast<float>(6 * 0.16666664183139801));
  EXPECT_EQ(b.m_sF, static_cast<float>(6 * 0.99999904632568359));
  EXPECT_EQ(b.m_vF, static_cast<float>(15 * 0.0039215688593685627));
  EXPECT_EQ(static_cast<float>(b.m_hF * 2.0), 1.99999976f);  // pure green lands in hue bin 1
  const hsvhist::Binning one = hsvhist::MakeBinning(1, 1, 1);
  EXPECT_EQ(one.m_hF, 0.0f);
  EXPECT_EQ(one.m_sF, 0.0f);
  EXPECT_EQ(one.m_vF, 0.0f);
}

TEST(HsvHistScalesTest, BinIndexTruncatesInsideTheRangeOnly) {
  struct Case {
    double x;
    long n;
    bool inside;
    long index;
  };
  const Case cases[] = {
      {0.0, 7, true, 0},    {6.999, 7, true, 6},  {7.0, 7, false, 0}, {-0.999, 7, true, 0},
      {-1.0, 7, false, 0},  {-5.5, 7, false, 0},  {3.7, 7, true, 3},  {0.5, 1, true, 0},
      {1.0, 1, false, 0},   {kNaN, 7, false, 0},  {kInf, 7, false, 0}, {-kInf, 7, false, 0},
      {1e300, 7, false, 0}, {-1e300, 7, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " of " + std::to_string(c.n));
    long index = -99;
    EXPECT_EQ(hsvhist::BinIndex(c.x, c.n, index), c.inside);
    // Checks that the output is written only when the value is inside.
    EXPECT_EQ(index, c.inside ? c.index : -99);
  }
}

// Every row fits ((n - 1) % step + 1) / 2. For example, 4 with step 2 gives (1 + 1) / 2 = 1, and 6
// with step 3 gives (2 + 1) / 2 = 1.
TEST(HsvHistScalesTest, GridStartsAtHalfTheRemainder) {
  const long cases[][3] = {{5, 2, 0}, {4, 2, 1}, {9, 1, 0}, {6, 6, 3}, {7, 7, 3}, {7, 3, 0}, {8, 3, 1}, {6, 3, 1}};
  for (const auto& c : cases) EXPECT_EQ(hsvhist::GridStart(c[0], c[1]), c[2]) << c[0] << " step " << c[1];
}

// The callback gets (v, h). Rows start at GridStart(5, 2) = 0 and columns at GridStart(4, 2) = 1,
// and both advance by the step. The whole of a row is visited before moving to the next.
TEST(HsvHistScalesTest, GridVisitsRowByRow) {
  std::vector<std::pair<long, long>> seen;
  hsvhist::VisitGrid(5, 4, 2, [&](long v, long h) { seen.emplace_back(v, h); });
  const std::vector<std::pair<long, long>> expected = {{0, 1}, {0, 3}, {2, 1}, {2, 3}, {4, 1}, {4, 3}};
  EXPECT_EQ(seen, expected);
}

// ---------------------------------------------------------------------------------------
// Colour rule

struct ColourCase {
  const char* name;
  double R, G, B;
  bool counted;
  long H, S, V;
};

// Each case gives the expected (H, S, V) bins with 7 bins per axis, or marks the colour as not
// counted; on false the bins are not checked.
TEST(HsvHistColourTest, KnownColoursWithSevenBins) {
  const ColourCase cases[] = {
      {"black", 0, 0, 0, true, 0, 0, 0},
      {"gray", 128, 128, 128, true, 0, 0, 3},
      {"white", 255, 255, 255, true, 0, 0, 6},
      {"red", 255, 0, 0, true, 5, 5, 6},
      {"green", 0, 255, 0, true, 1, 5, 6},
      {"blue", 0, 0, 255, true, 3, 5, 6},
      {"yellow", 255, 255, 0, true, 0, 5, 6},
      {"magenta", 255, 0, 255, true, 4, 5, 6},
      {"cyan", 0, 255, 255, true, 2, 5, 6},
      {"orange-brown", 200, 100, 50, true, 0, 4, 4},
      {"dark red", 60, 20, 10, true, 0, 4, 1},
      {"near gray in the last case", 100, 100.0000001, 100, true, 0, 0, 2},
      // Samples outside 0..255: V above the range, S pushed above its range, all negative.
      {"too bright", 300, 10, 10, false, 0, 0, 0},
      {"negative blue", 100, 50, -50, false, 0, 0, 0},
      {"all negative", 0, -1, -2, true, 0, 0, 0},
      {"far below zero", -300, -300, -300, false, 0, 0, 0},
      {"not a number", kNaN, 10, 10, false, 0, 0, 0},
      {"infinite red", kInf, 0, 0, false, 0, 0, 0},
  };
  // With 7 bins, each scale is 6 times its constant rounded to float.
  const hsvhist::Binning bins = hsvhist::MakeBinning(7, 7, 7);
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    long H = -1, S = -1, V = -1;
    ASSERT_EQ(hsvhist::ColourBin(bins, c.R, c.G, c.B, H, S, V), c.counted);
    if (!c.counted) continue;
    EXPECT_EQ(H, c.H);
    EXPECT_EQ(S, c.S);
    EXPECT_EQ(V, c.V);
  }
}

// Hue and saturation scales are just below a whole number: 6 × 0.99999905 is about 5.9999943. Full
// saturation therefore truncates to 5, and bin 6 is never reached. The value product for 255
// reaches 6, so V alone uses the top bin. The walk steps every sample by 5, from 0 to 255.
TEST(HsvHistColourTest, TopHueAndSaturationBinsStayEmptyFor8BitSamples) {
  const hsvhist::Binning bins = hsvhist::MakeBinning(7, 7, 7);
  long maxH = 0, maxS = 0, maxV = 0;
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 5)
      for (int b = 0; b < 256; b += 5) {
        long H, S, V;
        ASSERT_TRUE(hsvhist::ColourBin(bins, r, g, b, H, S, V)) << r << "," << g << "," << b;
        maxH = std::max(maxH, H);
        maxS = std::max(maxS, S);
        maxV = std::max(maxV, V);
      }
  // Expected maxima are one below the top bin for H and S, and the top bin for V.
  EXPECT_EQ(maxH, 5);
  EXPECT_EQ(maxS, 5);
  EXPECT_EQ(maxV, 6);
}

// Each call adds 1 to the colour's cell. An out-of-range colour such as R = 300 adds nothing.
TEST(HsvHistColourTest, AddColourCountsOnlyInsidePixels) {
  const hsvhist::Binning bins = hsvhist::MakeBinning(7, 7, 7);
  iIntCube hist;
  hist.ResizeAndClear(7, 7, 7);
  hsvhist::AddColour(hist, bins, 255, 0, 0);
  hsvhist::AddColour(hist, bins, 255, 0, 0);
  hsvhist::AddColour(hist, bins, 0, 0, 0);
  hsvhist::AddColour(hist, bins, 300, 10, 10);
  // Black's cell (0, 0, 0) comes first in storage order; the two red calls give a count of 2 in
  // (5, 5, 6).
  EXPECT_EQ(Counts(hist), (std::vector<Count>{{0, 0, 0, 1}, {5, 5, 6, 2}}));
}

// ---------------------------------------------------------------------------------------
// Gray images

TEST(HsvHistGrayTest, DefaultBinsOfTheRealImage) {
  const iImageR img(3, 3, iClear::Yes);
  long nH = 0, nS = 0, nV = 0;
  img.GetDefaultHistBins(nH, nS, nV);
  EXPECT_EQ(nH, 1);
  EXPECT_EQ(nS, 1);
  EXPECT_EQ(nV, 16);
}

// With 16 V bins the factor is about 0.0588235. For example, 128 gives 7.53, so bin 7, and -10
// gives -0.59, which truncates into bin 0. Also, -17.1 gives -1.006 and 273 gives 16.06, and both
// fall outside. The 2 × 3 image at step 1 counts all 6 pixels in one bin.
TEST(HsvHistGrayTest, GrayValuesWithDefaultBins) {
  struct Case {
    RealDat value;
    long V;  // -1: not counted
  };
  // -1 in the V column means the gray value must not be counted at all.
  const Case cases[] = {{255, 15}, {16, 0}, {18, 1}, {128, 7}, {0, 0}, {-10, 0}, {-17.1f, -1}, {271, 15},
                        {273, -1}, {290, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const iImageR img(2, 3, c.value);
    iIntCube hist;
    img.SubHistHSV(hist, 1, 1, 16, 1);
    ASSERT_EQ(hist.GetnPlanes(), 1);
    ASSERT_EQ(hist.GetnRows(), 1);
    ASSERT_EQ(hist.GetnCols(), 16);
    if (c.V < 0)
      EXPECT_TRUE(Counts(hist).empty());
    else
      EXPECT_EQ(Counts(hist), (std::vector<Count>{{0, 0, c.V, 6}}));
  }
  const iImageR nan(1, 1, std::numeric_limits<RealDat>::quiet_NaN());
  iIntCube hist;
  nan.SubHistHSV(hist, 1, 1, 16, 1);
  EXPECT_TRUE(Counts(hist).empty());
}

TEST(HsvHistGrayTest, GridPixelsAreTheOnesCounted) {
  // With 256 value bins the scale is exactly 1, so each sample names its own bin.
  ASSERT_EQ(hsvhist::MakeBinning(1, 1, 256).m_vF, 1.0f);
  // Each pixel holds 10v + h + 0.5, so its bin equals 10v + h and names the pixel that was
  // counted.
  struct Case {
    long nv, nh, step;
    std::vector<long> bins;  // 10 v + h of the grid pixels
  };
  // For example, 5 × 7 at step 5 starts rows at GridStart(5, 5) = 2 and columns at GridStart(7, 5)
  // = 1, giving pixels (2, 1) and (2, 6), so bins 21 and 26.
  const Case cases[] = {
      {5, 4, 2, {1, 3, 21, 23, 41, 43}},
      {4, 5, 2, {10, 12, 14, 30, 32, 34}},
      {3, 3, 1, {0, 1, 2, 10, 11, 12, 20, 21, 22}},
      {5, 7, 5, {21, 26}},
      {7, 7, 7, {33}},
      {9, 8, 3, {11, 14, 17, 41, 44, 47, 71, 74, 77}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nv) + "x" + std::to_string(c.nh) + " step " + std::to_string(c.step));
    iImageR img(c.nv, c.nh, iClear::No);
    // The image is made with iClear::No, so every pixel is written here before use.
    for (long v = 0; v < c.nv; ++v)
      for (long h = 0; h < c.nh; ++h) img.Rows()[v][h] = static_cast<RealDat>(10 * v + h) + 0.5f;
    iIntCube hist;
    img.SubHistHSV(hist, 1, 1, 256, c.step);
    std::vector<Count> expected;
    for (const long b : c.bins) expected.push_back({0, 0, b, 1});
    EXPECT_EQ(Counts(hist), expected);
  }
}

// The cube starts as 2 × 2 × 2 full of 9s. The result takes the requested 3 × 2 × 7 shape and
// keeps none of the old counts. A 4 × 4 image at step 2 counts 4 pixels. At 255 with 7 V bins,
// those pixels land in bin 6.
TEST(HsvHistGrayTest, HistogramIsClearedAndReshapedFirst) {
  const iImageR img(4, 4, 255.0f);
  iIntCube hist;
  hist.ResizeAndClear(2, 2, 2);
  hist = 9;
  img.SubHistHSV(hist, 3, 2, 7, 2);
  EXPECT_EQ(hist.GetnPlanes(), 3);
  EXPECT_EQ(hist.GetnRows(), 2);
  EXPECT_EQ(hist.GetnCols(), 7);
  EXPECT_EQ(Counts(hist), (std::vector<Count>{{0, 0, 6, 4}}));
}

// The table is in checking order: an empty image is refused before the bin counts, and those
// before the step. The step is then compared against the image size, with a place name of
// iImageR::SubHist. A step of 6 is refused when either side of the image is 5.
TEST(HsvHistGrayTest, ArgumentChecksInOrder) {
  struct Case {
    long nv, nh, nH, nS, nV, step;
    std::string where, message;
  };
  // Rows with several bad arguments show which check fires first.
  const Case cases[] = {
      {0, 4, 0, 0, 0, 0, "iImageR::SubHistHSV", "No histogram on empty image"},
      {4, 0, 1, 1, 16, 1, "iImageR::SubHistHSV", "No histogram on empty image"},
      {4, 4, 0, 0, 0, 0, "iImageR::SubHistHSV", "Number of H bins (0) must be > 0"},
      {4, 4, 1, -3, 0, 0, "iImageR::SubHistHSV", "Number of S bins (-3) must be > 0"},
      {4, 4, 1, 1, 0, 0, "iImageR::SubHistHSV", "Number of V bins (0) must be > 0"},
      {4, 4, 1, 1, 16, 0, "iImageR::SubHistHSV", "Step length (0) must be > 0"},
      {5, 8, 1, 1, 16, 6, "iImageR::SubHist", "Step length (6)  than image size (5 x 8)"},
      {8, 5, 1, 1, 16, 6, "iImageR::SubHist", "Step length (6)  than image size (8 x 5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const iImageR img(c.nv, c.nh, iClear::Yes);
    iIntCube hist;
    hist.ResizeAndClear(1, 2, 3);
    hist = 5;
    EXPECT_EQ(ThrownText([&] { img.SubHistHSV(hist, c.nH, c.nS, c.nV, c.step); }), Err(c.where, c.message));
    // The histogram is not touched by a refused call.
    EXPECT_EQ(hist.GetnCols(), 3);
    // The 1 × 2 × 3 cube keeps its six cells of 5, so the sum is still 30.
    EXPECT_EQ(hist.Sum(), 30);
  }
}

}  // namespace
