#pragma once

#include "iImageHW.h"

class iGlobalTrafo;

/// The global transform in fixed point: 31-bit words with 19 fraction bits, element (v, h)
/// being a_vh 2^19; read element by element by fixed-point global warps.
class iGlobalTrafoHW {
public:
  /// The identity (2^19 on the diagonal) of the given model type (0, 1 or 2).
  explicit iGlobalTrafoHW(long type);

  long GetType() const { return type; }
  /// The fixed-point element a_vh 2^19, v and h in 0..2.
  long GetElement(long v, long h) const;
  char GetFracBits() const { return TrafoMatrix.GetFracBits(); }
  /// Diagonal 2^fracBits, everything else 0; the type is kept.
  void SetIdentity();
  /// Exact test of the linear part of the type's model; the translation is not looked at.
  bool isTranslation() const;
  /// Every element of T times 2^19 truncated toward zero (clamped to 32 bits), and T's type.
  void SetFromTrafo(const iGlobalTrafo& T);

private:
  iImageHW TrafoMatrix;
  long type = 0;
};
