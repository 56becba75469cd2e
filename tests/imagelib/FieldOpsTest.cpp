/*
 * Exercises the element-wise arithmetic, comparison, matrix, block and byte-mask operations of
 * iRealField and iUcharField through their results and error texts. Row builds a one-row field
 * from a list. Grid stores 10*v+h at each position, so a copied or moved element shows where it
 * came from. Elements flattens a field row by row for whole-field comparison. A failing call is
 * checked by comparing what ThrownText reports with Err(place, message), and several tests also
 * confirm that the failing call left the field unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "iRealField.h"
#include "iUcharField.h"

namespace {

using testsupport::ByteField;
using testsupport::Err;
using testsupport::ThrownText;

constexpr RealDat kInf = std::numeric_limits<RealDat>::infinity();
constexpr RealDat kNaN = std::numeric_limits<RealDat>::quiet_NaN();

// Reads Size() elements straight from Data(), relying on all rows lying in one row-major block.
// The byte overload widens to int, so failures print numbers rather than characters.
std::vector<RealDat> Elements(const iRealField& f) { return {f.Data(), f.Data() + f.Size()}; }
std::vector<int> Elements(const iUcharField& f) { return {f.Data(), f.Data() + f.Size()}; }

iRealField Row(const std::vector<RealDat>& values) {
  // iClear::No skips zeroing because the loop writes every element.
  iRealField f(1, static_cast<long>(values.size()), iClear::No);
  for (size_t i = 0; i < values.size(); ++i) f.Data()[i] = values[i];
  return f;
}

// Element (v, h) = 10 * v + h: every element tells where it came from.
iRealField Grid(long nv, long nh) {
  // For Grid(4, 5), element (3, 4) holds 34 and element (0, 0) holds 0.
  iRealField f(nv, nh, iClear::No);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h) f.SetElement(v, h, RealDat(10 * v + h));
  return f;
}

// ---------------------------------------------------------------- element-wise

TEST(FieldOpsArithmeticTest, ScalarOperators) {
  enum Op { Mul, Add, Sub, Div };
  struct Case {
    Op op;
    RealDat x;
    std::vector<RealDat> in, out;
  };
  // Each case applies one compound operator with scalar x to a one-row field, and all resulting
  // elements are compared exactly.
  const Case cases[] = {
      {Mul, 2.0f, {1, -2.5f, 0}, {2, -5, 0}},
      {Mul, 0.0f, {1, kInf, -kInf}, {0, 0, 0}},  // zero clears non-finite elements too
      {Add, 1.5f, {1, -2.5f, 0}, {2.5f, -1, 1.5f}},
      {Add, 0.0f, {1, kInf, -3}, {1, kInf, -3}},
      {Sub, 1.5f, {1, -2.5f, 0}, {-0.5f, -4, -1.5f}},
      {Sub, 0.0f, {1, -kInf, -3}, {1, -kInf, -3}},
      {Div, 2.0f, {1, -3, 0}, {0.5f, -1.5f, 0}},
      // One reciprocal rounded to a float, then a product: 3 * (1/7) differs from 3/7.
      {Div, 7.0f, {3}, {0.428571463f}},
  };
  for (const Case& c : cases) {
    // to_string of the enum prints its number: 0 Mul, 1 Add, 2 Sub, 3 Div.
    SCOPED_TRACE("op " + std::to_string(c.op) + " x " + std::to_string(c.x));
    iRealField f = Row(c.in);
    switch (c.op) {
      case Mul: f *= c.x; break;
      case Add: f += c.x; break;
      case Sub: f -= c.x; break;
      case Div: f /= c.x; break;
    }
    // EXPECT_EQ on float vectors compares exactly, so each expected value is the rounded float
    // result, not the real-number one.
    EXPECT_EQ(Elements(f), c.out);
  }
}

TEST(FieldOpsArithmeticTest, NaNUnderZeroFactorAndZeroSummand) {
  iRealField f = Row({kNaN, 1});
  // Adding or subtracting zero must keep NaN as NaN.
  f += 0.0f;
  f -= 0.0f;
  EXPECT_TRUE(std::isnan(f.GetElement(0, 0)));
  // Multiplying by zero must also turn the NaN into 0, as the case list shows for infinities.
  f *= 0.0f;
  EXPECT_EQ(Elements(f), (std::vector<RealDat>{0, 0}));
}

TEST(FieldOpsArithmeticTest, DivisionByZeroFails) {
  iRealField f = Row({1, 2});
  EXPECT_EQ(ThrownText([&] { f /= 0.0f; }), Err("iRealField::operator/=", "Division by zero"));
  // Negative zero is rejected like positive zero, and the check below shows neither failed call
  // changed an element.
  EXPECT_EQ(ThrownText([&] { f /= -0.0f; }), Err("iRealField::operator/=", "Division by zero"));
  EXPECT_EQ(Elements(f), (std::vector<RealDat>{1, 2}));
}

TEST(FieldOpsArithmeticTest, FieldOperators) {
  iRealField a = Grid(2, 3);
  const iRealField b(2, 3, RealDat(0.5));
  a += b;
  EXPECT_EQ(a.GetElement(1, 2), 12.5f);
  a -= b;
  a -= b;
  EXPECT_EQ(a.GetElement(1, 2), 11.5f);
  // Doubles each element, 11.5 to 23, while reading and writing the same storage.
  a += a;  // the same field on both sides
  EXPECT_EQ(a.GetElement(1, 2), 23.0f);

  const iRealField wrong(3, 2, iClear::Yes);
  // The two operators report a size mismatch differently. += gives a bare message, while -= also
  // prints both shapes as (nvl,nhl) and (nvr,nhr).
  EXPECT_EQ(ThrownText([&] { a += wrong; }), Err("iRealField::operator+=", "Dimensions of arrays differ"));
  EXPECT_EQ(ThrownText([&] { a -= wrong; }),
            Err("iRealField::operator-=", "Dimensions of arrays differ: (nvl,nhl)=(2,3), (nvr,nhr)=(3,2)"));
}

TEST(FieldOpsArithmeticTest, PlusValueLeavesSourceUnchanged) {
  const iRealField a = Grid(2, 2);
  // operator+ with a value returns a new field. The source {0,1,10,11} stays as it is, and the
  // result holds each element plus 1.
  const iRealField b = a + 1.0f;
  EXPECT_EQ(Elements(b), (std::vector<RealDat>{1, 2, 11, 12}));
  EXPECT_EQ(Elements(a), (std::vector<RealDat>{0, 1, 10, 11}));
}

TEST(FieldOpsArithmeticTest, SumAccumulatesInDouble) {
  // A float accumulator would lose both ones against 2^24.
  EXPECT_EQ(Row({16777216.0f, 1, 1}).Sum(), 16777218.0);
  // Grid(3, 3) sums to 0+1+2+10+11+12+20+21+22 = 99. An empty field sums to 0 without an error,
  // unlike GetMax below.
  EXPECT_EQ(Grid(3, 3).Sum(), 99.0);
  EXPECT_EQ(iRealField().Sum(), 0.0);
}

TEST(FieldOpsArithmeticTest, GetMax) {
  // An all-negative row shows the maximum starts from an element, not from 0.
  EXPECT_EQ(Row({-5, -2, -7}).GetMax(), -2.0f);
  EXPECT_EQ(Grid(3, 4).GetMax(), 23.0f);
  // A field with any zero dimension fails with the same message.
  EXPECT_EQ(ThrownText([] { iRealField().GetMax(); }), Err("iRealField::GetMax", "nv nh must be > 0"));
  EXPECT_EQ(ThrownText([] { iRealField(0, 3, iClear::Yes).GetMax(); }),
            Err("iRealField::GetMax", "nv nh must be > 0"));
  EXPECT_EQ(ThrownText([] { iRealField(3, 0, iClear::Yes).GetMax(); }),
            Err("iRealField::GetMax", "nv nh must be > 0"));
}

TEST(FieldOpsArithmeticTest, Clip) {
  struct Case {
    RealDat min, max;
    std::vector<RealDat> in, out;
    // changed is the expected return of Clip: true only when at least one element had to be moved
    // into range.
    bool changed;
  };
  const Case cases[] = {
      {0, 255, {0, 17, 255}, {0, 17, 255}, false},
      {0, 255, {-1, 17, 256}, {0, 17, 255}, true},
      {0, 255, {-kInf, kInf}, {0, 255}, true},
      {0, 1, {0.5f, 1.0f}, {0.5f, 1.0f}, false},
      // Below min first, then above max: with min > max everything ends at max.
      {5, 1, {0, 3, 9}, {1, 1, 1}, true},
  };
  for (const Case& c : cases) {
    iRealField f = Row(c.in);
    EXPECT_EQ(f.Clip(c.min, c.max), c.changed);
    EXPECT_EQ(Elements(f), c.out);
  }
  iRealField nan = Row({kNaN});
  // NaN fails both comparisons, so it stays NaN and does not count as a change.
  EXPECT_FALSE(nan.Clip(0, 1));
  EXPECT_TRUE(std::isnan(nan.GetElement(0, 0)));
}

TEST(FieldOpsArithmeticTest, RoundHalfAwayFromZero) {
  struct Case {
    RealDat in, out;
  };
  // Halves go away from zero, so 2.5 gives 3 and -1.5 gives -2. 0.49999997 is the float just below
  // 0.5 and must give 0. Adding 0.5 in float would round that sum up to 1.0. 8388607.5 is the
  // largest float with a half part, and it rounds to 8388608.
  const Case cases[] = {
      {0.4f, 0},          {0.5f, 1},           {1.5f, 2},         {2.5f, 3},
      {-0.5f, -1},        {-1.5f, -2},         {-2.4f, -2},       {0.49999997f, 0},
      {8388607.5f, 8388608.0f},                {-8388607.5f, -8388608.0f},
      // Beyond the 32-bit range values are integers already and stay as they are.
      {3.0e9f, 3.0e9f},   {-3.0e9f, -3.0e9f},  {1.0e30f, 1.0e30f}, {kInf, kInf},
      {-kInf, -kInf},
  };
  for (const Case& c : cases) {
    iRealField f = Row({c.in});
    f.Round();
    EXPECT_EQ(f.GetElement(0, 0), c.out) << "in " << c.in;
  }
  // Small negatives round to +0, as an integer result would read.
  iRealField z = Row({-0.3f, -0.0f});
  z.Round();
  // signbit shows +0 both for -0.3 and for -0.0 itself.
  EXPECT_FALSE(std::signbit(z.GetElement(0, 0)));
  EXPECT_FALSE(std::signbit(z.GetElement(0, 1)));
  iRealField nan = Row({kNaN});
  nan.Round();
  EXPECT_TRUE(std::isnan(nan.GetElement(0, 0)));
}

// ---------------------------------------------------------------- comparisons

TEST(FieldOpsCompareTest, EqualToValueIsStrict) {
  const iRealField f = Row({1.0f, 1.25f});
  // Each element must differ from the value by less than the tolerance. Here |1.25 - 1| = 0.25
  // passes 0.3 but not 0.25.
  EXPECT_TRUE(f.isEqual(1.0f, 0.3f));
  EXPECT_FALSE(f.isEqual(1.0f, 0.25f));  // a difference equal to the tolerance fails
  EXPECT_FALSE(Row({2, 2}).isEqual(2.0f, 0.0f));  // a tolerance of 0 never holds
  EXPECT_TRUE(Row({2, 2}).isEqual(2.0f, 0.5f));
  // A NaN difference is never less than the tolerance, so even 1e30 fails.
  EXPECT_FALSE(Row({kNaN}).isEqual(0.0f, 1e30f));
  // The value form rejects an empty field.
  EXPECT_EQ(ThrownText([] { iRealField().isEqual(0.0f, 1.0f); }),
            Err("iRealField::isEqual", "nv nh must be > 0"));
}

TEST(FieldOpsCompareTest, EqualFields) {
  const iRealField a = Row({1, 2, 3});
  EXPECT_TRUE(a.isEqual(Row({1.01f, 2, 2.99f}), 0.1f));
  EXPECT_FALSE(a.isEqual(Row({1, 2, 3}), 0.0f));
  EXPECT_FALSE(a.isEqual(Row({1, 2, 3.5f}), 0.5f));  // strict
  // Two empty fields compare equal without an error, unlike the value form above.
  EXPECT_TRUE(iRealField().isEqual(iRealField(), 0.0f));
  EXPECT_EQ(ThrownText([&] { a.isEqual(Row({1, 2}), 1.0f); }),
            Err("iRealField:: isEqual", "Dimensions of arrays differ"));
}

TEST(FieldOpsCompareTest, EqualityMask) {
  const iRealField a = Row({1, 2, 3, 4});
  iUcharField s(1, 4, static_cast<unsigned char>(9));
  // The mask form writes 1 where |a - b| < 0.1 and 0 elsewhere, replacing the 9s. It returns the
  // number of matches, here 2. The elements 1 and 3 match (|3 - 3.05| = 0.05), while 2 and 4 do
  // not.
  EXPECT_EQ(a.isEqual(Row({1, 2.5f, 3.05f, 8}), s, 0.1f), 2);
  EXPECT_EQ(Elements(s), (std::vector<int>{1, 0, 1, 0}));

  iUcharField empty;
  EXPECT_EQ(iRealField().isEqual(iRealField(), empty, 1.0f), 0);

  iUcharField wrongMask(2, 2, iClear::Yes);
  // Operand shapes are checked before the mask's. The first call has both wrong and reports the
  // operands, while the second has only the mask wrong.
  EXPECT_EQ(ThrownText([&] { a.isEqual(Row({1, 2}), wrongMask, 1.0f); }),
            Err("iRealField:: isEqual", "Dimensions of arrays differ: (1,4)!=(1,2)"));
  EXPECT_EQ(ThrownText([&] { a.isEqual(a, wrongMask, 1.0f); }),
            Err("iRealField:: isEqual", "Dimensions of this and SEqual differ: (1,4)!=(2,2)"));
}

TEST(FieldOpsCompareTest, SymmetricAndOdd) {
  struct Case {
    const char* mask;
    bool expected;
  };
  // Every case expects an odd number of rows and a field that reads the same mirrored left to
  // right and top to bottom. An even column count is accepted.
  const Case cases[] = {
      {"1,2,1;2,4,2;1,2,1", true},
      {"1,1", true},  // one row is odd; the columns are not tested
      {"5", true},
      {"1;2;1", true},
      {"1,1;1,1", false},  // two rows
      {"1;1", false},
      {"1,2,3;2,4,2;1,2,1", false},
      {"1,2,1;2,4,2;1,2,2", false},
      {"1,2,1;3,4,3;1,2,1", true},
      {"1,2,1;3,4,3;2,2,2", false},
  };
  for (const Case& c : cases) EXPECT_EQ(iRealField(c.mask).isSymmetricAndOdd(), c.expected) << c.mask;
  EXPECT_FALSE(Row({kNaN}).isSymmetricAndOdd());  // compared exactly, NaN equals nothing
  EXPECT_EQ(ThrownText([] { iRealField().isSymmetricAndOdd(); }),
            Err("iRealField::isSymmetricAndOdd", "nv nh must be > 0"));
}

// ---------------------------------------------------------------- matrices

TEST(FieldOpsMatrixTest, Transpose) {
  iRealField f = Grid(2, 3);
  // Transpose swaps the sizes and reorders storage, so row v of the result is column v of the
  // source. Grid(2, 3) rows {0,1,2} and {10,11,12} become {0,10}, {1,11} and {2,12}.
  f.Transpose();
  EXPECT_EQ(f.Getnv(), 3);
  EXPECT_EQ(f.Getnh(), 2);
  EXPECT_EQ(Elements(f), (std::vector<RealDat>{0, 10, 1, 11, 2, 12}));
  // The row table is rebuilt for the new width, with each row starting 2 elements after the one
  // before.
  for (long v = 1; v < 3; ++v) EXPECT_EQ(f.Rows()[v], f.Rows()[0] + 2 * v);
  iRealField empty(0, 4, iClear::Yes);
  // An empty field still swaps its sizes: 0x4 becomes 4x0.
  empty.Transpose();
  EXPECT_EQ(empty.Getnv(), 4);
  EXPECT_EQ(empty.Getnh(), 0);
}

TEST(FieldOpsMatrixTest, MatMulEqual) {
  iRealField m("1,2,3;4,5,6;7,8,9");
  // The field becomes this times the factor and takes the factor's column count. Each row of 1..9
  // times (1,0,-1) is its first element minus its last, -2.
  m.MatMulEqual(iRealField("1;0;-1"));
  EXPECT_EQ(m.Getnv(), 3);
  EXPECT_EQ(m.Getnh(), 1);
  EXPECT_EQ(Elements(m), (std::vector<RealDat>{-2, -2, -2}));

  iRealField s("1,1;0,1");
  s.MatMulEqual(s);  // the factor is the field itself
  // (1,1;0,1) times itself gives (1,2;0,1), so the factor's elements must be read before the
  // result replaces them.
  EXPECT_EQ(Elements(s), (std::vector<RealDat>{1, 2, 0, 1}));

  // Products are summed in double: 2^24 + 1 + 1 is exact, a float sum would stay 2^24.
  iRealField r = Row({16777216.0f, 1, 1});
  r.MatMulEqual(iRealField("1;1;1"));
  EXPECT_EQ(r.GetElement(0, 0), 16777218.0f);

  iRealField a(2, 3, iClear::Yes);
  // A 2x3 field times a 2x3 factor fails because 3 columns meet 2 rows. The next check shows the
  // field keeps its shape.
  EXPECT_EQ(ThrownText([&] { a.MatMulEqual(iRealField(2, 3, iClear::Yes)); }),
            Err("iRealField::MatMulEqual", " matrix multiplication not possible!"));
  EXPECT_EQ(a.Getnh(), 3);
}

TEST(FieldOpsMatrixTest, ProductLeavesOperands) {
  const iRealField a("1,2;3,4");
  const iRealField b("0,1;1,0");
  const iRealField c = a * b;
  // b swaps the columns of a, so a*b is {2,1,4,3}. Both operands stay as they were.
  EXPECT_EQ(Elements(c), (std::vector<RealDat>{2, 1, 4, 3}));
  EXPECT_EQ(Elements(a), (std::vector<RealDat>{1, 2, 3, 4}));
  const iRealField id("1,0,0;0,1,0;0,0,1");
  const iRealField m("2,0,5;0,3,7;0,0,1");
  EXPECT_EQ(Elements(id * m), Elements(m));
  // operator* reports a failure under the MatMulEqual place. Here 2x2 times 3x3 does not fit.
  EXPECT_EQ(ThrownText([&] { a * id; }),
            Err("iRealField::MatMulEqual", " matrix multiplication not possible!"));
}

// ---------------------------------------------------------------- blocks

TEST(FieldOpsBlockTest, GetBlockInside) {
  const iRealField f = Grid(4, 5);
  iRealField block(2, 3, RealDat(-1));
  // GetBlock fills block from (1, 2) with 12,13,14 and 22,23,24. It returns true because the block
  // lies wholly inside.
  EXPECT_TRUE(f.GetBlock(block, 1, 2));
  EXPECT_EQ(Elements(block), (std::vector<RealDat>{12, 13, 14, 22, 23, 24}));
  EXPECT_TRUE(f.GetBlock(block, 2, 2));  // touches both far edges
  EXPECT_EQ(Elements(block), (std::vector<RealDat>{22, 23, 24, 32, 33, 34}));
}

TEST(FieldOpsBlockTest, GetBlockOverCornerReadsZeroOutside) {
  const iRealField f = Grid(4, 5);
  iRealField block(3, 3, RealDat(-1));
  // From (3, 4) in a 4x5 field only element 34 is inside. Every outside position reads 0,
  // replacing the -1 fill, and false reports the overhang.
  EXPECT_FALSE(f.GetBlock(block, 3, 4));
  EXPECT_EQ(Elements(block), (std::vector<RealDat>{34, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(f.GetBlock(block, 0, 3));
  EXPECT_EQ(Elements(block), (std::vector<RealDat>{3, 4, 0, 13, 14, 0, 23, 24, 0}));
}

TEST(FieldOpsBlockTest, BlockPositionChecks) {
  iRealField f = Grid(4, 5);
  iRealField block(2, 2, iClear::Yes);
  // Each position is out by one on one side. Row 4 or column 5 fails as a starting corner, while
  // (3, 4) above was allowed.
  const long positions[][2] = {{-1, 0}, {4, 0}, {0, -1}, {0, 5}};
  for (const auto& p : positions) {
    const std::string message = "Position (" + std::to_string(p[0]) + "," + std::to_string(p[1]) +
                                ") out of range (nv,nh)=(4,5)";
    EXPECT_EQ(ThrownText([&] { f.GetBlock(block, p[0], p[1]); }), Err("iRealField::GetBlock", message));
    EXPECT_EQ(ThrownText([&] { f.PutBlock(block, p[0], p[1]); }), Err("iRealField::PutBlock", message));
  }
  // The failed PutBlock calls left f unchanged.
  EXPECT_EQ(Elements(f), Elements(Grid(4, 5)));
}

TEST(FieldOpsBlockTest, PutBlockClipsAtBottomAndRight) {
  iRealField f(3, 4, iClear::Yes);
  const iRealField block("1,2;3,4");
  EXPECT_TRUE(f.PutBlock(block, 1, 1));
  EXPECT_EQ(Elements(f), (std::vector<RealDat>{0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0}));
  f = RealDat(0);
  // At (2, 3) only the block's top-left 1 lands. The rest lies past the bottom and right edges and
  // is dropped, and false reports this.
  EXPECT_FALSE(f.PutBlock(block, 2, 3));
  EXPECT_EQ(Elements(f), (std::vector<RealDat>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_TRUE(f.PutBlock(iRealField(), 0, 0));  // an empty block always fits
}

TEST(FieldOpsBlockTest, CopyBlockBetweenFields) {
  struct Case {
    long vFrom, hFrom, nRows, nCols, vTo, hTo;
    bool whole;
  };
  // whole is the expected return: true only when the full nRows x nCols rectangle exists in the
  // source at (vFrom, hFrom) and fits in the destination at (vTo, hTo).
  const Case cases[] = {
      {0, 0, 2, 2, 0, 0, true},    {1, 2, 2, 3, 0, 1, true},   {2, 3, 5, 5, 0, 0, false},  // cut to the source
      {0, 0, 5, 5, 2, 3, false},  // cut to the destination
      {3, 4, 1, 1, 2, 2, true},
  };
  const iRealField src = Grid(4, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.vFrom) + "," + std::to_string(c.hFrom) + " -> " + std::to_string(c.vTo) + "," +
                 std::to_string(c.hTo));
    iRealField dst(3, 4, RealDat(-1));
    EXPECT_EQ(dst.CopyBlock(src, c.vFrom, c.hFrom, c.nRows, c.nCols, c.vTo, c.hTo), c.whole);
    for (long v = 0; v < 3; ++v)
      for (long h = 0; h < 4; ++h) {
        // i and j are offsets inside the copied rectangle. An element was copied only if its
        // offset is within the requested size and the source position exists; otherwise it keeps
        // -1.
        const long i = v - c.vTo;
        const long j = h - c.hTo;
        const bool inside = i >= 0 && j >= 0 && i < c.nRows && j < c.nCols && c.vFrom + i < 4 && c.hFrom + j < 5;
        EXPECT_EQ(dst.GetElement(v, h), inside ? src.GetElement(c.vFrom + i, c.hFrom + j) : -1.0f)
            << "at " << v << "," << h;
      }
  }
  iRealField same(4, 5, iClear::Yes);
  EXPECT_TRUE(same.CopyBlock(src, 1, 1, 2, 2));  // the five-argument form copies in place
  EXPECT_EQ(same.GetElement(1, 1), 11.0f);
  EXPECT_EQ(same.GetElement(2, 2), 22.0f);
  // Elements outside the 2x2 rectangle at (1, 1) stay 0.
  EXPECT_EQ(same.GetElement(0, 0), 0.0f);
  EXPECT_EQ(same.GetElement(3, 3), 0.0f);
}

TEST(FieldOpsBlockTest, CopyBlockChecksInOrder) {
  struct Case {
    long vFrom, hFrom, nRows, nCols, vTo, hTo;
    const char* message;
  };
  // Checks run in a fixed order: both sizes positive, then the destination position, then the
  // source position. The first rule that fails names the error, and both field types give the same
  // messages.
  const Case cases[] = {
      {0, 0, 2, 0, 0, 0, "Block sizes must be >0"},
      {0, 0, 0, 2, 0, 0, "Block sizes must be >0"},
      {-1, 9, 0, 1, -1, 9, "Block sizes must be >0"},  // sizes before positions
      {0, 0, 1, 1, 3, 0, "To-position out of range"},
      {0, 0, 1, 1, 0, -1, "To-position out of range"},
      {9, 9, 1, 1, 0, 4, "To-position out of range"},  // destination before source
      {4, 0, 1, 1, 0, 0, "From-position out of range"},
      {0, -1, 1, 1, 0, 0, "From-position out of range"},
  };
  const iRealField src = Grid(4, 5);
  iRealField dst(3, 4, iClear::Yes);
  iUcharField usrc(4, 5, iClear::Yes);
  iUcharField udst(3, 4, iClear::Yes);
  for (const Case& c : cases) {
    EXPECT_EQ(ThrownText([&] { dst.CopyBlock(src, c.vFrom, c.hFrom, c.nRows, c.nCols, c.vTo, c.hTo); }),
              Err("iRealField::CopyBlock", c.message));
    EXPECT_EQ(ThrownText([&] { udst.CopyBlock(usrc, c.vFrom, c.hFrom, c.nRows, c.nCols, c.vTo, c.hTo); }),
              Err("iUcharField::CopyBlock", c.message));
  }
  // The five-argument form runs the same size check.
  EXPECT_EQ(ThrownText([&] { dst.CopyBlock(src, 0, 0, 2, 0); }),
            Err("iRealField::CopyBlock", "Block sizes must be >0"));
}

TEST(FieldOpsBlockTest, CopyBlockWithinOneFieldActsAsFromSnapshot) {
  struct Case {
    long vFrom, hFrom, vTo, hTo;
  };
  // Overlapping moves in every direction.
  const Case cases[] = {{0, 0, 1, 1}, {1, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}};
  for (const Case& c : cases) {
    iRealField f = Grid(5, 6);
    const iRealField snapshot = Grid(5, 6);
    iRealField expected = Grid(5, 6);
    // The expected result copies from a separate snapshot, so any overlap effect in the self-copy
    // shows up as a difference. The 3x4 block moves by one row, one column, or both.
    EXPECT_TRUE(expected.CopyBlock(snapshot, c.vFrom, c.hFrom, 3, 4, c.vTo, c.hTo));
    // f is source and destination at once.
    EXPECT_TRUE(f.CopyBlock(f, c.vFrom, c.hFrom, 3, 4, c.vTo, c.hTo));
    EXPECT_EQ(Elements(f), Elements(expected)) << c.vFrom << "," << c.hFrom << " -> " << c.vTo << "," << c.hTo;
  }
}

TEST(FieldOpsBlockTest, SetSubField) {
  iRealField f = Grid(3, 8);
  f.SetSubField(1, 1, 2, 6, 0.0f);  // a zero fill of six or more columns
  f.SetSubField(0, 6, 2, 2, 7.5f);
  // Elements outside both rectangles keep their Grid value, for example (0, 1) = 1 and (2, 7) =
  // 27.
  EXPECT_EQ(f.GetElement(0, 0), 0.0f);
  EXPECT_EQ(f.GetElement(0, 1), 1.0f);
  EXPECT_EQ(f.GetElement(1, 0), 10.0f);
  EXPECT_EQ(f.GetElement(1, 1), 0.0f);
  EXPECT_EQ(f.GetElement(2, 5), 0.0f);
  EXPECT_EQ(f.GetElement(0, 6), 7.5f);
  EXPECT_EQ(f.GetElement(1, 7), 7.5f);
  EXPECT_EQ(f.GetElement(2, 7), 27.0f);
  EXPECT_EQ(f.GetElement(2, 6), 0.0f);
  f.SetSubField(3, 8, 0, 0, 1.0f);  // an empty rectangle at the far corner is accepted
  f.SetSubField(0, 0, 3, 8, 2.0f);
  EXPECT_EQ(Elements(f), std::vector<RealDat>(24, 2.0f));
}

TEST(FieldOpsBlockTest, SetSubFieldChecksInOrder) {
  const long big = std::numeric_limits<long>::max();
  struct Case {
    long v, h, nRows, nCols;
    const char* message;
  };
  // The corner check rejects only negative coordinates. A corner past the end shows up in the size
  // bound instead, so (4, 0) with no size fails there, while (3, 8) above passes because 3 + 0
  // does not exceed 3 rows.
  const Case cases[] = {
      {-1, 0, 1, 1, "up/left corner out of field"},
      {0, -1, -1, 1, "up/left corner out of field"},
      {0, 0, -1, 1, "size must be >= 0"},
      {9, 9, 1, -1, "size must be >= 0"},
      {0, 0, 4, 1, "size out of range"},
      {1, 2, 1, 7, "size out of range"},
      {4, 0, 0, 0, "size out of range"},
      {1, 1, big, big, "size out of range"},  // no overflow in the bound
  };
  iRealField f = Grid(3, 8);
  iUcharField u(3, 8, iClear::Yes);
  for (const Case& c : cases) {
    EXPECT_EQ(ThrownText([&] { f.SetSubField(c.v, c.h, c.nRows, c.nCols, 1.0f); }),
              Err("iRealField::SetSubField", c.message));
    EXPECT_EQ(ThrownText([&] { u.SetSubField(c.v, c.h, c.nRows, c.nCols, 1); }),
              Err("iUcharField::SetSubField", c.message));
  }
  // None of the failing calls wrote anything.
  EXPECT_EQ(Elements(f), Elements(Grid(3, 8)));
}

// ---------------------------------------------------------------- byte masks

TEST(FieldOpsMaskTest, NotSumAnd) {
  // Sum adds the byte values, 0+1+2 = 3. Not maps 0 to 1 and every nonzero byte to 0.
  iUcharField m = ByteField(1, 3, {0, 1, 2});
  EXPECT_EQ(m.Sum(), 3);
  m.Not();
  EXPECT_EQ(Elements(m), (std::vector<int>{1, 0, 0}));
  iUcharField a = ByteField(2, 2, {0, 1, 2, 255});
  // And is logical, not bitwise: the result is 1 only where both bytes are nonzero. So 2 with 7
  // and 255 with 1 both give 1.
  a.And(ByteField(2, 2, {3, 0, 7, 1}));
  EXPECT_EQ(Elements(a), (std::vector<int>{0, 0, 1, 1}));
  // Four 255s sum to 1020, so the sum is wider than a byte.
  EXPECT_EQ(ByteField(2, 2, {255, 255, 255, 255}).Sum(), 1020);
  EXPECT_EQ(iUcharField().Sum(), 0);
  EXPECT_EQ(ThrownText([&] { a.And(ByteField(1, 4, {1, 1, 1, 1})); }),
            Err("iUcharField::And", "Dimensions of arrays differ"));
}

// Not works on eight bytes at a time: every byte value at every place of a group, and fields
// whose size leaves a tail.
TEST(FieldOpsMaskTest, NotEveryByteAtEveryPlace) {
  for (const long cols : {1L, 7L, 8L, 9L, 31L, 256L, 259L}) {
    iUcharField m(2, cols, iClear::Yes);
    std::vector<int> expected;
    for (long i = 0; i < m.Getnv(); ++i) {
      for (long j = 0; j < cols; ++j) {
        // Multiplying by 37, which is odd and so coprime to 256, gives a different byte for each
        // of 256 consecutive indices. With 256 columns and more, every byte value appears.
        const int value = static_cast<int>((i * cols + j) * 37 % 256);
        m.Rows()[i][j] = static_cast<unsigned char>(value);
        expected.push_back(value == 0 ? 1 : 0);
      }
    }
    m.Not();
    EXPECT_EQ(Elements(m), expected) << cols << " columns";
  }
  // One row holding bytes 0 to 255 in order checks each value again at a known place.
  iUcharField all(1, 256, iClear::Yes);
  for (long j = 0; j < 256; ++j) all.Rows()[0][j] = static_cast<unsigned char>(j);
  all.Not();
  for (long j = 0; j < 256; ++j) EXPECT_EQ(all.Rows()[0][j], j == 0 ? 1 : 0) << "byte " << j;
}

TEST(FieldOpsMaskTest, FullAndEmpty) {
  // isFull means no zero byte and isEmpty means every byte is zero. Both reject a field with a
  // zero dimension.
  EXPECT_TRUE(ByteField(1, 3, {1, 2, 255}).isFull());
  EXPECT_FALSE(ByteField(1, 3, {1, 0, 1}).isFull());
  EXPECT_TRUE(ByteField(1, 3, {0, 0, 0}).isEmpty());
  EXPECT_FALSE(ByteField(1, 3, {0, 0, 2}).isEmpty());
  EXPECT_EQ(ThrownText([] { iUcharField().isFull(); }), Err("iUcharField::isFull", "nv,nh must be > 0"));
  EXPECT_EQ(ThrownText([] { iUcharField(2, 0, iClear::Yes).isEmpty(); }),
            Err("iUcharField::isEmpty", "nv,nh must be > 0"));
}

TEST(FieldOpsMaskTest, Blocks) {
  iUcharField m(3, 4, iClear::Yes);
  // PutBlock at (2, 3) keeps only the part inside, byte 1 at the corner, and returns false.
  EXPECT_FALSE(m.PutBlock(ByteField(2, 2, {1, 2, 3, 4}), 2, 3));
  EXPECT_EQ(m.GetElement(2, 3), 1);
  EXPECT_EQ(m.Sum(), 1);
  EXPECT_TRUE(m.PutBlock(ByteField(2, 2, {1, 2, 3, 4}), 0, 0));
  EXPECT_EQ(Elements(m), (std::vector<int>{1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 1}));
  const iUcharField one(1, 1, static_cast<unsigned char>(1));
  // Unlike iRealField, the byte field reports a position failure without coordinates.
  for (long v : {-1L, 3L})
    EXPECT_EQ(ThrownText([&] { m.PutBlock(one, v, 0); }),
              Err("iUcharField::PutBlock", "Position out of range"));
  for (long h : {-1L, 4L})
    EXPECT_EQ(ThrownText([&] { m.PutBlock(one, 0, h); }),
              Err("iUcharField::PutBlock", "Position out of range"));

  iUcharField dst(3, 4, iClear::Yes);
  // Of the 3x3 block, only 2x2 fits at (1, 2) in the 3x4 destination, so the call returns false.
  // The top-left 1,2;3,4 of m lands in rows 1-2, columns 2-3.
  EXPECT_FALSE(dst.CopyBlock(m, 0, 0, 3, 3, 1, 2));
  EXPECT_EQ(Elements(dst), (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4}));
  // Five arguments copy one element to the same place, (2, 3).
  EXPECT_TRUE(dst.CopyBlock(m, 2, 3, 1, 1));
  EXPECT_EQ(dst.GetElement(2, 3), 1);

  // Filling the whole field with 1 makes it full, and filling it with 0 makes it empty.
  dst.SetSubField(0, 0, 3, 4, 1);
  EXPECT_TRUE(dst.isFull());
  dst.SetSubField(0, 0, 3, 4, 0);
  EXPECT_TRUE(dst.isEmpty());
}

}  // namespace
