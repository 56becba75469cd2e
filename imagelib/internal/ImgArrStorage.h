#pragma once
// Element table shared by the owning image arrays: each element is created and destroyed
// by its array. Every check runs before anything is touched, and a failed growth leaves
// the table as it was.

#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "ErrExit.h"

namespace ImgArrStorage {

/// Places of the failures of one array class.
struct Places {
  const char* enlarge;
  const char* decrease;
  const char* resize;
  const char* getnv;
  const char* getnh;
  const char* element;
};

template <class T>
using Table = std::vector<std::unique_ptr<T>>;

/// Appends n new default elements; returns the new length.
template <class T>
long Enlarge(Table<T>& items, long n, const Places& at) {
  if (n <= 0) ErrExit(at.enlarge, "n must be positive!");
  const size_t old = items.size();
  if (static_cast<size_t>(n) > std::numeric_limits<size_t>::max() / sizeof(void*) - old)
    ErrExit(at.enlarge, " not enough memory for the array!");
  try {
    items.reserve(old + static_cast<size_t>(n));
  } catch (const std::exception&) {
    ErrExit(at.enlarge, " not enough memory for the array!");
  }
  // After the reserve the appends cannot fail; only the elements themselves can.
  try {
    for (long i = 0; i < n; ++i) items.push_back(std::make_unique<T>());
  } catch (const std::bad_alloc&) {
    items.resize(old);
    ErrExit(at.enlarge, " not enough memory for the array!");
  } catch (...) {
    items.resize(old);
    throw;
  }
  return static_cast<long>(items.size());
}

/// Deletes the last n elements; returns the new length.
template <class T>
long Decrease(Table<T>& items, long n, const Places& at) {
  if (n <= 0) ErrExit(at.decrease, "n must be positive!");
  if (static_cast<size_t>(n) > items.size()) ErrExit(at.decrease, "n must be less or equal than the length of the array");
  items.resize(items.size() - static_cast<size_t>(n));
  items.shrink_to_fit();
  return static_cast<long>(items.size());
}

/// Enlarges or decreases to length n.
template <class T>
long Resize(Table<T>& items, long n, const Places& at) {
  if (n < 0) ErrExit(at.resize, "Length of array must be >= 0");
  const long length = static_cast<long>(items.size());
  if (n > length) return Enlarge(items, n - length, at);
  if (n < length) return Decrease(items, length - n, at);
  return length;
}

/// Element i, after the index check under place.
template <class T>
T* Element(const Table<T>& items, long i, const char* place) {
  if (i < 0 || static_cast<size_t>(i) >= items.size()) ErrExit(place, "Index i out of range");
  return items[static_cast<size_t>(i)].get();
}

}  // namespace ImgArrStorage
