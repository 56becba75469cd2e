/*
 * Implements a vector of RealDat in an array from VectorStorage::Allocate, whose length always
 * matches data. The file covers element access, arithmetic and symmetry tests. It also builds
 * normalised triangular masks, makes and analyses histograms, and finds order statistics.
 * GetSmallest and Median copy the elements and run an in-place quickselect on the copy, so the
 * vector itself is never reordered. Every reallocation allocates before it deletes.
 */
#include "iVectorR.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <locale.h>
#include <stdlib.h>

#include "ErrExit.h"
#include "VectorStorage.h"

namespace {

constexpr const char* kCtor = "iVectorR::constructor";
// These are the only characters allowed in the text form, so letters, exponents such as "1e3" and
// tabs are rejected.
constexpr const char* kTextChars = "1234567890.,-+ ";

// Numbers in mask texts always use the point, whatever the process locale says.
double ParseNumber(const char* text, char** end) {
  // The C locale is created once and reused. If newlocale fails, the process locale's strtod is
  // used instead.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (cLocale) return strtod_l(text, end, cLocale);
  return std::strtod(text, end);
}

// Orders NaN after every number, so that selection always sees a strict weak order
// and its scans stay inside the array.
inline bool Less(RealDat a, RealDat b) {
  // For example, Less(1, NaN) is true, while Less(NaN, 1) and Less(NaN, NaN) are false.
  return a < b || (!std::isnan(a) && std::isnan(b));
}

// Quickselect with a median-of-three pivot (Wirth's scheme). Afterwards a[k] holds the
// element of rank k, nothing before it is larger and nothing after it is smaller.
void SelectInPlace(RealDat* a, long n, long k) {
  long lo = 0;
  long hi = n - 1;
  while (lo < hi) {
    const long mid = lo + (hi - lo) / 2;
    // These three swaps order a[lo] <= a[mid] <= a[hi]. The pivot is their median, and the two
    // ends stop the inner scans from running past the range.
    if (Less(a[mid], a[lo])) std::swap(a[mid], a[lo]);
    if (Less(a[hi], a[lo])) std::swap(a[hi], a[lo]);
    if (Less(a[hi], a[mid])) std::swap(a[hi], a[mid]);
    const RealDat pivot = a[mid];
    long i = lo;
    long j = hi;
    while (i <= j) {
      while (Less(a[i], pivot)) ++i;
      while (Less(pivot, a[j])) --j;
      if (i <= j) {
        std::swap(a[i], a[j]);
        ++i;
        --j;
      }
    }
    // The search continues only in the part that holds rank k. For example, {5, 1, 4, 2, 3} with k
    // = 2 ends with a[2] = 3.
    if (k <= j) {
      hi = j;
    } else if (k >= i) {
      lo = i;
    } else {
      return;  // between j and i every element equals the pivot
    }
  }
}

}  // namespace

iVectorR::iVectorR() : length(0), data(VectorStorage::Allocate<RealDat>(0, kCtor)) {}

// The clear flag is not consulted. The contents are whatever Allocate returns.
iVectorR::iVectorR(long n, iClear /*clear*/) {
  if (n < 0) ErrExit(kCtor, "Size of vector must be >= 0");
  data = VectorStorage::Allocate<RealDat>(n, kCtor);
  length = n;
}

iVectorR::iVectorR(long n, RealDat value) {
  if (n < 0) ErrExit(kCtor, "Size of vector must be >= 0");
  data = VectorStorage::Allocate<RealDat>(n, kCtor);
  length = n;
  if (value != 0) std::fill(data, data + n, value);
}

iVectorR::iVectorR(const iVectorR& other)
    : length(other.length), data(VectorStorage::Allocate<RealDat>(other.length, kCtor)) {
  std::copy(other.data, other.data + other.length, data);
}

iVectorR::iVectorR(const char* text) {
  if (!text || text[0] == '\0' || std::strspn(text, kTextChars) != std::strlen(text)) {
    ErrExit(kCtor, "Invalid input string");
  }
  // The count is the number of commas plus one, so "0.25, 0.5, 0.25" gives 3. An empty entry, as
  // in "1,,2", reads as 0, because strtod converts nothing and returns 0.
  long n = 1;
  for (const char* p = text; *p; ++p) {
    if (*p == ',') ++n;
  }
  // The unique_ptr owns the array until parsing finishes, and then it is released into data.
  std::unique_ptr<RealDat[]> values(VectorStorage::Allocate<RealDat>(n, kCtor));
  const char* p = text;
  for (long i = 0; i < n; ++i) {
    char* end = nullptr;
    values[i] = static_cast<RealDat>(ParseNumber(p, &end));
    // The last number needs no comma after it. Any characters after it are ignored.
    if (i == n - 1) break;
    // Anything between a number and its comma is skipped.
    const char* comma = std::strchr(end, ',');
    if (!comma) ErrExit(kCtor, "Invalid input string");
    p = comma + 1;
  }
  data = values.release();
  length = n;
}

iVectorR::~iVectorR() { delete[] data; }

iVectorR& iVectorR::operator=(const iVectorR& other) {
  if (this == &other) return *this;
  if (length != other.length) {
    // The new array is allocated before the old one is deleted, so a failure keeps the current
    // contents.
    RealDat* fresh = VectorStorage::Allocate<RealDat>(other.length, "iVectorR::= operator");
    delete[] data;
    data = fresh;
    length = other.length;
  }
  std::copy(other.data, other.data + other.length, data);
  return *this;
}

iVectorR& iVectorR::operator=(RealDat value) {
  // A value of -0.0 compares equal to 0 and is stored as +0.
  std::fill(data, data + length, value == 0 ? RealDat(0) : value);
  return *this;
}

RealDat iVectorR::GetElement(long i) const {
  if (i < 0 || i >= length) ErrExit("iVectorR::GetElement", "i out of Range");
  return data[i];
}

void iVectorR::SetElement(long i, RealDat value) {
  if (i < 0 || i >= length) ErrExit("iVectorR::SetElement", "i out of Range");
  data[i] = value;
}

void iVectorR::Resize(long n) {
  if (n == length) return;
  RealDat* fresh = VectorStorage::Allocate<RealDat>(n, "iVectorR::Resize");
  delete[] data;
  data = fresh;
  length = n;
}

void iVectorR::SetData(long n, RealDat* newData) {
  // Adopting nothing, or a negative length, would break the always-present array.
  if (n < 0 || !newData) ErrExit("iVectorR::SetData", "Invalid data");
  // Adopting the vector's own array must not delete it.
  if (newData != data) delete[] data;
  data = newData;
  length = n;
}

iVectorR& iVectorR::operator*=(RealDat x) {
  // Filling with zeros instead of multiplying also turns NaN and infinite elements into 0.
  if (x == 0) {
    std::fill(data, data + length, RealDat(0));
  } else {
    for (long i = 0; i < length; ++i) data[i] *= x;
  }
  return *this;
}

iVectorR& iVectorR::operator/=(RealDat x) {
  if (x == 0) ErrExit("iVectorR::operator/=", "Divison by zero");
  for (long i = 0; i < length; ++i) data[i] /= x;
  return *this;
}

double iVectorR::Sum() const {
  if (length == 0) ErrExit("iVectorR::Sum", "Vector has length 0");
  double sum = 0.0;
  // The sum is accumulated in double to limit float rounding over long vectors.
  for (long i = 0; i < length; ++i) sum += data[i];
  return sum;
}

double iVectorR::Mean() const {
  if (length == 0) ErrExit("iVectorR::Mean", "Vector has length 0");
  return Sum() / static_cast<double>(length);
}

RealDat iVectorR::ShiftLeft(RealDat x) {
  if (length == 0) ErrExit("iVectorR::ShiftLeft", "Length of vector is zero");
  const RealDat first = data[0];
  // For example, {1, 2, 3} with ShiftLeft(9) returns 1 and leaves {2, 3, 9}.
  std::copy(data + 1, data + length, data);
  data[length - 1] = x;
  return first;
}

void iVectorR::ModifyBorders(long front, long back) {
  VectorStorage::ModifyBorders(data, length, front, back, "iVectorR::ModifyBorders");
}

bool iVectorR::isSymmetricAndOdd() const {
  // Elements are compared with ==, so any NaN makes the test fail. A single element counts as
  // symmetric.
  if (length % 2 == 0) return false;
  for (long i = 0; i < length / 2; ++i) {
    if (!(data[i] == data[length - 1 - i])) return false;
  }
  return true;
}

bool iVectorR::isSymmetricAndEven() const {
  // An empty vector has even length and counts as symmetric.
  if (length % 2 != 0) return false;
  for (long i = 0; i < length / 2; ++i) {
    if (!(data[i] == data[length - 1 - i])) return false;
  }
  return true;
}

void iVectorR::Range2Mask(RealDat r) {
  constexpr const char* where = "iVectorR::Range2Mask";
  // A negative (or undefined) radius has no slopes: the mask is the single element 1.
  if (!(r >= 0)) {
    BuildTent(0, 1.0);
    return;
  }
  // The half-width is ceil(r), and the slope is 1/(r+1). For example, r = 1.5 gives m = 2 and w =
  // 0.4, so the tent is 0.2, 0.6, 1, 0.6, 0.2 with a sum of 2.6, and each element is divided by
  // 2.6.
  const double m = std::ceil(static_cast<double>(r));
  // This test keeps 2m+1 within MaxLength and also rejects an infinite r.
  if (!(m <= static_cast<double>((VectorStorage::MaxLength<RealDat>() - 1) / 2))) ErrExit(where, "Allocation error");
  BuildTent(static_cast<long>(m), static_cast<RealDat>(1.0 / (static_cast<double>(r) + 1.0)));
}

void iVectorR::Range2Mask(long r) {
  if (r < 0) {
    BuildTent(0, 1.0);
    return;
  }
  if (r > (VectorStorage::MaxLength<RealDat>() - 1) / 2) ErrExit("iVectorR::Range2Mask", "Allocation error");
  // For example, r = 1 gives w = 0.5 and the tent 0.5, 1, 0.5 with a sum of 2, which is normalised
  // to 0.25, 0.5, 0.25.
  BuildTent(r, static_cast<RealDat>(1.0 / (static_cast<double>(r) + 1.0)));
}

void iVectorR::BuildTent(long m, RealDat w) {
  const long n = 2 * m + 1;
  if (n != length) {
    RealDat* fresh = VectorStorage::Allocate<RealDat>(n, "iVectorR::Range2Mask");
    delete[] data;
    data = fresh;
    length = n;
  }
  data[m] = 1;
  double sum = 1.0;
  for (long i = 1; i <= m; ++i) {
    const double t = 1.0 - static_cast<double>(i) * w;
    data[m - i] = static_cast<RealDat>(t);
    data[m + i] = static_cast<RealDat>(t);
    sum += 2.0 * t;
  }
  // Each element is divided by the double sum, so the mask adds up to 1 within float rounding.
  for (long i = 0; i < n; ++i) data[i] = static_cast<RealDat>(data[i] / sum);
}

bool iVectorR::Hist(iVectorR& counts, iVectorR& binValues, RealDat min, RealDat max, RealDat width) const {
  constexpr const char* where = "iVectorR::Hist";
  constexpr const char* allocWhere = "iVectorR::= Hist";
  if (!(max >= min)) ErrExit(where, "max < min not allowed");
  if (!(width > 0)) ErrExit(where, "wdith must be > 0");
  if (length == 0) ErrExit(where, "empty vector not allowed");

  // The 1e-6 keeps a quotient that falls just below an integer from losing a bin. For example, min
  // 0, max 10 and width 2.5 give 4 + 1 = 5 bins at 0, 2.5, 5, 7.5 and 10.
  const double bins = std::floor((static_cast<double>(max) - min) / width + 1e-6) + 1.0;
  // A NaN or infinite bin count fails this test as well.
  if (!(bins <= static_cast<double>(VectorStorage::MaxLength<RealDat>()))) ErrExit(allocWhere, "Allocation error");
  const long n = static_cast<long>(bins);

  // The outputs may be this vector itself: count from a copy then.
  std::unique_ptr<RealDat[]> copy;
  const RealDat* source = data;
  const long count = length;
  if (&counts == this || &binValues == this) {
    copy.reset(VectorStorage::Allocate<RealDat>(count, allocWhere));
    std::copy(data, data + count, copy.get());
    source = copy.get();
  }

  // The function returns true only when both outputs already had n elements. Counts of the right
  // length are zeroed in place. binValues is always fully overwritten below.
  const bool reused = counts.length == n && binValues.length == n;
  if (counts.length == n) {
    std::fill(counts.data, counts.data + n, RealDat(0));
  } else {
    RealDat* fresh = VectorStorage::Allocate<RealDat>(n, allocWhere);
    delete[] counts.data;
    counts.data = fresh;
    counts.length = n;
  }
  if (binValues.length != n) {
    RealDat* fresh = VectorStorage::Allocate<RealDat>(n, allocWhere);
    delete[] binValues.data;
    binValues.data = fresh;
    binValues.length = n;
  }

  for (long i = 0; i < n; ++i) {
    binValues.data[i] = static_cast<RealDat>(static_cast<double>(i) * width + min);
  }

  // A width within 1e-6 of 1 skips the multiplication.
  const bool unitWidth = std::fabs(static_cast<double>(width) - 1.0) <= 1e-6;
  const RealDat inverse = static_cast<RealDat>(1.0 / width);
  const double nd = static_cast<double>(n);
  for (long i = 0; i < count; ++i) {
    const double offset = static_cast<double>(source[i]) - min;
    const RealDat t = static_cast<RealDat>(unitWidth ? offset : offset * inverse);
    // NaN fails this test too, so only indices inside the bins are formed.
    if (t >= 0 && t < nd) counts.data[static_cast<long>(t)] += 1;
  }

  // Fractions of all elements, the ignored ones included.
  const RealDat scale = static_cast<RealDat>(1.0 / static_cast<double>(count));
  for (long i = 0; i < n; ++i) counts.data[i] *= scale;
  return reused;
}

// Returns flags that add up to: 1 if the peak is the last element, 4 if nothing after the peak
// falls below half its height, 8 if the peak is the first element, and 32 if nothing before it
// does. It returns 255 when no element is above 0.
unsigned char iVectorR::MainPeakOfHist(long& lower, long& peak, long& upper, RealDat& mass, long MaxHalfWidth) const {
  constexpr const char* where = "iVectorR::MainPeakOfHist";
  if (length < 10) ErrExit(where, "Instance too short!");
  if (MaxHalfWidth < 1) ErrExit(where, "MaxHalfWidth %ld must be larger than zero", MaxHalfWidth);

  RealDat maximum = 0;
  RealDat minimum = 0;
  long top = 0;
  double total = 0.0;
  for (long i = 0; i < length; ++i) {
    const RealDat v = data[i];
    // Only a strictly larger value moves top, so the first of several equal maxima is the peak.
    if (v > maximum) {
      maximum = v;
      top = i;
    }
    if (v < minimum) minimum = v;
    total += v;
  }
  if (minimum < 0) ErrExit(where, "Negative data in histogram");

  // maximum and minimum both start at 0, and a negative minimum has already stopped the function.
  // This branch is therefore reached only when no element is above 0.
  if (!(maximum > minimum)) {
    peak = length / 2;
    lower = 0;
    upper = length - 1;
    mass = 1;
    return 255;
  }

  const double half = maximum * 0.5;
  unsigned char flags = 0;

  long up = length - 1;
  if (top == length - 1) {
    flags += 1;
  } else {
    long i = top + 1;
    while (i < length && !(data[i] < half)) ++i;
    if (i < length) {
      up = i;
    } else {
      flags += 4;
    }
  }

  long low = 0;
  if (top == 0) {
    flags += 8;
  } else {
    long i = top - 1;
    while (i >= 0 && !(data[i] < half)) --i;
    if (i >= 0) {
      low = i;
    } else {
      flags += 32;
    }
  }

  // Each side is clipped so that it spans at most MaxHalfWidth elements from the peak.
  if (top - low > MaxHalfWidth) low = top - MaxHalfWidth;
  if (up - top > MaxHalfWidth) up = top + MaxHalfWidth;

  RealDat inside = 0;
  for (long i = low; i <= up; ++i) inside += data[i];

  lower = low;
  peak = top;
  upper = up;
  // total is positive here because some element is above 0 and none is negative.
  mass = static_cast<RealDat>(inside / total);
  return flags;
}

RealDat iVectorR::GetSmallest(long k) const {
  // k = 0 is the smallest element. A copy is selected, so this vector keeps its order, and NaN
  // values rank after every number.
  if (k < 0 || k >= length) ErrExit("iVectorR::GetSmallest", "Index k (%ld) must be in [0;%ld]", k, length - 1);
  std::unique_ptr<RealDat[]> work(VectorStorage::Allocate<RealDat>(length, "iVectorR::GetSmallest"));
  std::copy(data, data + length, work.get());
  SelectInPlace(work.get(), length, k);
  return work[k];
}

RealDat iVectorR::Median() const {
  const long n = length;
  // Odd lengths take the middle rank, for example n = 5 gives rank 2. Even lengths above 100 take
  // the upper middle without averaging, for example n = 102 gives rank 51.
  if (n % 2 != 0 || n > 100) return GetSmallest(n % 2 != 0 ? (n - 1) / 2 : n / 2);
  // Even length up to 100: the mean of the two middle values. GetSmallest also
  // reports the empty vector (k = -1).
  if (n == 0) return GetSmallest(-1);
  std::unique_ptr<RealDat[]> work(VectorStorage::Allocate<RealDat>(n, "iVectorR::GetSmallest"));
  std::copy(data, data + n, work.get());
  SelectInPlace(work.get(), n, n / 2 - 1);
  // After selection nothing above the lower middle is smaller, so the upper middle
  // is the least of them.
  RealDat upperMiddle = work[n / 2];
  for (long i = n / 2 + 1; i < n; ++i) {
    if (Less(work[i], upperMiddle)) upperMiddle = work[i];
  }
  // For example, {4, 1, 3, 2} selects a lower middle of 2 and finds an upper middle of 3, which
  // gives 2.5.
  return static_cast<RealDat>((static_cast<double>(work[n / 2 - 1]) + upperMiddle) / 2.0);
}
