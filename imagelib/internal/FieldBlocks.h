#pragma once
// Checks and rectangle moves shared by the real and byte fields. Rows are contiguous,
// so every row segment moves as one block.

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "ErrExit.h"

namespace fieldblocks {

/// Fails with the constructors' messages unless both sizes are >= 0 (rows tested first).
inline void CheckSizes(const char* where, long nv, long nh) {
  if (nv < 0) ErrExit(where, "number of rows must be >= 0");
  if (nh < 0) ErrExit(where, "number of columns must be >= 0");
}

/// Fails with "v out of Range" / "h out of Range" unless (v, h) lies inside nv x nh.
inline void CheckElement(const char* where, long v, long h, long nv, long nh) {
  if (v < 0 || v > nv - 1) ErrExit(where, "v out of Range");
  if (h < 0 || h > nh - 1) ErrExit(where, "h out of Range");
}

/// Copies an nRows x nCols rectangle that is already known to lie inside both fields.
/// Source and destination may be the same field: rows then run bottom-up when the
/// rectangle moves down, and each segment moves with memmove, so no element is read
/// after it was overwritten.
template <class T>
void MoveRect(T* const* dst, long vTo, long hTo, const T* const* src, long vFrom, long hFrom, long nRows,
              long nCols) {
  if (nRows <= 0 || nCols <= 0) return;
  const size_t bytes = static_cast<size_t>(nCols) * sizeof(T);
  const bool sameField = static_cast<const void*>(dst) == static_cast<const void*>(src);
  if (sameField && vTo > vFrom) {
    for (long i = nRows - 1; i >= 0; --i) std::memmove(dst[vTo + i] + hTo, src[vFrom + i] + hFrom, bytes);
  } else {
    for (long i = 0; i < nRows; ++i) std::memmove(dst[vTo + i] + hTo, src[vFrom + i] + hFrom, bytes);
  }
}

/// Pastes a bnv x bnh block at (v, h), cut at the bottom and right edges; (v, h) is
/// already checked. Returns true when nothing was cut.
template <class T>
bool PutClipped(T* const* dst, long nv, long nh, const T* const* block, long bnv, long bnh, long v, long h) {
  const long nRows = std::min(bnv, nv - v);
  const long nCols = std::min(bnh, nh - h);
  MoveRect(dst, v, h, block, 0, 0, nRows, nCols);
  return nRows == bnv && nCols == bnh;
}

/// Copies the nRows x nCols rectangle at (vFrom, hFrom) of src to (vTo, hTo) of dst,
/// cut to both fields. Returns true when nothing was cut.
template <class T>
bool CopyBlock(const char* where, T* const* dst, long nv, long nh, const T* const* src, long srcNv, long srcNh,
               long vFrom, long hFrom, long nRows, long nCols, long vTo, long hTo) {
  if (nRows < 1 || nCols < 1) ErrExit(where, "Block sizes must be >0");
  if (vTo < 0 || vTo > nv - 1 || hTo < 0 || hTo > nh - 1) ErrExit(where, "To-position out of range");
  if (vFrom < 0 || vFrom > srcNv - 1 || hFrom < 0 || hFrom > srcNh - 1) ErrExit(where, "From-position out of range");
  bool whole = true;
  if (nRows > nv - vTo) {
    nRows = nv - vTo;
    whole = false;
  }
  if (nRows > srcNv - vFrom) {
    nRows = srcNv - vFrom;
    whole = false;
  }
  if (nCols > nh - hTo) {
    nCols = nh - hTo;
    whole = false;
  }
  if (nCols > srcNh - hFrom) {
    nCols = srcNh - hFrom;
    whole = false;
  }
  MoveRect(dst, vTo, hTo, src, vFrom, hFrom, nRows, nCols);
  return whole;
}

/// Sets rows v..v+nRows-1, columns h..h+nCols-1 to value after the three checks in order.
template <class T>
void SetSubField(const char* where, T* const* rows, long nv, long nh, long v, long h, long nRows, long nCols,
                 T value) {
  if (v < 0 || h < 0) ErrExit(where, "up/left corner out of field");
  if (nRows < 0 || nCols < 0) ErrExit(where, "size must be >= 0");
  // Written as differences so that huge arguments cannot overflow.
  if (nRows > nv - v || nCols > nh - h) ErrExit(where, "size out of range");
  if (nRows == 0 || nCols == 0) return;
  if (value == T(0)) {
    const size_t bytes = static_cast<size_t>(nCols) * sizeof(T);
    for (long i = 0; i < nRows; ++i) std::memset(rows[v + i] + h, 0, bytes);
  } else {
    for (long i = 0; i < nRows; ++i) std::fill_n(rows[v + i] + h, nCols, value);
  }
}

}  // namespace fieldblocks
