/*
 * Implements the RealDat field over a row table F from AllocRealField whose rows share one
 * contiguous block, so element-wise operations, copies and sums run over Data() and Size() as a
 * flat array. Storage changes go through Reallocate, which allocates before freeing, or SetData,
 * which adopts a finished table; Transpose and MatMulEqual build their result in a new table and
 * adopt it last. The text constructor counts separators to size the table, then fills it with a
 * locale-independent number reader. Block operations leave clipping and copying to the fieldblocks
 * helpers.
 */
#include "iRealField.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "ErrExit.h"
#include "FieldAlloc.h"
#include "FieldBlocks.h"
#include "iException.h"
#include "iUcharField.h"
#include "iVectorR.h"

namespace {

// Place name for every error of the text constructor.
constexpr char kTextPlace[] = "iRealField:constructor";
// Only these characters may appear in the text form; anything else is refused before parsing.
constexpr char kTextChars[] = "1234567890.,;-+ ";

/// Reads one number of the text form with strtod's rules for the characters that form
/// admits (blanks, a sign, digits, a point), independent of the process locale. On no
/// conversion value is 0 and the start is returned, as strtod does.
const char* ParseNumber(const char* start, double& value) {
  const char* p = start;
  while (*p == ' ') ++p;
  // The sign is taken here and applied at the end, because from_chars does not accept a leading
  // '+'.
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  // The number ends at the first character that is neither a digit nor a point, so a blank or
  // separator stops it.
  const char* end = p;
  while ((*end >= '0' && *end <= '9') || *end == '.') ++end;
  double magnitude = 0.0;
  // Example: " -1.5," skips the blank, notes the minus, parses 1.5, and returns a pointer to the
  // comma, giving -1.5.
  const std::from_chars_result r = std::from_chars(p, end, magnitude, std::chars_format::fixed);
  // No digits, such as a lone sign or ".", give invalid_argument; returning start leaves the
  // separator search to the caller.
  if (r.ec == std::errc::invalid_argument) {
    value = 0.0;
    return start;
  }
  if (r.ec == std::errc::result_out_of_range) {
    // Too large overflows to infinity, too small underflows to zero, as strtod gives;
    // only a nonzero integer part can be too large.
    bool overflow = false;
    // Only digits before the point are inspected: a 400-digit integer becomes HUGE_VAL, while
    // "0.000...1" with 400 zeros becomes 0.
    for (const char* q = p; q < r.ptr && *q != '.'; ++q) overflow = overflow || *q != '0';
    magnitude = overflow ? HUGE_VAL : 0.0;
  }
  value = negative ? -magnitude : magnitude;
  return r.ptr;
}

/// Fills rows (nv x nh) from the text; false on a missing separator.
bool ParseText(const char* text, RealDat** rows, long nv, long nh) {
  const char* p = text;
  for (long v = 0; v < nv; ++v) {
    for (long h = 0; h < nh; ++h) {
      double x = 0.0;
      p = ParseNumber(p, x);
      rows[v][h] = static_cast<RealDat>(x);
      // After each element but the last of a row, move past the next comma; no comma left means
      // the text holds fewer elements than the counted shape.
      if (h < nh - 1) {
        if (*p != ',') p = std::strchr(p, ',');
        if (!p) return false;
        ++p;
      }
    }
    // Every row but the last is closed by a ';', found the same way.
    if (v < nv - 1) {
      if (*p != ';') p = std::strchr(p, ';');
      if (!p) return false;
      ++p;
    }
  }
  // Text after the last element is not examined.
  return true;
}

/// Half away from zero in floating point; a rounded -0 reads +0 like an integer result.
inline RealDat RoundHalfAway(RealDat x) {
  // Example: 2.5 gives trunc(3.0) = 3, -2.5 gives -3, and -0.2 gives trunc(-0.7) = -0, which the
  // added 0.0 turns into +0.
  const double d = static_cast<double>(x);
  return static_cast<RealDat>(std::trunc(d + std::copysign(0.5, d)) + 0.0);
}

}  // namespace

// Even the empty field owns an allocation, so F is not null and Data() can read F[0].
iRealField::iRealField() {
  F = AllocRealField(0, 0, iClear::Yes);
}

iRealField::iRealField(long nv, long nh, iClear clear) {
  fieldblocks::CheckSizes("iRealField::constructor", nv, nh);
  F = AllocRealField(nv, nh, clear);
  this->nv = nv;
  this->nh = nh;
}

iRealField::iRealField(long nv, long nh, RealDat value) {
  fieldblocks::CheckSizes("iRealField::constructor", nv, nh);
  // A zero value asks the allocator to clear the block, so no fill pass is needed.
  F = AllocRealField(nv, nh, value == 0 ? iClear::Yes : iClear::No);
  this->nv = nv;
  this->nh = nh;
  if (value != 0) std::fill_n(Data(), Size(), value);
}

iRealField::iRealField(const char* text) {
  // Null, empty, or any character outside kTextChars is refused.
  if (!text || !*text || text[std::strspn(text, kTextChars)] != '\0') ErrExit(kTextPlace, "Invalid input string");
  // Rows are one more than the semicolons; each row has one comma fewer than elements, so elements
  // are commas plus rows. Example: "1,0;0,1" has 1 semicolon and 2 commas: rows 2, total 4, cols
  // 2.
  const long rows = 1 + static_cast<long>(std::count(text, text + std::strlen(text), ';'));
  const long total = static_cast<long>(std::count(text, text + std::strlen(text), ',')) + rows;
  // A total not divisible by the rows cannot give equal rows: "1,2;3" has rows 2 and total 3.
  if (total % rows != 0) ErrExit(kTextPlace, "Invalid input string");
  const long cols = total / rows;
  // Uncleared, since a successful parse writes every element.
  RealDat** table = AllocRealField(rows, cols, iClear::No);
  if (!ParseText(text, table, rows, cols)) {
    // The constructor fails, so no destructor will release the storage.
    FreeRealField(table);
    ErrExit(kTextPlace, "Invalid input string");
  }
  // Members are set only after the parse succeeds.
  F = table;
  nv = rows;
  nh = cols;
}

iRealField::iRealField(const iRealField& other) : iField(other) {
  F = AllocRealField(other.nv, other.nh, iClear::No);
  nv = other.nv;
  nh = other.nh;
  std::memcpy(Data(), other.Data(), Size() * sizeof(RealDat));
}

iRealField::iRealField(iRealField&& other) : iField(other) {
  // Allocated before anything changes, so a failure leaves other intact.
  RealDat** empty = AllocRealField(0, 0, iClear::Yes);
  F = other.F;
  nv = other.nv;
  nh = other.nh;
  other.F = empty;
  other.nv = 0;
  other.nh = 0;
}

iRealField::iRealField(const iUcharField& other) {
  F = AllocRealField(other.Getnv(), other.Getnh(), iClear::No);
  nv = other.Getnv();
  nh = other.Getnh();
  // copy_n converts each unsigned char to RealDat by value, which a byte copy would not.
  std::copy_n(other.Data(), Size(), Data());
}

iRealField::~iRealField() { FreeRealField(F); }

void iRealField::Reallocate(long nv, long nh, iClear clear) {
  // Allocate first: a failure leaves the field as it was.
  RealDat** rows = AllocRealField(nv, nh, clear);
  FreeRealField(F);
  F = rows;
  this->nv = nv;
  this->nh = nh;
}

iRealField& iRealField::operator=(const iRealField& other) {
  if (this == &other) return *this;
  // Equal shapes reuse the block; only a differing shape reallocates.
  if (nv != other.nv || nh != other.nh) Reallocate(other.nv, other.nh, iClear::No);
  std::memcpy(Data(), other.Data(), Size() * sizeof(RealDat));
  return *this;
}

// The table for other is allocated before F is freed, so a failure leaves both fields unchanged.
iRealField& iRealField::operator=(iRealField&& other) {
  if (this == &other) return *this;
  RealDat** empty = AllocRealField(0, 0, iClear::Yes);
  FreeRealField(F);
  F = other.F;
  nv = other.nv;
  nh = other.nh;
  other.F = empty;
  other.nv = 0;
  other.nh = 0;
  return *this;
}

iRealField& iRealField::operator=(const iUcharField& other) {
  // No self check: the source is of another type; matching sizes reuse the block.
  if (nv != other.Getnv() || nh != other.Getnh()) Reallocate(other.Getnv(), other.Getnh(), iClear::No);
  std::copy_n(other.Data(), Size(), Data());
  return *this;
}

iRealField& iRealField::operator=(RealDat value) {
  // The memset path relies on all-zero bytes reading as 0 in RealDat.
  if (value == 0)
    std::memset(Data(), 0, Size() * sizeof(RealDat));
  else
    std::fill_n(Data(), Size(), value);
  return *this;
}

RealDat iRealField::GetElement(long v, long h) const {
  fieldblocks::CheckElement("iRealField::GetElement", v, h, nv, nh);
  return F[v][h];
}

void iRealField::SetElement(long v, long h, RealDat value) {
  fieldblocks::CheckElement("iRealField::SetElement", v, h, nv, nh);
  F[v][h] = value;
}

void iRealField::GetRow(long v, iVectorR& out) const {
  if (out.GetLength() != nh) ErrExit("iRealField::GetRow", "Wrong length of vector");
  // Rows 0..nv-1 only; an empty field rejects every v.
  if (v < 0 || v > nv - 1) ErrExit("iRealField::GetRow", "Index out of range");
  std::memcpy(out.Data(), F[v], static_cast<size_t>(nh) * sizeof(RealDat));
}

void iRealField::PutRow(long v, const iVectorR& in) {
  if (in.GetLength() != nh) ErrExit("iRealField::PutRow", "Wrong length of vector");
  if (v < 0 || v > nv - 1) ErrExit("iRealField::PutRow", "Index out of range");
  std::memcpy(F[v], in.Data(), static_cast<size_t>(nh) * sizeof(RealDat));
}

// Passing the current F keeps it and only updates the sizes; any other table frees the old one.
void iRealField::SetData(long nv, long nh, RealDat** rows) {
  if (rows != F) FreeRealField(F);
  F = rows;
  this->nv = nv;
  this->nh = nh;
}

void iRealField::Print() {
  std::printf("# ------ Print iRealField --------------- \n");
  for (long v = 0; v < nv; ++v) {
    for (long h = 0; h < nh; ++h) std::printf("%g\t", static_cast<double>(F[v][h]));
    std::printf("\n");
  }
}

// ---------------------------------------------------------------- element-wise

iRealField& iRealField::operator*=(RealDat x) {
  // A zero factor clears the block, non-finite elements included.
  if (x == 0) return *this = RealDat(0);
  RealDat* p = Data();
  const size_t n = Size();
  for (size_t i = 0; i < n; ++i) p[i] *= x;
  return *this;
}

iRealField& iRealField::operator+=(RealDat x) {
  // Adding 0 changes nothing, so the pass is skipped.
  if (x == 0) return *this;
  RealDat* p = Data();
  const size_t n = Size();
  for (size_t i = 0; i < n; ++i) p[i] += x;
  return *this;
}

iRealField& iRealField::operator-=(RealDat x) {
  if (x == 0) return *this;
  RealDat* p = Data();
  const size_t n = Size();
  for (size_t i = 0; i < n; ++i) p[i] -= x;
  return *this;
}

iRealField& iRealField::operator/=(RealDat x) {
  if (x == 0) ErrExit("iRealField::operator/=", "Division by zero");
  // One reciprocal for the whole field, so the result is a product as for operator*=.
  const RealDat r = RealDat(1) / x;
  RealDat* p = Data();
  const size_t n = Size();
  // Example: x = 4 gives r = 0.25; a result can differ from true division in its last bit.
  for (size_t i = 0; i < n; ++i) p[i] *= r;
  return *this;
}

iRealField& iRealField::operator+=(const iRealField& b) {
  if (nv != b.nv || nh != b.nh) ErrExit("iRealField::operator+=", "Dimensions of arrays differ");
  RealDat* p = Data();
  const RealDat* q = b.Data();
  const size_t n = Size();
  for (size_t i = 0; i < n; ++i) p[i] += q[i];
  return *this;
}

iRealField& iRealField::operator-=(const iRealField& b) {
  if (nv != b.nv || nh != b.nh)
    ErrExit("iRealField::operator-=", "Dimensions of arrays differ: (nvl,nhl)=(%ld,%ld), (nvr,nhr)=(%ld,%ld)", nv,
            nh, b.nv, b.nh);
  RealDat* p = Data();
  const RealDat* q = b.Data();
  const size_t n = Size();
  for (size_t i = 0; i < n; ++i) p[i] -= q[i];
  return *this;
}

// Works on a copy, so this field is left unchanged.
iRealField iRealField::operator+(RealDat x) const {
  iRealField result(*this);
  result += x;
  return result;
}

double iRealField::Sum() const {
  const RealDat* p = Data();
  const size_t n = Size();
  double sum = 0.0;
  // Accumulated in double whatever RealDat is.
  for (size_t i = 0; i < n; ++i) sum += p[i];
  return sum;
}

RealDat iRealField::GetMax() const {
  // An empty field has no first element to start the search from.
  if (nv == 0 || nh == 0) ErrExit("iRealField::GetMax", "nv nh must be > 0");
  const RealDat* p = Data();
  const size_t n = Size();
  RealDat best = p[0];
  // A NaN never compares greater, so it is kept only when it is the first element.
  for (size_t i = 1; i < n; ++i)
    if (p[i] > best) best = p[i];
  return best;
}

bool iRealField::Clip(RealDat min, RealDat max) {
  RealDat* p = Data();
  const size_t n = Size();
  bool changed = false;
  for (size_t i = 0; i < n; ++i) {
    // min is applied before max, so with min above max an element below min ends at max; NaN
    // elements fail both tests and stay.
    if (p[i] < min) {
      p[i] = min;
      changed = true;
    }
    if (p[i] > max) {
      p[i] = max;
      changed = true;
    }
  }
  return changed;
}

void iRealField::Round() {
  // Rounded in floating point, so elements beyond the 32-bit range stay defined.
  RealDat* p = Data();
  const size_t n = Size();
  for (size_t i = 0; i < n; ++i) p[i] = RoundHalfAway(p[i]);
}

// ---------------------------------------------------------------- comparisons

bool iRealField::isEqual(RealDat value, RealDat tol) const {
  if (nv == 0 || nh == 0) ErrExit("iRealField::isEqual", "nv nh must be > 0");
  const RealDat* p = Data();
  const size_t n = Size();
  for (size_t i = 0; i < n; ++i)
    if (!(std::fabs(static_cast<double>(p[i]) - value) < tol)) return false;
  return true;
}

bool iRealField::isEqual(const iRealField& b, RealDat tol) const {
  if (nv != b.nv || nh != b.nh) ErrExit("iRealField:: isEqual", "Dimensions of arrays differ");
  const RealDat* p = Data();
  const RealDat* q = b.Data();
  const size_t n = Size();
  for (size_t i = 0; i < n; ++i)
    if (!(std::fabs(static_cast<double>(q[i]) - p[i]) < tol)) return false;
  return true;
}

long iRealField::isEqual(const iRealField& b, iUcharField& SEqual, RealDat tol) const {
  if (nv != b.nv || nh != b.nh)
    ErrExit("iRealField:: isEqual", "Dimensions of arrays differ: (%ld,%ld)!=(%ld,%ld)", nv, nh, b.nv, b.nh);
  if (nv != SEqual.Getnv() || nh != SEqual.Getnh())
    ErrExit("iRealField:: isEqual", "Dimensions of this and SEqual differ: (%ld,%ld)!=(%ld,%ld)", nv, nh,
            SEqual.Getnv(), SEqual.Getnh());
  const RealDat* p = Data();
  const RealDat* q = b.Data();
  unsigned char* s = SEqual.Data();
  const size_t n = Size();
  long count = 0;
  for (size_t i = 0; i < n; ++i) {
    // SEqual gets 1 or 0 per element in the same flat order, and the count returned is the number
    // of ones.
    const bool equal = std::fabs(static_cast<double>(p[i]) - q[i]) < tol;
    s[i] = equal ? 1 : 0;
    count += equal ? 1 : 0;
  }
  return count;
}

bool iRealField::isSymmetricAndOdd() const {
  if (nv == 0 || nh == 0) ErrExit("iRealField::isSymmetricAndOdd", "nv nh must be > 0");
  // Only the row count must be odd; an even column count can still pass.
  if (nv % 2 == 0) return false;
  // Each element must equal its left-right mirror F[i][nh-1-j] and its top-bottom mirror
  // F[nv-1-i][j]. Example: rows 1,2,1; 4,5,4; 1,2,1 pass.
  for (long i = 0; i < nv; ++i)
    for (long j = 0; j < nh; ++j)
      if (!(F[i][j] == F[i][nh - 1 - j]) || !(F[i][j] == F[nv - 1 - i][j])) return false;
  return true;
}

// ---------------------------------------------------------------- matrices

void iRealField::Transpose() {
  // The new table is nh x nv; old element (j, i) becomes (i, j), and SetData frees the old table.
  RealDat** rows = AllocRealField(nh, nv, iClear::No);
  for (long i = 0; i < nh; ++i)
    for (long j = 0; j < nv; ++j) rows[i][j] = F[j][i];
  SetData(nh, nv, rows);
}

void iRealField::MatMulEqual(const iRealField& b) {
  // Inner sizes must match: nv x nh times nh x b.nh gives nv x b.nh.
  if (b.nv != nh) ErrExit("iRealField::MatMulEqual", " matrix multiplication not possible!");
  RealDat** rows = nullptr;
  try {
    rows = AllocRealField(nv, b.nh, iClear::Yes);
  } catch (const iException&) {
    // Only an iException from the allocation is turned into this message.
    ErrExit("iRealField::MatMulEqual", " not enough memory!");
  }
  // b may be this field: it is only read until the new storage is taken over.
  for (long i = 0; i < nv; ++i)
    for (long j = 0; j < b.nh; ++j) {
      double sum = 0.0;
      // Products accumulate in double and are narrowed once per result element.
      for (long k = 0; k < nh; ++k) sum += static_cast<double>(F[i][k]) * static_cast<double>(b.F[k][j]);
      rows[i][j] = static_cast<RealDat>(sum);
    }
  // F is replaced only here, after the last read of F and b.F.
  SetData(nv, b.nh, rows);
}

iRealField iRealField::operator*(const iRealField& b) const {
  // Multiplies a copy, so this field keeps its value.
  iRealField result(*this);
  result.MatMulEqual(b);
  return result;
}

// ---------------------------------------------------------------- blocks

bool iRealField::GetBlock(iRealField& block, long v, long h) const {
  // Only the top-left corner must lie inside; the block may overhang the bottom and right edges.
  if (v < 0 || v > nv - 1 || h < 0 || h > nh - 1)
    ErrExit("iRealField::GetBlock", "Position (%ld,%ld) out of range (nv,nh)=(%ld,%ld)", v, h, nv, nh);
  // Rows and columns that fit between (v, h) and the edge. Example: a 5 x 5 field and a 3 x 3
  // block at (4, 3) give nRows = min(3, 1) = 1, nCols = min(3, 2) = 2, so fits is false.
  const long nRows = std::min(block.nv, nv - v);
  const long nCols = std::min(block.nh, nh - h);
  const bool fits = nRows == block.nv && nCols == block.nh;
  // The part of the block outside this field reads 0.
  if (!fits) block = RealDat(0);
  // The fitting part goes to the top-left of the block.
  fieldblocks::MoveRect(block.F, 0, 0, F, v, h, nRows, nCols);
  return fits;
}

bool iRealField::PutBlock(const iRealField& block, long v, long h) {
  if (v < 0 || v > nv - 1 || h < 0 || h > nh - 1)
    ErrExit("iRealField::PutBlock", "Position (%ld,%ld) out of range (nv,nh)=(%ld,%ld)", v, h, nv, nh);
  // Clipping to the field is left to PutClipped, whose result is returned.
  return fieldblocks::PutClipped(F, nv, nh, block.F, block.nv, block.nh, v, h);
}

bool iRealField::CopyBlock(const iRealField& src, long vFrom, long hFrom, long nRows, long nCols, long vTo,
                           long hTo) {
  return fieldblocks::CopyBlock("iRealField::CopyBlock", F, nv, nh, src.F, src.nv, src.nh, vFrom, hFrom, nRows, nCols,
                                vTo, hTo);
}

bool iRealField::CopyBlock(const iRealField& src, long v, long h, long nRows, long nCols) {
  // Source and destination use the same position.
  return CopyBlock(src, v, h, nRows, nCols, v, h);
}

void iRealField::SetSubField(long v, long h, long nRows, long nCols, RealDat value) {
  fieldblocks::SetSubField("iRealField::SetSubField", F, nv, nh, v, h, nRows, nCols, value);
}
