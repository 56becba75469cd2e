#include "FieldAlloc.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "ErrExit.h"

size_t CheckedElementCount(long nv, long nh, size_t elementSize, const char* where) {
  if (nv < 0 || nh < 0) ErrExit(where, "Allocation error");
  const size_t v = static_cast<size_t>(nv);
  const size_t h = static_cast<size_t>(nh);
  const size_t limit = std::numeric_limits<size_t>::max() / 4 / (elementSize ? elementSize : 1);
  // The row table is sized by nv alone, so nv is bounded even when nh is 0.
  if (v > limit / sizeof(void*) || (h != 0 && v > limit / h)) ErrExit(where, "Allocation error");
  return v * h;
}

void* AllocBlock(size_t bytes, size_t align, iClear clear, size_t hugeFrom) {
  if (bytes == 0) bytes = 1;
  const bool huge = bytes >= std::max(hugeFrom, kHugePageBytes);
  if (huge) align = std::max(align, kHugePageBytes);
  if (align <= alignof(std::max_align_t))
    return clear == iClear::Yes ? std::calloc(bytes, 1) : std::malloc(bytes);
  // posix_memalign's blocks go back through free like malloc's, so one release serves both.
  void* block = nullptr;
  if (posix_memalign(&block, std::max(align, sizeof(void*)), bytes) != 0) return nullptr;
  if (huge) {
    // Only whole huge pages inside the block are advised, so no page beyond it is faulted in;
    // without huge pages (or with them off) the block works the same with small ones.
    const size_t whole = bytes / kHugePageBytes * kHugePageBytes;
    (void)madvise(block, whole, MADV_HUGEPAGE);
  }
  if (clear == iClear::Yes) std::memset(block, 0, bytes);
  return block;
}

void FreeBlock(void* block) {
  std::free(block);
}

RealDat** AllocRealField(long nv, long nh, iClear clear) {
  const size_t count = CheckedElementCount(nv, nh, sizeof(RealDat), "AllocRealField");
  const size_t nRows = static_cast<size_t>(nv > 1 ? nv : 1);
  RealDat** table = static_cast<RealDat**>(std::malloc((nRows + 1) * sizeof(RealDat*)));
  if (!table) ErrExit("AllocRealField", "Allocation error");
  RealDat* block = static_cast<RealDat*>(AllocBlock((count + 1) * sizeof(RealDat), alignof(RealDat), clear));
  if (!block) {
    std::free(table);
    ErrExit("AllocRealField", "Allocation error");
  }
  RealDat** rows = table + 1;
  rows[0] = block + 1;
  for (long v = 1; v < nv; ++v) rows[v] = rows[v - 1] + nh;
  return rows;
}

void FreeRealField(RealDat** rows) {
  if (!rows) return;
  if (rows[0]) FreeBlock(rows[0] - 1);
  std::free(rows - 1);
}

template <class T>
T** AllocField(long nv, long nh, iClear clear) {
  const size_t count = CheckedElementCount(nv, nh, sizeof(T), "AllocField");
  size_t tableBytes = static_cast<size_t>(nv) * sizeof(T*);
  if (tableBytes < 4) tableBytes = 4;
  size_t blockBytes = count * sizeof(T);
  if (blockBytes < 4) blockBytes = 4;
  T** rows = static_cast<T**>(std::malloc(tableBytes < sizeof(T*) ? sizeof(T*) : tableBytes));
  if (!rows) ErrExit("AllocField", "Allocation error");
  T* block = static_cast<T*>(AllocBlock(blockBytes, alignof(T), clear));
  if (!block) {
    std::free(rows);
    ErrExit("AllocField", "Allocation error");
  }
  // Row 0 is stored even for a field without rows, so the block can always be found.
  rows[0] = block;
  for (long v = 1; v < nv; ++v) rows[v] = rows[v - 1] + nh;
  return rows;
}

template <class T>
void FreeField(T** rows) {
  if (!rows) return;
  if (rows[0]) FreeBlock(rows[0]);
  std::free(rows);
}

template uint8_t** AllocField<uint8_t>(long, long, iClear);
template int16_t** AllocField<int16_t>(long, long, iClear);
template int32_t** AllocField<int32_t>(long, long, iClear);
template void FreeField<uint8_t>(uint8_t**);
template void FreeField<int16_t>(int16_t**);
template void FreeField<int32_t>(int32_t**);

int32_t*** AllocIntCube(long nPlanes, long nRows, long nCols, iClear clear) {
  constexpr const char* kPlace = "AllocIntCube";
  const size_t nPlaneRows = CheckedElementCount(nPlanes, nRows, sizeof(int32_t*), kPlace);
  const size_t nRowCols = CheckedElementCount(nRows, nCols, sizeof(int32_t), kPlace);
  const size_t count = CheckedElementCount(nPlanes, static_cast<long>(nRowCols), sizeof(int32_t), kPlace);
  int32_t*** planes = static_cast<int32_t***>(std::malloc(std::max<size_t>(nPlanes, 1) * sizeof(int32_t**)));
  if (!planes) ErrExit(kPlace, "Allocation error");
  int32_t** rows = static_cast<int32_t**>(std::malloc(std::max<size_t>(nPlaneRows, 1) * sizeof(int32_t*)));
  if (!rows) {
    std::free(planes);
    ErrExit(kPlace, "Allocation error");
  }
  const size_t blockCount = std::max<size_t>(count, 1);
  int32_t* block = static_cast<int32_t*>(AllocBlock(blockCount * sizeof(int32_t), alignof(int32_t), clear));
  if (!block) {
    std::free(rows);
    std::free(planes);
    ErrExit(kPlace, "Allocation error");
  }
  // The first plane and row are stored even for an empty cube, so FreeIntCube finds them.
  planes[0] = rows;
  rows[0] = block;
  for (long i = 0; i < nPlanes; ++i) planes[i] = rows + static_cast<size_t>(i) * static_cast<size_t>(nRows);
  for (size_t r = 1; r < nPlaneRows; ++r) rows[r] = rows[r - 1] + nCols;
  return planes;
}

void FreeIntCube(int32_t***& cube) {
  if (!cube) return;
  if (cube[0]) {
    FreeBlock(cube[0][0]);
    std::free(cube[0]);
  }
  std::free(cube);
  cube = nullptr;
}
