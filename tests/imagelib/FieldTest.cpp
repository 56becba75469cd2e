/*
 * Tests what iRealField, iUcharField and iIntField share, together with the allocators behind
 * them. Covered are the row allocators and the raw block allocator, construction and its checks,
 * and the text form read by the iRealField constructor. Further tests cover copy, move and
 * assignment, bounds-checked element and row access, real-to-byte conversion and Print output. The
 * allocator tests pin the layout the fields use: a row table where entry v points v*nh elements
 * past row 0 in one block, with one spare entry before the table and before the data. Comparing
 * Rows() or Data() pointers shows when storage is kept, replaced or handed over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ErrExit.h"
#include "FieldAlloc.h"
#include "TestSupport.h"
#include "iField.h"
#include "iIntField.h"
#include "iRealField.h"
#include "iUcharField.h"
#include "iVectorR.h"

namespace {

using testsupport::Err;
using testsupport::ThrownText;

// Each overload copies Size() elements from the start of the one contiguous block.
std::vector<RealDat> Elements(const iRealField& f) { return {f.Data(), f.Data() + f.Size()}; }
std::vector<int> Elements(const iUcharField& f) { return {f.Data(), f.Data() + f.Size()}; }
std::vector<int32_t> Elements(const iIntField& f) { return {f.Data(), f.Data() + f.Size()}; }

// ---------------------------------------------------------------- row storage

TEST(FieldAllocTest, RealRowsAreContiguousAndCleared) {
  // Shapes with zero rows, zero columns or both are included, because even these must yield a row
  // table and a non-null row 0.
  const long sizes[][2] = {{0, 0}, {1, 1}, {3, 1}, {1, 5}, {4, 7}, {0, 5}, {5, 0}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
    RealDat** rows = AllocRealField(s[0], s[1], iClear::Yes);
    ASSERT_NE(rows, nullptr);
    ASSERT_NE(rows[0], nullptr);  // the block exists also without elements
    // Row v begins v*nh elements after row 0, with no gap between rows.
    for (long v = 1; v < s[0]; ++v) EXPECT_EQ(rows[v], rows[0] + v * s[1]);
    for (long i = 0; i < s[0] * s[1]; ++i) EXPECT_EQ(rows[0][i], 0.0f);
    FreeRealField(rows);
  }
}

TEST(FieldAllocTest, RealStorageHasOneSpareLeadingElement) {
  // Storage made by hand in the allocator's layout must be releasable by FreeRealField
  // (checked by the sanitizer build), and the allocator's spare elements must be writable.
  RealDat** table = static_cast<RealDat**>(std::malloc(3 * sizeof(RealDat*)));
  RealDat* block = static_cast<RealDat*>(std::malloc(5 * sizeof(RealDat)));
  ASSERT_TRUE(table && block);
  RealDat** rows = table + 1;
  rows[0] = block + 1;
  rows[1] = rows[0] + 2;
  FreeRealField(rows);

  RealDat** own = AllocRealField(2, 2, iClear::No);
  // Writing index -1 of the table and of row 0 shows both spare places exist and may be written.
  own[-1] = nullptr;
  own[0][-1] = 1.0f;
  FreeRealField(own);
  // A null pointer is accepted.
  FreeRealField(nullptr);
}

TEST(FieldAllocTest, IntegerRowsAreContiguousAndCleared) {
  uint8_t** b = AllocField<uint8_t>(3, 5, iClear::Yes);
  int16_t** w = AllocField<int16_t>(3, 5, iClear::Yes);
  int32_t** i = AllocField<int32_t>(3, 5, iClear::Yes);
  for (long v = 0; v < 3; ++v) {
    EXPECT_EQ(b[v], b[0] + v * 5);
    EXPECT_EQ(w[v], w[0] + v * 5);
    EXPECT_EQ(i[v], i[0] + v * 5);
  }
  for (long k = 0; k < 15; ++k) {
    EXPECT_EQ(b[0][k], 0);
    EXPECT_EQ(w[0][k], 0);
    EXPECT_EQ(i[0][k], 0);
  }
  FreeField(b);
  FreeField(w);
  FreeField(i);
  // Empty fields still own a row 0 with room for four bytes.
  uint8_t** e = AllocField<uint8_t>(0, 0, iClear::Yes);
  ASSERT_NE(e[0], nullptr);
  // Four bytes written into the row 0 of a 0x0 field must stay in bounds.
  std::memset(e[0], 0, 4);
  FreeField(e);
  // The template argument is spelled out because nullptr alone names no element type.
  FreeField<int32_t>(nullptr);
}

bool AlignedTo(const void* p, size_t align) {
  return reinterpret_cast<uintptr_t>(p) % align == 0;
}

// Blocks below 4 MB keep the alignment asked for; from 4 MB on they start on a huge page.
// Every block is writable to its last byte, cleared when asked, and released by FreeBlock
// (the sanitizer build checks that free matches each kind of allocation).
TEST(FieldAllocTest, BlocksAroundTheHugeSizeAreAlignedWritableAndCleared) {
  // Sizes lie on both sides of kHugeBlockBytes, plus a 1280x720 frame of 8-byte elements
  // (7,372,800 bytes). Each size is tried with four alignments, both cleared and not.
  const size_t sizes[] = {0,
                          1,
                          3,
                          31,
                          kHugeBlockBytes - 1,
                          kHugeBlockBytes,
                          kHugeBlockBytes + 1,
                          kHugeBlockBytes + 4097,
                          size_t{1280} * 720 * 8};
  for (const size_t bytes : sizes) {
    for (const size_t align : {size_t{1}, size_t{4}, size_t{32}, size_t{4096}}) {
      for (const iClear clear : {iClear::Yes, iClear::No}) {
        SCOPED_TRACE(testing::Message()
                     << bytes << " bytes, alignment " << align << (clear == iClear::Yes ? ", cleared" : ""));
        auto* block = static_cast<unsigned char*>(AllocBlock(bytes, align, clear));
        ASSERT_NE(nullptr, block);
        // At or above kHugeBlockBytes the block must start on a kHugePageBytes boundary whatever
        // alignment was asked. Below it, the requested alignment holds.
        EXPECT_TRUE(AlignedTo(block, bytes >= kHugeBlockBytes ? kHugePageBytes : align));
        // A zero-byte request still gives one writable byte, which the writes below use.
        const size_t usable = bytes == 0 ? 1 : bytes;
        if (clear == iClear::Yes) {
          EXPECT_EQ(usable, static_cast<size_t>(std::count(block, block + usable, 0)));
        }
        block[0] = 1;
        block[usable - 1] = 2;
        FreeBlock(block);
      }
    }
  }
  FreeBlock(nullptr);
  // A lower threshold gives huge pages from one huge page on, never below it.
  for (const size_t bytes : {kHugePageBytes - 1, kHugePageBytes, kHugePageBytes * 3 / 2}) {
    SCOPED_TRACE(testing::Message() << bytes << " bytes from one huge page on");
    void* block = AllocBlock(bytes, 1, iClear::No, 0);
    ASSERT_NE(nullptr, block);
    if (bytes >= kHugePageBytes) {
      EXPECT_TRUE(AlignedTo(block, kHugePageBytes));
    }
    // The last byte is written for every size, including the one just below a huge page.
    static_cast<unsigned char*>(block)[bytes - 1] = 1;
    FreeBlock(block);
  }
}

// Fields of 4 MB and more take the huge-page blocks on every allocator and free path.
TEST(FieldAllocTest, LargeFieldsTakeHugePageBlocks) {
  // 1030*1031 floats take 4,247,720 bytes, above 4 MB, so the block is a huge-page one.
  RealDat** real = AllocRealField(1030, 1031, iClear::Yes);
  EXPECT_TRUE(AlignedTo(real[0] - 1, kHugePageBytes));  // the block with its spare element
  EXPECT_EQ(real[1029], real[0] + 1029 * 1031);
  EXPECT_EQ(0.0f, real[1029][1030]);
  real[1029][1030] = 1.0f;
  FreeRealField(real);
  // 2050*2049 bytes = 4,200,450, just above 4 MB.
  uint8_t** bytes = AllocField<uint8_t>(2050, 2049, iClear::Yes);
  EXPECT_TRUE(AlignedTo(bytes[0], kHugePageBytes));
  EXPECT_EQ(0, bytes[2049][2048]);
  FreeField(bytes);
  // 1030*1030*4 = 4,243,600 bytes.
  int32_t** words = AllocField<int32_t>(1030, 1030, iClear::No);
  EXPECT_TRUE(AlignedTo(words[0], kHugePageBytes));
  words[1029][1029] = 7;
  FreeField(words);
  // 2*1030*520 int32 elements take 4,284,800 bytes, and [1][1029][519] is the last one.
  int32_t*** cube = AllocIntCube(2, 1030, 520, iClear::Yes);
  EXPECT_TRUE(AlignedTo(cube[0][0], kHugePageBytes));
  EXPECT_EQ(0, cube[1][1029][519]);
  FreeIntCube(cube);
  // FreeIntCube sets the caller's variable to null, so it takes the pointer by reference.
  EXPECT_EQ(nullptr, cube);
}

TEST(FieldAllocTest, ImpossibleSizesFailWithAllocatorName) {
  // max/2 times max/2 overflows long, so the size check must catch the product rather than let it
  // wrap.
  const long huge = std::numeric_limits<long>::max() / 2;
  const std::string realError = Err("AllocRealField", "Allocation error");
  const std::string fieldError = Err("AllocField", "Allocation error");
  EXPECT_EQ(ThrownText([] { AllocRealField(-1, 2, iClear::No); }), realError);
  EXPECT_EQ(ThrownText([] { AllocRealField(2, -1, iClear::No); }), realError);
  EXPECT_EQ(ThrownText([&] { AllocRealField(huge, huge, iClear::No); }), realError);
  EXPECT_EQ(ThrownText([] { AllocField<uint8_t>(-1, 2, iClear::No); }), fieldError);
  EXPECT_EQ(ThrownText([&] { AllocField<int32_t>(huge, 3, iClear::No); }), fieldError);
  // A huge row count with no columns must not wrap the row table size.
  EXPECT_EQ(ThrownText([] { AllocRealField(1L << 61, 0, iClear::No); }), realError);
  EXPECT_EQ(ThrownText([] { AllocField<uint8_t>(1L << 61, 0, iClear::No); }), fieldError);
}

// ---------------------------------------------------------------- construction

TEST(FieldConstructTest, DefaultIsEmptyWithStorage) {
  iRealField r;
  iUcharField u;
  iIntField i;
  EXPECT_EQ(r.Getnv(), 0);
  EXPECT_EQ(r.Getnh(), 0);
  EXPECT_EQ(u.Getnv(), 0);
  EXPECT_EQ(i.Getnh(), 0);
  // Even a 0x0 field has a non-null Data(), matching the row 0 the allocator gives empty shapes.
  EXPECT_NE(r.Data(), nullptr);
  EXPECT_NE(u.Data(), nullptr);
  EXPECT_NE(i.Data(), nullptr);
}

TEST(FieldConstructTest, NegativeSizesFailRowsFirst) {
  struct Case {
    long nv, nh;
    const char* message;
  };
  // Rows are checked first, so a -1x-1 field reports the rows.
  const Case cases[] = {{-1, 3, "number of rows must be >= 0"},
                        {3, -1, "number of columns must be >= 0"},
                        {-1, -1, "number of rows must be >= 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nv) + "x" + std::to_string(c.nh));
    EXPECT_EQ(ThrownText([&] { iRealField f(c.nv, c.nh, iClear::Yes); }),
              Err("iRealField::constructor", c.message));
    EXPECT_EQ(ThrownText([&] { iRealField f(c.nv, c.nh, RealDat(2)); }),
              Err("iRealField::constructor", c.message));
    EXPECT_EQ(ThrownText([&] { iUcharField f(c.nv, c.nh, iClear::No); }),
              Err("iUcharField::constructor", c.message));
    EXPECT_EQ(ThrownText([&] { iUcharField f(c.nv, c.nh, static_cast<unsigned char>(1)); }),
              Err("iUcharField::constructor", c.message));
    EXPECT_EQ(ThrownText([&] { iIntField f(c.nv, c.nh, iClear::Yes); }),
              Err("iIntField::constructor", c.message));
  }
}

TEST(FieldConstructTest, ClearAndValueConstructors) {
  iRealField zero(2, 3, 0.0);  // the value constructor, not the clear flag
  EXPECT_EQ(Elements(zero), std::vector<RealDat>(6, 0.0f));
  iRealField filled(2, 3, RealDat(1.5));
  EXPECT_EQ(Elements(filled), std::vector<RealDat>(6, 1.5f));
  iRealField cleared(4, 2, iClear::Yes);
  EXPECT_EQ(Elements(cleared), std::vector<RealDat>(8, 0.0f));

  // The value constructor sets the shape and every element.
  iUcharField sevens(2, 3, 7);
  EXPECT_EQ(sevens.Getnv(), 2);
  EXPECT_EQ(sevens.Getnh(), 3);
  EXPECT_EQ(Elements(sevens), std::vector<int>(6, 7));
  iUcharField ucleared(3, 3, iClear::Yes);
  EXPECT_EQ(Elements(ucleared), std::vector<int>(9, 0));
  iIntField icleared(2, 2, iClear::Yes);
  EXPECT_EQ(Elements(icleared), std::vector<int32_t>(4, 0));
}

TEST(FieldConstructTest, DeletingThroughBaseDestroysWholeField) {
  std::unique_ptr<iField> fields[] = {std::make_unique<iRealField>(3, 4, iClear::Yes),
                                      std::make_unique<iUcharField>(3, 4, iClear::Yes),
                                      std::make_unique<iIntField>(3, 4, iClear::Yes)};
  for (auto& f : fields) {
    EXPECT_EQ(f->Getnv(), 3);
    EXPECT_EQ(f->Getnh(), 4);
    f.reset();  // the sanitizer build reports a leak if the derived storage survives
  }
}

TEST(FieldConstructTest, BaseFieldCannotPrint) {
  // Bare adds nothing, so Print resolves to iField's own version, which throws.
  struct Bare : iField {};
  Bare bare;
  EXPECT_EQ(ThrownText([&] { bare.Print(); }), Err("iField::Print", "Not implemented for base class"));
}

// ---------------------------------------------------------------- text form

TEST(FieldTextTest, ParsesValidTexts) {
  struct Case {
    std::string text;
    long nv, nh;
    std::vector<RealDat> values;
  };
  // Rows split at ';' and elements at ','. Blanks around numbers are allowed, and each row must
  // end up with the same count.
  const Case cases[] = {
      {"1,0,0;0,1,0;0,0,1", 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {" 1 , 2 ; 3 , 4 ", 2, 2, {1, 2, 3, 4}},
      {"1,2,3", 1, 3, {1, 2, 3}},
      {"1;2;3", 3, 1, {1, 2, 3}},
      {"-1.5,+2.25,.5", 1, 3, {-1.5f, 2.25f, 0.5f}},
      {"7", 1, 1, {7}},
      {"5.", 1, 1, {5}},
      {"0.1", 1, 1, {0.1f}},
      // An element without a number reads 0, as strtod gives.
      {"1,,3", 1, 3, {1, 0, 3}},
      {"-,2", 1, 2, {0, 2}},
      {" ", 1, 1, {0}},
      {"+-3,1", 1, 2, {0, 1}},
      // Text between a number and its separator is skipped.
      {"1.5.5,2", 1, 2, {1.5f, 2}},
      // Only the division test checks row lengths: the element after "1 2" is 3.
      {"1 2,3;4,5", 2, 2, {1, 3, 4, 5}},
      // Beyond the range of the elements: infinity; below it: zero.
      {"1" + std::string(400, '0'), 1, 1, {std::numeric_limits<RealDat>::infinity()}},
      {"-0." + std::string(400, '0') + "1", 1, 1, {-0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    iRealField f(c.text.c_str());
    EXPECT_EQ(f.Getnv(), c.nv);
    EXPECT_EQ(f.Getnh(), c.nh);
    EXPECT_EQ(Elements(f), c.values);
  }
}

TEST(FieldTextTest, RejectsInvalidTexts) {
  // Besides the empty text and counts that do not divide into equal rows, characters such as e,
  // tab, line feed, letters and x are rejected, even where strtod would read them.
  const char* const cases[] = {
      "",          // empty
      "1,2;3",     // three elements on two rows
      "1e5",       // exponent
      "1\t2",      // tab
      "1,2\n",     // line feed
      "a",         // letter
      "nan",       // letters, even when strtod would read them
      "inf",       // likewise
      "0x10",      // hexadecimal
      "1 2;3,4,5",  // counts fit, but the first row's ',' lies beyond its ';'
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ThrownText([&] { iRealField f(text); }), Err("iRealField:constructor", "Invalid input string"));
  }
  // A null pointer fails with the same error as an invalid text.
  EXPECT_EQ(ThrownText([] { iRealField f(static_cast<const char*>(nullptr)); }),
            Err("iRealField:constructor", "Invalid input string"));
}

// ---------------------------------------------------------------- copy and assignment

iRealField Ramp(long nv, long nh) {
  iRealField f(nv, nh, iClear::No);
  // Element i holds i + 0.5, so every element is distinct and not an integer.
  for (long i = 0; i < nv * nh; ++i) f.Data()[i] = RealDat(i) + 0.5f;
  return f;
}

TEST(FieldCopyTest, CopyConstructorCopiesElements) {
  const iRealField a = Ramp(3, 4);
  const iRealField b(a);
  EXPECT_EQ(b.Getnv(), 3);
  EXPECT_EQ(b.Getnh(), 4);
  EXPECT_EQ(Elements(b), Elements(a));
  // The copy has storage of its own.
  EXPECT_NE(b.Data(), a.Data());

  iUcharField u(2, 2, static_cast<unsigned char>(9));
  iUcharField uc(u);
  EXPECT_EQ(Elements(uc), Elements(u));
  iIntField i(2, 3, iClear::Yes);
  // Assigning a long fills every element.
  i = -5L;
  iIntField ic(i);
  EXPECT_EQ(Elements(ic), std::vector<int32_t>(6, -5));

  const iRealField empty;
  const iRealField emptyCopy(empty);
  EXPECT_EQ(emptyCopy.Getnv(), 0);
  EXPECT_EQ(emptyCopy.Getnh(), 0);
}

TEST(FieldCopyTest, AssignmentOfSameSizeKeepsRowTable) {
  iRealField a(3, 4, iClear::Yes);
  RealDat** table = a.Rows();
  const iRealField source = Ramp(3, 4);
  a = source;
  // With the same shape, elements are copied into the existing row table, so the pointer stays.
  EXPECT_EQ(a.Rows(), table);
  EXPECT_EQ(Elements(a), Elements(Ramp(3, 4)));

  iUcharField u(2, 2, iClear::Yes);
  unsigned char** utable = u.Rows();
  const iUcharField ones(2, 2, static_cast<unsigned char>(1));
  u = ones;
  EXPECT_EQ(u.Rows(), utable);
  EXPECT_EQ(Elements(u), std::vector<int>(4, 1));
}

TEST(FieldCopyTest, AssignmentOfOtherSizeReplacesStorage) {
  iRealField a(1, 1, iClear::Yes);
  const iRealField b = Ramp(4, 3);
  // With a different shape, new storage is laid out for the source's width of 3.
  a = b;
  EXPECT_EQ(a.Getnv(), 4);
  EXPECT_EQ(a.Getnh(), 3);
  EXPECT_EQ(Elements(a), Elements(b));
  for (long v = 1; v < 4; ++v) EXPECT_EQ(a.Rows()[v], a.Rows()[0] + v * 3);
  // Assigning an empty field shrinks the target to 0x0.
  a = iRealField();
  EXPECT_EQ(a.Getnv(), 0);

  iIntField i(1, 5, iClear::Yes);
  iIntField j(3, 2, iClear::Yes);
  j = 4L;
  i = j;
  EXPECT_EQ(i.Getnv(), 3);
  EXPECT_EQ(Elements(i), std::vector<int32_t>(6, 4));
}

TEST(FieldCopyTest, SelfAssignmentChangesNothing) {
  iRealField a = Ramp(2, 3);
  RealDat** table = a.Rows();
  iRealField& alias = a;
  // Self-assignment through a reference keeps both the row table and the elements.
  a = alias;
  EXPECT_EQ(a.Rows(), table);
  EXPECT_EQ(Elements(a), Elements(Ramp(2, 3)));
  iUcharField u(2, 2, static_cast<unsigned char>(3));
  iUcharField& ualias = u;
  u = ualias;
  EXPECT_EQ(Elements(u), std::vector<int>(4, 3));
}

TEST(FieldCopyTest, MoveLeavesValidEmptyField) {
  iRealField a = Ramp(2, 3);
  const RealDat* data = a.Data();
  // The move hands over the data pointer and leaves the source 0x0.
  iRealField b(std::move(a));
  EXPECT_EQ(b.Data(), data);
  EXPECT_EQ(a.Getnv(), 0);  // NOLINT(bugprone-use-after-move): the moved-from state is specified
  EXPECT_EQ(a.Getnh(), 0);
  a = Ramp(1, 2);  // a moved-from field takes new contents
  EXPECT_EQ(Elements(a), (std::vector<RealDat>{0.5f, 1.5f}));
  iRealField c;
  c = std::move(b);
  EXPECT_EQ(c.Data(), data);
  EXPECT_EQ(b.Getnv(), 0);  // NOLINT(bugprone-use-after-move)

  iUcharField u(2, 2, static_cast<unsigned char>(5));
  iUcharField u2(std::move(u));
  EXPECT_EQ(Elements(u2), std::vector<int>(4, 5));
  EXPECT_EQ(u.Getnv(), 0);  // NOLINT(bugprone-use-after-move)
  u = std::move(u2);
  EXPECT_EQ(Elements(u), std::vector<int>(4, 5));

  iIntField i(1, 3, iClear::Yes);
  iIntField i2(std::move(i));
  EXPECT_EQ(i2.Getnh(), 3);
  i = std::move(i2);
  EXPECT_EQ(i.Getnh(), 3);
  EXPECT_EQ(i2.Getnh(), 0);  // NOLINT(bugprone-use-after-move)
}

TEST(FieldCopyTest, ByteFieldConvertsToReal) {
  iUcharField u(2, 2, iClear::Yes);
  u.SetElement(0, 0, 0);
  u.SetElement(0, 1, 1);
  u.SetElement(1, 0, 128);
  u.SetElement(1, 1, 255);
  // Bytes convert to their numeric value. Assigning from a byte field also resizes, so 5x5 becomes
  // 2x2.
  const iRealField r(u);
  EXPECT_EQ(Elements(r), (std::vector<RealDat>{0, 1, 128, 255}));
  iRealField s(5, 5, iClear::Yes);
  s = u;
  EXPECT_EQ(s.Getnv(), 2);
  EXPECT_EQ(Elements(s), (std::vector<RealDat>{0, 1, 128, 255}));
}

TEST(FieldCopyTest, ValueAssignmentFillsEveryElement) {
  iRealField a = Ramp(3, 3);
  a = RealDat(-2.5);
  EXPECT_EQ(Elements(a), std::vector<RealDat>(9, -2.5f));
  a = RealDat(0);
  EXPECT_EQ(Elements(a), std::vector<RealDat>(9, 0.0f));
  iUcharField u(2, 3, iClear::Yes);
  u = static_cast<unsigned char>(200);
  EXPECT_EQ(Elements(u), std::vector<int>(6, 200));
  iIntField i(2, 2, iClear::Yes);
  i = -7L;
  EXPECT_EQ(Elements(i), std::vector<int32_t>(4, -7));
  i = 0x100000005L;  // wraps to the 32 bits of an element
  EXPECT_EQ(Elements(i), std::vector<int32_t>(4, 5));
  iRealField empty;
  // Filling an empty field writes nothing and leaves it empty.
  empty = RealDat(3);
  EXPECT_EQ(empty.Size(), 0u);
}

TEST(FieldCopyTest, SetDataAdoptsRowTable) {
  iRealField a(2, 2, iClear::Yes);
  RealDat** rows = AllocRealField(3, 1, iClear::Yes);
  rows[2][0] = 4.0f;
  // SetData takes the table as it is, so Rows() returns the same pointer. The test frees none of
  // these tables itself, leaving that to the fields.
  a.SetData(3, 1, rows);
  EXPECT_EQ(a.Rows(), rows);
  EXPECT_EQ(a.Getnv(), 3);
  EXPECT_EQ(a.GetElement(2, 0), 4.0f);

  iUcharField u;
  unsigned char** urows = AllocField<uint8_t>(1, 2, iClear::Yes);
  u.SetData(1, 2, urows);
  EXPECT_EQ(u.Rows(), urows);
  iIntField i;
  int32_t** irows = AllocField<int32_t>(2, 1, iClear::Yes);
  i.SetData(2, 1, irows);
  EXPECT_EQ(i.Getnv(), 2);
  EXPECT_EQ(i.Rows(), irows);
}

// ---------------------------------------------------------------- element access

TEST(FieldElementTest, GetAndSetWithinBounds) {
  iRealField r(2, 3, iClear::Yes);
  r.SetElement(1, 2, 6.5f);
  EXPECT_EQ(r.GetElement(1, 2), 6.5f);
  EXPECT_EQ(r.Rows()[1][2], 6.5f);
  iUcharField u(2, 3, iClear::Yes);
  u.SetElement(1, 0, 77);
  EXPECT_EQ(u.GetElement(1, 0), 77);
  iIntField i(2, 3, iClear::Yes);
  i.SetElement(0, 2, -123456);
  EXPECT_EQ(i.GetElement(0, 2), -123456);
}

TEST(FieldElementTest, OutOfRangeFailsVBeforeH) {
  struct Case {
    long v, h;
    const char* message;
  };
  // v is checked before h, so (2, 3) and (-1, -1) report v. The most negative long is rejected as
  // v too.
  const Case cases[] = {{-1, 0, "v out of Range"}, {2, 0, "v out of Range"},  {0, -1, "h out of Range"},
                        {1, 3, "h out of Range"},  {2, 3, "v out of Range"},  {-1, -1, "v out of Range"},
                        {std::numeric_limits<long>::min(), 0, "v out of Range"}};
  iRealField r(2, 3, iClear::Yes);
  iUcharField u(2, 3, iClear::Yes);
  iIntField i(2, 3, iClear::Yes);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.v) + "," + std::to_string(c.h));
    EXPECT_EQ(ThrownText([&] { r.GetElement(c.v, c.h); }), Err("iRealField::GetElement", c.message));
    EXPECT_EQ(ThrownText([&] { r.SetElement(c.v, c.h, 1); }), Err("iRealField::SetElement", c.message));
    EXPECT_EQ(ThrownText([&] { u.GetElement(c.v, c.h); }), Err("iUcharField::GetElement", c.message));
    EXPECT_EQ(ThrownText([&] { u.SetElement(c.v, c.h, 1); }), Err("iUcharField::SetElement", c.message));
    EXPECT_EQ(ThrownText([&] { i.GetElement(c.v, c.h); }), Err("iIntField::GetElement", c.message));
    EXPECT_EQ(ThrownText([&] { i.SetElement(c.v, c.h, 1); }), Err("iIntField::SetElement", c.message));
  }
  const iRealField empty;
  // An empty field rejects (0, 0) because of v.
  EXPECT_EQ(ThrownText([&] { empty.GetElement(0, 0); }), Err("iRealField::GetElement", "v out of Range"));
}

TEST(FieldElementTest, RowsGoToAndFromVectors) {
  iRealField f = Ramp(3, 4);
  iVectorR row(4, iClear::Yes);
  // GetRow copies row 2 of Ramp(3, 4), holding 8.5 to 11.5, into the vector.
  f.GetRow(2, row);
  EXPECT_EQ(std::vector<RealDat>(row.Data(), row.Data() + 4), (std::vector<RealDat>{8.5f, 9.5f, 10.5f, 11.5f}));
  iVectorR in(4, RealDat(-1));
  f.PutRow(0, in);
  EXPECT_EQ(f.GetElement(0, 0), -1.0f);
  EXPECT_EQ(f.GetElement(0, 3), -1.0f);
  EXPECT_EQ(f.GetElement(1, 0), 4.5f);  // the next row is untouched
}

TEST(FieldElementTest, RowChecksLengthBeforeIndex) {
  iRealField f(3, 4, iClear::Yes);
  iVectorR shortRow(3, iClear::Yes);
  iVectorR row(4, iClear::Yes);
  // The length is checked first. Index 7 is out of range as well, but the message reports the
  // length.
  EXPECT_EQ(ThrownText([&] { f.GetRow(7, shortRow); }), Err("iRealField::GetRow", "Wrong length of vector"));
  EXPECT_EQ(ThrownText([&] { f.PutRow(7, shortRow); }), Err("iRealField::PutRow", "Wrong length of vector"));
  for (long v : {-1L, 3L}) {
    EXPECT_EQ(ThrownText([&] { f.GetRow(v, row); }), Err("iRealField::GetRow", "Index out of range"));
    EXPECT_EQ(ThrownText([&] { f.PutRow(v, row); }), Err("iRealField::PutRow", "Index out of range"));
  }
}

// ---------------------------------------------------------------- real to byte

TEST(FieldConvertTest, RealToByteForms) {
  const RealDat inf = std::numeric_limits<RealDat>::infinity();
  const RealDat nan = std::numeric_limits<RealDat>::quiet_NaN();
  struct Case {
    RealDat x;
    int round, clip, roundClip;
  };
  // round is the value rounded half away from zero and cut to its low eight bits, so 300 gives 44
  // and -1 gives 255. clip truncates toward zero and then limits to 0..255. roundClip rounds and
  // then limits. Values with no integer give 0 under round.
  const Case cases[] = {
      {0.0f, 0, 0, 0},
      {-0.0f, 0, 0, 0},
      {0.4f, 0, 0, 0},
      {0.5f, 1, 0, 1},
      {0.49999997f, 0, 0, 0},  // just below one half: exact sum, no early rounding
      {1.5f, 2, 1, 2},
      {2.5f, 3, 2, 3},
      {254.9f, 255, 254, 255},
      {255.0f, 255, 255, 255},
      {255.5f, 0, 255, 255},  // 256 wraps to 0 in the low eight bits
      {300.0f, 44, 255, 255},
      {511.4f, 255, 255, 255},
      {-0.5f, 255, 0, 0},  // -1
      {-0.7f, 255, 0, 0},
      {-1.0f, 255, 0, 0},
      {-256.5f, 255, 0, 0},  // -257
      {-0.2f, 0, 0, 0},
      // Beyond 2^31 every float is a multiple of 256; non-finite values have no integer.
      {3.0e9f, 0, 255, 255},
      {-3.0e9f, 0, 0, 0},
      {2147483520.0f, 128, 255, 255},  // largest float below 2^31
      {inf, 0, 255, 255},
      {-inf, 0, 0, 0},
      {nan, 0, 0, 0},
  };
  const long n = static_cast<long>(sizeof(cases) / sizeof(cases[0]));
  iRealField src(1, n, iClear::Yes);
  for (long k = 0; k < n; ++k) src.SetElement(0, k, cases[k].x);
  iUcharField round;
  // round starts 0x0 and clip starts 4x4. Each conversion resizes its target to the source's 1xn.
  iUcharField clip(4, 4, iClear::Yes);
  iUcharField roundClip(1, n, iClear::Yes);
  round.FromRealRound(src);
  clip.FromRealClip(src);
  roundClip.FromRealRoundClip(src);
  for (const iUcharField* f : {&round, &clip, &roundClip}) {
    EXPECT_EQ(f->Getnv(), 1);  // resized to the source
    EXPECT_EQ(f->Getnh(), n);
  }
  for (long k = 0; k < n; ++k) {
    SCOPED_TRACE("x = " + std::to_string(cases[k].x));
    EXPECT_EQ(round.GetElement(0, k), cases[k].round);
    EXPECT_EQ(clip.GetElement(0, k), cases[k].clip);
    EXPECT_EQ(roundClip.GetElement(0, k), cases[k].roundClip);
  }
}

TEST(FieldConvertTest, SameSizeKeepsRowTable) {
  iRealField src(2, 2, RealDat(3.6));
  iUcharField dst(2, 2, iClear::Yes);
  unsigned char** table = dst.Rows();
  dst.FromRealRoundClip(src);
  // When the size already matches, the row table is reused. 3.6 rounds to 4.
  EXPECT_EQ(dst.Rows(), table);
  EXPECT_EQ(Elements(dst), std::vector<int>(4, 4));
}

// ---------------------------------------------------------------- printing

TEST(FieldPrintTest, RealField) {
  iRealField f("1,2.5,-3;0,1,4");
  testing::internal::CaptureStdout();
  // The real field's header starts with '#'. Each element follows in its shortest form, such as
  // 2.5 or -3, and is followed by a tab, one row per line.
  f.Print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "# ------ Print iRealField --------------- \n1\t2.5\t-3\t\n0\t1\t4\t\n");
}

TEST(FieldPrintTest, ByteAndIntegerFields) {
  iUcharField u(2, 2, iClear::Yes);
  u.SetElement(0, 1, 255);
  u.SetElement(1, 0, 7);
  testing::internal::CaptureStdout();
  u.Print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "------ Print iUcharField --------------- \n     0   255\n     7     0\n");

  iIntField i(1, 3, iClear::Yes);
  i.SetElement(0, 0, -42);
  i.SetElement(0, 2, 1234567);
  testing::internal::CaptureStdout();
  i.Print();
  // Byte and integer fields print without '#' and right-align each element in six characters with
  // no separator, so 1234567 runs into the 0 before it.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "------ Print iIntField --------------- \n   -42     01234567\n");
}

TEST(FieldPrintTest, EmptyFieldsPrintOnlyTheHeader) {
  iRealField r;
  iUcharField u;
  iIntField i;
  testing::internal::CaptureStdout();
  r.Print();
  u.Print();
  i.Print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "# ------ Print iRealField --------------- \n"
            "------ Print iUcharField --------------- \n"
            "------ Print iIntField --------------- \n");
}

}  // namespace
