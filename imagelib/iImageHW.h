#pragma once

#include <cstdint>
#include <string>

class iIntField;
class iRealField;

/// Integer model of a fixed-point datapath: signed 32-bit elements that stand for
/// e / 2^fracBits, with the word length and range mask of the datapath. The operators work
/// on the integers as they are (32-bit wrap, nothing rescaled by the fraction bits).
class iImageHW {
public:
  /// 0 x 0, word length 0, no fraction bits, mask all ones.
  iImageHW();
  /// nv x nh elements of value (its low 32 bits); wordlen up to 31.
  iImageHW(const char* comment, long nv, long nh, long value, unsigned char wordlen, char fracBits,
           char maskBits);
  /// Set(other).
  iImageHW(const iImageHW& other);
  iImageHW& operator=(const iImageHW& other);
  virtual ~iImageHW();

  // In-place operators on every element e; the field operands must have this size.
  virtual iImageHW& operator*=(long x);
  virtual iImageHW& operator*=(const iIntField& f);
  virtual iImageHW& operator*=(const iImageHW& g);
  /// Signed division truncating toward zero; a zero divisor fails before anything changes.
  virtual iImageHW& operator/=(long x);
  virtual iImageHW& operator/=(const iIntField& f);
  virtual iImageHW& operator/=(const iImageHW& g);
  virtual iImageHW& operator+=(long x);
  virtual iImageHW& operator+=(const iIntField& f);
  virtual iImageHW& operator+=(const iImageHW& g);
  virtual iImageHW& operator-=(long x);
  virtual iImageHW& operator-=(const iIntField& f);
  virtual iImageHW& operator-=(const iImageHW& g);
  /// Remainder with the sign of e; a zero divisor fails before anything changes.
  virtual iImageHW& operator%=(long x);
  /// Shifts by s mod 32 (right shifts are arithmetic).
  virtual iImageHW& operator<<=(long s);
  virtual iImageHW& operator>>=(long s);
  /// e + 1 and e - 1; the postfix forms give no copy of the old elements.
  virtual void operator++(int);
  virtual iImageHW& operator++();
  virtual void operator--(int);
  virtual iImageHW& operator--();

  long Getnv() const { return nv; }
  long Getnh() const { return nh; }
  char GetFracBits() const { return fracBits; }
  /// The range mask: every bit from position wordlen - maskBits (mod 32) upward.
  int32_t GetMask() const { return mask; }
  const std::string& GetComment() const { return comment; }
  /// Element (v, h).
  long GetElement(long v, long h) const;
  /// This becomes a copy of other (size, comment, elements, word length, bits and mask).
  void Set(const iImageHW& other);
  /// element = x 2^fracBits truncated toward zero for the element x of r at the same place;
  /// a scaled value beyond the 32-bit range is clamped to it, one that is not a number gives 0.
  void FromReal(const iRealField& r);

protected:
  int32_t** data = nullptr;
  long nv = 0;
  long nh = 0;
  signed char fracBits = 0;
  signed char maskBits = 0;
  unsigned char wordlen = 0;
  int32_t mask = -1;
  std::string comment;

private:
  template <class Op>
  void ForEach(Op op);
  template <class Op>
  void WithField(const char* where, long fnv, long fnh, const int32_t* const* f, Op op);
};
