#include "FixedPoint.h"

#include <cmath>

namespace {

// trunc(x) as int16 when it fits, else the out-of-range marker; NaN fails the test.
inline int16_t TruncToInt16(double x) {
  if (!(x > -32769.0 && x < 32768.0)) return fixedpoint::kOutOfRange;
  return static_cast<int16_t>(std::trunc(x));
}

}  // namespace

void FloatPairsToInt16(const RealDat* a, const RealDat* b, int16_t* out, long n, RealDat scale) {
  // A product of two floats is exact in double, so truncating it is truncating the true value.
  const double s = scale;
  for (long i = 0; i < n; ++i) {
    out[2 * i] = TruncToInt16(static_cast<double>(a[i]) * s);
    out[2 * i + 1] = TruncToInt16(static_cast<double>(b[i]) * s);
  }
}
