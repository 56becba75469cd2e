#pragma once

#include <cstddef>

#include "iField.h"
#include "iTypes.h"

class iUcharField;
class iVectorR;

/// Field of RealDat: row table into one contiguous row-major block.
class iRealField : public virtual iField {
public:
  iRealField();
  iRealField(long nv, long nh, iClear clear);
  iRealField(long nv, long nh, RealDat value);
  /// A bool is no clear flag (iClear is): refused at compile time.
  template <class T, iIfBool<T> = 0>
  iRealField(long nv, long nh, T) = delete;
  /// Text form "1,0,0;0,1,0;0,0,1": rows separated by ';', elements by ','.
  explicit iRealField(const char* text);
  iRealField(const iRealField& other);
  /// Takes other's storage; other is left a valid 0 x 0 field.
  iRealField(iRealField&& other);
  explicit iRealField(const iUcharField& other);
  ~iRealField() override;

  iRealField& operator=(const iRealField& other);
  /// Takes other's storage; other is left a valid 0 x 0 field.
  iRealField& operator=(iRealField&& other);
  iRealField& operator=(const iUcharField& other);
  iRealField& operator=(RealDat value);

  RealDat GetElement(long v, long h) const;
  void SetElement(long v, long h, RealDat value);
  void GetRow(long v, iVectorR& out) const;
  void PutRow(long v, const iVectorR& in);
  /// Releases the own storage and adopts rows, which must come from AllocRealField.
  void SetData(long nv, long nh, RealDat** rows);
  void Print() override;

  // Element-wise arithmetic.
  iRealField& operator*=(RealDat x);
  iRealField& operator+=(RealDat x);
  iRealField& operator-=(RealDat x);
  iRealField& operator/=(RealDat x);
  iRealField& operator+=(const iRealField& b);
  iRealField& operator-=(const iRealField& b);
  iRealField operator+(RealDat x) const;
  double Sum() const;
  RealDat GetMax() const;
  bool Clip(RealDat min, RealDat max);
  void Round();

  // Comparisons (strict: equal when the difference is below tol).
  bool isEqual(RealDat value, RealDat tol) const;
  bool isEqual(const iRealField& b, RealDat tol) const;
  long isEqual(const iRealField& b, iUcharField& SEqual, RealDat tol) const;
  bool isSymmetricAndOdd() const;

  // Small matrices.
  void Transpose();
  void MatMulEqual(const iRealField& b);
  iRealField operator*(const iRealField& b) const;

  // Blocks.
  bool GetBlock(iRealField& block, long v, long h) const;
  bool PutBlock(const iRealField& block, long v, long h);
  bool CopyBlock(const iRealField& src, long vFrom, long hFrom, long nRows, long nCols, long vTo, long hTo);
  bool CopyBlock(const iRealField& src, long v, long h, long nRows, long nCols);
  void SetSubField(long v, long h, long nRows, long nCols, RealDat value);

  /// Row table: Rows()[v][h] is element (v, h); rows are contiguous.
  RealDat** Rows() { return F; }
  const RealDat* const* Rows() const { return F; }
  /// First element of the contiguous block of nv * nh elements.
  RealDat* Data() { return F[0]; }
  const RealDat* Data() const { return F[0]; }
  /// Number of elements, nv * nh.
  size_t Size() const { return static_cast<size_t>(nv) * static_cast<size_t>(nh); }

protected:
  /// Replaces the storage with a new nv x nh allocation.
  void Reallocate(long nv, long nh, iClear clear);

  RealDat** F = nullptr;
};
