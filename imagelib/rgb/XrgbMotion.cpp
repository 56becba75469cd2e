#include "XrgbMotion.h"

#include <cmath>
#include <new>
#include <vector>

#include "ErrExit.h"
#include "FixedPoint.h"
#include "iRealField.h"

namespace xrgbmotion {

namespace {

// Storage for 2 n pairs' worth of words, reused by the calling thread.
int16_t* Pairs(size_t n) {
  thread_local std::vector<int16_t> t_pairs;
  try {
    if (t_pairs.size() < 2 * n) t_pairs.resize(2 * n);
  } catch (const std::bad_alloc&) {
    ErrExit("AllocField", "Allocation error");
  }
  return t_pairs.data();
}

// trunc(x) clamped to the 16-bit range; classified in floating point before converting.
inline int16_t SaturateToInt16(double x) {
  if (!(x > -32768.0)) return -32768;  // NaN too
  if (x >= 32767.0) return 32767;
  return static_cast<int16_t>(std::trunc(x));
}

}  // namespace

const int16_t* Quantise(const iRealField& DV, const iRealField& DH, RealDat scale) {
  const size_t n = DV.Size();
  int16_t* out = Pairs(n);
  if (n > 0) FloatPairsToInt16(DV.Data(), DH.Data(), out, static_cast<long>(n), scale);
  return out;
}

const int16_t* QuantiseSaturating(const iRealField& DV, const iRealField& DH, RealDat scale) {
  const size_t n = DV.Size();
  int16_t* out = Pairs(n);
  const double s = scale;
  const RealDat* dv = n > 0 ? DV.Data() : nullptr;
  const RealDat* dh = n > 0 ? DH.Data() : nullptr;
  // A product of two floats is exact in double, so its truncation is the true value's.
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = SaturateToInt16(static_cast<double>(dv[i]) * s);
    out[2 * i + 1] = SaturateToInt16(static_cast<double>(dh[i]) * s);
  }
  return out;
}

}  // namespace xrgbmotion
