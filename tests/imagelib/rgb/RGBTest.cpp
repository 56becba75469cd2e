// The three-plane colour image iRGB: construction, conversions, the per-plane operations,
// PPM files and the global warps (MoveBackGlobalBorder, MoveBackGlobalBorderCubic and
// MoveBackGlobal).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "RgbConvert.h"
#include "TestSupport.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iIntCube.h"
#include "iRGB.h"
#include "iRealField.h"
#include "iVectorR.h"
#include "iXRGB.h"

namespace {

using testsupport::Affine;
using testsupport::Borders;
using testsupport::Err;
using testsupport::FromMatrix;
using testsupport::kNoThrow;
using testsupport::LcgImage;
using testsupport::Projective;
using testsupport::RotZoom;
using testsupport::SameBits;
using testsupport::SameBytes;
using testsupport::ScalarPathsGuard;
using testsupport::Shift;
using testsupport::TempPath;
using testsupport::ThreadCountGuard;
using testsupport::ThrownText;

// Each plane comes from LcgImage with its own seed (seed, seed + 1, seed + 2), so the three planes
// differ and any call with the same arguments rebuilds the same picture.
iRGB RandomRGB(long nv, long nh, uint32_t seed) {
  iRGB img;
  img.SetRGB(LcgImage(nv, nh, seed), LcgImage(nv, nh, seed + 1), LcgImage(nv, nh, seed + 2));
  return img;
}

// Used where the name should read as "nothing was touched"; the test is the same plane-by-plane
// SameBits as the overload below.
bool SamePlanes(const iRGB& a, const iRGB& b) {
  return SameBits(a.GetR(), b.GetR()) && SameBits(a.GetG(), b.GetG()) && SameBits(a.GetB(), b.GetB());
}

// One colour everywhere.
iRGB Plain(long nv, long nh, RealDat r, RealDat g, RealDat b) {
  // The planes are not cleared at construction because the scalar assignment to each plane
  // overwrites every sample at once.
  iRGB img(nv, nh, iClear::No);
  img.GetR() = r;
  img.GetG() = g;
  img.GetB() = b;
  return img;
}

// No bounds check: the caller must keep v in [0, nv) and h in [0, nh).
void SetPixel(iRGB& img, long v, long h, RealDat r, RealDat g, RealDat b) {
  img.GetR().Rows()[v][h] = r;
  img.GetG().Rows()[v][h] = g;
  img.GetB().Rows()[v][h] = b;
}

// Two colour images agree only when each of R, G and B agrees under testsupport::SameBits.
bool SameBits(const iRGB& a, const iRGB& b) {
  return SameBits(a.GetR(), b.GetR()) && SameBits(a.GetG(), b.GetG()) && SameBits(a.GetB(), b.GetB());
}

// ---- Construction and planes ----

TEST(RGBImage, ConstructionSizesAndCopies) {
  // A default-constructed colour image has 0 x 0 planes.
  const iRGB empty;
  EXPECT_EQ(empty.Getnv(), 0);
  EXPECT_EQ(empty.Getnh(), 0);

  // iClear::Yes zeroes all three planes, and every plane takes the image's size; isEqual with
  // tolerance 0.5 checks that every sample is 0.
  const iRGB cleared(3, 5, iClear::Yes);
  EXPECT_EQ(cleared.Getnv(), 3);
  EXPECT_EQ(cleared.Getnh(), 5);
  for (const iImageR* p : {&cleared.GetR(), &cleared.GetG(), &cleared.GetB()}) {
    EXPECT_EQ(p->Getnv(), 3);
    EXPECT_EQ(p->Getnh(), 5);
    EXPECT_TRUE(p->isEqual(RealDat(0), 0.5f));
  }

  // The copy must be deep: writing into the copy's G plane must leave the original's sample as it
  // was.
  iRGB original = RandomRGB(4, 3, 11);
  iRGB copy(original);
  EXPECT_TRUE(SameBits(copy, original));
  copy.GetG().Rows()[1][1] = -1;  // the copy owns its planes
  EXPECT_NE(original.GetG().Rows()[1][1], -1);

  // The negative size is caught by the plane class iRealField, so the message carries its name
  // rather than iRGB's.
  EXPECT_EQ(ThrownText([] { iRGB bad(-1, 2, iClear::No); }),
            Err("iRealField::constructor", "number of rows must be >= 0"));
}

// Assignment is tried onto an image of the same size, onto one of another size (7 x 1 takes 3 x
// 4), and onto itself, which must keep the content.
TEST(RGBImage, AssignmentCopiesPlanesAndTakesTheSize) {
  const iRGB source = RandomRGB(3, 4, 5);
  iRGB same(3, 4, iClear::Yes);
  same = source;
  EXPECT_TRUE(SameBits(same, source));
  iRGB other(7, 1, iClear::Yes);
  other = source;
  EXPECT_TRUE(SameBits(other, source));
  other = other;
  EXPECT_TRUE(SameBits(other, source));
  other = RealDat(42);  // operator=(RealDat) of the interface
  EXPECT_TRUE(other.isEqual(iVectorR(3, RealDat(42)), 0.5f));
}

// The check on sizes runs before any plane is replaced: both refused calls leave img bit-identical
// to its copy, whichever of the three arguments is the narrow plane.
TEST(RGBImage, SetRGBRefusesPlanesOfDifferentSizes) {
  iRGB img = RandomRGB(2, 2, 1);
  const iRGB before(img);
  const iImageR a(4, 6, RealDat(1));
  const iImageR narrow(4, 5, RealDat(3));
  EXPECT_EQ(ThrownText([&] { img.SetRGB(a, a, narrow); }),
            Err("iRGB::SetRGB", "Input images R G B must have same size"));
  EXPECT_EQ(ThrownText([&] { img.SetRGB(narrow, a, a); }),
            Err("iRGB::SetRGB", "Input images R G B must have same size"));
  EXPECT_TRUE(SameBits(img, before));

  // With matching planes the image takes their size, 4 x 6, whatever size it had before.
  img.SetRGB(a, iImageR(4, 6, RealDat(2)), iImageR(4, 6, RealDat(3)));
  EXPECT_EQ(img.Getnv(), 4);
  EXPECT_EQ(img.Getnh(), 6);
  EXPECT_TRUE(img.isEqual(iVectorR("1,2,3"), 0.5f));
}

TEST(RGBImage, SetRGBFromItsOwnPlanesInAnotherOrder) {
  iRGB img = RandomRGB(3, 3, 7);
  const iRGB before(img);
  // The arguments are the image's own planes, so SetRGB must read all three before it overwrites
  // any; the result has to be the exact rotation B, R, G.
  img.SetRGB(img.GetB(), img.GetR(), img.GetG());
  EXPECT_TRUE(SameBits(img.GetR(), before.GetB()));
  EXPECT_TRUE(SameBits(img.GetG(), before.GetR()));
  EXPECT_TRUE(SameBits(img.GetB(), before.GetG()));
}

// Each 16-bit colour word becomes the same number as a RealDat, with no scaling to 0..255, and X
// is dropped.
TEST(RGBImage, SetFromXRGBTakesTheColourWordsUnscaled) {
  iXRGB x(2, 3, iClear::Yes);
  for (long v = 0; v < 2; ++v)
    for (long h = 0; h < 3; ++h) {
      XRGBPixel& p = x.Rows()[v][h];
      p.R = static_cast<uint16_t>(100 * v + h);
      p.G = static_cast<uint16_t>(65535 - h);
      p.B = static_cast<uint16_t>(7 * v);
      p.X = 999;
    }
  iRGB img(5, 5, iClear::Yes);
  // The target starts as 5 x 5 and takes the 2 x 3 size of the source.
  img.SetFromXRGB(x);
  ASSERT_EQ(img.Getnv(), 2);
  ASSERT_EQ(img.Getnh(), 3);
  // R at (1, 2) is 100 * 1 + 2 = 102, G at (0, 1) is 65535 - 1 = 65534 and B at (1, 0) is 7 * 1 =
  // 7.
  EXPECT_EQ(img.GetR().Rows()[1][2], 102);
  EXPECT_EQ(img.GetG().Rows()[0][1], 65534);
  EXPECT_EQ(img.GetB().Rows()[1][0], 7);

  // An empty packed image empties the colour image rather than being refused.
  img.SetFromXRGB(iXRGB());
  EXPECT_EQ(img.Getnv(), 0);
  EXPECT_EQ(img.Getnh(), 0);
}

// The lengths sit on both sides of small vector widths (3, 4, 5, 7, 8) and include 0 and two long
// runs, so every tail length after the wide loop is covered against the scalar unpacking.
TEST(RGBConvertPaths, PackedUnpackingMatchesScalarOverSizes) {
  for (const size_t n : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(5), size_t(7), size_t(8),
                         size_t(33), size_t(1001)}) {
    std::vector<XRGBPixel> px(n);
    // The generator is seeded from n, so each length gets its own deterministic pixels, and every
    // word is taken from different bits of the state.
    uint32_t state = static_cast<uint32_t>(n) + 1;
    for (XRGBPixel& p : px) {
      state = state * 1664525u + 1013904223u;
      p.B = static_cast<uint16_t>(state >> 16);
      p.G = static_cast<uint16_t>(state);
      p.R = static_cast<uint16_t>(state >> 8);
      p.X = static_cast<uint16_t>(state >> 3);
    }
    // The planes are laid out one after another, R then G then B, each n long; one extra element
    // set to -1 serves as a guard behind the last plane.
    std::vector<RealDat> scalar(3 * n + 1, -1);
    std::vector<RealDat> packed(3 * n + 1, -1);
    rgbconvert::UnpackXRGBScalar(px.data(), n, scalar.data(), scalar.data() + n, scalar.data() + 2 * n);
    rgbconvert::UnpackXRGBSSE2(px.data(), n, packed.data(), packed.data() + n, packed.data() + 2 * n);
    // memcmp covers the guard too, so both the bytes of every plane and the untouched tail must
    // match.
    EXPECT_EQ(std::memcmp(scalar.data(), packed.data(), scalar.size() * sizeof(RealDat)), 0) << n;
    EXPECT_EQ(packed[3 * n], -1) << n;  // nothing written past the planes
    for (size_t i = 0; i < n; ++i) {
      ASSERT_EQ(scalar[i], px[i].R);
      ASSERT_EQ(scalar[n + i], px[i].G);
      ASSERT_EQ(scalar[2 * n + i], px[i].B);
    }
  }
}

// ---- Luminance ----

TEST(RGBLuminance, WeightsAndStudioRange) {
  // Each case is a plain image, a range flag and a hand-rounded luminance; red 255 gives 0.299 *
  // 255 = 76.245, and in studio range 76.245 * 219/255 + 16 = 81.48.
  struct Case {
    RealDat r, g, b;
    bool studio;
    double expected;
  };
  const Case cases[] = {
      {255, 0, 0, false, 76.245}, {255, 0, 0, true, 81.48},    {0, 255, 0, false, 149.685},
      {0, 0, 255, false, 29.07},  {255, 255, 255, false, 255}, {255, 255, 255, true, 235},
      {0, 0, 0, true, 16},        {30, 60, 90, false, 54.45},
  };
  for (const Case& c : cases) {
    const iRGB img = Plain(2, 3, c.r, c.g, c.b);
    iImageR Y;
    img.GetYReal(Y, c.studio);
    ASSERT_EQ(Y.Getnv(), 2);
    ASSERT_EQ(Y.Getnh(), 3);
    // The sum is formed in double from the single-precision weights, in this order.
    double sum = (double(0.299f) * c.r + double(0.114f) * c.b) + double(0.587f) * c.g;
    // 0.85882354 is 219/255, so full white maps to 235 and black to 16.
    if (c.studio) sum = sum * double(0.85882354f) + 16.0;
    // Exact equality with the rounded double sum ties the implementation to this precision and
    // summing order, not just to the value.
    EXPECT_EQ(Y.Rows()[1][2], static_cast<RealDat>(sum));
    EXPECT_NEAR(Y.Rows()[0][0], c.expected, 2e-3);  // the expected values are rounded
  }
}

// The call through the iImage interface takes the one-argument form, which must give the
// full-range result and resize the 1 x 1 target.
TEST(RGBLuminance, GetYRealIsFullRangeAndMayOverwriteAPlane) {
  iRGB img = RandomRGB(4, 5, 21);
  iImageR full;
  img.GetYReal(full, false);
  iImageR luminance(1, 1, iClear::Yes);
  const iImage& asImage = img;
  asImage.GetYReal(luminance);
  EXPECT_TRUE(SameBits(luminance, full));
  // The output may be one of the image's own planes: writing the luminance into R must still use
  // the original R for every pixel.
  img.GetYReal(img.GetR(), false);
  EXPECT_TRUE(SameBits(img.GetR(), full));
}

// ---- Per-plane operations ----

TEST(RGBOperations, ClipClampsEveryPlane) {
  // Each channel is clamped to [0, 255]: -5 and -0.001 become 0, 256, 300 and infinity become 255,
  // in-range values such as 12.5 and 254.9 stay, and NaN ends up as 0.
  iRGB img(1, 4, iClear::Yes);
  const RealDat nan = std::numeric_limits<RealDat>::quiet_NaN();
  SetPixel(img, 0, 0, -5, 300, 12.5f);
  SetPixel(img, 0, 1, nan, 255, 0);
  SetPixel(img, 0, 2, 256, -0.001f, nan);
  SetPixel(img, 0, 3, std::numeric_limits<RealDat>::infinity(), 0, 254.9f);
  img.Clip();
  const RealDat r[] = {0, 0, 255, 255};
  const RealDat g[] = {255, 255, 0, 0};
  const RealDat b[] = {12.5f, 0, 0, 254.9f};
  for (long h = 0; h < 4; ++h) {
    EXPECT_EQ(img.GetR().Rows()[0][h], r[h]) << h;
    EXPECT_EQ(img.GetG().Rows()[0][h], g[h]) << h;
    EXPECT_EQ(img.GetB().Rows()[0][h], b[h]) << h;
  }
}

// A colour blend must equal iImageR::Blend applied to each plane; only the size of each plane and
// the G plane's values are checked against that.
TEST(RGBOperations, BlendPerPlaneWithAliasedOutputs) {
  const iRGB a = RandomRGB(3, 4, 31);
  const iRGB b = RandomRGB(3, 4, 41);
  iRGB expected;
  expected.Blend(&a, &b, 0.25f);
  for (const iImageR* pl : {&expected.GetR(), &expected.GetG(), &expected.GetB()}) {
    EXPECT_EQ(pl->Getnv(), 3);
  }
  iImageR plane;
  plane.Blend(a.GetG(), b.GetG(), 0.25f);
  EXPECT_TRUE(SameBits(expected.GetG(), plane));

  iRGB first(a);
  // The output may be either input: blending into the first or the second argument gives the same
  // bits as the separate output.
  first.Blend(&first, &b, 0.25f);
  EXPECT_TRUE(SameBits(first, expected));
  iRGB second(b);
  second.Blend(&a, &second, 0.25f);
  EXPECT_TRUE(SameBits(second, expected));
  iRGB both(a);
  // Blending an image with itself at any weight gives that image back.
  both.Blend(&both, &both, 0.75f);
  EXPECT_TRUE(SameBits(both, a));

  iImageR notColour;
  // A grey image or a null pointer as either input is refused with the colour image's own message.
  EXPECT_EQ(ThrownText([&] { first.Blend(&a, &notColour, 0.5f); }),
            Err("iRGB::Blend", "pI1 and pI2 must point to iRGB objects"));
  EXPECT_EQ(ThrownText([&] { first.Blend(nullptr, &a, 0.5f); }),
            Err("iRGB::Blend", "pI1 and pI2 must point to iRGB objects"));
  iRGB kept = Plain(1, 1, 1, 2, 3);
  const iRGB before(kept);
  // The weight range and the size checks are reported by the plane blend, and kept shows that
  // these refusals leave the output unchanged.
  EXPECT_EQ(ThrownText([&] { kept.Blend(&a, &b, 1.5f); }),
            Err("iImageR::Blend", "Blend value (1.5) must be in [0;1]"));
  const iRGB wide(3, 5, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { kept.Blend(&a, &wide, 0.5f); }),
            Err("iImageR::Blend", "Size of image 1 (3 x 4) does not match size of image 2(3 x 5)"));
  EXPECT_TRUE(SameBits(kept, before));
}

// The mask gets 1 only where every channel differs by strictly less than tol, and the return value
// counts those pixels.
TEST(RGBOperations, PixelComparisonIsStrictPerChannel) {
  iRGB a = Plain(2, 2, 10, 20, 30);
  iRGB b = Plain(2, 2, 10, 20, 30);
  SetPixel(b, 0, 1, 10.5f, 20, 30);   // one channel differs by 0.5
  SetPixel(b, 1, 0, 11, 21, 31);      // all differ by 1
  SetPixel(b, 1, 1, 10, 20, 30.25f);  // one differs by 0.25
  iImageUC S(2, 2, iClear::Yes);
  // (0, 0) is equal, (0, 1) differs by exactly 0.5 and fails, (1, 0) differs by 1, (1, 1) by 0.25
  // and passes: two pixels.
  EXPECT_EQ(a.isEqual(&b, S, 0.5f), 2);
  EXPECT_EQ(S.Rows()[0][0], 1);
  EXPECT_EQ(S.Rows()[0][1], 0);  // 0.5 is not below 0.5
  EXPECT_EQ(S.Rows()[1][0], 0);
  EXPECT_EQ(S.Rows()[1][1], 1);
  // Since no difference is below 0, even an image compared with itself counts nothing, and the
  // mask is overwritten with 0.
  EXPECT_EQ(a.isEqual(&a, S, 0), 0);  // tol 0 marks nothing
  EXPECT_EQ(S.Rows()[0][0], 0);

  const iImageR grey(2, 2, iClear::Yes);
  // The type, the size of the other image and the size of the mask are each checked; note the
  // space in "iRGB:: isEqual" for the size errors.
  EXPECT_EQ(ThrownText([&] { a.isEqual(&grey, S, 1); }),
            Err("iRGB::isEqual", "pImg must point to an iRGB object"));
  const iRGB wide(2, 3, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { a.isEqual(&wide, S, 1); }),
            Err("iRGB:: isEqual", "Size of input RGB does not match: (2,2)!=(2,3)"));
  iImageUC small(1, 2, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { a.isEqual(&b, small, 1); }),
            Err("iRGB:: isEqual", "Dimensions of this and SEqual differ: (2,2)!=(1,2)"));
  const iRGB empty;
  iImageUC none;
  // Two empty images with an empty mask give 0 rather than an error.
  EXPECT_EQ(empty.isEqual(&empty, none, 1), 0);
}

// Every pixel must match the vector channel by channel within the tolerance; a swapped vector
// fails, and a vector whose length is not three is refused.
TEST(RGBOperations, ColourTestsAgainstAVector) {
  iRGB img = Plain(2, 3, 10, 20, 30);
  EXPECT_TRUE(img.isEqual(iVectorR("10,20,30"), 0.5f));
  EXPECT_FALSE(img.isEqual(iVectorR("10,30,20"), 0.5f));
  EXPECT_EQ(ThrownText([&] { img.isEqual(iVectorR("10,20"), 1); }),
            Err("iRGB::isEqual", "Input vector must has length three"));

  iVectorR value;
  // isConstant reports the colour it found as a three-element vector.
  EXPECT_TRUE(img.isConstant(value, 0.5f));
  ASSERT_EQ(value.GetLength(), 3);
  EXPECT_EQ(value.GetElement(0), 10);
  EXPECT_EQ(value.GetElement(1), 20);
  EXPECT_EQ(value.GetElement(2), 30);
  // One channel off by 1 breaks the constant test at tolerance 0.5 but not at 1.5.
  SetPixel(img, 1, 2, 10, 20, 31);
  EXPECT_FALSE(img.isConstant(value, 0.5f));
  EXPECT_TRUE(img.isConstant(value, 1.5f));

  const iRGB empty;
  // On an empty image both tests end in the plane check of iRealField::isEqual.
  EXPECT_EQ(ThrownText([&] { empty.isEqual(iVectorR("1,2,3"), 1); }),
            Err("iRealField::isEqual", "nv nh must be > 0"));
  EXPECT_EQ(ThrownText([&] { empty.isConstant(value, 1); }), Err("iRealField::isEqual", "nv nh must be > 0"));
}

// isSameType is true only for another iRGB; a grey image and a null pointer both give false.
TEST(RGBOperations, TypeTestAndFactories) {
  const iRGB img = RandomRGB(2, 3, 3);
  const iImageR grey;
  EXPECT_TRUE(img.isSameType(&img));
  EXPECT_FALSE(img.isSameType(&grey));
  // Clone must give an iRGB with the same bits, NewInstance an empty iRGB and GetImage an iRGB of
  // the asked size.
  EXPECT_FALSE(img.isSameType(nullptr));

  std::unique_ptr<iImage> clone(img.Clone());
  ASSERT_NE(dynamic_cast<iRGB*>(clone.get()), nullptr);
  EXPECT_TRUE(SameBits(*dynamic_cast<iRGB*>(clone.get()), img));
  std::unique_ptr<iImage> fresh(img.NewInstance());
  ASSERT_NE(dynamic_cast<iRGB*>(fresh.get()), nullptr);
  EXPECT_EQ(fresh->Getnv(), 0);
  std::unique_ptr<iImage> sized(img.GetImage(4, 5, iClear::Yes));
  ASSERT_NE(dynamic_cast<iRGB*>(sized.get()), nullptr);
  EXPECT_EQ(sized->Getnv(), 4);
  EXPECT_EQ(sized->Getnh(), 5);
  // The delete inside the lambda would free the image if GetImage returned instead of throwing.
  EXPECT_EQ(ThrownText([&] { delete img.GetImage(2, -1, iClear::No); }),
            Err("iRGB::GetImage", "nv (2) and nh (-1) must be >= 0"));
}

// Resize to the same size must keep every sample; to another size only the new dimensions are
// checked, on all planes.
TEST(RGBOperations, ResizeKeepsAndClearClears) {
  iRGB img = RandomRGB(3, 4, 8);
  const iRGB before(img);
  img.Resize(3, 4);
  EXPECT_TRUE(SameBits(img, before));
  // The B plane follows the new width, so the planes are resized together.
  img.Resize(5, 2);
  EXPECT_EQ(img.Getnv(), 5);
  EXPECT_EQ(img.GetB().Getnh(), 2);
  img.ResizeAndClear(5, 2);
  EXPECT_TRUE(img.isEqual(iVectorR(3, RealDat(0)), 0.5f));
  img.ResizeAndClear(1, 6);
  EXPECT_EQ(img.GetG().Getnh(), 6);
  EXPECT_TRUE(img.isEqual(iVectorR(3, RealDat(0)), 0.5f));
  // Negative sizes are refused by both methods, and the refused ResizeAndClear leaves the 1 x 6
  // size of the last good call.
  EXPECT_EQ(ThrownText([&] { img.Resize(-1, 2); }), Err("iRGB::Resize", "New size must be >= 0"));
  EXPECT_EQ(ThrownText([&] { img.ResizeAndClear(1, -2); }),
            Err("iRGB::ResizeAndClear", "New size must be >= 0"));
  EXPECT_EQ(img.Getnv(), 1);
}

// The luminance times the factor, clipped to 255, is divided by three and written into all three
// planes: (30, 60, 90) gives 54.45 / 3 = 18.15.
TEST(RGBOperations, ConvertToYAbsStoresAThirdOfTheLuminance) {
  iRGB img = Plain(2, 2, 30, 60, 90);
  img.ConvertToYAbs(1);
  for (const iImageR* p : {&img.GetR(), &img.GetG(), &img.GetB()}) EXPECT_NEAR(p->Rows()[1][1], 18.15, 1e-4);
  EXPECT_TRUE(SameBits(img.GetR(), img.GetB()));

  iRGB bright = Plain(1, 1, 200, 200, 200);
  bright.ConvertToYAbs(2);  // 400 clipped to 255, then a third
  EXPECT_NEAR(bright.GetG().Rows()[0][0], 85, 1e-4);

  // A factor of 0 is refused by the plane method before any plane changes.
  iRGB kept = Plain(1, 2, 1, 2, 3);
  const iRGB before(kept);
  EXPECT_EQ(ThrownText([&] { kept.ConvertToYAbs(0); }),
            Err("iImageR::ConvertToYAbs", "Enhance factor (0) must be > 0"));
  EXPECT_TRUE(SameBits(kept, before));
}

// PutBlock writes the block with its top-left at (v, h) and returns whether all of it fit.
TEST(RGBOperations, PutBlockChecksItsPosition) {
  iRGB img(4, 5, iClear::Yes);
  const iRGB block = Plain(2, 2, 1, 2, 3);
  EXPECT_TRUE(img.PutBlock(&block, 1, 1));
  EXPECT_EQ(img.GetB().Rows()[2][2], 3);
  // At (3, 4) only the corner pixel lies inside; it is still written, and the call returns false.
  EXPECT_FALSE(img.PutBlock(&block, 3, 4));  // cut at the corner
  EXPECT_EQ(img.GetG().Rows()[3][4], 2);
  // A position outside the image, v of -1 or 4 on four rows, or h of 5 on five columns, throws
  // instead of cutting.
  for (const long v : {-1L, 4L})
    EXPECT_EQ(ThrownText([&] { img.PutBlock(&block, v, 0); }),
              Err("iRGB::PutBlock", "Position out of range"));
  EXPECT_EQ(ThrownText([&] { img.PutBlock(&block, 0, 5); }), Err("iRGB::PutBlock", "Position out of range"));
  const iImageR grey(1, 1, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { img.PutBlock(&grey, 0, 0); }),
            Err("iRGB::PutBlock", "pI must point to an iRGB object"));
}

// SetEqual copies the whole source, even from itself; the masked form copies only where the mask
// is non-zero.
TEST(RGBOperations, SetEqualWholeAndMasked) {
  const iRGB source = RandomRGB(2, 3, 17);
  iRGB img;
  img.SetEqual(&source);
  EXPECT_TRUE(SameBits(img, source));
  img.SetEqual(&img);
  EXPECT_TRUE(SameBits(img, source));

  iRGB masked = Plain(2, 3, 0, 0, 0);
  iImageUC S(2, 3, iClear::Yes);
  S.Rows()[1][2] = 1;
  // Only (1, 2) is set in the mask, so only that pixel takes the source, and (0, 0) keeps its 0.
  masked.SetEqual(&source, S);
  EXPECT_EQ(masked.GetG().Rows()[1][2], source.GetG().Rows()[1][2]);
  EXPECT_EQ(masked.GetG().Rows()[0][0], 0);

  const iImageR grey;
  EXPECT_EQ(ThrownText([&] { img.SetEqual(&grey); }),
            Err("iRGB::SetEqual", "pI must point to an iRGB object"));
  EXPECT_EQ(ThrownText([&] { img.SetEqual(nullptr, S); }),
            Err("iRGB::SetEqual", "pImg must point to an iRGB object"));
}

// Each plane of b is subtracted from the same plane of a: (10, 20, 30) - (1, 2, 3) = (9, 18, 27).
TEST(RGBOperations, SubtractsPlanesAndReportsUnderTheRealImagesPlace) {
  iRGB a = Plain(2, 2, 10, 20, 30);
  const iRGB b = Plain(2, 2, 1, 2, 3);
  a.Sub(&b);
  EXPECT_TRUE(a.isEqual(iVectorR("9,18,27"), 0.01f));
  const iImageR grey(2, 2, iClear::Yes);
  // A grey argument is refused, with the message named after iImageR::Sub.
  EXPECT_EQ(ThrownText([&] { a.Sub(&grey); }), Err("iImageR::Sub", "pI must point to an iRGB object"));
}

// Positive borders add rows or columns, negative ones cut them; the size left must stay above
// zero.
TEST(RGBOperations, ModifyBordersChecksTheNewSize) {
  iRGB img = Plain(4, 3, 1, 2, 3);
  img.ModifyBorders(0, 0, 0, 0);
  EXPECT_EQ(img.Getnv(), 4);
  // Four rows minus 2 and 2, or three columns minus 1 and 2, leave zero, so both are refused and
  // the size stays 4.
  EXPECT_EQ(ThrownText([&] { img.ModifyBorders(-2, -2, 0, 0); }),
            Err("iRGB::ModifyBorders", "number of rows/columns must be > 0"));
  EXPECT_EQ(ThrownText([&] { img.ModifyBorders(0, 0, -1, -2); }),
            Err("iRGB::ModifyBorders", "number of rows/columns must be > 0"));
  EXPECT_EQ(img.Getnv(), 4);

  // Growing and cutting agree with the plane operation on each plane.
  const Borders cases[] = {{1, 0, 0, 2}, {-1, -1, -2, 0}, {2, -1, -3, 1}, {-3, 5, 4, -2}, {0, 0, 0, -5}};
  // Each border set applied to the colour image must give the same G plane as the plane operation,
  // and the R and B planes must take the same size; {0, 0, 0, -5} leaves six columns down to one.
  for (const Borders& b : cases) {
    iRGB colour = RandomRGB(5, 6, 29);
    iImageR plane(colour.GetG());
    colour.ModifyBorders(b.upper, b.lower, b.left, b.right);
    plane.ModifyBorders(b.upper, b.lower, b.left, b.right);
    EXPECT_TRUE(SameBits(colour.GetG(), plane))
        << b.upper << " " << b.lower << " " << b.left << " " << b.right;
    EXPECT_EQ(colour.GetR().Getnv(), plane.Getnv());
    EXPECT_EQ(colour.GetB().Getnh(), plane.Getnh());
  }
}

// PlotFlow resizes the image to the size of the motion fields and clears it before drawing.
TEST(RGBOperations, PlotFlowChecksEachColourValue) {
  iRGB img = Plain(2, 3, 50, 50, 50);  // another size than the fields: cleared to theirs
  const iRealField DV(6, 6, iClear::Yes);
  const iRealField DH(6, 6, iClear::Yes);
  // Each colour must lie in [0, 255]; NaN fails the test too and is printed as nan.
  EXPECT_EQ(ThrownText([&] { img.PlotFlow(DV, DH, 256, 0, 0, 1, 2); }),
            Err("iRGB::PlotFlow", "r (256) must be in [0;255]"));
  EXPECT_EQ(ThrownText([&] { img.PlotFlow(DV, DH, 0, -1, 0, 1, 2); }),
            Err("iRGB::PlotFlow", "g (-1) must be in [0;255]"));
  EXPECT_EQ(ThrownText([&] { img.PlotFlow(DV, DH, 0, 0, std::numeric_limits<RealDat>::quiet_NaN(), 1, 2); }),
            Err("iRGB::PlotFlow", "b (nan) must be in [0;255]"));
  EXPECT_EQ(ThrownText([&] { img.PlotFlow(DV, DH, 1, 1, 1, 1, 1); }),
            Err("PlotFlow", "grid (1) must be > 1"));
  EXPECT_EQ(img.GetB().Getnv(), 2);
  // After the call the image has the 6 x 6 size of the fields, whatever it had before.
  img.PlotFlow(DV, DH, 255, 100, 7, 1, 2);
  EXPECT_EQ(img.GetG().Getnv(), 6);
  EXPECT_EQ(img.GetB().Getnh(), 6);
  // Zero vectors draw one dot of each colour at the grid points.
  EXPECT_EQ(img.GetR().Rows()[1][1], 255);
  EXPECT_EQ(img.GetG().Rows()[3][5], 100);
  EXPECT_EQ(img.GetB().Rows()[5][3], 7);
  EXPECT_EQ(img.GetR().Rows()[0][0], 0);
}

// R holds 10 * v + h, G holds 100 + v and B holds -v, so each value names its frame row.
TEST(RGBOperations, FieldsAndUpsamplingPerPlane) {
  iRGB frame(5, 2, iClear::Yes);
  for (long v = 0; v < 5; ++v)
    for (long h = 0; h < 2; ++h) SetPixel(frame, v, h, RealDat(10 * v + h), RealDat(100 + v), RealDat(-v));
  iRGB odd;
  // The odd field of five rows keeps rows 1 and 3: R at (1, 1) is 10 * 3 + 1 = 31, and B at (0, 0)
  // is -1 from row 1.
  frame.GetOddField(&odd);
  ASSERT_EQ(odd.Getnv(), 2);
  EXPECT_EQ(odd.GetR().Rows()[1][1], 31);
  EXPECT_EQ(odd.GetB().Rows()[0][0], -1);
  // An odd number of rows has no even field of floor(nv / 2) rows.
  iRGB even;
  // Only that a failure is reported is checked, not its message.
  EXPECT_NE(ThrownText([&] { frame.GetEvenField(&even); }), kNoThrow);
  iRGB evenFrame(4, 2, iClear::Yes);
  evenFrame.GetR().Rows()[2][0] = 9;
  // The even field of four rows keeps rows 0 and 2, so the 9 from row 2 lands in field row 1.
  evenFrame.GetEvenField(&evenFrame);  // the target may be the frame itself
  ASSERT_EQ(evenFrame.Getnv(), 2);
  EXPECT_EQ(evenFrame.GetR().Rows()[1][0], 9);

  iRGB up;
  // The two field rows go to rows 0 and 2, the row between is their mean, and the last row repeats
  // the one above it.
  odd.GetVerticalUpsampledEven(&up);
  ASSERT_EQ(up.Getnv(), 4);
  EXPECT_EQ(up.GetR().Rows()[0][1], 11);
  EXPECT_EQ(up.GetR().Rows()[1][1], 21);  // mean of 11 and 31
  EXPECT_EQ(up.GetR().Rows()[3][1], 31);  // last row repeated

  const iImageR grey;
  iImageR target;
  EXPECT_EQ(ThrownText([&] { frame.GetOddField(&target); }),
            Err("iRGB::GetOddField", "OddField must be an iRGB object"));
  EXPECT_EQ(ThrownText([&] { frame.GetEvenField(nullptr); }),
            Err("iRGB::GetEvenField", "EvenField must be an iRGB object"));
  EXPECT_EQ(ThrownText([&] { frame.GetVerticalUpsampledEven(&target); }),
            Err("iRGB::GetVerticalUpsampledEven", "pUpsampledEven must be an iRGB object"));
}

// An empty image has RMS 0; otherwise the RMS is that of the full-range luminance.
TEST(RGBOperations, RootMeanSquareOfTheLuminance) {
  EXPECT_EQ(iRGB().GetRMS(), 0);
  const iRGB img = RandomRGB(3, 3, 19);
  iImageR Y;
  img.GetYReal(Y);
  EXPECT_EQ(img.GetRMS(), Y.GetRMS());
}

// Any colour image, even an empty one, proposes 7 bins for each of H, S and V.
TEST(RGBOperations, HistogramUsesTheColourRule) {
  const iRGB img;
  long nH = 0;
  long nS = 0;
  long nV = 0;
  img.GetDefaultHistBins(nH, nS, nV);
  EXPECT_EQ(nH, 7);
  EXPECT_EQ(nS, 7);
  EXPECT_EQ(nV, 7);

  struct Case {
    RealDat r, g, b;
    long H, S, V;
  };
  // With a plain image every pixel falls into the same bin, so the listed bin must hold all nine
  // pixels and the cube nothing else.
  const Case cases[] = {
      {255, 0, 0, 5, 5, 6},     {0, 255, 0, 1, 5, 6},    {0, 0, 255, 3, 5, 6}, {255, 255, 0, 0, 5, 6},
      {255, 255, 255, 0, 0, 6}, {200, 100, 50, 0, 4, 4}, {0, 0, 0, 0, 0, 0},   {128, 128, 128, 0, 0, 3},
  };
  for (const Case& c : cases) {
    const iRGB plain = Plain(3, 3, c.r, c.g, c.b);
    iIntCube hist;
    // The last argument is the step length; step 1 visits all 3 x 3 pixels.
    plain.SubHistHSV(hist, 7, 7, 7, 1);
    EXPECT_EQ(hist[c.H][c.S][c.V], 9) << c.r << " " << c.g << " " << c.b;
    EXPECT_EQ(hist.Sum(), 9);
  }
  const iRGB small(3, 4, iClear::Yes);
  iIntCube hist;
  // A step of 4 is refused on a 3 x 4 image, a step of 0 is refused, and so is an empty image.
  EXPECT_EQ(ThrownText([&] { small.SubHistHSV(hist, 7, 7, 7, 4); }),
            Err("RGB::SubHist", "Step length (4)  than image size (3 x 4)"));
  EXPECT_EQ(ThrownText([&] { small.SubHistHSV(hist, 7, 7, 7, 0); }),
            Err("iRGB::SubHistHSV", "Step length (0) must be > 0"));
  EXPECT_EQ(ThrownText([&] { img.SubHistHSV(hist, 7, 7, 7, 1); }),
            Err("iRGB::SubHistHSV", "No histogram on empty image"));
}

// Both conversion to a BGR bitmap and display are refused as not implemented.
TEST(RGBOperations, DisplayAndBitmapAreNotAvailable) {
  iRGB img(2, 2, iClear::Yes);
  unsigned char dib[16] = {};
  EXPECT_EQ(ThrownText([&] { img.ToBGR(dib, 0); }), Err("iImage::ToBGR", "Not implemented"));
  EXPECT_EQ(ThrownText([&] { img.Show("x"); }), Err("iShowImage::iShowImage", "Not implemented"));
}

// The shape has every pixel set but (0, 0), and the same shape, motion and depth images drive the
// colour move and each single-plane move.
TEST(RGBOperations, MoveRegionMovesEachPlaneFromTheCallersShape) {
  const iRGB src = RandomRGB(6, 8, 3);
  const iImageR DV(6, 8, 0.5f), DH(6, 8, -0.25f), Z(6, 8, 1.0f);
  iImageUC shape(6, 8, static_cast<unsigned char>(1));
  shape.Rows()[0][0] = 0;
  iRGB img(src);
  iImageUC S(shape);
  const iImageR coverage = img.MoveRegion(S, DV, DH, Z, 6, 8, 0.5f);
  // Each plane moved by itself from the same shape gives the same plane, shape and coverage.
  const iImageR* planes[3] = {&src.GetR(), &src.GetG(), &src.GetB()};
  const iImageR* moved[3] = {&img.GetR(), &img.GetG(), &img.GetB()};
  // Each plane moved alone from a fresh copy of the shape must give the same plane, the same
  // updated shape and the same returned coverage as the colour move.
  for (int k = 0; k < 3; ++k) {
    iImageR plane(*planes[k]);
    iImageUC s(shape);
    const iImageR c = plane.MoveRegion(s, DV, DH, Z, 6, 8, 0.5f);
    EXPECT_TRUE(SameBits(plane, *moved[k])) << k;
    EXPECT_TRUE(SameBytes(s, S));
    EXPECT_TRUE(SameBits(c, coverage));
  }
  // A shape without pixels is refused and leaves the image and the shape as they were.
  iRGB whole(src);
  iImageUC empty(6, 8, iClear::Yes);
  // The empty shape is refused from MoveLight, and neither the image nor the shape's size changes.
  EXPECT_EQ(ThrownText([&] { whole.MoveRegion(empty, DV, DH, Z, 6, 8, 0.5f); }),
            Err("MoveLight", "Holon without pels (a king without land) is not allowed\n"));
  EXPECT_TRUE(SamePlanes(whole, src));
  EXPECT_EQ(empty.Getnv(), 6);
}

TEST(RGBOperations, CombineMergesEachPlaneByTheShapes) {
  const iRGB a = RandomRGB(4, 6, 1), b = RandomRGB(4, 6, 7);
  // S1 selects every pixel of the first image; S2 selects only the first twelve pixels, the top
  // two rows of the 4 x 6 second image.
  const iUcharField S1 = testsupport::ByteField(4, 6, std::vector<int>(24, 1));
  std::vector<int> half(24, 0);
  for (int i = 0; i < 12; ++i) half[i] = 1;
  const iUcharField S2 = testsupport::ByteField(4, 6, half);
  const iImageR blend(4, 6, 0.25f);
  // The output starts 1 x 1 and must take the size of the inputs.
  iRGB out(1, 1, iClear::Yes);
  iImageUC S;
  // The colour result must equal iImageR::Combine on each plane with the same shapes and blend,
  // and the produced mask must match each plane's.
  out.Combine(S, &a, S1, &b, S2, blend);
  const iImageR* pa[3] = {&a.GetR(), &a.GetG(), &a.GetB()};
  const iImageR* pb[3] = {&b.GetR(), &b.GetG(), &b.GetB()};
  const iImageR* po[3] = {&out.GetR(), &out.GetG(), &out.GetB()};
  for (int k = 0; k < 3; ++k) {
    iImageR plane;
    iImageUC s;
    plane.Combine(s, pa[k], S1, pb[k], S2, blend);
    EXPECT_TRUE(SameBits(plane, *po[k])) << k;
    EXPECT_TRUE(SameBytes(s, S));
  }
  // A packed iXRGB is refused as input even though it is a colour image.
  const iXRGB packed(4, 6, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { out.Combine(S, &packed, S1, &b, S2, blend); }),
            Err("iRGB::Combine", "pI1 and pI2 must point to RGB objects"));
}

// ---- Files ----

// The YUV formats as the colour image writes and reads them through a YUV 4:2:0 frame: a grey
// picture has Y = the grey (lifted to studio range with the flag 1) and neutral chroma (128).
TEST(RGBFiles, YuvFormatsGoThroughAFrameOfYuv) {
  // Each case pairs a writer with its reader, the file size of a 4 x 6 picture and whether luma
  // and chroma bytes alternate.
  struct Case {
    const char* name;
    size_t bytes;  // of a 4 x 6 frame
    std::function<void(const iRGB&, const char*, int)> write;
    std::function<void(iRGB&, const char*, int)> read;
    bool interleaved;  // Abekas: U Y V Y
  };
  // ASSERT_NE inside the lambda only returns from the lambda, so a failed open skips f and fclose
  // but not the rest of the test.
  const auto withFile = [](const char* path, const char* mode, const std::function<void(FILE*)>& f) {
    FILE* file = std::fopen(path, mode);
    ASSERT_NE(file, nullptr);
    f(file);
    std::fclose(file);
  };
  // 4:2:0 stores 24 luma bytes and 6 bytes each for U and V, 36 in all; 4:2:2 and Abekas store 12
  // each, 48 in all.
  const Case cases[] = {
      {"raw by frame", 36, [](const iRGB& img, const char* p, int studio) { img.WriteYuv(p, 1, studio); },
       [](iRGB& img, const char* p, int studio) { img.ReadYuv(p, 1, studio); }, false},
      {"raw stream", 36,
       [&](const iRGB& img, const char* p, int studio) {
         withFile(p, "wb", [&](FILE* f) { img.WriteYuv(f, studio); });
       },
       [&](iRGB& img, const char* p, int studio) {
         withFile(p, "rb", [&](FILE* f) { img.ReadYuv(f, studio); });
       },
       false},
      {"4:2:2 stream", 48,
       [&](const iRGB& img, const char* p, int studio) {
         withFile(p, "wb", [&](FILE* f) { img.WriteYuv422(f, 1, studio); });
       },
       [&](iRGB& img, const char* p, int studio) {
         withFile(p, "rb", [&](FILE* f) { img.ReadYuv422(f, 1, studio); });
       },
       false},
      {"Abekas", 48, [](const iRGB& img, const char* p, int studio) { img.WriteAbekas(p, 0, studio); },
       [](iRGB& img, const char* p, int studio) { img.ReadAbekas(p, 0, studio); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int studio : {0, 1}) {
      // A fresh temporary path for each case and range keeps the files apart.
      TempPath path("colour.yuv");
      c.write(Plain(4, 6, 100, 100, 100), path.c_str(), studio);
      const std::string bytes = testsupport::ReadBytes(path.str());
      ASSERT_EQ(bytes.size(), c.bytes);
      // 100 x 219/255 + 16 = 101.9: rounded, or truncated by the Abekas writer.
      const int grey = studio == 1 ? (c.interleaved ? 101 : 102) : 100;
      // (grey - 16) * 255 / 219 gives about 100.15 for 102 and 98.97 for 101, so the tolerance of
      // 1e-2 checks the exact studio conversion back.
      for (size_t i = 0; i < bytes.size(); ++i) {
        // Planar files keep luma in the first 24 bytes; the interleaved file has it at every odd
        // byte.
        const bool luma = c.interleaved ? i % 2 == 1 : i < 24;
        ASSERT_EQ(static_cast<unsigned char>(bytes[i]), luma ? grey : 128) << i;
      }
      iRGB back(4, 6, iClear::Yes);
      c.read(back, path.c_str(), studio);
      // Full range gives the grey back; studio range its rounded byte converted back.
      const RealDat expected = studio == 1 ? (grey - 16) * 255.0f / 219.0f : 100.0f;
      for (const iImageR* p : {&back.GetR(), &back.GetG(), &back.GetB()})
        for (RealDat v : testsupport::Samples(*p)) ASSERT_NEAR(v, expected, 1e-2) << studio;
    }
  }
  // The path does not exist, so the size check has to come before the file is opened to give this
  // message, for reading and writing alike.
  iRGB odd(5, 6, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { odd.ReadYuv("/nonexistent/x.yuv", 1, 0); }),
            Err("iRGB::ReadYuv", "Image size of current instance must be devisble by two"));
  EXPECT_EQ(ThrownText([&] { odd.WriteAbekas("/nonexistent/x.yuv", 0, 0); }),
            Err("iRGB::WriteAbekas", "Image size of current instance must be devisble by two"));
}

// Writing clamps and truncates to bytes: -3.5 becomes 0, 17.9 becomes 17 and 300 becomes 255.
TEST(RGBFiles, PpmRoundTripThroughTheInterface) {
  TempPath path("interface.ppm");
  iRGB img(2, 3, iClear::Yes);
  SetPixel(img, 0, 0, -3.5f, 17.9f, 300);
  SetPixel(img, 1, 2, 1, 2, 3);
  img.WritePPM(path.c_str(), 0);
  iRGB back(9, 9, iClear::Yes);
  // The reader replaces the 9 x 9 size with the file's 2 x 3.
  back.ReadPPM(path.c_str(), 1);
  ASSERT_EQ(back.Getnv(), 2);
  ASSERT_EQ(back.Getnh(), 3);
  EXPECT_EQ(back.GetR().Rows()[0][0], 0);
  EXPECT_EQ(back.GetG().Rows()[0][0], 17);
  EXPECT_EQ(back.GetB().Rows()[0][0], 255);
  EXPECT_EQ(back.GetB().Rows()[1][2], 3);

  // A file that cannot be read leaves the image as it was.
  const iRGB before(back);
  // The open fails before anything is written, so back must still equal its copy.
  EXPECT_EQ(ThrownText([&] { back.ReadPPM("/nonexistent/dir/x.ppm", 0); }),
            Err("ReadPPM", "could not open file /nonexistent/dir/x.ppm"));
  EXPECT_TRUE(SameBits(back, before));
  // An empty image is refused before the file is touched.
  EXPECT_EQ(ThrownText([&] { iRGB().WritePPM(path.c_str(), 0); }),
            Err("WritePPM", "Size must be at least 1x1"));
}

// ---- Global warps ----

void WarpPlanes(bool cubic, iImageR& out, iImageUC& S, const iImageR& src, const iGlobalTrafo& T, Borders b) {
  // The plane warp with the same flag and borders serves as the reference the colour warp must
  // reproduce.
  if (cubic)
    out.MoveBackGlobalBorderCubic(S, &src, T, b.upper, b.lower, b.left, b.right);
  else
    out.MoveBackGlobalBorder(S, &src, T, b.upper, b.lower, b.left, b.right);
}

// The source is passed as iImage* so the tests can hand in grey images or null and reach the type
// check.
void WarpColour(bool cubic, iRGB& out, iImageUC& S, const iImage* src, const iGlobalTrafo& T, Borders b) {
  if (cubic)
    out.MoveBackGlobalBorderCubic(S, src, T, b.upper, b.lower, b.left, b.right);
  else
    out.MoveBackGlobalBorder(S, src, T, b.upper, b.lower, b.left, b.right);
}

// Both bordered warps and MoveBackGlobal refuse a grey or null source; the message of
// MoveBackGlobal is named iRGB::MoveBackTrafo.
TEST(RGBWarpChecks, SourceMustBeAColourImage) {
  iRGB out;
  iImageUC S;
  const iImageR grey(3, 3, iClear::Yes);
  const iGlobalTrafo T = Shift(1, 0);
  EXPECT_EQ(ThrownText([&] { out.MoveBackGlobalBorder(S, &grey, T, 0, 0, 0, 0); }),
            Err("iRGB::MoveBackGlobalBorder", "pImage must point to an iRGB object"));
  EXPECT_EQ(ThrownText([&] { out.MoveBackGlobalBorderCubic(S, nullptr, T, 0, 0, 0, 0); }),
            Err("iRGB::MoveBackGlobalBorderCubic", "pImage must point to an iRGB object"));
  EXPECT_EQ(ThrownText([&] { out.MoveBackGlobal(&grey, T, 2, 2, 0, 0); }),
            Err("iRGB::MoveBackTrafo", "pImage must point to an iRGB object"));
}

// Each case must throw before the output or the mask is written: out keeps its colour and S keeps
// its 3 x 2 of 9s.
TEST(RGBWarpChecks, ArgumentsFailBeforeAnythingIsWritten) {
  struct Case {
    long nv, nh;
    Borders b;
    bool identity;
    const char* where;
    const char* message;
  };
  // Upper and lower borders range over [0, nv - 1] and left and right over [0, nh - 1]: [0, 3] for
  // four rows and [0, 4] for five columns.
  const char* border = "iRGB::MoveBackGlobalBorder*";
  const Case cases[] = {
      {0, 4, {0, 0, 0, 0}, true, border, "Image with size zero not allowed"},
      {4, 5, {-1, 0, 0, 0}, false, border, "Upper border size (-1) must be in [0,3]"},
      {4, 5, {0, 4, 0, 0}, true, border, "Lower border size (4) must be in [0,3]"},
      {4, 5, {0, 0, 5, 0}, false, border, "Left border size (5) must be in [0,4]"},
      {4, 5, {0, 0, 0, -3}, false, border, "Right border size (-3) must be in [0,4]"},
  };
  for (const bool cubic : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.message) + (cubic ? " cubic" : " bilinear"));
      const iRGB src = RandomRGB(c.nv, c.nh, 3);
      // The identity cases show that the checks run even when the warp would reduce to a copy.
      const iGlobalTrafo T = c.identity ? iGlobalTrafo(0) : Shift(0.5, 0.25);
      iRGB out = Plain(2, 3, 7, 8, 9);
      const iRGB before(out);
      iImageUC S(3, 2, static_cast<unsigned char>(9));
      EXPECT_EQ(ThrownText([&] { WarpColour(cubic, out, S, &src, T, c.b); }), Err(c.where, c.message));
      EXPECT_TRUE(SameBits(out, before));
      EXPECT_TRUE(SameBytes(S, iImageUC(3, 2, static_cast<unsigned char>(9))));
    }
  }
  // MoveBackGlobal refuses an empty source and a negative output size, and the refused calls leave
  // out at two rows.
  const char* where = "iRGB::MoveBackGlobal";
  iRGB out = Plain(2, 3, 7, 8, 9);
  const iRGB empty(0, 3, iClear::Yes);
  const iRGB src = RandomRGB(3, 3, 4);
  EXPECT_EQ(ThrownText([&] { out.MoveBackGlobal(&empty, Shift(0.5, 0), 2, 2, 0, 0); }),
            Err(where, "Image with size zero not allowed"));
  EXPECT_EQ(ThrownText([&] { out.MoveBackGlobal(&src, Shift(0.5, 0), 4, -5, 0, 0); }),
            Err(where, "Output image size (4,-5) must be >= 0"));
  EXPECT_EQ(out.Getnv(), 2);
}

TEST(RGBWarps, SideStripsWithoutRowsAreSkipped) {
  // Upper and lower strips that meet leave the side strips no rows: the source comes back.
  const iRGB src = RandomRGB(4, 5, 3);
  for (const bool cubic : {false, true}) {
    iRGB out;
    iImageUC S;
    // On four rows, upper and lower borders of 2 cover every row, so the output must be the source
    // with every mask byte 1.
    WarpColour(cubic, out, S, &src, Shift(0.5, 0.25), Borders{2, 2, 1, 0});
    EXPECT_TRUE(SameBits(out, src));
    EXPECT_TRUE(SameBytes(S, iImageUC(4, 5, static_cast<unsigned char>(1))));
  }
}

TEST(RGBWarps, IdentityCopiesTheSourceAndSetsTheMask) {
  const iRGB src = RandomRGB(5, 6, 9);
  iGlobalTrafo T(0);
  // An offset of 5e-7 in element (0, 2) still counts as the identity: the result is an exact copy
  // with a full mask.
  T.SetElement(0, 2, 5e-7f);  // within the tolerance
  for (const bool cubic : {false, true}) {
    iRGB out(2, 2, iClear::Yes);
    iImageUC S;
    WarpColour(cubic, out, S, &src, T, {1, 2, 1, 0});
    EXPECT_TRUE(SameBits(out, src));
    EXPECT_TRUE(SameBytes(S, iImageUC(5, 6, static_cast<unsigned char>(1))));
    iRGB self(src);
    // The identity also holds when the output is the source itself.
    WarpColour(cubic, self, S, &self, T, {0, 0, 0, 0});
    EXPECT_TRUE(SameBits(self, src));
  }
}

// R is 4 * v + h, G alternates 0 and 1 along a row and B is 100 - v, so each bilinear result is
// easy to trace.
TEST(RGBWarps, HalfPixelShiftAveragesEveryPlane) {
  iRGB src(3, 4, iClear::Yes);
  for (long v = 0; v < 3; ++v)
    for (long h = 0; h < 4; ++h) SetPixel(src, v, h, RealDat(4 * v + h), RealDat(h % 2), RealDat(100 - v));
  iRGB out;
  iImageUC S;
  out.MoveBackGlobalBorder(S, &src, Shift(0.5, 0.5), 0, 0, 0, 0);
  ASSERT_EQ(out.Getnv(), 3);
  // (1, 1) samples at (1.5, 1.5): the mean of 5, 6, 9 and 10 is 7.5; G averages 0 and 1 to 0.5; B
  // averages 99 and 98 to 98.5.
  EXPECT_EQ(out.GetR().Rows()[1][1], (5 + 6 + 9 + 10) / 4.0f);
  EXPECT_EQ(out.GetG().Rows()[0][2], 0.5f);
  EXPECT_EQ(out.GetB().Rows()[1][0], 98.5f);
  // Last row and column: linear along the edge, still valid.
  EXPECT_EQ(out.GetR().Rows()[2][3], 11);
  // (2, 1) samples at (2.5, 1.5), beyond the last row, and gives the mean of 9 and 10 along that
  // row.
  EXPECT_EQ(out.GetR().Rows()[2][1], 9.5f);
  EXPECT_TRUE(SameBytes(S, iImageUC(3, 4, static_cast<unsigned char>(1))));
}

// The cases place the valid range of a sampled row at [-1, nv) for four rows: -1 and 3.99 are
// valid, while -1.01 and 4.0 are not.
TEST(RGBWarps, MaskRuleAtTheEdges) {
  const iRGB src = RandomRGB(4, 5, 13);
  struct Case {
    double shift;
    unsigned firstRow;
    unsigned lastRow;
  };
  // Row 0 maps to shift; the last row to 3 + shift.
  const Case cases[] = {{-1.0, 1, 1}, {-1.01, 0, 1}, {0.99, 1, 1}, {1.0, 1, 0}, {1.5, 1, 0}};
  for (const Case& c : cases) {
    iRGB out;
    iImageUC S;
    out.MoveBackGlobalBorder(S, &src, Shift(c.shift, 0), 0, 0, 0, 0);
    EXPECT_EQ(S.Rows()[0][2], c.firstRow) << c.shift;
    EXPECT_EQ(S.Rows()[3][2], c.lastRow) << c.shift;
  }
  // At row -1 exactly the first row's values are taken.
  iRGB out;
  iImageUC S;
  // At the shift of -1, row 0 of the output still holds exactly the source's row 0.
  out.MoveBackGlobalBorder(S, &src, Shift(-1.0, 0), 0, 0, 0, 0);
  EXPECT_EQ(out.GetG().Rows()[0][3], src.GetG().Rows()[0][3]);
}

// The cases cover shifts, rotation with zoom, affine and projective transforms, borders, a single
// column and a strong zoom.
TEST(RGBWarps, MatchThePlaneWarpsOfTheRealImage) {
  struct Case {
    const char* name;
    long nv, nh;
    iGlobalTrafo T;
    Borders b;
  };
  const std::vector<Case> cases = {
      {"shift", 9, 11, Shift(1.25, -2.5), {0, 0, 0, 0}},
      {"shift with borders", 12, 10, Shift(-0.75, 0.4), {2, 1, 3, 2}},
      {"rotation and zoom", 17, 23, RotZoom(3, 1.05, 0.3, -0.7), {0, 0, 0, 0}},
      {"affine with borders", 20, 15, Affine(), {1, 3, 2, 0}},
      {"projective", 16, 21, Projective(), {0, 0, 0, 0}},
      {"projective with borders", 19, 18, Projective(), {2, 2, 1, 3}},
      {"one column", 7, 1, Shift(0.3, 0.2), {0, 0, 0, 0}},
      {"strong zoom", 13, 14, RotZoom(-20, 2.5, 1, 1), {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const iRGB src = RandomRGB(c.nv, c.nh, 5);
    for (const bool cubic : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (cubic ? " cubic" : " bilinear"));
      iRGB out(3, 3, iClear::Yes);
      iImageUC S;
      // One mask is produced for the colour image; it must equal the mask that each plane warp
      // produces on its own.
      WarpColour(cubic, out, S, &src, c.T, c.b);
      const iImageR* in[] = {&src.GetR(), &src.GetG(), &src.GetB()};
      const iImageR* got[] = {&out.GetR(), &out.GetG(), &out.GetB()};
      for (int k = 0; k < 3; ++k) {
        iImageR plane;
        iImageUC planeMask;
        WarpPlanes(cubic, plane, planeMask, *in[k], c.T, c.b);
        EXPECT_TRUE(SameBits(*got[k], plane)) << k;
        EXPECT_TRUE(SameBytes(S, planeMask)) << k;
      }
    }
  }
}

// A warp into its own source must give the same bits as a warp into another image, both for the
// bordered forms and for MoveBackGlobal with an offset window.
TEST(RGBWarps, OutputMayBeTheSource) {
  const iRGB src = RandomRGB(14, 13, 27);
  const iGlobalTrafo T = RotZoom(4, 0.95, 0.6, -0.2);
  for (const bool cubic : {false, true}) {
    iRGB expected;
    iImageUC S1;
    WarpColour(cubic, expected, S1, &src, T, {1, 0, 2, 1});
    iRGB self(src);
    iImageUC S2;
    WarpColour(cubic, self, S2, &self, T, {1, 0, 2, 1});
    EXPECT_TRUE(SameBits(self, expected));
    EXPECT_TRUE(SameBytes(S1, S2));
  }
  iRGB expected;
  expected.MoveBackGlobal(&src, T, 9, 16, 2, -1);
  iRGB self(src);
  self.MoveBackGlobal(&self, T, 9, 16, 2, -1);
  EXPECT_TRUE(SameBits(self, expected));
}

// The reference is taken with scalar paths and one thread; the block ends the guards' scope before
// the comparisons run.
TEST(RGBWarps, PathsAndThreadCountsGiveTheSameBytes) {
  const iRGB src = RandomRGB(67, 45, 33);
  for (const iGlobalTrafo& T : {Shift(0.37, -1.2), RotZoom(2, 1.01, 0.5, 0.5), Projective()}) {
    iRGB reference;
    iImageUC refMask;
    {
      ScalarPathsGuard scalar(true);
      ThreadCountGuard one(1);
      reference.MoveBackGlobalBorderCubic(refMask, &src, T, 0, 0, 0, 0);
    }
    // Every thread count with the default paths must give the reference bytes for the image and
    // the mask.
    for (const int threads : testsupport::kThreadCounts) {
      ThreadCountGuard guard(threads);
      iRGB packed;
      iImageUC packedMask;
      packed.MoveBackGlobalBorderCubic(packedMask, &src, T, 0, 0, 0, 0);
      EXPECT_TRUE(SameBits(packed, reference)) << threads << " threads";
      EXPECT_TRUE(SameBytes(packedMask, refMask)) << threads << " threads";
    }
  }
}

// With the identity, a 3 x 4 window starting at row 2 and column 5 copies the source: (0, 0) takes
// (2, 5) and (2, 3) takes (4, 8).
TEST(RGBWarps, MoveBackGlobalWindowsAndMatchesThePlanes) {
  const iRGB src = RandomRGB(8, 9, 45);
  iRGB window;
  window.MoveBackGlobal(&src, iGlobalTrafo(0), 3, 4, 2, 5);
  ASSERT_EQ(window.Getnv(), 3);
  ASSERT_EQ(window.Getnh(), 4);
  EXPECT_EQ(window.GetR().Rows()[0][0], src.GetR().Rows()[2][5]);
  EXPECT_EQ(window.GetB().Rows()[2][3], src.GetB().Rows()[4][8]);

  iRGB whole;
  whole.MoveBackGlobal(&src, iGlobalTrafo(0), 8, 9, 0, 0);
  EXPECT_TRUE(SameBits(whole, src));

  iRGB empty = Plain(2, 2, 1, 1, 1);
  // Zero output rows are allowed and give a 0 x 5 image on every plane.
  empty.MoveBackGlobal(&src, Affine(), 0, 5, 0, 0);
  EXPECT_EQ(empty.Getnv(), 0);
  EXPECT_EQ(empty.GetG().Getnh(), 5);

  for (const iGlobalTrafo& T : {Shift(-3.5, 20.25), Affine(), Projective()}) {
    iRGB out;
    // The window starts at row -1 and is larger than the source, and the G plane must still equal
    // the plane warp.
    out.MoveBackGlobal(&src, T, 11, 7, -1, 2);
    iImageR plane;
    plane.MoveBackGlobal(&src.GetG(), T, 11, 7, -1, 2);
    EXPECT_TRUE(SameBits(out.GetG(), plane));
  }
}

}  // namespace
