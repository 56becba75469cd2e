// Forward splat and combination of the colour images: TrueMoveRegionNoF and both Combine of
// iRGB, and TrueMoveRegionNoF and Combine with masks of iXRGB (its portable and packed rules).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CpuFeatures.h"
#include "TestSupport.h"
#include "XrgbSplat.h"
#include "iImageI.h"
#include "iImageR.h"
#include "iImgArrI.h"
#include "iImgArrR.h"
#include "iRGB.h"
#include "iUcharField.h"
#include "iXRGB.h"
#include "imagelib/MotionTestSupport.h"

namespace {

using motiontest::Expanded;
using motiontest::Motion;
using motiontest::Px;
using motiontest::RandomMotion;
using motiontest::RandomRGB;
using motiontest::RandomXRGB;
using motiontest::SamePlanes;
using motiontest::SameWords;
using testsupport::ByteField;
using testsupport::Err;
using testsupport::KernelDefaultsGuard;
using testsupport::RealImage;
using testsupport::SameBits;
using testsupport::Samples;
using testsupport::ThreadCountGuard;
using testsupport::ThrownText;

/// Forces the feature word (packed rules with kMmx, portable without) and puts it back.
class FeatureGuard {
public:
  explicit FeatureGuard(bool packedUnit) {
    SetCpuFeaturesOverride(packedUnit ? GetCpuFeatures() | cpufeature::kMmx
                                      : (GetCpuFeatures() & ~cpufeature::kMmx) | cpufeature::kAlways);
  }
  ~FeatureGuard() { SetCpuFeaturesOverride(0); }
  FeatureGuard(const FeatureGuard&) = delete;
  FeatureGuard& operator=(const FeatureGuard&) = delete;
};

struct XSplat {
  iXRGB out;
  std::unique_ptr<iImgArr> frac;
  const iImageI& Weights() const { return *(*static_cast<const iImgArrI*>(frac.get()))(0); }
};

XSplat RunXSplat(const iXRGB& src, const Motion& m, long nv, long nh, RealDat tol, bool normalise) {
  XSplat s;
  iImgArr* frac = nullptr;
  s.out.TrueMoveRegionNoF(&frac, &src, m.DV, m.DH, nv, nh, tol, normalise);
  s.frac.reset(frac);
  return s;
}

bool SameInts(const iImageI& a, const iImageI& b) {
  return a.Getnv() == b.Getnv() && a.Getnh() == b.Getnh() &&
         (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), a.Size() * sizeof(int32_t)) == 0);
}

std::unique_ptr<iImgArrR> FracArray(const iImageR& f) {
  auto a = std::make_unique<iImgArrR>();
  a->Resize(1);
  *(*a)(0) = f;
  return a;
}

// ---- iRGB ----

TEST(RgbSplat, EachPlaneAsTheRealImageWithOneSharedFraction) {
  const iRGB src = RandomRGB(13, 17, 1);
  for (bool half : {false, true}) {
    SCOPED_TRACE(half);
    const Motion m = half ? RandomMotion(7, 9, 3, 2) : RandomMotion(13, 17, 3, 2);
    iRGB out;
    iImgArr* frac = nullptr;
    out.TrueMoveRegionNoF(&frac, &src, m.DV, m.DH, 14, 15, 0.05f, false);
    std::unique_ptr<iImgArr> own(frac);
    const iImageR& weights = *(*dynamic_cast<iImgArrR*>(frac))(0);
    const iImageR* planes[3] = {&src.GetR(), &src.GetG(), &src.GetB()};
    const iImageR* outs[3] = {&out.GetR(), &out.GetG(), &out.GetB()};
    for (int k = 0; k < 3; ++k) {
      iImageR plane;
      iImgArr* f = nullptr;
      plane.TrueMoveRegionNoF(&f, planes[k], m.DV, m.DH, 14, 15, 0.05f, false);
      std::unique_ptr<iImgArr> ownF(f);
      EXPECT_TRUE(SameBits(plane, *outs[k]));
      EXPECT_TRUE(SameBits(*(*dynamic_cast<iImgArrR*>(f))(0), weights));
    }
    // Normalising multiplies by the reciprocal of fractions above 1e-6.
    iRGB norm;
    iImgArr* f2 = nullptr;
    norm.TrueMoveRegionNoF(&f2, &src, m.DV, m.DH, 14, 15, 0.05f, true);
    std::unique_ptr<iImgArr> ownF2(f2);
    for (size_t i = 0; i < weights.Size(); ++i) {
      const RealDat w = weights.Data()[i];
      const RealDat expected = w > 1e-6f ? out.GetG().Data()[i] * (1.0f / w) : out.GetG().Data()[i];
      EXPECT_EQ(norm.GetG().Data()[i], expected) << i;
    }
  }
  iRGB out;
  iImgArr* frac = new iImgArrI();
  const iRealField f(13, 17, iClear::Yes), g(13, 16, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { out.TrueMoveRegionNoF(&frac, nullptr, f, f, 2, 2, 0, false); }),
            Err("iRGB::TrueMoveRegionNoF", "pI must point to iRGB object"));
  EXPECT_EQ(ThrownText([&] { out.TrueMoveRegionNoF(&frac, &src, f, g, 2, 2, 0, false); }),
            Err("iRGB::TrueMoveRegionNoF", "Size of motion images differ"));
  EXPECT_NE(dynamic_cast<iImgArrR*>(frac), nullptr);  // handed back, of the class's own type
  EXPECT_EQ(ThrownText([&] { out.TrueMoveRegionNoF(&frac, &src, f, f, 2, -2, 0, false); }),
            Err("iRGB::TrueMoveRegionNoF", "Output (2,-2) size must be >= 0"));
  EXPECT_EQ(ThrownText([&] { out.TrueMoveRegionNoF(&frac, &src, f, f, 2, 2, -1, false); }),
            Err("iRGB::TrueMoveRegionNoF", "FracTolerance (-1) must be >= 0."));
  delete frac;
}

TEST(RgbCombine, DecisionsOnTheChannelSums) {
  // Pixel 0: R up 10, G down 10: the sums agree, so it blends and is not counted. Pixel 1: all
  // three up by 20: D = 60, e = 30 at w 0.5. Pixel 2: neither valid, the blend.
  iRGB I1(1, 3, iClear::Yes), I2(1, 3, iClear::Yes);
  I1.GetR() = RealImage(1, 3, {100, 50, 10});
  I1.GetG() = RealImage(1, 3, {100, 50, 10});
  I1.GetB() = RealImage(1, 3, {100, 50, 10});
  I2.GetR() = RealImage(1, 3, {110, 70, 30});
  I2.GetG() = RealImage(1, 3, {90, 70, 30});
  I2.GetB() = RealImage(1, 3, {100, 70, 30});
  const iUcharField S = ByteField(1, 3, {1, 1, 0});
  struct Case {
    const char* name;
    RealDat diffTol1, diffTol2, maxMeanDiff;
    RealDat r1;  // red of pixel 1
    bool flag;
  };
  const Case cases[] = {
      // e = 30 against 3 diffTol1: blended only from diffTol1 10 on.
      {"kept", 9.99f, 1, 1, 50, false},
      {"blended at 3 diffTol1", 10, 1, 1, 60, false},
      // Counted when e > diffTol2 max(150, 615) = 615 diffTol2; one of three pixels.
      {"counted, share equal", 10, 0.04f, 1.0f / 3, 60, false},
      {"counted, share above", 10, 0.04f, 0.33f, 60, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    iRGB out;
    EXPECT_EQ(out.Combine(&I1, S, &I2, S, 0.5f, c.diffTol1, c.diffTol2, c.maxMeanDiff), c.flag);
    EXPECT_FLOAT_EQ(out.GetR().Rows()[0][0], 105);
    EXPECT_FLOAT_EQ(out.GetG().Rows()[0][0], 95);
    EXPECT_FLOAT_EQ(out.GetR().Rows()[0][1], c.r1);
    EXPECT_FLOAT_EQ(out.GetB().Rows()[0][2], 20);
  }
  // Zero sum difference: never counted, whatever the tolerances.
  iRGB out;
  const iUcharField one = ByteField(1, 3, {1, 0, 0});
  EXPECT_FALSE(out.Combine(&I1, one, &I2, one, 0.5f, 0, 0, 0));
  EXPECT_FLOAT_EQ(out.GetR().Rows()[0][0], 105);

  const iXRGB x(1, 3, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { out.Combine(&I1, S, &x, S, 0.5f, 1, 1, 1); }),
            Err("iRGB::Combine", "pI1 and pI2 must point to iRGB objects"));
  EXPECT_EQ(ThrownText([&] { out.Combine(&I1, S, &I2, S, 2, 1, 1, 1); }),
            Err("iRGB::Combine", "relpos (2) must be in [0;1]"));
  EXPECT_EQ(ThrownText([&] {
              out.Combine(&I1, ByteField(1, 2, {1, 1}), &I2, S, 0.5f, 1, 1, 1);
            }),
            Err("iRGB::Combine", "Size of S1 does not match"));
}

TEST(RgbCombine, FractionsFillHolesChannelByChannel) {
  // 1 x 4 of weighted sums: pixel 0 valid in the first only, pixel 3 in the second only,
  // pixels 1 and 2 holes.
  iRGB I1(1, 4, iClear::Yes), I2(1, 4, iClear::Yes);
  I1.GetR() = RealImage(1, 4, {20, 0, 0, 0});
  I1.GetG() = RealImage(1, 4, {40, 0, 0, 0});
  I1.GetB() = RealImage(1, 4, {60, 0, 0, 0});
  I2.GetR() = RealImage(1, 4, {0, 0, 0, 50});
  I2.GetG() = RealImage(1, 4, {0, 0, 0, 60});
  I2.GetB() = RealImage(1, 4, {0, 0, 0, 70});
  const auto F1 = FracArray(RealImage(1, 4, {2, 0, 0, 0}));
  const auto F2 = FracArray(RealImage(1, 4, {0, 0, 0, 0.5f}));
  iRGB out;
  EXPECT_FALSE(out.Combine(&I1, F1.get(), &I2, F2.get(), 0, false, 0.5f, 1, 1, 1));
  EXPECT_EQ(Samples(out.GetR()), (std::vector<RealDat>{10, 10, 100, 100}));
  EXPECT_EQ(Samples(out.GetG()), (std::vector<RealDat>{20, 20, 120, 120}));
  EXPECT_EQ(Samples(out.GetB()), (std::vector<RealDat>{30, 30, 140, 140}));
  const iImgArrI ints;
  EXPECT_EQ(ThrownText([&] { out.Combine(&I1, F1.get(), &I2, &ints, 0, false, 0.5f, 1, 1, 1); }),
            Err("iRGB::Combine", "pFrac1 and pFrac2 must point to iImgArrR objects"));
  EXPECT_EQ(ThrownText([&] { out.Combine(&I1, F1.get(), &I2, F2.get(), 0, false, 1.5f, 1, 1, 1); }),
            Err("iRGB::Combine", "alpha (1.5) must be in [0;1]"));
}

// ---- iXRGB splat ----

TEST(XrgbSplatChecks, OrderOfFailuresAndTheArrayGoesBack) {
  const iXRGB src = RandomXRGB(4, 4, 1);
  const Motion m(4, 4), wrong(4, 3);
  iXRGB out = RandomXRGB(2, 3, 2);
  const iXRGB before(out);
  iImgArrI* mine = new iImgArrI();
  iImgArr* frac = mine;
  // A negative size fails in ResizeAndClear, with the output untouched.
  EXPECT_EQ(ThrownText([&] { out.TrueMoveRegionNoF(&frac, &src, m.DV, m.DH, -1, 4, 0, false); }),
            Err("iXRGB::ResizeAndClear", "New size (-1, 4) must be >= 0"));
  EXPECT_TRUE(SameWords(out, before));
  EXPECT_EQ(frac, mine);
  // A size mismatch of the motion fails after the output was cleared.
  EXPECT_EQ(ThrownText([&] { out.TrueMoveRegionNoF(&frac, &src, m.DV, wrong.DH, 2, 3, 0, false); }),
            Err("iXRGB::TrueMoveRegionNoF", "Size of motion images differ"));
  EXPECT_TRUE(SameWords(out, iXRGB(2, 3, iClear::Yes)));
  EXPECT_EQ(ThrownText([&] { out.TrueMoveRegionNoF(&frac, &src, m.DV, m.DH, 2, 3, std::nanf(""), false); }),
            Err("iXRGB::TrueMoveRegionNoF", "FracTolerance (nan) must be >= 0."));
  const Motion quarter(1, 1), third(3, 3);
  EXPECT_EQ(ThrownText([&] { out.TrueMoveRegionNoF(&frac, &src, quarter.DV, quarter.DH, 2, 3, 0, false); }),
            Err("iXRGB::TrueMoveRegionNoF", "Two times reduced motion images disabled (#ifndef __WARPR2__)"));
  EXPECT_EQ(ThrownText([&] { out.TrueMoveRegionNoF(&frac, &src, third.DV, third.DH, 2, 3, 0, false); }),
            Err("CalcRedFact", "Sizes does not match"));
  EXPECT_EQ(frac, mine);
  EXPECT_EQ(ThrownText([&] { out.TrueMoveRegionNoF(&frac, nullptr, m.DV, m.DH, 2, 3, 0, false); }),
            Err("iXRGB::TrueMoveRegionNoF", "pI must point to iXRGB object"));
  delete frac;
}

TEST(XrgbSplat, HalfPixelShiftOnBothRules) {
  // One pixel of channel 200 moved by (0.5, 0.5): quantised (32, 32), fractions 2048, weights
  // 1024 on four targets, each word receiving 50 (the packed rule also in X).
  iXRGB src(2, 2, iClear::Yes);
  src.Rows()[0][0] = Px(200, 200, 200, 200);
  Motion m(2, 2, std::nanf(""), 0);  // the other pixels leave the picture
  m.Set(0, 0, 0.5f, 0.5f);
  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "portable");
    FeatureGuard features(packed);
    XSplat s = RunXSplat(src, m, 2, 2, 0.0001f, false);
    EXPECT_EQ(std::vector<int32_t>(s.Weights().Data(), s.Weights().Data() + 4),
              (std::vector<int32_t>{1024, 1024, 1024, 1024}));
    for (long k = 0; k < 4; ++k) {
      const XRGBPixel& p = s.out.Data()[k];
      EXPECT_EQ(p.B, 50);
      EXPECT_EQ(p.R, 50);
      EXPECT_EQ(p.X, packed ? 50 : 0);
    }
  }
}

TEST(XrgbSplat, QuantisationToleranceAndNormalisation) {
  struct Case {
    const char* name;
    RealDat dv, tol;
    std::vector<int32_t> weights;  // 3 x 1 output, source pixel 1 of value 200
  };
  const Case cases[] = {
      {"-0.01 truncates to 0", -0.01f, 0, {0, 4096, 0}},
      {"-0.02 is -1/64", -0.02f, 0, {64, 4032, 0}},
      {"tolerance 0.0001 is 0: every positive weight", -0.02f, 0.0001f, {64, 4032, 0}},
      {"tolerance at a weight", -0.02f, 64.0f / 4096, {0, 4032, 0}},
      {"tolerance above every weight", 0, 1.5f, {0, 0, 0}},
      {"tolerance beyond 32 bits", 0, 1e30f, {0, 0, 0}},
  };
  iXRGB src(3, 1, iClear::Yes);
  src.Rows()[1][0] = Px(200, 100, 50);
  for (bool packed : {false, true}) {
    FeatureGuard features(packed);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (packed ? " packed" : " portable"));
      Motion m(3, 1, std::nanf(""), 0);
      m.Set(1, 0, c.dv, 0);
      const XSplat s = RunXSplat(src, m, 3, 1, c.tol, false);
      EXPECT_EQ(std::vector<int32_t>(s.Weights().Data(), s.Weights().Data() + 3), c.weights);
    }
  }
  // With normalise a weight sum of 4096 leaves the word as it is.
  Motion m(3, 1, std::nanf(""), 0);
  m.Set(1, 0, 0, 0);
  const XSplat s = RunXSplat(src, m, 3, 1, 0, true);
  EXPECT_EQ(s.out.Rows()[1][0].B, 200);
  EXPECT_EQ(s.out.Rows()[1][0].G, 100);
  EXPECT_EQ(s.out.Rows()[1][0].R, 50);
}

TEST(XrgbSplat, VectorsOf512PixelsOrMoreSaturate) {
  // 700 rows: a pixel moved down by 600 lands at row 511 + 63/64 (the largest 16-bit motion),
  // one moved up from row 650 by 600 at -512 + 650.
  iXRGB src(700, 1, iClear::Yes);
  src.Rows()[0][0] = Px(64, 64, 64);
  src.Rows()[650][0] = Px(128, 128, 128);
  Motion m(700, 1, std::nanf(""), 0);
  m.Set(0, 0, 600.0f, 0);
  m.Set(650, 0, -600.0f, 0);
  const XSplat s = RunXSplat(src, m, 700, 1, 0, false);
  EXPECT_EQ(s.Weights().Rows()[511][0], 64);
  EXPECT_EQ(s.Weights().Rows()[512][0], 4032);
  EXPECT_EQ(s.Weights().Rows()[138][0], 4096);
  EXPECT_EQ(s.out.Rows()[138][0].B, 128);
}

TEST(XrgbSplat, BlockSplatMixesInIntegers) {
  // One block (s00 s01 / s10 s11) = (0 100 / 200 40) moved by (0.5, 0.5): a = b = 2048.
  iXRGB src(2, 2, iClear::Yes);
  src.Rows()[0][0] = Px(0, 0, 0);
  src.Rows()[0][1] = Px(100, 0, 0);
  src.Rows()[1][0] = Px(200, 0, 0);
  src.Rows()[1][1] = Px(40, 0, 0);
  Motion m(1, 1);
  m.Set(0, 0, 0.5f, 0.5f);
  const XSplat s = RunXSplat(src, m, 3, 3, 0, false);
  EXPECT_EQ(std::vector<int32_t>(s.Weights().Data(), s.Weights().Data() + 9),
            (std::vector<int32_t>{1024, 2048, 1024, 2048, 4096, 2048, 1024, 2048, 1024}));
  // Row mixes with b: (0 + 100) / 2 = 50, (200 + 40) / 2 = 120; the centre mixes them with a:
  // 120 + (2048 (50 - 120)) / 4096 = 85, unweighted. The others get (g mix + 2048) >> 12, e.g.
  // (y0, x0 + 1) (2048 x 50 + 2048) >> 12 = 25 and (y0 + 1, x0 + 2) with mix 70: 35.
  std::vector<int> b;
  for (long k = 0; k < 9; ++k) b.push_back(s.out.Data()[k].B);
  EXPECT_EQ(b, (std::vector<int>{0, 25, 25, 50, 85, 35, 50, 60, 10}));
  // Zero motion reproduces the source with full weights, odd sizes included.
  for (const auto& size : {std::pair<long, long>{5, 7}, {4, 3}, {1, 5}, {3, 1}}) {
    const iXRGB pic = RandomXRGB(size.first, size.second, 5);
    const Motion zero((size.first + 1) / 2, (size.second + 1) / 2);
    const XSplat z = RunXSplat(pic, zero, size.first, size.second, 0, false);
    EXPECT_TRUE(motiontest::SameBGR(z.out, pic));
    for (size_t i = 0; i < z.Weights().Size(); ++i) EXPECT_EQ(z.Weights().Data()[i], 4096);
  }
}

TEST(XrgbSplat, PackedAndPortableRulesDifferByTheirRoundingOnly) {
  // The feature word picks the rule: the packed one truncates its shares and saturates, the
  // portable one rounds them and wraps, so on samples the two part by a few units at most.
  const iXRGB src = RandomXRGB(9, 11, 3);
  const Motion m = RandomMotion(9, 11, 2, 4);
  XSplat portable, packed;
  {
    FeatureGuard f(false);
    portable = RunXSplat(src, m, 9, 11, 0, false);
  }
  {
    FeatureGuard f(true);
    packed = RunXSplat(src, m, 9, 11, 0, false);
  }
  EXPECT_FALSE(motiontest::SameBGR(portable.out, packed.out));
  // Both stay within a few units of each other on samples 0..255.
  for (size_t i = 0; i < 99; ++i) EXPECT_NEAR(portable.out.Data()[i].G, packed.out.Data()[i].G, 4) << i;
}

TEST(XrgbSplatPaths, PackedScalarTwinAndSSE2GiveTheSameWordsOverSizes) {
  KernelDefaultsGuard restore;
  FeatureGuard features(true);
  const std::pair<long, long> sizes[] = {{1, 1}, {1, 2},   {3, 1},   {2, 3},
                                         {7, 5}, {16, 16}, {33, 47}, {128, 97}};
  for (const auto& size : sizes) {
    const long nv = size.first, nh = size.second;
    SCOPED_TRACE(std::to_string(nv) + "x" + std::to_string(nh));
    // Large words too: the rules need not be exact there, but the twins must agree.
    const iXRGB src = RandomXRGB(nv, nh, 7, 65536);
    const Motion m = RandomMotion(nv, nh, 3, 8);
    SetKernelPath(KernelPath::Scalar);
    const XSplat a = RunXSplat(src, m, nv + 1, nh, 0.01f, false);
    ResetKernelPath();
    const XSplat b = RunXSplat(src, m, nv + 1, nh, 0.01f, false);
    EXPECT_TRUE(SameWords(a.out, b.out));
    EXPECT_TRUE(SameInts(a.Weights(), b.Weights()));
  }
}

TEST(XrgbSplatPaths, ThreadCountsGiveTheSameWords) {
  const iXRGB src = RandomXRGB(203, 157, 9);
  const Motion full = RandomMotion(203, 157, 10, 1);
  const Motion half = RandomMotion(102, 79, 10, 2);
  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "portable");
    FeatureGuard features(packed);
    XSplat a, b;
    {
      ThreadCountGuard one(1);
      a = RunXSplat(src, full, 210, 150, 0.02f, true);
      b = RunXSplat(src, half, 210, 150, 0.02f, false);
    }
    for (int threads : {2, 3, 8}) {
      ThreadCountGuard guard(threads);
      const XSplat x = RunXSplat(src, full, 210, 150, 0.02f, true);
      const XSplat y = RunXSplat(src, half, 210, 150, 0.02f, false);
      EXPECT_TRUE(SameWords(a.out, x.out) && SameInts(a.Weights(), x.Weights())) << threads;
      EXPECT_TRUE(SameWords(b.out, y.out) && SameInts(b.Weights(), y.Weights())) << threads;
    }
  }
}

TEST(XrgbSplat, OutputThatIsTheSourceWorksFromACopy) {
  const iXRGB src = RandomXRGB(8, 9, 2);
  const Motion m = RandomMotion(8, 9, 2, 6);
  const XSplat expected = RunXSplat(src, m, 8, 9, 0, true);
  iXRGB self(src);
  iImgArr* frac = nullptr;
  self.TrueMoveRegionNoF(&frac, &self, m.DV, m.DH, 8, 9, 0, true);
  delete frac;
  EXPECT_TRUE(SameWords(self, expected.out));
}

// ---- iXRGB combination with masks ----

TEST(XrgbCombineMasks, IntegerRulesAndTheSwapAt129) {
  iXRGB I1(1, 4, iClear::Yes), I2(1, 4, iClear::Yes);
  I1.Data()[0] = Px(100, 100, 100, 7);
  I2.Data()[0] = Px(101, 99, 100, 9);
  I1.Data()[1] = Px(0, 0, 0);
  I2.Data()[1] = Px(200, 200, 200);
  I1.Data()[2] = Px(10, 20, 30);
  I2.Data()[2] = Px(40, 50, 60);
  I1.Data()[3] = Px(10, 20, 30);
  I2.Data()[3] = Px(40, 50, 60);
  const iUcharField S1 = ByteField(1, 4, {1, 1, 1, 0});
  const iUcharField S2 = ByteField(1, 4, {1, 1, 0, 0});
  iXRGB out(1, 4, iClear::Yes);
  out.Data()[0].X = 33;
  // relpos 0.501: r = 128, the first stays the base with w = 128.
  EXPECT_FALSE(out.Combine(&I1, S1, &I2, S2, 0.501f, 1, 1, 1));
  EXPECT_EQ(out.Data()[0].B, 100);  // (25600 + 128) >> 8
  EXPECT_EQ(out.Data()[0].G, 99);   // (25600 - 128) >> 8
  EXPECT_EQ(out.Data()[0].X, 33);   // never written
  EXPECT_EQ(out.Data()[1].B, 0);    // e = 600 x 128 > d1 = 768: the base
  EXPECT_EQ(out.Data()[2].G, 20);   // only the base valid
  EXPECT_EQ(out.Data()[3].G, 35);   // neither: the blend
  // relpos 0.502: r = 129, the second is the base with w = 127.
  EXPECT_FALSE(out.Combine(&I1, S1, &I2, S2, 0.502f, 1, 1, 1));
  EXPECT_EQ(out.Data()[0].B, 100);  // base 101 toward 100: (25856 - 127) >> 8
  EXPECT_EQ(out.Data()[1].B, 200);
  EXPECT_EQ(out.Data()[2].G, 20);  // only the other (the first) valid
  // Pixel 1 is counted when e = 600 x 128 exceeds T d2 = 765 d2: with 0.39, d2 = 100.
  EXPECT_TRUE(out.Combine(&I1, S1, &I2, S2, 0.5f, 1, 0.39f, 0.24f));   // 1 x 256 > 4 x 61
  EXPECT_FALSE(out.Combine(&I1, S1, &I2, S2, 0.5f, 1, 0.39f, 0.25f));  // 256 > 4 x 64 fails
  EXPECT_FALSE(out.Combine(&I1, S1, &I2, S2, 0.5f, 1, 0.4f, 0));       // d2 = 102: not counted
}

TEST(XrgbCombineMasks, ErrorTexts) {
  const iXRGB a(2, 3, iClear::Yes), c(3, 3, iClear::Yes);
  const iUcharField s(2, 3, iClear::Yes), t(3, 2, iClear::Yes);
  const iRGB rgb(2, 3, iClear::Yes);
  const std::string place = "iXRGB::Combine";
  struct Case {
    std::function<void(iXRGB&)> call;
    std::string text;
  };
  const Case cases[] = {
      {[&](iXRGB& o) { o.Combine(&a, s, &rgb, s, 0.5f, 1, 1, 1); },
       Err(place, "pI1 and pI2 must point to iXRGB objects")},
      {[&](iXRGB& o) { o.Combine(&a, s, &c, s, 0.5f, 1, 1, 1); }, Err(place, "Size of input images differ")},
      {[&](iXRGB& o) { o.Combine(&a, t, &a, s, 0.5f, 1, 1, 1); }, Err(place, "Size of S1 does not match")},
      {[&](iXRGB& o) { o.Combine(&a, s, &a, t, 0.5f, 1, 1, 1); }, Err(place, "Size of S2 does not match")},
      {[&](iXRGB& o) { o.Combine(&a, s, &a, s, 0.5f, -1, 1, 1); }, Err(place, "diffTol1 must be >= 0")},
      {[&](iXRGB& o) { o.Combine(&a, s, &a, s, 0.5f, 1, -1, 1); }, Err(place, "diffTol2 must be >= 0")},
      {[&](iXRGB& o) { o.Combine(&a, s, &a, s, 0.5f, 1, 1, -1); }, Err(place, "maxMeanDiff must be >= 0")},
      {[&](iXRGB& o) { o.Combine(&a, s, &a, s, -0.5f, 1, 1, 1); },
       Err(place, "relpos (-0.5) must be in [0;1]")},
  };
  for (const Case& c : cases) {
    iXRGB out(1, 1, iClear::Yes);
    EXPECT_EQ(ThrownText([&] { c.call(out); }), c.text);
    EXPECT_EQ(out.Getnv(), 1);
  }
  // Huge tolerances saturate instead of overflowing.
  iXRGB out;
  EXPECT_FALSE(out.Combine(&a, s, &a, s, 0.5f, 1e30f, 1e30f, 1e30f));
}

}  // namespace

namespace {

// A mask with about one pixel in four unset, from Lcg(seed).
iUcharField RandomMask(long nv, long nh, uint32_t seed) {
  iUcharField s(nv, nh, iClear::Yes);
  testsupport::Lcg rng{seed};
  for (size_t i = 0; i < s.Size(); ++i) s.Data()[i] = rng.Next() % 4 != 0 ? 1 : 0;
  return s;
}

TEST(ColourSplatPaths, ThreadCountsGiveTheSameResults) {
  // The three-plane splat and combinations of iRGB, and the mask combinations of both colour
  // classes and of the real image, whose pixel passes count on several threads.
  const long nv = 157, nh = 211;
  const iRGB r1 = RandomRGB(nv, nh, 1), r2 = RandomRGB(nv, nh, 2);
  const iXRGB x1 = RandomXRGB(nv, nh, 3), x2 = RandomXRGB(nv, nh, 4);
  const iImageR g1 = testsupport::LcgImage(nv, nh, 5), g2 = testsupport::LcgImage(nv, nh, 6);
  const iUcharField S1 = RandomMask(nv, nh, 7), S2 = RandomMask(nv, nh, 8);
  const Motion full = RandomMotion(nv, nh, 9, 9);
  const Motion half = RandomMotion(79, 106, 9, 10);
  struct Results {
    iRGB splatFull, splatHalf, combined, rgbMasks;
    iImageR fracFull, fracHalf, realMasks;
    iXRGB xrgbMasks;
    bool flags[4] = {};
  };
  const auto run = [&] {
    Results r;
    iImgArr* f1 = nullptr;
    iImgArr* f2 = nullptr;
    r.splatFull.TrueMoveRegionNoF(&f1, &r1, full.DV, full.DH, nv, nh, 0.05f, true);
    r.splatHalf.TrueMoveRegionNoF(&f2, &r2, half.DV, half.DH, nv, nh, 0.05f, true);
    const std::unique_ptr<iImgArr> own1(f1), own2(f2);
    r.fracFull = *(*static_cast<iImgArrR*>(f1))(0);
    r.fracHalf = *(*static_cast<iImgArrR*>(f2))(0);
    r.flags[0] = r.combined.Combine(&r.splatFull, f1, &r.splatHalf, f2, 0.1f, true, 0.4f, 5, 0.2f, 0.5f);
    r.flags[1] = r.rgbMasks.Combine(&r1, S1, &r2, S2, 0.6f, 5, 0.1f, 0.3f);
    r.flags[2] = r.xrgbMasks.Combine(&x1, S1, &x2, S2, 0.6f, 5, 0.1f, 0.3f);
    r.flags[3] = r.realMasks.Combine(&g1, S1, &g2, S2, 0.6f, 5, 0.1f, 0.3f);
    return r;
  };
  Results a;
  {
    ThreadCountGuard one(1);
    a = run();
  }
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    ThreadCountGuard guard(threads);
    const Results b = run();
    EXPECT_TRUE(SamePlanes(a.splatFull, b.splatFull) && SameBits(a.fracFull, b.fracFull));
    EXPECT_TRUE(SamePlanes(a.splatHalf, b.splatHalf) && SameBits(a.fracHalf, b.fracHalf));
    EXPECT_TRUE(SamePlanes(a.combined, b.combined));
    EXPECT_TRUE(SamePlanes(a.rgbMasks, b.rgbMasks));
    EXPECT_TRUE(motiontest::SameBGR(a.xrgbMasks, b.xrgbMasks));
    EXPECT_TRUE(SameBits(a.realMasks, b.realMasks));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a.flags[k], b.flags[k]) << k;
  }
}

}  // namespace
