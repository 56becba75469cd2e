#pragma once

#include <cstddef>
#include <cstdint>

/// Three-dimensional array of int32_t counts, element (i, j, k) at cube[i][j][k] with k
/// fastest in one contiguous block: the hue x saturation x value histogram.
class iIntCube {
public:
  /// 0 x 0 x 0 with a zeroed minimal block.
  iIntCube();
  iIntCube(const iIntCube& other);
  ~iIntCube();

  /// Nothing on self-assignment; otherwise takes the source's sizes and counts.
  iIntCube& operator=(const iIntCube& other);
  /// Every count = value, kept to its low 32 bits.
  iIntCube& operator=(long value);

  /// Same sizes: every count 0; else new zeroed storage.
  void ResizeAndClear(long nPlanes, long nRows, long nCols);
  /// Same sizes: nothing; else new storage with undefined counts.
  void Resize(long nPlanes, long nRows, long nCols);
  /// Sum of all counts; 0 for an empty cube.
  long Sum() const;

  long GetnPlanes() const { return m_nPlanes; }
  long GetnRows() const { return m_nRows; }
  long GetnCols() const { return m_nCols; }
  /// Row table of plane i: cube[i][j][k]; not bounds-checked.
  int32_t** operator[](long i) { return m_data[i]; }
  const int32_t* const* operator[](long i) const { return m_data[i]; }
  /// First count of the contiguous block of nPlanes * nRows * nCols counts.
  int32_t* Data() { return m_data[0][0]; }
  const int32_t* Data() const { return m_data[0][0]; }
  /// Number of counts, nPlanes * nRows * nCols.
  size_t Size() const {
    return static_cast<size_t>(m_nPlanes) * static_cast<size_t>(m_nRows) * static_cast<size_t>(m_nCols);
  }

private:
  /// New storage of the given sizes; a failure leaves the cube as it was.
  void Reallocate(long nPlanes, long nRows, long nCols, bool clear);

  int32_t*** m_data = nullptr;
  long m_nPlanes = 0;
  long m_nRows = 0;
  long m_nCols = 0;
};
