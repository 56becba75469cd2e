// The real-valued YUV 4:2:0 image: construction, sizes, fields, comparisons, blocks and
// borders, masks, histograms, plots, dilation and the type tests of the image interface.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "YuvTestSupport.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iImgArrR.h"
#include "iIntCube.h"
#include "iRGB.h"
#include "iVectorR.h"
#include "iYUV420.h"
#include "iYUV420UC.h"

namespace {

using testsupport::ByteField;
using testsupport::ByteValues;
using testsupport::Err;
using testsupport::kNoThrow;
using testsupport::RealImage;
using testsupport::Samples;
using testsupport::ThrownText;
using yuvtest::PlainYUV;
using yuvtest::RandomYUV;
using yuvtest::SameBits;

// ---- Construction and sizes ----

TEST(YUV420Image, ConstructionAndCopies) {
  // An odd row count with an even column count is refused, and the text is compared exactly, with
  // the place and message joined by Err.
  EXPECT_EQ(ThrownText([] { iYUV420(3, 4, iClear::Yes); }),
            Err("iYUV420::Constructor", "nv,nh must be even"));
  // A negative odd width gets the evenness message, so in the constructor evenness is reported
  // before sign.
  EXPECT_EQ(ThrownText([] { iYUV420(4, -1, iClear::Yes); }),
            Err("iYUV420::Constructor", "nv,nh must be even"));
  // A negative but even row count still throws; only that something is thrown is checked here, not
  // its text.
  EXPECT_NE(ThrownText([] { iYUV420(-2, 4, iClear::Yes); }), kNoThrow);
  // A 0 x 0 image is accepted and reports zero size in both directions.
  const iYUV420 empty(0, 0, iClear::Yes);
  EXPECT_EQ(empty.Getnv(), 0);
  EXPECT_EQ(empty.Getnh(), 0);
  // The chroma planes have half the size in each direction: 4 x 6 gives U and V of 2 x 3.
  const iYUV420 cleared(4, 6, iClear::Yes);
  EXPECT_EQ(cleared.GetU().Getnv(), 2);
  EXPECT_EQ(cleared.GetV().Getnh(), 3);
  EXPECT_TRUE(cleared.isEqual(0, 0, 0, 1e-9f));

  // Changing the copy's U plane makes it differ from the source, so the copy owns its own planes
  // rather than sharing the source's.
  const iYUV420 a = RandomYUV(4, 6, 1);
  iYUV420 copy(a);
  EXPECT_TRUE(SameBits(copy, a));
  copy.GetU().Data()[0] += 1;
  EXPECT_FALSE(SameBits(copy, a));
  iYUV420 assigned(2, 2, iClear::Yes);
  assigned = a;
  EXPECT_TRUE(SameBits(assigned, a));
  // Assigning an image to itself leaves all three planes bit for bit as they were.
  assigned = assigned;
  EXPECT_TRUE(SameBits(assigned, a));
  // Every sample of all three planes becomes the value.
  assigned = RealDat(3);
  EXPECT_TRUE(assigned.isEqual(3, 3, 3, 1e-9f));
}

// Resizing to the current size keeps the samples. A second RandomYUV with the same seed rebuilds
// the same data to compare against.
TEST(YUV420Image, ResizeAndClear) {
  iYUV420 img = RandomYUV(4, 4, 2);
  img.Resize(4, 4);
  EXPECT_TRUE(SameBits(img, RandomYUV(4, 4, 2)));
  // ResizeAndClear zeroes every plane even when the size does not change.
  img.ResizeAndClear(4, 4);
  EXPECT_TRUE(img.isEqual(0, 0, 0, 1e-9f));
  // Chroma sizes may be odd: 6 x 2 gives U planes of 3 x 1.
  img.Resize(6, 2);
  EXPECT_EQ(img.GetU().Getnv(), 3);
  EXPECT_EQ(img.GetU().Getnh(), 1);
  img.ResizeAndClear(0, 0);
  EXPECT_EQ(img.Getnv(), 0);
  // The expected texts keep their leading spaces and line breaks, because the comparison is exact.
  EXPECT_EQ(ThrownText([&] { img.Resize(-2, 4); }),
            Err("iYUV420::Resize", " new size must be >= 0\nInput size was nv=-2, nh=4"));
  EXPECT_EQ(
      ThrownText([&] { img.ResizeAndClear(2, 5); }),
      Err("iYUV420::ResizeAndClear", "new size must be even in every direction\nInput size was nv=2, nh=5"));
  // Unlike the constructor, ResizeAndClear reports the sign before evenness: (-1, 5) gets the ">=
  // 0" message.
  EXPECT_EQ(ThrownText([&] { img.ResizeAndClear(-1, 5); }),
            Err("iYUV420::ResizeAndClear", " new size must be >= 0\nInput size was nv=-1, nh=5"));
}

TEST(YUV420Image, PlanesOfTheirOwn) {
  iYUV420 img = PlainYUV(4, 4, 10, 20, 30);
  // The Y plane can only be replaced by one of the same size. The place in this message has no
  // leading i.
  EXPECT_EQ(ThrownText([&] { img.SetYReal(iImageR(2, 4, iClear::Yes)); }),
            Err("YUV420::SetYReal", "sizes of old Y-component and new one do not match"));
  // After Y is replaced by 7s, the Get*Real copies show U and V still at their PlainYUV values. V
  // has half the rows, 2 of 4.
  img.SetYReal(iImageR(4, 4, RealDat(7)));
  iImageR y, u, v;
  img.GetYReal(y);
  img.GetUReal(u);
  img.GetVReal(v);
  EXPECT_TRUE(y.isEqual(7.0f, 1e-9f));
  EXPECT_TRUE(u.isEqual(20.0f, 1e-9f));
  EXPECT_EQ(v.Getnv(), 2);
  EXPECT_TRUE(v.isEqual(30.0f, 1e-9f));
  // The grey picture's root mean square.
  EXPECT_FLOAT_EQ(img.GetRMS(), 7.0f);
  // A default, empty image gives an RMS of 0 rather than throwing.
  EXPECT_EQ(iYUV420().GetRMS(), 0.0f);
}

// ---- Comparisons ----

TEST(YUV420Compare, ChromaRemovesWholeBlocks) {
  const iYUV420 a = RandomYUV(4, 6, 3);
  // The mask starts at 7 in every byte, so the checks below can see that every byte is overwritten
  // with 0 or 1.
  iUcharField S(4, 6, static_cast<unsigned char>(7));
  // A tolerance of 0 marks nothing as equal; every byte is written.
  EXPECT_EQ(a.isEqual(a, S, 0.0f), 0);
  EXPECT_EQ(ByteValues(S), std::vector<int>(24, 0));
  // With tolerance 1, an image compared with itself counts all 24 pixels as equal.
  EXPECT_EQ(a.isEqual(a, S, 1.0f), 24);
  // One differing chroma sample takes its 2 x 2 block out, however many of those pixels
  // already differed in luminance.
  iYUV420 b(a);
  // Both Y changes lie in the top-left 2 x 2 block, which the U change at chroma (0, 0) already
  // removes. The V change at chroma (1, 2) removes rows 2 to 3, columns 4 to 5. So 24 - 4 - 4 =
  // 16.
  b.GetY().Rows()[0][0] += 5;
  b.GetY().Rows()[1][1] += 5;
  b.GetU().Rows()[0][0] += 5;
  b.GetV().Rows()[1][2] += 5;
  EXPECT_EQ(a.isEqual(b, S, 1.0f), 24 - 4 - 4);
  EXPECT_EQ(ByteValues(S), std::vector<int>({0, 0, 1, 1, 1, 1,  //
                                             0, 0, 1, 1, 1, 1,  //
                                             1, 1, 1, 1, 0, 0,  //
                                             1, 1, 1, 1, 0, 0}));
  // Luminance alone takes single pixels out.
  iYUV420 c(a);
  // c is a fresh copy of a, so this single luminance change removes just pixel (3, 5), giving 23.
  c.GetY().Rows()[3][5] = -1000;
  EXPECT_EQ(a.isEqual(c, S, 1.0f), 23);
  iYUV420 empty;
  iUcharField none;
  // Two empty images with an empty mask count no equal pixels and do not throw.
  EXPECT_EQ(empty.isEqual(empty, none, 1.0f), 0);

  // A size mismatch names both sizes as (nv,nh) pairs.
  EXPECT_EQ(ThrownText([&] { a.isEqual(RandomYUV(4, 4, 1), S, 1); }),
            Err("iYUV420::isEqual", "Size of input YUV does not match: (4,6)!=(4,4)"));
  iUcharField small(2, 6, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { a.isEqual(a, small, 1); }),
            Err("iYUV420::isEqual", "Dimensions of this and SEqual differ: (4,6)!=(2,6)"));
  const iImageR grey(4, 6, iClear::Yes);
  // Any other image class passed by pointer is refused, while this class passed through the base
  // pointer compares normally.
  EXPECT_EQ(ThrownText([&] { a.isEqual(&grey, S, 1); }),
            Err("iYUV420::isEqual", "pImg must point to an iYUV420 object"));
  EXPECT_EQ(a.isEqual(static_cast<const iImage*>(&a), S, 1.0f), 24);
}

TEST(YUV420Compare, ValuesAndConstancy) {
  const iYUV420 plain = PlainYUV(2, 4, 50, -3, 8);
  iVectorR value;
  // isConstant fills the vector with three values in Y, U, V order.
  EXPECT_TRUE(plain.isConstant(value, 0.5f));
  ASSERT_EQ(value.GetLength(), 3);
  EXPECT_EQ(value.GetElement(0), 50.0f);
  EXPECT_EQ(value.GetElement(1), -3.0f);
  EXPECT_EQ(value.GetElement(2), 8.0f);
  EXPECT_TRUE(plain.isEqual(value, 0.5f));
  iYUV420 spot(plain);
  // One V sample moves from 8 to 9, a difference of 1. That fails a tolerance of 0.5 but passes
  // 1.5.
  spot.GetV().Rows()[0][1] = 9;
  EXPECT_FALSE(spot.isConstant(value, 0.5f));
  EXPECT_TRUE(spot.isConstant(value, 1.5f));
  // The value form needs exactly three elements. A vector of two is refused.
  EXPECT_EQ(ThrownText([&] { plain.isEqual(iVectorR(2, iClear::Yes), 1); }),
            Err("iYUV420::isEqual", "Input vector must has length three"));
  // An empty image has no first pixel: refused before anything is read.
  EXPECT_EQ(ThrownText([&] { iYUV420().isConstant(value, 1); }),
            Err("iRealField::isEqual", "nv nh must be > 0"));
  // The value form of isEqual refuses an empty image with the same plane-level message as
  // isConstant.
  EXPECT_EQ(ThrownText([&] { iYUV420().isEqual(value, 1); }),
            Err("iRealField::isEqual", "nv nh must be > 0"));
}

// ---- Blocks, borders and copies ----

TEST(YUV420Blocks, PutBlockAtEvenPositions) {
  // The 2 x 4 block at (2, 4) covers Y rows 2 to 3, columns 4 to 7, and chroma row 1, columns 2 to
  // 3. Y (3, 3) just left of it and V (0, 3) just above keep their old values.
  iYUV420 img = PlainYUV(6, 8, 1, 2, 3);
  const iYUV420 block = PlainYUV(2, 4, 10, 20, 30);
  EXPECT_TRUE(img.PutBlock(block, 2, 4));
  EXPECT_EQ(img.GetY().Rows()[3][7], 10.0f);
  EXPECT_EQ(img.GetY().Rows()[3][3], 1.0f);
  EXPECT_EQ(img.GetU().Rows()[1][2], 20.0f);
  EXPECT_EQ(img.GetV().Rows()[1][3], 30.0f);
  EXPECT_EQ(img.GetV().Rows()[0][3], 3.0f);
  // Overhanging the right edge: pasted clipped, and false.
  EXPECT_FALSE(img.PutBlock(block, 4, 6));
  // At (4, 6) only the block's first two columns fit. Y (5, 7) and U (2, 3) take the block's
  // values.
  EXPECT_EQ(img.GetY().Rows()[5][7], 10.0f);
  EXPECT_EQ(img.GetU().Rows()[2][3], 20.0f);
  // An odd position is refused as uneven. Row 6 equals nv and column -2 is negative, and both are
  // out of range.
  EXPECT_EQ(ThrownText([&] { img.PutBlock(block, 1, 0); }),
            Err("iYUV420::PutBlock", "Position must be even"));
  EXPECT_EQ(ThrownText([&] { img.PutBlock(block, 6, 0); }),
            Err("iYUV420::PutBlock", "Position out of range"));
  EXPECT_EQ(ThrownText([&] { img.PutBlock(block, 0, -2); }),
            Err("iYUV420::PutBlock", "Position out of range"));
  const iImageR grey(2, 2, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { img.PutBlock(&grey, 0, 0); }),
            Err("iYUV420::PutBlock", "pI must point to an iYUV420 object"));
  // The same block passed through the base pointer is pasted, and it fits entirely at (0, 0).
  EXPECT_TRUE(img.PutBlock(static_cast<const iImage*>(&block), 0, 0));
}

TEST(YUV420Blocks, ModifyBordersInEvenSteps) {
  // Going by the comment and the results, the arguments run top, bottom, left, right. Positive
  // values add zeroed rows or columns, negative ones remove them: 4 x 6 becomes 6 x 4.
  iYUV420 img = PlainYUV(4, 6, 9, 8, 7);
  // Two rows on top (one chroma row), two columns removed on the right (one chroma column).
  img.ModifyBorders(2, 0, 0, -2);
  EXPECT_EQ(img.Getnv(), 6);
  EXPECT_EQ(img.Getnh(), 4);
  EXPECT_EQ(img.GetU().Getnv(), 3);
  EXPECT_EQ(img.GetU().Getnh(), 2);
  // The two new top rows are zero, and the old first row now sits at row 2. V gains one zero
  // chroma row above.
  EXPECT_EQ(img.GetY().Rows()[1][0], 0.0f);
  EXPECT_EQ(img.GetY().Rows()[2][0], 9.0f);
  EXPECT_EQ(img.GetV().Rows()[0][1], 0.0f);
  EXPECT_EQ(img.GetV().Rows()[1][1], 7.0f);
  const iYUV420 before(img);
  // An odd step is refused with the class's own message.
  EXPECT_EQ(ThrownText([&] { img.ModifyBorders(1, 0, 0, 0); }),
            Err("iYUV420::ModifyBorders", " must be done in even steps , i.e 0, 2,4,.."));
  // Removing 4 + 2 rows from a 6-row image leaves none, and the Y plane's check refuses it. The
  // SameBits check after these two throws shows the image is left as it was.
  EXPECT_EQ(ThrownText([&] { img.ModifyBorders(-4, -2, 0, 0); }),
            Err("iImageR::ModifyBorders", "number of rows/columns must be > 0"));
  EXPECT_TRUE(SameBits(img, before));
  // Four zero steps change nothing.
  img.ModifyBorders(0, 0, 0, 0);
  EXPECT_TRUE(SameBits(img, before));
}

TEST(YUV420Blocks, CopiesWithAMask) {
  const iYUV420 src = PlainYUV(4, 4, 100, 50, -50);
  iYUV420 img = PlainYUV(4, 4, 0, 0, 0);
  // Only pixel (2, 3) is set: its luminance and its block's chroma are copied.
  const iUcharField S = ByteField(4, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
  img.SetEqual(&src, S);
  EXPECT_EQ(Samples(img.GetY()), std::vector<RealDat>({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0}));
  EXPECT_EQ(Samples(img.GetU()), std::vector<RealDat>({0, 0, 0, 50}));
  EXPECT_EQ(Samples(img.GetV()), std::vector<RealDat>({0, 0, 0, -50}));
  const iYUV420 before(img);
  // A mask of the wrong size is refused by the Y plane's SetEqual, and the target keeps its
  // earlier samples.
  EXPECT_EQ(ThrownText([&] { img.SetEqual(&src, iUcharField(2, 4, iClear::Yes)); }),
            Err("iImageR::SetEqual", "Dimensions of fields differ"));
  EXPECT_TRUE(SameBits(img, before));
  img.SetEqual(&src);
  EXPECT_TRUE(SameBits(img, src));
  // Copying an image onto itself changes nothing.
  img.SetEqual(&img);
  EXPECT_TRUE(SameBits(img, src));
}

TEST(YUV420Blocks, ClearInvalidAreaKeepsBlocksWithAValidPixel) {
  iYUV420 img = PlainYUV(4, 4, 5, 6, 7);
  // The valid pixels (0, 0) and (3, 3) keep their luminance. The chroma blocks containing them,
  // indices 0 and 3, are kept, and every other sample is cleared to 0.
  const iUcharField S = ByteField(4, 4, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  img.ClearInvalidArea(S);
  EXPECT_EQ(Samples(img.GetY()), std::vector<RealDat>({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}));
  EXPECT_EQ(Samples(img.GetU()), std::vector<RealDat>({6, 0, 0, 6}));
  // A mask whose size differs from the image is refused by the plane-level check.
  EXPECT_EQ(ThrownText([&] { img.ClearInvalidArea(iUcharField(4, 2, iClear::Yes)); }),
            Err("iImageR::ClearInvalidArea", "Dimensions of fields differ"));
}

TEST(YUV420Blocks, ClipBlendSubAndGreyMagnitude) {
  iYUV420 img = PlainYUV(2, 2, 300, -200, 140);
  img.GetY().Data()[1] = -4;
  // Clip limits Y to [0, 255] and the chroma planes to [-128, 127]: 300 becomes 255, -4 becomes 0,
  // -200 becomes -128 and 140 becomes 127.
  img.Clip();
  EXPECT_EQ(Samples(img.GetY()), std::vector<RealDat>({255, 0, 255, 255}));
  EXPECT_EQ(img.GetU().Data()[0], -128.0f);
  EXPECT_EQ(img.GetV().Data()[0], 127.0f);

  const iYUV420 a = PlainYUV(2, 4, 10, 20, 30);
  const iYUV420 b = PlainYUV(2, 4, 30, 40, 50);
  iYUV420 out;
  // The factor weights the second image: 0.75 x 10 + 0.25 x 30 = 15, and likewise 25 and 35 for U
  // and V.
  out.Blend(&a, &b, 0.25f);
  EXPECT_TRUE(out.isEqual(15, 25, 35, 1e-5f));
  const iImageR grey(2, 4, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { out.Blend(&a, &grey, 0.5f); }),
            Err("iYUV420::Blend", "pI1 and pI2 must point to iYUV420 objects"));
  // A factor outside [0, 1] is refused by the plane-level Blend. The following check shows out
  // keeps the earlier blend.
  EXPECT_EQ(ThrownText([&] { out.Blend(&a, &b, 1.5f); }),
            Err("iImageR::Blend", "Blend value (1.5) must be in [0;1]"));
  EXPECT_TRUE(out.isEqual(15, 25, 35, 1e-5f));

  // Sub subtracts a from each plane: 15 - 10, 25 - 20 and 35 - 30 all give 5.
  out.Sub(&a);
  EXPECT_TRUE(out.isEqual(5, 5, 5, 1e-5f));
  EXPECT_EQ(ThrownText([&] { out.Sub(&grey); }), Err("iYUV420::Sub", "pI must point to an iYUV420 object"));
  // Subtracting an image of another size throws. Only the throw is checked, not its text.
  EXPECT_NE(ThrownText([&] { out.Sub(iYUV420(2, 2, iClear::Yes)); }), kNoThrow);

  // The luminance's magnitude, times the factor, at most 255; the colour becomes neutral.
  iYUV420 mag = PlainYUV(2, 2, -100, 9, 9);
  // With factor 2, |-100| gives 200 and 200 gives 400, which is capped at 255. U and V become 0.
  mag.GetY().Data()[3] = 200;
  mag.ConvertToYAbs(2);
  EXPECT_EQ(Samples(mag.GetY()), std::vector<RealDat>({200, 200, 200, 255}));
  EXPECT_TRUE(mag.GetU().isEqual(0.0f, 1e-9f));
  // A factor of 0 is refused.
  EXPECT_EQ(ThrownText([&] { mag.ConvertToYAbs(0); }),
            Err("iImageR::ConvertToYAbs", "Enhance factor (0) must be > 0"));
}

// ---- Fields ----

TEST(YUV420Fields, SplitAndJoin) {
  iYUV420 frame(8, 4, iClear::No);
  // By the checks below, the Y and U ramps give sample (r, c) the value 10 r + c, and the V ramp
  // gives -10 r + c.
  frame.GetY() = testsupport::Ramp(8, 4, 10, 1);
  frame.GetU() = testsupport::Ramp(4, 2, 10, 1);
  frame.GetV() = testsupport::Ramp(4, 2, -10, 1);
  iYUV420 odd;
  iYUV420 even;
  // The odd field takes frame rows 1, 3, … and the even field rows 0, 2, …, in both luminance and
  // chroma. Odd Y (2, 3) is frame row 5, 53. Even Y (2, 3) is row 4, 43. Odd U (1, 0) is chroma
  // row 3, 30. Even V (1, 1) is chroma row 2, -19.
  frame.GetOddField(&odd);
  frame.GetEvenField(&even);
  ASSERT_EQ(odd.Getnv(), 4);
  EXPECT_EQ(odd.GetY().Rows()[2][3], 53.0f);
  EXPECT_EQ(odd.GetU().Rows()[1][0], 30.0f);
  EXPECT_EQ(even.GetY().Rows()[2][3], 43.0f);
  EXPECT_EQ(even.GetV().Rows()[1][1], -19.0f);
  iYUV420 joined = PlainYUV(8, 4, 0, 0, 0);
  // Putting both fields back into a zeroed frame rebuilds it bit for bit.
  joined.PutOddField(odd);
  joined.PutEvenField(even);
  EXPECT_TRUE(SameBits(joined, frame));
  // A field that is the frame itself is taken from a copy.
  iYUV420 self(frame);
  self.GetOddField(&self);
  EXPECT_TRUE(SameBits(self, odd));

  // Six rows: three field rows, which the field's own evenness refuses; the member takes a
  // field of four rows, the last repeating the one above.
  const iYUV420 six = RandomYUV(6, 4, 4);
  iYUV420 target;
  // Six rows would give a field of three, which Resize refuses because of its evenness rule.
  EXPECT_EQ(ThrownText([&] { six.GetEvenField(&target); }),
            Err("iYUV420::Resize", "new size must be even in every direction\nInput size was nv=3, nh=4"));
  iYUV420 four(4, 4, iClear::Yes);
  // The member form fills the given 4-row target from rows 1, 3 and 5, then repeats row 5 in the
  // last row.
  six.GetOddField(four);
  EXPECT_EQ(four.GetY().Rows()[3][1], four.GetY().Rows()[2][1]);
  EXPECT_EQ(four.GetY().Rows()[2][1], six.GetY().Rows()[5][1]);
  iYUV420 two(2, 4, iClear::Yes);
  // A 2-row target does not fit a 6-row frame; each method names its own field in the message.
  EXPECT_EQ(ThrownText([&] { six.GetOddField(two); }),
            Err("iYUV420::GetOddField", "image sizes do not match: (nv,nh)=(6,4), OddField=(2,4)"));
  EXPECT_EQ(ThrownText([&] { six.GetEvenField(two); }),
            Err("iYUV420::GetEvenField", "image sizes do not match: (nv,nh)=(6,4), EvenField=(2,4)"));
  iYUV420 frame6(six);
  EXPECT_EQ(
      ThrownText([&] { frame6.PutOddField(two); }),
      Err("iYUV420::PutOddField",
          "current instance does not fit to the size of OddField invertical direction\nInput size nv=2, "
          "nh=4\nthis size nv=6, nh=4"));
  EXPECT_EQ(
      ThrownText([&] { frame6.PutEvenField(iYUV420(4, 2, iClear::Yes)); }),
      Err("iYUV420::PutEvenField",
          " EvenField and current instance must be equal in size in horizontal direction\nInput size nv=4, "
          "nh=2\nthis size nv=6, nh=4"));
  const iImageR grey(2, 2, iClear::Yes);
  // A pointer to another image class and a null pointer get the same refusal.
  EXPECT_EQ(ThrownText([&] { six.GetOddField(const_cast<iImageR*>(&grey)); }),
            Err("iYUV420::GetOddField", "OddField must be an iYUV420 object"));
  EXPECT_EQ(ThrownText([&] { six.GetEvenField(nullptr); }),
            Err("iYUV420::GetEvenField", "EvenField must be an iYUV420 object"));
}

TEST(YUV420Fields, UpsampledEvenFieldAndInterpolatedRows) {
  iYUV420 field(4, 4, iClear::No);
  // By the checks, Y (r, c) is 8 r and U (r, c) is 4 r. V is 1 everywhere.
  field.GetY() = testsupport::Ramp(4, 4, 8, 0);
  field.GetU() = testsupport::Ramp(2, 2, 4, 0);
  field.GetV() = RealDat(1);
  iYUV420 frame;
  field.GetVerticalUpsampledEven(&frame);
  ASSERT_EQ(frame.Getnv(), 8);
  EXPECT_EQ(frame.GetY().Rows()[0][0], 0.0f);
  // Odd frame rows are the mean of the field rows above and below: (0 + 8) / 2 = 4. In chroma, (0
  // + 4) / 2 = 2, and the last chroma row repeats 4.
  EXPECT_EQ(frame.GetY().Rows()[1][0], 4.0f);
  EXPECT_EQ(frame.GetY().Rows()[6][2], 24.0f);
  // The last row repeats the last even row.
  EXPECT_EQ(frame.GetY().Rows()[7][2], 24.0f);
  EXPECT_EQ(frame.GetU().Rows()[1][1], 2.0f);
  EXPECT_EQ(frame.GetU().Rows()[3][1], 4.0f);
  iYUV420 self(field);
  // Upsampling an image into itself gives the same result as into a separate frame.
  self.GetVerticalUpsampledEven(&self);
  EXPECT_TRUE(SameBits(self, frame));
  EXPECT_EQ(ThrownText([&] { field.GetVerticalUpsampledEven(nullptr); }),
            Err("iYUV420::GetVerticalUpsampledEven", "pUpsampledEven must be an iYUV420 object"));

  // Rows between the rows; without rows nothing is copied.
  iYUV420 out(4, 4, iClear::Yes);
  field.GetInterpolatedOddField(out);
  // The interpolated rows are means of neighbouring field rows: row 0 is (0 + 8) / 2 = 4. The last
  // row has no row below and repeats 24.
  EXPECT_EQ(out.GetY().Rows()[0][1], 4.0f);
  EXPECT_EQ(out.GetY().Rows()[3][1], 24.0f);
  iYUV420 flat(0, 4, iClear::Yes);
  iYUV420 flatOut(0, 4, iClear::Yes);
  // Zero-row images of matching width pass without throwing.
  EXPECT_EQ(ThrownText([&] { flat.GetInterpolatedOddField(flatOut); }), kNoThrow);
  // The target must match this image in both directions. Each direction has its own message naming
  // both sizes.
  EXPECT_EQ(ThrownText([&] { field.GetInterpolatedOddField(flatOut); }),
            Err("iYUV420::GetInterpolatedOddField",
                "current instance and OddSpatInter differ in vertical size\nthis->Getnv() 4 "
                "OddSpatInter.Getnv() 0"));
  iYUV420 narrow(4, 2, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { field.GetInterpolatedOddField(narrow); }),
            Err("iYUV420::GetInterpolatedOddField",
                "current instance and OddSpatInter differ in horizontal size\nthis->Getnh() 4 "
                "OddSpatInter.Getnh() 2"));
}

// ---- Histograms and plots ----

TEST(YUV420Histogram, StudioColoursIntoBins) {
  // Grey: no hue, no saturation; value bin of the studio grey 126 ((126 - 16) * 1.164 = 128).
  const iYUV420 grey = PlainYUV(4, 6, 126, 0, 0);
  iIntCube hist;
  // With step 1, all 24 pixels of the 4 x 6 image are counted.
  grey.SubHistHSV(hist, 7, 7, 7, 1);
  EXPECT_EQ(hist.Sum(), 24);
  EXPECT_EQ(hist[0][0][3], 24);
  // Studio red comes back as (255, 0, 0): the last saturation and value bins, and the hue
  // bin that the colour rule gives red (the case of R largest and B smallest).
  iYUV420 red;
  red.FromRGB(iImageR(4, 4, RealDat(255)), iImageR(4, 4, iClear::Yes), iImageR(4, 4, iClear::Yes), true);
  // Step 2 samples every second pixel in each direction, so 4 of the 16 are counted. The loop
  // accepts any hue bin and either of the last two saturation and value bins.
  red.SubHistHSV(hist, 7, 7, 7, 2);
  EXPECT_EQ(hist.Sum(), 4);
  long found = 0;
  for (long h = 0; h < 7; ++h)
    for (long sat = 5; sat < 7; ++sat)
      for (long val = 5; val < 7; ++val) found += hist[h][sat][val];
  EXPECT_EQ(found, 4);
  long nH, nS, nV;
  grey.GetDefaultHistBins(nH, nS, nV);
  // The three default bin counts, all 7, are packed into one number for a single comparison.
  EXPECT_EQ(nH * 100 + nS * 10 + nV, 777);

  // A step of 5 exceeds the 4-row image and is refused.
  EXPECT_EQ(ThrownText([&] { grey.SubHistHSV(hist, 7, 7, 7, 5); }),
            Err("iYUV420::SubHist", "Step length (5)  than image size (4 x 6)"));
  EXPECT_EQ(ThrownText([&] { grey.SubHistHSV(hist, 0, 7, 7, 1); }),
            Err("iYUV420::SubHistHSV", "Number of H bins (0) must be > 0"));
  // An empty image is refused before any binning.
  EXPECT_EQ(ThrownText([&] { iYUV420().SubHistHSV(hist, 7, 7, 7, 1); }),
            Err("iYUV420::SubHistHSV", "No histogram on empty image"));
}

TEST(YUV420Plot, ArrowsInTheStudioColour) {
  iImageR DV(8, 8, iClear::Yes);
  // The vertical field is 0 and the horizontal field is 3 everywhere, so every vector points three
  // columns to the right.
  iImageR DH(8, 8, RealDat(3));
  iYUV420 img;
  // The field's size is taken; white draws luminance 235 and neutral colour.
  img.PlotFlow(DV, DH, 255, 255, 255, 1, 4);
  ASSERT_EQ(img.Getnv(), 8);
  // Samples along row 2 from column 2 to column 5 are drawn. Pixel (0, 0) is not on any arrow and
  // stays 0.
  EXPECT_NEAR(img.GetY().Rows()[2][2], 235.0, 1e-3);
  EXPECT_NEAR(img.GetY().Rows()[2][5], 235.0, 1e-3);
  EXPECT_EQ(img.GetY().Rows()[0][0], 0.0f);
  // Blue: the chroma planes are drawn at full size and reduced by block means.
  iYUV420 blue;
  blue.PlotFlow(DV, DH, 0, 0, 255, 1, 4);
  // 112 / 2 is the block mean when half of a 2 x 4 … block’s four full-size samples carry the
  // drawn 112 and the rest are 0.
  EXPECT_NEAR(blue.GetU().Rows()[1][1], 112.0 / 2, 1e-3);
  EXPECT_EQ(blue.GetU().Rows()[0][0], 0.0f);

  EXPECT_EQ(ThrownText([&] { img.PlotFlow(DV, DH, 256, 0, 0, 1, 4); }),
            Err("iYUV420::PlotFlow", "r (256) must be in [0;255]"));
  // Each channel is range-checked on its own. NaN fails the check and is printed as nan.
  EXPECT_EQ(ThrownText([&] { img.PlotFlow(DV, DH, 0, std::nanf(""), 0, 1, 4); }),
            Err("iYUV420::PlotFlow", "g (nan) must be in [0;255]"));
  EXPECT_EQ(ThrownText([&] { img.PlotFlow(DV, DH, 0, 0, -1, 1, 4); }),
            Err("iYUV420::PlotFlow", "b (-1) must be in [0;255]"));
  // Every grid of 4 or more is drawn, as the message says.
  EXPECT_EQ(ThrownText([&] { img.PlotFlow(DV, DH, 0, 0, 0, 1, 3); }),
            Err("PlotFlow", "grid (3) must be >= 4"));
  // The two motion fields must have the same size.
  EXPECT_EQ(ThrownText([&] { img.PlotFlow(DV, iImageR(8, 6, iClear::Yes), 0, 0, 0, 1, 4); }),
            Err("PlotFlow", "The motion fields must have equal dimensions"));
  // Fields with 5 rows cannot size this image, and ResizeAndClear refuses them. The next check
  // shows the image keeps its earlier 8 rows.
  EXPECT_EQ(
      ThrownText(
          [&] { img.PlotFlow(iImageR(5, 4, iClear::Yes), iImageR(5, 4, iClear::Yes), 0, 0, 0, 1, 4); }),
      Err("iYUV420::ResizeAndClear", "new size must be even in every direction\nInput size was nv=5, nh=4"));
  EXPECT_EQ(img.Getnv(), 8);
}

// ---- Dilation ----

TEST(YUV420Dilate, FillsFromValidNeighboursAndClearsTheRest) {
  iYUV420 img = PlainYUV(4, 4, 80, 20, -20);
  // The left half is valid; the right half is filled in as many passes as given.
  iUcharField S = ByteField(4, 4, {1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0});
  iYUV420 copy(img);
  // The 999s sit in invalid places: Y (0, 3), and U (1, 1), whose block covers columns 2 to 3.
  copy.GetY().Rows()[0][3] = 999;
  copy.GetU().Rows()[1][1] = 999;
  iUcharField mask(S);
  Dilate8(copy, mask, 1);
  // One pass reaches column 2; column 3 stays invalid and is cleared. Chroma valid only with
  // the whole block valid, filled in n/2 + 2 passes.
  EXPECT_EQ(copy.GetY().Rows()[0][2], 80.0f);
  EXPECT_EQ(copy.GetY().Rows()[0][3], 0.0f);
  EXPECT_EQ(copy.GetU().Rows()[1][1], 20.0f);
  // The free Dilate8 updates the given mask: column 2 is now valid and column 3 is still not.
  EXPECT_EQ(ByteValues(mask), std::vector<int>({1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0}));

  // The interface's dilation leaves the caller's mask alone.
  iYUV420 other(img);
  other.GetY().Rows()[3][3] = 999;
  // Two passes reach column 3, so (3, 3) is filled with 80 while the caller's mask S is left
  // unchanged.
  other.Dilate8(S, 2);
  EXPECT_EQ(other.GetY().Rows()[3][3], 80.0f);
  EXPECT_EQ(ByteValues(S), std::vector<int>({1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0}));
  // A wrong mask size is refused. The member and the free function report different places.
  EXPECT_EQ(ThrownText([&] { other.Dilate8(iUcharField(2, 4, iClear::Yes), 1); }),
            Err("iYUV420::Dilate8", "Size of Yuv and S differ"));
  iUcharField wrong(2, 2, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { Dilate8(other, wrong, 1); }), Err("Dilate8", "Size of Yuv and S differ"));
  iYUV420 empty;
  iUcharField none;
  // An empty image with an empty mask is dilated without throwing.
  EXPECT_EQ(ThrownText([&] { Dilate8(empty, none, 1); }), kNoThrow);
}

// ---- The image interface ----

TEST(YUV420Interface, FactoriesAndTypeTests) {
  const iYUV420 img = RandomYUV(4, 6, 5);
  // Clone gives the same class with the same samples. NewInstance gives an empty image. GetImage
  // gives a cleared image of the given size.
  std::unique_ptr<iImage> clone(img.Clone());
  ASSERT_TRUE(iImageAs<iYUV420>(clone.get()));
  EXPECT_TRUE(SameBits(*iImageAs<iYUV420>(clone.get()), img));
  std::unique_ptr<iImage> fresh(img.NewInstance());
  EXPECT_EQ(fresh->Getnv(), 0);
  std::unique_ptr<iImage> sized(img.GetImage(4, 6, iClear::Yes));
  EXPECT_TRUE(iImageAs<iYUV420>(sized.get())->isEqual(0, 0, 0, 1e-9f));
  // The result is deleted in case GetImage returns. Odd sizes are refused, and negative even sizes
  // get the sign message.
  EXPECT_EQ(ThrownText([&] { delete img.GetImage(3, 4, iClear::Yes); }),
            Err("iYUV420::GetImage", "nv (3) and nh (4) must be even"));
  EXPECT_EQ(ThrownText([&] { delete img.GetImage(-2, 4, iClear::Yes); }),
            Err("iYUV420::GetImage", "nv (-2) and nh (4) must be >= 0"));
  const iYUV420UC bytes(2, 2, iClear::Yes);
  EXPECT_TRUE(img.isSameType(&img));
  // The byte-valued YUV class and a null pointer are not the same type.
  EXPECT_FALSE(img.isSameType(&bytes));
  EXPECT_FALSE(img.isSameType(nullptr));
  iYUV420 target;
  EXPECT_EQ(ThrownText([&] { target.SetEqual(&bytes); }),
            Err("iYUV420::SetEqual", "pI must point to an iYUV420 object"));
  // The masked and unmasked SetEqual refuse the byte class with different wording, pImg and pI.
  EXPECT_EQ(ThrownText([&] { target.SetEqual(&bytes, iUcharField()); }),
            Err("iYUV420::SetEqual", "pImg must point to an iYUV420 object"));
  // Show throws from the display class, whose message says it is not implemented.
  EXPECT_EQ(ThrownText([&] { target.Show("title"); }), Err("iShowImage::iShowImage", "Not implemented"));
}

TEST(YUV420Interface, MotionCompensationRefusesOtherClasses) {
  iYUV420 image(2, 2, iClear::Yes);
  const iImageR grey(2, 2, iClear::Yes);
  iImageUC mask(2, 2, iClear::Yes);
  const iRealField field(2, 2, iClear::Yes);
  // frac is a null pointer, used both as the output slot and as a null second fraction array.
  iImgArr* frac = nullptr;
  iImgArrR fractions;
  struct Case {
    const char* place;
    const char* message;
    std::function<void()> call;
  };
  // Each motion-compensation or combination call through the image interface is given an argument
  // of another class and must throw with the expected place and message. In the second-to-last
  // case, a null second fraction array gets the same message as a wrong type.
  const Case cases[] = {
      {"iYUV420::MoveBackRegion", "pI must point to iYUV420 object",
       [&] { image.MoveBackRegion(mask, &grey, field, field, 2, 2); }},
      {"iYUV420::MoveBackCubic", "pI must point to iYUV420 object",
       [&] { image.MoveBackCubic(mask, &grey, field, field); }},
      {"iYUV420::TrueMoveRegionNoF", "pI must point to iYUV420 object",
       [&] { image.TrueMoveRegionNoF(&frac, &grey, field, field, 2, 2, 1, true); }},
      {"iYUV420::Combine", "pI1 and pI2 must point to iYUV420 objects",
       [&] { image.Combine(&image, mask, &grey, mask, 0, 1, 1, 1); }},
      {"iYUV420::Combine", "pI1 and pI2 must point to iYUV420 objects",
       [&] { image.Combine(&grey, &fractions, &image, &fractions, 1, true, 0, 1, 1, 1); }},
      {"iYUV420::Combine", "pFrac1 and pFrac2 must point to iImgArrR objects",
       [&] { image.Combine(&image, &fractions, &image, frac, 1, true, 0, 1, 1, 1); }},
      {"iYUV420::DirectIntPolB", "pI1 and pI2 must point to iYUV420 objects",
       [&] { image.DirectIntPolB(&image, &grey, field, field, 0, 1, 1, 1); }},
      {"iYUV420::PutBlock", "pI must point to an iYUV420 object", [&] { image.PutBlock(&grey, 0, 0); }},
  };
  for (const Case& c : cases) {
    // Several cases share a place, so the trace shows which place a failing comparison came from.
    SCOPED_TRACE(c.place);
    EXPECT_EQ(ThrownText(c.call), Err(c.place, c.message));
  }
}

}  // namespace
