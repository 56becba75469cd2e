/*
 * Holds the global transform as a 3x3 iImageHW in fixed point, so 1.0 is stored as 2^19 = 524288
 * and each a_vh as a_vh times 2^19. The type is range-checked at construction and otherwise copied
 * from an iGlobalTrafo by SetFromTrafo, which converts all nine elements through FromReal.
 */
#include "iGlobalTrafoHW.h"

#include "ErrExit.h"
#include "iGlobalTrafo.h"
#include "iIntField.h"
#include "iRealField.h"

namespace {
constexpr unsigned char kWordLength = 31;
constexpr char kFractionBits = 19;
constexpr char kMaskBits = 1;
}  // namespace

iGlobalTrafoHW::iGlobalTrafoHW(long typeIn)
    : TrafoMatrix("TrafoMatrix in iGlobalTrafoHW", 3, 3, 0, kWordLength, kFractionBits, kMaskBits) {
  // As for iGlobalTrafo: a model outside the three has no translation test.
  if (typeIn < 0 || typeIn > 2)
    ErrExit("iGlobalTrafoHW::iGlobalTrafoHW", "type (%ld) must be in [0,2]", typeIn);
  type = typeIn;
  SetIdentity();
}

long iGlobalTrafoHW::GetElement(long v, long h) const {
  if (v < 0 || v > 2) ErrExit("iGlobalTrafoHW::GetElement", "v (%ld) must be in [0,2]", v);
  if (h < 0 || h > 2) ErrExit("iGlobalTrafoHW::GetElement", "h (%ld) must be in [0,2]", h);
  return TrafoMatrix.GetElement(v, h);
}

void iGlobalTrafoHW::SetIdentity() {
  // 0 everywhere, then one on the diagonal: the identity in fixed point.
  TrafoMatrix *= 0;
  iIntField diagonal(3, 3, iClear::Yes);
  for (long k = 0; k < 3; ++k) diagonal.SetElement(k, k, 1L << TrafoMatrix.GetFracBits());
  TrafoMatrix += diagonal;
}

// Uses integer equality, so a linear element one unit (2^-19) off fails. As in iGlobalTrafo, a
// similarity is checked on a00 and a10 only, and any type other than 0 or 1 gets the projective
// test.
bool iGlobalTrafoHW::isTranslation() const {
  const long one = 1L << TrafoMatrix.GetFracBits();
  const auto a = [this](long v, long h) { return TrafoMatrix.GetElement(v, h); };
  switch (type) {
    case 0:
      return a(0, 0) == one && a(1, 0) == 0;
    case 1:
      return a(0, 0) == one && a(0, 1) == 0 && a(1, 1) == one && a(1, 0) == 0;
    default:
      return a(0, 0) == one && a(0, 1) == 0 && a(1, 1) == one && a(1, 0) == 0 && a(2, 0) == 0 && a(2, 1) == 0;
  }
}

void iGlobalTrafoHW::SetFromTrafo(const iGlobalTrafo& T) {
  TrafoMatrix.FromReal(T.GetTrafoMatrix());
  type = T.GetType();
}
