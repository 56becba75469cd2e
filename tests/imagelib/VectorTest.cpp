/*
 * Checks the real, integer and byte vector classes: construction and sizing, copies and
 * assignment, storage reuse, parsing from text, arithmetic and symmetry, border changes, tent
 * masks, histograms and their main peak, rank selection and the median. Vectors are built element
 * by element through MakeR, MakeI and MakeUC and read back whole through Values, so each result is
 * compared in one expectation. Refusals are caught by ThrownText and compared with Err built from
 * the reporting place and message, and most refusal cases then check that the vector or outputs
 * were left as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "TestSupport.h"
#include "iVectorI.h"
#include "iVectorR.h"
#include "iVectorUC.h"

namespace {

using testsupport::Err;
using testsupport::ThrownText;

// The vector is created uncleared and then every element is set, so no element keeps stale
// contents; the same pattern is used for the integer and byte helpers.
iVectorR MakeR(const std::vector<RealDat>& values) {
  iVectorR v(static_cast<long>(values.size()), iClear::No);
  for (size_t i = 0; i < values.size(); ++i) v.SetElement(static_cast<long>(i), values[i]);
  return v;
}

iVectorI MakeI(const std::vector<long>& values) {
  iVectorI v(static_cast<long>(values.size()), iClear::No);
  for (size_t i = 0; i < values.size(); ++i) v.SetElement(static_cast<long>(i), values[i]);
  return v;
}

iVectorUC MakeUC(const std::vector<unsigned char>& values) {
  iVectorUC v(static_cast<long>(values.size()), iClear::No);
  for (size_t i = 0; i < values.size(); ++i) v.SetElement(static_cast<long>(i), values[i]);
  return v;
}

// The element type is taken from Data()'s pointer type with const removed, so one template serves
// RealDat, int32_t and unsigned char vectors.
template <class V>
auto Values(const V& v) {
  using T = std::remove_const_t<std::remove_pointer_t<decltype(v.Data())>>;
  return std::vector<T>(v.Data(), v.Data() + v.GetLength());
}

}  // namespace

// ---------------------------------------------------------------- construction and access

TEST(VectorConstruction, EmptyVectorsStillHoldAnArray) {
  // Even at length 0 each vector hands out a non-null array, whether default-constructed or built
  // with length 0.
  iVectorR r;
  iVectorI i;
  iVectorUC uc;
  EXPECT_EQ(r.GetLength(), 0);
  EXPECT_EQ(i.GetLength(), 0);
  EXPECT_EQ(uc.GetLength(), 0);
  EXPECT_NE(r.Data(), nullptr);
  EXPECT_NE(i.Data(), nullptr);
  EXPECT_NE(uc.Data(), nullptr);
  EXPECT_NE(iVectorR(0, iClear::Yes).Data(), nullptr);
}

TEST(VectorConstruction, ClearAndValueConstructors) {
  EXPECT_EQ(Values(iVectorR(3, iClear::Yes)), (std::vector<RealDat>{0, 0, 0}));
  EXPECT_EQ(Values(iVectorR(3, 1.5f)), (std::vector<RealDat>{1.5f, 1.5f, 1.5f}));
  EXPECT_EQ(Values(iVectorR(2, 0.0)), (std::vector<RealDat>{0, 0}));
  EXPECT_EQ(Values(iVectorI(3, iClear::Yes)), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(Values(iVectorI(2, -7L)), (std::vector<int32_t>{-7, -7}));
  EXPECT_EQ(Values(iVectorUC(4, iClear::Yes)), (std::vector<unsigned char>{0, 0, 0, 0}));
  EXPECT_EQ(Values(iVectorUC(3, 7)), (std::vector<unsigned char>{7, 7, 7}));
}

// Negative lengths are refused with a size message by both constructor forms, while lengths too
// large to allocate report an allocation error; Resize reports an allocation error for negative
// lengths too.
TEST(VectorConstruction, NegativeOrImpossibleSizesFail) {
  struct Case {
    std::function<void()> action;
    const char* where;
    const char* message;
  };
  const Case cases[] = {
      {[] { iVectorR v(-1, iClear::Yes); }, "iVectorR::constructor", "Size of vector must be >= 0"},
      {[] { iVectorR v(-1, 2.0f); }, "iVectorR::constructor", "Size of vector must be >= 0"},
      {[] { iVectorI v(-1, iClear::No); }, "iVectorI::constructor", "Size of vector must be >= 0"},
      {[] { iVectorI v(-3, 1L); }, "iVectorI::constructor", "Size of vector must be >= 0"},
      {[] { iVectorUC v(-1, iClear::Yes); }, "iVectorUC::constructor", "Size of vector must be >= 0"},
      {[] { iVectorUC v(-2, 4); }, "iVectorUC::constructor", "Size of vector must be >= 0"},
      {[] { iVectorR v(LONG_MAX, iClear::Yes); }, "iVectorR::constructor", "Allocation error"},
      {[] { iVectorI v(LONG_MAX / 2, iClear::No); }, "iVectorI::constructor", "Allocation error"},
      {[] { iVectorUC v(LONG_MAX, 1); }, "iVectorUC::constructor", "Allocation error"},
      {[] { iVectorR v; v.Resize(-1); }, "iVectorR::Resize", "Allocation error"},
      {[] { iVectorI v; v.Resize(LONG_MAX); }, "iVectorI::Resize", "Allocation error"},
      {[] { iVectorUC v; v.Resize(-5); }, "iVectorUC::Resize", "Allocation error"},
  };
  for (const Case& c : cases) EXPECT_EQ(ThrownText(c.action), Err(c.where, c.message));
}

TEST(VectorConstruction, CopiesAreIndependent) {
  iVectorR r = MakeR({1, 2, 3});
  iVectorR rc(r);
  rc.SetElement(0, 9);
  EXPECT_EQ(Values(r), (std::vector<RealDat>{1, 2, 3}));
  EXPECT_EQ(Values(rc), (std::vector<RealDat>{9, 2, 3}));

  iVectorI i = MakeI({4, 5});
  iVectorI ic(i);
  ic.SetElement(1, 0);
  EXPECT_EQ(Values(i), (std::vector<int32_t>{4, 5}));

  iVectorUC uc = MakeUC({1, 2});
  iVectorUC ucc(uc);
  ucc.SetElement(0, 0);
  EXPECT_EQ(Values(uc), (std::vector<unsigned char>{1, 2}));
}

// Assigning a vector of equal length copies into the existing array, so Data() keeps its address;
// a different length replaces the contents, and self-assignment keeps both address and values.
TEST(VectorConstruction, AssignmentKeepsStorageOnlyForEqualLength) {
  iVectorR a = MakeR({1, 2, 3});
  iVectorR same = MakeR({7, 8, 9});
  const RealDat* before = a.Data();
  a = same;
  EXPECT_EQ(a.Data(), before);
  EXPECT_EQ(Values(a), (std::vector<RealDat>{7, 8, 9}));

  a = MakeR({5});
  EXPECT_EQ(Values(a), (std::vector<RealDat>{5}));

  const RealDat* self = a.Data();
  a = *&a;
  EXPECT_EQ(a.Data(), self);
  EXPECT_EQ(Values(a), (std::vector<RealDat>{5}));

  iVectorUC u = MakeUC({1, 2});
  u = MakeUC({3, 4, 5});
  EXPECT_EQ(Values(u), (std::vector<unsigned char>{3, 4, 5}));
  u = *&u;
  EXPECT_EQ(Values(u), (std::vector<unsigned char>{3, 4, 5}));

  iVectorI i = MakeI({1});
  i = MakeI({6, 7});
  EXPECT_EQ(Values(i), (std::vector<int32_t>{6, 7}));
}

TEST(VectorConstruction, AssignValueFillsEveryElement) {
  iVectorR r = MakeR({1, 2});
  r = 3.0f;
  EXPECT_EQ(Values(r), (std::vector<RealDat>{3, 3}));
  r = 0.0f;
  EXPECT_EQ(Values(r), (std::vector<RealDat>{0, 0}));
  iVectorI i = MakeI({1, 2});
  i = 4L;
  EXPECT_EQ(Values(i), (std::vector<int32_t>{4, 4}));
  iVectorUC u = MakeUC({1, 2});
  u = static_cast<unsigned char>(0);
  EXPECT_EQ(Values(u), (std::vector<unsigned char>{0, 0}));
}

// Resize to the current length keeps the array and its values; Resize to 0 still leaves a non-null
// array.
TEST(VectorConstruction, ResizeRenewsStorageOnlyWhenTheLengthChanges) {
  iVectorR r = MakeR({1, 2, 3});
  const RealDat* before = r.Data();
  r.Resize(3);
  EXPECT_EQ(r.Data(), before);
  EXPECT_EQ(Values(r), (std::vector<RealDat>{1, 2, 3}));
  r.Resize(5);
  EXPECT_EQ(r.GetLength(), 5);
  r.Resize(0);
  EXPECT_EQ(r.GetLength(), 0);
  EXPECT_NE(r.Data(), nullptr);

  iVectorI i;
  i.Resize(4);
  EXPECT_EQ(i.GetLength(), 4);
  iVectorUC u;
  u.Resize(2);
  EXPECT_EQ(u.GetLength(), 2);
}

// SetData makes the vector use the given array directly, as Data() returns the same pointer; the
// test never deletes fresh or bytes, leaving them with the vectors.
TEST(VectorConstruction, SetDataAdoptsTheArray) {
  iVectorR r = MakeR({1});
  RealDat* fresh = new RealDat[3]{4, 5, 6};
  r.SetData(3, fresh);
  EXPECT_EQ(r.Data(), fresh);
  EXPECT_EQ(Values(r), (std::vector<RealDat>{4, 5, 6}));

  iVectorUC u;
  unsigned char* bytes = new unsigned char[2]{8, 9};
  u.SetData(2, bytes);
  EXPECT_EQ(Values(u), (std::vector<unsigned char>{8, 9}));

  // Adopting no array would leave the vector without storage.
  EXPECT_EQ(ThrownText([&] { r.SetData(2, nullptr); }), Err("iVectorR::SetData", "Invalid data"));
  // A negative length is refused even with a valid array, and r still holds 4, 5, 6 after the
  // refused call.
  EXPECT_EQ(ThrownText([&] { u.SetData(-1, u.Data()); }), Err("iVectorUC::SetData", "Invalid data"));
  EXPECT_EQ(Values(r), (std::vector<RealDat>{4, 5, 6}));
}

// Indices below 0 or at or past the length are refused; only the integer GetElement adds the index
// and length to the message, as in 3 of 3.
TEST(VectorConstruction, IndexOutOfRangeFails) {
  iVectorR r = MakeR({1, 2, 3});
  iVectorI i = MakeI({1, 2, 3});
  iVectorUC u = MakeUC({1, 2, 3});
  struct Case {
    std::function<void()> action;
    const char* where;
    const char* message;
  };
  const Case cases[] = {
      {[&] { r.GetElement(-1); }, "iVectorR::GetElement", "i out of Range"},
      {[&] { r.GetElement(3); }, "iVectorR::GetElement", "i out of Range"},
      {[&] { r.SetElement(3, 0); }, "iVectorR::SetElement", "i out of Range"},
      {[&] { i.GetElement(3); }, "iVectorI::GetElement", "i out of Range: 3 of 3"},
      {[&] { i.GetElement(-1); }, "iVectorI::GetElement", "i out of Range: -1 of 3"},
      {[&] { i.SetElement(-1, 0); }, "iVectorI::SetElement", "i out of Range"},
      {[&] { u.GetElement(LONG_MAX); }, "iVectorUC::GetElement", "i out of Range"},
      {[&] { u.SetElement(3, 0); }, "iVectorUC::SetElement", "i out of Range"},
      {[] { iVectorR().GetElement(0); }, "iVectorR::GetElement", "i out of Range"},
  };
  for (const Case& c : cases) EXPECT_EQ(ThrownText(c.action), Err(c.where, c.message));
  EXPECT_EQ(r.GetElement(2), 3);
  EXPECT_EQ(i.GetElement(0), 1);
  EXPECT_EQ(u.GetElement(1), 2);
}

TEST(VectorConstruction, FilterLengthsFitBytes) {
  iVectorUC lengths(4, iClear::Yes);
  const unsigned char wanted[] = {80, 1, 40, 15};
  for (long k = 0; k < 4; ++k) lengths.SetElement(k, wanted[k]);
  for (long k = 0; k < 4; ++k) EXPECT_EQ(lengths.GetElement(k), wanted[k]);
}

// ---------------------------------------------------------------- text constructor

TEST(VectorText, ParsesCommaSeparatedNumbers) {
  // Traced cases: signs, leading spaces and a bare fraction are accepted; text after a number up
  // to the next comma is skipped, so 1 2, 3 gives 1 and 3; an empty field, a trailing comma and
  // the unparsable --4 each give 0.
  struct Case {
    const char* text;
    std::vector<RealDat> values;
  };
  const Case cases[] = {
      {"0.25, 0.5, 0.25", {0.25f, 0.5f, 0.25f}},
      {"5", {5}},
      {"  -1.5 ,+2,  .5", {-1.5f, 2, 0.5f}},
      {"1 2, 3", {1, 3}},  // what follows a number up to its comma is skipped
      {"1,,2", {1, 0, 2}},
      {"1,", {1, 0}},
      {"--4, 3", {0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Values(iVectorR(c.text)), c.values);
  }
}

TEST(VectorText, RefusesCharactersOutsideTheSet) {
  // Each refused string holds a character outside the digits, signs, points, commas and spaces of
  // the accepted cases, or is empty or null.
  const char* refused[] = {"", "1;2", "1, 2; 3", "1e3", "1\t2", "0.5, x", "1,2\n", nullptr};
  for (const char* text : refused) {
    SCOPED_TRACE(text ? text : "(null)");
    EXPECT_EQ(ThrownText([&] { iVectorR v(text); }), Err("iVectorR::constructor", "Invalid input string"));
  }
}

TEST(VectorText, IgnoresTheProcessLocale) {
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
  // The old locale name is copied into a std::string because the pointer setlocale returns may be
  // overwritten by the next setlocale call.
  const std::string old = std::setlocale(LC_NUMERIC, nullptr);
  bool switched = false;
  for (const char* name : names) {
    if (std::setlocale(LC_NUMERIC, name)) {
      switched = true;
      break;
    }
  }
  if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed";
  const std::vector<RealDat> values = Values(iVectorR("0.5, 1.25"));
  // The locale is restored before the expectation so the rest of the test run does not parse with
  // a decimal comma.
  std::setlocale(LC_NUMERIC, old.c_str());
  EXPECT_EQ(values, (std::vector<RealDat>{0.5f, 1.25f}));
}

// ---------------------------------------------------------------- arithmetic and shape

TEST(VectorRArithmetic, ScaleSumMeanShift) {
  // 1, 2, 3 doubled gives 2, 4, 6 and divided by 4 gives 0.5, 1, 1.5, whose sum is 3 and mean 1.
  iVectorR v = MakeR({1, 2, 3});
  v *= 2.0f;
  EXPECT_EQ(Values(v), (std::vector<RealDat>{2, 4, 6}));
  v /= 4.0f;
  EXPECT_EQ(Values(v), (std::vector<RealDat>{0.5f, 1, 1.5f}));
  EXPECT_DOUBLE_EQ(v.Sum(), 3.0);
  EXPECT_DOUBLE_EQ(v.Mean(), 1.0);

  iVectorR nan = MakeR({std::numeric_limits<RealDat>::quiet_NaN(), 1});
  nan *= 0.0f;  // multiplying by zero clears, NaN included
  EXPECT_EQ(Values(nan), (std::vector<RealDat>{0, 0}));

  iVectorR s = MakeR({1, 2, 3});
  // ShiftLeft returns the element dropped from the front and appends its argument at the back; on
  // a one-element vector it swaps that element.
  EXPECT_EQ(s.ShiftLeft(9), 1);
  EXPECT_EQ(Values(s), (std::vector<RealDat>{2, 3, 9}));
  iVectorR one = MakeR({4});
  EXPECT_EQ(one.ShiftLeft(5), 4);
  EXPECT_EQ(Values(one), (std::vector<RealDat>{5}));
}

// Division by zero is refused before any element changes; an empty vector has no sum, mean or
// shift.
TEST(VectorRArithmetic, FailuresLeaveTheVectorUnchanged) {
  iVectorR v = MakeR({1, 2});
  iVectorR empty;
  EXPECT_EQ(ThrownText([&] { v /= 0.0f; }), Err("iVectorR::operator/=", "Divison by zero"));
  EXPECT_EQ(Values(v), (std::vector<RealDat>{1, 2}));
  EXPECT_EQ(ThrownText([&] { empty.Sum(); }), Err("iVectorR::Sum", "Vector has length 0"));
  EXPECT_EQ(ThrownText([&] { empty.Mean(); }), Err("iVectorR::Mean", "Vector has length 0"));
  EXPECT_EQ(ThrownText([&] { empty.ShiftLeft(1); }), Err("iVectorR::ShiftLeft", "Length of vector is zero"));
}

TEST(VectorRArithmetic, Symmetry) {
  struct Case {
    std::vector<RealDat> values;
    bool odd;
    bool even;
  };
  const RealDat nan = std::numeric_limits<RealDat>::quiet_NaN();
  // An empty vector counts as even-symmetric but not odd; length 1 counts as odd. The comparison
  // is exact, so 1.0001 breaks symmetry, and NaN never equals itself.
  const Case cases[] = {
      {{}, false, true},
      {{3}, true, false},
      {{1, 2, 1}, true, false},
      {{1, 2, 1.0001f}, false, false},
      {{1, 2, 2, 1}, false, true},
      {{1, 2, 3, 1}, false, false},
      {{nan, 1, nan}, false, false},
  };
  for (const Case& c : cases) {
    const iVectorR v = MakeR(c.values);
    EXPECT_EQ(v.isSymmetricAndOdd(), c.odd) << "length " << c.values.size();
    EXPECT_EQ(v.isSymmetricAndEven(), c.even) << "length " << c.values.size();
  }
}

// ---------------------------------------------------------------- borders

namespace {

// front and back add zero elements when positive and drop elements when negative; the resulting
// length is 3 + front + back, so -1, 2 drops the 1 and appends two zeros, giving 2, 3, 0, 0.
struct BorderCase {
  long front;
  long back;
  std::vector<int> result;
};

// Starting from 1, 2, 3; added elements are zero.
const BorderCase kBorderCases[] = {
    {0, 0, {1, 2, 3}},     {-1, 2, {2, 3, 0, 0}},   {1, -1, {0, 1, 2}},  {2, 0, {0, 0, 1, 2, 3}},
    {0, -1, {1, 2}},       {0, 2, {1, 2, 3, 0, 0}}, {-3, 0, {}},         {-1, -1, {2}},
    {-5, 4, {0, 0}},       {5, -4, {0, 0, 0, 0}},   {0, -3, {}},         {-2, 1, {3, 0}},
};

struct BorderFailure {
  long front;
  long back;
  const char* message;
};

// A negative resulting length, including with LONG_MIN, is refused with a length message; lengths
// too large to allocate report an allocation error.
const BorderFailure kBorderFailures[] = {
    {-2, -2, "length of vector must be >= 0"},
    {0, -4, "length of vector must be >= 0"},
    {LONG_MIN, LONG_MIN, "length of vector must be >= 0"},
    {LONG_MIN, 0, "length of vector must be >= 0"},
    {LONG_MAX, LONG_MAX, "Allocation error"},
    {LONG_MAX, 0, "Allocation error"},
    {0, LONG_MAX / 2, "Allocation error"},
};

}  // namespace

// The real and byte vectors share one table of cases and failures, and each failure must leave 1,
// 2, 3 in place.
TEST(VectorBorders, RealVector) {
  for (const BorderCase& c : kBorderCases) {
    iVectorR v = MakeR({1, 2, 3});
    v.ModifyBorders(c.front, c.back);
    const std::vector<RealDat> expected(c.result.begin(), c.result.end());
    EXPECT_EQ(Values(v), expected) << c.front << ", " << c.back;
  }
  for (const BorderFailure& f : kBorderFailures) {
    iVectorR v = MakeR({1, 2, 3});
    EXPECT_EQ(ThrownText([&] { v.ModifyBorders(f.front, f.back); }),
              Err("iVectorR::ModifyBorders", f.message))
        << f.front << ", " << f.back;
    EXPECT_EQ(Values(v), (std::vector<RealDat>{1, 2, 3}));
  }
}

TEST(VectorBorders, ByteVector) {
  for (const BorderCase& c : kBorderCases) {
    iVectorUC v = MakeUC({1, 2, 3});
    v.ModifyBorders(c.front, c.back);
    const std::vector<unsigned char> expected(c.result.begin(), c.result.end());
    EXPECT_EQ(Values(v), expected) << c.front << ", " << c.back;
  }
  for (const BorderFailure& f : kBorderFailures) {
    iVectorUC v = MakeUC({1, 2, 3});
    EXPECT_EQ(ThrownText([&] { v.ModifyBorders(f.front, f.back); }),
              Err("iVectorUC::ModifyBorders", f.message))
        << f.front << ", " << f.back;
    EXPECT_EQ(Values(v), (std::vector<unsigned char>{1, 2, 3}));
  }
}

// ---------------------------------------------------------------- tent masks

TEST(VectorRange2Mask, TentsSumToOne) {
  // The mask has 2 * ceil(r) + 1 weights normalised to sum 1: for r 1.5 the raw weights 0.2, 0.6,
  // 1, 0.6, 0.2 sum to 2.6 and are divided by it. Zero, negative and NaN radii give the single
  // weight 1.
  struct Case {
    float r;
    bool integerForm;
    std::vector<RealDat> mask;
  };
  const Case cases[] = {
      {1, false, {0.25f, 0.5f, 0.25f}},
      {1, true, {0.25f, 0.5f, 0.25f}},
      {0.5f, false, {0.2f, 0.6f, 0.2f}},
      {0, false, {1}},
      {0, true, {1}},
      {2, true, {1.0f / 9, 2.0f / 9, 1.0f / 3, 2.0f / 9, 1.0f / 9}},
      {1.5f, false, {0.2f / 2.6f, 0.6f / 2.6f, 1 / 2.6f, 0.6f / 2.6f, 0.2f / 2.6f}},
      {-0.5f, false, {1}},
      {-3, false, {1}},
      {-3, true, {1}},
      {std::numeric_limits<float>::quiet_NaN(), false, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "r " << c.r << (c.integerForm ? " (long)" : ""));
    iVectorR v;
    if (c.integerForm) {
      v.Range2Mask(static_cast<long>(c.r));
    } else {
      v.Range2Mask(static_cast<RealDat>(c.r));
    }
    // ASSERT stops the case before indexing c.mask when the lengths differ.
    ASSERT_EQ(v.GetLength(), static_cast<long>(c.mask.size()));
    for (long i = 0; i < v.GetLength(); ++i) EXPECT_NEAR(v.GetElement(i), c.mask[i], 1e-7);
    EXPECT_NEAR(v.Sum(), 1.0, 1e-6);
    EXPECT_TRUE(v.isSymmetricAndOdd());
  }
}

TEST(VectorRange2Mask, KeepsStorageOfTheSameLength) {
  iVectorR v(3, iClear::No);
  const RealDat* before = v.Data();
  v.Range2Mask(1L);
  EXPECT_EQ(v.Data(), before);
  v.Range2Mask(0.3f);  // ceil gives the same half-width
  EXPECT_EQ(v.Data(), before);
}

// Radii too large to allocate, infinity included, are refused and leave v at length 0.
TEST(VectorRange2Mask, ImpossibleRadiusFails) {
  iVectorR v;
  EXPECT_EQ(ThrownText([&] { v.Range2Mask(1e30f); }), Err("iVectorR::Range2Mask", "Allocation error"));
  EXPECT_EQ(ThrownText([&] { v.Range2Mask(std::numeric_limits<RealDat>::infinity()); }),
            Err("iVectorR::Range2Mask", "Allocation error"));
  EXPECT_EQ(ThrownText([&] { v.Range2Mask(LONG_MAX); }), Err("iVectorR::Range2Mask", "Allocation error"));
  EXPECT_EQ(v.GetLength(), 0);
}

// ---------------------------------------------------------------- histograms

TEST(VectorHist, CountsFractionsOfAllElements) {
  // Fractions are of all 5 elements: bin 0 holds 0 and 0.5, giving 0.4; bins 1 and 2 hold one
  // element each, 0.2; the 5 falls outside but still counts in the divisor. Hist returns false
  // when it had to resize the outputs and true when they already had the needed lengths.
  const iVectorR v = MakeR({0, 0.5f, 1, 2, 5});
  iVectorR counts;
  iVectorR bins;
  EXPECT_FALSE(v.Hist(counts, bins, 0, 2, 1));
  EXPECT_EQ(Values(bins), (std::vector<RealDat>{0, 1, 2}));
  ASSERT_EQ(counts.GetLength(), 3);
  EXPECT_FLOAT_EQ(counts.GetElement(0), 0.4f);
  EXPECT_FLOAT_EQ(counts.GetElement(1), 0.2f);
  EXPECT_FLOAT_EQ(counts.GetElement(2), 0.2f);

  // Same sizes again: the outputs are reused and counting starts afresh.
  EXPECT_TRUE(v.Hist(counts, bins, 0, 2, 1));
  EXPECT_FLOAT_EQ(counts.GetElement(0), 0.4f);
}

// Bins run 0, 0.1, 0.2, 0.3; 0.05, 0.15, 0.25 and 0.35 each fall in one, while -0.01, NaN and both
// infinities fall in none, so each bin holds 1/8 = 0.125. counts already had length 4 but bins did
// not, so Hist returns false.
TEST(VectorHist, NonUnitWidthAndOutsiders) {
  const RealDat nan = std::numeric_limits<RealDat>::quiet_NaN();
  const RealDat inf = std::numeric_limits<RealDat>::infinity();
  const iVectorR v = MakeR({0.05f, 0.15f, 0.25f, -0.01f, nan, inf, -inf, 0.35f});
  iVectorR counts(4, iClear::No);
  iVectorR bins(2, iClear::No);
  EXPECT_FALSE(v.Hist(counts, bins, 0, 0.3f, 0.1f));
  ASSERT_EQ(counts.GetLength(), 4);
  ASSERT_EQ(bins.GetLength(), 4);
  const RealDat expectedBins[] = {0, 0.1f, 0.2f, 0.3f};
  const RealDat expectedCounts[] = {0.125f, 0.125f, 0.125f, 0.125f};
  for (long i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(bins.GetElement(i), expectedBins[i]) << i;
    EXPECT_FLOAT_EQ(counts.GetElement(i), expectedCounts[i]) << i;
  }
}

// Passing v as the counts output works: the counts come out the same as with a separate output.
TEST(VectorHist, OutputMayBeTheInput) {
  iVectorR v = MakeR({0, 0.5f, 1, 2, 5});
  iVectorR bins;
  v.Hist(v, bins, 0, 2, 1);
  ASSERT_EQ(v.GetLength(), 3);
  EXPECT_FLOAT_EQ(v.GetElement(0), 0.4f);
  EXPECT_FLOAT_EQ(v.GetElement(1), 0.2f);
  EXPECT_FLOAT_EQ(v.GetElement(2), 0.2f);
}

// A NaN max counts as max below min and a NaN width as non-positive; an infinite max or a too-fine
// width reports an allocation error. counts and bins keep length 0 after every refusal.
TEST(VectorHist, Failures) {
  const iVectorR v = MakeR({1, 2});
  const iVectorR empty;
  iVectorR counts;
  iVectorR bins;
  const RealDat nan = std::numeric_limits<RealDat>::quiet_NaN();
  const RealDat inf = std::numeric_limits<RealDat>::infinity();
  struct Case {
    std::function<void()> action;
    const char* where;
    const char* message;
  };
  const Case cases[] = {
      {[&] { v.Hist(counts, bins, 2, 1, 1); }, "iVectorR::Hist", "max < min not allowed"},
      {[&] { v.Hist(counts, bins, 0, nan, 1); }, "iVectorR::Hist", "max < min not allowed"},
      {[&] { v.Hist(counts, bins, 0, 1, 0); }, "iVectorR::Hist", "wdith must be > 0"},
      {[&] { v.Hist(counts, bins, 0, 1, -1); }, "iVectorR::Hist", "wdith must be > 0"},
      {[&] { v.Hist(counts, bins, 0, 1, nan); }, "iVectorR::Hist", "wdith must be > 0"},
      {[&] { empty.Hist(counts, bins, 0, 1, 1); }, "iVectorR::Hist", "empty vector not allowed"},
      {[&] { v.Hist(counts, bins, 0, inf, 1); }, "iVectorR::= Hist", "Allocation error"},
      {[&] { v.Hist(counts, bins, -3e38f, 3e38f, 1e-30f); }, "iVectorR::= Hist", "Allocation error"},
  };
  for (const Case& c : cases) EXPECT_EQ(ThrownText(c.action), Err(c.where, c.message));
  EXPECT_EQ(counts.GetLength(), 0);
  EXPECT_EQ(bins.GetLength(), 0);
}

TEST(VectorMainPeak, FindsHalfHeightCrossings) {
  struct Case {
    std::vector<RealDat> hist;
    long maxHalfWidth;
    unsigned char status;
    long lower, peak, upper;
    RealDat mass;
  };
  // Traced first case: the sum is 38 and the peak is bin 5 with 10; the bounds are the nearest
  // bins on each side below half that height, bins 2 and 7, and the mass is 2 + 5 + 8 + 10 + 7 + 4
  // = 36 over 38. A maxHalfWidth of 1 limits the bounds to bins 4 and 6, mass 25 over 38. The
  // status codes are compared as given.
  const Case cases[] = {
      {{0, 1, 2, 5, 8, 10, 7, 4, 1, 0}, 10, 0, 2, 5, 7, 36.0f / 38},
      {{0, 1, 2, 5, 8, 10, 7, 4, 1, 0}, 1, 0, 4, 5, 6, 25.0f / 38},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 10, 1, 8, 9, 9, 1},
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 10, 4 + 8, 0, 0, 9, 1},
      {{1, 1, 1, 1, 1, 2, 0, 0, 0, 0}, 10, 32, 0, 5, 6, 1},
      {{1, 1, 1, 1, 1, 2, 0, 0, 0, 0}, 3, 32, 2, 5, 6, 5.0f / 7},
      {{0, 3, 0, 3, 0, 0, 0, 0, 0, 0}, 10, 0, 0, 1, 2, 0.5f},  // the first of equal maxima
  };
  for (const Case& c : cases) {
    const iVectorR h = MakeR(c.hist);
    long lower = -1, peak = -1, upper = -1;
    RealDat mass = -1;
    EXPECT_EQ(h.MainPeakOfHist(lower, peak, upper, mass, c.maxHalfWidth), c.status);
    EXPECT_EQ(lower, c.lower);
    EXPECT_EQ(peak, c.peak);
    EXPECT_EQ(upper, c.upper);
    EXPECT_FLOAT_EQ(mass, c.mass);
  }
}

TEST(VectorMainPeak, EmptyHistogram) {
  // An all-zero histogram returns status 255 with the peak at the middle, bounds over the whole
  // range and mass 1.
  const iVectorR zeros(10, iClear::Yes);
  long lower = -1, peak = -1, upper = -1;
  RealDat mass = -1;
  EXPECT_EQ(zeros.MainPeakOfHist(lower, peak, upper, mass, 3), 255);
  EXPECT_EQ(peak, 5);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 9);
  EXPECT_EQ(mass, 1);
}

// Each refusal leaves lower, peak, upper and mass at their -1 start values.
TEST(VectorMainPeak, Failures) {
  long lower = -1, peak = -1, upper = -1;
  RealDat mass = -1;
  const iVectorR shortHist(9, iClear::Yes);
  iVectorR negative(10, 1.0f);
  negative.SetElement(4, -0.5f);
  const iVectorR ok(10, 1.0f);
  EXPECT_EQ(ThrownText([&] { shortHist.MainPeakOfHist(lower, peak, upper, mass, 2); }),
            Err("iVectorR::MainPeakOfHist", "Instance too short!"));
  EXPECT_EQ(ThrownText([&] { ok.MainPeakOfHist(lower, peak, upper, mass, 0); }),
            Err("iVectorR::MainPeakOfHist", "MaxHalfWidth 0 must be larger than zero"));
  EXPECT_EQ(ThrownText([&] { negative.MainPeakOfHist(lower, peak, upper, mass, 2); }),
            Err("iVectorR::MainPeakOfHist", "Negative data in histogram"));
  EXPECT_EQ(lower, -1);
  EXPECT_EQ(peak, -1);
  EXPECT_EQ(upper, -1);
  EXPECT_EQ(mass, -1);
}

// ---------------------------------------------------------------- selection and median

TEST(VectorSelect, EveryRankMatchesSorting) {
  // A fixed seed keeps the data reproducible; values are multiples of 0.5, so exact comparison
  // with the sorted copy holds, and draws from 3 values make many duplicates while 1000 make few.
  std::mt19937 random(12345);
  const long sizes[] = {1, 2, 3, 4, 5, 7, 16, 33, 100, 257};
  for (long n : sizes) {
    for (int values : {3, 1000}) {  // many duplicates, and few
      std::uniform_int_distribution<int> pick(0, values - 1);
      std::vector<RealDat> data(static_cast<size_t>(n));
      for (RealDat& x : data) x = static_cast<RealDat>(pick(random)) * 0.5f - 3;
      const iVectorR v = MakeR(data);
      std::vector<RealDat> sorted = data;
      std::sort(sorted.begin(), sorted.end());
      for (long k = 0; k < n; ++k) ASSERT_EQ(v.GetSmallest(k), sorted[k]) << "n " << n << " k " << k;
      EXPECT_EQ(Values(v), data);  // the vector itself is untouched
    }
  }
}

TEST(VectorSelect, OrderedAndReversedInputs) {
  for (long n : {10L, 101L}) {
    std::vector<RealDat> up(static_cast<size_t>(n));
    std::iota(up.begin(), up.end(), 0.0f);
    std::vector<RealDat> down(up.rbegin(), up.rend());
    for (long k = 0; k < n; ++k) {
      EXPECT_EQ(MakeR(up).GetSmallest(k), static_cast<RealDat>(k));
      EXPECT_EQ(MakeR(down).GetSmallest(k), static_cast<RealDat>(k));
    }
  }
}

// NaN ranks after every number, so the last two ranks of six are NaN.
TEST(VectorSelect, NotANumberRanksLast) {
  const RealDat nan = std::numeric_limits<RealDat>::quiet_NaN();
  const iVectorR v = MakeR({3, nan, 1, nan, 2, 0});
  const RealDat expected[] = {0, 1, 2, 3};
  for (long k = 0; k < 4; ++k) EXPECT_EQ(v.GetSmallest(k), expected[k]);
  EXPECT_TRUE(std::isnan(v.GetSmallest(4)));
  EXPECT_TRUE(std::isnan(v.GetSmallest(5)));
}

TEST(VectorSelect, RankOutOfRangeFails) {
  const iVectorR v = MakeR({1, 2, 3});
  EXPECT_EQ(ThrownText([&] { v.GetSmallest(3); }),
            Err("iVectorR::GetSmallest", "Index k (3) must be in [0;2]"));
  EXPECT_EQ(ThrownText([&] { v.GetSmallest(-1); }),
            Err("iVectorR::GetSmallest", "Index k (-1) must be in [0;2]"));
  // Median on an empty vector goes through GetSmallest with k = -1, which reports the empty range
  // [0;-1].
  EXPECT_EQ(ThrownText([] { iVectorR().Median(); }),
            Err("iVectorR::GetSmallest", "Index k (-1) must be in [0;-1]"));
}

TEST(VectorMedian, MiddleValues) {
  auto shuffled = [](long n) {
    std::vector<RealDat> values(static_cast<size_t>(n));
    std::iota(values.begin(), values.end(), 1.0f);
    std::shuffle(values.begin(), values.end(), std::mt19937(7));
    return values;
  };
  struct Case {
    std::vector<RealDat> values;
    RealDat median;
  };
  // Traced: 1 to 100 shuffled gives (50 + 51) / 2 = 50.5, while 1 to 102 gives the upper middle
  // value 52 alone; odd lengths give the middle value.
  const Case cases[] = {
      {{1, 2, 3, 4}, 2.5f},
      {{1, 5, 3}, 3},
      {{7}, 7},
      {{4, 1}, 2.5f},
      {{2, 2, 2, 9}, 2},
      {shuffled(100), 50.5f},   // even up to 100: the mean of the middle pair
      {shuffled(101), 51},
      {shuffled(102), 52},      // even above 100: the upper middle value alone
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeR(c.values).Median(), c.median) << "length " << c.values.size();
  }
}

// ---------------------------------------------------------------- integer vector

TEST(VectorI, MaxPosAndFind) {
  // GetMaxPos returns the first index of the maximum; Find returns the first matching index or the
  // length when absent, so 0 for an empty vector.
  const iVectorI v = MakeI({1, 5, -2, 5, 3});
  EXPECT_EQ(v.GetMaxPos(), 1);
  EXPECT_EQ(MakeI({-3, -1, -2}).GetMaxPos(), 1);
  EXPECT_EQ(v.Find(5), 1);
  EXPECT_EQ(v.Find(-2), 2);
  EXPECT_EQ(v.Find(4), 5);
  EXPECT_EQ(v.Find(5L + (1L << 32)), 5);  // not truncated to 32 bits before comparing
  EXPECT_EQ(iVectorI().Find(0), 0);
  EXPECT_EQ(ThrownText([] { iVectorI().GetMaxPos(); }), Err("iVectorI::GetMaxPos", "Vector has length zero"));
}

// ---------------------------------------------------------------- byte vector

TEST(VectorUC, MaxSumFirstNonZero) {
  // Sum returns 0 + 0 + 200 + 7 + 255 = 462, wider than a byte; FirstNonZero returns the length
  // when no element is set.
  const iVectorUC v = MakeUC({0, 0, 200, 7, 255});
  EXPECT_EQ(v.GetMax(), 255);
  EXPECT_EQ(v.Sum(), 462);
  EXPECT_EQ(v.FirstNonZero(), 2);
  EXPECT_EQ(iVectorUC(3, iClear::Yes).FirstNonZero(), 3);
  EXPECT_EQ(ThrownText([] { iVectorUC().GetMax(); }), Err("iVectorUC::GetMax", "Length of vector is zero"));
  EXPECT_EQ(ThrownText([] { iVectorUC().Sum(); }), Err("iVectorUC::Sum", "Vector has length 0"));
}

TEST(VectorUC, ResizeAndClear) {
  // ResizeAndClear keeps the array when the length is unchanged but zeroes every element either
  // way.
  iVectorUC v = MakeUC({1, 2, 3});
  const unsigned char* before = v.Data();
  v.ResizeAndClear(3);
  EXPECT_EQ(v.Data(), before);
  EXPECT_EQ(Values(v), (std::vector<unsigned char>{0, 0, 0}));
  v.ResizeAndClear(5);
  EXPECT_EQ(Values(v), (std::vector<unsigned char>(5, 0)));
  v.ResizeAndClear(0);
  EXPECT_EQ(v.GetLength(), 0);
  EXPECT_EQ(ThrownText([&] { v.ResizeAndClear(-1); }),
            Err("iVectorUC::ResizeAndClear", "New length (-1) must be equal or larger than 0"));
  EXPECT_EQ(ThrownText([&] { v.ResizeAndClear(LONG_MAX); }),
            Err("iVectorUC::ResizeAndClear", "Allocation error"));
}

TEST(VectorUC, GreaterEqual) {
  const iVectorI a = MakeI({1, 5, -3, 4});
  const iVectorI b = MakeI({1, 6, -4, 2});
  iVectorUC out(4, iClear::No);
  // Each output byte is 1 where a's element is at least b's: 1 >= 1, 5 < 6, -3 >= -4, 4 >= 2 gives
  // 1, 0, 1, 1.
  out.GreaterEqual(a, b);
  EXPECT_EQ(Values(out), (std::vector<unsigned char>{1, 0, 1, 1}));

  const iVectorUC ge = a >= 2L;
  EXPECT_EQ(Values(ge), (std::vector<unsigned char>{0, 1, 0, 1}));
  EXPECT_EQ((iVectorI() >= 0L).GetLength(), 0);

  iVectorUC three(3, iClear::No);
  iVectorUC two(2, iClear::No);
  const iVectorI a3 = MakeI({1, 2, 3});
  // Input vectors of different lengths are refused as differing; equal inputs with an output of
  // another length are refused as not matching.
  EXPECT_EQ(ThrownText([&] { three.GreaterEqual(a3, b); }),
            Err("iVectorUC::GreaterEqual", "Lengths of vectors differ"));
  EXPECT_EQ(ThrownText([&] { two.GreaterEqual(a3, b); }),
            Err("iVectorUC::GreaterEqual", "Lengths of vectors differ"));
  EXPECT_EQ(ThrownText([&] { two.GreaterEqual(a3, a3); }),
            Err("iVectorUC::GreaterEqual", "Lengths of vectors do not match"));
}
