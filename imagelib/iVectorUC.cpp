/*
 * A vector of bytes held in an array from VectorStorage::Allocate and released with delete[], with
 * length always matching data. Resizing, assignment and ResizeAndClear allocate before they
 * delete. Besides access and summaries, it builds 0/1 masks from comparisons of iVectorI elements,
 * either element by element or against a single value.
 */
#include "iVectorUC.h"

#include <algorithm>

#include "ErrExit.h"
#include "VectorStorage.h"
#include "iVectorI.h"

namespace {
constexpr const char* kCtor = "iVectorUC::constructor";
}  // namespace

iVectorUC::iVectorUC() : length(0), data(VectorStorage::Allocate<unsigned char>(0, kCtor)) {}

// The clear flag is not consulted. The contents are whatever Allocate returns.
iVectorUC::iVectorUC(long n, iClear /*clear*/) {
  if (n < 0) ErrExit(kCtor, "Size of vector must be >= 0");
  data = VectorStorage::Allocate<unsigned char>(n, kCtor);
  length = n;
}

iVectorUC::iVectorUC(long n, unsigned char value) {
  if (n < 0) ErrExit(kCtor, "Size of vector must be >= 0");
  data = VectorStorage::Allocate<unsigned char>(n, kCtor);
  length = n;
  if (value != 0) std::fill(data, data + n, value);
}

iVectorUC::iVectorUC(const iVectorUC& other)
    : length(other.length), data(VectorStorage::Allocate<unsigned char>(other.length, kCtor)) {
  std::copy(other.data, other.data + other.length, data);
}

iVectorUC::~iVectorUC() { delete[] data; }

iVectorUC& iVectorUC::operator=(const iVectorUC& other) {
  if (this == &other) return *this;
  if (length != other.length) {
    // The new array is allocated before the old one is deleted, so a failure keeps the current
    // contents.
    unsigned char* fresh = VectorStorage::Allocate<unsigned char>(other.length, "iVectorUC::= operator");
    delete[] data;
    data = fresh;
    length = other.length;
  }
  std::copy(other.data, other.data + other.length, data);
  return *this;
}

iVectorUC& iVectorUC::operator=(unsigned char value) {
  std::fill(data, data + length, value);
  return *this;
}

unsigned char iVectorUC::GetElement(long i) const {
  if (i < 0 || i >= length) ErrExit("iVectorUC::GetElement", "i out of Range");
  return data[i];
}

void iVectorUC::SetElement(long i, unsigned char value) {
  if (i < 0 || i >= length) ErrExit("iVectorUC::SetElement", "i out of Range");
  data[i] = value;
}

// The contents are not kept when the length changes.
void iVectorUC::Resize(long n) {
  if (n == length) return;
  unsigned char* fresh = VectorStorage::Allocate<unsigned char>(n, "iVectorUC::Resize");
  delete[] data;
  data = fresh;
  length = n;
}

void iVectorUC::SetData(long n, unsigned char* newData) {
  // Adopting nothing, or a negative length, would break the always-present array.
  if (n < 0 || !newData) ErrExit("iVectorUC::SetData", "Invalid data");
  // Adopting the vector's own array must not delete it.
  if (newData != data) delete[] data;
  data = newData;
  length = n;
}

unsigned char iVectorUC::GetMax() const {
  if (length == 0) ErrExit("iVectorUC::GetMax", "Length of vector is zero");
  return *std::max_element(data, data + length);
}

long iVectorUC::Sum() const {
  if (length == 0) ErrExit("iVectorUC::Sum", "Vector has length 0");
  long sum = 0;
  // The bytes are summed in a long, so 255 per element cannot overflow a byte.
  for (long i = 0; i < length; ++i) sum += data[i];
  return sum;
}

long iVectorUC::FirstNonZero() const {
  for (long i = 0; i < length; ++i) {
    if (data[i] != 0) return i;
  }
  // An all-zero vector gives length. For example, {0, 0, 3} gives 2, and {0, 0} gives 2.
  return length;
}

void iVectorUC::ModifyBorders(long front, long back) {
  VectorStorage::ModifyBorders(data, length, front, back, "iVectorUC::ModifyBorders");
}

// Unlike Resize, this rejects negative lengths and always zero-fills, even when the length does
// not change.
void iVectorUC::ResizeAndClear(long n) {
  constexpr const char* where = "iVectorUC::ResizeAndClear";
  if (n < 0) ErrExit(where, "New length (%ld) must be equal or larger than 0", n);
  if (n != length) {
    unsigned char* fresh = VectorStorage::Allocate<unsigned char>(n, where);
    delete[] data;
    data = fresh;
    length = n;
  }
  std::fill(data, data + length, static_cast<unsigned char>(0));
}

// a, b and this vector must all have one length. Each element becomes 1 where a[i] >= b[i] and 0
// otherwise.
void iVectorUC::GreaterEqual(const iVectorI& a, const iVectorI& b) {
  constexpr const char* where = "iVectorUC::GreaterEqual";
  if (a.GetLength() != b.GetLength()) ErrExit(where, "Lengths of vectors differ");
  if (length != a.GetLength()) ErrExit(where, "Lengths of vectors do not match");
  const int32_t* pa = a.Data();
  const int32_t* pb = b.Data();
  for (long i = 0; i < length; ++i) data[i] = pa[i] >= pb[i] ? 1 : 0;
}

iVectorUC operator>=(const iVectorI& a, long value) {
  iVectorUC result(a.GetLength(), iClear::No);
  const int32_t* pa = a.Data();
  unsigned char* out = result.Data();
  // The int32_t element is promoted to long for the comparison. For example, {1, 5, 3} >= 3 gives
  // {0, 1, 1}.
  for (long i = 0; i < a.GetLength(); ++i) out[i] = pa[i] >= value ? 1 : 0;
  return result;
}
