#pragma once
// Row storage of the fields: a table of row pointers into one contiguous row-major
// block, so a whole field can be filled or copied as one block.

#include <cstddef>
#include <cstdint>

#include "iTypes.h"

/// Blocks of this many bytes or more start on a 2 MB boundary and are offered transparent
/// huge pages: their first touch then faults 2 MB at a time instead of 4 KB.
constexpr size_t kHugeBlockBytes = size_t{4} << 20;
/// Alignment of the blocks of kHugeBlockBytes or more: one huge page.
constexpr size_t kHugePageBytes = size_t{2} << 20;

/// bytes (0 counts as 1) aligned to align (a power of two; at least that of malloc is always
/// given), zeroed for iClear::Yes; null when memory runs out. From hugeFrom bytes on (never
/// below one huge page) the block starts on a huge page and its whole huge pages are offered
/// transparent huge pages. Every block, large or small, is released by FreeBlock (std::free).
void* AllocBlock(size_t bytes, size_t align, iClear clear, size_t hugeFrom = kHugeBlockBytes);
/// Releases a block of AllocBlock; null is ignored.
void FreeBlock(void* block);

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
