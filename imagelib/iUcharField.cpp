/*
 * Holds an nv x nh byte picture or mask in row storage from AllocField. Data() reads all the bytes
 * as one block starting at F[0], and Size() gives nv*nh; every bulk loop, memcpy and memset relies
 * on this. Storage changes go through Reallocate or the move operations, and each of them
 * allocates the replacement before it releases the old rows. Real fields come in through three
 * conversions that differ only in how an element becomes a byte. Mask operations treat any nonzero
 * byte as set. Bounds checks and block work are passed to the fieldblocks helpers.
 */
#include "iUcharField.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ErrExit.h"
#include "FieldAlloc.h"
#include "FieldBlocks.h"
#include "iRealField.h"

namespace {

/// Half away from zero in floating point, so no value is converted out of range.
inline double RoundHalfAway(RealDat x) {
  // Widening to double is exact, so adding 0.5 cannot round the float. For example, 2.5 gives
  // trunc(3.0) = 3, -2.5 gives -3 and 2.4 gives trunc(2.9) = 2.
  const double d = static_cast<double>(x);
  return std::trunc(d + std::copysign(0.5, d));
}

/// Low eight bits of the integer r. Every float of magnitude 2^31 or more is a multiple
/// of 256, so its low bits are 0; infinities and NaN, which have no integer, give 0 too.
inline unsigned char LowByte(double r) {
  // Inside the range, the value goes through int64 and uint32, so negative values wrap. For
  // example, -1 becomes 0xFFFFFFFF and gives 255, and 300 gives 44.
  if (!(std::fabs(r) < 2147483648.0)) return 0;
  return static_cast<unsigned char>(static_cast<uint32_t>(static_cast<int64_t>(r)) & 0xFFu);
}

/// Clamps an integer-valued r to 0..255 before converting; NaN gives 0.
inline unsigned char ClampByte(double r) {
  // The negated test sends both NaN and every value up to 0 to 0. Values between 0 and 255 are
  // truncated by the cast, so 12.7 gives 12.
  if (!(r > 0.0)) return 0;
  if (r >= 255.0) return 255;
  return static_cast<unsigned char>(r);
}

}  // namespace

// Even an empty field gets an allocation, so F can be indexed for Data().
iUcharField::iUcharField() { F = AllocField<uint8_t>(0, 0, iClear::Yes); }

iUcharField::iUcharField(long nv, long nh, iClear clear) {
  fieldblocks::CheckSizes("iUcharField::constructor", nv, nh);
  F = AllocField<uint8_t>(nv, nh, clear);
  this->nv = nv;
  this->nh = nh;
}

iUcharField::iUcharField(long nv, long nh, unsigned char value) {
  fieldblocks::CheckSizes("iUcharField::constructor", nv, nh);
  // A value of 0 is served by cleared storage. Any other value is written with memset after nv and
  // nh are set, because Size() reads them.
  F = AllocField<uint8_t>(nv, nh, value == 0 ? iClear::Yes : iClear::No);
  this->nv = nv;
  this->nh = nh;
  if (value != 0) std::memset(Data(), value, Size());
}

iUcharField::iUcharField(const iUcharField& other) : iField(other) {
  // Uncleared storage is enough here, because memcpy overwrites every byte.
  F = AllocField<uint8_t>(other.nv, other.nh, iClear::No);
  nv = other.nv;
  nh = other.nh;
  std::memcpy(Data(), other.Data(), Size());
}

iUcharField::iUcharField(iUcharField&& other) : iField(other) {
  // The empty replacement is allocated before anything is taken. If that allocation fails, other
  // keeps its storage and shape.
  unsigned char** empty = AllocField<uint8_t>(0, 0, iClear::Yes);
  F = other.F;
  nv = other.nv;
  nh = other.nh;
  other.F = empty;
  other.nv = 0;
  other.nh = 0;
}

iUcharField::~iUcharField() { FreeField(F); }

void iUcharField::Reallocate(long nv, long nh, iClear clear) {
  // Allocate first: a failure leaves the field as it was.
  unsigned char** rows = AllocField<uint8_t>(nv, nh, clear);
  FreeField(F);
  F = rows;
  this->nv = nv;
  this->nh = nh;
}

iUcharField& iUcharField::operator=(const iUcharField& other) {
  if (this == &other) return *this;
  // Storage is kept when the shapes already match, and only the bytes are copied.
  if (nv != other.nv || nh != other.nh) Reallocate(other.nv, other.nh, iClear::No);
  std::memcpy(Data(), other.Data(), Size());
  return *this;
}

iUcharField& iUcharField::operator=(iUcharField&& other) {
  if (this == &other) return *this;
  // The empty field for other is allocated before the own rows are freed, so a failed allocation
  // leaves both fields intact.
  unsigned char** empty = AllocField<uint8_t>(0, 0, iClear::Yes);
  FreeField(F);
  F = other.F;
  nv = other.nv;
  nh = other.nh;
  other.F = empty;
  other.nv = 0;
  other.nh = 0;
  return *this;
}

iUcharField& iUcharField::operator=(unsigned char value) {
  std::memset(Data(), value, Size());
  return *this;
}

unsigned char iUcharField::GetElement(long v, long h) const {
  fieldblocks::CheckElement("iUcharField::GetElement", v, h, nv, nh);
  return F[v][h];
}

void iUcharField::SetElement(long v, long h, unsigned char value) {
  fieldblocks::CheckElement("iUcharField::SetElement", v, h, nv, nh);
  F[v][h] = value;
}

void iUcharField::FromRealRound(const iRealField& src) {
  // The target takes the shape of src. Values wrap instead of clamping: 255.5 rounds to 256 and is
  // stored as 0, and -0.4 gives 0.
  if (nv != src.Getnv() || nh != src.Getnh()) Reallocate(src.Getnv(), src.Getnh(), iClear::No);
  const RealDat* s = src.Data();
  unsigned char* d = Data();
  const size_t n = Size();
  for (size_t i = 0; i < n; ++i) d[i] = LowByte(RoundHalfAway(s[i]));
}

void iUcharField::FromRealClip(const iRealField& src) {
  if (nv != src.Getnv() || nh != src.Getnh()) Reallocate(src.Getnv(), src.Getnh(), iClear::No);
  const RealDat* s = src.Data();
  unsigned char* d = Data();
  const size_t n = Size();
  // Truncation toward zero commutes with the clamp, so the clamp comes first.
  for (size_t i = 0; i < n; ++i) d[i] = ClampByte(static_cast<double>(s[i]));
}

void iUcharField::FromRealRoundClip(const iRealField& src) {
  if (nv != src.Getnv() || nh != src.Getnh()) Reallocate(src.Getnv(), src.Getnh(), iClear::No);
  const RealDat* s = src.Data();
  unsigned char* d = Data();
  const size_t n = Size();
  // For example, 254.5 rounds to 255, 255.5 rounds to 256 and clamps to 255, and -0.5 rounds to -1
  // and clamps to 0.
  for (size_t i = 0; i < n; ++i) d[i] = ClampByte(RoundHalfAway(s[i]));
}

void iUcharField::SetData(long nv, long nh, unsigned char** rows) {
  // Adopting the field's own rows again must not free them.
  if (rows != F) FreeField(F);
  F = rows;
  this->nv = nv;
  this->nh = nh;
}

void iUcharField::Print() {
  std::printf("------ Print iUcharField --------------- \n");
  for (long v = 0; v < nv; ++v) {
    // Each byte takes a six-character column, so one printed line holds one field row.
    for (long h = 0; h < nh; ++h) std::printf("%6d", static_cast<int>(F[v][h]));
    std::printf("\n");
  }
}

// ---------------------------------------------------------------- mask logic

void iUcharField::Not() {
  // Turns every zero byte into 1 and every nonzero byte into 0.
  unsigned char* p = Data();
  const size_t n = Size();
  // Eight bytes at a time: a byte's high bit, after adding 0x7f to its low seven bits and
  // or-ing the byte itself, is set exactly when the byte is not zero (no carry leaves a byte).
  constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    const uint64_t nonzero = ((w & kLow7) + kLow7) | w;
    // For example, byte 0x00 gives 0x7f, whose high bit is clear, so the result is 1. Bytes 0x01
    // and 0x80 both set the high bit and give 0. After inverting, the shift by 7 moves each byte's
    // high bit into its own lowest bit.
    w = (~nonzero & kHigh) >> 7;
    std::memcpy(p + i, &w, 8);
  }
  // The last n mod 8 bytes are handled one at a time.
  for (; i < n; ++i) p[i] = p[i] == 0 ? 1 : 0;
}

bool iUcharField::isFull() const {
  // A 0 x 0 field is an error rather than true. Any nonzero byte counts as full, not only 1.
  if (nv == 0 || nh == 0) ErrExit("iUcharField::isFull", "nv,nh must be > 0");
  const unsigned char* p = Data();
  return std::find(p, p + Size(), 0) == p + Size();
}

bool iUcharField::isEmpty() const {
  // The field is empty only when every byte is 0.
  if (nv == 0 || nh == 0) ErrExit("iUcharField::isEmpty", "nv,nh must be > 0");
  const unsigned char* p = Data();
  return std::find_if(p, p + Size(), [](unsigned char e) { return e != 0; }) == p + Size();
}

long iUcharField::Sum() const {
  const unsigned char* p = Data();
  const size_t n = Size();
  long sum = 0;
  // Raw byte values are added. A 0/1 mask gives its count of set elements, but a byte of 255 adds
  // 255.
  for (size_t i = 0; i < n; ++i) sum += p[i];
  return sum;
}

void iUcharField::And(const iUcharField& b) {
  if (nv != b.nv || nh != b.nh) ErrExit("iUcharField::And", "Dimensions of arrays differ");
  unsigned char* p = Data();
  const unsigned char* q = b.Data();
  const size_t n = Size();
  // The result is normalised to 0/1 whatever the inputs hold. For example, 5 and 7 give 1, and 5
  // and 0 give 0.
  for (size_t i = 0; i < n; ++i) p[i] = (p[i] != 0 && q[i] != 0) ? 1 : 0;
}

// ---------------------------------------------------------------- blocks

bool iUcharField::PutBlock(const iUcharField& block, long v, long h) {
  // Only the anchor position is checked here. The block's extent against the field is left to
  // PutClipped, whose result is returned.
  if (v < 0 || v > nv - 1 || h < 0 || h > nh - 1) ErrExit("iUcharField::PutBlock", "Position out of range");
  return fieldblocks::PutClipped(F, nv, nh, block.F, block.nv, block.nh, v, h);
}

bool iUcharField::CopyBlock(const iUcharField& src, long vFrom, long hFrom, long nRows, long nCols, long vTo,
                            long hTo) {
  return fieldblocks::CopyBlock("iUcharField::CopyBlock", F, nv, nh, src.F, src.nv, src.nh, vFrom, hFrom, nRows,
                                nCols, vTo, hTo);
}

bool iUcharField::CopyBlock(const iUcharField& src, long v, long h, long nRows, long nCols) {
  // Copies a block to the same position it comes from in src.
  return CopyBlock(src, v, h, nRows, nCols, v, h);
}

void iUcharField::SetSubField(long v, long h, long nRows, long nCols, unsigned char value) {
  fieldblocks::SetSubField("iUcharField::SetSubField", F, nv, nh, v, h, nRows, nCols, value);
}
