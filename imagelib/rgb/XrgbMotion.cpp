#include "XrgbMotion.h"

#include <new>
#include <vector>

#include "ErrExit.h"
#include "FixedPoint.h"
#include "iRealField.h"

namespace xrgbmotion {

const int16_t* Quantise(const iRealField& DV, const iRealField& DH, RealDat scale) {
  thread_local std::vector<int16_t> t_pairs;
  const size_t n = DV.Size();
  try {
    if (t_pairs.size() < 2 * n) t_pairs.resize(2 * n);
  } catch (const std::bad_alloc&) {
    ErrExit("AllocField", "Allocation error");
  }
  if (n > 0) FloatPairsToInt16(DV.Data(), DH.Data(), t_pairs.data(), static_cast<long>(n), scale);
  return t_pairs.data();
}

}  // namespace xrgbmotion
