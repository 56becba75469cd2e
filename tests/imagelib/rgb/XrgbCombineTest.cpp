// The packed colour image's combination by fraction arrays: Combine of iXRGB with its
// normalised pass, its portable and packed passes for weighted sums, and its hole filling.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CpuFeatures.h"
#include "TestSupport.h"
#include "XrgbCombine.h"
#include "iImageI.h"
#include "iImageR.h"
#include "iImgArrI.h"
#include "iImgArrR.h"
#include "iXRGB.h"
#include "imagelib/MotionTestSupport.h"

namespace {

using motiontest::Motion;
using motiontest::Px;
using motiontest::RandomMotion;
using motiontest::RandomXRGB;
using motiontest::SameBGR;
using motiontest::SameWords;
using testsupport::Err;
using testsupport::KernelDefaultsGuard;
using testsupport::ThreadCountGuard;
using testsupport::ThrownText;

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

// A fraction array of one weight image with the given sums in storage order.
std::unique_ptr<iImgArrI> Weights(long nv, long nh, const std::vector<int32_t>& sums) {
  auto a = std::make_unique<iImgArrI>();
  a->Resize(1);
  iImageI& w = *(*a)(0);
  w.ResizeAndClear(nv, nh);
  for (size_t i = 0; i < sums.size() && i < w.Size(); ++i) w.Data()[i] = sums[i];
  return a;
}

std::unique_ptr<iImgArrI> RandomWeights(long nv, long nh, uint32_t seed, int32_t limit) {
  std::vector<int32_t> sums(static_cast<size_t>(nv * nh));
  testsupport::Lcg rng{seed};
  for (int32_t& s : sums) {
    s = static_cast<int32_t>(rng.Next() % static_cast<uint32_t>(limit));
    if (rng.Next() % 5 == 0) s = 0;  // holes now and then
  }
  return Weights(nv, nh, sums);
}

iXRGB Row(const std::vector<XRGBPixel>& pixels) {
  iXRGB img(1, static_cast<long>(pixels.size()), iClear::Yes);
  for (size_t i = 0; i < pixels.size(); ++i) img.Data()[i] = pixels[i];
  return img;
}

TEST(XrgbCombineChecks, ErrorTextsInOrder) {
  const iXRGB a(2, 3, iClear::Yes), c(3, 3, iClear::Yes);
  const auto f = Weights(2, 3, {});
  const auto wrong = Weights(3, 2, {});
  iImgArrI two;
  two.Resize(2);
  const iImgArrR reals;
  const iImageR real(2, 3, iClear::Yes);
  const std::string place = "iXRGB::Combine";
  struct Case {
    std::function<void(iXRGB&)> call;
    std::string text;
  };
  const Case cases[] = {
      {[&](iXRGB& o) { o.Combine(&a, f.get(), &real, f.get(), 0, false, 0.5f, 1, 1, 1); },
       Err(place, "pI1 and pI2 must point to iXRGB objects")},
      {[&](iXRGB& o) { o.Combine(&a, &reals, &a, f.get(), 0, false, 0.5f, 1, 1, 1); },
       Err(place, "pFrac1 and pFrac2 must point to iImgArrI objects")},
      {[&](iXRGB& o) { o.Combine(&a, f.get(), &c, f.get(), 0, false, 0.5f, 1, 1, 1); },
       Err(place, "Size of input images differ: Image 1: (nv, nh)=(2, 3), Image 2: (nv, nh)=(3, 3)")},
      {[&](iXRGB& o) { o.Combine(&a, f.get(), &a, &two, 0, false, 0.5f, 1, 1, 1); },
       Err(place, "Fraction arrays must have length 1, but have 1 and 2")},
      {[&](iXRGB& o) { o.Combine(&a, wrong.get(), &a, f.get(), 0, false, 0.5f, 1, 1, 1); },
       Err(place, "Size of Frac1(0) (3, 2) does not match, size of images is (2, 3)")},
      {[&](iXRGB& o) { o.Combine(&a, f.get(), &a, wrong.get(), 0, false, 0.5f, 1, 1, 1); },
       Err(place, "Size of Frac2(0) (3, 2) does not match, size of images is (2, 3)")},
      // 1.5 is refused here, though the real and RGB forms accept any tolerance >= 0.
      {[&](iXRGB& o) { o.Combine(&a, f.get(), &a, f.get(), 1.5f, false, 0.5f, 1, 1, 1); },
       Err(place, "FracTolerance (1.5) must be in [0; 1]")},
      {[&](iXRGB& o) { o.Combine(&a, f.get(), &a, f.get(), 0, false, -1, 1, 1, 1); },
       Err(place, "alpha (-1) must be in [0; 1]")},
      {[&](iXRGB& o) { o.Combine(&a, f.get(), &a, f.get(), 0, false, 0.5f, -1, 1, 1); },
       Err(place, "diffTol1 (-1) must be >= 0")},
      {[&](iXRGB& o) { o.Combine(&a, f.get(), &a, f.get(), 0, false, 0.5f, 1, -1, 1); },
       Err(place, "diffTol2 must (-1) be >= 0")},
      {[&](iXRGB& o) { o.Combine(&a, f.get(), &a, f.get(), 0, false, 0.5f, 1, 1, -1); },
       Err(place, "maxMeanDiff (-1) must be >= 0")},
  };
  for (const Case& c : cases) {
    iXRGB out(1, 1, iClear::Yes);
    EXPECT_EQ(ThrownText([&] { c.call(out); }), c.text);
    EXPECT_EQ(out.Getnv(), 1);
  }
}

TEST(XrgbCombine, NormalisedInputsBlendTowardTheBase) {
  // Weight sums 4096 in both: f = 128 each, w = 128, so a blended channel moves half way,
  // truncated toward the base. Pixel 2 is valid only in the other, pixel 3 a hole.
  const iXRGB I1 = Row({Px(100, 100, 100, 1), Px(100, 0, 0, 2), Px(5, 5, 5, 3), Px(7, 7, 7, 4)});
  const iXRGB I2 = Row({Px(111, 89, 100, 5), Px(200, 0, 0, 6), Px(50, 60, 70, 7), Px(9, 9, 9, 8)});
  const auto F1 = Weights(1, 4, {4096, 4096, 0, 0});
  const auto F2 = Weights(1, 4, {4096, 4096, 4096, 0});
  iXRGB out;
  // diffTol1 10: d1 = 7680. Pixel 1: D = 100, e = 12800 > d1: the base is kept.
  EXPECT_FALSE(out.Combine(&I1, F1.get(), &I2, F2.get(), 0, true, 0.5f, 10, 1, 1));
  EXPECT_EQ(out.Data()[0].B, 105);  // 100 + 11 / 2 truncated
  EXPECT_EQ(out.Data()[0].G, 95);   // 100 - 11 / 2 truncated toward the base
  EXPECT_EQ(out.Data()[0].X, 1);    // the base's spare word
  EXPECT_EQ(out.Data()[1].B, 100);
  EXPECT_EQ(out.Data()[2].R, 70);  // the other's channels
  EXPECT_EQ(out.Data()[2].X, 3);   // with the base's spare word
  EXPECT_EQ(out.Data()[3].R, 70);  // the hole takes its valid neighbour (a corner)
  // alpha 0.502 (a = 129) makes the second the base with w_o = 127.
  EXPECT_FALSE(out.Combine(&I1, F1.get(), &I2, F2.get(), 0, true, 0.502f, 10, 1, 1));
  EXPECT_EQ(out.Data()[1].B, 200);
  EXPECT_EQ(out.Data()[0].X, 5);
}

TEST(XrgbCombine, WeightedSumsOnBothRules) {
  // Only the other valid, weight sum 2048 (f_o = 128), word 100: both rules give 200. Word 200
  // would give 400: the portable rule caps it at 255; the packed one has no cap, but its 16-bit
  // product (200 x 511) wraps, so it gives (36664 + 128) >> 8.
  const iXRGB I1 = Row({Px(0, 0, 0), Px(0, 0, 0)});
  const iXRGB I2 = Row({Px(100, 100, 100, 100), Px(200, 200, 200, 9)});
  const auto F1 = Weights(1, 2, {0, 0});
  const auto F2 = Weights(1, 2, {2048, 2048});
  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "portable");
    FeatureGuard features(packed);
    iXRGB out;
    EXPECT_FALSE(out.Combine(&I1, F1.get(), &I2, F2.get(), 0, false, 0.5f, 1, 1, 1));
    EXPECT_EQ(out.Data()[0].B, 200);
    EXPECT_EQ(out.Data()[1].G, packed ? 143 : 255);
    EXPECT_EQ(out.Data()[0].X, packed ? 200 : 0);  // the packed rule carries X along
  }
}

TEST(XrgbCombine, PackedAndPortableDecisionsOnWeightedSums) {
  // Both valid: base 4096 x (100, 100, 100) with weight 8192 (f_b = 512), other 100 with 4096.
  const iXRGB I1 = Row({Px(200, 200, 200)});
  const iXRGB I2 = Row({Px(110, 90, 130)});
  const auto F1 = Weights(1, 1, {8192});
  const auto F2 = Weights(1, 1, {4096});
  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "portable");
    FeatureGuard features(packed);
    iXRGB out;
    // Portable: n = 100 each; w = (4096 x 128) / (((512 x 128 + 32) >> 6) x ((256 + 32) >> 6) + 2048)
    // = 85, a third; the packed rule finds 85 too, from n = 99 and differences in 1/16.
    EXPECT_FALSE(out.Combine(&I1, F1.get(), &I2, F2.get(), 0, false, 0.5f, 100, 1, 1));
    EXPECT_EQ(out.Data()[0].B, packed ? 102 : 103);
    EXPECT_EQ(out.Data()[0].R, 109);
    // A tight diffTol1 keeps the normalised base.
    EXPECT_FALSE(out.Combine(&I1, F1.get(), &I2, F2.get(), 0, false, 0.5f, 0.01f, 1, 1));
    EXPECT_EQ(out.Data()[0].G, packed ? 99 : 100);  // 65535 / 512 = 127: 200 x 127 = 25400
  }
}

TEST(XrgbCombine, HolesFillWithIntegerMeans) {
  // 3 x 3, the centre a hole between valid pixels 10, 20, 31 on its left column: the mean
  // is (61 x 85 + 128) >> 8 = 20.
  iXRGB I(3, 3, iClear::Yes);
  I.Rows()[0][0] = Px(10, 0, 0);
  I.Rows()[1][0] = Px(20, 0, 0);
  I.Rows()[2][0] = Px(31, 0, 0);
  I.Rows()[1][1] = Px(0, 0, 0, 44);
  const auto F = Weights(3, 3, {4096, 0, 0, 4096, 0, 0, 4096, 0, 0});
  iXRGB out;
  EXPECT_FALSE(out.Combine(&I, F.get(), &I, F.get(), 0, true, 0, 1, 1, 1));
  EXPECT_EQ(out.Rows()[1][1].B, 20);
  EXPECT_EQ(out.Rows()[1][1].X, 44);  // spare words keep the copied base
  // No valid pixel at all: the copy of the base, unfilled.
  const auto none = Weights(3, 3, {});
  EXPECT_FALSE(out.Combine(&I, none.get(), &I, none.get(), 0, true, 0, 1, 1, 1));
  EXPECT_TRUE(SameWords(out, I));
  // A single row fills from inside.
  const iXRGB rowPic = Row({Px(0, 0, 0), Px(0, 0, 0), Px(90, 0, 0), Px(0, 0, 0)});
  const auto rowW = Weights(1, 4, {0, 0, 4096, 0});
  EXPECT_FALSE(out.Combine(&rowPic, rowW.get(), &rowPic, rowW.get(), 0, true, 0, 1, 1, 1));
  for (long k = 0; k < 4; ++k) EXPECT_EQ(out.Data()[k].B, 90) << k;
}

TEST(XrgbCombine, ManyDisagreeingPixelsAndTheFlag) {
  // 300 x 300 pixels all counted (more than 65535): the flag is set, nothing fails, and the
  // holes are not filled.
  iXRGB I1(300, 300, iClear::Yes), I2(300, 300, iClear::Yes);
  for (long i = 0; i < 300 * 300; ++i) I2.Data()[i] = Px(200, 200, 200);
  std::vector<int32_t> sums(300 * 300, 4096);
  sums[5] = 0;
  const auto F = Weights(300, 300, sums);
  auto G = Weights(300, 300, sums);
  (*G)(0)->Data()[5] = 0;
  for (bool packed : {false, true}) {
    FeatureGuard features(packed);
    iXRGB out;
    EXPECT_TRUE(out.Combine(&I1, F.get(), &I2, G.get(), 0, false, 0.5f, 1, 0.01f, 0.99f));
    EXPECT_EQ(out.Data()[5].B, 0);  // the hole keeps the base
    EXPECT_FALSE(out.Combine(&I1, F.get(), &I2, G.get(), 0, false, 0.5f, 1, 0.01f, 1));
  }
  iXRGB out;
  EXPECT_FALSE(out.Combine(&I1, F.get(), &I2, G.get(), 0, true, 0.5f, 1, 0.01f, 1e30f));
}

TEST(XrgbCombinePaths, PackedScalarTwinAndSSE2GiveTheSameWordsOverSizes) {
  KernelDefaultsGuard restore;
  FeatureGuard features(true);
  const std::pair<long, long> sizes[] = {{1, 1}, {1, 2},   {3, 1},   {2, 3},
                                         {7, 5}, {16, 16}, {33, 47}, {97, 128}};
  for (const auto& size : sizes) {
    const long nv = size.first, nh = size.second;
    SCOPED_TRACE(std::to_string(nv) + "x" + std::to_string(nh));
    for (uint32_t limit : {256u, 65536u}) {
      const iXRGB I1 = RandomXRGB(nv, nh, 1, limit), I2 = RandomXRGB(nv, nh, 2, limit);
      const auto F1 = RandomWeights(nv, nh, 3, 3 * 4096), F2 = RandomWeights(nv, nh, 4, 3 * 4096);
      iXRGB a, b;
      SetKernelPath(KernelPath::Scalar);
      const bool fa = a.Combine(&I1, F1.get(), &I2, F2.get(), 0.1f, false, 0.4f, 3, 0.05f, 0.5f);
      ResetKernelPath();
      const bool fb = b.Combine(&I1, F1.get(), &I2, F2.get(), 0.1f, false, 0.4f, 3, 0.05f, 0.5f);
      EXPECT_EQ(fa, fb);
      EXPECT_TRUE(SameWords(a, b)) << limit;
    }
  }
}

TEST(XrgbCombinePaths, RulesDifferAndThreadCountsDoNot) {
  const iXRGB I1 = RandomXRGB(123, 157, 1), I2 = RandomXRGB(123, 157, 2);
  const auto F1 = RandomWeights(123, 157, 3, 2 * 4096), F2 = RandomWeights(123, 157, 4, 2 * 4096);
  for (int rule = 0; rule < 3; ++rule) {
    SCOPED_TRACE(rule);
    FeatureGuard features(rule == 1);
    const bool normalised = rule == 2;
    iXRGB a;
    bool fa;
    {
      ThreadCountGuard one(1);
      fa = a.Combine(&I1, F1.get(), &I2, F2.get(), 0.05f, normalised, 0.6f, 4, 0.1f, 0.4f);
    }
    for (int threads : {2, 3, 8}) {
      ThreadCountGuard guard(threads);
      iXRGB b;
      EXPECT_EQ(b.Combine(&I1, F1.get(), &I2, F2.get(), 0.05f, normalised, 0.6f, 4, 0.1f, 0.4f), fa);
      EXPECT_TRUE(SameWords(a, b)) << threads;
    }
  }
  iXRGB portable, packed;
  {
    FeatureGuard f(false);
    portable.Combine(&I1, F1.get(), &I2, F2.get(), 0.05f, false, 0.6f, 4, 0.1f, 1);
  }
  {
    FeatureGuard f(true);
    packed.Combine(&I1, F1.get(), &I2, F2.get(), 0.05f, false, 0.6f, 4, 0.1f, 1);
  }
  EXPECT_FALSE(SameBGR(portable, packed));
}

TEST(XrgbCombine, OutputThatIsAnInputWorksFromACopy) {
  const iXRGB I1 = RandomXRGB(9, 11, 5), I2 = RandomXRGB(9, 11, 6);
  const auto F1 = RandomWeights(9, 11, 7, 8192), F2 = RandomWeights(9, 11, 8, 8192);
  iXRGB expected;
  expected.Combine(&I1, F1.get(), &I2, F2.get(), 0.05f, false, 0.3f, 4, 0.1f, 1);
  iXRGB other(I2);  // the other picture at alpha 0.3
  other.Combine(&I1, F1.get(), &other, F2.get(), 0.05f, false, 0.3f, 4, 0.1f, 1);
  EXPECT_TRUE(SameWords(other, expected));
  iXRGB base(I1);
  base.Combine(&base, F1.get(), &I2, F2.get(), 0.05f, false, 0.3f, 4, 0.1f, 1);
  EXPECT_TRUE(SameWords(base, expected));
}

}  // namespace
