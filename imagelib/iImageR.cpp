// iImageR: construction, storage and the slots that are not kernels.
// Later sections hold the filters and pyramids, fields and expansion, global warps and
// histograms; each section keeps the checks and the thin per-slot code, and the heavy
// loops live in the stage files beside it.

#include "iImageR.h"

#include "ErrExit.h"

// ==== Section: construction, storage, non-kernel slots ====

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "FieldAlloc.h"
#include "FieldBlocks.h"
#include "iException.h"
#include "iShowImage.h"
#include "iUcharField.h"
#include "iVectorR.h"

namespace {
namespace coreslots {

/// Half away from zero, in floating point.
inline double RoundHalfAway(double x) { return std::trunc(x + std::copysign(0.5, x)); }

/// x rounded half away from zero into out when the result lies in the 32-bit range;
/// false for anything else, NaN and infinities included.
inline bool RoundToPosition(double x, long& out) {
  const double r = RoundHalfAway(x);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
  out = static_cast<long>(r);
  return true;
}

/// The type test of the image interface: p as an iImageR, or ErrExit(place, message).
const iImageR& AsImageR(const iImage* p, const char* place, const char* message) {
  const iImageR* image = iImageAs<iImageR>(p);
  if (!image) ErrExit(place, "%s", message);
  return *image;
}

/// New row storage; any failure to get it is reported as ErrExit(place, "allocation error").
RealDat** AllocOrFail(long nv, long nh, iClear clear, const char* place) {
  try {
    return AllocRealField(nv, nh, clear);
  } catch (const iException&) {
    ErrExit(place, "allocation error");
  }
}

/// Gives image new zeroed storage of newNv x newNh in which old pixel (v, h) lies at
/// (v + top, h + left); what falls outside is dropped. Sizes are already checked.
void MoveIntoNewStorage(iImageR& image, long newNv, long newNh, long top, long left, const char* place) {
  RealDat** rows = AllocOrFail(newNv, newNh, iClear::Yes, place);
  // Wide arithmetic: top and left may be any long.
  const __int128 v0 = std::max<__int128>(0, -static_cast<__int128>(top));
  const __int128 v1 = std::min<__int128>(image.Getnv(), static_cast<__int128>(newNv) - top);
  const __int128 h0 = std::max<__int128>(0, -static_cast<__int128>(left));
  const __int128 h1 = std::min<__int128>(image.Getnh(), static_cast<__int128>(newNh) - left);
  if (v1 > v0 && h1 > h0) {
    const iImageR& old = image;
    fieldblocks::MoveRect(rows, static_cast<long>(v0 + top), static_cast<long>(h0 + left), old.Rows(),
                          static_cast<long>(v0), static_cast<long>(h0), static_cast<long>(v1 - v0),
                          static_cast<long>(h1 - h0));
  }
  image.SetData(newNv, newNh, rows);
}

/// Grey byte of a bitmap: below 0 or not a number gives 0, above 255 gives 255, else truncation.
inline unsigned char BitmapByte(RealDat x) {
  if (!(x >= 0)) return 0;
  if (x > 255) return 255;
  return static_cast<unsigned char>(x);
}

}  // namespace coreslots
}  // namespace

iImageR::iImageR() = default;

iImageR::iImageR(long nv, long nh, iClear clear) : iRealField(nv, nh, clear) {}

iImageR::iImageR(long nv, long nh, RealDat value) : iRealField(nv, nh, value) {}

iImageR::iImageR(const iImageR& other) : iField(other), iImage(other), iRealField(other) {}

iImageR::iImageR(const iUcharField& other) : iRealField(other) {}

iImageR::~iImageR() = default;

iImageR& iImageR::operator=(const iImageR& other) {
  iRealField::operator=(other);
  return *this;
}

iImageR& iImageR::operator=(const iUcharField& other) {
  iRealField::operator=(other);
  return *this;
}

iImageR& iImageR::operator=(RealDat value) {
  iRealField::operator=(value);
  return *this;
}

void iImageR::GetYReal(iImageR& Y) const { Y = *this; }

void iImageR::Show(const char* title) { Show(title, 0, 255); }

void iImageR::ToBGR(unsigned char* dib, int) const {
  // Bottom-up rows of B, G, R; each row starts on a multiple of 4 bytes and the padding
  // bytes are left as they are.
  const size_t stride = (static_cast<size_t>(nh) * 3 + 3) & ~static_cast<size_t>(3);
  unsigned char* row = dib;
  for (long v = nv - 1; v >= 0; --v, row += stride) {
    const RealDat* x = F[v];
    unsigned char* p = row;
    for (long h = 0; h < nh; ++h, p += 3) p[0] = p[1] = p[2] = coreslots::BitmapByte(x[h]);
  }
}

long iImageR::isEqual(const iImage* pImg, iUcharField& SEqual, RealDat tol) const {
  const iImageR& other = coreslots::AsImageR(pImg, "iImageR::isEqual", "pImg must point to an iImageR object");
  return iRealField::isEqual(other, SEqual, tol);
}

bool iImageR::isEqual(const iVectorR& value, RealDat tol) const {
  if (value.GetLength() != 1) ErrExit("iImageR::isEqual", "Input vector must has length one");
  return iRealField::isEqual(value.GetElement(0), tol);
}

bool iImageR::isConstant(iVectorR& value, RealDat tol) const {
  value.Resize(1);
  // An empty image has no first sample to read: the field's emptiness failure.
  if (nv == 0 || nh == 0) ErrExit("iRealField::isEqual", "nv nh must be > 0");
  const RealDat first = F[0][0];
  const bool constant = iRealField::isEqual(first, tol);
  value.SetElement(0, first);
  return constant;
}

bool iImageR::isSameType(const iImage* p) const { return iImageAs<iImageR>(p) != nullptr; }

void iImageR::ResizeAndClear(long newNv, long newNh) {
  if (newNv < 0 || newNh < 0) ErrExit("iImageR::ResizeAndClear", " new size must be >= 0");
  if (newNv == nv && newNh == nh) {
    iRealField::operator=(RealDat(0));
    return;
  }
  SetData(newNv, newNh, coreslots::AllocOrFail(newNv, newNh, iClear::Yes, "iImageR::ResizeAndClear"));
}

void iImageR::Resize(long newNv, long newNh) {
  if (newNv < 0 || newNh < 0) ErrExit("iImageR::Resize", " new size must be >= 0");
  if (newNv == nv && newNh == nh) return;
  SetData(newNv, newNh, coreslots::AllocOrFail(newNv, newNh, iClear::No, "iImageR::Resize"));
}

void iImageR::Dilate8(const iUcharField& S, long n) {
  // The caller's mask stays as it is; counts beyond the pass counter's range are capped.
  iUcharField work(S);
  const short passes = static_cast<short>(std::max<long>(SHRT_MIN, std::min<long>(SHRT_MAX, n)));
  ::Dilate8(*this, work, passes);
}

void iImageR::Clip() {
  RealDat* p = Data();
  const size_t n = Size();
  for (size_t i = 0; i < n; ++i) {
    if (!(p[i] >= 0)) p[i] = 0;
    if (p[i] > 255) p[i] = 255;
  }
}

iImage* iImageR::Clone() const { return new iImageR(*this); }

iImage* iImageR::NewInstance() const { return new iImageR(); }

iImage* iImageR::GetImage(long newNv, long newNh, iClear clear) const {
  if (newNv < 0 || newNh < 0) ErrExit("iImageR::GetImage", "nv (%ld) and nh (%ld) must be >= 0", newNv, newNh);
  return new iImageR(newNv, newNh, clear);
}

void iImageR::Sub(const iImage* pI) {
  iRealField::operator-=(coreslots::AsImageR(pI, "iImageR::Sub", "pI must point to an iImageR object"));
}

void iImageR::ConvertToYAbs(RealDat factor) {
  if (!(factor > 0))
    ErrExit("iImageR::ConvertToYAbs", "Enhance factor (%g) must be > 0", static_cast<double>(factor));
  RealDat* p = Data();
  const size_t n = Size();
  for (size_t i = 0; i < n; ++i) {
    const RealDat d = factor * p[i];
    if (d >= 0)
      p[i] = std::min(d, RealDat(255));
    else if (d > -255)
      p[i] = -d;
    else if (d <= -255)
      p[i] = 255;
    else
      p[i] = 0;  // not a number: no luminance, so black
  }
}

bool iImageR::PutBlock(const iImage* pI, long v, long h) {
  return iRealField::PutBlock(coreslots::AsImageR(pI, "iImageR::PutBlock", "pI must point to an iImageR object"), v, h);
}

void iImageR::SetEqual(const iImage* pI) {
  *this = coreslots::AsImageR(pI, "iImageR::SetEqual", "pI must point to an iImageR object");
}

void iImageR::SetEqual(const iImage* pImg, const iUcharField& S) {
  SetEqual(coreslots::AsImageR(pImg, "iImageR::SetEqual", "pImg must point to an iImageR object"), S);
}

void iImageR::ModifyBorders(long top, long bottom, long left, long right) {
  if (top == 0 && bottom == 0 && left == 0 && right == 0) return;
  const __int128 newNv = static_cast<__int128>(top) + nv + bottom;
  const __int128 newNh = static_cast<__int128>(left) + nh + right;
  if (newNv <= 0 || newNh <= 0) ErrExit("iImageR::ModifyBorders", "number of rows/columns must be > 0");
  if (newNv > LONG_MAX || newNh > LONG_MAX) ErrExit("iImageR::ModifyBorders", "allocation error");
  coreslots::MoveIntoNewStorage(*this, static_cast<long>(newNv), static_cast<long>(newNh), top, left,
                                "iImageR::ModifyBorders");
}

void iImageR::Blend(const iImage* pI1, const iImage* pI2, RealDat b) {
  const iImageR* I1 = iImageAs<iImageR>(pI1);
  const iImageR* I2 = iImageAs<iImageR>(pI2);
  if (!I1 || !I2) ErrExit("iImageR::Blend", "pI1 and pI2 must point to iImageR objects");
  Blend(*I1, *I2, b);
}

RealDat iImageR::GetRMS() const {
  const size_t n = Size();
  if (n == 0) return 0;
  const RealDat* p = Data();
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i) sum += static_cast<double>(p[i]) * p[i];
  return static_cast<RealDat>(std::sqrt(sum / static_cast<double>(n)));
}

void iImageR::PlotFlow(const iRealField& DV, const iRealField& DH, RealDat r, RealDat g, RealDat b, RealDat scale,
                       long grid) {
  if (!(r >= 0 && r <= 255)) ErrExit("iImageR::PlotFlow", "r (%g) must be in [0;255]", static_cast<double>(r));
  if (!(g >= 0 && g <= 255)) ErrExit("iImageR::PlotFlow", "g (%g) must be in [0;255]", static_cast<double>(g));
  if (!(b >= 0 && b <= 255)) ErrExit("iImageR::PlotFlow", "b (%g) must be in [0;255]", static_cast<double>(b));
  PlotFlow(DV, DH, (r + g + b) * RealDat(0.33333334), scale, grid);
}

void iImageR::ChangeBorder(long rows, long cols) {
  if (rows == 0 && cols == 0) return;
  const __int128 newNv = static_cast<__int128>(nv) + 2 * static_cast<__int128>(rows);
  const __int128 newNh = static_cast<__int128>(nh) + 2 * static_cast<__int128>(cols);
  if (newNv < 0 || newNh < 0) ErrExit("iImageR::ChangeBorder", "number of rows/columns must be >= 0");
  if (newNv > LONG_MAX || newNh > LONG_MAX) ErrExit("iImageR::ChangeBorder", "allocation error");
  coreslots::MoveIntoNewStorage(*this, static_cast<long>(newNv), static_cast<long>(newNh), rows, cols,
                                "iImageR::ChangeBorder");
}

long iImageR::ClearInvalidArea(const iUcharField& S) {
  if (S.Getnv() != nv || S.Getnh() != nh) ErrExit("iImageR::ClearInvalidArea", "Dimensions of fields differ");
  RealDat* p = Data();
  const unsigned char* s = S.Data();
  const size_t n = Size();
  for (size_t i = 0; i < n; ++i)
    if (!s[i]) p[i] = 0;
  return nv * nh;
}

long iImageR::SetEqual(RealDat value, const iUcharField& S) {
  if (S.Getnv() != nv || S.Getnh() != nh)
    ErrExit("iImageR::SetEqual", "Dimensions of fields differ: (%ld,%ld)<>(%ld,%ld)", nv, nh, S.Getnv(), S.Getnh());
  RealDat* p = Data();
  const unsigned char* s = S.Data();
  const size_t n = Size();
  for (size_t i = 0; i < n; ++i)
    if (s[i]) p[i] = value;
  return nv * nh;
}

long iImageR::SetEqual(const iImageR& I, const iUcharField& S) {
  if (I.nv != nv || I.nh != nh || S.Getnv() != nv || S.Getnh() != nh)
    ErrExit("iImageR::SetEqual", "Dimensions of fields differ");
  RealDat* p = Data();
  const RealDat* q = I.Data();
  const unsigned char* s = S.Data();
  const size_t n = Size();
  for (size_t i = 0; i < n; ++i)
    if (s[i]) p[i] = q[i];
  return nv * nh;
}

bool iImageR::isEqual(RealDat value, RealDat tol) const { return iRealField::isEqual(value, tol); }

void iImageR::Blend(const iImageR& I1, const iImageR& I2, RealDat b) {
  if (I1.nv != I2.nv || I1.nh != I2.nh)
    ErrExit("iImageR::Blend", "Size of image 1 (%ld x %ld) does not match size of image 2(%ld x %ld)", I1.nv, I1.nh,
            I2.nv, I2.nh);
  if (!(b >= 0 && b <= 1)) ErrExit("iImageR::Blend", "Blend value (%g) must be in [0;1]", static_cast<double>(b));
  if (&I2 == this && &I1 != this) {
    // Copying I1 into this image would overwrite I2: blend from a copy of it.
    const iImageR copy(I2);
    Blend(I1, copy, b);
    return;
  }
  iImageR::Resize(I1.nv, I1.nh);
  if (&I1 != this) std::memcpy(Data(), I1.Data(), Size() * sizeof(RealDat));
  RealDat* p = Data();
  const RealDat* q = I2.Data();
  const size_t n = Size();
  const double bb = b;
  for (size_t i = 0; i < n; ++i) {
    const double x = p[i];
    p[i] = static_cast<RealDat>(x + bb * (static_cast<double>(q[i]) - x));
  }
}

void iImageR::Abs() {
  RealDat* p = Data();
  const size_t n = Size();
  for (size_t i = 0; i < n; ++i) p[i] = std::fabs(p[i]);
}

void iImageR::ScaleWithClip2uchar(unsigned char& flags, RealDat rmin, RealDat rmax) {
  if (!(rmax > rmin)) ErrExit("iImageR::ScaleWithClip2uchar", "rmax <= rmin not allowed");
  constexpr unsigned char kLow = 1;
  constexpr unsigned char kHigh = 2;
  const RealDat factor = static_cast<RealDat>(255.0 / (static_cast<double>(rmax) - rmin));
  unsigned char set = 0;
  RealDat* p = Data();
  const size_t n = Size();
  for (size_t i = 0; i < n; ++i) {
    const RealDat y = static_cast<RealDat>((static_cast<double>(p[i]) - rmin) * factor);
    const double r = coreslots::RoundHalfAway(y);
    if (r < 0) {
      p[i] = 0;
      set |= kLow;
    } else if (r > 255) {
      p[i] = 255;
      set |= kHigh;
    } else {
      p[i] = y;
    }
  }
  flags = set;
}

void iImageR::Show(const char* title, RealDat rmin, RealDat rmax) {
  if (!(rmax > rmin)) ErrExit("iImageR::Show", "rmax <= rmin not allowed");
  iImageR scaled(*this);
  unsigned char flags = 0;
  scaled.ScaleWithClip2uchar(flags, rmin, rmax);
  iUcharField bytes;
  bytes.FromRealRoundClip(scaled);
  char legend[64];
  const double lo = rmin;
  const double hi = rmax;
  switch (flags) {
    case 0:
      std::snprintf(legend, sizeof legend, "B:%.4g  W:%.4g", lo, hi);
      break;
    case 1:
      std::snprintf(legend, sizeof legend, "B:<=%.4g  W:%.4g", lo, hi);
      break;
    case 2:
      std::snprintf(legend, sizeof legend, "B:%.4g  W:>=%.4g", lo, hi);
      break;
    default:
      std::snprintf(legend, sizeof legend, "B:<=%.4g  W:>=%.4g", lo, hi);
      break;
  }
  iShowImage window(bytes, title, legend);
  window.Show();
  window.DoEventLoop();
}

void iImageR::PlotFlow(const iRealField& DV, const iRealField& DH, RealDat value, RealDat scale, long grid) {
  if (DV.Getnv() != DH.Getnv() || DV.Getnh() != DH.Getnh())
    ErrExit("PlotFlow", "The motion fields must have equal dimensions");
  if (grid <= 1) ErrExit("PlotFlow", "grid (%ld) must be > 1", grid);
  if (nv != DV.Getnv() || nh != DV.Getnh()) iImageR::ResizeAndClear(DV.Getnv(), DV.Getnh());
  const long start = grid / 2;
  // Stepping stops before v + grid could pass nv, so no sum overflows.
  for (long v = start; v < nv; v = (nv - v > grid) ? v + grid : nv) {
    for (long h = start; h < nh; h = (nh - h > grid) ? h + grid : nh) {
      // A tip outside the 32-bit range (or not a number) is not drawn.
      long l = 0;
      long m = 0;
      if (!coreslots::RoundToPosition(v + static_cast<double>(scale) * DV.Rows()[v][h], l) ||
          !coreslots::RoundToPosition(h + static_cast<double>(scale) * DH.Rows()[v][h], m))
        continue;
      DrawLine(v, h, l, m, value);
      const long dv = l - v;
      const long dh = m - h;
      const double len = std::sqrt(static_cast<double>(dv) * dv + static_cast<double>(dh) * dh);
      if (!(len > 4)) continue;
      const RealDat bv = static_cast<RealDat>(l - 5 * dv / len);
      const RealDat bh = static_cast<RealDat>(m - 5 * dh / len);
      const RealDat pv = static_cast<RealDat>(2 * dv / len);
      const RealDat ph = static_cast<RealDat>(2 * dh / len);
      long av = 0;
      long ah = 0;
      if (coreslots::RoundToPosition(static_cast<double>(bv) - ph, av) &&
          coreslots::RoundToPosition(static_cast<double>(bh) + pv, ah))
        DrawLine(av, ah, l, m, value);
      if (coreslots::RoundToPosition(static_cast<double>(bv) + ph, av) &&
          coreslots::RoundToPosition(static_cast<double>(bh) - pv, ah))
        DrawLine(av, ah, l, m, value);
    }
  }
}

void iImageR::DrawLine(long va, long ha, long vb, long hb, RealDat value) {
  auto inside = [&](long v, long h) { return v >= 0 && v < nv && h >= 0 && h < nh; };
  if (va == vb && ha == hb) {
    if (inside(va, ha)) F[va][ha] = value;
    return;
  }
  if (va == vb) {
    if (va < 0 || va >= nv) return;
    const long h0 = std::max(std::min(ha, hb), 0L);
    const long h1 = std::min(std::max(ha, hb), nh - 1);
    for (long h = h0; h <= h1; ++h) F[va][h] = value;
    return;
  }
  if (ha == hb) {
    if (ha < 0 || ha >= nh) return;
    const long v0 = std::max(std::min(va, vb), 0L);
    const long v1 = std::min(std::max(va, vb), nv - 1);
    for (long v = v0; v <= v1; ++v) F[v][ha] = value;
    return;
  }
  // Pixel k is (va + k dv / n, ha + k dh / n) rounded; it ends on (vb, hb) at k = n.
  // Positions are those of the image, in the 32-bit range; a line with an end beyond it is
  // not drawn. One coordinate moves by exactly one per step, so only the k for which that
  // coordinate is inside (with a margin of one) are visited; every pixel is still tested.
  constexpr long kMin = -2147483648L;
  constexpr long kMax = 2147483647L;
  if (std::min({va, ha, vb, hb}) < kMin || std::max({va, ha, vb, hb}) > kMax) return;
  const long dv = vb - va;
  const long dh = hb - ha;
  const long n = std::max(std::labs(dv), std::labs(dh));
  const bool alongV = std::labs(dv) >= std::labs(dh);
  const long a = alongV ? va : ha;
  const long step = alongV ? (dv > 0 ? 1 : -1) : (dh > 0 ? 1 : -1);
  const long last = (alongV ? nv : nh) - 1;
  // a + k step lies in [0, last] for k in [k0, k1].
  const long k0 = step > 0 ? -a : a - last;
  const long k1 = step > 0 ? last - a : a;
  const long kFirst = std::max(0L, k0 - 1);
  const long kLast = std::min(n, k1 + 1);
  const double ddv = static_cast<double>(dv);
  const double ddh = static_cast<double>(dh);
  const double dn = static_cast<double>(n);
  for (long k = kFirst; k <= kLast; ++k) {
    long v = 0;
    long h = 0;
    const double dk = static_cast<double>(k);
    if (!coreslots::RoundToPosition(va + dk * ddv / dn, v) || !coreslots::RoundToPosition(ha + dk * ddh / dn, h))
      continue;
    if (inside(v, h)) F[v][h] = value;
  }
}

// ==== Section: filters and pyramids ====

#include <vector>

#include "RealFilters.h"
#include "iImageUC.h"

namespace {
namespace filtpyr {

/// ceil(n / 2) without overflow.
inline long HalfUp(long n) { return n / 2 + n % 2; }

/// Largest byte of a field.
long LargestByte(const iUcharField& S) { return realfilters::LargestByte(S.Data(), S.Size()); }

/// One map of the single-row-or-column blur range: the image filtered with the 3 x 3
/// derivative mask (transposed for the vertical map), scaled so that the strongest
/// response gives 0 and a flat picture maxRange, then spread by the distance transform.
void BlurMapByMask(iImageUC& map, const iImageR& I, long maxRange, bool vertical) {
  static constexpr RealDat kDerivative[3][3] = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};
  iRealField mask(3, 3, iClear::No);
  for (long i = 0; i < 3; ++i)
    for (long j = 0; j < 3; ++j) mask.Rows()[i][j] = vertical ? kDerivative[j][i] : kDerivative[i][j];
  iImageR G(I);
  G.Filt(mask);
  G.Abs();
  const RealDat m = G.GetMax();
  if (m >= 0.001) {
    G *= static_cast<RealDat>(-static_cast<double>(maxRange) / static_cast<double>(m));
    G += static_cast<RealDat>(maxRange);
    map.FromRealClip(G);
    map.DistanceTransform(false);
  } else {
    // A flat picture sets every byte the map has and leaves its size alone; the member
    // EstBlurRange has sized the maps before it comes here.
    map = static_cast<unsigned char>(maxRange);
  }
}

void CheckBlurRange(long maxRange) {
  if (maxRange < 0 || maxRange > 255) ErrExit("EstBlurRange", "MaxBlurRange (%ld) must be in [0,%d]", maxRange, 255);
}

}  // namespace filtpyr
}  // namespace

void iImageR::Filt(const iRealField& Mask) {
  if (Mask.Getnv() % 2 == 0 || Mask.Getnh() % 2 == 0) ErrExit("iImageR::Filt", "Mask must have odd dimensions");
  if (nv == 0 || nh == 0) return;
  // A mask that is this image is read from a copy: the image is overwritten.
  const iRealField mask(Mask);
  realfilters::Filt2D(F, nv, nh, mask.Rows(), mask.Getnv(), mask.Getnh());
}

void iImageR::Filt(const iVectorR& OneDMask) {
  if (!OneDMask.isSymmetricAndOdd()) ErrExit("iImageR::Filt", "Filter must be symmetric");
  if (nv == 0 || nh == 0) return;
  realfilters::FiltSeparablePadded(F, nv, nh, OneDMask.Data(), OneDMask.GetLength());
}

void iImageR::FiltFast(const iVectorR& OneDMask) {
  if (!OneDMask.isSymmetricAndOdd()) ErrExit("iImageR::FiltFast", "Filter must be symmetric");
  const long len = OneDMask.GetLength();
  // Index reflection needs a picture at least as large as the mask.
  if (nv == 1 || nh == 1 || nv < len || nh < len) {
    Filt(OneDMask);
    return;
  }
  realfilters::FiltFast(F, nv, nh, OneDMask.Data(), len);
}

void iImageR::Filt(const iUcharField& SField, const iRealField& Mask) {
  constexpr const char* where = "iImageR::Filt";
  if (SField.Getnv() != nv || SField.Getnh() != nh) ErrExit(where, "Dimensions of IField and SField must be equal");
  if (nv == 0 || nh == 0) return;
  const long mnv = Mask.Getnv();
  const long mnh = Mask.Getnh();
  if (mnv > 1 && mnh > 1) {
    if (mnv % 2 == 0 || mnh % 2 == 0) ErrExit(where, "Only symmetric filters are allowed");
    const iRealField mask(Mask);  // Mask may be this image
    realfilters::MaskedFilt2D(F, SField.Rows(), nv, nh, mask.Rows(), mnv, mnh);
    return;
  }
  // A 1 x 1 mask holds a tent radius; a single row or column is the 1-D mask itself.
  iVectorR line;
  if (mnv == 1 && mnh == 1) {
    line.Range2Mask(Mask.Rows()[0][0]);
  } else {
    line.Resize(mnv * mnh);
    if (mnv * mnh > 0) std::copy(Mask.Data(), Mask.Data() + mnv * mnh, line.Data());
  }
  if (line.GetLength() % 2 == 0) ErrExit(where, "Only symmetric filters are allowed");
  realfilters::MaskedFiltSeparable(F, SField.Rows(), nv, nh, line.Data(), line.GetLength());
}

void iImageR::FiltLocal(const iUcharField& MapV, const iUcharField& MapH, bool mirror, long bound) {
  constexpr const char* where = "iImageR::FiltLocal";
  if (MapV.Getnv() != nv || MapV.Getnh() != nh || MapH.Getnv() != nv || MapH.Getnh() != nh)
    ErrExit(where, "nv or nh of all input fields must be equal");
  if (nv == 0 || nh == 0) return;
  const long kV = filtpyr::LargestByte(MapV);
  const long kH = filtpyr::LargestByte(MapH);
  // The tent weights stop at the bound: a wider half-width would have none.
  if (bound >= 1 && std::max(kV, kH) > bound)
    ErrExit(where, "map value (%ld) exceeds the bound (%ld)", std::max(kV, kH), bound);
  realfilters::FiltLocal(F, nv, nh, MapV.Rows(), MapH.Rows(), kV, kH, mirror);
}

void iImageR::EstBlurRange(iImageUC& MapV, iImageUC& MapH, long MaxBlurRange) const {
  if (nv == 0 || nh == 0) ErrExit("iImageR::EstBlurRange", "image must be at least of size 1x1");
  filtpyr::CheckBlurRange(MaxBlurRange);
  if (MapV.Getnv() != nv || MapV.Getnh() != nh) MapV.ResizeAndClear(nv, nh);
  if (MapH.Getnv() != nv || MapH.Getnh() != nh) MapH.ResizeAndClear(nv, nh);
  if (nv == 1 || nh == 1) {
    ::EstBlurRange(MapV, MapH, *this, MaxBlurRange);
    return;
  }
  std::vector<RealDat> activity(Size());
  RealDat mx = realfilters::BlurActivityH(F, nv, nh, activity.data());
  if (mx >= 0.001) {
    realfilters::BlurMapFromActivity(activity.data(), Size(), mx, MaxBlurRange, MapH.Data());
    MapH.DistanceTransformRows();
  } else {
    MapH = static_cast<unsigned char>(MaxBlurRange);
  }
  mx = realfilters::BlurActivityV(F, nv, nh, activity.data());
  if (mx >= 0.001) {
    realfilters::BlurMapFromActivity(activity.data(), Size(), mx, MaxBlurRange, MapV.Data());
    MapV.DistanceTransformColumns();
  } else {
    MapV = static_cast<unsigned char>(MaxBlurRange);
  }
}

void EstBlurRange(iImageUC& MapV, iImageUC& MapH, const iImageR& I, long MaxBlurRange) {
  if (I.Getnv() == 0 || I.Getnh() == 0) ErrExit("EstBlurRange", "image must be at least of size 1x1");
  filtpyr::CheckBlurRange(MaxBlurRange);
  filtpyr::BlurMapByMask(MapH, I, MaxBlurRange, false);
  filtpyr::BlurMapByMask(MapV, I, MaxBlurRange, true);
}

void iImageR::GetStructureMask(iImageUC& S) const {
  S.ResizeAndClear(nv, nh);
  realfilters::StructureMask(F, nv, nh, S.Rows());
}

void iImageR::ReduceTo(const iImageR& IBig, const iRealField& Mask) {
  const long mnv = Mask.Getnv();
  const long mnh = Mask.Getnh();
  if (mnv % 2 == 0 || mnh % 2 == 0 || !Mask.isSymmetricAndOdd())
    ErrExit("iImageR::ReduceTo", "Filter must be symmetric");
  const long nvS = filtpyr::HalfUp(IBig.nv);
  const long nhS = filtpyr::HalfUp(IBig.nh);
  if (nvS == 0 || nhS == 0) {
    if (nvS != nv || nhS != nh) Reallocate(nvS, nhS, iClear::Yes);
    return;
  }
  const bool readsThis = &IBig == this || &Mask == static_cast<const iRealField*>(this);
  realfilters::ResultRows out(*this, nvS, nhS, readsThis);
  realfilters::ReduceMask2D(IBig.F, IBig.nv, IBig.nh, Mask.Rows(), mnv, mnh, out.Rows());
  out.Commit();
}

void iImageR::ReduceTo(const iImageR& IBig, const iUcharField& SBig, const iUcharField& SSmall,
                       const iRealField& Mask) {
  constexpr const char* where = "iImageR::ReduceTo";
  if (SBig.Getnv() != IBig.nv || SBig.Getnh() != IBig.nh) ErrExit(where, "IBig and SBig must have the same size");
  const long nvS = filtpyr::HalfUp(IBig.nv);
  const long nhS = filtpyr::HalfUp(IBig.nh);
  if (SSmall.Getnv() != nvS || SSmall.Getnh() != nhS) ErrExit(where, "SSmall does not match output requirements in size");
  if (nvS == 0 || nhS == 0) {
    if (nvS != nv || nhS != nh) Reallocate(nvS, nhS, iClear::Yes);
    return;
  }
  // The copy is filtered before this image changes, so a failing mask leaves it intact
  // (and IBig or Mask may be this image).
  iImageR big(IBig);
  big.Filt(SBig, Mask);
  big.Dilate8(SBig, 1);
  if (nvS != nv || nhS != nh) Reallocate(nvS, nhS, iClear::Yes);
  for (long o = 0; o < nvS; ++o)
    for (long u = 0; u < nhS; ++u) F[o][u] = big.F[2 * o][2 * u];
  ClearInvalidArea(SSmall);
}

void iImageR::ReduceVerticalSymTo(const iImageR& IBig, const iVectorR& OneDMask) {
  const long len = OneDMask.GetLength();
  // An empty mask would have no centre: it counts as not symmetric.
  if (len == 0 || !(OneDMask.isSymmetricAndOdd() || OneDMask.isSymmetricAndEven()))
    ErrExit("iImageR::ReduceVerticalSymTo", "OneDMask must be symmetric");
  const long nvS = filtpyr::HalfUp(IBig.nv);
  const long nhS = IBig.nh;
  if (nvS == 0 || nhS == 0) {
    if (nvS != nv || nhS != nh) Reallocate(nvS, nhS, iClear::Yes);
    return;
  }
  realfilters::ResultRows out(*this, nvS, nhS, &IBig == this);
  realfilters::ReduceVerticalSym(IBig.F, IBig.nv, nhS, OneDMask.Data(), len, out.Rows());
  out.Commit();
}

void iImageR::ReduceHorizontalTo(const iImageR& IBig, const iVectorR& OneDMask) {
  const long len = OneDMask.GetLength();
  if (len % 2 == 0) ErrExit("iImageR::ReduceHorizontalTo", "OneDMask must be odd in size ");
  const long nvS = IBig.nv;
  const long nhS = filtpyr::HalfUp(IBig.nh);
  if (nvS == 0 || nhS == 0) {
    if (nvS != nv || nhS != nh) Reallocate(nvS, nhS, iClear::Yes);
    return;
  }
  realfilters::ResultRows out(*this, nvS, nhS, &IBig == this);
  realfilters::ReduceHorizontal(IBig.F, nvS, IBig.nh, OneDMask.Data(), len, out.Rows());
  out.Commit();
}

void iImageR::ReduceHorizontal(const iVectorR& OneDMask) { ReduceHorizontalTo(*this, OneDMask); }

void iImageR::ReduceHaar(const iImageR& I) {
  const long nvS = filtpyr::HalfUp(I.nv);
  const long nhS = filtpyr::HalfUp(I.nh);
  if (nvS == 0 || nhS == 0) {
    if (nvS != nv || nhS != nh) Reallocate(nvS, nhS, iClear::Yes);
    return;
  }
  realfilters::ResultRows out(*this, nvS, nhS, &I == this);
  realfilters::ReduceHaar(I.F, I.nv, I.nh, out.Rows());
  out.Commit();
}

// ==== Section: fields and expansion ====

#include <algorithm>
#include <cstring>
#include <utility>

#include "RealExpand.h"
#include "iImageUC.h"

namespace {

/// Rows an odd field of a frame of nv rows may have: floor(nv / 2), one more when nv or
/// floor(nv / 2) is odd (the extra row repeats the last one).
bool OddFieldRowsFit(long frameRows, long fieldRows) {
  const long fo = frameRows / 2;
  return fieldRows == fo || (fieldRows == fo + 1 && (frameRows % 2 != 0 || fo % 2 != 0));
}

/// Rows an even field may have: ceil(nv / 2), one more when that is odd.
bool EvenFieldRowsFit(long frameRows, long fieldRows) {
  const long fe = (frameRows + 1) / 2;
  return fieldRows == fe || (fieldRows == fe + 1 && fe % 2 != 0);
}

/// nBig is 2 nSmall or 2 nSmall +- 1, and not negative.
bool HaarSizeFits(long nSmall, long nBig) {
  return nBig >= 0 && (nBig == 2 * nSmall || nBig == 2 * nSmall - 1 || nBig == 2 * nSmall + 1);
}

}  // namespace

void iImageR::GetOddField(iImageR& OddField) const {
  if (OddField.nh != nh || !OddFieldRowsFit(nv, OddField.nv))
    ErrExit("iImageR::GetOddField", "image sizes do not match: (nv,nh)=(%ld,%ld), OddField=(%ld,%ld)", nv, nh,
            OddField.nv, OddField.nh);
  const long fo = nv / 2;
  realexpand::CopyRowsFromFrame(F, 1, fo, OddField.F, nh);
  if (OddField.nv > fo && fo > 0) realexpand::CopyRowsFromFrame(OddField.F, fo - 1, 1, OddField.F + fo, nh);
}

void iImageR::GetEvenField(iImageR& EvenField) const {
  if (EvenField.nh != nh || !EvenFieldRowsFit(nv, EvenField.nv))
    ErrExit("iImageR::GetEvenField", "image sizes do not match: (nv,nh)=(%ld,%ld), EvenField=(%ld,%ld)", nv, nh,
            EvenField.nv, EvenField.nh);
  const long fe = (nv + 1) / 2;
  realexpand::CopyRowsFromFrame(F, 0, fe, EvenField.F, nh);
  if (EvenField.nv > fe && fe > 0) realexpand::CopyRowsFromFrame(EvenField.F, fe - 1, 1, EvenField.F + fe, nh);
}

void iImageR::PutOddField(const iImageR& OddField) {
  if (OddField.nh != nh || !OddFieldRowsFit(nv, OddField.nv))
    ErrExit("iImageR::PutOddField", "image sizes do not match: (nv,nh)=(%ld,%ld), OddField=(%ld,%ld)", nv, nh,
            OddField.nv, OddField.nh);
  realexpand::CopyRowsToFrame(OddField.F, nv / 2, F, 1, nh);
}

void iImageR::PutEvenField(const iImageR& EvenField) {
  if (EvenField.nh != nh || !EvenFieldRowsFit(nv, EvenField.nv))
    ErrExit("iImageR::PutEvenField", "image sizes do not match: (nv,nh)=(%ld,%ld), EvenField=(%ld,%ld)", nv, nh,
            EvenField.nv, EvenField.nh);
  realexpand::CopyRowsToFrame(EvenField.F, (nv + 1) / 2, F, 0, nh);
}

void iImageR::GetOddField(iImage* field) const {
  iImageR* target = iImageAs<iImageR>(field);
  if (!target) ErrExit("iImageR::GetOddField", "OddField must be an iImageR object");
  // Resizing the target would destroy this frame when both are one image: read a copy.
  iImageR copy;
  const iImageR* frame = this;
  if (target == this) frame = &(copy = *this);
  target->Resize(frame->nv / 2, frame->nh);
  frame->GetOddField(*target);
}

void iImageR::GetEvenField(iImage* field) const {
  iImageR* target = iImageAs<iImageR>(field);
  if (!target) ErrExit("iImageR::GetEvenField", "EvenField must be an iImageR object");
  // floor(nv / 2) rows hold the even field only for an even nv; fail before the target
  // is resized so that it keeps its picture.
  if (nv % 2 != 0)
    ErrExit("iImageR::GetEvenField", "image sizes do not match: (nv,nh)=(%ld,%ld), EvenField=(%ld,%ld)", nv, nh,
            nv / 2, nh);
  iImageR copy;
  const iImageR* frame = this;
  if (target == this) frame = &(copy = *this);
  target->Resize(frame->nv / 2, frame->nh);
  frame->GetEvenField(*target);
}

void iImageR::GetInterpolatedOddField(iImageR& OddSpatInter) const {
  if (OddSpatInter.nv != nv)
    ErrExit("iImageR::GetInterpolatedOddField",
            "current instance and OddSpatInter differ in vertical size\nnv %ld OddSpatInter.nv %ld", nv,
            OddSpatInter.nv);
  if (OddSpatInter.nh != nh)
    ErrExit("iImageR::GetInterpolatedOddField",
            "current instance and OddSpatInter differ in horizontal size\nnh %ld OddSpatInter.nh %ld", nh,
            OddSpatInter.nh);
  realexpand::InterpolateOddField(F, OddSpatInter.F, nv, nh);
}

void iImageR::GetVerticalUpsampledEven(iImage* target) const {
  iImageR* frame = iImageAs<iImageR>(target);
  if (!frame) ErrExit("iImageR::GetVerticalUpsampledEven", "pUpsampledEven must be an iImageR object");
  iImageR copy;
  const iImageR* field = this;
  if (frame == this) field = &(copy = *this);
  frame->Resize(2 * field->nv, field->nh);
  iImageR odd(field->nv, field->nh, iClear::Yes);
  field->GetInterpolatedOddField(odd);
  frame->PutEvenField(*field);
  frame->PutOddField(odd);
}

void iImageR::ExpandTo(const iImageR& IField, const iImageUC& SField, const iUcharField& SBig,
                       const iRealField& Mask) {
  constexpr const char* where = "iImageR::ExpandTo";
  if (IField.nv != SField.Getnv() || IField.nh != SField.Getnh())
    ErrExit(where, "IField and SField must have the same size");
  const long nvS = IField.nv;
  const long nhS = IField.nh;
  const long nvB = SBig.Getnv();
  const long nhB = SBig.Getnh();
  if (!(2 * nvS == nvB || 2 * nvS == nvB + 1) || !(2 * nhS == nhB || 2 * nhS == nhB + 1))
    ErrExit(where, "Size of SBig and SField are not consistent");
  if (nvS == 0 || nhS == 0) return;

  // The interpolation mask, scaled for the zero-inserted samples: a radius becomes a tent
  // applied along both directions, hence 2 for every one-dimensional mask and 4 for a
  // two-dimensional one.
  iRealField M(Mask);
  bool onlyScale = false;
  if (M.Getnv() == 1 && M.Getnh() == 1) {
    iVectorR tent;
    tent.Range2Mask(M.Rows()[0][0]);
    tent *= 2;
    // A tent of one element cannot travel as a 1 x 1 mask (that would mean a radius); the
    // separable filter with the single weight 2 scales every valid sample by 4.
    onlyScale = tent.GetLength() == 1;
    iRealField row(1, tent.GetLength(), iClear::No);
    std::copy_n(tent.Data(), tent.GetLength(), row.Data());
    M = std::move(row);
  } else if (M.Getnv() == 1 || M.Getnh() == 1) {
    M *= 2;
  } else {
    M *= 4;
  }

  // Copies with a one-pixel frame; the small picture gets its invalid samples next to
  // valid ones filled, the big mask grows by one pixel.
  iImageR I(IField);
  iImageUC S(SField);
  I.ChangeBorder(1, 1);
  S.ChangeBorder(1, 1);
  iImageUC SB(nvB, nhB, iClear::No);
  if (SB.Size() > 0) std::memcpy(SB.Data(), SBig.Data(), SB.Size());
  SB.ChangeBorder(1, 1);
  SB.Dilate8(1);
  ::Dilate8(I, S, 1);

  // The expansion is built aside so that this image stays as it was if the filter fails,
  // and so that IField may be this image.
  iImageR big(nvB + 2, nhB + 2, iClear::Yes);
  realexpand::InsertSamples(I.F, S.Rows(), big.F, SB.Rows(), nvB + 2, nhB + 2);
  if (onlyScale) {
    const unsigned char* valid = SB.Data();
    RealDat* x = big.Data();
    for (size_t i = 0, n = big.Size(); i < n; ++i)
      if (valid[i]) x[i] = (x[i] * 2.0f) * 2.0f;
  } else {
    big.Filt(SB, M);
  }
  big.ChangeBorder(-1, -1);
  big.ClearInvalidArea(SBig);
  iRealField::operator=(std::move(big));
}

void iImageR::ExpandVerticalTo(const iImageR& ISmall, const iVectorR& filter) {
  const long L = filter.GetLength();
  if (L % 2 == 0) ErrExit("iImageR::ExpandVerticalTo", "Only defined for odd filter size");
  iVectorR f(filter);
  f /= static_cast<RealDat>(f.Sum());
  f *= 2;
  iImageR copy;
  const iImageR* small = &ISmall;
  if (small == this) small = &(copy = ISmall);
  const long nvS = small->nv;
  const long nhS = small->nh;
  ResizeAndClear(2 * nvS, nhS);
  if (nvS == 0 || nhS == 0) return;
  realexpand::ExpandVertical(small->F, nvS, nhS, f.Data(), L, F);
}

void iImageR::ExpandHaarTo(const iImageR& ISmall, long nvBig, long nhBig) {
  const long nvS = ISmall.nv;
  const long nhS = ISmall.nh;
  if (!HaarSizeFits(nvS, nvBig))
    ErrExit("iImageR::ExpandHaarTo", "Vertical Size of ISmall (%ld) and nvBig (%ld) not consistent", nvS, nvBig);
  if (!HaarSizeFits(nhS, nhBig))
    ErrExit("iImageR::ExpandHaarTo", "Horizontal Size of ISmall (%ld) and nhBig (%ld) not consistent", nhS,
            nhBig);
  // A new size comes zeroed. When ISmall is this image the reallocation is what ISmall then
  // holds, so the expansion of an image onto itself at a new size gives zeros.
  if (nv != nvBig || nh != nhBig) ResizeAndClear(nvBig, nhBig);
  if (nvS == 0 || nhS == 0) return;
  realexpand::ExpandHaar(ISmall.F, nvS, nhS, F, nvBig, nhBig, false);
}

void iImageR::ExpandMotionHaarTo(const iImageR& ISmall, long nvBig, long nhBig) {
  const long nvS = ISmall.nv;
  const long nhS = ISmall.nh;
  if (!HaarSizeFits(nvS, nvBig))
    ErrExit("iImageR::ExpandMotionHaarTo", "Vertical Size of ISmall (%ld) and nvBig (%ld) not consistent", nvS,
            nvBig);
  if (!HaarSizeFits(nhS, nhBig))
    ErrExit("iImageR::ExpandMotionHaarTo", "Horizontal Size of ISmall (%ld) and nhBig (%ld) not consistent", nhS,
            nhBig);
  if (nv != nvBig || nh != nhBig) ResizeAndClear(nvBig, nhBig);  // as ExpandHaarTo
  if (nvS == 0 || nhS == 0) return;
  realexpand::ExpandHaar(ISmall.F, nvS, nhS, F, nvBig, nhBig, true);
}

void iImageR::ExpandIntermedGrid(const iImageR& ISmall) {
  if (nv != 2 * ISmall.nv || nh != ISmall.nh)
    ErrExit("iImageR::ExpandIntermedGrid",
            "current instance does not match size\n;nv = %ld, nh = %ld;  nvExpected = %ld,  nhExpected = %ld\n", nv,
            nh, ISmall.nv, ISmall.nh);
  if (nv == 0) return;
  realexpand::ExpandIntermedGrid(ISmall.F, ISmall.nv, nh, F);
}

// ==== Section: global warps ====

#include "RealWarps.h"
#include "iGlobalTrafo.h"
#include "iImageUC.h"

namespace {

/// Tolerance of the identity shortcut of the border warps.
constexpr RealDat kWarpIdentityTol = 1e-6f;

// Slots 32 and 34 after the type test. Every check runs before out or S is touched, and
// an output that is the source itself is warped from a copy.
void WarpBorder(iImageR& out, iImageUC& S, const iImageR& src, const iGlobalTrafo& T, long upper, long lower,
                long left, long right, bool cubic) {
  const long nv = src.Getnv();
  const long nh = src.Getnh();
  // The bicubic warp reports under the bilinear one's place too.
  realwarps::CheckBorderWarp("iImageR::MoveBackGlobalBorder", nv, nh, upper, lower, left, right);
  if (T.isIdentity(kWarpIdentityTol)) {
    out = src;
    S.Resize(nv, nh);
    S = static_cast<unsigned char>(1);
    return;
  }
  // A side strip needs rows; the block copy would refuse it after the inner area is written.
  if ((left != 0 || right != 0) && upper + lower >= nv)
    ErrExit("iRealField::CopyBlock", "Block sizes must be >0");
  const RealDat* from = src.Data();
  if (&src == &out) from = realwarps::CopyToScratch(from, src.Size(), 0);
  out.Resize(nv, nh);
  S.Resize(nv, nh);
  realwarps::PlaneSet planes;
  planes.m_count = 1;
  planes.m_src[0] = from;
  planes.m_dst[0] = out.Data();
  const realwarps::GlobalMap map = realwarps::BorderMap(T, nv, nh, upper, lower, left, right);
  realwarps::WarpGlobalBorder(planes, S.Data(), nv, nh, map, upper, lower, left, right, cubic);
}

}  // namespace

void iImageR::MoveBackGlobalBorder(iImageUC& S, const iImage* pImage, const iGlobalTrafo& T, long upper,
                                   long lower, long left, long right) {
  const iImageR* src = iImageAs<iImageR>(pImage);
  if (!src) ErrExit("iImageR::MoveBackGlobalBorder", "pImage must point to an iImageR object");
  WarpBorder(*this, S, *src, T, upper, lower, left, right, false);
}

void iImageR::MoveBackGlobalBorderCubic(iImageUC& S, const iImage* pImage, const iGlobalTrafo& T, long upper,
                                        long lower, long left, long right) {
  const iImageR* src = iImageAs<iImageR>(pImage);
  if (!src) ErrExit("iImageR::MoveBackGlobalBorderCubic", "pImage must point to an iImgaeR object");
  WarpBorder(*this, S, *src, T, upper, lower, left, right, true);
}

void iImageR::MoveBackGlobal(const iImage* pImage, const iGlobalTrafo& T, long outNv, long outNh, long offV,
                             long offH) {
  const char* where = "iImageR::MoveBackGlobal";
  const iImageR* src = iImageAs<iImageR>(pImage);
  if (!src) ErrExit(where, "pImage must point to an iImageR object");
  const long srcNv = src->Getnv();
  const long srcNh = src->Getnh();
  if (srcNv == 0 || srcNh == 0) ErrExit(where, "Image with size zero not allowed");
  if (outNv < 0 || outNh < 0) ErrExit(where, "Output image size (%ld,%ld) must be >= 0", outNv, outNh);
  const RealDat* from = src->Data();
  if (src == this) from = realwarps::CopyToScratch(from, src->Size(), 0);
  Resize(outNv, outNh);
  if (outNv == 0 || outNh == 0) return;
  const RealDat vo = static_cast<RealDat>(outNv - 1) / 2;
  const RealDat ho = static_cast<RealDat>(outNh - 1) / 2;
  realwarps::PlaneSet planes;
  planes.m_count = 1;
  planes.m_src[0] = from;
  planes.m_dst[0] = Data();
  realwarps::WarpGlobal(planes, srcNv, srcNh, outNv, outNh, realwarps::MakeGlobalMap(T, vo, ho, offV, offH));
}

// ==== Section: HSV histogram ====

#include "HsvHistogram.h"
#include "iIntCube.h"

void iImageR::GetDefaultHistBins(long& nH, long& nS, long& nV) const {
  // A gray sample has no hue and no saturation: one bin each, 16 gray values.
  nH = 1;
  nS = 1;
  nV = 16;
}

void iImageR::SubHistHSV(iIntCube& hist, long nH, long nS, long nV, long step) const {
  hsvhist::CheckArguments("iImageR::SubHistHSV", nv, nh, nH, nS, nV, step);
  if (step > nv || step > nh)
    ErrExit("iImageR::SubHist", "Step length (%ld)  than image size (%ld x %ld)", step, nv, nh);
  hist.ResizeAndClear(nH, nS, nV);
  hsvhist::GrayHistogram(F, nv, nh, step, hsvhist::MakeBinning(nH, nS, nV), hist);
}

// ==== Section: slots built in later work ====

void iImageR::ReadYuv(FILE*, int) { ErrExit("iImageR::ReadYuv", "not built yet"); }

void iImageR::ReadYuv(const char*, long, int) { ErrExit("iImageR::ReadYuv", "not built yet"); }

void iImageR::WriteYuv(const char*, long, int) const { ErrExit("iImageR::WriteYuv", "not built yet"); }

void iImageR::WriteYuv(FILE*, int) const { ErrExit("iImageR::WriteYuv", "not built yet"); }

void iImageR::ReadPPM(const char*, int) { ErrExit("iImageR::ReadPPM", "not built yet"); }

void iImageR::WritePPM(const char*, int) const { ErrExit("iImageR::WritePPM", "not built yet"); }

void iImageR::ReadPGM(const char*, int) { ErrExit("iImageR::ReadPGM", "not built yet"); }

void iImageR::WritePGM(const char*, int) const { ErrExit("iImageR::WritePGM", "not built yet"); }

void iImageR::ReadYuv422(FILE*, int, int) { ErrExit("iImageR::ReadYuv422", "not built yet"); }

void iImageR::WriteYuv422(FILE*, int, int) const { ErrExit("iImageR::WriteYuv422", "not built yet"); }

void iImageR::ReadAbekas(const char*, int, int) { ErrExit("iImageR::ReadAbekas", "not built yet"); }

void iImageR::WriteAbekas(const char*, int, int) const { ErrExit("iImageR::WriteAbekas", "not built yet"); }

iImageR iImageR::MoveRegion(iImageUC&, const iImageR&, const iImageR&, const iImageR&, long, long, RealDat) {
  ErrExit("iImageR::MoveRegion", "not built yet");
}

void iImageR::MoveBackRegion(iImageUC&, const iImage*, const iRealField&, const iRealField&, long, long) {
  ErrExit("iImageR::MoveBackRegion", "not built yet");
}

void iImageR::MoveBackCubic(iImageUC&, const iImage*, const iRealField&, const iRealField&) {
  ErrExit("iImageR::MoveBackCubic", "not built yet");
}

void iImageR::TrueMoveRegionNoF(iImgArr**, const iImage*, const iRealField&, const iRealField&, long, long, RealDat,
                                bool) {
  ErrExit("iImageR::TrueMoveRegionNoF", "not built yet");
}

bool iImageR::Combine(const iImage*, const iUcharField&, const iImage*, const iUcharField&, RealDat, RealDat, RealDat,
                      RealDat) {
  ErrExit("iImageR::Combine", "not built yet");
}

bool iImageR::Combine(const iImage*, const iImgArr*, const iImage*, const iImgArr*, RealDat, bool, RealDat, RealDat,
                      RealDat, RealDat) {
  ErrExit("iImageR::Combine", "not built yet");
}

void iImageR::Combine(iImageUC&, const iImage*, const iUcharField&, const iImage*, const iUcharField&,
                      const iImageR&) {
  ErrExit("iImageR::Combine", "not built yet");
}

bool iImageR::DirectIntPolB(const iImage*, const iImage*, const iRealField&, const iRealField&, RealDat, RealDat,
                            RealDat, RealDat) {
  ErrExit("iImageR::DirectIntPolB", "not built yet");
}
