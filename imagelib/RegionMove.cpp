// Region moving and reconstruction merging: the quadrangle mover first, then the real
// image's and the YUV 4:2:0 image's region movers and mergers, which check their arguments,
// work on copies and replace the image and its shape only once everything has succeeded.

#include "RegionMove.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "ErrExit.h"
#include "LibUtil.h"
#include "YuvMasks.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iRealField.h"
#include "iUcharField.h"
#include "iYUV420.h"

namespace {

/// Fixed-point units: target positions in 1/64 pixel, edge columns in 1/4096 pixel, cell
/// coordinates in 1/256.
constexpr int64_t kPos = 64;
constexpr int64_t kEdge = 4096;
constexpr int kCell = 256;
/// Start value of the depth buffer: every segment pixel lies in front of it.
constexpr RealDat kFarDepth = -2048;
/// Weight of a segment pixel, and the scale that turns weights into fractions.
constexpr RealDat kFullWeight = 255;
constexpr double kWeightScale = static_cast<double>(0.003921569f);
/// Coverage below this counts as none.
constexpr RealDat kNoCoverage = 1e-6f;
/// The chroma fields' reduction filter.
constexpr const char* kReduceMask = "0.25, 0.5, 0.25";
/// Largest reduction of the YUV merge's blend field.
constexpr long kMaxBlendReduction = 2;

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

int64_t CeilDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && a > 0) ? q + 1 : q;
}

/// A corner of a source cell on the target grid: position in 1/64 pixel and cell
/// coordinates (u along rows, v along columns) in 1/256.
struct Corner {
  int64_t row;
  int64_t col;
  int64_t u;
  int64_t v;
};

/// Everything the mover reads and writes. Sources have srcNv x srcNh samples, targets nv x nh.
struct Mover {
  int m_planes = 0;
  const RealDat* const* m_in[2] = {};
  RealDat* const* m_out[2] = {};
  const unsigned char* const* m_holon = nullptr;
  const unsigned char* const* m_weights = nullptr;
  /// Displacements in 1/64 pixel, row-major over the source; m_movable is 0 where one of them
  /// is not a number or does not fit the mover's 16 bits.
  const int16_t* m_dv = nullptr;
  const int16_t* m_dh = nullptr;
  const unsigned char* m_movable = nullptr;
  const RealDat* const* m_Z = nullptr;
  RealDat* const* m_depth = nullptr;
  long m_srcNv = 0;
  long m_srcNh = 0;
  long m_nv = 0;
  long m_nh = 0;
  /// With the backward flag every written target pixel also gets the vector back to its
  /// source position (1/64 pixel); no caller of this system sets it.
  RealDat* const* m_backV = nullptr;
  RealDat* const* m_backH = nullptr;
};

/// The bilinear form of the source quantity Q over cell (k, l) at cell coordinates (u, v).
double Bilinear(const RealDat* const* Q, long k, long l, int64_t u, int64_t v) {
  const double du = static_cast<double>(u);
  const double dv = static_cast<double>(v);
  const double top = (kCell - dv) * Q[k][l] + dv * Q[k][l + 1];
  const double bottom = (kCell - dv) * Q[k + 1][l] + dv * Q[k + 1][l + 1];
  return ((kCell - du) * top + du * bottom) * (1.0 / 65536.0);
}

double BilinearBytes(const unsigned char* const* Q, long k, long l, int64_t u, int64_t v) {
  const double du = static_cast<double>(u);
  const double dv = static_cast<double>(v);
  const double top = (kCell - dv) * Q[k][l] + dv * Q[k][l + 1];
  const double bottom = (kCell - dv) * Q[k + 1][l] + dv * Q[k + 1][l + 1];
  return ((kCell - du) * top + du * bottom) * (1.0 / 65536.0);
}

/// out = (w in + (255 - w) out) / 255 with the mover's single-precision scale.
RealDat Blend(double w, double in, RealDat out) {
  return static_cast<RealDat>((w * in + (kFullWeight - w) * static_cast<double>(out)) * kWeightScale);
}

/// Writes target pixel (r, c) from cell (k, l) at cell coordinates (u, v), when it lies in
/// front of what is there. y and x are the pixel's position in 1/64 and 1/4096 pixel.
void DrawPixel(const Mover& m, long k, long l, long r, long c, int64_t u, int64_t v, int64_t y, int64_t x) {
  const RealDat d = static_cast<RealDat>(Bilinear(m.m_Z, k, l, u, v));
  if (!(d > m.m_depth[r][c])) return;
  m.m_depth[r][c] = d;
  if (m.m_backV) {
    m.m_backV[r][c] = static_cast<RealDat>(kPos * k + (u >> 2) - y);
    m.m_backH[r][c] = static_cast<RealDat>(kPos * l + (v >> 2) - FloorDiv(x, kPos));
  }
  const double wb = std::min(255.0, std::max(0.0, BilinearBytes(m.m_weights, k, l, u, v)));
  const double w = std::trunc(wb);
  m.m_out[0][r][c] = static_cast<RealDat>(Bilinear(m.m_in[0], k, l, u, v));
  for (int p = 1; p < m.m_planes; ++p)
    m.m_out[p][r][c] = Blend(w, Bilinear(m.m_in[p], k, l, u, v), m.m_out[p][r][c]);
}

/// (col * 4096 - ...) slope of the edge from a to b: columns in 1/4096 pixel per target row.
int64_t Slope(const Corner& a, const Corner& b) {
  if (b.row == a.row) return 0;
  return ((b.col - a.col) * kEdge) / (b.row - a.row);
}

/// Column of the edge from a with slope s on the row y, in 1/4096 pixel.
int64_t EdgeStart(const Corner& a, int64_t s, int64_t y) {
  return FloorDiv((y - a.row) * s, kPos) + kPos * a.col;
}

/// Cell coordinates of the edge from a to b on the row y.
void EdgePoint(const Corner& a, const Corner& b, int64_t y, int64_t& u, int64_t& v) {
  const int64_t t1 = y - a.row;
  const int64_t t2 = b.row - y;
  u = (t2 * a.u + t1 * b.u) / (t1 + t2);
  v = (t2 * a.v + t1 * b.v) / (t1 + t2);
}

void DrawTriangle(const Mover& m, long k, long l, Corner K1, Corner K2, Corner K3) {
  if (K1.row > K2.row) std::swap(K1, K2);
  if (K2.row > K3.row) std::swap(K2, K3);
  if (K1.row > K2.row) std::swap(K1, K2);
  const int64_t longSlope = Slope(K1, K3);
  const int64_t upperSlope = Slope(K1, K2);
  const int64_t lowerSlope = Slope(K2, K3);
  int64_t xLong = 0;
  int64_t xShort = 0;
  bool longStarted = false;
  bool upperStarted = false;
  bool lowerStarted = false;
  for (int64_t r = std::max<int64_t>(CeilDiv(K1.row, kPos), 0); r < m.m_nv && kPos * r < K3.row; ++r) {
    const int64_t y = kPos * r;
    xLong = longStarted ? xLong + longSlope : EdgeStart(K1, longSlope, y);
    longStarted = true;
    int64_t uLong, vLong, uShort, vShort;
    EdgePoint(K1, K3, y, uLong, vLong);
    if (y < K2.row) {
      xShort = upperStarted ? xShort + upperSlope : EdgeStart(K1, upperSlope, y);
      upperStarted = true;
      EdgePoint(K1, K2, y, uShort, vShort);
    } else {
      xShort = lowerStarted ? xShort + lowerSlope : EdgeStart(K2, lowerSlope, y);
      lowerStarted = true;
      EdgePoint(K2, K3, y, uShort, vShort);
    }
    const bool longLeft = xLong <= xShort;
    const int64_t left = longLeft ? xLong : xShort;
    const int64_t right = longLeft ? xShort : xLong;
    const int64_t uL = longLeft ? uLong : uShort;
    const int64_t vL = longLeft ? vLong : vShort;
    const int64_t uR = longLeft ? uShort : uLong;
    const int64_t vR = longLeft ? vShort : vLong;
    const int64_t c0 = std::max<int64_t>(CeilDiv(left, kEdge), 0);
    const int64_t c1 = std::min<int64_t>(FloorDiv(right - 1, kEdge), m.m_nh - 1);
    for (int64_t c = c0; c <= c1; ++c) {
      const int64_t x = c * kEdge;
      const int64_t u = (uL * (right - x) + uR * (x - left)) / (right - left);
      const int64_t v = (vL * (right - x) + vR * (x - left)) / (right - left);
      DrawPixel(m, k, l, static_cast<long>(r), static_cast<long>(c), u, v, y, x);
    }
  }
}

/// Maps source cell (k, l) onto the target grid.
void MoveQuadrangle(const Mover& m, long k, long l) {
  const long at = k * m.m_srcNh + l;
  const long below = at + m.m_srcNh;
  const Corner P0 = {kPos * k + m.m_dv[at], kPos * l + m.m_dh[at], 0, 0};
  const Corner P1 = {kPos * k + m.m_dv[at + 1], kPos * l + kPos + m.m_dh[at + 1], 0, kCell};
  const Corner P2 = {kPos * k + kPos + m.m_dv[below + 1], kPos * l + kPos + m.m_dh[below + 1], kCell, kCell};
  const Corner P3 = {kPos * k + kPos + m.m_dv[below], kPos * l + m.m_dh[below], kCell, 0};

  // A cell corner that lands exactly on a target pixel writes it with the corner's own values.
  if (P0.row % kPos == 0 && P0.col % kPos == 0) {
    const int64_t r = P0.row / kPos;
    const int64_t c = P0.col / kPos;
    if (r >= 0 && r < m.m_nv && c >= 0 && c < m.m_nh && m.m_Z[k][l] > m.m_depth[r][c]) {
      m.m_depth[r][c] = m.m_Z[k][l];
      m.m_out[0][r][c] = m.m_in[0][k][l];
      for (int p = 1; p < m.m_planes; ++p)
        m.m_out[p][r][c] = Blend(m.m_weights[k][l], m.m_in[p][k][l], m.m_out[p][r][c]);
      if (m.m_backV) {
        m.m_backV[r][c] = static_cast<RealDat>(-m.m_dv[at]);
        m.m_backH[r][c] = static_cast<RealDat>(-m.m_dh[at]);
      }
    }
  }
  // Split along the shorter diagonal.
  const int64_t d02 = (P2.row - P0.row) * (P2.row - P0.row) + (P2.col - P0.col) * (P2.col - P0.col);
  const int64_t d13 = (P3.row - P1.row) * (P3.row - P1.row) + (P3.col - P1.col) * (P3.col - P1.col);
  if (d02 < d13) {
    DrawTriangle(m, k, l, P0, P1, P2);
    DrawTriangle(m, k, l, P0, P2, P3);
  } else {
    DrawTriangle(m, k, l, P0, P1, P3);
    DrawTriangle(m, k, l, P1, P3, P2);
  }
}

/// Moves every complete 2 x 2 cell of the holon whose displacements the mover can hold.
void MoveLight(const Mover& m) {
  for (long k = 0; k + 1 < m.m_srcNv; ++k) {
    const unsigned char* h0 = m.m_holon[k];
    const unsigned char* h1 = m.m_holon[k + 1];
    const unsigned char* ok0 = m.m_movable + k * m.m_srcNh;
    const unsigned char* ok1 = ok0 + m.m_srcNh;
    for (long l = 0; l + 1 < m.m_srcNh; ++l) {
      if (h0[l] && h0[l + 1] && h1[l] && h1[l + 1] && ok0[l] && ok0[l + 1] && ok1[l] && ok1[l + 1])
        MoveQuadrangle(m, k, l);
    }
  }
}

/// A displacement of d pixels, less the added border, in 1/64 pixel: rounded half away from
/// zero; false when it is not a number or does not fit 16 bits.
bool FixedDisplacement(RealDat d, int16_t& out) {
  const double x = (static_cast<double>(d) - 1.0) * static_cast<double>(kPos);
  const double r = std::trunc(x + std::copysign(0.5, x));
  if (!(r >= INT16_MIN && r <= INT16_MAX)) return false;
  out = static_cast<int16_t>(r);
  return true;
}

[[noreturn]] void HolonWithoutPels() {
  ErrExit("MoveLight", "Holon without pels (a king without land) is not allowed\n");
}

bool SameSize(const iField& a, const iField& b) {
  return a.Getnv() == b.Getnv() && a.Getnh() == b.Getnh();
}

/// The checks of the region mover: sizes, then (for a move that has pixels to move) a shape
/// that holds a pixel. True when the move has pixels to move.
bool CheckMoveRegion(const iImageR& I, const iUcharField& S, const iImageR& DV, const iImageR& DH,
                     const iImageR& Z, long nv, long nh) {
  if (!SameSize(I, DV) || !SameSize(I, DH) || !SameSize(I, Z) || !SameSize(I, S))
    ErrExit("MoveRegion", "Dimensions of fields are not consistent");
  if (nv < 0 || nh < 0) ErrExit("MoveRegion", "Output size (%ld,%ld) must be >= 0", nv, nh);
  if (I.Getnv() == 0 || I.Getnh() == 0 || nv == 0 || nh == 0) return false;
  // The mover refuses an empty shape after the image was bordered and filled; refusing it
  // here leaves the image and the shape as they were.
  if (S.isEmpty()) HolonWithoutPels();
  return true;
}

/// The region mover on checked arguments with pixels to move; the results are returned
/// aside: the moved picture, its shape and the coverage.
void MoveChecked(const iImageR& I, const iImageUC& S, iImageR& DV, iImageR& DH, iImageR& Z, long nv, long nh,
                 RealDat threshold, iImageR& moved, iImageUC& shape, iImageR& coverage) {
  iImageR Ib(I);
  iImageUC Sb(S);
  DV.ChangeBorder(1, 1);
  DH.ChangeBorder(1, 1);
  Z.ChangeBorder(1, 1);
  Ib.ChangeBorder(1, 1);
  Sb.ChangeBorder(1, 1);
  // The fields reach one pixel into the ring around the segment.
  DV.Dilate8(Sb, 1);
  DH.Dilate8(Sb, 1);
  Z.Dilate8(Sb, 1);
  iImageUC W(Sb);
  for (size_t i = 0, n = W.Size(); i < n; ++i)
    if (W.Data()[i]) W.Data()[i] = 255;
  // The ring takes the mean of its valid neighbours, and the shape grows by it.
  Dilate8(Ib, Sb, 1);

  const long srcNv = Ib.Getnv();
  const long srcNh = Ib.Getnh();
  const size_t count = Ib.Size();
  std::vector<int16_t> dv(count);
  std::vector<int16_t> dh(count);
  std::vector<unsigned char> movable(count);
  for (size_t i = 0; i < count; ++i)
    movable[i] = FixedDisplacement(DV.Data()[i], dv[i]) && FixedDisplacement(DH.Data()[i], dh[i]) ? 1 : 0;

  iImageR T(nv, nh, iClear::Yes);
  iImageR A(nv, nh, iClear::Yes);
  iImageR depth(nv, nh, kFarDepth);
  const iImageR full(srcNv, srcNh, kFullWeight);
  Mover m;
  m.m_planes = 2;
  m.m_in[0] = Ib.Rows();
  m.m_in[1] = full.Rows();
  m.m_out[0] = T.Rows();
  m.m_out[1] = A.Rows();
  m.m_holon = Sb.Rows();
  m.m_weights = W.Rows();
  m.m_dv = dv.data();
  m.m_dh = dh.data();
  m.m_movable = movable.data();
  m.m_Z = Z.Rows();
  m.m_depth = depth.Rows();
  m.m_srcNv = srcNv;
  m.m_srcNh = srcNh;
  m.m_nv = nv;
  m.m_nh = nh;
  MoveLight(m);

  A /= kFullWeight;
  iImageUC M(nv, nh, iClear::Yes);
  RealDat* t = T.Data();
  const RealDat* a = A.Data();
  unsigned char* s = M.Data();
  for (size_t i = 0, n = T.Size(); i < n; ++i) {
    if (a[i] <= kNoCoverage) t[i] = 0;
    if (a[i] >= threshold) {
      s[i] = 1;
    } else {
      t[i] = 0;
      s[i] = 0;
    }
  }
  moved = std::move(T);
  shape = std::move(M);
  coverage = std::move(A);
}

/// Checks of the merge of two real reconstructions, before anything is sized or written.
void CheckCombRecs(const iImageR& R1, const iUcharField& S1, const iImageR& R2, const iUcharField& S2,
                   const iImageR& B) {
  if (!SameSize(R1, R2)) ErrExit("CombRecs", "Size of input images not consistent");
  if (!SameSize(R1, S1) || !SameSize(R1, S2)) ErrExit("CombRecs", "Size of input shapes not consistent");
  if (!SameSize(R1, B)) ErrExit("CombRecs", "Size of B-Field not consistent");
}

void CombineChecked(iImageR& R, iImageUC& S, const iImageR& R1, const iUcharField& S1, const iImageR& R2,
                    const iUcharField& S2, const iImageR& B) {
  // Pixel by pixel: R and S may be one of the inputs.
  const RealDat* r1 = R1.Data();
  const RealDat* r2 = R2.Data();
  const RealDat* b = B.Data();
  const unsigned char* s1 = S1.Data();
  const unsigned char* s2 = S2.Data();
  RealDat* r = R.Data();
  unsigned char* s = S.Data();
  for (size_t i = 0, n = R1.Size(); i < n; ++i) {
    const bool one = s1[i] != 0;
    const bool two = s2[i] != 0;
    RealDat value = 0;
    if (one && two)
      value =
          static_cast<RealDat>(static_cast<double>(r2[i]) * b[i] + (1.0 - b[i]) * static_cast<double>(r1[i]));
    else if (one)
      value = r1[i];
    else if (two)
      value = r2[i];
    r[i] = value;
    s[i] = (one || two) ? 1 : 0;
  }
}

/// The YUV merge's checks; returns the blend field's reduction (0 .. 2).
long CheckCombRecsYuv(const iYUV420& R1, const iUcharField& S1, const iYUV420& R2, const iUcharField& S2,
                      const iImageR& B) {
  if (R1.Getnv() != R2.Getnv() || R1.Getnh() != R2.Getnh())
    ErrExit("CombRecs", "Size of input images not consistent");
  if (!SameSize(R1.GetY(), S1) || !SameSize(R1.GetY(), S2))
    ErrExit("CombRecs", "Size of input shapes not consistent");
  const long X = CalcRedFact(R1.Getnv(), R1.Getnh(), B.Getnv(), B.Getnh());
  if (X > kMaxBlendReduction) ErrExit("CombRecs", "Reduce factor (%ld) larger than two not implemented", X);
  return X;
}

/// The YUV merge on checked arguments; image and S have R1's size.
void CombineYuvChecked(iYUV420& image, iImageUC& S, const iYUV420& R1, const iUcharField& S1,
                       const iYUV420& R2, const iUcharField& S2, const iImageR& B, long X) {
  // Inputs that share storage with the outputs are read from copies.
  std::unique_ptr<iYUV420> r2Copy;
  const iYUV420* r2 = &R2;
  if (&R2 == &image && &R1 != &image) {
    r2Copy.reset(new iYUV420(R2));
    r2 = r2Copy.get();
  }
  std::unique_ptr<iUcharField> s2Copy;
  const iUcharField* s2 = &S2;
  if (static_cast<const iUcharField*>(&S) == &S2 && static_cast<const iUcharField*>(&S) != &S1) {
    s2Copy.reset(new iUcharField(S2));
    s2 = s2Copy.get();
  }
  if (static_cast<const iUcharField*>(&S) != &S1) std::copy_n(S1.Data(), S1.Size(), S.Data());
  if (&R1 != &image) image = R1;

  const long nv = image.Getnv();
  const long nh = image.Getnh();
  std::vector<RealDat> weight(static_cast<size_t>(nv) * static_cast<size_t>(nh), 0.0f);
  RealDat* const* y = image.GetY().Rows();
  const RealDat* const* y2 = r2->GetY().Rows();
  const RealDat* const* b = B.Rows();
  unsigned char* const* s = S.Rows();
  const unsigned char* const* t = s2->Rows();
  for (long i = 0; i < nv; ++i) {
    for (long j = 0; j < nh; ++j) {
      if (!t[i][j]) continue;
      RealDat& w = weight[static_cast<size_t>(i) * nh + j];
      if (s[i][j]) {
        const RealDat bb = b[i >> X][j >> X];
        y[i][j] = static_cast<RealDat>(y[i][j] +
                                       static_cast<double>(bb) * (static_cast<double>(y2[i][j]) - y[i][j]));
        w = bb;
      } else {
        s[i][j] = 1;
        y[i][j] = y2[i][j];
        w = 1;
      }
    }
  }
  // Chroma by blocks sharing one blend value: 2 x 2 luminance pixels, 4 x 4 at quarter size
  // (cut to 2 rows or columns at the edges).
  const long step = X == 2 ? 4 : 2;
  RealDat* const* u = image.GetU().Rows();
  RealDat* const* v = image.GetV().Rows();
  const RealDat* const* u2 = r2->GetU().Rows();
  const RealDat* const* v2 = r2->GetV().Rows();
  for (long i0 = 0; i0 < nv; i0 += step) {
    const long rows = std::min(step, nv - i0);
    for (long j0 = 0; j0 < nh; j0 += step) {
      const long cols = std::min(step, nh - j0);
      double sum = 0;
      for (long i = i0; i < i0 + rows; ++i)
        for (long j = j0; j < j0 + cols; ++j) sum += weight[static_cast<size_t>(i) * nh + j];
      if (!(sum > 1e-6)) continue;
      const double g = static_cast<RealDat>(sum / static_cast<double>(rows * cols));
      for (long ci = i0 / 2; ci < (i0 + rows) / 2; ++ci) {
        for (long cj = j0 / 2; cj < (j0 + cols) / 2; ++cj) {
          u[ci][cj] = static_cast<RealDat>(u[ci][cj] + g * (static_cast<double>(u2[ci][cj]) - u[ci][cj]));
          v[ci][cj] = static_cast<RealDat>(v[ci][cj] + g * (static_cast<double>(v2[ci][cj]) - v[ci][cj]));
        }
      }
    }
  }
}

}  // namespace

// ==== The real image ====

iImageR MoveRegion(iImageR& I, iImageUC& S, iImageR DV, iImageR DH, iImageR Z, long nv, long nh,
                   RealDat threshold) {
  if (!CheckMoveRegion(I, S, DV, DH, Z, nv, nh)) {
    iImageR empty(nv, nh, iClear::Yes);
    I.ResizeAndClear(nv, nh);
    S.ResizeAndClear(nv, nh);
    return empty;
  }
  iImageR moved;
  iImageUC shape;
  iImageR coverage;
  MoveChecked(I, S, DV, DH, Z, nv, nh, threshold, moved, shape, coverage);
  // Nothing can fail from here on.
  static_cast<iRealField&>(I) = std::move(moved);
  S = std::move(shape);
  return coverage;
}

iImageR iImageR::MoveRegion(iImageUC& S, const iImageR& DV, const iImageR& DH, const iImageR& Z, long nv,
                            long nh, RealDat threshold) {
  return ::MoveRegion(*this, S, DV, DH, Z, nv, nh, threshold);
}

void CombRecs(iImageR& R, iImageUC& S, const iImageR& R1, const iUcharField& S1, const iImageR& R2,
              const iUcharField& S2, const iImageR& B) {
  if (!SameSize(R, R1)) ErrExit("CombRecs", "Size of input images not consistent");
  CheckCombRecs(R1, S1, R2, S2, B);
  if (!SameSize(S, R1)) ErrExit("CombRecs", "Size of input shapes not consistent");
  CombineChecked(R, S, R1, S1, R2, S2, B);
}

void iImageR::Combine(iImageUC& S, const iImage* pI1, const iUcharField& S1, const iImage* pI2,
                      const iUcharField& S2, const iImageR& B) {
  const iImageR* I1 = iImageAs<iImageR>(pI1);
  const iImageR* I2 = iImageAs<iImageR>(pI2);
  if (!I1 || !I2) ErrExit("iImageR::Combine", "pI1 and pI2 must point to iImageR objects");
  // Checked before this image or S is sized.
  CheckCombRecs(*I1, S1, *I2, S2, B);
  if (!SameSize(*this, *I1)) ResizeAndClear(I1->Getnv(), I1->Getnh());
  if (!SameSize(S, *I1)) S.ResizeAndClear(I1->Getnv(), I1->Getnh());
  CombineChecked(*this, S, *I1, S1, *I2, S2, B);
}

// ==== The YUV 4:2:0 image ====

iImageR MoveRegion(iYUV420& image, iImageUC& S, const iImageR& DV, const iImageR& DH, const iImageR& Z,
                   long nv, long nh, RealDat threshold) {
  constexpr const char* kPlace = "iYUV420::MoveRegion";
  const iImageR& Y = image.GetY();
  if (nv % 2 != 0 || nh % 2 != 0) ErrExit(kPlace, "size of output image must be devisible by 2");
  if (!SameSize(S, Y)) ErrExit(kPlace, "SField size does not match iYUV420 instance");
  if (!SameSize(DV, Y)) ErrExit(kPlace, "DV size does not match iYUV420 instance");
  if (!SameSize(DH, Y)) ErrExit(kPlace, "DH size does not match iYUV420 instance");
  if (!SameSize(Z, Y)) ErrExit(kPlace, "Z size does not match iYUV420 instance");
  if (nv < 0 || nh < 0) ErrExit(kPlace, "Output size (%ld,%ld) must be >= 0", nv, nh);
  if (Y.Getnv() == 0 || Y.Getnh() == 0 || nv == 0 || nh == 0) {
    image.ResizeAndClear(nv, nh);
    S.ResizeAndClear(nv, nh);
    return iImageR(nv, nh, iClear::Yes);
  }
  if (S.isEmpty()) HolonWithoutPels();

  // Chroma fields at half size.
  const iRealField mask(kReduceMask);
  const long cnv = Y.Getnv() / 2;
  const long cnh = Y.Getnh() / 2;
  iImageUC Sc;
  iImageR DVc;
  iImageR DHc;
  iImageR Zc;
  if (S.isFull()) {
    Sc = iImageUC(cnv, cnh, static_cast<unsigned char>(1));
    DVc.ReduceTo(DV, mask);
    DHc.ReduceTo(DH, mask);
    Zc.ReduceTo(Z, mask);
  } else {
    yuvmasks::ReduceOr(S, Sc);
    DVc.ReduceTo(DV, S, Sc, mask);
    DHc.ReduceTo(DH, S, Sc, mask);
    Zc.ReduceTo(Z, S, Sc, mask);
  }
  DVc *= 0.5f;
  DHc *= 0.5f;
  // The chroma pictures are bordered here and again inside the mover, hence the second
  // subtraction of the border from the displacements.
  Sc.ChangeBorder(1, 1);
  DVc -= 1.0f;
  DHc -= 1.0f;
  DVc.ChangeBorder(1, 1);
  DHc.ChangeBorder(1, 1);
  DVc.Dilate8(Sc, 1);
  DHc.Dilate8(Sc, 1);
  iImageR U(image.GetU());
  iImageR V(image.GetV());
  U.ChangeBorder(1, 1);
  V.ChangeBorder(1, 1);
  U.Dilate8(Sc, 1);
  V.Dilate8(Sc, 1);
  Zc.ChangeBorder(1, 1);
  Dilate8(Zc, Sc, 1);
  iImageUC Sv(Sc);

  // Everything is moved aside; the image and S change only once all three planes moved.
  iImageR movedY;
  iImageUC shape;
  iImageR coverage;
  {
    iImageR dv(DV);
    iImageR dh(DH);
    iImageR z(Z);
    MoveChecked(Y, S, dv, dh, z, nv, nh, threshold, movedY, shape, coverage);
  }
  iImageR movedU;
  iImageR movedV;
  iImageUC dropped;
  iImageR droppedCoverage;
  {
    iImageR dv(DVc);
    iImageR dh(DHc);
    iImageR z(Zc);
    MoveChecked(U, Sc, dv, dh, z, nv / 2, nh / 2, threshold, movedU, dropped, droppedCoverage);
  }
  {
    iImageR dv(DVc);
    iImageR dh(DHc);
    iImageR z(Zc);
    MoveChecked(V, Sv, dv, dh, z, nv / 2, nh / 2, threshold, movedV, dropped, droppedCoverage);
  }
  iYUV420 moved(nv, nh, iClear::No);
  static_cast<iRealField&>(moved.GetY()) = std::move(movedY);
  static_cast<iRealField&>(moved.GetU()) = std::move(movedU);
  static_cast<iRealField&>(moved.GetV()) = std::move(movedV);
  moved.ClearInvalidArea(shape);
  image = moved;
  S = std::move(shape);
  return coverage;
}

void CombRecs(iYUV420& image, iImageUC& S, const iYUV420& R1, const iUcharField& S1, const iYUV420& R2,
              const iUcharField& S2, const iImageR& B) {
  if (image.Getnv() != R1.Getnv() || image.Getnh() != R1.Getnh())
    ErrExit("CombRecs", "Size of input images not consistent");
  const long X = CheckCombRecsYuv(R1, S1, R2, S2, B);
  if (!SameSize(S, R1.GetY())) ErrExit("CombRecs", "Size of input shapes not consistent");
  CombineYuvChecked(image, S, R1, S1, R2, S2, B, X);
}

void iYUV420::Combine(iImageUC& S, const iImage* pI1, const iUcharField& S1, const iImage* pI2,
                      const iUcharField& S2, const iImageR& B) {
  const iYUV420* I1 = iImageAs<iYUV420>(pI1);
  const iYUV420* I2 = iImageAs<iYUV420>(pI2);
  if (!I1 || !I2) ErrExit("iYUV420::Combine", "pI1 and pI2 must point to YUV420 objects");
  // Checked before this image or S is sized.
  const long X = CheckCombRecsYuv(*I1, S1, *I2, S2, B);
  if (Getnv() != I1->Getnv() || Getnh() != I1->Getnh()) ResizeAndClear(I1->Getnv(), I1->Getnh());
  if (!SameSize(S, I1->GetY())) S.ResizeAndClear(I1->Getnv(), I1->Getnh());
  CombineYuvChecked(*this, S, *I1, S1, *I2, S2, B, X);
}
