/*
 * Exercises the real-valued image class iImageR through GoogleTest, covering construction,
 * assignment, the factory methods of the iImage interface, type checks, per-sample operations,
 * borders, blending, masked dilation, display scaling, motion-vector plotting and line drawing.
 * Each test builds small images with the testsupport helpers RealImage and ByteField, runs one
 * operation, and compares flat row-by-row vectors from Samples or ByteValues with hand-worked
 * numbers. Error paths are checked by matching the exact text that ThrownText captures against
 * Err(place, message). Many failure cases also confirm that the target keeps its old size and
 * samples. The thread-count test changes a global setting through SetParallelThreadCount and
 * resets it with 0 afterwards. Compile-time checks at the end fix which constructor overloads
 * exist.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Parallel.h"
#include "TestSupport.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iShowImage.h"
#include "iUcharField.h"
#include "iVectorI.h"
#include "iVectorR.h"
#include "iVectorUC.h"

namespace {

using testsupport::ByteField;
using testsupport::ByteValues;
using testsupport::Err;
using testsupport::RealImage;
using testsupport::Samples;
using testsupport::ThrownText;

// Quiet NaN is used two ways: to check that NaN samples come out as 0, and to check that NaN
// parameters are refused with "nan" in the message.
constexpr RealDat kNaN = std::numeric_limits<RealDat>::quiet_NaN();

// A class derived from iImageR passes every type test of iImageR.
class DerivedImageR : public iImageR {
public:
  using iImageR::iImageR;
};

// ---------------------------------------------------------------- construction

TEST(ImageRConstructTest, SizesValuesAndCopies) {
  // A default-constructed image is 0 x 0.
  const iImageR empty;
  EXPECT_EQ(empty.Getnv(), 0);
  EXPECT_EQ(empty.Getnh(), 0);

  // With iClear::Yes, every sample is zero-filled, so a 2 x 3 image gives six zeros. With a value
  // argument, every sample takes that value.
  const iImageR cleared(2, 3, iClear::Yes);
  EXPECT_EQ(Samples(cleared), std::vector<RealDat>(6, 0));
  const iImageR filled(2, 2, RealDat(7.5));
  EXPECT_EQ(Samples(filled), std::vector<RealDat>(4, 7.5f));

  // The copy constructor copies the shape and samples into separate storage, as the differing Data
  // pointers show.
  const iImageR copy(filled);
  EXPECT_EQ(copy.Getnv(), 2);
  EXPECT_EQ(Samples(copy), Samples(filled));
  EXPECT_NE(copy.Data(), filled.Data());

  // Constructing from a byte field converts each byte to a real value unchanged, so 255 stays 255.
  const iImageR fromBytes(ByteField(1, 3, {0, 1, 255}));
  EXPECT_EQ(Samples(fromBytes), (std::vector<RealDat>{0, 1, 255}));

  // Negative sizes are reported under the iRealField::constructor place. This shows that the size
  // check of iImageR runs in its iRealField base.
  EXPECT_EQ(ThrownText([] { iImageR bad(-1, 2, iClear::Yes); }),
            Err("iRealField::constructor", "number of rows must be >= 0"));
  EXPECT_EQ(ThrownText([] { iImageR bad(1, -2, RealDat(1)); }),
            Err("iRealField::constructor", "number of columns must be >= 0"));
}

TEST(ImageRConstructTest, Assignments) {
  // The block pointer is saved so the test can prove that self-assignment neither reallocates nor
  // changes samples.
  iImageR a = RealImage(1, 2, {1, 2});
  const RealDat* block = a.Data();
  a = a;  // self-assignment keeps everything
  EXPECT_EQ(a.Data(), block);
  EXPECT_EQ(Samples(a), (std::vector<RealDat>{1, 2}));

  // Assignment from an image of another shape takes on that shape, 1 x 2 becoming 2 x 1.
  a = RealImage(2, 1, {3, 4});
  EXPECT_EQ(a.Getnv(), 2);
  EXPECT_EQ(Samples(a), (std::vector<RealDat>{3, 4}));

  // Assigning a byte field converts it the same way the byte-field constructor does.
  a = ByteField(1, 3, {5, 6, 7});
  EXPECT_EQ(a.Getnh(), 3);
  EXPECT_EQ(Samples(a), (std::vector<RealDat>{5, 6, 7}));

  // operator=(RealDat) through the interface, returning the image itself.
  static_assert(std::is_same_v<decltype(std::declval<iImageR&>() = RealDat(1)), iImageR&>);
  // Assigning a value through an iImage reference reaches the fill of iImageR, so all three
  // samples become -2.
  iImage& asImage = a;
  asImage = RealDat(-2);
  EXPECT_EQ(Samples(a), std::vector<RealDat>(3, -2.0f));
}

TEST(ImageRConstructTest, DeleteThroughInterfaceAndFactories) {
  // Holding the image in unique_ptr<iImage> makes the test delete it through the interface
  // pointer.
  std::unique_ptr<iImage> image(new iImageR(RealImage(2, 2, {1, 2, 3, 4})));
  EXPECT_EQ(image->Getnv(), 2);
  EXPECT_EQ(image->Getnh(), 2);

  // Clone gives a deep copy of the same dynamic type. Each ASSERT_NE stops the test before a null
  // result of iImageAs could be dereferenced.
  std::unique_ptr<iImage> clone(image->Clone());
  const iImageR* cloneR = iImageAs<iImageR>(clone.get());
  ASSERT_NE(cloneR, nullptr);
  EXPECT_EQ(Samples(*cloneR), (std::vector<RealDat>{1, 2, 3, 4}));
  EXPECT_NE(cloneR->Data(), static_cast<iImageR*>(image.get())->Data());

  // NewInstance gives an empty object of the same type.
  std::unique_ptr<iImage> fresh(image->NewInstance());
  ASSERT_NE(iImageAs<iImageR>(fresh.get()), nullptr);
  EXPECT_EQ(fresh->Getnv(), 0);
  EXPECT_EQ(fresh->Getnh(), 0);

  // GetImage makes a new image of the same type with the given size. Its error message prints both
  // requested sizes. The delete around each call frees the result if no exception is thrown.
  std::unique_ptr<iImage> sized(image->GetImage(3, 2, iClear::Yes));
  ASSERT_NE(iImageAs<iImageR>(sized.get()), nullptr);
  EXPECT_EQ(Samples(*iImageAs<iImageR>(sized.get())), std::vector<RealDat>(6, 0));
  EXPECT_EQ(ThrownText([&] { delete image->GetImage(-1, 3, iClear::Yes); }),
            Err("iImageR::GetImage", "nv (-1) and nh (3) must be >= 0"));
  EXPECT_EQ(ThrownText([&] { delete image->GetImage(2, -4, iClear::No); }),
            Err("iImageR::GetImage", "nv (2) and nh (-4) must be >= 0"));
}

// ---------------------------------------------------------------- type tests

TEST(ImageRTypeTest, NullPointerFailsWithTheOperationsMessage) {
  // Each case below passes nullptr where an iImageR is required. The message names the refused
  // parameter, and the image and mask must stay unchanged after each throw.
  iImageR image = RealImage(1, 1, {1});
  iUcharField mask(1, 1, iClear::Yes);
  // One row of the table: the expected place, the expected message, and the call that should
  // throw.
  struct Case {
    const char* place;
    const char* message;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"iImageR::isEqual", "pImg must point to an iImageR object", [&] { image.isEqual(nullptr, mask, 1); }},
      {"iImageR::Sub", "pI must point to an iImageR object", [&] { image.Sub(nullptr); }},
      {"iImageR::PutBlock", "pI must point to an iImageR object", [&] { image.PutBlock(nullptr, 0, 0); }},
      {"iImageR::SetEqual", "pI must point to an iImageR object", [&] { image.SetEqual(nullptr); }},
      {"iImageR::SetEqual", "pImg must point to an iImageR object", [&] { image.SetEqual(nullptr, mask); }},
      {"iImageR::Blend", "pI1 and pI2 must point to iImageR objects", [&] { image.Blend(nullptr, &image, 0); }},
      {"iImageR::Blend", "pI1 and pI2 must point to iImageR objects", [&] { image.Blend(&image, nullptr, 0); }},
  };
  // SCOPED_TRACE labels any failure with the place of the case that caused it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    EXPECT_EQ(ThrownText(c.call), Err(c.place, c.message));
    EXPECT_EQ(Samples(image), std::vector<RealDat>{1});
    EXPECT_EQ(ByteValues(mask), std::vector<int>{0});
  }
}

TEST(ImageRTypeTest, SameTypeAcceptsDerivedClassesAndRefusesNull) {
  // isSameType accepts the object itself and any class derived from iImageR, and refuses null.
  const iImageR image;
  DerivedImageR derived(1, 2, RealDat(4));
  EXPECT_TRUE(image.isSameType(&image));
  EXPECT_TRUE(image.isSameType(&derived));
  EXPECT_FALSE(image.isSameType(nullptr));

  iImageR target;
  // SetEqual takes both the shape and the samples of the derived source, giving 1 x 2 samples of
  // 4.
  target.SetEqual(&derived);  // a derived object is accepted where an iImageR is required
  EXPECT_EQ(Samples(target), (std::vector<RealDat>{4, 4}));
}

// ---------------------------------------------------------------- simple operations

TEST(ImageROperationsTest, GetYRealCopiesAndClipClamps) {
  // GetYReal resizes the target to the source shape, from 4 x 4 to 1 x 3. It copies samples
  // without clamping, so -1 and 300 survive.
  const iImageR source = RealImage(1, 3, {-1, 2, 300});
  iImageR y(4, 4, iClear::Yes);
  source.GetYReal(y);
  EXPECT_EQ(y.Getnv(), 1);
  EXPECT_EQ(Samples(y), (std::vector<RealDat>{-1, 2, 300}));

  // Clip clamps samples to [0, 255] and turns NaN into 0.
  iImageR clip = RealImage(1, 6, {-1, kNaN, 300, 100, 0, 255});
  clip.Clip();
  EXPECT_EQ(Samples(clip), (std::vector<RealDat>{0, 0, 255, 100, 0, 255}));

  // Abs replaces each sample by its magnitude.
  iImageR abs = RealImage(1, 3, {-1.5f, 0, 2});
  abs.Abs();
  EXPECT_EQ(Samples(abs), (std::vector<RealDat>{1.5f, 0, 2}));
}

TEST(ImageROperationsTest, BitmapIsBottomUpGreyWithPaddedRows) {
  // 1 x 1: three bytes, then one padding byte that is skipped, not written.
  const iImageR one = RealImage(1, 1, {255.7f});
  // The 0xAB sentinel bytes reveal which bytes ToBGR writes. Here 255.7 becomes 255 in all three
  // colour bytes, and the bytes after the first three keep the sentinel.
  std::vector<unsigned char> dib(8, 0xAB);
  one.ToBGR(dib.data(), 1);
  EXPECT_EQ(std::vector<int>(dib.begin(), dib.end()), (std::vector<int>{255, 255, 255, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}));

  // 2 x 2: rows of 6 bytes padded to 8, last row first; -3 and NaN give 0.
  const iImageR two = RealImage(2, 2, {-3, 17.9f, kNaN, 300});
  std::vector<unsigned char> out(16, 0xAB);
  two.ToBGR(out.data(), 0);
  EXPECT_EQ(std::vector<int>(out.begin(), out.end()),
            (std::vector<int>{0, 0, 0, 255, 255, 255, 0xAB, 0xAB, 0, 0, 0, 17, 17, 17, 0xAB, 0xAB}));
}

TEST(ImageROperationsTest, CompareWithImageAndMask) {
  // isEqual marks 1 where the absolute difference is strictly below the tolerance and returns how
  // many match. With 0.5, the differences 0, 0.5, 0.5 and 6 give one match; with 0.6, three match.
  const iImageR a = RealImage(1, 4, {1, 2, 3, 4});
  const iImageR b = RealImage(1, 4, {1, 2.5f, 3.5f, 10});
  iUcharField equal(1, 4, iClear::Yes);
  EXPECT_EQ(a.isEqual(&b, equal, RealDat(0.5)), 1);  // strict: a difference of 0.5 disagrees
  EXPECT_EQ(ByteValues(equal), (std::vector<int>{1, 0, 0, 0}));
  EXPECT_EQ(a.isEqual(&b, equal, RealDat(0.6)), 3);
  EXPECT_EQ(ByteValues(equal), (std::vector<int>{1, 1, 1, 0}));

  // The other image and the mask must both match the size of this image, and each mismatch has its
  // own message.
  const iImageR c(2, 4, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { a.isEqual(&c, equal, 1); }),
            Err("iRealField:: isEqual", "Dimensions of arrays differ: (1,4)!=(2,4)"));
  iUcharField wrong(1, 3, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { a.isEqual(&b, wrong, 1); }),
            Err("iRealField:: isEqual", "Dimensions of this and SEqual differ: (1,4)!=(1,3)"));

  // Two empty images with an empty mask compare without error and give 0 matches.
  const iImageR empty;
  iUcharField untouched;
  EXPECT_EQ(empty.isEqual(&empty, untouched, 1), 0);
}

TEST(ImageROperationsTest, CompareWithValueAndConstancy) {
  // Against a one-element vector or a plain value, isEqual is true only when every sample is
  // within the tolerance. The differences 0, 0.2 and 0.1 pass with 0.3 but fail with 0.15.
  const iImageR a = RealImage(1, 3, {5, 5.2f, 4.9f});
  EXPECT_TRUE(a.isEqual(iVectorR(1, RealDat(5)), RealDat(0.3)));
  EXPECT_FALSE(a.isEqual(iVectorR(1, RealDat(5)), RealDat(0.15)));
  EXPECT_TRUE(a.isEqual(RealDat(5), RealDat(0.3)));
  EXPECT_EQ(ThrownText([&] { a.isEqual(iVectorR(2, RealDat(5)), 1); }),
            Err("iImageR::isEqual", "Input vector must has length one"));

  // isConstant shrinks the vector from length 3 to 1 and stores 5 in it. That equals the first
  // sample, while the mean would be about 5.033.
  iVectorR value(3, RealDat(0));
  EXPECT_TRUE(a.isConstant(value, RealDat(0.3)));
  EXPECT_EQ(value.GetLength(), 1);
  EXPECT_EQ(value.GetElement(0), 5.0f);
  EXPECT_FALSE(a.isConstant(value, RealDat(0.15)));

  // An empty image cannot be tested for constancy or compared with a vector. Both calls are
  // reported under the iRealField::isEqual place.
  const iImageR empty;
  EXPECT_EQ(ThrownText([&] { empty.isConstant(value, 1); }), Err("iRealField::isEqual", "nv nh must be > 0"));
  EXPECT_EQ(ThrownText([&] { empty.isEqual(iVectorR(1, RealDat(0)), 1); }),
            Err("iRealField::isEqual", "nv nh must be > 0"));
}

TEST(ImageROperationsTest, ResizeAndResizeAndClear) {
  // Resize to the same size keeps the samples, while ResizeAndClear zeroes them even then. A size
  // with 0 rows is allowed and keeps its column count.
  iImageR a = RealImage(1, 2, {1, 2});
  a.Resize(1, 2);  // same size keeps the samples
  EXPECT_EQ(Samples(a), (std::vector<RealDat>{1, 2}));
  a.ResizeAndClear(1, 2);  // same size clears
  EXPECT_EQ(Samples(a), (std::vector<RealDat>{0, 0}));
  a.ResizeAndClear(2, 3);
  EXPECT_EQ(Samples(a), std::vector<RealDat>(6, 0));
  a.Resize(0, 4);
  EXPECT_EQ(a.Getnv(), 0);
  EXPECT_EQ(a.Getnh(), 4);

  iImageR b = RealImage(1, 1, {9});
  // Negative sizes and allocations too large to make are refused, and the failed calls leave b
  // with its single sample of 9.
  EXPECT_EQ(ThrownText([&] { b.ResizeAndClear(-1, 1); }),
            Err("iImageR::ResizeAndClear", " new size must be >= 0"));
  EXPECT_EQ(ThrownText([&] { b.Resize(1, -1); }), Err("iImageR::Resize", " new size must be >= 0"));
  EXPECT_EQ(ThrownText([&] { b.ResizeAndClear(LONG_MAX, LONG_MAX); }),
            Err("iImageR::ResizeAndClear", "allocation error"));
  EXPECT_EQ(ThrownText([&] { b.Resize(LONG_MAX / 2, 4); }), Err("iImageR::Resize", "allocation error"));
  EXPECT_EQ(Samples(b), std::vector<RealDat>{9});  // a failed allocation keeps the old storage
}

TEST(ImageROperationsTest, SubtractPasteAndCopy) {
  // Sub subtracts sample by sample, so {5,6,7} - {1,2,3} gives {4,4,4}. Its size error comes from
  // iRealField::operator-=.
  iImageR a = RealImage(1, 3, {5, 6, 7});
  const iImageR b = RealImage(1, 3, {1, 2, 3});
  a.Sub(&b);
  EXPECT_EQ(Samples(a), (std::vector<RealDat>{4, 4, 4}));
  const iImageR c(2, 3, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { a.Sub(&c); }),
            Err("iRealField::operator-=", "Dimensions of arrays differ: (nvl,nhl)=(1,3), (nvr,nhr)=(2,3)"));

  // PutBlock returns true when the 2 x 2 block fits at row 0, column 1. At row 1, column 2 it
  // returns false yet still writes the part that fits: the block's top-left 1 replaces the 4 at
  // (1, 2).
  iImageR big(2, 3, iClear::Yes);
  const iImageR block = RealImage(2, 2, {1, 2, 3, 4});
  EXPECT_TRUE(big.PutBlock(static_cast<const iImage*>(&block), 0, 1));
  EXPECT_FALSE(big.PutBlock(static_cast<const iImage*>(&block), 1, 2));
  EXPECT_EQ(Samples(big), (std::vector<RealDat>{0, 1, 2, 0, 3, 1}));

  // SetEqual through an iImage pointer resizes the empty target to 2 x 2 before copying.
  iImageR copy;
  copy.SetEqual(static_cast<const iImage*>(&block));
  EXPECT_EQ(copy.Getnv(), 2);
  EXPECT_EQ(Samples(copy), Samples(block));
}

TEST(ImageROperationsTest, MaskedOperations) {
  // The masked SetEqual copies where the mask byte is nonzero, so both 1 and 2 select. The value
  // form and ClearInvalidArea each return 3 here, although only one mask byte selects in the value
  // call and two in ClearInvalidArea. ClearInvalidArea zeroes the samples whose mask byte is 0.
  iImageR a = RealImage(1, 3, {1, 2, 3});
  const iImageR src = RealImage(1, 3, {7, 8, 9});
  const iUcharField mask = ByteField(1, 3, {1, 0, 2});
  a.SetEqual(static_cast<const iImage*>(&src), mask);
  EXPECT_EQ(Samples(a), (std::vector<RealDat>{7, 2, 9}));
  EXPECT_EQ(a.SetEqual(RealDat(-1), ByteField(1, 3, {0, 1, 0})), 3);
  EXPECT_EQ(Samples(a), (std::vector<RealDat>{7, -1, 9}));
  EXPECT_EQ(a.ClearInvalidArea(ByteField(1, 3, {0, 1, 1})), 3);
  EXPECT_EQ(Samples(a), (std::vector<RealDat>{0, -1, 9}));

  // Every masked form checks sizes first. After all four failures, a still holds {0, -1, 9}.
  const iUcharField wrong(2, 3, iClear::Yes);
  const iImageR other(1, 2, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { a.SetEqual(RealDat(0), wrong); }),
            Err("iImageR::SetEqual", "Dimensions of fields differ: (1,3)<>(2,3)"));
  EXPECT_EQ(ThrownText([&] { a.SetEqual(src, wrong); }),
            Err("iImageR::SetEqual", "Dimensions of fields differ"));
  EXPECT_EQ(ThrownText([&] { a.SetEqual(static_cast<const iImage*>(&other), mask); }),
            Err("iImageR::SetEqual", "Dimensions of fields differ"));
  EXPECT_EQ(ThrownText([&] { a.ClearInvalidArea(wrong); }),
            Err("iImageR::ClearInvalidArea", "Dimensions of fields differ"));
  EXPECT_EQ(Samples(a), (std::vector<RealDat>{0, -1, 9}));
}

TEST(ImageROperationsTest, ConvertToYAbsTable) {
  // With factor 2, each sample becomes twice its magnitude capped at 255, and NaN gives 0. So -100
  // gives 200, -127 gives 254, and -127.5 reaches 255.
  const struct {
    RealDat in, out;
  } cases[] = {{-100, 200}, {100, 200}, {200, 255}, {-200, 255}, {0, 0}, {-127.5f, 255}, {-127, 254}, {kNaN, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    iImageR image = RealImage(1, 1, {c.in});
    image.ConvertToYAbs(2);
    EXPECT_EQ(image.Data()[0], c.out);
  }
  // The factor must be greater than 0, so 0, -1.5 and NaN are refused. The sample of 3 stays
  // unchanged.
  iImageR image = RealImage(1, 1, {3});
  EXPECT_EQ(ThrownText([&] { image.ConvertToYAbs(0); }),
            Err("iImageR::ConvertToYAbs", "Enhance factor (0) must be > 0"));
  EXPECT_EQ(ThrownText([&] { image.ConvertToYAbs(-1.5f); }),
            Err("iImageR::ConvertToYAbs", "Enhance factor (-1.5) must be > 0"));
  EXPECT_EQ(ThrownText([&] { image.ConvertToYAbs(kNaN); }),
            Err("iImageR::ConvertToYAbs", "Enhance factor (nan) must be > 0"));
  EXPECT_EQ(image.Data()[0], 3.0f);
}

TEST(ImageROperationsTest, RootMeanSquare) {
  // An empty image, or one with 0 rows, has RMS 0. {3, 4} gives sqrt((9 + 16) / 2) = sqrt(12.5),
  // and {-2, 2} gives 2.
  EXPECT_EQ(iImageR().GetRMS(), 0.0f);
  EXPECT_EQ(iImageR(0, 5, iClear::Yes).GetRMS(), 0.0f);
  EXPECT_EQ(RealImage(1, 2, {3, 4}).GetRMS(), static_cast<RealDat>(std::sqrt(12.5)));
  EXPECT_EQ(RealImage(2, 1, {-2, 2}).GetRMS(), 2.0f);
}

// ---------------------------------------------------------------- borders

TEST(ImageRBordersTest, ModifyBordersMovesAndDrops) {
  // The arguments here add 2 rows at the top, drop 1 at the bottom, drop 3 columns at the left and
  // add 1 at the right. A 5 x 5 image becomes 6 x 3, new (v, h) comes from old (v - 2, h + 3), and
  // added areas are 0.
  iImageR image(5, 5, iClear::No);
  for (long i = 0; i < 25; ++i) image.Data()[i] = static_cast<RealDat>(i + 1);  // (v, h) holds 5v + h + 1
  image.ModifyBorders(2, -1, -3, 1);
  ASSERT_EQ(image.Getnv(), 6);
  ASSERT_EQ(image.Getnh(), 3);
  EXPECT_EQ(image.GetElement(2, 0), 4.0f);  // old (0, 3)
  for (long v = 0; v < 6; ++v) {
    for (long h = 0; h < 3; ++h) {
      SCOPED_TRACE(std::to_string(v) + "," + std::to_string(h));
      // A new position holds old data only if its old row is in range (v >= 2) and its old column
      // h + 3 is at most 4 (h <= 1).
      const bool moved = v >= 2 && h <= 1;
      const RealDat expected = moved ? static_cast<RealDat>(5 * (v - 2) + (h + 3) + 1) : 0;
      EXPECT_EQ(image.GetElement(v, h), expected);
    }
  }
}

TEST(ImageRBordersTest, ModifyBordersEdgeCases) {
  // A change of zero keeps the same storage. Removing every row, passing LONG_MIN, or growing
  // beyond memory throws and leaves the samples as they were.
  iImageR image = RealImage(2, 2, {1, 2, 3, 4});
  const RealDat* block = image.Data();
  image.ModifyBorders(0, 0, 0, 0);
  EXPECT_EQ(image.Data(), block);
  EXPECT_EQ(ThrownText([&] { image.ModifyBorders(-1, -1, 0, 0); }),
            Err("iImageR::ModifyBorders", "number of rows/columns must be > 0"));
  EXPECT_EQ(ThrownText([&] { image.ModifyBorders(0, 0, LONG_MIN, -1); }),
            Err("iImageR::ModifyBorders", "number of rows/columns must be > 0"));
  EXPECT_EQ(ThrownText([&] { image.ModifyBorders(LONG_MAX, LONG_MAX, 0, 0); }),
            Err("iImageR::ModifyBorders", "allocation error"));
  EXPECT_EQ(Samples(image), (std::vector<RealDat>{1, 2, 3, 4}));

  // One row at the top and one column at the right turn {1,2,3,4} into a 3 x 3 image with zeros on
  // those two edges.
  image.ModifyBorders(1, 0, 0, 1);
  EXPECT_EQ(Samples(image), (std::vector<RealDat>{0, 0, 0, 1, 2, 0, 3, 4, 0}));
}

TEST(ImageRBordersTest, ChangeBorder) {
  // ChangeBorder adds or removes the same count on both sides of each dimension, so 2 x 2 grows to
  // 4 x 4 with a zero frame and shrinks back.
  iImageR image = RealImage(2, 2, {1, 2, 3, 4});
  image.ChangeBorder(1, 1);
  ASSERT_EQ(image.Getnv(), 4);
  ASSERT_EQ(image.Getnh(), 4);
  EXPECT_EQ(Samples(image), (std::vector<RealDat>{0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0}));
  image.ChangeBorder(-1, -1);
  EXPECT_EQ(Samples(image), (std::vector<RealDat>{1, 2, 3, 4}));
  image.ChangeBorder(0, 0);
  EXPECT_EQ(image.Getnv(), 2);

  // Removing 2 from each side of 2 rows would leave -2 rows and is refused. Removing 1 from each
  // side leaves 0 rows, which is allowed.
  EXPECT_EQ(ThrownText([&] { image.ChangeBorder(-2, 0); }),
            Err("iImageR::ChangeBorder", "number of rows/columns must be >= 0"));
  image.ChangeBorder(-1, 0);  // a result of 0 rows is allowed
  EXPECT_EQ(image.Getnv(), 0);
  EXPECT_EQ(image.Getnh(), 2);
}

// ---------------------------------------------------------------- blend

TEST(ImageRBlendTest, BlendsAndChecksFirst) {
  // The result is (1 - w) * first + w * second, and the 4 x 4 target takes the 1 x 3 shape. With w
  // = 0.25: 0.75 * 0 + 0.25 * 10 = 2.5, 10 stays 10, and 0.75 * 100 = 75.
  const iImageR a = RealImage(1, 3, {0, 10, 100});
  const iImageR b = RealImage(1, 3, {10, 10, 0});
  iImageR out(4, 4, iClear::Yes);
  out.Blend(static_cast<const iImage*>(&a), &b, RealDat(0.25));
  EXPECT_EQ(Samples(out), (std::vector<RealDat>{2.5f, 10, 75}));

  iImageR keep = RealImage(1, 1, {42});
  const iImageR wrong(2, 3, iClear::Yes);
  // Sizes are checked before the weight. Weights outside [0, 1], including NaN, are refused, and
  // keep stays 1 x 1 with 42.
  EXPECT_EQ(ThrownText([&] { keep.Blend(a, wrong, RealDat(0.5)); }),
            Err("iImageR::Blend", "Size of image 1 (1 x 3) does not match size of image 2(2 x 3)"));
  const struct {
    RealDat b;
    const char* text;
  } bad[] = {{-0.5f, "-0.5"}, {1.5f, "1.5"}, {kNaN, "nan"}};
  for (const auto& c : bad) {
    EXPECT_EQ(ThrownText([&] { keep.Blend(a, b, c.b); }),
              Err("iImageR::Blend", std::string("Blend value (") + c.text + ") must be in [0;1]"));
  }
  // Size test before the value test.
  EXPECT_EQ(ThrownText([&] { keep.Blend(a, wrong, RealDat(2)); }),
            Err("iImageR::Blend", "Size of image 1 (1 x 3) does not match size of image 2(2 x 3)"));
  EXPECT_EQ(keep.Getnv(), 1);
  EXPECT_EQ(Samples(keep), std::vector<RealDat>{42});
}

TEST(ImageRBlendTest, OutputMayBeEitherSource) {
  // The output may be the first or the second source. Either way, 0.75 * {0, 8} + 0.25 * {4, 0}
  // gives {1, 6}. Blending an image with itself leaves it unchanged, since 0.3x + 0.7x = x.
  const iImageR a = RealImage(1, 2, {0, 8});
  const iImageR b = RealImage(1, 2, {4, 0});
  const std::vector<RealDat> expected = {1, 6};

  iImageR first(a);
  first.Blend(static_cast<const iImage*>(&first), &b, RealDat(0.25));
  EXPECT_EQ(Samples(first), expected);

  iImageR second(b);
  second.Blend(static_cast<const iImage*>(&a), &second, RealDat(0.25));
  EXPECT_EQ(Samples(second), expected);

  iImageR both(a);
  both.Blend(both, both, RealDat(0.7));
  EXPECT_EQ(Samples(both), Samples(a));
}

// ---------------------------------------------------------------- dilation

TEST(ImageRDilateTest, CentreInvalidTakesMeanOfEightNeighbours) {
  // The invalid centre takes the mean of its eight valid neighbours, (1+2+3+4+6+7+8+9) / 8 = 5,
  // and its mask byte becomes 1.
  iImageR image = RealImage(3, 3, {1, 2, 3, 4, 100, 6, 7, 8, 9});
  iUcharField mask = ByteField(3, 3, {1, 1, 1, 1, 0, 1, 1, 1, 1});
  Dilate8(image, mask, 1);
  EXPECT_EQ(image.GetElement(1, 1), 5.0f);
  EXPECT_EQ(ByteValues(mask), std::vector<int>(9, 1));
}

TEST(ImageRDilateTest, OnlyCentreValidFillsAllInOnePass) {
  // A pass count of 0 or below still runs one pass. From the single valid centre, that pass fills
  // all eight neighbours.
  for (short n : {short(1), short(0), short(-3)}) {
    SCOPED_TRACE(n);
    iImageR image(3, 3, RealDat(-1));
    image.SetElement(1, 1, 7);
    iUcharField mask = ByteField(3, 3, {0, 0, 0, 0, 1, 0, 0, 0, 0});
    Dilate8(image, mask, n);
    EXPECT_EQ(Samples(image), std::vector<RealDat>(9, 7));
    EXPECT_EQ(ByteValues(mask), std::vector<int>(9, 1));
  }
}

TEST(ImageRDilateTest, EachPassGrowsByOnePixel) {
  // 1 x 5 with only the left end valid: pass k fills column k, from the pixel filled before.
  for (short n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    // Pixels filled in a pass are not used again in that same pass. Otherwise one pass would sweep
    // the whole row; instead n passes reach column n.
    iImageR image = RealImage(1, 5, {3, 0, 0, 0, 0});
    iUcharField mask = ByteField(1, 5, {1, 0, 0, 0, 0});
    Dilate8(image, mask, n);
    for (long h = 0; h < 5; ++h) {
      EXPECT_EQ(mask.GetElement(0, h), h <= n ? 1 : 0);
      EXPECT_EQ(image.GetElement(0, h), h <= n ? 3.0f : 0.0f);
    }
  }
  // 5 x 1 with both ends valid: the inner pixels take their one or two valid neighbours.
  iImageR column = RealImage(5, 1, {2, 0, 0, 0, 10});
  iUcharField mask = ByteField(5, 1, {1, 0, 0, 0, 1});
  Dilate8(column, mask, 1);
  EXPECT_EQ(Samples(column), (std::vector<RealDat>{2, 2, 0, 10, 10}));
  Dilate8(column, mask, 1);
  EXPECT_EQ(Samples(column), (std::vector<RealDat>{2, 2, 6, 10, 10}));
}

TEST(ImageRDilateTest, NothingToDoAndFailures) {
  // A lone invalid pixel has no neighbours and stays invalid. An all-invalid mask changes nothing.
  iImageR one = RealImage(1, 1, {5});
  iUcharField oneMask = ByteField(1, 1, {0});
  Dilate8(one, oneMask, 3);
  EXPECT_EQ(ByteValues(oneMask), std::vector<int>{0});

  iImageR none = RealImage(2, 2, {1, 2, 3, 4});
  iUcharField noneMask(2, 2, iClear::Yes);
  Dilate8(none, noneMask, 3);
  EXPECT_EQ(Samples(none), (std::vector<RealDat>{1, 2, 3, 4}));
  EXPECT_EQ(ByteValues(noneMask), std::vector<int>(4, 0));

  // Each image must match the mask's size. Empty inputs are reported from iUcharField::isEmpty
  // before any pass runs.
  iUcharField wrong(2, 3, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { Dilate8(none, wrong, 1); }),
            Err("Dilate8", "nv,nh of I and S field are not consistent"));
  iImageR other(2, 2, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { Dilate8(none, other, wrong, 1, true); }),
            Err("Dilate8", "nv,nh of I1, I2 and S field are not consistent"));
  iImageR empty;
  iUcharField emptyMask;
  EXPECT_EQ(ThrownText([&] { Dilate8(empty, emptyMask, 1); }),
            Err("iUcharField::isEmpty", "nv,nh must be > 0"));
  EXPECT_EQ(ThrownText([&] { Dilate8(empty, empty, emptyMask, 1, false); }),
            Err("iUcharField::isEmpty", "nv,nh must be > 0"));
}

TEST(ImageRDilateTest, InterfaceDilate8KeepsTheCallersMask) {
  // The member Dilate8 leaves the caller's mask untouched while the middle sample becomes (4 + 8)
  // / 2 = 6.
  iImageR image = RealImage(1, 3, {4, 0, 8});
  const iUcharField mask = ByteField(1, 3, {1, 0, 1});
  image.Dilate8(mask, 1L);
  EXPECT_EQ(Samples(image), (std::vector<RealDat>{4, 6, 8}));
  EXPECT_EQ(ByteValues(mask), (std::vector<int>{1, 0, 1}));

  // A pass count beyond the counter's range still fills everything it can reach.
  iImageR wide = RealImage(1, 4, {1, 0, 0, 0});
  wide.Dilate8(ByteField(1, 4, {1, 0, 0, 0}), 100000L);
  EXPECT_EQ(Samples(wide), std::vector<RealDat>(4, 1));
}

TEST(ImageRDilateTest, TwoImagesWithAndWithoutBorders) {
  const std::vector<int> maskValues = {0, 0, 0, 0,  //
                                       0, 1, 0, 0,  //
                                       0, 0, 0, 0,  //
                                       0, 0, 0, 0};
  // The two-image form fills both images from the same mask. With borders false, the outer ring
  // never fills, even after 10 passes; with true, the values 3 and 30 reach every pixel.
  for (bool borders : {false, true}) {
    SCOPED_TRACE(borders);
    iImageR a(4, 4, iClear::Yes);
    iImageR b(4, 4, iClear::Yes);
    a.SetElement(1, 1, 3);
    b.SetElement(1, 1, 30);
    iUcharField mask = ByteField(4, 4, maskValues);
    Dilate8(a, b, mask, 10, borders);
    for (long v = 0; v < 4; ++v) {
      for (long h = 0; h < 4; ++h) {
        const bool inner = v >= 1 && v <= 2 && h >= 1 && h <= 2;
        const bool filled = borders || inner;
        EXPECT_EQ(mask.GetElement(v, h), filled ? 1 : 0) << v << "," << h;
        EXPECT_EQ(a.GetElement(v, h), filled ? 3.0f : 0.0f) << v << "," << h;
        EXPECT_EQ(b.GetElement(v, h), filled ? 30.0f : 0.0f) << v << "," << h;
      }
    }
  }
}

TEST(ImageRDilateTest, SameResultForAnyThreadCount) {
  const long nv = 301;
  const long nh = 157;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> value(0, 255);
  std::bernoulli_distribution valid(0.02);
  // A fixed seed gives the same random image, and a 2% valid mask, in every run.
  iImageR image(nv, nh, iClear::No);
  iUcharField mask(nv, nh, iClear::No);
  for (size_t i = 0; i < image.Size(); ++i) {
    image.Data()[i] = value(rng);
    mask.Data()[i] = valid(rng) ? 1 : 0;
  }
  std::vector<std::vector<RealDat>> results;
  std::vector<std::vector<int>> masks;
  // Each thread count adds one single-image and one two-image result. The two-image call starts
  // from a as already dilated, and b is halved so that it differs. Entry i is then compared with
  // entry i % 2, from the first thread count.
  for (const int threads : testsupport::kThreadCounts) {
    SetParallelThreadCount(threads);
    iImageR a(image);
    iImageR b(image);
    b *= RealDat(0.5);
    iUcharField s(mask);
    Dilate8(a, s, 6);
    results.push_back(Samples(a));
    iUcharField s2(mask);
    Dilate8(a, b, s2, 6, false);
    results.push_back(Samples(b));
    masks.push_back(ByteValues(s));
    masks.push_back(ByteValues(s2));
  }
  // The thread count is reset with 0 so that later tests do not run with the last setting from the
  // list.
  SetParallelThreadCount(0);
  for (size_t i = 2; i < results.size(); ++i) {
    EXPECT_EQ(results[i], results[i % 2]) << i;
    EXPECT_EQ(masks[i], masks[i % 2]) << i;
  }
}

// ---------------------------------------------------------------- display

TEST(ImageRDisplayTest, ScaleWithClip) {
  // ScaleWithClip2uchar maps [0, 10] onto [0, 255], so 5 gives 127.5 and 2 gives 51. With nothing
  // clipped, flags is set to 0, overwriting 99.
  iImageR image = RealImage(1, 4, {0, 5, 10, 2});
  unsigned char flags = 99;
  image.ScaleWithClip2uchar(flags, 0, 10);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(Samples(image), (std::vector<RealDat>{0, 127.5f, 255, 51}));

  const struct {
    std::vector<RealDat> in;
    unsigned char flags;
  } cases[] = {{{-1, 5}, 1}, {{5, 10.1f}, 2}, {{-1, 11}, 3}, {{-0.01f, 10.01f}, 0}};
  for (const auto& c : cases) {
    iImageR clipped = RealImage(1, 2, c.in);
    clipped.ScaleWithClip2uchar(flags, 0, 10);
    EXPECT_EQ(flags, c.flags);
  }
  // Clipped values land on the ends, 0 and 255.
  iImageR low = RealImage(1, 2, {-1, 11});
  low.ScaleWithClip2uchar(flags, 0, 10);
  EXPECT_EQ(Samples(low), (std::vector<RealDat>{0, 255}));

  // An empty range or a NaN maximum is refused, since rmax <= rmin.
  EXPECT_EQ(ThrownText([&] { image.ScaleWithClip2uchar(flags, 1, 1); }),
            Err("iImageR::ScaleWithClip2uchar", "rmax <= rmin not allowed"));
  EXPECT_EQ(ThrownText([&] { image.ScaleWithClip2uchar(flags, 0, kNaN); }),
            Err("iImageR::ScaleWithClip2uchar", "rmax <= rmin not allowed"));
}

TEST(ImageRDisplayTest, EveryDisplayPathIsNotImplemented) {
  iImageR image = RealImage(1, 2, {0, 300});
  // The range is checked before any display attempt. Every display path then throws "Not
  // implemented" from iShowImage.
  EXPECT_EQ(ThrownText([&] { image.Show("t", 0, 0); }), Err("iImageR::Show", "rmax <= rmin not allowed"));
  EXPECT_EQ(ThrownText([&] { image.Show("t", 0, 255); }), Err("iShowImage::iShowImage", "Not implemented"));
  EXPECT_EQ(ThrownText([&] { static_cast<iImage&>(image).Show("t"); }),
            Err("iShowImage::iShowImage", "Not implemented"));
  EXPECT_EQ(Samples(image), (std::vector<RealDat>{0, 300}));  // Show scales a copy

  const iImageR r(2, 2, iClear::Yes);
  const iImageR g(2, 3, iClear::Yes);
  // ShowColor checks that the three channels share one size before trying to display.
  EXPECT_EQ(ThrownText([&] { ShowColor(r, g, r, "t"); }),
            Err("ShowColor", "R,G,B do not have the same size"));
  EXPECT_EQ(ThrownText([&] { ShowColor(r, r, r, "t"); }), Err("iShowImage::iShowImage", "Not implemented"));
}

// ---------------------------------------------------------------- motion vector plot

// Positions of the samples equal to value.
std::vector<std::pair<long, long>> Marked(const iImageR& image, RealDat value) {
  // Positions are collected row by row, so tests can compare them with sorted expected lists.
  std::vector<std::pair<long, long>> marked;
  for (long v = 0; v < image.Getnv(); ++v)
    for (long h = 0; h < image.Getnh(); ++h)
      if (image.GetElement(v, h) == value) marked.emplace_back(v, h);
  return marked;
}

TEST(ImageRPlotFlowTest, GridStartsAtHalfTheStep) {
  // With grid 2, points start at half the step, 1, and repeat every 2. On 4 x 5 that gives rows 1
  // and 3 and columns 1 and 3, each a zero vector drawn as one point of 50. The 2 x 2 target is
  // resized and cleared, leaving 16 zeros.
  const iRealField zero(4, 5, iClear::Yes);
  iImageR image(2, 2, RealDat(9));  // another size: resized and cleared
  image.PlotFlow(zero, zero, RealDat(50), RealDat(1), 2L);
  ASSERT_EQ(image.Getnv(), 4);
  ASSERT_EQ(image.Getnh(), 5);
  const std::vector<std::pair<long, long>> expected = {{1, 1}, {1, 3}, {3, 1}, {3, 3}};
  EXPECT_EQ(Marked(image, 50), expected);
  EXPECT_EQ(Marked(image, 0).size(), 16u);

  // The same size draws over the present picture.
  iImageR over(4, 5, RealDat(7));
  over.PlotFlow(zero, zero, RealDat(50), RealDat(1), 3L);
  EXPECT_EQ(Marked(over, 50), (std::vector<std::pair<long, long>>{{1, 1}, {1, 4}}));
  EXPECT_EQ(Marked(over, 7).size(), 18u);
}

TEST(ImageRPlotFlowTest, ArrowHeadOnlyBeyondLengthFour) {
  // Grid 8 starts at 4, and the next point, 12, lies outside, so only (4, 4) carries a vector.
  iRealField dv(9, 12, iClear::Yes);
  iRealField dh(9, 12, iClear::Yes);
  // Grid 8 on 9 x 12 gives the one vector at (4, 4).
  dh.SetElement(4, 4, 4);  // length 4: a plain line
  iImageR plain(9, 12, iClear::Yes);
  plain.PlotFlow(dv, dh, RealDat(1), RealDat(1), 8L);
  EXPECT_EQ(Marked(plain, 1), (std::vector<std::pair<long, long>>{{4, 4}, {4, 5}, {4, 6}, {4, 7}, {4, 8}}));

  // Length 4 draws only the shaft. Length 6 also draws a head, and every mark stays within two
  // rows of row 4.
  dh.SetElement(4, 4, 6);  // length 6: tip (4, 10), head base (4, 5), wings at (2, 5) and (6, 5)
  iImageR arrow(9, 12, iClear::Yes);
  arrow.PlotFlow(dv, dh, RealDat(1), RealDat(1), 8L);
  const std::vector<std::pair<long, long>> marked = Marked(arrow, 1);
  for (long h = 4; h <= 10; ++h) EXPECT_EQ(arrow.GetElement(4, h), 1.0f) << h;
  EXPECT_EQ(arrow.GetElement(2, 5), 1.0f);
  EXPECT_EQ(arrow.GetElement(6, 5), 1.0f);
  EXPECT_GT(marked.size(), 7u);
  for (const auto& p : marked) EXPECT_LE(std::abs(p.first - 4), 2) << p.first << "," << p.second;
}

TEST(ImageRPlotFlowTest, ScaleAndValueFromColour) {
  iRealField dv(3, 3, iClear::Yes);
  iRealField dh(3, 3, iClear::Yes);
  dv.SetElement(1, 1, RealDat(0.5));  // scaled by 2: tip one row down
  iImageR image(3, 3, iClear::Yes);
  // The colour form draws the mean (r + g + b) / 3. Scale 2 turns dv = 0.5 into one row down,
  // marking (1, 1) and (2, 1).
  image.PlotFlow(dv, dh, RealDat(30), RealDat(60), RealDat(90), RealDat(2), 2L);
  const RealDat grey = (RealDat(30) + RealDat(60) + RealDat(90)) * RealDat(0.33333334);
  EXPECT_EQ(Marked(image, grey), (std::vector<std::pair<long, long>>{{1, 1}, {2, 1}}));
}

TEST(ImageRPlotFlowTest, TipsOutsideTheIntegerRangeAreSkipped) {
  iRealField dv(3, 3, iClear::Yes);
  iRealField dh(3, 3, iClear::Yes);
  // Tips at 1e30, -1e30, NaN or infinity draw nothing. A tip at 1e9 is drawn and clipped to the
  // image.
  const RealDat far[] = {RealDat(1e30), -RealDat(1e30), kNaN, std::numeric_limits<RealDat>::infinity()};
  for (RealDat d : far) {
    SCOPED_TRACE(d);
    dv.SetElement(1, 1, d);
    iImageR image(3, 3, iClear::Yes);
    image.PlotFlow(dv, dh, RealDat(5), RealDat(1), 2L);
    EXPECT_TRUE(Marked(image, 5).empty());
  }
  // A long vector that stays within the integer range is drawn, clipped to the image.
  dv.SetElement(1, 1, RealDat(1e9));
  iImageR image(3, 3, iClear::Yes);
  image.PlotFlow(dv, dh, RealDat(5), RealDat(1), 2L);
  EXPECT_EQ(Marked(image, 5), (std::vector<std::pair<long, long>>{{1, 1}, {2, 1}}));
}

TEST(ImageRPlotFlowTest, Failures) {
  iImageR image(2, 2, iClear::Yes);
  const iRealField a(2, 2, iClear::Yes);
  const iRealField b(2, 3, iClear::Yes);
  // Motion fields of different sizes, a grid of 1 or less, and colour parts outside [0, 255] or
  // NaN are each refused with their own message.
  EXPECT_EQ(ThrownText([&] { image.PlotFlow(a, b, RealDat(1), RealDat(1), 2L); }),
            Err("PlotFlow", "The motion fields must have equal dimensions"));
  EXPECT_EQ(ThrownText([&] { image.PlotFlow(a, a, RealDat(1), RealDat(1), 1L); }),
            Err("PlotFlow", "grid (1) must be > 1"));
  EXPECT_EQ(ThrownText([&] { image.PlotFlow(a, a, 256, 0, 0, 1, 2); }),
            Err("iImageR::PlotFlow", "r (256) must be in [0;255]"));
  EXPECT_EQ(ThrownText([&] { image.PlotFlow(a, a, 0, kNaN, 0, 1, 2); }),
            Err("iImageR::PlotFlow", "g (nan) must be in [0;255]"));
  EXPECT_EQ(ThrownText([&] { image.PlotFlow(a, a, 0, 0, -1, 1, 2); }),
            Err("iImageR::PlotFlow", "b (-1) must be in [0;255]"));
  image.PlotFlow(a, a, 255, 255, 255, 1, 2);  // the ends of the range are accepted
}

TEST(ImageRPlotFlowTest, HugeGridDoesNotOverflow) {
  const iRealField zero(3, 3, iClear::Yes);
  iImageR image(3, 3, iClear::Yes);
  // With grid LONG_MAX, the first point, LONG_MAX / 2, lies outside, and computing it must not
  // overflow. Grid 4 on 3 x 3 gives the single point (2, 2).
  image.PlotFlow(zero, zero, RealDat(1), RealDat(1), LONG_MAX);
  EXPECT_TRUE(Marked(image, 1).empty());  // the first grid point lies beyond the image
  image.PlotFlow(zero, zero, RealDat(1), RealDat(1), 4L);
  EXPECT_EQ(Marked(image, 1), (std::vector<std::pair<long, long>>{{2, 2}}));
}

// ---------------------------------------------------------------- line drawing

// Straightforward reference of the stepping rule, over every k.
void ReferenceLine(iImageR& image, long va, long ha, long vb, long hb, RealDat value) {
  // Writes outside the image are skipped, so the line may start or end off the image.
  auto set = [&](long v, long h) {
    if (v >= 0 && v < image.Getnv() && h >= 0 && h < image.Getnh()) image.Rows()[v][h] = value;
  };
  // Rounds half away from zero: 1.5 gives 2 and -1.5 gives -2.
  auto round = [](double x) { return static_cast<long>(std::trunc(x + std::copysign(0.5, x))); };
  const long dv = vb - va;
  const long dh = hb - ha;
  // Points and axis-aligned lines are handled by loops, so they need no division by n.
  if (dv == 0 && dh == 0) return set(va, ha);
  if (dv == 0) {
    for (long h = std::min(ha, hb); h <= std::max(ha, hb); ++h) set(va, h);
    return;
  }
  if (dh == 0) {
    for (long v = std::min(va, vb); v <= std::max(va, vb); ++v) set(v, ha);
    return;
  }
  // n = max(|dv|, |dh|) steps, with one point per step. For (0,1) to (6,4), n = 6, and step 1
  // gives v = 1, h = 1.5, rounded to 2.
  const long n = std::max(std::labs(dv), std::labs(dh));
  for (long k = 0; k <= n; ++k)
    set(round(va + static_cast<double>(k) * dv / n), round(ha + static_cast<double>(k) * dh / n));
}

TEST(ImageRDrawLineTest, MatchesTheSteppingRule) {
  const struct {
    long va, ha, vb, hb;
  } lines[] = {{2, 2, 2, 2},   {9, 9, 9, 9},      {1, -5, 1, 40},   {-1, 0, -1, 5},  {-3, 4, 20, 4},
               {0, 0, 6, 6},   {6, 0, 0, 6},      {0, 1, 6, 4},     {5, 7, 1, 0},    {-40, -30, 50, 20},
               {3, -100, 4, 200}, {-100, 2, 200, 5}, {7, 7, -7, -7}, {0, 8, 6, 0},    {-3, -3, -1, -10}};
  for (const auto& l : lines) {
    SCOPED_TRACE(std::to_string(l.va) + "," + std::to_string(l.ha) + " -> " + std::to_string(l.vb) + "," +
                 std::to_string(l.hb));
    iImageR drawn(7, 9, iClear::Yes);
    iImageR reference(7, 9, iClear::Yes);
    drawn.DrawLine(l.va, l.ha, l.vb, l.hb, 1);
    ReferenceLine(reference, l.va, l.ha, l.vb, l.hb, 1);
    EXPECT_EQ(Samples(drawn), Samples(reference));
  }
}

TEST(ImageRDrawLineTest, RandomLinesMatchTheSteppingRule) {
  // The fixed seed makes the 400 lines repeatable. Their ends in [-30, 40] often fall outside the
  // 11 x 13 image.
  std::mt19937 rng(11);
  std::uniform_int_distribution<long> pos(-30, 40);
  for (int i = 0; i < 400; ++i) {
    const long va = pos(rng), ha = pos(rng), vb = pos(rng), hb = pos(rng);
    iImageR drawn(11, 13, iClear::Yes);
    iImageR reference(11, 13, iClear::Yes);
    drawn.DrawLine(va, ha, vb, hb, 2);
    ReferenceLine(reference, va, ha, vb, hb, 2);
    ASSERT_EQ(Samples(drawn), Samples(reference)) << va << "," << ha << " -> " << vb << "," << hb;
  }
}

TEST(ImageRDrawLineTest, FarEndsAreSafe) {
  iImageR image(3, 3, iClear::Yes);
  // A vertical line spanning the whole long range is clipped to the three rows of column 1.
  image.DrawLine(LONG_MIN, 1, LONG_MAX, 1, 1);  // vertical: clipped to the image
  EXPECT_EQ(Marked(image, 1), (std::vector<std::pair<long, long>>{{0, 1}, {1, 1}, {2, 1}}));
  // A diagonal with ends beyond the 32-bit range is not drawn. Ends at plus and minus 2e9 are
  // drawn and cross the image at (0,0), (1,1) and (2,2).
  image.DrawLine(LONG_MIN, LONG_MIN, LONG_MAX, LONG_MAX, 2);  // ends beyond the 32-bit range: not drawn
  EXPECT_TRUE(Marked(image, 2).empty());
  image.DrawLine(-2000000000, -2000000000, 2000000000, 2000000000, 3);
  EXPECT_EQ(Marked(image, 3), (std::vector<std::pair<long, long>>{{0, 0}, {1, 1}, {2, 2}}));
}

}  // namespace

namespace {

// A bool reaching a value constructor would give an image of ones where a cleared one was
// meant; those overloads are deleted, while the value and clear-flag constructors stay.
static_assert(!std::is_constructible_v<iImageR, long, long, bool>, "iImageR(nv, nh, bool) must not compile");
static_assert(!std::is_constructible_v<iRealField, long, long, bool>, "iRealField(nv, nh, bool) must not compile");
static_assert(!std::is_constructible_v<iImageUC, long, long, bool>, "iImageUC(nv, nh, bool) must not compile");
static_assert(!std::is_constructible_v<iUcharField, long, long, bool>,
              "iUcharField(nv, nh, bool) must not compile");
// The vector types take a length and a value, so the same rule applies to their two-argument form.
static_assert(!std::is_constructible_v<iVectorR, long, bool>, "iVectorR(n, bool) must not compile");
static_assert(!std::is_constructible_v<iVectorUC, long, bool>, "iVectorUC(n, bool) must not compile");
static_assert(!std::is_constructible_v<iVectorI, long, bool>, "iVectorI(n, bool) must not compile");
// These positive checks make sure the deleted bool overloads do not also remove the clear-flag,
// double and int value constructors, or the long value of iVectorI.
static_assert(std::is_constructible_v<iImageR, long, long, iClear>, "the clear flag stays");
static_assert(std::is_constructible_v<iImageR, long, long, double>, "a double value stays");
static_assert(std::is_constructible_v<iImageR, long, long, int>, "an int value stays");
static_assert(std::is_constructible_v<iImageUC, long, long, int>, "an int value stays");
static_assert(std::is_constructible_v<iVectorI, long, long>, "a long value stays");

}  // namespace
