#pragma once
// Row storage of the fields: a table of row pointers into one contiguous row-major
// block, so a whole field can be filled or copied as one block.

#include <cstddef>
#include <cstdint>

#include "iTypes.h"

/// nv x nh RealDat rows; table and block each start one spare element early.
RealDat** AllocRealField(long nv, long nh, iClear clear);
/// Releases storage from AllocRealField; a null table is ignored.
void FreeRealField(RealDat** rows);

/// nv x nh rows of T (uint8_t, int16_t or int32_t); never less than 4 bytes each.
template <class T>
T** AllocField(long nv, long nh, iClear clear);
/// Releases storage from AllocField; a null table is ignored.
template <class T>
void FreeField(T** rows);

/// nPlanes x nRows x nCols int32_t cube: cube[i][j][k], k fastest, one contiguous block.
/// Plane table, row table and block always hold at least one entry, so cube[0][0] exists.
int32_t*** AllocIntCube(long nPlanes, long nRows, long nCols, iClear clear);
/// Releases storage from AllocIntCube and sets cube to null; a null cube is ignored.
void FreeIntCube(int32_t***& cube);

/// nv * nh as a size_t, or fails through ErrExit(where, "Allocation error") when negative
/// or beyond what can be addressed (times elementSize).
size_t CheckedElementCount(long nv, long nh, size_t elementSize, const char* where);
