// The fixed-point image and transform: iImageHW and iGlobalTrafoHW.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "iGlobalTrafo.h"
#include "iGlobalTrafoHW.h"
#include "iImageHW.h"
#include "iIntField.h"
#include "iRealField.h"

namespace {

using testsupport::Err;
using testsupport::FromMatrix;
using testsupport::ThrownText;

// Flattens the image row by row.
std::vector<long> Elements(const iImageHW& img) {
  std::vector<long> out;
  for (long v = 0; v < img.Getnv(); ++v)
    for (long h = 0; h < img.Getnh(); ++h) out.push_back(img.GetElement(v, h));
  return out;
}

// The arguments are the comment, rows, columns, start value, word length, fraction bits and mask
// count. Values are set by adding a field to an all-zero image, so each element equals the given
// number cut to 32 bits.
iImageHW OneRow(const std::vector<long>& values) {
  iImageHW img("row", 1, static_cast<long>(values.size()), 0, 16, 8, 0);
  iIntField add(1, static_cast<long>(values.size()), iClear::Yes);
  for (size_t i = 0; i < values.size(); ++i)
    add.SetElement(0, static_cast<long>(i), static_cast<int32_t>(values[i]));
  img += add;
  return img;
}

TEST(ImageHW, ConstructionWordLengthAndMask) {
  // The mask is all ones shifted left by word length minus mask count, taken mod 32. Here that is
  // 31 - 1 = 30, giving bits 30 and 31. With 8 and 10 it is -2, which wraps to 30.
  const iImageHW w("w", 2, 2, 5, 31, 19, 1);
  EXPECT_EQ(Elements(w), (std::vector<long>{5, 5, 5, 5}));
  EXPECT_EQ(static_cast<uint32_t>(w.GetMask()), 0xC0000000u);  // bits 30 and 31
  EXPECT_EQ(w.GetFracBits(), 19);
  EXPECT_EQ(w.GetComment(), "w");

  const iImageHW d;
  EXPECT_EQ(d.Getnv(), 0);
  EXPECT_EQ(d.Getnh(), 0);
  EXPECT_EQ(d.GetMask(), -1);
  EXPECT_EQ(d.GetFracBits(), 0);
  EXPECT_EQ(d.GetComment(), "Made by default constructor");

  // The mask shift is taken mod 32: a mask count above the word length wraps round.
  EXPECT_EQ(static_cast<uint32_t>(iImageHW("m", 1, 1, 0, 8, 0, 10).GetMask()), 0xFFFFFFFFu << 30);
  // The value keeps its low 32 bits.
  EXPECT_EQ(iImageHW("v", 1, 1, 0x100000007L, 16, 0, 0).GetElement(0, 0), 7);

  // Word length 32 is refused, as are negative sizes. Reads outside the image name the index that
  // is out of range.
  const std::string place = "iImageHW::constructor";
  EXPECT_EQ(ThrownText([] { iImageHW("w", 2, 2, 5, 32, 19, 1); }), Err(place, "wordlen must be in [0,30]"));
  EXPECT_EQ(ThrownText([] { iImageHW("w", -1, 2, 5, 8, 0, 0); }), Err(place, "number of rows must be >= 0"));
  EXPECT_EQ(ThrownText([] { iImageHW("w", 2, -1, 5, 8, 0, 0); }),
            Err(place, "number of columns must be >= 0"));
  EXPECT_EQ(ThrownText([&] { w.GetElement(2, 0); }), Err("iImageHW::GetElement", "v out of Range"));
  EXPECT_EQ(ThrownText([&] { w.GetElement(0, -1); }), Err("iImageHW::GetElement", "h out of Range"));
}

TEST(ImageHW, OperatorsWrapIn32BitsAndShiftModulo32) {
  struct Case {
    const char* name;
    std::function<void(iImageHW&)> op;
    std::vector<long> in, out;
  };
  // kMin is the lowest 32-bit value; results wrap around it.
  const long kMin = -2147483648L;
  // For example, 0x40000000 × 3 = 0xC0000000, which wraps to kMin + 0x40000000. Division truncates
  // toward zero (-3 / 2 = -1), and kMin / -1 stays kMin. A shift of 33 or -31 acts as a shift by
  // 1, so -3 >> 1 is -2, as an arithmetic shift. Both ++ forms add 1, so 2147483647 wraps to kMin.
  const Case cases[] = {
      {"*= 3", [](iImageHW& a) { a *= 3; }, {2, -5, 0x40000000}, {6, -15, kMin + 0x40000000}},
      {"/= 2", [](iImageHW& a) { a /= 2; }, {-3, 7, 4}, {-1, 3, 2}},
      {"/= -1", [](iImageHW& a) { a /= -1; }, {kMin, 5, 0}, {kMin, -5, 0}},
      {"%= 2", [](iImageHW& a) { a %= 2; }, {-3, 7, 4}, {-1, 1, 0}},
      {"%= -1", [](iImageHW& a) { a %= -1; }, {kMin, 5, 0}, {0, 0, 0}},
      {"+= 1", [](iImageHW& a) { a += 1; }, {2147483647L, -1, 0}, {kMin, 0, 1}},
      {"-= 1", [](iImageHW& a) { a -= 1; }, {kMin, 0, 5}, {2147483647L, -1, 4}},
      {"<<= 33", [](iImageHW& a) { a <<= 33; }, {1, -1, 0x40000000}, {2, -2, kMin}},
      {">>= 33", [](iImageHW& a) { a >>= 33; }, {-3, 7, kMin}, {-2, 3, -1073741824L}},
      {">>= -31", [](iImageHW& a) { a >>= -31; }, {-3, 7, 4}, {-2, 3, 2}},
      {"++ (postfix)", [](iImageHW& a) { a++; }, {1, -1, 2147483647L}, {2, 0, kMin}},
      {"++ (prefix)", [](iImageHW& a) { ++a; }, {1, -1, 0}, {2, 0, 1}},
      {"-- (postfix)", [](iImageHW& a) { a--; }, {1, kMin, 0}, {0, 2147483647L, -1}},
      {"-- (prefix)", [](iImageHW& a) { --a; }, {1, -1, 0}, {0, -2, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    iImageHW a = OneRow(c.in);
    c.op(a);
    EXPECT_EQ(Elements(a), c.out);
  }
}

TEST(ImageHW, FieldOperandsNeedTheSameSizeAndNameTheirOperator) {
  // Both operands must match the 1 × 3 shape; the inline comments trace each step.
  iImageHW a = OneRow({6, -7, 9});
  const iImageHW b = OneRow({2, 2, -3});
  iIntField f(1, 3, iClear::Yes);
  f.SetElement(0, 0, 3);
  f.SetElement(0, 1, -1);
  f.SetElement(0, 2, 2);
  a *= b;  // 12 -14 -27
  a += f;  // 15 -15 -25
  a -= b;  // 13 -17 -22
  // Division truncates toward zero: 13 / 3 = 4, -17 / -1 = 17, -22 / 2 = -11.
  a /= f;  // 4 17 -11
  EXPECT_EQ(Elements(a), (std::vector<long>{4, 17, -11}));
  a /= b;  // 2 8 3
  a *= f;  // 6 -8 6
  EXPECT_EQ(Elements(a), (std::vector<long>{6, -8, 6}));

  const iImageHW small = OneRow({1, 1});
  const iIntField smallField(1, 2, iClear::Yes);
  const std::string differ = "Dimensions of two fields differ";
  struct Case {
    std::function<void()> call;
    const char* place;
  };
  // Each overload names itself in the error place text, so a mismatch shows which operator refused
  // it.
  const Case cases[] = {
      {[&] { a *= smallField; }, "iImageHW::operator*=(const iIntField &Input)"},
      {[&] { a /= smallField; }, "iImageHW::operator/=(const iIntField &Input)"},
      {[&] { a += smallField; }, "iImageHW::operator+=(const iIntField &Input)"},
      {[&] { a -= smallField; }, "iImageHW::operator-=(const iIntField &Input)"},
      {[&] { a *= small; }, "iImageHW::operator*=(const iImageHW &Input)"},
      {[&] { a /= small; }, "iImageHW::operator/=(const iImageHW &Input)"},
      {[&] { a += small; }, "iImageHW::operator+=(const iImageHW &Input)"},
      {[&] { a -= small; }, "iImageHW::operator-=(const iImageHW &Input)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ThrownText(c.call), Err(c.place, differ));
  // None of the refused calls changed an element.
  EXPECT_EQ(Elements(a), (std::vector<long>{6, -8, 6}));
}

// The divisor is cut to its low 32 bits before the zero check, so 0x100000000 counts as zero.
// Field and image divisors hold their zero in the last element, yet 6 and -7 stay unchanged. The
// whole divisor is therefore checked before any element is divided.
TEST(ImageHW, DivisionByZeroFailsBeforeAnyElementChanges) {
  iImageHW a = OneRow({6, -7, 9});
  const iImageHW zeroAtEnd = OneRow({1, 1, 0});
  iIntField f(1, 3, iClear::Yes);
  f.SetElement(0, 0, 2);
  f.SetElement(0, 1, 2);
  EXPECT_EQ(ThrownText([&] { a /= 0; }), Err("iImageHW::operator/=(long x)", "Division by zero"));
  EXPECT_EQ(ThrownText([&] { a /= 0x100000000L; }), Err("iImageHW::operator/=(long x)", "Division by zero"));
  EXPECT_EQ(ThrownText([&] { a %= 0; }), Err("iImageHW::operator%=(long x)", "Division by zero"));
  EXPECT_EQ(ThrownText([&] { a /= f; }),
            Err("iImageHW::operator/=(const iIntField &Input)", "Division by zero"));
  EXPECT_EQ(ThrownText([&] { a /= zeroAtEnd; }),
            Err("iImageHW::operator/=(const iImageHW &Input)", "Division by zero"));
  EXPECT_EQ(Elements(a), (std::vector<long>{6, -7, 9}));
}

TEST(ImageHW, SetCopiesEverythingAndFromRealTruncates) {
  // With 19 fraction bits, 1.5 × 2^19 = 786432, and 0.9999999 × 524288 = 524287.95, which
  // truncates to 524287.
  iImageHW a("source", 1, 3, 0, 31, 19, 1);
  iRealField r(1, 3, iClear::Yes);
  r.SetElement(0, 0, 1.5f);
  r.SetElement(0, 1, -1.5f);
  r.SetElement(0, 2, 0.9999999f);
  a.FromReal(r);
  EXPECT_EQ(Elements(a), (std::vector<long>{786432, -786432, 524287}));

  iImageHW b;
  // Set copies the values, comment, fraction bits and mask; Set on itself changes nothing.
  b.Set(a);
  EXPECT_EQ(Elements(b), Elements(a));
  EXPECT_EQ(b.GetComment(), "source");
  EXPECT_EQ(b.GetFracBits(), 19);
  EXPECT_EQ(b.GetMask(), a.GetMask());
  b.Set(b);
  EXPECT_EQ(Elements(b), Elements(a));
  const iImageHW c(a);
  EXPECT_EQ(Elements(c), Elements(a));

  // Values beyond the 32-bit range clamp to it; not a number gives 0.
  r.SetElement(0, 0, 1e30f);
  r.SetElement(0, 1, -1e30f);
  r.SetElement(0, 2, std::nanf(""));
  a.FromReal(r);
  EXPECT_EQ(Elements(a), (std::vector<long>{2147483647L, -2147483648L, 0}));
  const iRealField wrong(2, 3, iClear::Yes);
  // The real field must have the same rows and columns as the image.
  EXPECT_EQ(ThrownText([&] { a.FromReal(wrong); }), Err("iImageHW::FromReal", "Dimensions of arrays differ"));
}

TEST(GlobalTrafoHW, IdentityElementsAndTranslationTest) {
  // Identity has 2^19 = 524288 on the diagonal, with 19 fraction bits.
  iGlobalTrafoHW t(1);
  EXPECT_EQ(t.GetType(), 1);
  EXPECT_EQ(t.GetFracBits(), 19);
  for (long v = 0; v < 3; ++v)
    for (long h = 0; h < 3; ++h) EXPECT_EQ(t.GetElement(v, h), v == h ? 524288 : 0);
  EXPECT_TRUE(t.isTranslation());

  iGlobalTrafoHW s(0);
  s.SetFromTrafo(iGlobalTrafo(0));
  EXPECT_TRUE(s.isTranslation());
  // A translation keeps the test true; the test reads only the linear part.
  s.SetFromTrafo(FromMatrix({1, 0, 3.25, 0, 1, -2, 0, 0, 1}));
  EXPECT_EQ(s.GetElement(0, 2), 3.25 * 524288);
  EXPECT_EQ(s.GetElement(1, 2), -2 * 524288);
  EXPECT_TRUE(s.isTranslation());

  struct Case {
    iGlobalTrafo T;
    bool translation;
  };
  // Any nonzero off-diagonal or projective entry, or a diagonal other than 1, makes the test
  // false; only a pure translation keeps it true.
  const Case cases[] = {
      {FromMatrix({1, -0.5, 0, 0.5, 1, 0, 0, 0, 1}), false},  // type 0 with a10 = 0.5
      {FromMatrix({1, 0.25, 0, 0, 1, 0, 0, 0, 1}), false},    // affine, a01 only
      {FromMatrix({1, 0, 0, 0, 1.5, 0, 0, 0, 1}), false},     // affine, a11 only
      {FromMatrix({1, 0, 0, 0, 1, 0, 0.001, 0, 1}), false},   // projective, a20 only
      {FromMatrix({1, 0, 7, 0, 1, 0, 0, 0, 1}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.T.GetType());
    iGlobalTrafoHW h(0);
    h.SetFromTrafo(c.T);
    EXPECT_EQ(h.GetType(), c.T.GetType());
    EXPECT_EQ(h.isTranslation(), c.translation);
  }

  // SetIdentity clears the translation, restores 524288 at (2, 2) and resets the type to 0.
  s.SetIdentity();
  EXPECT_EQ(s.GetElement(0, 2), 0);
  EXPECT_EQ(s.GetElement(2, 2), 524288);
  EXPECT_EQ(s.GetType(), 0);
  // Element indices and the type must each lie in 0..2.
  EXPECT_EQ(ThrownText([&] { s.GetElement(3, 0); }),
            Err("iGlobalTrafoHW::GetElement", "v (3) must be in [0,2]"));
  EXPECT_EQ(ThrownText([&] { s.GetElement(0, -1); }),
            Err("iGlobalTrafoHW::GetElement", "h (-1) must be in [0,2]"));
  EXPECT_EQ(ThrownText([] { iGlobalTrafoHW(3); }),
            Err("iGlobalTrafoHW::iGlobalTrafoHW", "type (3) must be in [0,2]"));
}

}  // namespace
