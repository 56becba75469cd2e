#pragma once

#include <cstdint>

#include "iTypes.h"

/// Vector of signed 32-bit integers: image numbers, level parameters.
class iVectorI {
public:
  iVectorI();
  iVectorI(long n, iClear clear);
  iVectorI(long n, long value);
  /// A bool is no clear flag (iClear is): refused at compile time.
  template <class T, iIfBool<T> = 0>
  iVectorI(long n, T) = delete;
  iVectorI(const iVectorI& other);
  ~iVectorI();

  iVectorI& operator=(const iVectorI& other);
  iVectorI& operator=(long value);

  long GetElement(long i) const;
  void SetElement(long i, long value);
  long GetLength() const { return length; }
  void Resize(long n);

  long GetMaxPos() const;
  long Find(long value) const;

  int32_t* Data() { return data; }
  const int32_t* Data() const { return data; }

private:
  long length = 0;
  int32_t* data = nullptr;
};
