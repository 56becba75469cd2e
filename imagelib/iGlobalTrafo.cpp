/*
 * Keeps a 3x3 homogeneous transform consistent with its model type, and provides inversion,
 * composition, normalisation and conversion to and from corner coordinates. Arithmetic runs in
 * double, on a Matrix3 or on a temporary iGlobalTrafo. Every stored element passes through Store,
 * so results are rounded to RealDat. Composition takes the more general type of its operands and
 * then divides by a22, which keeps a22 = 1 as WarpQuadrilateral assumes.
 */
#include "iGlobalTrafo.h"

#include <algorithm>
#include <cmath>

#include "ErrExit.h"
#include "iVectorR.h"

namespace {

constexpr long kDim = 3;
// Below this an element, a determinant or a22 counts as zero, in every operation.
constexpr double kTol = 1e-6;
// Fills the "%s" of the six-parameter SetElement message.
constexpr const char* kAffineName = "(affine)";

typedef double Matrix3[3][3];

void CheckIndices(const char* where, long v, long h) {
  if (v < 0 || v >= kDim) ErrExit(where, "v (%ld) must be in [0,2]", v);
  if (h < 0 || h >= kDim) ErrExit(where, "h (%ld) must be in [0,2]", h);
}

int32_t CheckedType(const char* where, long type) {
  if (type < iTrafoType::kSimilarity || type > iTrafoType::kProjective) {
    ErrExit(where, "type (%ld) must be in [0,2]", type);
  }
  return static_cast<int32_t>(type);
}

void SetIdentityMatrix(iRealField& m) {
  RealDat** a = m.Rows();
  for (long v = 0; v < kDim; ++v) {
    for (long h = 0; h < kDim; ++h) a[v][h] = (v == h) ? 1.0f : 0.0f;
  }
}

void Load(const iRealField& m, Matrix3 a) {
  const RealDat* const* e = m.Rows();
  for (long v = 0; v < kDim; ++v) {
    for (long h = 0; h < kDim; ++h) a[v][h] = e[v][h];
  }
}

void CopyElements(const iRealField& from, iRealField& to) {
  const RealDat* const* src = from.Rows();
  RealDat** dst = to.Rows();
  for (long v = 0; v < kDim; ++v) {
    for (long h = 0; h < kDim; ++h) dst[v][h] = src[v][h];
  }
}

// Narrows a double to RealDat; every computed element is stored through it, so rounding happens
// the same way everywhere.
RealDat Store(double x) { return static_cast<RealDat>(x); }

}  // namespace

iGlobalTrafo::iGlobalTrafo(long type)
    : TrafoMatrix(kDim, kDim, iClear::Yes), type(CheckedType("iGlobalTrafo::iGlobalTrafo", type)) {
  SetIdentityMatrix(TrafoMatrix);
}

// Starts as a similarity identity; SetTrafoMatrix then replaces the type with the one it detects
// from m.
iGlobalTrafo::iGlobalTrafo(const iRealField& m)
    : TrafoMatrix(kDim, kDim, iClear::Yes), type(static_cast<int32_t>(iTrafoType::kSimilarity)) {
  SetIdentityMatrix(TrafoMatrix);
  SetTrafoMatrix(m);
}

// Left uncleared because CopyElements overwrites all nine elements.
iGlobalTrafo::iGlobalTrafo(const iGlobalTrafo& other)
    : TrafoMatrix(kDim, kDim, iClear::No), type(other.type) {
  CopyElements(other.TrafoMatrix, TrafoMatrix);
}

iGlobalTrafo& iGlobalTrafo::operator=(const iGlobalTrafo& other) {
  if (this != &other) {
    CopyElements(other.TrafoMatrix, TrafoMatrix);
    type = other.type;
  }
  return *this;
}

RealDat iGlobalTrafo::GetElement(long v, long h) const {
  CheckIndices("iGlobalTrafo::GetElement", v, h);
  return TrafoMatrix.Rows()[v][h];
}

void iGlobalTrafo::SetElement(long v, long h, RealDat x) {
  CheckIndices("iGlobalTrafo::SetElement", v, h);
  RealDat** a = TrafoMatrix.Rows();
  if (type == iTrafoType::kSimilarity) {
    if (v == 2) ErrExit("iGlobalTrafo::SetElement", "v,h (%ld,%ld) for four parameter model not allowed", v, h);
    // Example: SetElement(0, 0, 1.1) sets both a00 and a11 to 1.1; SetElement(0, 1, 0.2) sets a01
    // = 0.2 and a10 = -0.2.
    if (v == h) {
      a[0][0] = x;
      a[1][1] = x;
    } else if (h == 2) {
      a[v][2] = x;
    } else {
      // (0, 1) or (1, 0): the partner element holds the negated value.
      a[v][h] = x;
      a[h][v] = -x;
    }
  } else if (type == iTrafoType::kAffine) {
    if (v == 2) {
      ErrExit("iGlobalTrafo::SetElement", "v (%ld,%ld) must be <2 for six parameter model %s", v, h, kAffineName);
    }
    a[v][h] = x;
  } else {
    // A change in row or column 2 renormalises: setting a22 to 2 halves all nine elements and
    // leaves a22 at 1.
    const RealDat old = a[v][h];
    a[v][h] = x;
    if ((v == 2 || h == 2) && !TryNormalize()) {
      // Keep the transform usable after the failure.
      const RealDat a22 = a[2][2];
      a[v][h] = old;
      ErrExit("iGlobalTrafo::Normalize", "a33 (%g) too small", static_cast<double>(a22));
    }
  }
}

iRealField iGlobalTrafo::GetTrafoMatrix() const { return TrafoMatrix; }

void iGlobalTrafo::GetTrafoMatrix(iRealField& out) const { out = TrafoMatrix; }

// DetectType runs before Normalize, so its tolerance tests see the unnormalised last row: with a22
// = 10, an a20 of 5e-6 counts as projective even though it becomes 5e-7 after the division.
void iGlobalTrafo::SetTrafoMatrix(const iRealField& m) {
  if (m.Getnv() != kDim || m.Getnh() != kDim) {
    ErrExit("iGlobalTrafo::SetTrafoMatrix", "Input matrix (%ld,%ld) must be a 3x3 matrix", m.Getnv(), m.Getnh());
  }
  // Work on a copy so that a failed normalisation leaves this unchanged.
  iGlobalTrafo result(*this);
  CopyElements(m, result.TrafoMatrix);
  result.DetectType();
  result.Normalize();
  *this = result;
}

void iGlobalTrafo::SetIdentity() { SetIdentityMatrix(TrafoMatrix); }

void iGlobalTrafo::SetIdentity(long newType) {
  type = CheckedType("iGlobalTrafo::SetIdentity", newType);
  SetIdentityMatrix(TrafoMatrix);
}

// On failure out receives the identity of this type and 0 is returned. When the final
// renormalisation fails, out holds the unnormalised inverse and 0 is returned.
long iGlobalTrafo::CalcInverse(iGlobalTrafo& out) const {
  Matrix3 a;
  Load(TrafoMatrix, a);
  iGlobalTrafo result(type);
  RealDat** r = result.TrafoMatrix.Rows();
  // Comparisons are written so that a NaN counts as not invertible.
  if (type == iTrafoType::kSimilarity) {
    // Reads only a00, a10, a02, a12: the similarity constraints hold.
    const double s = a[0][0] * a[0][0] + a[1][0] * a[1][0];
    // s = a00^2 + a10^2 is the determinant of the similarity's linear part. Example: a00 = 2, a10
    // = 0, a02 = 4, a12 = 6 gives s = 4, m = 0.25 and inverse rows (0.5, 0, -2) and (0, 0.5, -3),
    // that is v = (v' - 4) / 2.
    if (!(s >= kTol)) {
      out = result;
      return 0;
    }
    const double m = 1.0 / s;
    r[0][0] = Store(a[0][0] * m);
    r[0][1] = Store(a[1][0] * m);
    r[0][2] = Store(-m * (a[1][0] * a[1][2] + a[0][0] * a[0][2]));
    r[1][0] = Store(-a[1][0] * m);
    r[1][1] = Store(a[0][0] * m);
    r[1][2] = Store(m * (a[0][2] * a[1][0] - a[0][0] * a[1][2]));
  } else if (type == iTrafoType::kAffine) {
    // The linear part is the adjugate over d, and the translation is -A^-1 t. The tolerance is
    // absolute: a00 = a11 = 1e-4 with zero off-diagonals gives d = 1e-8, which is refused.
    const double d = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    if (!(std::fabs(d) >= kTol)) {
      out = result;
      return 0;
    }
    r[0][0] = Store(a[1][1] / d);
    r[0][1] = Store(-a[0][1] / d);
    r[0][2] = Store((a[0][1] * a[1][2] - a[0][2] * a[1][1]) / d);
    r[1][0] = Store(-a[1][0] / d);
    r[1][1] = Store(a[0][0] / d);
    r[1][2] = Store((a[0][2] * a[1][0] - a[0][0] * a[1][2]) / d);
  } else {
    // The cofactors of the first row are stored before the determinant is formed.
    const double c00 = Store(a[1][1] * a[2][2] - a[1][2] * a[2][1]);
    const double c01 = Store(a[1][2] * a[2][0] - a[1][0] * a[2][2]);
    const double c02 = Store(a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    // First-row expansion using the rounded cofactors; the entries below are the adjugate divided
    // by d.
    const double d = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    if (!(std::fabs(d) >= kTol)) {
      out = result;
      return 0;
    }
    r[0][0] = Store(c00 / d);
    r[0][1] = Store((a[0][2] * a[2][1] - a[0][1] * a[2][2]) / d);
    r[0][2] = Store((a[0][1] * a[1][2] - a[0][2] * a[1][1]) / d);
    r[1][0] = Store(c01 / d);
    r[1][1] = Store((a[0][0] * a[2][2] - a[0][2] * a[2][0]) / d);
    r[1][2] = Store((a[0][2] * a[1][0] - a[0][0] * a[1][2]) / d);
    r[2][0] = Store(c02 / d);
    r[2][1] = Store((a[0][1] * a[2][0] - a[0][0] * a[2][1]) / d);
    r[2][2] = Store((a[0][0] * a[1][1] - a[0][1] * a[1][0]) / d);
  }
  const long normalised = result.TryNormalize();
  out = result;
  return normalised;
}

void iGlobalTrafo::GetInverse(iGlobalTrafo& out) const {
  if (!CalcInverse(out)) ErrExit("iGlobalTrafo::GetInverse", "I am not invertible");
}

void iGlobalTrafo::Invert() {
  iGlobalTrafo inverse(type);
  GetInverse(inverse);
  *this = inverse;
}

// Returns before assigning, so on failure this keeps its matrix and type.
long iGlobalTrafo::TryInvert() {
  iGlobalTrafo inverse(type);
  if (!CalcInverse(inverse)) return 0;
  *this = inverse;
  return 1;
}

// Types combine by maximum: a similarity times a projective transform is projective.
void iGlobalTrafo::MultRight(const iGlobalTrafo& b) {
  // On a copy: b may be this, and a failed normalisation leaves this unchanged.
  iGlobalTrafo result(*this);
  result.TrafoMatrix.MatMulEqual(b.TrafoMatrix);
  result.type = std::max(type, b.type);
  result.Normalize();
  *this = result;
}

// The product goes through a temporary, so b may be this. Unlike MultRight, a failed normalisation
// leaves the unnormalised product and the raised type in this, and false is returned.
bool iGlobalTrafo::operator*=(const iGlobalTrafo& b) {
  const iRealField product = TrafoMatrix * b.TrafoMatrix;
  CopyElements(product, TrafoMatrix);
  type = std::max(type, b.type);
  return TryNormalize() != 0;
}

// result starts as a and is multiplied on the right by this, giving a x this.
void iGlobalTrafo::MultLeft(const iGlobalTrafo& a) {
  iGlobalTrafo result(a);
  result.TrafoMatrix.MatMulEqual(TrafoMatrix);
  result.type = std::max(a.type, type);
  result.Normalize();
  *this = result;
}

void iGlobalTrafo::SetProduct(const iGlobalTrafo& a, const iGlobalTrafo& b) {
  iGlobalTrafo result(a);
  result.MultRight(b);
  *this = result;
}

// When a20 or a21 is at or above kTol, the type becomes projective and nothing is changed.
// Otherwise both are zeroed exactly. A diagonal pair, or an a10 and -a01 pair, differing by kTol
// or more gives affine; anything else becomes an exact similarity. a22 is not tested. Example: a00
// = 1, a11 = 1 + 5e-7, a10 = 0.3, a01 = -0.3 is a similarity, and a11 becomes 1.
void iGlobalTrafo::DetectType() {
  RealDat** a = TrafoMatrix.Rows();
  if (std::fabs(static_cast<double>(a[2][0])) >= kTol || std::fabs(static_cast<double>(a[2][1])) >= kTol) {
    type = static_cast<int32_t>(iTrafoType::kProjective);
    return;
  }
  a[2][0] = 0.0f;
  a[2][1] = 0.0f;
  if (std::fabs(static_cast<double>(a[0][0]) - a[1][1]) >= kTol ||
      std::fabs(static_cast<double>(a[1][0]) + a[0][1]) >= kTol) {
    type = static_cast<int32_t>(iTrafoType::kAffine);
    return;
  }
  type = static_cast<int32_t>(iTrafoType::kSimilarity);
  a[0][1] = -a[1][0];
  a[1][1] = a[0][0];
}

void iGlobalTrafo::Normalize() {
  if (!TryNormalize()) {
    ErrExit("iGlobalTrafo::Normalize", "a33 (%g) too small", static_cast<double>(TrafoMatrix.Rows()[2][2]));
  }
}

// The reciprocal is rounded through Store once and each element is multiplied by it; a22 is then
// set to exactly 1 rather than left to rounding. Example: a22 = 4 gives factor 0.25, and a02 = 8
// becomes 2.
long iGlobalTrafo::TryNormalize() {
  RealDat** a = TrafoMatrix.Rows();
  const double a22 = a[2][2];
  // Written so that a NaN a22 fails too.
  if (!(std::fabs(a22) >= kTol)) return 0;
  const double factor = Store(1.0 / a22);
  for (long v = 0; v < kDim; ++v) {
    for (long h = 0; h < kDim; ++h) a[v][h] = Store(a[v][h] * factor);
  }
  a[2][2] = 1.0f;
  return 1;
}

// Doubling coordinates, P = 2p, turns p' = A p + t into P' = A P + 2t, so the translation doubles
// and the linear part stays. In the denominator a20 v + a21 h + 1, the doubled v and h need a20
// and a21 halved. Example: translation (3, -1) becomes (6, -2).
void iGlobalTrafo::ScaleUpByTwo() {
  RealDat** a = TrafoMatrix.Rows();
  a[0][2] = Store(2.0 * a[0][2]);
  a[1][2] = Store(2.0 * a[1][2]);
  if (type == iTrafoType::kProjective) {
    a[2][0] = Store(0.5 * a[2][0]);
    a[2][1] = Store(0.5 * a[2][1]);
  }
}

// A zero, negative or NaN tol returns false. The identity field is built on the first call and
// reused after that.
bool iGlobalTrafo::isIdentity(RealDat tol) const {
  if (!(tol > 0)) return false;
  static const iRealField kIdentity = [] {
    iRealField m(kDim, kDim, iClear::Yes);
    SetIdentityMatrix(m);
    return m;
  }();
  return TrafoMatrix.isEqual(kIdentity, tol);
}

// A similarity is tested on a00 and a10 alone, since its other linear elements are tied to them;
// affine adds a01 and a11, and projective also adds a20 and a21. The translation is never tested.
// With tol = 0 nothing is below tol, so the result is always false.
bool iGlobalTrafo::isTranslation(RealDat tol) const {
  if (!(tol >= 0)) ErrExit("iGlobalTrafo::isTranslation", "Tolerance (%g) must be >= 0", static_cast<double>(tol));
  Matrix3 a;
  Load(TrafoMatrix, a);
  const auto small = [tol](double x) { return std::fabs(x) < tol; };
  const bool similarityPart = small(a[0][0] - 1.0) && small(a[1][0]);
  if (type == iTrafoType::kSimilarity) return similarityPart;
  const bool linearPart = similarityPart && small(a[0][1]) && small(a[1][1] - 1.0);
  if (type == iTrafoType::kAffine) return linearPart;
  return linearPart && small(a[2][0]) && small(a[2][1]);
}

// Zoom is added to 1, so all-zero parameters give the identity, and all nine elements are written.
// Example: (2, 3, 0.1, 0.05) gives a00 = a11 = 1.1, a01 = -0.05, a10 = 0.05, a02 = 2, a12 = 3.
void iGlobalTrafo::FromVector(const iVectorR& p) {
  if (p.GetLength() != 4) {
    ErrExit("iGlobalTrafo::FromVector", "number of input global parameters (%ld) must be 4", p.GetLength());
  }
  const RealDat* q = p.Data();
  type = static_cast<int32_t>(iTrafoType::kSimilarity);
  RealDat** a = TrafoMatrix.Rows();
  // The rotation enters as its small-angle sine.
  a[0][0] = Store(1.0 + q[2]);
  a[1][1] = a[0][0];
  a[0][1] = -q[3];
  a[1][0] = q[3];
  a[0][2] = q[0];
  a[1][2] = q[1];
  a[2][0] = 0.0f;
  a[2][1] = 0.0f;
  a[2][2] = 1.0f;
}

// Corner images come in this order: (0,0) and (x,0) for a similarity, whose other corners follow
// from its constraints; (0,0), (x,0), (0,y) for affine; (0,0), (x,0), (x,y), (0,y) for projective.
// Example: the similarity a00 = 1.1, a10 = 0.05, a02 = 2, a12 = 3 with x = 100 gives (2, 3, 112,
// 8).
void iGlobalTrafo::WarpQuadrilateral(iVectorR& out, long x, long y) const {
  if (x == 0 || y == 0) ErrExit("iGlobalTrafo::WarpQuadrilateral", "x (%ld) and y (%ld) must not be zero", x, y);
  if (type < iTrafoType::kSimilarity || type > iTrafoType::kProjective) {
    ErrExit("iGlobalTrafo::WarpQuadrilateral", "unknown type id");
  }
  Matrix3 a;
  Load(TrafoMatrix, a);
  const double dx = static_cast<double>(x);
  const double dy = static_cast<double>(y);
  out.Resize(4 + 2 * static_cast<long>(type));
  RealDat* q = out.Data();
  // a22 = 1 is assumed throughout.
  q[0] = Store(a[0][2]);
  q[1] = Store(a[1][2]);
  if (type == iTrafoType::kSimilarity) {
    q[2] = Store(dx * a[0][0] + a[0][2]);
    q[3] = Store(dx * a[1][0] + a[1][2]);
  } else if (type == iTrafoType::kAffine) {
    q[2] = Store(dx * a[0][0] + a[0][2]);
    q[3] = Store(dx * a[1][0] + a[1][2]);
    q[4] = Store(a[0][2] + dy * a[0][1]);
    q[5] = Store(a[1][2] + dy * a[1][1]);
  } else {
    // w1, w2 and w3 are the homogeneous denominators at (x,0), (x,y) and (0,y); at (0,0) w is a22
    // = 1.
    const double w1 = dx * a[2][0] + 1.0;
    const double w2 = dx * a[2][0] + dy * a[2][1] + 1.0;
    const double w3 = dy * a[2][1] + 1.0;
    q[2] = Store((dx * a[0][0] + a[0][2]) / w1);
    q[3] = Store((dx * a[1][0] + a[1][2]) / w1);
    q[4] = Store((dx * a[0][0] + dy * a[0][1] + a[0][2]) / w2);
    q[5] = Store((dx * a[1][0] + dy * a[1][1] + a[1][2]) / w2);
    q[6] = Store((dy * a[0][1] + a[0][2]) / w3);
    q[7] = Store((dy * a[1][1] + a[1][2]) / w3);
  }
}

// The count alone sets the type, and the corner order must match WarpQuadrilateral's order for
// that type. Coordinates are zero-padded to eight doubles, and no normalisation or DetectType
// follows. Example: (2, 3, 112, 8) with x = 100 gives back a00 = a11 = 1.1, a10 = 0.05, a01 =
// -0.05.
void iGlobalTrafo::ExtractGlobalTrafoFromCoordinates(const iVectorR& q, long x, long y) {
  const long n = q.GetLength();
  if (n != 4 && n != 6 && n != 8) {
    ErrExit("iGlobalTrafo::ExtractGlobalTrafoFromCoordinates", "number of coordinates must be in {4,6,8}, but not %ld", n);
  }
  if (x == 0 || y == 0) {
    ErrExit("iGlobalTrafo::ExtractGlobalTrafoFromCoordinates", "x (%ld) and y (%ld) must not be zero", x, y);
  }
  const RealDat* c = q.Data();
  double p[8] = {};
  for (long i = 0; i < n; ++i) p[i] = c[i];
  const double dx = static_cast<double>(x);
  const double dy = static_cast<double>(y);

  Matrix3 a = {{0.0, 0.0, p[0]}, {0.0, 0.0, p[1]}, {0.0, 0.0, 1.0}};
  if (n == 4) {
    type = static_cast<int32_t>(iTrafoType::kSimilarity);
    a[0][0] = (p[2] - p[0]) / dx;
    a[1][1] = a[0][0];
    a[1][0] = (p[3] - p[1]) / dx;
    a[0][1] = -a[1][0];
  } else if (n == 6) {
    type = static_cast<int32_t>(iTrafoType::kAffine);
    a[0][0] = (p[2] - p[0]) / dx;
    a[1][0] = (p[3] - p[1]) / dx;
    a[0][1] = (p[4] - p[0]) / dy;
    a[1][1] = (p[5] - p[1]) / dy;
  } else {
    // Square-to-quadrilateral mapping of the corners (0,0), (x,0), (x,y), (0,y).
    type = static_cast<int32_t>(iTrafoType::kProjective);
    const double e = (p[2] - p[4]) * dx;
    const double g = (p[6] - p[4]) * dy;
    const double j = (p[3] - p[5]) * dx;
    const double t = (p[7] - p[5]) * dy;
    const double l = t * e - j * g;
    const double w = p[0] - p[2] + p[4] - p[6];
    const double u = p[1] - p[3] + p[5] - p[7];
    // When |l| is at most kTol, a20 and a21 stay 0, so the matrix has an affine last row while the
    // type is still projective.
    if (std::fabs(l) > kTol) {
      a[2][0] = (t * w - u * g) / l;
      a[2][1] = (u * e - j * w) / l;
    }
    a[0][0] = (p[2] - p[0]) / dx + p[2] * a[2][0];
    a[0][1] = (p[6] - p[0]) / dy + p[6] * a[2][1];
    a[1][0] = (p[3] - p[1]) / dx + p[3] * a[2][0];
    a[1][1] = (p[7] - p[1]) / dy + p[7] * a[2][1];
  }
  RealDat** m = TrafoMatrix.Rows();
  for (long v = 0; v < kDim; ++v) {
    for (long h = 0; h < kDim; ++h) m[v][h] = Store(a[v][h]);
  }
}
