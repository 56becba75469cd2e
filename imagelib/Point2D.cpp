/*
 * Applies the top two rows of a 3x3 matrix to a point; any other shape ends in ErrExit.
 */
#include "Point2D.h"

#include "ErrExit.h"
#include "iRealField.h"

Point2D Point2D::GlobalTrafo(const Point2D& p, const iRealField& m) {
  if (m.Getnv() != 3 || m.Getnh() != 3) {
    ErrExit("Point2D::GlobalTrafo", "transformation matrix must be 3x3");
  }
  const RealDat* const* a = m.Rows();
  // Products form in double, then narrow to RealDat.
  const double v = p.x;
  const double h = p.y;
  return Point2D(static_cast<RealDat>(a[0][0] * v + a[0][1] * h + a[0][2]),
                 static_cast<RealDat>(a[1][0] * v + a[1][1] * h + a[1][2]));
}
