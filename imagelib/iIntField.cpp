/*
 * Implements the int32_t field over a row table F from AllocField<int32_t> whose rows share one
 * contiguous block, so Data() and Size() cover every element. Storage changes only in Reallocate,
 * the moves, or SetData, and each of them updates nv and nh together with F. Moves hand over F and
 * give the source a freshly allocated 0 x 0 table, so the moved-from field can still be used and
 * destroyed.
 */
#include "iIntField.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "FieldAlloc.h"
#include "FieldBlocks.h"

// The empty field still owns an allocation, so F is not null and Data() can read F[0].
iIntField::iIntField() { F = AllocField<int32_t>(0, 0, iClear::Yes); }

iIntField::iIntField(long nv, long nh, iClear clear) {
  fieldblocks::CheckSizes("iIntField::constructor", nv, nh);
  F = AllocField<int32_t>(nv, nh, clear);
  this->nv = nv;
  this->nh = nh;
}

iIntField::iIntField(const iIntField& other) : iField(other) {
  // Uncleared, since memcpy overwrites the whole block.
  F = AllocField<int32_t>(other.nv, other.nh, iClear::No);
  nv = other.nv;
  nh = other.nh;
  std::memcpy(Data(), other.Data(), Size() * sizeof(int32_t));
}

iIntField::iIntField(iIntField&& other) : iField(other) {
  // The replacement table is allocated before anything changes, so a failure leaves other intact.
  int32_t** empty = AllocField<int32_t>(0, 0, iClear::Yes);
  F = other.F;
  nv = other.nv;
  nh = other.nh;
  other.F = empty;
  other.nv = 0;
  other.nh = 0;
}

iIntField::~iIntField() { FreeField(F); }

void iIntField::Reallocate(long nv, long nh, iClear clear) {
  // Allocate first: a failure leaves the field as it was.
  int32_t** rows = AllocField<int32_t>(nv, nh, clear);
  FreeField(F);
  F = rows;
  this->nv = nv;
  this->nh = nh;
}

iIntField& iIntField::operator=(const iIntField& other) {
  if (this == &other) return *this;
  // Equal shapes reuse the block; only a differing shape reallocates.
  if (nv != other.nv || nh != other.nh) Reallocate(other.nv, other.nh, iClear::No);
  std::memcpy(Data(), other.Data(), Size() * sizeof(int32_t));
  return *this;
}

iIntField& iIntField::operator=(iIntField&& other) {
  if (this == &other) return *this;
  // Allocated before F is freed, so a failure leaves both fields unchanged.
  int32_t** empty = AllocField<int32_t>(0, 0, iClear::Yes);
  FreeField(F);
  F = other.F;
  nv = other.nv;
  nh = other.nh;
  other.F = empty;
  other.nv = 0;
  other.nh = 0;
  return *this;
}

iIntField& iIntField::operator=(long value) {
  // Elements are 32 bits: the value wraps to them as a 32-bit store would.
  const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(value));
  // memset suffices for zero because an int32_t of all-zero bytes is 0.
  if (v == 0)
    std::memset(Data(), 0, Size() * sizeof(int32_t));
  else
    std::fill_n(Data(), Size(), v);
  return *this;
}

int32_t iIntField::GetElement(long v, long h) const {
  fieldblocks::CheckElement("iIntField::GetElement", v, h, nv, nh);
  return F[v][h];
}

void iIntField::SetElement(long v, long h, int32_t value) {
  fieldblocks::CheckElement("iIntField::SetElement", v, h, nv, nh);
  F[v][h] = value;
}

void iIntField::SetData(long nv, long nh, int32_t** rows) {
  // Passing the current F keeps the table and only updates the sizes; any other table frees the
  // old one.
  if (rows != F) FreeField(F);
  F = rows;
  this->nv = nv;
  this->nh = nh;
}

void iIntField::Print() {
  std::printf("------ Print iIntField --------------- \n");
  for (long v = 0; v < nv; ++v) {
    // Widened to long to match the %ld format.
    for (long h = 0; h < nh; ++h) std::printf("%6ld", static_cast<long>(F[v][h]));
    std::printf("\n");
  }
}
