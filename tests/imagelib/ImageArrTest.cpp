/*
 * Tests the image array classes and the integer histogram cube. iImgArr, iImgArrR and iImgArrI are
 * arrays that own their images; one typed suite runs every case on both element kinds, with a
 * traits struct supplying the class name used in error texts. iImgPtrArr holds borrowed image
 * pointers and grows by a fixed increment. AllocIntCube, FreeIntCube and iIntCube cover the
 * contiguous plane-row-column block behind histograms. Each failure is checked by comparing the
 * text thrown with Err(place, message).
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FieldAlloc.h"
#include "TestSupport.h"
#include "iImageI.h"
#include "iImageR.h"
#include "iImgArr.h"
#include "iImgArrI.h"
#include "iImgArrR.h"
#include "iImgPtrArr.h"
#include "iIntCube.h"

namespace {

using testsupport::Err;
using testsupport::ThrownText;

// ---------------------------------------------------------------- owning arrays

TEST(ImgArrBaseTest, LengthMustNotBeNegative) {
  EXPECT_EQ(iImgArr(3).GetLength(), 3);
  EXPECT_EQ(iImgArr(0).GetLength(), 0);
  EXPECT_EQ(ThrownText([] { iImgArr bad(-1); }), Err("iImgArr::Constructor", "Length of array must be >= 0"));
}

// The two owning arrays behave alike; the traits give the element type and place prefix.
struct RealArray {
  using Array = iImgArrR;
  using Element = iImageR;
  // The class name that starts each error place, as in iImgArrR::Enlarge.
  static constexpr const char* kName = "iImgArrR";
};
struct IntArray {
  using Array = iImgArrI;
  using Element = iImageI;
  static constexpr const char* kName = "iImgArrI";
};

template <class T>
class ImgArrTest : public ::testing::Test {
protected:
  // Builds the expected place text, for example iImgArrR::Decrease.
  static std::string Place(const char* operation) { return std::string(T::kName) + "::" + operation; }
};
using ArrayKinds = ::testing::Types<RealArray, IntArray>;
TYPED_TEST_SUITE(ImgArrTest, ArrayKinds);

// Enlarge, Decrease and Resize each return the new length. New elements are distinct 0 × 0 images.
// Decrease(2) on 3 elements leaves 1 and keeps element 0 at the same address. Resize(0) followed
// by Resize(2) gives two fresh empty images. Resizing to the current length returns that length.
TYPED_TEST(ImgArrTest, GrowsWithEmptyImagesAndShrinks) {
  typename TypeParam::Array array;
  EXPECT_EQ(array.GetLength(), 0);
  EXPECT_EQ(array.Enlarge(3), 3);
  EXPECT_EQ(array.GetLength(), 3);
  for (long i = 0; i < 3; ++i) {
    typename TypeParam::Element* e = array(i);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(array.Getnv(i), 0);
    EXPECT_EQ(array.Getnh(i), 0);
  }
  EXPECT_NE(array(0), array(1));

  // Elements are used and resized in place.
  array(1)->ResizeAndClear(2, 5);
  EXPECT_EQ(array.Getnv(1), 2);
  EXPECT_EQ(array.Getnh(1), 5);

  typename TypeParam::Element* kept = array(0);
  EXPECT_EQ(array.Decrease(2), 1);
  EXPECT_EQ(array(0), kept);

  EXPECT_EQ(array.Resize(0), 0);  // deletes the rest
  EXPECT_EQ(array.Resize(2), 2);  // two new 0 x 0 images
  EXPECT_EQ(array.Getnv(0), 0);
  EXPECT_EQ(array.Getnv(1), 0);
  EXPECT_EQ(array.Resize(2), 2);
  const typename TypeParam::Array& constant = array;
  // The const call operator hands back the same element as the non-const one.
  EXPECT_EQ(constant(1), array(1));
}

// Each refused call leaves the length at 3 and element 0 at its address. Enlarge and Decrease need
// n > 0, and Decrease also needs n ≤ length. LONG_MAX makes Enlarge report lack of memory. Indices
// -1 and 3 are the nearest values outside 0..2.
TYPED_TEST(ImgArrTest, FailuresLeaveTheArrayAsItWas) {
  typename TypeParam::Array array;
  array.Enlarge(3);
  typename TypeParam::Element* first = array(0);
  const std::string positive = "n must be positive!";
  EXPECT_EQ(ThrownText([&] { array.Enlarge(0); }), Err(this->Place("Enlarge"), positive));
  EXPECT_EQ(ThrownText([&] { array.Enlarge(-2); }), Err(this->Place("Enlarge"), positive));
  EXPECT_EQ(ThrownText([&] { array.Enlarge(LONG_MAX); }),
            Err(this->Place("Enlarge"), " not enough memory for the array!"));
  EXPECT_EQ(ThrownText([&] { array.Decrease(0); }), Err(this->Place("Decrease"), positive));
  EXPECT_EQ(ThrownText([&] { array.Decrease(4); }),
            Err(this->Place("Decrease"), "n must be less or equal than the length of the array"));
  EXPECT_EQ(ThrownText([&] { array.Resize(-1); }),
            Err(this->Place("Resize"), "Length of array must be >= 0"));
  const struct {
    const char* operation;
    long index;
  } outside[] = {{"Getnv", -1}, {"Getnv", 3}, {"Getnh", 3}, {"Getnh", -1}, {"operator()", 3}, {"operator()", -1}};
  for (const auto& c : outside) {
    SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.index));
    const std::string op = c.operation;
    EXPECT_EQ(ThrownText([&] {
                if (op == "Getnv") array.Getnv(c.index);
                if (op == "Getnh") array.Getnh(c.index);
                if (op == "operator()") array(c.index);
              }),
              Err(this->Place(c.operation), "Index i out of range"));
  }
  EXPECT_EQ(array.GetLength(), 3);
  EXPECT_EQ(array(0), first);
}

// The element is read through the iImage base pointer.
TEST(ImgArrRTest, ElementsAreRealImagesSeenThroughTheInterface) {
  iImgArrR array;
  array.Enlarge(1);
  array(0)->ResizeAndClear(3, 4);
  const iImage* image = array(0);
  EXPECT_EQ(image->Getnv(), 3);
  EXPECT_EQ(image->Getnh(), 4);
  // The polymorphic base deletes through its virtual destructor.
  std::unique_ptr<iImgArr> owner(new iImgArrR());
  // Enlarge is reached through the derived type, since the base pointer is only used for GetLength
  // and for deletion.
  static_cast<iImgArrR*>(owner.get())->Enlarge(2);
  EXPECT_EQ(owner->GetLength(), 2);
}

// ---------------------------------------------------------------- borrowed pointers

TEST(ImgArrPointerTest, GrowsByTheIncrementAndBorrows) {
  std::vector<std::unique_ptr<iImageR>> images;
  for (int i = 0; i < 5; ++i) images.push_back(std::make_unique<iImageR>(1, 1, RealDat(i)));
  {
    iImgPtrArr array(2);
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetCapacity(), 2);
    const long capacities[] = {2, 2, 4, 4, 6};
    for (int i = 0; i < 5; ++i) {
      array.addElement(images[i].get());
      EXPECT_EQ(array.GetCount(), i + 1);
      EXPECT_EQ(array.GetCapacity(), capacities[i]);
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(array(i), images[i].get());
    array.setElement(nullptr, 2);
    EXPECT_EQ(array(2), nullptr);
    array.setElement(images[0].get(), 4);
    EXPECT_EQ(array(4), images[0].get());
  }
  // The array's end leaves the images alive (checked by the sanitizer build too).
  for (int i = 0; i < 5; ++i) EXPECT_EQ(images[i]->GetElement(0, 0), static_cast<RealDat>(i));
}

// The increment must be positive, and LONG_MAX fails to allocate. The range in the message is [0,
// count - 1], so an empty array shows [0,-1]. Slots beyond the count are refused even where
// capacity exists.
TEST(ImgArrPointerTest, Failures) {
  EXPECT_EQ(ThrownText([] { iImgPtrArr bad(0); }),
            Err("iImgPtrArr::Constructor", "Capacity increment (0) must be > 0"));
  EXPECT_EQ(ThrownText([] { iImgPtrArr bad(-3); }),
            Err("iImgPtrArr::Constructor", "Capacity increment (-3) must be > 0"));
  EXPECT_EQ(ThrownText([] { iImgPtrArr huge(LONG_MAX); }),
            Err("iImgPtrArr::Constructor", "Allocation error"));

  iImgPtrArr array(4);
  EXPECT_EQ(ThrownText([&] { array(0); }), Err("iImgPtrArr::operator()", "Index i (0) out of range [0,-1]"));
  array.addElement(nullptr);
  array.addElement(nullptr);
  EXPECT_EQ(ThrownText([&] { array(2); }), Err("iImgPtrArr::operator()", "Index i (2) out of range [0,1]"));
  EXPECT_EQ(ThrownText([&] { array(-1); }), Err("iImgPtrArr::operator()", "Index i (-1) out of range [0,1]"));
  // Capacity beyond the count is not addressable.
  EXPECT_EQ(ThrownText([&] { array.setElement(nullptr, 3); }),
            Err("iImgPtrArr::setElement", "Index i (3) out of range [0,1]"));
}

// ---------------------------------------------------------------- histogram cube

TEST(IntCubeAllocTest, LayoutIsPlaneRowColumn) {
  // Element (i, j, k) sits at offset (i × 3 + j) × 4 + k in one block that starts at cube[0][0].
  // FreeIntCube sets the caller's pointer to null, and a second call on that null is accepted.
  int32_t*** cube = AllocIntCube(2, 3, 4, iClear::Yes);
  ASSERT_NE(cube, nullptr);
  int32_t* block = cube[0][0];
  for (long i = 0; i < 2; ++i)
    for (long j = 0; j < 3; ++j)
      for (long k = 0; k < 4; ++k) {
        EXPECT_EQ(&cube[i][j][k], block + (i * 3 + j) * 4 + k);
        EXPECT_EQ(cube[i][j][k], 0);
      }
  FreeIntCube(cube);
  EXPECT_EQ(cube, nullptr);
  FreeIntCube(cube);  // a null cube is ignored

  // A zero in any size still yields non-null plane and row pointers.
  const long empty[][3] = {{0, 0, 0}, {2, 0, 3}, {0, 3, 3}, {2, 3, 0}};
  for (const auto& s : empty) {
    int32_t*** c = AllocIntCube(s[0], s[1], s[2], iClear::No);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c[0], nullptr);
    EXPECT_NE(c[0][0], nullptr);
    FreeIntCube(c);
  }
  // Both a negative size and a product that overflows are reported as an allocation error.
  EXPECT_EQ(ThrownText([] { AllocIntCube(-1, 2, 2, iClear::Yes); }), Err("AllocIntCube", "Allocation error"));
  EXPECT_EQ(ThrownText([] { AllocIntCube(LONG_MAX, LONG_MAX, 2, iClear::Yes); }),
            Err("AllocIntCube", "Allocation error"));
}

// ResizeAndClear with unchanged sizes zeroes the counts but keeps the block. Resize with unchanged
// sizes keeps the counts as well. Assigning a long sets every cell, so the 1 × 1 × 2 cube sums to
// 2 times the value, for example 3 gives 6 and -1 gives -2.
TEST(IntCubeTest, ResizeClearAndSum) {
  iIntCube cube;
  EXPECT_EQ(cube.GetnPlanes(), 0);
  EXPECT_EQ(cube.Sum(), 0);

  cube.ResizeAndClear(2, 3, 4);
  EXPECT_EQ(cube.Sum(), 0);
  cube[1][2][3] = 5;
  cube[0][0][0] = 2;
  EXPECT_EQ(cube.Data()[(1 * 3 + 2) * 4 + 3], 5);
  EXPECT_EQ(cube.Sum(), 7);

  const int32_t* block = cube.Data();
  cube.ResizeAndClear(2, 3, 4);  // same sizes: only the counts are zeroed
  EXPECT_EQ(cube.Data(), block);
  EXPECT_EQ(cube.Sum(), 0);

  cube[0][1][1] = 9;
  cube.Resize(2, 3, 4);  // same sizes: nothing
  EXPECT_EQ(cube[0][1][1], 9);
  cube.Resize(1, 1, 2);
  EXPECT_EQ(cube.GetnPlanes(), 1);
  EXPECT_EQ(cube.GetnRows(), 1);
  EXPECT_EQ(cube.GetnCols(), 2);

  cube = 3L;
  EXPECT_EQ(cube.Sum(), 6);
  cube = 0L;
  EXPECT_EQ(cube.Sum(), 0);
  cube = -1L;
  EXPECT_EQ(cube.Sum(), -2);
}

// Cells hold 0..7, so the sum is 28. Cell (0, 1, 0) is at offset (0 × 2 + 1) × 2 + 0 = 2, which
// holds 2. Copying gives a separate block with the same sizes and counts. Self-assignment keeps
// the block. Assigning an empty cube empties the target.
TEST(IntCubeTest, AssignmentCopiesSizesAndCounts) {
  iIntCube a;
  a.ResizeAndClear(2, 2, 2);
  for (long i = 0; i < 8; ++i) a.Data()[i] = static_cast<int32_t>(i);
  iIntCube b;
  b = a;
  EXPECT_EQ(b.GetnPlanes(), 2);
  EXPECT_EQ(b[1][1][1], 7);
  EXPECT_NE(b.Data(), a.Data());
  const int32_t* block = a.Data();
  a = a;
  EXPECT_EQ(a.Data(), block);
  EXPECT_EQ(a.Sum(), 28);
  const iIntCube c(a);
  EXPECT_EQ(c.Sum(), 28);
  EXPECT_EQ(c[0][1][0], 2);

  iIntCube empty;
  b = empty;
  EXPECT_EQ(b.GetnPlanes(), 0);
  EXPECT_EQ(b.Sum(), 0);
}

}  // namespace
