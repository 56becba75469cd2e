/*
 * Manages a histogram cube whose storage comes from AllocIntCube and returns through FreeIntCube.
 * Sizes change only in Reallocate, which allocates the new block before freeing the old and then
 * updates all three sizes with m_data. Copying, filling and summing treat the counts as one flat
 * block through Data() and Size().
 */
#include "iIntCube.h"

#include <algorithm>
#include <cstring>

#include "FieldAlloc.h"

// Even the empty cube owns an allocation, so Data() can read m_data[0][0].
iIntCube::iIntCube() { m_data = AllocIntCube(0, 0, 0, iClear::Yes); }

iIntCube::iIntCube(const iIntCube& other) {
  // Uncleared, since memcpy then overwrites every count.
  m_data = AllocIntCube(other.m_nPlanes, other.m_nRows, other.m_nCols, iClear::No);
  m_nPlanes = other.m_nPlanes;
  m_nRows = other.m_nRows;
  m_nCols = other.m_nCols;
  std::memcpy(Data(), other.Data(), Size() * sizeof(int32_t));
}

iIntCube::~iIntCube() { FreeIntCube(m_data); }

void iIntCube::Reallocate(long nPlanes, long nRows, long nCols, bool clear) {
  int32_t*** fresh = AllocIntCube(nPlanes, nRows, nCols, clear ? iClear::Yes : iClear::No);
  FreeIntCube(m_data);
  m_data = fresh;
  m_nPlanes = nPlanes;
  m_nRows = nRows;
  m_nCols = nCols;
}

iIntCube& iIntCube::operator=(const iIntCube& other) {
  if (this == &other) return *this;
  // Resize reallocates only when a size differs, so equal shapes reuse the existing block before
  // the copy.
  Resize(other.m_nPlanes, other.m_nRows, other.m_nCols);
  std::memcpy(Data(), other.Data(), Size() * sizeof(int32_t));
  return *this;
}

iIntCube& iIntCube::operator=(long value) {
  // Through uint32_t only the low 32 bits remain: 4294967297 becomes 1.
  const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(value));
  if (v == 0)
    std::memset(Data(), 0, Size() * sizeof(int32_t));
  else
    std::fill_n(Data(), Size(), v);
  return *this;
}

void iIntCube::ResizeAndClear(long nPlanes, long nRows, long nCols) {
  // Equal sizes zero the block in place; otherwise the new storage is requested already cleared.
  if (nPlanes == m_nPlanes && nRows == m_nRows && nCols == m_nCols)
    std::memset(Data(), 0, Size() * sizeof(int32_t));
  else
    Reallocate(nPlanes, nRows, nCols, true);
}

void iIntCube::Resize(long nPlanes, long nRows, long nCols) {
  if (nPlanes == m_nPlanes && nRows == m_nRows && nCols == m_nCols) return;
  Reallocate(nPlanes, nRows, nCols, false);
}

long iIntCube::Sum() const {
  const int32_t* p = Data();
  const size_t n = Size();
  long sum = 0;
  // Accumulated in long, so a total above the range of one int32_t count still adds up where long
  // is 64 bits.
  for (size_t i = 0; i < n; ++i) sum += p[i];
  return sum;
}
