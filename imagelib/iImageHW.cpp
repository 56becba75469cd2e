/*
 * Models a fixed-point datapath as a grid of signed 32-bit elements whose arithmetic wraps modulo
 * 2^32, with a word length, fraction bit count and range mask carried alongside. The helpers in
 * the anonymous namespace compute in uint32_t, so an overflow wraps instead of being undefined.
 * Scalar operators first reduce the long operand to its low 32 bits, then apply one helper to each
 * element through ForEach. Field and image operators go through WithField, which checks the sizes
 * before it touches any element. The copy constructor and assignment both route through Set, and
 * FromReal fills the elements from a float field scaled by 2^fracBits.
 */
#include "iImageHW.h"

#include <cmath>
#include <cstring>
#include <new>

#include "ErrExit.h"
#include "FieldAlloc.h"
#include "iIntField.h"
#include "iRealField.h"

namespace {

// 32-bit datapath arithmetic: the operands' low 32 bits, results wrapping as the hardware's do.
inline int32_t Low32(long x) {
  // Going through uint32_t keeps x modulo 2^32, so 4294967301 gives 5 and 4294967295 gives -1.
  return static_cast<int32_t>(static_cast<uint32_t>(x));
}
inline int32_t Wrap(uint32_t x) {
  return static_cast<int32_t>(x);
}
inline int32_t Mul(int32_t a, int32_t b) {
  // The product is formed in unsigned arithmetic, where overflow is defined, so 65536 * 65536
  // wraps to 0 and is not undefined.
  return Wrap(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t Add(int32_t a, int32_t b) {
  return Wrap(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub(int32_t a, int32_t b) {
  return Wrap(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// The one quotient that leaves 32 bits (INT32_MIN / -1) wraps back to INT32_MIN, its remainder is 0.
inline int32_t Div(int32_t a, int32_t b) {
  // Any b other than -1 uses the C++ quotient, truncated toward zero, so -7 / 2 gives -3. b is
  // never 0 here, because every caller rejects a zero divisor first.
  return b == -1 ? Wrap(0u - static_cast<uint32_t>(a)) : a / b;
}
inline int32_t Rem(int32_t a, int32_t b) {
  // The remainder takes the sign of a, so -7 % 2 gives -1.
  return b == -1 ? 0 : a % b;
}

inline int32_t MaskFor(unsigned char wordlen, signed char maskBits) {
  // The shift is (wordlen - maskBits) mod 32, which also keeps it below 32. With wordlen 16 and
  // maskBits 4 the shift is 12, giving 0xFFFFF000. With wordlen 8 and maskBits 10 it is -2 & 31 =
  // 30, giving 0xC0000000. With both 0 the shift is 0 and the mask is all ones.
  const unsigned shift = static_cast<unsigned>(static_cast<int>(wordlen) - maskBits) & 31u;
  return Wrap(0xFFFFFFFFu << shift);
}

// A null text gives an empty comment. An allocation failure is reported through ErrExit under the
// caller's place name.
std::string CopyComment(const char* text, const char* where) {
  try {
    return std::string(text ? text : "");
  } catch (const std::bad_alloc&) {
    ErrExit(where, "Allocation error for comment");
  }
}

// These are the place names the field and image operators hand to ErrExit.
constexpr const char* kMulField = "iImageHW::operator*=(const iIntField &Input)";
constexpr const char* kDivField = "iImageHW::operator/=(const iIntField &Input)";
constexpr const char* kAddField = "iImageHW::operator+=(const iIntField &Input)";
constexpr const char* kSubField = "iImageHW::operator-=(const iIntField &Input)";
constexpr const char* kMulImage = "iImageHW::operator*=(const iImageHW &Input)";
constexpr const char* kDivImage = "iImageHW::operator/=(const iImageHW &Input)";
constexpr const char* kAddImage = "iImageHW::operator+=(const iImageHW &Input)";
constexpr const char* kSubImage = "iImageHW::operator-=(const iImageHW &Input)";

}  // namespace

iImageHW::iImageHW() : comment(CopyComment("Made by default constructor", "iImageHW::constructor")) {
  // Only the storage is set up here; size, bits and mask keep the header defaults, which are 0 x 0
  // and mask -1.
  data = AllocField<int32_t>(0, 0, iClear::Yes);
}

iImageHW::iImageHW(const char* text, long nvIn, long nhIn, long value, unsigned char wordlenIn,
                   char fracBitsIn, char maskBitsIn) {
  const char* where = "iImageHW::constructor";
  // Every check runs before any storage is allocated, so a rejected argument leaves nothing half
  // built.
  if (nvIn < 0) ErrExit(where, "number of rows must be >= 0");
  if (nhIn < 0) ErrExit(where, "number of columns must be >= 0");
  // 31 is accepted although the message says 30: the transform's matrix uses it.
  if (wordlenIn > 31) ErrExit(where, "wordlen must be in [0,30]");
  comment = CopyComment(text, where);
  // The storage is left uncleared because every element is written at the end of the constructor.
  data = AllocField<int32_t>(nvIn, nhIn, iClear::No);
  nv = nvIn;
  nh = nhIn;
  wordlen = wordlenIn;
  fracBits = static_cast<signed char>(fracBitsIn);
  maskBits = static_cast<signed char>(maskBitsIn);
  // The mask is derived only after wordlen and maskBits hold their new values.
  mask = MaskFor(wordlen, maskBits);
  // The value is reduced once and then copied to each element, so 4294967296 fills the image with
  // 0.
  const int32_t v = Low32(value);
  ForEach([v](int32_t& e) { e = v; });
}

iImageHW::iImageHW(const iImageHW& other) {
  // Set needs valid storage to replace; when other is 0 x 0 the sizes already match, so these
  // empty rows are kept.
  data = AllocField<int32_t>(0, 0, iClear::Yes);
  Set(other);
}

iImageHW& iImageHW::operator=(const iImageHW& other) {
  // Self-assignment is caught by the early return in Set.
  Set(other);
  return *this;
}

iImageHW::~iImageHW() {
  // The image owns its row storage and releases it here.
  FreeField(data);
}

template <class Op>
void iImageHW::ForEach(Op op) {
  for (long v = 0; v < nv; ++v) {
    int32_t* row = data[v];
    for (long h = 0; h < nh; ++h) op(row[h]);
  }
}

template <class Op>
void iImageHW::WithField(const char* where, long fnv, long fnh, const int32_t* const* f, Op op) {
  // The sizes are compared before the loop, so a mismatch leaves every element unchanged.
  if (fnv != nv || fnh != nh) ErrExit(where, "Dimensions of two fields differ");
  for (long v = 0; v < nv; ++v) {
    int32_t* row = data[v];
    const int32_t* other = f[v];
    for (long h = 0; h < nh; ++h) op(row[h], other[h]);
  }
}

namespace {

// True when some element of the nv x nh field f is 0.
bool HasZero(long nv, long nh, const int32_t* const* f) {
  // The whole field is scanned, so a zero anywhere fails the division before any element is
  // divided.
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h)
      if (f[v][h] == 0) return true;
  return false;
}

}  // namespace

iImageHW& iImageHW::operator*=(long x) {
  // Only the low 32 bits of x take part, so x = 4294967298 multiplies by 2.
  const int32_t k = Low32(x);
  ForEach([k](int32_t& e) { e = Mul(e, k); });
  return *this;
}

iImageHW& iImageHW::operator*=(const iIntField& f) {
  WithField(kMulField, f.Getnv(), f.Getnh(), f.Rows(), [](int32_t& e, int32_t x) { e = Mul(e, x); });
  return *this;
}

iImageHW& iImageHW::operator*=(const iImageHW& g) {
  WithField(kMulImage, g.nv, g.nh, g.data, [](int32_t& e, int32_t x) { e = Mul(e, x); });
  return *this;
}

iImageHW& iImageHW::operator/=(long x) {
  const int32_t k = Low32(x);
  // The zero test comes after the reduction, so x = 4294967296 reduces to 0 and fails as well.
  if (k == 0) ErrExit("iImageHW::operator/=(long x)", "Division by zero");
  ForEach([k](int32_t& e) { e = Div(e, k); });
  return *this;
}

iImageHW& iImageHW::operator/=(const iIntField& f) {
  // The zero scan runs only when the sizes match. Mismatched sizes go on to WithField, which
  // reports the dimension error, so Div never receives 0.
  if (f.Getnv() == nv && f.Getnh() == nh && HasZero(nv, nh, f.Rows())) ErrExit(kDivField, "Division by zero");
  WithField(kDivField, f.Getnv(), f.Getnh(), f.Rows(), [](int32_t& e, int32_t x) { e = Div(e, x); });
  return *this;
}

iImageHW& iImageHW::operator/=(const iImageHW& g) {
  if (g.nv == nv && g.nh == nh && HasZero(nv, nh, g.data)) ErrExit(kDivImage, "Division by zero");
  WithField(kDivImage, g.nv, g.nh, g.data, [](int32_t& e, int32_t x) { e = Div(e, x); });
  return *this;
}

iImageHW& iImageHW::operator+=(long x) {
  const int32_t k = Low32(x);
  ForEach([k](int32_t& e) { e = Add(e, k); });
  return *this;
}

iImageHW& iImageHW::operator+=(const iIntField& f) {
  WithField(kAddField, f.Getnv(), f.Getnh(), f.Rows(), [](int32_t& e, int32_t x) { e = Add(e, x); });
  return *this;
}

iImageHW& iImageHW::operator+=(const iImageHW& g) {
  WithField(kAddImage, g.nv, g.nh, g.data, [](int32_t& e, int32_t x) { e = Add(e, x); });
  return *this;
}

iImageHW& iImageHW::operator-=(long x) {
  const int32_t k = Low32(x);
  ForEach([k](int32_t& e) { e = Sub(e, k); });
  return *this;
}

iImageHW& iImageHW::operator-=(const iIntField& f) {
  WithField(kSubField, f.Getnv(), f.Getnh(), f.Rows(), [](int32_t& e, int32_t x) { e = Sub(e, x); });
  return *this;
}

iImageHW& iImageHW::operator-=(const iImageHW& g) {
  WithField(kSubImage, g.nv, g.nh, g.data, [](int32_t& e, int32_t x) { e = Sub(e, x); });
  return *this;
}

iImageHW& iImageHW::operator%=(long x) {
  const int32_t k = Low32(x);
  if (k == 0) ErrExit("iImageHW::operator%=(long x)", "Division by zero");
  ForEach([k](int32_t& e) { e = Rem(e, k); });
  return *this;
}

iImageHW& iImageHW::operator<<=(long s) {
  // The count is s mod 32, so s = 33 shifts by 1 and s = -1 shifts by 31.
  const unsigned k = static_cast<unsigned>(s) & 31u;
  // The shift is done on the unsigned value, so bits moved past bit 31 are dropped: 0x40000000 <<
  // 1 gives INT32_MIN.
  ForEach([k](int32_t& e) { e = Wrap(static_cast<uint32_t>(e) << k); });
  return *this;
}

iImageHW& iImageHW::operator>>=(long s) {
  const unsigned k = static_cast<unsigned>(s) & 31u;
  // Negative elements keep their sign, so -8 >> 1 gives -4.
  ForEach([k](int32_t& e) { e >>= k; });
  return *this;
}

void iImageHW::operator++(int) {
  // Both postfix forms simply call the prefix form.
  ++*this;
}

iImageHW& iImageHW::operator++() {
  // The increment is += 1, so INT32_MAX wraps to INT32_MIN.
  return *this += 1;
}

void iImageHW::operator--(int) {
  --*this;
}

iImageHW& iImageHW::operator--() {
  return *this -= 1;
}

long iImageHW::GetElement(long v, long h) const {
  // Both indices are checked against the size, so on a 0 x 0 image every index fails.
  if (v < 0 || v > nv - 1) ErrExit("iImageHW::GetElement", "v out of Range");
  if (h < 0 || h > nh - 1) ErrExit("iImageHW::GetElement", "h out of Range");
  return data[v][h];
}

void iImageHW::Set(const iImageHW& other) {
  // Copying onto itself would hand memcpy the same rows as both source and destination.
  if (this == &other) return;
  // The comment is copied first, so a failed allocation exits before this image changes.
  std::string text = CopyComment(other.comment.c_str(), "iImageHW::Set");
  // The storage is replaced only when the sizes differ; otherwise the existing rows are
  // overwritten in place.
  if (nv != other.nv || nh != other.nh) {
    // The new storage is complete before the old one goes, so a failure changes nothing.
    int32_t** rows = AllocField<int32_t>(other.nv, other.nh, iClear::Yes);
    FreeField(data);
    data = rows;
    nv = other.nv;
    nh = other.nh;
  }
  // Each row is copied separately, nh elements at a time.
  for (long v = 0; v < nv; ++v)
    std::memcpy(data[v], other.data[v], static_cast<size_t>(nh) * sizeof(int32_t));
  // The swap moves the prepared copy in without allocating again.
  comment.swap(text);
  fracBits = other.fracBits;
  wordlen = other.wordlen;
  maskBits = other.maskBits;
  mask = other.mask;
}

void iImageHW::FromReal(const iRealField& r) {
  if (r.Getnv() != nv || r.Getnh() != nh) ErrExit("iImageHW::FromReal", "Dimensions of arrays differ");
  for (long v = 0; v < nv; ++v) {
    const float* x = r.Rows()[v];
    int32_t* e = data[v];
    for (long h = 0; h < nh; ++h) {
      // Scaling by a power of two is exact in double; the range is classified before converting.
      const double y = std::trunc(std::ldexp(static_cast<double>(x[h]), fracBits));
      // y == y is false only for NaN, which becomes 0.
      if (!(y == y))
        e[h] = 0;
      else if (y >= 2147483647.0)
        e[h] = 2147483647;
      else if (y <= -2147483648.0)
        e[h] = -2147483647 - 1;
      else
        e[h] = static_cast<int32_t>(y);
    }
  }
}
