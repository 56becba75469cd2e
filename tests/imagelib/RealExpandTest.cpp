/*
 * Checks the iImageR expansion operations against hand-traced values, a step-by-step reference and
 * each other: taking and putting back odd or even field rows, the interpolated odd field and
 * vertical upsampling, pixel replication with ExpandHaarTo and ExpandMotionHaarTo, the
 * quarter-position grid, vertical expansion with an odd filter, and the mask-driven ExpandTo.
 * CodedImage makes each sample name its own row and column. kOld prefills targets so that any
 * sample an operation must leave alone stays visible. The packed row kernels are held byte for
 * byte to their scalar twins, and whole expansions must give one result across kernel paths and
 * thread counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "CpuDispatch.h"
#include "Parallel.h"
#include "RealExpand.h"
#include "TestSupport.h"
#include "iException.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iRealField.h"
#include "iVectorR.h"

namespace {

using testsupport::Err;
using testsupport::KernelDefaultsGuard;
using testsupport::RandomRealImage;
using testsupport::RealImage;
using testsupport::SameBits;
using testsupport::Samples;
using testsupport::ThrownText;

// ---------------------------------------------------------------------------------------
// Helpers

// Sample (v, h) = 100 v + h + 0.5: every row and column tells where it came from.
iImageR CodedImage(long nv, long nh) {
  iImageR img(nv, nh, iClear::No);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) img.Rows()[v][h] = static_cast<RealDat>(100 * v + h) + 0.5f;
  return img;
}

// Copies row v of any field, real image or not, into a vector so that whole rows compare with
// EXPECT_EQ.
std::vector<RealDat> Row(const iRealField& img, long v) {
  return {img.Rows()[v], img.Rows()[v] + img.Getnh()};
}

constexpr RealDat kOld = -7.0f;  // marks samples that an operation must leave alone

// ---------------------------------------------------------------------------------------
// Field get and put

struct FieldSizeCase {
  long frameRows;
  long fieldRows;
  bool odd;
  // Whether GetOddField or GetEvenField must accept a field of fieldRows rows; a refusal must name
  // the frame and field sizes.
  bool accepted;
};

TEST(RealExpandFieldsTest, FieldHeightsAcceptedAsDocumented) {
  // The table pins the accepted heights: the field may have exactly its row count or, in several
  // cases, one row more. For example 5 rows accept 2 or 3 odd rows and 3 or 4 even rows, while 4
  // rows accept only 2 of either.
  const FieldSizeCase cases[] = {
      {5, 2, true, true},   {5, 3, true, true},   {5, 1, true, false},  {5, 4, true, false},
      {5, 3, false, true},  {5, 4, false, true},  {5, 2, false, false}, {5, 5, false, false},
      {6, 3, true, true},   {6, 4, true, true},   {6, 3, false, true},  {6, 4, false, true},
      {6, 5, true, false},  {4, 2, true, true},   {4, 3, true, false},  {4, 2, false, true},
      {4, 3, false, false}, {1, 0, true, true},   {1, 1, true, true},   {1, 1, false, true},
      {1, 2, false, true},  {0, 0, true, true},   {0, 0, false, true},  {0, 1, false, false},
  };
  for (const FieldSizeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.frameRows) + " rows, field of " + std::to_string(c.fieldRows) +
                 (c.odd ? " (odd)" : " (even)"));
    const iImageR frame = CodedImage(c.frameRows, 3);
    iImageR field(c.fieldRows, 3, kOld);
    const std::string place = c.odd ? "iImageR::GetOddField" : "iImageR::GetEvenField";
    const std::string expected =
        c.accepted ? "no iException thrown"
                   : Err(place, "image sizes do not match: (nv,nh)=(" + std::to_string(c.frameRows) + ",3), " +
                                    (c.odd ? "OddField" : "EvenField") + "=(" + std::to_string(c.fieldRows) + ",3)");
    EXPECT_EQ(ThrownText([&] { c.odd ? frame.GetOddField(field) : frame.GetEvenField(field); }), expected);
    if (!c.accepted) continue;
    // Odd fields take frame rows 1, 3, 5 and so on, even fields rows 0, 2, 4; a 5-row frame has 2
    // odd and 3 even rows.
    const long first = c.odd ? 1 : 0;
    const long rows = c.odd ? c.frameRows / 2 : (c.frameRows + 1) / 2;
    for (long i = 0; i < rows; ++i) EXPECT_EQ(Row(field, i), Row(frame, first + 2 * i)) << "row " << i;
    // A taller field repeats its last row (when it has one to repeat).
    if (c.fieldRows > rows && rows > 0) {
      EXPECT_EQ(Row(field, rows), Row(field, rows - 1));
    }

    // Putting the field back writes only the field's rows of the frame.
    iImageR target(c.frameRows, 3, kOld);
    EXPECT_EQ(ThrownText([&] { c.odd ? target.PutOddField(field) : target.PutEvenField(field); }),
              "no iException thrown");
    // Rows of the other parity must still hold kOld, so a field with an extra row does not spill
    // onto a frame row.
    for (long v = 0; v < c.frameRows; ++v) {
      const bool ownRow = (v % 2 == first);
      EXPECT_EQ(Row(target, v), ownRow ? Row(frame, v) : std::vector<RealDat>(3, kOld)) << "row " << v;
    }
  }
}

TEST(RealExpandFieldsTest, MismatchedSizesFailWithTheirPlaces) {
  const iImageR frame = CodedImage(6, 4);
  iImageR narrow(3, 5, iClear::Yes);
  iImageR frameCopy(frame);
  EXPECT_EQ(ThrownText([&] { frame.GetOddField(narrow); }),
            Err("iImageR::GetOddField", "image sizes do not match: (nv,nh)=(6,4), OddField=(3,5)"));
  EXPECT_EQ(ThrownText([&] { frame.GetEvenField(narrow); }),
            Err("iImageR::GetEvenField", "image sizes do not match: (nv,nh)=(6,4), EvenField=(3,5)"));
  EXPECT_EQ(ThrownText([&] { frameCopy.PutOddField(narrow); }),
            Err("iImageR::PutOddField", "image sizes do not match: (nv,nh)=(6,4), OddField=(3,5)"));
  const iImageR shortField(2, 4, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { frameCopy.PutEvenField(shortField); }),
            Err("iImageR::PutEvenField", "image sizes do not match: (nv,nh)=(6,4), EvenField=(2,4)"));
  // The failed PutOddField and PutEvenField calls must not have changed the frame copy.
  EXPECT_TRUE(SameBits(frameCopy, frame));
}

TEST(RealExpandFieldsTest, FieldOperationsResizeTheTarget) {
  const iImageR frame = CodedImage(5, 3);
  iImageR odd(7, 7, iClear::Yes);
  // The iImage pointer form resizes a 7 x 7 target to the 2 x 3 odd field of a 5 x 3 frame.
  frame.GetOddField(static_cast<iImage*>(&odd));
  EXPECT_EQ(odd.Getnv(), 2);
  EXPECT_EQ(odd.Getnh(), 3);
  EXPECT_EQ(Row(odd, 0), Row(frame, 1));
  EXPECT_EQ(Row(odd, 1), Row(frame, 3));

  const iImageR even6 = CodedImage(6, 2);
  iImageR even;
  // An empty target becomes the 3 rows 0, 2 and 4 of a 6-row frame.
  even6.GetEvenField(static_cast<iImage*>(&even));
  ASSERT_EQ(even.Getnv(), 3);
  for (long i = 0; i < 3; ++i) EXPECT_EQ(Row(even, i), Row(even6, 2 * i));
}

TEST(RealExpandFieldsTest, EvenFieldOperationOfAnOddFrameFailsAndKeepsTheTarget) {
  const iImageR frame = CodedImage(5, 3);
  iImageR target = CodedImage(4, 4);
  const iImageR before(target);
  // Through the pointer form a five-row frame is refused for the even field, and the 4 x 4 target
  // keeps its bits.
  EXPECT_EQ(ThrownText([&] { frame.GetEvenField(static_cast<iImage*>(&target)); }),
            Err("iImageR::GetEvenField", "image sizes do not match: (nv,nh)=(5,3), EvenField=(2,3)"));
  EXPECT_TRUE(SameBits(target, before));
}

TEST(RealExpandFieldsTest, FieldOperationsTestTheTargetType) {
  const iImageR frame = CodedImage(4, 3);
  // A null target is refused with the object-type message, for each of the three pointer forms.
  EXPECT_EQ(ThrownText([&] { frame.GetOddField(static_cast<iImage*>(nullptr)); }),
            Err("iImageR::GetOddField", "OddField must be an iImageR object"));
  EXPECT_EQ(ThrownText([&] { frame.GetEvenField(static_cast<iImage*>(nullptr)); }),
            Err("iImageR::GetEvenField", "EvenField must be an iImageR object"));
  EXPECT_EQ(ThrownText([&] { frame.GetVerticalUpsampledEven(nullptr); }),
            Err("iImageR::GetVerticalUpsampledEven", "pUpsampledEven must be an iImageR object"));
}

TEST(RealExpandFieldsTest, FieldOperationsIntoTheFrameItself) {
  const iImageR original = CodedImage(4, 3);
  iImageR odd(original);
  // The odd field is taken into the frame's own storage, and the result must still be rows 1 and 3
  // of the original.
  odd.GetOddField(static_cast<iImage*>(&odd));
  ASSERT_EQ(odd.Getnv(), 2);
  EXPECT_EQ(Row(odd, 0), Row(original, 1));
  EXPECT_EQ(Row(odd, 1), Row(original, 3));

  iImageR even(original);
  even.GetEvenField(static_cast<iImage*>(&even));
  ASSERT_EQ(even.Getnv(), 2);
  EXPECT_EQ(Row(even, 0), Row(original, 0));
  EXPECT_EQ(Row(even, 1), Row(original, 2));

  iImageR up = RealImage(2, 1, {2.0f, 6.0f});
  // Upsampled into itself, the 2-row column {2, 6} becomes 2, then its mean with the next row 4,
  // then 6, then 6 again for the last row, which has no successor.
  up.GetVerticalUpsampledEven(&up);
  EXPECT_EQ(Samples(up), (std::vector<RealDat>{2.0f, 4.0f, 6.0f, 6.0f}));

  // A two-row frame is its own taller even field: the second row repeats the first.
  iImageR two = CodedImage(2, 3);
  two.GetEvenField(two);
  EXPECT_EQ(Row(two, 1), Row(original, 0));
}

// ---------------------------------------------------------------------------------------
// Interpolated odd field and vertical upsampling

TEST(RealExpandFieldsTest, InterpolatedOddFieldMeansNeighbourRows) {
  // Row i becomes the mean of rows i and i + 1 and the last row is copied: (1 + 3) / 2 = 2, (6 +
  // 10) / 2 = 8, and the last row stays -5, 10.
  const iImageR field = RealImage(3, 2, {1.0f, 2.0f, 3.0f, 6.0f, -5.0f, 10.0f});
  iImageR out(3, 2, iClear::Yes);
  field.GetInterpolatedOddField(out);
  EXPECT_EQ(Samples(out), (std::vector<RealDat>{2.0f, 4.0f, -1.0f, 8.0f, -5.0f, 10.0f}));

  iImageR inPlace(field);
  // In place, each row i + 1 must still be the original when row i is formed, since the result has
  // to equal the separate output.
  inPlace.GetInterpolatedOddField(inPlace);
  EXPECT_TRUE(SameBits(inPlace, out));

  iImageR wrongRows(2, 2, iClear::Yes);
  iImageR wrongCols(3, 4, iClear::Yes);
  EXPECT_EQ(ThrownText([&] { field.GetInterpolatedOddField(wrongRows); }),
            Err("iImageR::GetInterpolatedOddField",
                "current instance and OddSpatInter differ in vertical size\nnv 3 OddSpatInter.nv 2"));
  EXPECT_EQ(ThrownText([&] { field.GetInterpolatedOddField(wrongCols); }),
            Err("iImageR::GetInterpolatedOddField",
                "current instance and OddSpatInter differ in horizontal size\nnh 2 OddSpatInter.nh 4"));
}

struct UpsampleCase {
  long nv;
  std::vector<RealDat> field;     // one column
  std::vector<RealDat> expected;  // one column, 2 nv rows
};

TEST(RealExpandFieldsTest, VerticalUpsampledEvenInterleavesMeans) {
  // Even output rows are the field rows, odd ones the mean of their neighbours, and the last
  // output row repeats the last field row: {0, 8, -2} gives 0, 4, 8, 3, -2, -2.
  const UpsampleCase cases[] = {
      {2, {1.0f, 3.0f}, {1.0f, 2.0f, 3.0f, 3.0f}},
      {1, {5.0f}, {5.0f, 5.0f}},
      {3, {0.0f, 8.0f, -2.0f}, {0.0f, 4.0f, 8.0f, 3.0f, -2.0f, -2.0f}},
      {0, {}, {}},
  };
  for (const UpsampleCase& c : cases) {
    SCOPED_TRACE(c.nv);
    const iImageR field = RealImage(c.nv, 1, c.field);
    // A 1 x 9 frame is resized to 2 nv x 1, and an empty field gives an empty frame.
    iImageR frame(1, 9, iClear::Yes);
    field.GetVerticalUpsampledEven(&frame);
    EXPECT_EQ(frame.Getnv(), 2 * c.nv);
    EXPECT_EQ(frame.Getnh(), 1);
    EXPECT_EQ(Samples(frame), c.expected);
  }
}

// ---------------------------------------------------------------------------------------
// Pixel replication

TEST(RealExpandHaarTest, TwoByTwoToThreeByThreeRepeatsTheLastPairs) {
  // Output (r, c) reads source (min(r / 2, 1), min(c / 2, 1)), so rows and columns 0 and 1 come
  // from source index 0 and the third row and column from index 1.
  const iImageR s = RealImage(2, 2, {1.0f, 2.0f, 3.0f, 4.0f});
  iImageR big;
  big.ExpandHaarTo(s, 3, 3);
  EXPECT_EQ(Samples(big), (std::vector<RealDat>{1, 1, 2, 1, 1, 2, 3, 3, 4}));
}

struct HaarCase {
  long nvS, nhS, nvB, nhB;
  const char* error;  // message, or nullptr when accepted
};

TEST(RealExpandHaarTest, BigSizesAcceptedAndRefused) {
  // In these cases a small side n accepts big sides 2 n - 1, 2 n and 2 n + 1, e.g. 2 rows grow to
  // 3, 4 or 5 but not 2 or 6; a big side of -1 for an empty side is refused.
  const HaarCase cases[] = {
      {2, 2, 4, 4, nullptr},
      {2, 2, 5, 3, nullptr},
      {2, 2, 3, 4, nullptr},
      {3, 5, 7, 9, nullptr},
      {1, 1, 1, 1, nullptr},
      {1, 3, 2, 6, nullptr},
      {2, 2, 6, 3, "Vertical Size of ISmall (2) and nvBig (6) not consistent"},
      {2, 2, 2, 4, "Vertical Size of ISmall (2) and nvBig (2) not consistent"},
      {2, 2, 4, 6, "Horizontal Size of ISmall (2) and nhBig (6) not consistent"},
      {2, 2, 4, 2, "Horizontal Size of ISmall (2) and nhBig (2) not consistent"},
      {0, 3, -1, 6, "Vertical Size of ISmall (0) and nvBig (-1) not consistent"},
  };
  for (const HaarCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.nvS) + "x" + std::to_string(c.nhS) + " -> " + std::to_string(c.nvB) + "x" +
                 std::to_string(c.nhB));
    const iImageR s = CodedImage(c.nvS, c.nhS);
    for (const bool motion : {false, true}) {
      // Every refused call must leave the 2 x 2 kOld target as it was.
      iImageR big(2, 2, kOld);
      const std::string text = ThrownText([&] {
        motion ? big.ExpandMotionHaarTo(s, c.nvB, c.nhB) : big.ExpandHaarTo(s, c.nvB, c.nhB);
      });
      if (c.error) {
        EXPECT_EQ(text, Err(motion ? "iImageR::ExpandMotionHaarTo" : "iImageR::ExpandHaarTo", c.error));
        EXPECT_EQ(Samples(big), std::vector<RealDat>(4, kOld));
        continue;
      }
      ASSERT_EQ(text, "no iException thrown");
      ASSERT_EQ(big.Getnv(), c.nvB);
      ASSERT_EQ(big.Getnh(), c.nhB);
      const RealDat factor = motion ? 2.0f : 1.0f;
      for (long r = 0; r < c.nvB; ++r)
        for (long col = 0; col < c.nhB; ++col) {
          // Each big sample repeats the small one at half its position, clamped to the last row
          // and column; ExpandMotionHaarTo also doubles it.
          const long sr = std::min(r / 2, c.nvS - 1);
          const long sc = std::min(col / 2, c.nhS - 1);
          EXPECT_EQ(big.Rows()[r][col], factor * s.Rows()[sr][sc]) << r << "," << col;
        }
    }
  }
}

TEST(RealExpandHaarTest, MotionValuesDouble) {
  const iImageR s = RealImage(1, 1, {1.5f});
  iImageR big;
  big.ExpandMotionHaarTo(s, 2, 2);
  EXPECT_EQ(Samples(big), std::vector<RealDat>(4, 3.0f));

  // A 1 x 1 picture expanded onto itself keeps its size and doubles.
  iImageR self = RealImage(1, 1, {-0.75f});
  self.ExpandMotionHaarTo(self, 1, 1);
  EXPECT_EQ(Samples(self), std::vector<RealDat>{-1.5f});
}

TEST(RealExpandHaarTest, ANewSizeComesZeroedAlsoForItself) {
  // Onto itself at a new size the picture read is the zeroed reallocation, never storage
  // that nothing has written.
  for (const bool motion : {false, true}) {
    SCOPED_TRACE(motion ? "ExpandMotionHaarTo" : "ExpandHaarTo");
    for (const auto& size : {std::pair<long, long>{2, 2}, {3, 2}, {2, 3}, {3, 3}}) {
      iImageR self = RealImage(1, 1, {5.25f});
      motion ? self.ExpandMotionHaarTo(self, size.first, size.second)
             : self.ExpandHaarTo(self, size.first, size.second);
      EXPECT_EQ(self.Getnv(), size.first);
      EXPECT_EQ(self.Getnh(), size.second);
      // At any other size the picture read is the new zeroed storage, so every sample, replicated
      // or doubled, is 0 rather than 5.25.
      EXPECT_EQ(Samples(self), std::vector<RealDat>(static_cast<size_t>(size.first * size.second), 0.0f));
    }
  }
}

TEST(RealExpandHaarTest, EmptySmallPictureGivesZeros) {
  const iImageR s(0, 3, iClear::Yes);
  iImageR big(4, 4, kOld);
  // An empty 0 x 3 source expanded to 1 x 6 resizes the target and clears it, as there is no
  // source row to replicate.
  big.ExpandHaarTo(s, 1, 6);
  EXPECT_EQ(big.Getnv(), 1);
  EXPECT_EQ(Samples(big), std::vector<RealDat>(6, 0.0f));

  // At the same size nothing is written.
  iImageR same(1, 6, kOld);
  same.ExpandMotionHaarTo(s, 1, 6);
  EXPECT_EQ(Samples(same), std::vector<RealDat>(6, kOld));
}

TEST(RealExpandHaarTest, PackedRowsMatchScalarRows) {
  const long widths[] = {1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 33};
  // Ordinary values mixed with the ones doubling must not disturb: infinity, overflow,
  // negative zero, a subnormal and NaN.
  std::vector<RealDat> s = {0.5f, -1.25f, std::numeric_limits<RealDat>::infinity(), 3e38f, -0.0f, 7.0f, 1e-40f,
                            std::numeric_limits<RealDat>::quiet_NaN()};
  while (s.size() < 40) s.push_back(static_cast<RealDat>(s.size()) * -0.375f);
  for (const long nhS : widths) {
    // Each small width is tried with the three accepted big widths 2 n - 1, 2 n and 2 n + 1; width
    // 1 gives 1, 2 and 3.
    for (const long nhB : {2 * nhS - 1, 2 * nhS, 2 * nhS + 1}) {
      if (nhB < 1) continue;
      for (const bool twice : {false, true}) {
        SCOPED_TRACE(std::to_string(nhS) + " -> " + std::to_string(nhB) + (twice ? " twice" : ""));
        std::vector<RealDat> a(static_cast<size_t>(nhB) + 1, kOld);
        std::vector<RealDat> b(a);
        realexpand::HaarRowScalar(s.data(), nhS, a.data(), nhB, twice);
        realexpand::HaarRowSSE2(s.data(), nhS, b.data(), nhB, twice);
        // memcmp compares bits, so NaN and negative zero must match exactly, which EXPECT_EQ on
        // floats would not check.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(RealDat)), 0);
        EXPECT_EQ(a.back(), kOld);  // nothing written past the row
      }
    }
  }
}

TEST(RealExpandHaarTest, SameBytesForEveryPathAndThreadCount) {
  KernelDefaultsGuard restore;
  const long sizes[][2] = {{1, 1}, {3, 1}, {1, 5}, {17, 9}, {145, 97}, {360, 641}};
  for (const auto& size : sizes) {
    const iImageR s = RandomRealImage(size[0], size[1], -300.0f, 300.0f, 11);
    for (const long dv : {-1L, 0L, 1L}) {
      // dv = -1, 0, 1 give big sizes (2 nv - 1) x 2 nh, 2 nv x (2 nh + 1) and (2 nv + 1) x 2 nh;
      // for 17 x 9 these are 33 x 18, 34 x 19 and 35 x 18.
      const long nvB = 2 * size[0] + dv;
      const long nhB = 2 * size[1] + (dv == 0 ? 1 : 0);
      if (nvB < 1) continue;
      SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + " -> " + std::to_string(nvB) + "x" +
                   std::to_string(nhB));
      // The reference runs the scalar path on one thread. The default path with thread count 0
      // must match it, and so must 3 threads writing into a target already at the big size.
      SetKernelPath(KernelPath::Scalar);
      SetParallelThreadCount(1);
      iImageR reference;
      reference.ExpandMotionHaarTo(s, nvB, nhB);
      ResetKernelPath();
      SetParallelThreadCount(0);
      iImageR packed;
      packed.ExpandMotionHaarTo(s, nvB, nhB);
      EXPECT_TRUE(SameBits(packed, reference));
      SetParallelThreadCount(3);
      iImageR three(nvB, nhB, kOld);  // same size: rows are overwritten in place
      three.ExpandMotionHaarTo(s, nvB, nhB);
      EXPECT_TRUE(SameBits(three, reference));
    }
  }
}

// ---------------------------------------------------------------------------------------
// Quarter-position grid

TEST(RealExpandIntermedGridTest, QuarterPositionsAndUntouchedLastRow) {
  const iImageR s = RealImage(3, 2, {0.0f, 4.0f, 8.0f, -4.0f, 16.0f, 0.0f});
  iImageR out(6, 2, kOld);
  // Output row 0 copies source row 0. Each gap between source rows then gets two rows weighted
  // 0.75 and 0.25, then 0.25 and 0.75, so 3 source rows fill output rows 0 to 4 and row 5 keeps
  // kOld. Row 3, column 1 is 0.75 * -4 + 0.25 * 0 = -3.
  out.ExpandIntermedGrid(s);
  const std::vector<RealDat> expected = {
      0.0f, 4.0f,    // row 0
      2.0f, 2.0f,    // 0.75 r0 + 0.25 r1
      6.0f, -2.0f,   // 0.25 r0 + 0.75 r1
      10.0f, -3.0f,  // 0.75 r1 + 0.25 r2
      14.0f, -1.0f,  // 0.25 r1 + 0.75 r2
      kOld, kOld,    // not written
  };
  EXPECT_EQ(Samples(out), expected);
}

TEST(RealExpandIntermedGridTest, SizeMismatchNamesBothSizes) {
  const iImageR s(3, 2, iClear::Yes);
  iImageR out(5, 2, kOld);
  // The target must already be 2 nv x nh of the source: 5 x 2 and 6 x 3 are refused for a 3 x 2
  // source, and neither refusal writes a sample.
  EXPECT_EQ(ThrownText([&] { out.ExpandIntermedGrid(s); }),
            Err("iImageR::ExpandIntermedGrid",
                "current instance does not match size\n;nv = 5, nh = 2;  nvExpected = 3,  nhExpected = 2\n"));
  iImageR wide(6, 3, kOld);
  EXPECT_EQ(ThrownText([&] { wide.ExpandIntermedGrid(s); }),
            Err("iImageR::ExpandIntermedGrid",
                "current instance does not match size\n;nv = 6, nh = 3;  nvExpected = 3,  nhExpected = 2\n"));
  EXPECT_EQ(Samples(out), std::vector<RealDat>(10, kOld));

  iImageR empty(0, 2, iClear::Yes);
  // Two empty pictures of matching size pass the check.
  EXPECT_EQ(ThrownText([&] { empty.ExpandIntermedGrid(iImageR(0, 2, iClear::Yes)); }), "no iException thrown");
}

// ---------------------------------------------------------------------------------------
// Vertical expansion with an odd filter

// The expansion written out step by step: the padded picture in full, each replica made
// by the 8-neighbour fill of the image class on a two-row picture, the filter applied by
// plain sums.
iImageR ReferenceExpandVertical(const iImageR& small, const std::vector<double>& rawFilter) {
  const long L = static_cast<long>(rawFilter.size());
  iVectorR f(L, iClear::No);
  for (long j = 0; j < L; ++j) f.Data()[j] = static_cast<RealDat>(rawFilter[static_cast<size_t>(j)]);
  // Weights are divided by their sum and then doubled, e.g. 1, 2, 1 becomes 0.5, 1, 0.5.
  f /= static_cast<RealDat>(f.Sum());
  f *= 2;
  const long nvS = small.Getnv();
  const long nhS = small.Getnh();
  const long g = L / 2;
  // The padded picture puts source row i at g + 2 i, leaves the rows between at 0 and has L - 1
  // extra rows for the filter to overhang both ends; for L = 5 and 3 source rows it has 10 rows,
  // with sources at 2, 4 and 6.
  iImageR P(2 * nvS + L - 1, nhS, iClear::Yes);
  for (long i = 0; i < nvS; ++i) std::memcpy(P.Rows()[g + 2 * i], small.Rows()[i], nhS * sizeof(RealDat));
  // Even i fills a row below the last source row from the row two above it, odd i a row above the
  // first from the row two below. For L = 5, i = 0 puts a replica of row 6 into row 8 and i = 1 a
  // replica of row 2 into row 0.
  for (long i = 0; i < g; ++i) {
    const long to = (i % 2 != 0) ? g - 1 - i : g + 2 * nvS + i;
    const long from = (i % 2 != 0) ? to + 2 : to - 2;
    iImageR pair(2, nhS, iClear::Yes);
    std::memcpy(pair.Rows()[0], P.Rows()[from], nhS * sizeof(RealDat));
    iImageUC valid(2, nhS, iClear::Yes);
    for (long h = 0; h < nhS; ++h) valid.Rows()[0][h] = 1;
    // Dilate8 fills the invalid second row of the pair from its valid first row, giving the
    // smoothed replica.
    pair.Dilate8(valid, 1);
    std::memcpy(P.Rows()[to], pair.Rows()[1], nhS * sizeof(RealDat));
  }
  iImageR out(2 * nvS, nhS, iClear::Yes);
  for (long r = 0; r < 2 * nvS; ++r)
    for (long h = 0; h < nhS; ++h) {
      double sum = 0.0;
      // Sums run in double and are rounded to RealDat once per sample.
      for (long j = 0; j < L; ++j) sum += static_cast<double>(P.Rows()[r + j][h]) * f.Data()[j];
      out.Rows()[r][h] = static_cast<RealDat>(sum);
    }
  return out;
}

TEST(RealExpandVerticalTest, ConstantRowGivesTwoEqualRows) {
  const iImageR s = RealImage(1, 4, {7.0f, 7.0f, 7.0f, 7.0f});
  iImageR out;
  out.ExpandVerticalTo(s, iVectorR("1,2,1"));
  EXPECT_EQ(Samples(out), std::vector<RealDat>(8, 7.0f));
}

TEST(RealExpandVerticalTest, SourceRowsOnEvenRowsAndMeansBetween) {
  const iImageR s = RealImage(3, 1, {2.0f, 6.0f, -4.0f});
  iImageR out;
  // Normalised and doubled, the filter is 0.5, 1, 0.5 over the padded column 0, 2, 0, 6, 0, -4, 0,
  // -4: row 1 is 0.5 * 2 + 0.5 * 6 = 4 and row 3 is 0.5 * 6 + 0.5 * -4 = 1.
  out.ExpandVerticalTo(s, iVectorR("0.25,0.5,0.25"));
  // The last row mixes the last source row with its smoothed replica (itself for one column).
  EXPECT_EQ(Samples(out), (std::vector<RealDat>{2.0f, 4.0f, 6.0f, 1.0f, -4.0f, -4.0f}));
}

TEST(RealExpandVerticalTest, MatchesTheStepByStepExpansion) {
  const std::vector<std::vector<double>> filters = {
      {1.0}, {1, 2, 1}, {0.1, 0.2, 0.4, 0.2, 0.1}, {1, -2, 5, 3, 5, -2, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1}};
  const long sizes[][2] = {{1, 1}, {1, 5}, {2, 3}, {5, 1}, {6, 7}, {33, 17}};
  for (const auto& raw : filters) {
    std::string text;
    // Filters are passed as comma-separated text built with std::to_string, while
    // ReferenceExpandVertical receives the same values as doubles.
    for (const double x : raw) text += (text.empty() ? "" : ",") + std::to_string(x);
    iVectorR filter(text.c_str());
    for (const auto& size : sizes) {
      SCOPED_TRACE(text + " on " + std::to_string(size[0]) + "x" + std::to_string(size[1]));
      const iImageR s = RandomRealImage(size[0], size[1], -300.0f, 300.0f, 5);
      // The 3 x 3 target is resized to 2 nv x nh; equality is bitwise, so the library's weights
      // and sums must round exactly as the reference does.
      iImageR out(3, 3, kOld);
      out.ExpandVerticalTo(s, filter);
      EXPECT_TRUE(SameBits(out, ReferenceExpandVertical(s, raw)));
    }
  }
}

TEST(RealExpandVerticalTest, SameBytesForEveryThreadCount) {
  KernelDefaultsGuard restore;
  const iImageR s = RandomRealImage(97, 61, -300.0f, 300.0f, 9);
  const iVectorR filter("1,4,6,4,1");
  SetParallelThreadCount(1);
  iImageR one;
  one.ExpandVerticalTo(s, filter);
  SetParallelThreadCount(4);
  iImageR four;
  four.ExpandVerticalTo(s, filter);
  EXPECT_TRUE(SameBits(one, four));
}

TEST(RealExpandVerticalTest, SmoothedReplicaIsOneFillPass) {
  for (const long nh : {1L, 2L, 3L, 8L}) {
    SCOPED_TRACE(nh);
    const iImageR row = RandomRealImage(1, nh, -300.0f, 300.0f, 3);
    iImageR pair(2, nh, iClear::Yes);
    std::memcpy(pair.Rows()[0], row.Data(), nh * sizeof(RealDat));
    iImageUC valid(2, nh, iClear::Yes);
    for (long h = 0; h < nh; ++h) valid.Rows()[0][h] = 1;
    pair.Dilate8(valid, 1);
    std::vector<RealDat> below(static_cast<size_t>(nh));
    // SmoothRowBelow must give the same row as one Dilate8 fill below a fully valid row, for
    // widths 1, 2, 3 and 8.
    realexpand::SmoothRowBelow(row.Data(), below.data(), nh);
    EXPECT_EQ(below, Row(pair, 1));
  }
}

TEST(RealExpandVerticalTest, ExpandsItsOwnPicture) {
  iImageR s = RandomRealImage(4, 5, -300.0f, 300.0f, 21);
  const iImageR expected = ReferenceExpandVertical(s, {1, 2, 1});
  // Expanding onto its own picture must read the source rows before they are overwritten, so that
  // it matches the separate reference.
  s.ExpandVerticalTo(s, iVectorR("1,2,1"));
  EXPECT_TRUE(SameBits(s, expected));
}

TEST(RealExpandVerticalTest, RefusedFiltersLeaveThePictureAlone) {
  const iImageR s = CodedImage(2, 2);
  iImageR out(1, 1, kOld);
  // An even filter length and a filter summing to zero are both refused before the target is
  // resized or written.
  EXPECT_EQ(ThrownText([&] { out.ExpandVerticalTo(s, iVectorR("1,1")); }),
            Err("iImageR::ExpandVerticalTo", "Only defined for odd filter size"));
  EXPECT_EQ(ThrownText([&] { out.ExpandVerticalTo(s, iVectorR("1,-2,1")); }),
            Err("iVectorR::operator/=", "Divison by zero"));
  EXPECT_EQ(Samples(out), std::vector<RealDat>{kOld});
}

TEST(RealExpandVerticalTest, EmptySourceGivesEmptyOrClearedPicture) {
  iImageR out(2, 2, kOld);
  // With no source rows the result is 0 x 3; with no columns it still gets 2 nv = 4 rows, of width
  // 0.
  out.ExpandVerticalTo(iImageR(0, 3, iClear::Yes), iVectorR("1,2,1"));
  EXPECT_EQ(out.Getnv(), 0);
  EXPECT_EQ(out.Getnh(), 3);
  out.ExpandVerticalTo(iImageR(2, 0, iClear::Yes), iVectorR("1,2,1"));
  EXPECT_EQ(out.Getnv(), 4);
  EXPECT_EQ(out.Getnh(), 0);
}

// ---------------------------------------------------------------------------------------
// Mask-based expansion

iImageUC Mask(long nv, long nh, unsigned char value) { return iImageUC(nv, nh, value); }

TEST(RealExpandToTest, SizeChecks) {
  const iImageR I = CodedImage(2, 3);
  iImageR out(1, 1, kOld);
  // IField and SField sizes are compared first. Then the 2 x 3 field admits SBig sizes of 4 x 6
  // and 3 x 5 but not 2 x 6 or 4 x 7, and the result takes SBig's size.
  EXPECT_EQ(ThrownText([&] { out.ExpandTo(I, Mask(2, 2, 1), Mask(4, 6, 1), iRealField("0.25,0.5,0.25")); }),
            Err("iImageR::ExpandTo", "IField and SField must have the same size"));
  EXPECT_EQ(ThrownText([&] { out.ExpandTo(I, Mask(2, 3, 1), Mask(2, 6, 1), iRealField("0.25,0.5,0.25")); }),
            Err("iImageR::ExpandTo", "Size of SBig and SField are not consistent"));
  EXPECT_EQ(ThrownText([&] { out.ExpandTo(I, Mask(2, 3, 1), Mask(4, 7, 1), iRealField("0.25,0.5,0.25")); }),
            Err("iImageR::ExpandTo", "Size of SBig and SField are not consistent"));
  EXPECT_EQ(ThrownText([&] { out.ExpandTo(I, Mask(2, 3, 1), Mask(3, 5, 1), iRealField("0.25,0.5,0.25")); }),
            "no iException thrown");
  EXPECT_EQ(out.Getnv(), 3);
  EXPECT_EQ(out.Getnh(), 5);

  // A refused mask (even sizes) leaves the picture as it was.
  iImageR kept(1, 1, kOld);
  // The filter is checked after the sizes pass, and its refusal still leaves the target unchanged.
  EXPECT_EQ(ThrownText([&] { kept.ExpandTo(I, Mask(2, 3, 1), Mask(4, 6, 1), iRealField("1,1;1,1")); }),
            Err("iImageR::Filt", "Only symmetric filters are allowed"));
  EXPECT_EQ(Samples(kept), std::vector<RealDat>{kOld});

  // No small samples: nothing happens.
  kept.ExpandTo(iImageR(0, 3, iClear::Yes), Mask(0, 3, 1), Mask(0, 6, 1), iRealField("0.25,0.5,0.25"));
  EXPECT_EQ(Samples(kept), std::vector<RealDat>{kOld});
}

TEST(RealExpandToTest, ConstantPictureStaysConstant) {
  // The masks cover a row tent, a column tent, a radius given as one number and a 2-D tent. Each
  // must keep a constant 8 within 1e-5 everywhere, edges included, and also for a 1 x 1 picture
  // grown to 1 x 2.
  const iRealField masks[] = {iRealField("0.25,0.5,0.25"), iRealField("0.25;0.5;0.25"), iRealField("1"),
                              iRealField("0.0625,0.125,0.0625;0.125,0.25,0.125;0.0625,0.125,0.0625")};
  const long sizes[][4] = {{2, 2, 4, 4}, {3, 3, 5, 5}, {3, 2, 6, 3}, {1, 1, 1, 2}};
  for (const iRealField& m : masks)
    for (const auto& s : sizes) {
      SCOPED_TRACE(std::to_string(m.Getnv()) + "x" + std::to_string(m.Getnh()) + " mask, " + std::to_string(s[0]) +
                   "x" + std::to_string(s[1]) + " -> " + std::to_string(s[2]) + "x" + std::to_string(s[3]));
      iImageR out;
      out.ExpandTo(iImageR(s[0], s[1], 8.0f), Mask(s[0], s[1], 1), Mask(s[2], s[3], 1), m);
      ASSERT_EQ(out.Getnv(), s[2]);
      ASSERT_EQ(out.Getnh(), s[3]);
      for (const RealDat x : Samples(out)) EXPECT_NEAR(x, 8.0f, 1e-5f);
    }
}

TEST(RealExpandToTest, SamplesLandOnOddPositionsAndMeansBetween) {
  const iImageR small = RealImage(3, 3, {0, 4, 8, 12, 16, 20, 24, 28, 32});
  iImageUC sBig = Mask(6, 6, 1);
  sBig.Rows()[5][0] = 0;
  iImageR out;
  out.ExpandTo(small, Mask(3, 3, 1), sBig, iRealField("0.25,0.5,0.25"));
  // Small sample (i, j) lands on big (2 i + 1, 2 j + 1), so the 3 x 3 samples occupy odd rows and
  // columns 1, 3 and 5 of the 6 x 6 output.
  for (long i = 0; i < 3; ++i)
    for (long j = 0; j < 3; ++j) EXPECT_EQ(out.Rows()[2 * i + 1][2 * j + 1], small.Rows()[i][j]);
  // Big (1, 1) holds 0 and (1, 3) holds 4, so (1, 2) is 2; the centre of four gives (0 + 4 + 12 +
  // 16) / 4 = 8.
  EXPECT_EQ(out.Rows()[1][2], 2.0f);   // between (0,0) and (0,1)
  EXPECT_EQ(out.Rows()[2][1], 6.0f);   // between (0,0) and (1,0)
  EXPECT_EQ(out.Rows()[2][2], 8.0f);   // centre of four samples
  EXPECT_EQ(out.Rows()[5][0], 0.0f);   // cleared where SBig is 0

  // The radius form of the same tent gives the same picture, and IField may be the target.
  iImageR radius;
  // iRealField("1") is the radius form, and it must give exactly the tent 0.25, 0.5, 0.25 in both
  // directions.
  radius.ExpandTo(small, Mask(3, 3, 1), sBig, iRealField("1"));
  EXPECT_TRUE(SameBits(radius, out));
  iImageR self(small);
  // Passing the output as IField must give the same bits, so the small samples are read before the
  // target is rebuilt.
  self.ExpandTo(self, Mask(3, 3, 1), sBig, iRealField("0.25,0.5,0.25"));
  EXPECT_TRUE(SameBits(self, out));
}

TEST(RealExpandToTest, InvalidSmallSamplesAreFilledFromValidOnes) {
  // The invalid centre takes the mean of its eight valid neighbours before the expansion.
  const iImageR small = RealImage(3, 3, {1, 2, 3, 4, 999, 6, 7, 8, 9});
  iImageUC sSmall = Mask(3, 3, 1);
  sSmall.Rows()[1][1] = 0;
  iImageR out;
  out.ExpandTo(small, sSmall, Mask(6, 6, 1), iRealField("0.25,0.5,0.25"));
  // The filled centre is (1 + 2 + 3 + 4 + 6 + 7 + 8 + 9) / 8 = 40 / 8 = 5, so 999 never reaches
  // the output.
  EXPECT_EQ(out.Rows()[3][3], 5.0f);
  EXPECT_EQ(out.Rows()[1][1], 1.0f);
}

TEST(RealExpandToTest, ZeroRadiusScalesTheInsertedSamples) {
  // A tent of radius 0 is the single weight 1, doubled for each direction: the inserted
  // samples are scaled by 4 and the positions between them stay 0.
  const iImageR small = RealImage(2, 2, {1, 2, 3, 4});
  iImageR out;
  // Small (i, j) scaled by 4 lands at (2 i + 1, 2 j + 1): 1, 2, 3, 4 become 4 at (1, 1), 8 at (1,
  // 3), 12 at (3, 1) and 16 at (3, 3).
  out.ExpandTo(small, Mask(2, 2, 1), Mask(4, 4, 1), iRealField("0"));
  const std::vector<RealDat> expected = {0, 0, 0, 0, 0, 4, 0, 8, 0, 0, 0, 0, 0, 12, 0, 16};
  EXPECT_EQ(Samples(out), expected);
}

}  // namespace
