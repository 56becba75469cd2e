#pragma once
// Motion of a whole frame: a 3x3 matrix in homogeneous (v, h) coordinates and its model.

#include <cstdint>

#include "iRealField.h"
#include "iTypes.h"

class iVectorR;

/// Model identifiers of iGlobalTrafo, ordered by generality.
namespace iTrafoType {
/// Four parameters: pans along v and h, zoom, rotation.
constexpr long kSimilarity = 0;
/// Six parameters: last row 0, 0, 1.
constexpr long kAffine = 1;
/// Eight parameters: a22 = 1.
constexpr long kProjective = 2;
}  // namespace iTrafoType

/// A 3x3 global transform that keeps its matrix consistent with its model type.
/// A point (v, h) maps to ((a00 v + a01 h + a02) / w, (a10 v + a11 h + a12) / w)
/// with w = a20 v + a21 h + a22. Combining two transforms keeps the more general type.
class iGlobalTrafo {
public:
  /// Identity of the given type (0, 1 or 2).
  explicit iGlobalTrafo(long type = iTrafoType::kSimilarity);
  /// SetTrafoMatrix(m).
  explicit iGlobalTrafo(const iRealField& m);
  iGlobalTrafo(const iGlobalTrafo& other);
  iGlobalTrafo& operator=(const iGlobalTrafo& other);

  /// The model type.
  long GetType() const { return type; }
  /// Element a_vh, v and h in 0..2.
  RealDat GetElement(long v, long h) const;
  /// Sets a_vh keeping the model's constraints (a similarity sets its partner element too).
  void SetElement(long v, long h, RealDat x);

  /// A copy of the matrix.
  iRealField GetTrafoMatrix() const;
  /// out = the matrix, resized to 3x3 as needed.
  void GetTrafoMatrix(iRealField& out) const;
  /// Copies a 3x3 matrix, detects its type and normalises it.
  void SetTrafoMatrix(const iRealField& m);

  /// Matrix = identity; the type is kept.
  void SetIdentity();
  /// Identity of the given type.
  void SetIdentity(long type);

  /// out = inverse with this type; 1 on success, 0 when not invertible.
  long CalcInverse(iGlobalTrafo& out) const;
  /// As CalcInverse, failing when not invertible.
  void GetInverse(iGlobalTrafo& out) const;
  /// This = its inverse; fails when not invertible.
  void Invert();
  /// This = its inverse when invertible (1), else unchanged (0).
  long TryInvert();

  /// Matrix = matrix x b; normalised.
  void MultRight(const iGlobalTrafo& b);
  /// Matrix = matrix x b; returns whether the normalisation succeeded.
  bool operator*=(const iGlobalTrafo& b);
  /// Matrix = a x matrix; normalised.
  void MultLeft(const iGlobalTrafo& a);
  /// This = a x b; either may be this.
  void SetProduct(const iGlobalTrafo& a, const iGlobalTrafo& b);

  /// Sets the type from the matrix and makes the detected model exact.
  void DetectType();
  /// Divides the matrix by a22; fails when a22 is too small.
  void Normalize();
  /// As Normalize, returning 0 and changing nothing when a22 is too small.
  long TryNormalize();

  /// Converts a transform estimated on a 2:1 reduced image to the full image.
  void ScaleUpByTwo();
  /// True when every element is strictly within tol of the identity's.
  bool isIdentity(RealDat tol) const;
  /// True when the linear part is strictly within tol of the identity.
  bool isTranslation(RealDat tol) const;

  /// Similarity from (pan along v, pan along h, zoom, rotation).
  void FromVector(const iVectorR& p);
  /// Images of the corners of the rectangle 0..x by 0..y as (v, h) pairs: 2, 3 or 4 corners by type.
  void WarpQuadrilateral(iVectorR& out, long x, long y) const;
  /// The transform whose corner images (as WarpQuadrilateral gives them) are q.
  void ExtractGlobalTrafoFromCoordinates(const iVectorR& q, long x, long y);

private:
  iRealField TrafoMatrix;
  int32_t type;
};
