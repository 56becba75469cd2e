#pragma once

#include <cstddef>
#include <cstdint>

#include "iField.h"
#include "iTypes.h"

class iRealField;

/// Field of bytes; as a mask it holds 0 (invalid) and 1 (valid).
class iUcharField : public virtual iField {
public:
  iUcharField();
  iUcharField(long nv, long nh, iClear clear);
  iUcharField(long nv, long nh, unsigned char value);
  /// A bool is no clear flag (iClear is): refused at compile time.
  template <class T, iIfBool<T> = 0>
  iUcharField(long nv, long nh, T) = delete;
  iUcharField(const iUcharField& other);
  /// Takes other's storage; other is left a valid 0 x 0 field.
  iUcharField(iUcharField&& other);
  ~iUcharField() override;

  iUcharField& operator=(const iUcharField& other);
  /// Takes other's storage; other is left a valid 0 x 0 field.
  iUcharField& operator=(iUcharField&& other);
  iUcharField& operator=(unsigned char value);

  unsigned char GetElement(long v, long h) const;
  void SetElement(long v, long h, unsigned char value);

  /// Rounded half away from zero, low eight bits kept (256 becomes 0).
  void FromRealRound(const iRealField& src);
  /// Truncated toward zero, then clamped to 0..255.
  void FromRealClip(const iRealField& src);
  /// Rounded half away from zero, then clamped to 0..255.
  void FromRealRoundClip(const iRealField& src);
  /// Releases the own storage and adopts rows, which must come from AllocField<uint8_t>.
  void SetData(long nv, long nh, unsigned char** rows);
  void Print() override;

  // Mask logic.
  void Not();
  bool isFull() const;
  bool isEmpty() const;
  long Sum() const;
  void And(const iUcharField& b);

  // Blocks.
  bool PutBlock(const iUcharField& block, long v, long h);
  bool CopyBlock(const iUcharField& src, long vFrom, long hFrom, long nRows, long nCols, long vTo, long hTo);
  bool CopyBlock(const iUcharField& src, long v, long h, long nRows, long nCols);
  void SetSubField(long v, long h, long nRows, long nCols, unsigned char value);

  unsigned char** Rows() { return F; }
  const unsigned char* const* Rows() const { return F; }
  unsigned char* Data() { return F[0]; }
  const unsigned char* Data() const { return F[0]; }
  size_t Size() const { return static_cast<size_t>(nv) * static_cast<size_t>(nh); }

protected:
  /// Replaces the storage with a new nv x nh allocation.
  void Reallocate(long nv, long nh, iClear clear);

  unsigned char** F = nullptr;
};
