// Forward splat and combination of the real image: TrueMoveRegionNoF, Combine with masks and
// Combine with fraction arrays.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "iImageR.h"
#include "iImgArrI.h"
#include "iImgArrR.h"
#include "iRealField.h"
#include "iUcharField.h"
#include "imagelib/MotionTestSupport.h"

namespace {

using motiontest::Motion;
using motiontest::RandomMotion;
using testsupport::ByteField;
using testsupport::Err;
using testsupport::LcgImage;
using testsupport::RealImage;
using testsupport::SameBits;
using testsupport::Samples;
using testsupport::ThreadCountGuard;
using testsupport::ThrownText;

// The splat's output and fraction image.
struct Splat {
  iImageR out;
  std::unique_ptr<iImgArr> frac;
  const iImageR& Frac() const { return *(*static_cast<const iImgArrR*>(frac.get()))(0); }
};

Splat RunSplat(const iImageR& src, const Motion& m, long nv, long nh, RealDat tol, bool normalise) {
  Splat s;
  iImgArr* frac = nullptr;
  s.out.TrueMoveRegionNoF(&frac, &src, m.DV, m.DH, nv, nh, tol, normalise);
  s.frac.reset(frac);
  return s;
}

// A fraction array holding one image, f.
std::unique_ptr<iImgArrR> FracArray(const iImageR& f) {
  auto a = std::make_unique<iImgArrR>();
  a->Resize(1);
  *(*a)(0) = f;
  return a;
}

// ---- Splat ----

TEST(RealSplatChecks, ErrorTextsAndTheArrayGoesBackOnEveryFailure) {
  const iImageR src = LcgImage(4, 4, 1);
  const iRealField f44(4, 4, iClear::Yes), f43(4, 3, iClear::Yes), f11(1, 1, iClear::Yes),
      f33(3, 3, iClear::Yes);
  const std::string place = "iImageR::TrueMoveRegionNoF";
  struct Case {
    const char* name;
    std::function<void(iImageR&, iImgArr**)> call;
    std::string text;
  };
  const Case cases[] = {
      {"source of another class",
       [&](iImageR& o, iImgArr** f) { o.TrueMoveRegionNoF(f, nullptr, f44, f44, 4, 4, 0, false); },
       Err(place, "pI must point to iImageR object")},
      {"fields differ",
       [&](iImageR& o, iImgArr** f) { o.TrueMoveRegionNoF(f, &src, f44, f43, 4, 4, 0, false); },
       Err(place, "Size of motion images differ")},
      {"negative size",
       [&](iImageR& o, iImgArr** f) { o.TrueMoveRegionNoF(f, &src, f44, f44, 4, -2, 0, false); },
       Err(place, "Output (4,-2) size must be >= 0")},
      {"negative tolerance",
       [&](iImageR& o, iImgArr** f) { o.TrueMoveRegionNoF(f, &src, f44, f44, 4, 4, -0.5f, false); },
       Err(place, "FracTolerance (-0.5) must be >= 0.")},
      {"tolerance not a number",
       [&](iImageR& o, iImgArr** f) { o.TrueMoveRegionNoF(f, &src, f44, f44, 4, 4, std::nanf(""), false); },
       Err(place, "FracTolerance (nan) must be >= 0.")},
      {"quarter field",
       [&](iImageR& o, iImgArr** f) { o.TrueMoveRegionNoF(f, &src, f11, f11, 4, 4, 0, false); },
       Err(place, "Two times reduced motion images disabled (#ifndef __WARPR2__)")},
      {"eighth field",
       [&](iImageR& o, iImgArr** f) {
         const iImageR big(8, 8, iClear::Yes);
         o.TrueMoveRegionNoF(f, &big, f11, f11, 4, 4, 0, false);
       },
       Err(place, "Not supported reduce factor (3) of motion fields")},
      {"no halving", [&](iImageR& o, iImgArr** f) { o.TrueMoveRegionNoF(f, &src, f33, f33, 4, 4, 0, false); },
       Err("CalcRedFact", "Sizes does not match")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    iImageR out(2, 2, RealDat(5));
    iImgArrR* mine = new iImgArrR();
    mine->Resize(2);
    iImgArr* frac = mine;
    EXPECT_EQ(ThrownText([&] { c.call(out, &frac); }), c.text);
    // The caller's array comes back, never lost.
    EXPECT_EQ(frac, mine);
    delete frac;
  }
  iImageR out;
  EXPECT_EQ(ThrownText([&] { out.TrueMoveRegionNoF(nullptr, &src, f44, f44, 4, 4, 0, false); }),
            Err(place, "pFrac must point to an array pointer"));
}

TEST(RealSplat, FractionArrayIsTakenOverAndHoldsOneImage) {
  const iImageR src = LcgImage(3, 3, 2);
  const Motion m(3, 3);
  iImageR out;
  // Another class of array is replaced, a longer one shortened, none created.
  std::vector<iImgArr*> given = {nullptr, new iImgArrI(), new iImgArrR()};
  static_cast<iImgArrR*>(given[2])->Resize(3);
  for (iImgArr* frac : given) {
    out.TrueMoveRegionNoF(&frac, &src, m.DV, m.DH, 3, 3, 0, false);
    const iImgArrR* arr = dynamic_cast<const iImgArrR*>(frac);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->GetLength(), 1);
    EXPECT_EQ(arr->Getnv(0), 3);
    delete frac;
  }
}

TEST(RealSplat, ZeroMotionGivesTheInputWithFractionOne) {
  for (const auto& size : {std::pair<long, long>{1, 1}, {4, 6}, {5, 7}, {1, 5}, {6, 1}}) {
    const long nv = size.first, nh = size.second;
    SCOPED_TRACE(std::to_string(nv) + "x" + std::to_string(nh));
    const iImageR src = LcgImage(nv, nh, 3);
    for (bool half : {false, true}) {
      const Motion m(half ? (nv + 1) / 2 : nv, half ? (nh + 1) / 2 : nh);
      const Splat s = RunSplat(src, m, nv, nh, 0, false);
      EXPECT_TRUE(SameBits(s.out, src)) << half;
      EXPECT_EQ(Samples(s.Frac()), std::vector<RealDat>(src.Size(), 1.0f)) << half;
    }
  }
}

TEST(RealSplat, SinglePixelWeightsAndTolerance) {
  struct Case {
    const char* name;
    RealDat dv, dh, tol;
    std::vector<RealDat> frac;  // 3 x 3 output, source pixel (1, 1) of value 8
  };
  const Case cases[] = {
      {"half-pixel shift", 0.5f, 0.5f, 0, {0, 0, 0, 0, 0.25f, 0.25f, 0, 0.25f, 0.25f}},
      {"weight equal to the tolerance", 0.5f, 0.5f, 0.25f, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"weights above the tolerance", 0.5f, 0.25f, 0.3f, {0, 0, 0, 0, 0.375f, 0, 0, 0.375f, 0}},
      {"zero weights are never added", 1.0f, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1, 0}},
      {"to row -0.5", -1.5f, 0, 0, {0, 0.5f, 0, 0, 0, 0, 0, 0, 0}},
      {"to row -1", -2.0f, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"below row -1", -2.01f, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"to row nv", 2.0f, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"to row nv - 0.25", 1.75f, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0.25f, 0}},
      {"far away", 1e30f, -1e30f, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"not a number", std::nanf(""), 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  iImageR src(3, 3, iClear::Yes);
  src.Rows()[1][1] = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Motion m(3, 3, std::nanf(""), 0);  // every other pixel is sent nowhere
    m.Set(1, 1, c.dv, c.dh);
    const Splat s = RunSplat(src, m, 3, 3, c.tol, false);
    EXPECT_EQ(Samples(s.Frac()), c.frac);
    std::vector<RealDat> sums(c.frac);
    for (RealDat& x : sums) x *= 8;
    EXPECT_EQ(Samples(s.out), sums);
  }
}

TEST(RealSplat, BlockCentreAlwaysCountsAndBlocksClipAtTheirOwnLimits) {
  // A 2 x 2 source is one block: s00 = 1, s01 = 2, s10 = 3, s11 = 4.
  const iImageR src = RealImage(2, 2, {1, 2, 3, 4});
  struct Case {
    const char* name;
    RealDat dv, dh, tol;
    std::vector<RealDat> frac, out;  // 3 x 3 output
  };
  const Case cases[] = {
      {"half-pixel shift",
       0.5f,
       0.5f,
       0,
       {0.25f, 0.5f, 0.25f, 0.5f, 1, 0.5f, 0.25f, 0.5f, 0.25f},
       {0.25f, 0.75f, 0.5f, 1, 2.5f, 1.5f, 0.75f, 1.75f, 1}},
      {"centre weight 1 with tolerance 1",
       0.5f,
       0.5f,
       1.0f,
       {0, 0, 0, 0, 1, 0, 0, 0, 0},
       {0, 0, 0, 0, 2.5f, 0, 0, 0, 0}},
      {"to row -2: nothing", -2.0f, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"to row -1.5: the block's lower row",
       -1.5f,
       0,
       0,
       {0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0},
       {1.5f, 2, 0, 0, 0, 0, 0, 0, 0}},
      {"below row -2", -2.5f, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"to row nv", 3.0f, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Motion m(1, 1);
    m.Set(0, 0, c.dv, c.dh);
    const Splat s = RunSplat(src, m, 3, 3, c.tol, false);
    EXPECT_EQ(Samples(s.Frac()), c.frac);
    EXPECT_EQ(Samples(s.out), c.out);
  }
}

TEST(RealSplat, OddLastColumnAndRowUseTheLastVectors) {
  // 5 x 5 source with 3 x 3 fields. Pixel (r, c) alone is 1; every vector is 0 except one
  // that moves it by 1 column: the pixel shows up one column right exactly when that vector
  // is the one it uses.
  struct Case {
    long r, c;    // the pixel
    long fv, fh;  // the vector it must use
  };
  const Case cases[] = {{0, 4, 0, 2}, {1, 4, 0, 2}, {2, 4, 1, 2}, {3, 4, 1, 2}, {4, 0, 2, 0},
                        {4, 1, 2, 0}, {4, 2, 2, 1}, {4, 3, 2, 1}, {4, 4, 2, 2}, {3, 3, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.c));
    iImageR src(5, 5, iClear::Yes);
    src.Rows()[c.r][c.c] = 1;
    Motion m(3, 3);
    m.Set(c.fv, c.fh, 0, -1);
    const Splat s = RunSplat(src, m, 5, 5, 0, false);
    EXPECT_EQ(s.out.Rows()[c.r][c.c], 0);
    if (c.c > 0) {
      EXPECT_EQ(s.out.Rows()[c.r][c.c - 1], 1);
    }
  }
}

TEST(RealSplat, NormaliseDividesWhereTheFractionExceedsOneMillionth) {
  iImageR src(2, 3, iClear::Yes);
  src.Rows()[0][0] = 10;
  src.Rows()[0][1] = 20;
  src.Rows()[0][2] = 30;
  Motion m(2, 3, std::nanf(""), 0);
  m.Set(0, 0, 0, 0.5f);   // half of 10 to each of (0, 0) and (0, 1)
  m.Set(0, 1, 0, -0.5f);  // half of 20 to each of (0, 0) and (0, 1)
  const RealDat almostOne = 1 - 1.0f / (1 << 20);
  m.Set(0, 2, almostOne, 0);  // all but 2^-20 of 30 to row 1
  const Splat raw = RunSplat(src, m, 2, 3, 0, false);
  const Splat s = RunSplat(src, m, 2, 3, 0, true);
  EXPECT_EQ(Samples(s.Frac()), Samples(raw.Frac()));
  EXPECT_EQ(s.out.Rows()[0][0], 15);
  EXPECT_EQ(s.out.Rows()[0][1], 15);
  ASSERT_LE(s.Frac().Rows()[0][2], 1e-6f);
  EXPECT_EQ(s.out.Rows()[0][2], raw.out.Rows()[0][2]);  // kept raw
  EXPECT_FLOAT_EQ(s.out.Rows()[1][2], 30);
  EXPECT_EQ(s.out.Rows()[1][0], 0);  // nothing arrived
}

TEST(RealSplat, EmptySourceGivesZerosWithoutLookingAtTheFieldSize) {
  const iImageR src(0, 5, iClear::Yes);
  const Motion m(7, 7, 1, 1);
  const Splat s = RunSplat(src, m, 2, 3, 0, true);
  EXPECT_EQ(Samples(s.out), std::vector<RealDat>(6, 0));
  EXPECT_EQ(Samples(s.Frac()), std::vector<RealDat>(6, 0));
}

TEST(RealSplat, OutputThatIsAnInputWorksFromACopy) {
  const iImageR src = LcgImage(6, 8, 5);
  const Motion m = RandomMotion(6, 8, 2, 3);
  const Splat expected = RunSplat(src, m, 6, 8, 0.01f, true);
  iImageR self(src);
  iImgArr* frac = nullptr;
  self.TrueMoveRegionNoF(&frac, &self, m.DV, m.DH, 6, 8, 0.01f, true);
  EXPECT_TRUE(SameBits(self, expected.out));
  delete frac;
  // The fraction image of the caller's array as the source.
  iImgArrR* arr = new iImgArrR();
  arr->Resize(1);
  *(*arr)(0) = src;
  frac = arr;
  iImageR out;
  out.TrueMoveRegionNoF(&frac, (*arr)(0), m.DV, m.DH, 6, 8, 0.01f, true);
  EXPECT_TRUE(SameBits(out, expected.out));
  EXPECT_TRUE(SameBits(*(*arr)(0), expected.Frac()));
  delete frac;
}

TEST(RealSplatPaths, ThreadCountsGiveTheSameBytes) {
  const iImageR src = LcgImage(301, 203, 7);
  const Motion full = RandomMotion(301, 203, 12, 1);
  const Motion half = RandomMotion(151, 102, 12, 2);
  Splat a, b;
  {
    ThreadCountGuard one(1);
    a = RunSplat(src, full, 290, 210, 0.05f, true);
    b = RunSplat(src, half, 290, 210, 0.05f, false);
  }
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    ThreadCountGuard guard(threads);
    const Splat x = RunSplat(src, full, 290, 210, 0.05f, true);
    const Splat y = RunSplat(src, half, 290, 210, 0.05f, false);
    EXPECT_TRUE(SameBits(a.out, x.out) && SameBits(a.Frac(), x.Frac()));
    EXPECT_TRUE(SameBits(b.out, y.out) && SameBits(b.Frac(), y.Frac()));
  }
}

// ---- Combine with masks ----

TEST(RealCombineMasks, ErrorTexts) {
  const iImageR a(2, 3, iClear::Yes), b(2, 3, iClear::Yes), c(3, 2, iClear::Yes);
  const iUcharField s(2, 3, iClear::Yes), t(3, 2, iClear::Yes);
  const std::string place = "iImageR::Combine";
  struct Case {
    std::function<void(iImageR&)> call;
    std::string text;
  };
  const Case cases[] = {
      {[&](iImageR& o) { o.Combine(&a, s, nullptr, s, 0.5f, 1, 1, 1); },
       Err(place, "pI1 and pI2 must point to iImageR objects")},
      {[&](iImageR& o) { o.Combine(&a, s, &c, s, 0.5f, 1, 1, 1); },
       Err(place, "Size of input images differ")},
      {[&](iImageR& o) { o.Combine(&a, t, &b, s, 0.5f, 1, 1, 1); }, Err(place, "Size of S1 does not match")},
      {[&](iImageR& o) { o.Combine(&a, s, &b, t, 0.5f, 1, 1, 1); }, Err(place, "Size of S2 does not match")},
      {[&](iImageR& o) { o.Combine(&a, s, &b, s, 0.5f, -1, 1, 1); }, Err(place, "diffTol1 must be >= 0")},
      {[&](iImageR& o) { o.Combine(&a, s, &b, s, 0.5f, 1, -1, 1); }, Err(place, "diffTol2 must be >= 0")},
      {[&](iImageR& o) { o.Combine(&a, s, &b, s, 0.5f, 1, 1, std::nanf("")); },
       Err(place, "maxMeanDiff must be >= 0")},
      {[&](iImageR& o) { o.Combine(&a, s, &b, s, 1.5f, 1, 1, 1); },
       Err(place, "relpos (1.5) must be in [0;1]")},
      {[&](iImageR& o) { o.Combine(&a, s, &b, s, std::nanf(""), 1, 1, 1); },
       Err(place, "relpos (nan) must be in [0;1]")},
  };
  for (const Case& c : cases) {
    iImageR out(1, 1, RealDat(3));
    EXPECT_EQ(ThrownText([&] { c.call(out); }), c.text);
    EXPECT_EQ(out.Getnv(), 1);
  }
}

TEST(RealCombineMasks, BaseOtherBlendAndCount) {
  // Pixels: both valid and close, both valid and far apart, only 1, only 2, neither.
  const iImageR I1 = RealImage(1, 5, {100, 100, 10, 20, 40});
  const iImageR I2 = RealImage(1, 5, {110, 200, 50, 60, 80});
  const iUcharField S1 = ByteField(1, 5, {1, 1, 1, 0, 0});
  const iUcharField S2 = ByteField(1, 5, {1, 1, 0, 1, 0});
  struct Case {
    const char* name;
    RealDat relpos, diffTol1, diffTol2, maxMeanDiff;
    std::vector<RealDat> out;
    bool flag;
  };
  const Case cases[] = {
      // relpos 0.5: I1 is the base, w = 0.5: e = 5 and 50.
      {"base 1", 0.5f, 10, 0.1f, 1, {105, 100, 10, 60, 60}, false},
      // e exactly diffTol1 blends.
      {"e equal to diffTol1", 0.5f, 50, 0.1f, 1, {105, 150, 10, 60, 60}, false},
      // relpos 0.6: I2 is the base, w = 0.4: e = 4 and 40.
      {"base 2", 0.6f, 10, 0.1f, 1, {106, 200, 10, 60, 64}, false},
      // One of five counted (e = 50 > 0.1 max(100, 155)): 0.2 > 0.85 x 0.2 but not > 0.85 x 0.25.
      {"flag above the share", 0.5f, 10, 0.1f, 0.2f, {105, 100, 10, 60, 60}, true},
      {"no flag at the share", 0.5f, 10, 0.1f, 0.25f, {105, 100, 10, 60, 60}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    iImageR out;
    EXPECT_EQ(out.Combine(&I1, S1, &I2, S2, c.relpos, c.diffTol1, c.diffTol2, c.maxMeanDiff), c.flag);
    const std::vector<RealDat> got = Samples(out);
    ASSERT_EQ(got.size(), c.out.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], c.out[i]) << i;
  }
  // The output may be an input: every pixel reads before it writes.
  iImageR self(I1);
  self.Combine(&self, S1, &I2, S2, 0.5f, 10, 0.1f, 1);
  EXPECT_EQ(Samples(self), (std::vector<RealDat>{105, 100, 10, 60, 60}));
  // An empty picture never has too many.
  const iImageR empty;
  const iUcharField none;
  iImageR out;
  EXPECT_FALSE(out.Combine(&empty, none, &empty, none, 0.5f, 0, 0, 0));
}

TEST(RealCombineMasks, CountingThresholdAtItsBoundary) {
  // e = w |B - O| against diffTol2 max(B, 255 - B): base 55, other 255, w 0.25: e = 50,
  // max(55, 200) = 200: counted above diffTol2 0.25 only when the tolerance is smaller.
  const iImageR I1 = RealImage(1, 1, {55});
  const iImageR I2 = RealImage(1, 1, {255});
  const iUcharField S = ByteField(1, 1, {1});
  iImageR out;
  EXPECT_FALSE(out.Combine(&I1, S, &I2, S, 0.25f, 100, 0.25f, 0));
  EXPECT_TRUE(out.Combine(&I1, S, &I2, S, 0.25f, 100, 0.2499f, 0));
}

// ---- Combine with fraction arrays ----

TEST(RealCombineFractions, ErrorTextsInOrder) {
  const iImageR a(2, 3, iClear::Yes), b(2, 3, iClear::Yes), c(3, 2, iClear::Yes);
  const auto f = FracArray(iImageR(2, 3, iClear::Yes));
  const auto wrong = FracArray(iImageR(3, 2, iClear::Yes));
  iImgArrR two;
  two.Resize(2);
  const iImgArrI ints;
  const std::string place = "iImageR::Combine";
  struct Case {
    std::function<void(iImageR&)> call;
    std::string text;
  };
  const Case cases[] = {
      {[&](iImageR& o) { o.Combine(&a, f.get(), nullptr, f.get(), 0, false, 0.5f, 1, 1, 1); },
       Err(place, "pI1 and pI2 must point to iImageR objects")},
      {[&](iImageR& o) { o.Combine(&a, f.get(), &b, &ints, 0, false, 0.5f, 1, 1, 1); },
       Err(place, "pFrac1 and pFrac2 must point to iImgArrR objects")},
      {[&](iImageR& o) { o.Combine(&a, f.get(), &c, f.get(), 0, false, 0.5f, 1, 1, 1); },
       Err(place, "Size of input images differ")},
      {[&](iImageR& o) { o.Combine(&a, &two, &b, f.get(), 0, false, 0.5f, 1, 1, 1); },
       Err(place, "Fraction arrays must have length one")},
      {[&](iImageR& o) { o.Combine(&a, wrong.get(), &b, f.get(), 0, false, 0.5f, 1, 1, 1); },
       Err(place, "Size of Frac1(0) does not match")},
      {[&](iImageR& o) { o.Combine(&a, f.get(), &b, wrong.get(), 0, false, 0.5f, 1, 1, 1); },
       Err(place, "Size of Frac2(0) does not match")},
      {[&](iImageR& o) { o.Combine(&a, f.get(), &b, f.get(), -1, false, 0.5f, 1, 1, 1); },
       Err(place, "FracTolerance (-1) must be >= 0.")},
      {[&](iImageR& o) { o.Combine(&a, f.get(), &b, f.get(), 0, false, -0.25f, 1, 1, 1); },
       Err(place, "alpha (-0.25) must be in [0;1]")},
      {[&](iImageR& o) { o.Combine(&a, f.get(), &b, f.get(), 0, false, 0.5f, -1, 1, 1); },
       Err(place, "diffTol1 must be >= 0")},
      {[&](iImageR& o) { o.Combine(&a, f.get(), &b, f.get(), 0, false, 0.5f, 1, -1, 1); },
       Err(place, "diffTol2 must be >= 0")},
      {[&](iImageR& o) { o.Combine(&a, f.get(), &b, f.get(), 0, false, 0.5f, 1, 1, -1); },
       Err(place, "maxMeanDiff must be >= 0")},
  };
  for (const Case& c : cases) {
    iImageR out(1, 1, RealDat(3));
    EXPECT_EQ(ThrownText([&] { c.call(out); }), c.text);
    EXPECT_EQ(out.Getnv(), 1);
  }
}

TEST(RealCombineFractions, PixelRules) {
  // Raw sums with their fractions: pixel 0 both valid and close, 1 both valid and far apart,
  // 2 only the first, 3 only the second, 4 a hole between valid pixels.
  const iImageR I1 = RealImage(1, 5, {50, 50, 30, 0, 7});
  const iImageR I2 = RealImage(1, 5, {60, 200, 0, 40, 9});
  const auto F1 = FracArray(RealImage(1, 5, {0.5f, 0.5f, 1, 0, 0}));
  const auto F2 = FracArray(RealImage(1, 5, {0.5f, 1, 0, 0.5f, 0}));
  struct Case {
    const char* name;
    RealDat alpha, diffTol1;
    std::vector<RealDat> out;
  };
  // alpha 0.5: I1 base, w_o = 0.5; pixel 0: B' 100, O' 120, w = 0.5 / (2 x 0.5 x 0.5 + 0.5) = 0.5,
  // e = 10: blended to 110; pixel 1: B' 100, O' 200, w = 0.5/(1 x 0.5 x 0.5 + 0.5) = 2/3, e = 100/3.
  // The hole at the right end takes its neighbour on the left.
  const Case cases[] = {
      {"base 1, pixel 1 kept", 0.5f, 10, {110, 100, 30, 80, 80}},
      {"base 1, pixel 1 blended", 0.5f, 34, {110, 100 + 100 * (2.0f / 3), 30, 80, 80}},
      // alpha 0.6: I2 base with weight 0.6: pixel 0: w = 0.4 / (2 x 0.5 x 0.6 + 0.4) = 0.4, e = 8.
      {"base 2", 0.6f, 10, {112, 200, 30, 80, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    iImageR out;
    EXPECT_FALSE(out.Combine(&I1, F1.get(), &I2, F2.get(), 0, false, c.alpha, c.diffTol1, 1, 1));
    const std::vector<RealDat> got = Samples(out);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.out[i], 1e-4) << i;
  }
  // alpha 0 with weighted sums: the other image is never valid (its threshold is 3.4e38).
  iImageR out;
  EXPECT_FALSE(out.Combine(&I1, F1.get(), &I2, F2.get(), 0, false, 0, 1000, 1, 1));
  EXPECT_EQ(Samples(out), (std::vector<RealDat>{100, 100, 30, 30, 30}));
  // Normalised samples with alpha 0: the other's weighted fraction is 0, so never valid either.
  EXPECT_FALSE(out.Combine(&I1, F1.get(), &I2, F2.get(), 0, true, 0, 1000, 1, 1));
  EXPECT_EQ(Samples(out), (std::vector<RealDat>{50, 50, 30, 30, 30}));
}

TEST(RealCombineFractions, NormalisedBothValidWithEExactlyDiffTol1Blends) {
  const iImageR I1 = RealImage(1, 2, {100, 10});
  const iImageR I2 = RealImage(1, 2, {120, 10});
  const auto F = FracArray(RealImage(1, 2, {1, 1}));
  iImageR out;
  // w = 0.5, e = 0.5 x 20 = 10.
  EXPECT_FALSE(out.Combine(&I1, F.get(), &I2, F.get(), 0, true, 0.5f, 10, 1, 1));
  EXPECT_EQ(out.Rows()[0][0], 110);
  EXPECT_FALSE(out.Combine(&I1, F.get(), &I2, F.get(), 0, true, 0.5f, 9.99f, 1, 1));
  EXPECT_EQ(out.Rows()[0][0], 100);
}

TEST(RealCombineFractions, HolesFillInPassesFromValidNeighbours) {
  // A 5 x 5 picture valid only on its border (value 10 on the left column, 0 elsewhere, the
  // corners included): the ring of eight interior holes fills in the first pass from the
  // border alone, the centre in the second from the ring.
  iImageR I(5, 5, iClear::Yes);
  iImageR F(5, 5, iClear::Yes);
  for (long v = 0; v < 5; ++v)
    for (long h = 0; h < 5; ++h) {
      const bool border = v == 0 || v == 4 || h == 0 || h == 4;
      F.Rows()[v][h] = border ? 1 : 0;
      I.Rows()[v][h] = h == 0 ? 10 : 0;
    }
  const auto A = FracArray(F);
  iImageR out;
  EXPECT_FALSE(out.Combine(&I, A.get(), &I, A.get(), 0, false, 0, 1, 1, 1));
  // (1, 1): neighbours (0,0) (0,1) (0,2) (1,0) (2,0) valid: (10 + 0 + 0 + 10 + 10) / 5.
  EXPECT_FLOAT_EQ(out.Rows()[1][1], 6);
  EXPECT_FLOAT_EQ(out.Rows()[2][1], 10);  // only (1,0) (2,0) (3,0) are valid
  EXPECT_FLOAT_EQ(out.Rows()[1][2], 0);
  // The centre sees only the ring, filled in the first pass.
  double ring = 0;
  for (long v = 1; v <= 3; ++v)
    for (long h = 1; h <= 3; ++h)
      if (v != 2 || h != 2) ring += out.Rows()[v][h];
  EXPECT_FLOAT_EQ(out.Rows()[2][2], static_cast<RealDat>(ring / 8));
}

TEST(RealCombineFractions, CornersFillInOrderAndServeLaterCorners) {
  // 2 x 3, only (0, 1) valid: the top-left corner takes it, the top-right too; the bottom
  // edge hole (1, 1) takes (0, 1) in the first pass, and the bottom corners then take the
  // filled top corners and their row neighbours.
  const iImageR I = RealImage(2, 3, {0, 12, 0, 0, 0, 0});
  const auto F = FracArray(RealImage(2, 3, {0, 1, 0, 0, 0, 0}));
  iImageR out;
  EXPECT_FALSE(out.Combine(&I, F.get(), &I, F.get(), 0, false, 0, 1, 1, 1));
  EXPECT_EQ(Samples(out), (std::vector<RealDat>{12, 12, 12, 12, 12, 12}));
}

TEST(RealCombineFractions, NoValidPixelOrTooManyDisagreementsLeaveHolesUnfilled) {
  const iImageR I = RealImage(2, 2, {4, 8, 12, 16});
  const auto none = FracArray(iImageR(2, 2, iClear::Yes));
  iImageR out;
  EXPECT_FALSE(out.Combine(&I, none.get(), &I, none.get(), 0, false, 0.5f, 1, 1, 1));
  EXPECT_EQ(Samples(out), Samples(I));  // the copied base, unfilled

  // One pixel counted (both valid, 0 vs 200) out of four, maxMeanDiff 0.2: flagged, hole kept.
  const iImageR J1 = RealImage(2, 2, {0, 50, 60, 70});
  const iImageR J2 = RealImage(2, 2, {200, 50, 60, 70});
  const auto some = FracArray(RealImage(2, 2, {1, 1, 1, 0}));
  EXPECT_TRUE(out.Combine(&J1, some.get(), &J2, some.get(), 0, true, 0.5f, 1, 0.1f, 0.2f));
  EXPECT_EQ(out.Rows()[1][1], 70);  // hole keeps the copied base
  EXPECT_FALSE(out.Combine(&J1, some.get(), &J2, some.get(), 0, true, 0.5f, 1, 0.1f, 0.3f));
  EXPECT_FLOAT_EQ(out.Rows()[1][1], (0 + 50 + 60) / 3.0f);

  const iImageR empty;
  const auto emptyFrac = FracArray(empty);
  EXPECT_FALSE(out.Combine(&empty, emptyFrac.get(), &empty, emptyFrac.get(), 0, false, 0.5f, 1, 1, 1));
}

TEST(RealCombineFractions, SingleRowsAndColumnsFillFromInsideOnly) {
  struct Case {
    long nv, nh;
    std::vector<RealDat> frac;
  };
  const Case cases[] = {
      {1, 6, {0, 0, 1, 0, 0, 0}},
      {6, 1, {0, 0, 0, 1, 0, 0}},
      {1, 2, {0, 1}},
      {2, 1, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nv) + "x" + std::to_string(c.nh));
    const iImageR I(c.nv, c.nh, RealDat(9));
    const auto F = FracArray(RealImage(c.nv, c.nh, c.frac));
    iImageR out;
    EXPECT_FALSE(out.Combine(&I, F.get(), &I, F.get(), 0, false, 0, 1, 1, 1));
    EXPECT_EQ(Samples(out), std::vector<RealDat>(c.frac.size(), 9));
  }
}

TEST(RealCombineFractions, OutputThatIsAnInputWorksFromACopy) {
  const iImageR I1 = LcgImage(4, 5, 1);
  const iImageR I2 = LcgImage(4, 5, 2);
  const auto F1 = FracArray(LcgImage(4, 5, 3));
  const auto F2 = FracArray(LcgImage(4, 5, 4));
  iImageR expected;
  expected.Combine(&I1, F1.get(), &I2, F2.get(), 20, false, 0.7f, 5, 0.5f, 1);
  iImageR other(I1);  // the other picture at alpha 0.7
  other.Combine(&other, F1.get(), &I2, F2.get(), 20, false, 0.7f, 5, 0.5f, 1);
  EXPECT_TRUE(SameBits(other, expected));
  const auto F1copy = FracArray(*(*F1)(0));
  iImageR& frac = *(*F1copy)(0);  // the fraction image itself
  frac.Combine(&I1, F1copy.get(), &I2, F2.get(), 20, false, 0.7f, 5, 0.5f, 1);
  EXPECT_TRUE(SameBits(frac, expected));
}

TEST(RealCombinePaths, ThreadCountsGiveTheSameBytes) {
  const iImageR I1 = LcgImage(123, 211, 1);
  const iImageR I2 = LcgImage(123, 211, 2);
  iImageR f1 = LcgImage(123, 211, 3), f2 = LcgImage(123, 211, 4);
  for (size_t i = 0; i < f1.Size(); ++i) {
    f1.Data()[i] = f1.Data()[i] > 64 ? f1.Data()[i] / 256 : 0;  // about a quarter are holes
    f2.Data()[i] = f2.Data()[i] > 64 ? f2.Data()[i] / 256 : 0;
  }
  const auto F1 = FracArray(f1);
  const auto F2 = FracArray(f2);
  iImageR a;
  {
    ThreadCountGuard one(1);
    a.Combine(&I1, F1.get(), &I2, F2.get(), 0.1f, false, 0.4f, 20, 0.5f, 1);
  }
  for (int threads : {2, 3, 8}) {
    ThreadCountGuard guard(threads);
    iImageR x;
    x.Combine(&I1, F1.get(), &I2, F2.get(), 0.1f, false, 0.4f, 20, 0.5f, 1);
    EXPECT_TRUE(SameBits(a, x)) << threads;
  }
}

}  // namespace
