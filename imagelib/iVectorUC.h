#pragma once

#include "iTypes.h"

class iVectorI;

/// Vector of bytes: flags, and the four filter lengths handed to the engine.
class iVectorUC {
public:
  iVectorUC();
  iVectorUC(long n, iClear clear);
  iVectorUC(long n, unsigned char value);
  /// A bool is no clear flag (iClear is): refused at compile time.
  template <class T, iIfBool<T> = 0>
  iVectorUC(long n, T) = delete;
  iVectorUC(const iVectorUC& other);
  ~iVectorUC();

  iVectorUC& operator=(const iVectorUC& other);
  iVectorUC& operator=(unsigned char value);

  unsigned char GetElement(long i) const;
  void SetElement(long i, unsigned char value);
  long GetLength() const { return length; }
  void Resize(long n);
  /// Adopts data (n elements, allocated with new[]).
  void SetData(long n, unsigned char* data);

  unsigned char GetMax() const;
  long Sum() const;
  long FirstNonZero() const;
  void ModifyBorders(long front, long back);
  void ResizeAndClear(long n);
  void GreaterEqual(const iVectorI& a, const iVectorI& b);

  unsigned char* Data() { return data; }
  const unsigned char* Data() const { return data; }

private:
  long length = 0;
  unsigned char* data = nullptr;
};

/// Element i is 1 when a[i] >= value, else 0.
iVectorUC operator>=(const iVectorI& a, long value);
