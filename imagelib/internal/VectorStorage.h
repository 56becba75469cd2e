#pragma once
// Storage shared by the vector classes: each owns one new[] array of at least 4 bytes,
// so an empty vector still holds an array.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "ErrExit.h"

namespace VectorStorage {

constexpr size_t kMinBytes = 4;

/// Largest length: vector lengths are signed 32-bit values, and larger requests are
/// refused before they reach the allocator.
template <class T>
constexpr long MaxLength() {
  return std::min(static_cast<long>(INT32_MAX), static_cast<long>(PTRDIFF_MAX / sizeof(T)));
}

/// A zero-filled array of n elements (never fewer than kMinBytes bytes).
/// A negative or impossible n and a failed allocation report "Allocation error" at where.
/// New storage is always zeroed, so that no caller can read indeterminate values.
template <class T>
T* Allocate(long n, const char* where) {
  constexpr size_t minCount = (kMinBytes + sizeof(T) - 1) / sizeof(T);
  if (n < 0 || n > MaxLength<T>()) ErrExit(where, "Allocation error");
  const size_t count = std::max(static_cast<size_t>(n), minCount);
  try {
    return new T[count]();
  } catch (const std::bad_alloc&) {
    ErrExit(where, "Allocation error");
  }
}

/// Adds (positive) or removes (negative) elements at the front and at the back.
/// Elements that are added are zero. Fails before anything changes.
template <class T>
void ModifyBorders(T*& data, long& length, long front, long back, const char* where) {
  if (front == 0 && back == 0) return;

  // front + length + back without signed overflow: front + back overflows only
  // when both have the same sign, and adding length >= 0 only upward.
  long frontBack = 0;
  if (__builtin_add_overflow(front, back, &frontBack)) {
    if (front < 0) ErrExit(where, "length of vector must be >= 0");
    ErrExit(where, "Allocation error");
  }
  long newLength = 0;
  if (__builtin_add_overflow(frontBack, length, &newLength)) ErrExit(where, "Allocation error");
  if (newLength < 0) ErrExit(where, "length of vector must be >= 0");

  T* fresh = Allocate<T>(newLength, where);
  if (front < 0) {
    // Old elements from index -front on move to the start, as many as fit.
    const long available = length + front;
    if (available > 0) {
      const long count = std::min(available, newLength);
      std::copy(data + (length - available), data + (length - available) + count, fresh);
    }
  } else if (front > 0) {
    // Old elements, less those removed at the back, move up by front.
    const long keep = back < 0 ? length + back : length;
    if (keep > 0) std::copy(data, data + keep, fresh + front);
  } else {
    std::copy(data, data + std::min(length, newLength), fresh);
  }
  delete[] data;
  data = fresh;
  length = newLength;
}

}  // namespace VectorStorage
