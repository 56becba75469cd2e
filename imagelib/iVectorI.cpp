/*
 * A vector of int32_t held in an array from VectorStorage::Allocate and released with delete[].
 * length always matches the array that data points to. Every resize and copy assignment allocates
 * the new array before it deletes the old one, so a failed allocation leaves the vector unchanged.
 * The interface takes and returns long, and values are narrowed to int32_t when stored.
 */
#include "iVectorI.h"

#include <algorithm>

#include "ErrExit.h"
#include "VectorStorage.h"

namespace {
constexpr const char* kCtor = "iVectorI::constructor";
}  // namespace

iVectorI::iVectorI() : length(0), data(VectorStorage::Allocate<int32_t>(0, kCtor)) {}

// The clear flag is not consulted. The contents are whatever Allocate returns.
iVectorI::iVectorI(long n, iClear /*clear*/) {
  if (n < 0) ErrExit(kCtor, "Size of vector must be >= 0");
  data = VectorStorage::Allocate<int32_t>(n, kCtor);
  length = n;
}

iVectorI::iVectorI(long n, long value) {
  if (n < 0) ErrExit(kCtor, "Size of vector must be >= 0");
  data = VectorStorage::Allocate<int32_t>(n, kCtor);
  length = n;
  // The fill is skipped for 0, so that value relies on the storage Allocate returns.
  if (value != 0) std::fill(data, data + n, static_cast<int32_t>(value));
}

iVectorI::iVectorI(const iVectorI& other)
    : length(other.length), data(VectorStorage::Allocate<int32_t>(other.length, kCtor)) {
  std::copy(other.data, other.data + other.length, data);
}

iVectorI::~iVectorI() { delete[] data; }

iVectorI& iVectorI::operator=(const iVectorI& other) {
  if (this == &other) return *this;
  if (length != other.length) {
    // The new array is allocated before the old one is deleted, so a failure keeps the current
    // contents.
    int32_t* fresh = VectorStorage::Allocate<int32_t>(other.length, "iVectorI::= operator");
    delete[] data;
    data = fresh;
    length = other.length;
  }
  std::copy(other.data, other.data + other.length, data);
  return *this;
}

iVectorI& iVectorI::operator=(long value) {
  std::fill(data, data + length, static_cast<int32_t>(value));
  return *this;
}

long iVectorI::GetElement(long i) const {
  if (i < 0 || i >= length) ErrExit("iVectorI::GetElement", "i out of Range: %ld of %ld", i, length);
  return data[i];
}

void iVectorI::SetElement(long i, long value) {
  if (i < 0 || i >= length) ErrExit("iVectorI::SetElement", "i out of Range");
  data[i] = static_cast<int32_t>(value);
}

// The contents are not kept when the length changes.
void iVectorI::Resize(long n) {
  if (n == length) return;
  int32_t* fresh = VectorStorage::Allocate<int32_t>(n, "iVectorI::Resize");
  delete[] data;
  data = fresh;
  length = n;
}

long iVectorI::GetMaxPos() const {
  if (length == 0) ErrExit("iVectorI::GetMaxPos", "Vector has length zero");
  // Ties go to the first maximum. For example, {3, 7, 7} gives 1.
  return std::max_element(data, data + length) - data;
}

long iVectorI::Find(long value) const {
  for (long i = 0; i < length; ++i) {
    if (data[i] == value) return i;
  }
  // A value that is not found gives length. For example, Find(9) on {4, 5} gives 2.
  return length;
}
