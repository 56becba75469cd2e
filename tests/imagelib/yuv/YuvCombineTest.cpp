// Combinations of two motion-compensated YUV 4:2:0 predictions: by fraction arrays (roles by
// alpha, thresholds, the disagreement count and its chroma rule, hole filling, the verdict) and by
// masks (block rule of the chroma), their checks, and the result for every thread count.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "YuvTestSupport.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iImgArrR.h"
#include "iYUV420.h"

namespace {

using testsupport::Err;
using testsupport::kThreadCounts;
using testsupport::Samples;
using testsupport::ThreadCountGuard;
using testsupport::ThrownText;
using yuvtest::PlainYUV;
using yuvtest::RandomYUV;
using yuvtest::SameBits;

// A fraction array of an nv x nh image with every luminance fraction fy and chroma fraction fc.
std::unique_ptr<iImgArrR> Fractions(long nv, long nh, RealDat fy, RealDat fc) {
  // Element 0 is the full-size luminance fraction plane and element 1 is the half-size chroma
  // plane. Both are created with iClear::No and then filled, so no sample keeps an unset value.
  std::unique_ptr<iImgArrR> a(new iImgArrR());
  a->Resize(2);
  *(*a)(0) = iImageR(nv, nh, iClear::No);
  *(*a)(0) = fy;
  *(*a)(1) = iImageR(nv / 2, nh / 2, iClear::No);
  *(*a)(1) = fc;
  return a;
}

// Returns true for an empty field, because the loop never runs.
bool All(const iRealField& f, RealDat value) {
  for (RealDat x : Samples(f))
    if (x != value) return false;
  return true;
}

// With identical inputs and all fractions 1, no sample can disagree. The verdict is false and the
// output is bit-identical to the input.
TEST(YuvCombineFractions, IdenticalPredictionsGiveThemselves) {
  const iYUV420 a = RandomYUV(6, 8, 1);
  const auto f = Fractions(6, 8, 1, 1);
  iYUV420 out;
  EXPECT_FALSE(out.Combine(a, *f, a, *f, 0.1f, true, 0.3f, 0, 0, 0));
  EXPECT_TRUE(SameBits(out, a));
}

TEST(YuvCombineFractions, RolesFollowAlpha) {
  const iYUV420 a = RandomYUV(6, 8, 1), b = RandomYUV(6, 8, 2);
  const auto fa = Fractions(6, 8, 1, 1), fb = Fractions(6, 8, 0.5f, 0.5f);
  // 0.25 and 0.75 with the images swapped are mirror images: the same picture.
  for (const bool normalised : {true, false}) {
    iYUV420 x, y;
    // Tolerances of 1000 let every sample blend. Weight 0.25 toward b, with a primary, mirrors
    // weight 0.75 toward a, with b primary, so the two outputs must match bit for bit.
    x.Combine(a, *fa, b, *fb, 0.1f, normalised, 0.25f, 1000, 1000, 1000);
    y.Combine(b, *fb, a, *fa, 0.1f, normalised, 0.75f, 1000, 1000, 1000);
    EXPECT_TRUE(SameBits(x, y)) << normalised;
  }
  // Where the two disagree beyond diffTol1 the primary's sample stays: I1 at 0.5, I2 above.
  const iYUV420 lo = PlainYUV(2, 2, 10, 1, 1), hi = PlainYUV(2, 2, 200, 2, 2);
  const auto full = Fractions(2, 2, 1, 1);
  struct Case {
    RealDat alpha;
    RealDat y;
  };
  for (const Case c : {Case{0.5f, 10}, Case{0.500002f, 200}}) {
    iYUV420 out;
    out.Combine(lo, *full, hi, *full, 0, true, c.alpha, 1, 1000, 1000);
    EXPECT_TRUE(All(out.GetY(), c.y)) << c.alpha;
  }
  // alpha 0 with weighted sums: I2 is never valid, the output is I1's normalised samples.
  const auto halfFrac = Fractions(2, 2, 0.5f, 0.5f);
  iYUV420 out;
  // I1's fractions are 0.5 and the sums are unnormalised (false). With alpha 0 the output is I1
  // divided by its fraction: luminance 10 / 0.5 = 20 and chroma 1 / 0.5 = 2.
  out.Combine(lo, *halfFrac, hi, *full, 0, false, 0, 1000, 1000, 1000);
  EXPECT_TRUE(All(out.GetY(), 20));
  EXPECT_TRUE(All(out.GetU(), 2));
}

TEST(YuvCombineFractions, ThresholdsOfBlendAndCount) {
  // Luminance 100 and 140 at alpha 0.25: s = 40 x 0.25 = 10.
  const iYUV420 p = PlainYUV(2, 2, 100, 10, 10), q = PlainYUV(2, 2, 140, 50, 50);
  const auto f = Fractions(2, 2, 1, 1);
  struct Case {
    RealDat diffTol1;
    RealDat diffTol2;
    RealDat maxMeanDiff;
    bool result;
    RealDat y;  // every luminance sample
    RealDat u;  // the chroma sample
  };
  const Case cases[] = {
      {10, 1, 1, false, 110, 20},          // s equal to diffTol1: blended, chroma blended
      {9.99f, 1, 1, false, 100, 10},       // just above: the primary's; 4 disagreements: P's chroma
      {100, 0.06f, 1.2f, false, 110, 20},  // all four large (10 > 0.06 x 155), share 1 <= 0.85 x 1.2
      {100, 0.06f, 1.17f, true, 110, 0},   // share 1 > 0.85 x 1.17: true, chroma left at 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diffTol1);
    iYUV420 out;
    // All fractions are 1 and FracTolerance is 0, so every sample is valid in both images. A
    // blended sample is 100 + 0.25 x 40 = 110 and blended chroma is 10 + 0.25 x 40 = 20.
    const bool result = out.Combine(p, *f, q, *f, 0, true, 0.25f, c.diffTol1, c.diffTol2, c.maxMeanDiff);
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(All(out.GetY(), c.y));
    EXPECT_TRUE(All(out.GetU(), c.u));
  }
}

TEST(YuvCombineFractions, ChromaTakesThePrimaryWhenThreeSamplesDisagree) {
  iYUV420 p = PlainYUV(2, 4, 100, 10, 10), q = PlainYUV(2, 4, 100, 50, 50);
  // Block 0 has three disagreeing samples, block 1 two.
  q.GetY().Rows()[0][0] = q.GetY().Rows()[0][1] = q.GetY().Rows()[1][0] = 200;
  q.GetY().Rows()[0][2] = q.GetY().Rows()[0][3] = 200;
  const auto f = Fractions(2, 4, 1, 1);
  iYUV420 out;
  // With diffTol1 1, the samples set to 200 disagree. Block 0 has three disagreements and takes
  // p's chroma 10. Block 1 has two, so its chroma blends to 10 + 0.25 x 40 = 20.
  EXPECT_FALSE(out.Combine(p, *f, q, *f, 0, true, 0.25f, 1, 1000, 1000));
  EXPECT_EQ(out.GetU().Rows()[0][0], 10);
  EXPECT_EQ(out.GetU().Rows()[0][1], 20);
}

TEST(YuvCombineFractions, HolesAreFilledFromNeighbours) {
  iYUV420 p = RandomYUV(6, 8, 3);
  const iYUV420 q = RandomYUV(6, 8, 4);
  // Every fraction is 0 except one luminance and one chroma sample of p, so every other sample is
  // a hole in both inputs. Filling from neighbours must spread that single valid value over the
  // whole plane.
  auto fp = Fractions(6, 8, 0, 0);
  const auto fq = Fractions(6, 8, 0, 0);
  (*fp)(0)->Rows()[2][5] = 1;  // the one valid luminance sample
  (*fp)(1)->Rows()[1][1] = 1;
  iYUV420 out;
  EXPECT_FALSE(out.Combine(p, *fp, q, *fq, 0.1f, true, 0.25f, 1, 1, 1));
  for (RealDat y : Samples(out.GetY())) EXPECT_NEAR(y, p.GetY().Rows()[2][5], 1e-3);
  for (RealDat u : Samples(out.GetU())) EXPECT_NEAR(u, p.GetU().Rows()[1][1], 1e-3);
  // A 2 x 2 image whose chroma sample is a hole keeps the primary's chroma.
  const iYUV420 a = PlainYUV(2, 2, 50, 7, 8), b = PlainYUV(2, 2, 60, 1, 1);
  auto fa = Fractions(2, 2, 1, 0);
  iYUV420 small;
  // The chroma fraction of a is 0 and every sample of b is a hole, so no chroma neighbour is
  // valid. The primary's U 7 and V 8 are kept.
  EXPECT_FALSE(small.Combine(a, *fa, b, *Fractions(2, 2, 0, 0), 0.1f, true, 0, 1, 1, 1));
  EXPECT_TRUE(All(small.GetU(), 7));
  EXPECT_TRUE(All(small.GetV(), 8));
}

TEST(YuvCombineFractions, TooManyDifferencesLeaveNeutralChromaAndUnfilledHoles) {
  iYUV420 p = PlainYUV(2, 4, 0, 30, 30);
  const iYUV420 q = PlainYUV(2, 4, 255, 60, 60);
  auto f = Fractions(2, 4, 1, 1);
  (*f)(0)->Rows()[1][3] = 0;  // a hole in both
  // The output is prefilled with 9, so every value checked below was written by Combine. Luminance
  // 0 against 255 with zero tolerances makes every sample disagree, and the verdict is true.
  iYUV420 out = PlainYUV(2, 4, 9, 9, 9);
  EXPECT_TRUE(out.Combine(p, *f, q, *f, 0.1f, true, 0.25f, 0, 0, 0));
  EXPECT_EQ(out.GetY().Rows()[1][3], 0);  // the primary's copy
  EXPECT_TRUE(All(out.GetU(), 0));
  EXPECT_TRUE(All(out.GetV(), 0));
  // An empty image gives false.
  const iYUV420 empty;
  const auto none = Fractions(0, 0, 0, 0);
  EXPECT_FALSE(out.Combine(empty, *none, empty, *none, 0, true, 0.5f, 0, 0, 0));
}

// self is both the output and the second input. The result must equal combining into a separate
// image, so the inputs are read from a copy before writing.
TEST(YuvCombineFractions, AnOutputThatIsAnInputIsCombinedFromACopy) {
  const iYUV420 a = RandomYUV(6, 8, 5), b = RandomYUV(6, 8, 6);
  const auto fa = Fractions(6, 8, 0.7f, 0.7f), fb = Fractions(6, 8, 0.4f, 0.4f);
  iYUV420 expected;
  expected.Combine(a, *fa, b, *fb, 0.1f, false, 0.75f, 5, 1, 1);
  iYUV420 self(b);
  self.Combine(a, *fa, self, *fb, 0.1f, false, 0.75f, 5, 1, 1);
  EXPECT_TRUE(SameBits(self, expected));
}

TEST(YuvCombineFractions, Checks) {
  const iYUV420 a = RandomYUV(4, 4, 1), odd = RandomYUV(4, 6, 1);
  const auto f = Fractions(4, 4, 1, 1), wrong0 = Fractions(4, 6, 1, 1);
  auto wrong1 = Fractions(4, 4, 1, 1);
  *(*wrong1)(1) = iImageR(1, 2, iClear::Yes);
  iImgArrR shortArray;
  shortArray.Resize(1);
  iYUV420 out;
  const char* where = "iYUV420::Combine";
  const RealDat nan = std::numeric_limits<RealDat>::quiet_NaN();
  struct Case {
    std::string expected;
    std::function<void()> call;
  };
  const Case cases[] = {
      {Err(where, "Size of input images differ"), [&] { out.Combine(a, *f, odd, *f, 0, true, 0, 0, 0, 0); }},
      {Err(where, "Fraction arrays must have length two"),
       [&] { out.Combine(a, *f, a, shortArray, 0, true, 0, 0, 0, 0); }},
      {Err(where, "Size of Frac1(0) does not match"),
       [&] { out.Combine(a, *wrong0, a, *f, 0, true, 0, 0, 0, 0); }},
      {Err(where, "Size of Frac2(0) does not match"),
       [&] { out.Combine(a, *f, a, *wrong0, 0, true, 0, 0, 0, 0); }},
      {Err(where, "Size of Frac1(1) does not match"),
       [&] { out.Combine(a, *wrong1, a, *f, 0, true, 0, 0, 0, 0); }},
      {Err(where, "Size of Frac2(1) does not match"),
       [&] { out.Combine(a, *f, a, *wrong1, 0, true, 0, 0, 0, 0); }},
      {Err(where, "FracTolerance (-1) must be >= 0."),
       [&] { out.Combine(a, *f, a, *f, -1, true, 0, 0, 0, 0); }},
      {Err(where, "alpha (nan) must be in [0;1]"), [&] { out.Combine(a, *f, a, *f, 0, true, nan, 0, 0, 0); }},
      {Err(where, "alpha (1.5) must be in [0;1]"),
       [&] { out.Combine(a, *f, a, *f, 0, true, 1.5f, 0, 0, 0); }},
      {Err(where, "diffTol1 must be >= 0"), [&] { out.Combine(a, *f, a, *f, 0, true, 0, -1, 0, 0); }},
      {Err(where, "diffTol2 must be >= 0"), [&] { out.Combine(a, *f, a, *f, 0, true, 0, 0, -1, 0); }},
      {Err(where, "maxMeanDiff must be >= 0"), [&] { out.Combine(a, *f, a, *f, 0, true, 0, 0, 0, -1); }},
  };
  // Each wrong argument must produce exactly its own message.
  for (const Case& c : cases) EXPECT_EQ(ThrownText(c.call), c.expected);
}

TEST(YuvCombineMasks, BlockRuleOfTheChroma) {
  const iYUV420 p = PlainYUV(2, 2, 100, 10, 10), q = PlainYUV(2, 2, 200, 50, 50);
  struct Case {
    std::vector<int> mP, mS;
    RealDat relpos;
    RealDat diffTol1;
    RealDat y00;  // luminance sample (0, 0)
    RealDat u;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}, 0.25f, 1000, 125, 20},  // both empty: blends everywhere
      {{1, 1, 1, 0}, {0, 0, 0, 1}, 0.25f, 1000, 100, 10},  // nP 3, nS 1: the primary's chroma
      {{0, 0, 0, 1}, {1, 1, 1, 1}, 0.25f, 1000, 200, 50},  // nP 1, nS 4: the secondary's
      {{1, 1, 1, 1}, {1, 1, 1, 1}, 0.25f, 1, 100, 10},     // all disagree: S counts 0
      {{1, 1, 1, 1}, {1, 1, 1, 1}, 0.7f, 1000, 170, 38},   // I2 primary, a = 0.3
  };
  for (const Case& c : cases) {
    iYUV420 out;
    const iUcharField m1 = testsupport::ByteField(2, 2, c.mP), m2 = testsupport::ByteField(2, 2, c.mS);
    EXPECT_FALSE(out.Combine(p, m1, q, m2, c.relpos, c.diffTol1, 1000, 1000));
    EXPECT_NEAR(out.GetY().Rows()[0][0], c.y00, 1e-4);
    EXPECT_NEAR(out.GetU().Rows()[0][0], c.u, 1e-4);
  }
  iYUV420 out;
  const iUcharField all(2, 2, static_cast<unsigned char>(1));
  // With every mask entry set and maxMeanDiff 0, the verdict is true.
  EXPECT_TRUE(out.Combine(p, all, q, all, 0.25f, 1000, 0.1f, 0));
  const char* where = "iYUV420::Combine";
  EXPECT_EQ(ThrownText([&] { out.Combine(p, iUcharField(2, 4, iClear::Yes), q, all, 0, 0, 0, 0); }),
            Err(where, "Size of S1 does not match"));
  EXPECT_EQ(ThrownText([&] { out.Combine(p, all, q, all, 1.5f, 0, 0, 0); }),
            Err(where, "relpos (1.5) must be in [0;1]"));
}

TEST(YuvCombine, ThreadCountsGiveTheSameBytes) {
  const iYUV420 a = RandomYUV(40, 64, 5), b = RandomYUV(40, 64, 6);
  auto fa = Fractions(40, 64, 1, 1), fb = Fractions(40, 64, 0.5f, 0.5f);
  // Luminance fraction holes at every third row and fifth column, plus mask gaps in row 7, make
  // the tested hole-filling and mask paths vary across the rows handed to different threads.
  for (long v = 0; v < 40; v += 3)
    for (long h = 0; h < 64; h += 5) (*fa)(0)->Rows()[v][h] = (*fb)(0)->Rows()[v][h] = 0;
  iUcharField m1(40, 64, static_cast<unsigned char>(1)), m2(40, 64, static_cast<unsigned char>(1));
  for (long h = 0; h < 64; h += 3) m2.Rows()[7][h] = 0;
  iYUV420 refF, refM;
  {
    // The reference is computed with one thread inside this block. Every thread count in
    // kThreadCounts must then reproduce it bit for bit, for both overloads.
    ThreadCountGuard one(1);
    refF.Combine(a, *fa, b, *fb, 0.1f, true, 0.4f, 40, 0.5f, 1);
    refM.Combine(a, m1, b, m2, 0.4f, 40, 0.5f, 1);
  }
  for (const int threads : kThreadCounts) {
    ThreadCountGuard guard(threads);
    iYUV420 f, m;
    f.Combine(a, *fa, b, *fb, 0.1f, true, 0.4f, 40, 0.5f, 1);
    m.Combine(a, m1, b, m2, 0.4f, 40, 0.5f, 1);
    EXPECT_TRUE(SameBits(f, refF)) << threads;
    EXPECT_TRUE(SameBits(m, refM)) << threads;
  }
}

}  // namespace
