#pragma once

#include "iTypes.h"

/// Vector of RealDat: one-dimensional masks, motion parameters, histograms.
class iVectorR {
public:
  iVectorR();
  iVectorR(long n, iClear clear);
  iVectorR(long n, RealDat value);
  /// A bool is no clear flag (iClear is): refused at compile time.
  template <class T, iIfBool<T> = 0>
  iVectorR(long n, T) = delete;
  iVectorR(const iVectorR& other);
  /// Text form "0.25, 0.5, 0.25".
  explicit iVectorR(const char* text);
  ~iVectorR();

  iVectorR& operator=(const iVectorR& other);
  iVectorR& operator=(RealDat value);

  RealDat GetElement(long i) const;
  void SetElement(long i, RealDat value);
  long GetLength() const { return length; }
  /// New storage of n elements when n differs; contents then undefined.
  void Resize(long n);
  /// Adopts data (n elements, allocated with new[]).
  void SetData(long n, RealDat* data);

  iVectorR& operator*=(RealDat x);
  iVectorR& operator/=(RealDat x);
  double Sum() const;
  double Mean() const;
  RealDat ShiftLeft(RealDat x);
  void ModifyBorders(long front, long back);
  bool isSymmetricAndOdd() const;
  bool isSymmetricAndEven() const;
  /// Triangular mask of radius r, summing to 1.
  void Range2Mask(RealDat r);
  void Range2Mask(long r);
  bool Hist(iVectorR& counts, iVectorR& binValues, RealDat min, RealDat max, RealDat width) const;
  unsigned char MainPeakOfHist(long& lower, long& peak, long& upper, RealDat& mass, long MaxHalfWidth) const;
  RealDat GetSmallest(long k) const;
  RealDat Median() const;

  RealDat* Data() { return data; }
  const RealDat* Data() const { return data; }

private:
  /// Tent of half-width m and slope w, normalised to sum 1; storage renewed only when the length differs.
  void BuildTent(long m, RealDat w);

  long length = 0;
  RealDat* data = nullptr;
};
