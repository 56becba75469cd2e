#pragma once
// A position in an image: first coordinate along rows (v), second along columns (h).

#include "iTypes.h"

class iRealField;

/// Point of two RealDat coordinates; corners of the stabilizer's intersection polygon.
class Point2D {
public:
  Point2D() = default;
  Point2D(RealDat v, RealDat h) : x(v), y(h) {}

  /// Maps p with the affine part of a 3x3 matrix m: (a00 v + a01 h + a02, a10 v + a11 h + a12).
  static Point2D GlobalTrafo(const Point2D& p, const iRealField& m);

  /// Coordinate along the rows (v).
  RealDat x = 0;
  /// Coordinate along the columns (h).
  RealDat y = 0;
};
