#pragma once
// The row layout of the 24-bit bottom-up bitmaps that media samples carry.

#include <cstddef>
#include <cstdint>

namespace bitmaprows {

/// Bytes of one row of nh pixels of 3 bytes, padded to a multiple of 4.
constexpr size_t Stride(long nh) {
  return (3 * static_cast<size_t>(nh) + 3) & ~static_cast<size_t>(3);
}

/// Bytes of a bitmap of nv rows of nh pixels.
constexpr size_t ImageBytes(long nv, long nh) {
  return Stride(nh) * static_cast<size_t>(nv);
}

/// Whether a bitmap of width x height (neither negative) has at most INT32_MAX bytes, the
/// most the 32-bit size fields of headers and samples carry; never overflows.
constexpr bool FitsInt32(int64_t width, int64_t height) {
  const int64_t row = 3 * width + width % 4;
  return height == 0 || row <= INT32_MAX / height;
}

}  // namespace bitmaprows
