// iImageR: construction, storage and the operations of the image interface that are not
// kernels. Its filters and pyramids, fields and expansion, global warps and HSV histogram
// live in the files of those stages (RealFilters.cpp, RealExpand.cpp, RealWarps.cpp,
// HsvHistogram.cpp): the checks of each member beside the kernels it hands its rows to.

#include "iImageR.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "ErrExit.h"
#include "FieldAlloc.h"
#include "FieldBlocks.h"
#include "iException.h"
#include "iShowImage.h"
#include "iUcharField.h"
#include "iVectorR.h"

namespace {
namespace imagecore {

/// Half away from zero, in floating point.
inline double RoundHalfAway(double x) { return std::trunc(x + std::copysign(0.5, x)); }

/// x rounded half away from zero into out when the result lies in the 32-bit range;
/// false for anything else, NaN and infinities included.
inline bool RoundToPosition(double x, long& out) {
  // The rounding adds 0.5 with the sign of x, then truncates, so 2.5 gives 3 and -2.5 gives -3.
  const double r = RoundHalfAway(x);
  // The negated test also rejects NaN, because every comparison with NaN is false.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
  out = static_cast<long>(r);
  return true;
}

/// The type test of the image interface: p as an iImageR, or ErrExit(place, message).
const iImageR& AsImageR(const iImage* p, const char* place, const char* message) {
  const iImageR* image = iImageAs<iImageR>(p);
  // A null result from iImageAs is reported under the caller's place name and message.
  if (!image) ErrExit(place, "%s", message);
  return *image;
}

/// New row storage; any failure to get it is reported as ErrExit(place, "allocation error").
RealDat** AllocOrFail(long nv, long nh, iClear clear, const char* place) {
  // An iException from the allocator is turned into an ErrExit carrying the caller's place name.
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
  // When nothing overlaps, the new image stays all zeros.
  if (v1 > v0 && h1 > h0) {
    const iImageR& old = image;
    fieldblocks::MoveRect(rows, static_cast<long>(v0 + top), static_cast<long>(h0 + left), old.Rows(),
                          static_cast<long>(v0), static_cast<long>(h0), static_cast<long>(v1 - v0),
                          static_cast<long>(h1 - h0));
  }
  // The new rows and size are installed together once the move is done.
  image.SetData(newNv, newNh, rows);
}

/// Grey byte of a bitmap: below 0 or not a number gives 0, above 255 gives 255, else truncation.
inline unsigned char BitmapByte(RealDat x) {
  // The first test also sends NaN to 0. A value in range is truncated, so 12.9 gives 12.
  if (!(x >= 0)) return 0;
  if (x > 255) return 255;
  return static_cast<unsigned char>(x);
}

}  // namespace imagecore
}  // namespace

iImageR::iImageR() = default;

iImageR::iImageR(long nv, long nh, iClear clear) : iRealField(nv, nh, clear) {}

iImageR::iImageR(long nv, long nh, RealDat value) : iRealField(nv, nh, value) {}

// iField is a virtual base, so this class initializes it from other itself.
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

// Y becomes a full copy of this image.
void iImageR::GetYReal(iImageR& Y) const { Y = *this; }

// The default display maps 0 to black and 255 to white.
void iImageR::Show(const char* title) { Show(title, 0, 255); }

void iImageR::ToBGR(unsigned char* dib, int) const {
  // Bottom-up rows of B, G, R; each row starts on a multiple of 4 bytes and the padding
  // bytes are left as they are.
  const size_t stride = (static_cast<size_t>(nh) * 3 + 3) & ~static_cast<size_t>(3);
  unsigned char* row = dib;
  // The last image row is written first, at the start of dib.
  for (long v = nv - 1; v >= 0; --v, row += stride) {
    const RealDat* x = F[v];
    unsigned char* p = row;
    // The same grey byte goes into B, G and R.
    for (long h = 0; h < nh; ++h, p += 3) p[0] = p[1] = p[2] = imagecore::BitmapByte(x[h]);
  }
}

long iImageR::isEqual(const iImage* pImg, iUcharField& SEqual, RealDat tol) const {
  const iImageR& other = imagecore::AsImageR(pImg, "iImageR::isEqual", "pImg must point to an iImageR object");
  return iRealField::isEqual(other, SEqual, tol);
}

bool iImageR::isEqual(const iVectorR& value, RealDat tol) const {
  if (value.GetLength() != 1) ErrExit("iImageR::isEqual", "Input vector must has length one");
  return iRealField::isEqual(value.GetElement(0), tol);
}

bool iImageR::isConstant(iVectorR& value, RealDat tol) const {
  // value has length 1 even when the emptiness check then fails.
  value.Resize(1);
  // An empty image has no first sample to read: the field's emptiness failure.
  if (nv == 0 || nh == 0) ErrExit("iRealField::isEqual", "nv nh must be > 0");
  const RealDat first = F[0][0];
  // The first sample serves as the reference, and the field's test is applied against it with tol.
  const bool constant = iRealField::isEqual(first, tol);
  value.SetElement(0, first);
  return constant;
}

bool iImageR::isSameType(const iImage* p) const { return iImageAs<iImageR>(p) != nullptr; }

void iImageR::ResizeAndClear(long newNv, long newNh) {
  if (newNv < 0 || newNh < 0) ErrExit("iImageR::ResizeAndClear", " new size must be >= 0");
  // An unchanged size keeps the storage and zeroes it in place.
  if (newNv == nv && newNh == nh) {
    iRealField::operator=(RealDat(0));
    return;
  }
  SetData(newNv, newNh, imagecore::AllocOrFail(newNv, newNh, iClear::Yes, "iImageR::ResizeAndClear"));
}

void iImageR::Resize(long newNv, long newNh) {
  if (newNv < 0 || newNh < 0) ErrExit("iImageR::Resize", " new size must be >= 0");
  if (newNv == nv && newNh == nh) return;
  // The new storage is not cleared and holds none of the old pixels.
  SetData(newNv, newNh, imagecore::AllocOrFail(newNv, newNh, iClear::No, "iImageR::Resize"));
}

void iImageR::Dilate8(const iUcharField& S, long n) {
  // The caller's mask stays as it is; counts beyond the pass counter's range are capped.
  iUcharField work(S);
  // The count is clamped to the range of short, so n = 100000 runs 32767 passes.
  const short passes = static_cast<short>(std::max<long>(SHRT_MIN, std::min<long>(SHRT_MAX, n)));
  ::Dilate8(*this, work, passes);
}

void iImageR::Clip() {
  RealDat* p = Data();
  const size_t n = Size();
  for (size_t i = 0; i < n; ++i) {
    // Negative values and NaN become 0, then anything above 255 becomes 255.
    if (!(p[i] >= 0)) p[i] = 0;
    if (p[i] > 255) p[i] = 255;
  }
}

// The caller receives a newly allocated copy.
iImage* iImageR::Clone() const { return new iImageR(*this); }

iImage* iImageR::NewInstance() const { return new iImageR(); }

iImage* iImageR::GetImage(long newNv, long newNh, iClear clear) const {
  if (newNv < 0 || newNh < 0) ErrExit("iImageR::GetImage", "nv (%ld) and nh (%ld) must be >= 0", newNv, newNh);
  return new iImageR(newNv, newNh, clear);
}

void iImageR::Sub(const iImage* pI) {
  iRealField::operator-=(imagecore::AsImageR(pI, "iImageR::Sub", "pI must point to an iImageR object"));
}

// Each pixel becomes |factor x|, capped at 255. With factor 2, -40 gives 80, 200 gives 255 and
// -200 gives 255.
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
  return iRealField::PutBlock(imagecore::AsImageR(pI, "iImageR::PutBlock", "pI must point to an iImageR object"), v, h);
}

void iImageR::SetEqual(const iImage* pI) {
  *this = imagecore::AsImageR(pI, "iImageR::SetEqual", "pI must point to an iImageR object");
}

void iImageR::SetEqual(const iImage* pImg, const iUcharField& S) {
  SetEqual(imagecore::AsImageR(pImg, "iImageR::SetEqual", "pImg must point to an iImageR object"), S);
}

void iImageR::ModifyBorders(long top, long bottom, long left, long right) {
  if (top == 0 && bottom == 0 && left == 0 && right == 0) return;
  // The sums are formed in 128 bits so that no long overflows. top 2, bottom 3 and nv 10 give 15
  // rows, and negative values remove rows.
  const __int128 newNv = static_cast<__int128>(top) + nv + bottom;
  const __int128 newNh = static_cast<__int128>(left) + nh + right;
  // Unlike ChangeBorder, the result here must keep at least one row and one column.
  if (newNv <= 0 || newNh <= 0) ErrExit("iImageR::ModifyBorders", "number of rows/columns must be > 0");
  if (newNv > LONG_MAX || newNh > LONG_MAX) ErrExit("iImageR::ModifyBorders", "allocation error");
  // Old pixel (v, h) lands at (v + top, h + left).
  imagecore::MoveIntoNewStorage(*this, static_cast<long>(newNv), static_cast<long>(newNh), top, left,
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
  // An empty image has RMS 0.
  if (n == 0) return 0;
  const RealDat* p = Data();
  double sum = 0.0;
  // Squares are summed in double, so pixels 3 and 4 give sqrt(25 / 2), about 3.54.
  for (size_t i = 0; i < n; ++i) sum += static_cast<double>(p[i]) * p[i];
  return static_cast<RealDat>(std::sqrt(sum / static_cast<double>(n)));
}

void iImageR::PlotFlow(const iRealField& DV, const iRealField& DH, RealDat r, RealDat g, RealDat b, RealDat scale,
                       long grid) {
  if (!(r >= 0 && r <= 255)) ErrExit("iImageR::PlotFlow", "r (%g) must be in [0;255]", static_cast<double>(r));
  if (!(g >= 0 && g <= 255)) ErrExit("iImageR::PlotFlow", "g (%g) must be in [0;255]", static_cast<double>(g));
  if (!(b >= 0 && b <= 255)) ErrExit("iImageR::PlotFlow", "b (%g) must be in [0;255]", static_cast<double>(b));
  // The arrows are drawn in the mean of r, g and b.
  PlotFlow(DV, DH, (r + g + b) * RealDat(0.33333334), scale, grid);
}

void iImageR::ChangeBorder(long rows, long cols) {
  if (rows == 0 && cols == 0) return;
  // The border changes on both sides, so rows = 2 adds 4 rows and moves each pixel down by 2.
  // Negative values shrink the image the same way, and a 0-sized result is accepted here.
  const __int128 newNv = static_cast<__int128>(nv) + 2 * static_cast<__int128>(rows);
  const __int128 newNh = static_cast<__int128>(nh) + 2 * static_cast<__int128>(cols);
  if (newNv < 0 || newNh < 0) ErrExit("iImageR::ChangeBorder", "number of rows/columns must be >= 0");
  if (newNv > LONG_MAX || newNh > LONG_MAX) ErrExit("iImageR::ChangeBorder", "allocation error");
  imagecore::MoveIntoNewStorage(*this, static_cast<long>(newNv), static_cast<long>(newNh), rows, cols,
                                "iImageR::ChangeBorder");
}

long iImageR::ClearInvalidArea(const iUcharField& S) {
  if (S.Getnv() != nv || S.Getnh() != nh) ErrExit("iImageR::ClearInvalidArea", "Dimensions of fields differ");
  RealDat* p = Data();
  const unsigned char* s = S.Data();
  const size_t n = Size();
  for (size_t i = 0; i < n; ++i)
    if (!s[i]) p[i] = 0;
  // The return value is the pixel count, whatever number of pixels was cleared.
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
  // If I2 is this image and I1 is not, copying I1 in first would overwrite I2 before it is read.
  if (&I2 == this && &I1 != this) {
    // Copying I1 into this image would overwrite I2: blend from a copy of it.
    const iImageR copy(I2);
    Blend(I1, copy, b);
    return;
  }
  // When I1 is this image the size already matches and the memcpy is skipped; if I2 is also this
  // image, every pixel stays the same.
  iImageR::Resize(I1.nv, I1.nh);
  if (&I1 != this) std::memcpy(Data(), I1.Data(), Size() * sizeof(RealDat));
  RealDat* p = Data();
  const RealDat* q = I2.Data();
  const size_t n = Size();
  const double bb = b;
  for (size_t i = 0; i < n; ++i) {
    const double x = p[i];
    // This is linear interpolation: b = 0 keeps I1, b = 1 gives I2, and 10 and 20 with b = 0.25
    // give 12.5.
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
  // The range rmin to rmax is mapped onto 0 to 255, so rmin 0 and rmax 510 give a factor of 0.5.
  const RealDat factor = static_cast<RealDat>(255.0 / (static_cast<double>(rmax) - rmin));
  unsigned char set = 0;
  RealDat* p = Data();
  const size_t n = Size();
  for (size_t i = 0; i < n; ++i) {
    const RealDat y = static_cast<RealDat>((static_cast<double>(p[i]) - rmin) * factor);
    // Rounding only decides whether to clip; values that round into 0 to 255 keep y unrounded, so
    // -0.4 stays -0.4. With a factor of 0.5, a pixel of 600 gives 300, which clips to 255 and sets
    // kHigh.
    const double r = imagecore::RoundHalfAway(y);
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
  // flags is overwritten, not combined with what the caller held: bit 1 means some pixel clipped
  // low, bit 2 that one clipped high.
  flags = set;
}

void iImageR::Show(const char* title, RealDat rmin, RealDat rmax) {
  if (!(rmax > rmin)) ErrExit("iImageR::Show", "rmax <= rmin not allowed");
  // Scaling works on a copy, so this image keeps its values.
  iImageR scaled(*this);
  unsigned char flags = 0;
  scaled.ScaleWithClip2uchar(flags, rmin, rmax);
  iUcharField bytes;
  bytes.FromRealRoundClip(scaled);
  char legend[64];
  const double lo = rmin;
  const double hi = rmax;
  // "<=" marks a black end that clipped and ">=" a white end that clipped; flags 3 means both.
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
  // The image is resized and cleared only when its size differs from the fields; otherwise the
  // arrows are drawn over the existing pixels.
  if (nv != DV.Getnv() || nh != DV.Getnh()) iImageR::ResizeAndClear(DV.Getnv(), DV.Getnh());
  // Samples start at half the grid, so grid 8 samples at 4, 12, 20 and so on.
  const long start = grid / 2;
  // Stepping stops before v + grid could pass nv, so no sum overflows.
  for (long v = start; v < nv; v = (nv - v > grid) ? v + grid : nv) {
    for (long h = start; h < nh; h = (nh - h > grid) ? h + grid : nh) {
      // A tip outside the 32-bit range (or not a number) is not drawn.
      long l = 0;
      long m = 0;
      // The tip is the sample point moved by scale times the flow, rounded.
      if (!imagecore::RoundToPosition(v + static_cast<double>(scale) * DV.Rows()[v][h], l) ||
          !imagecore::RoundToPosition(h + static_cast<double>(scale) * DH.Rows()[v][h], m))
        continue;
      DrawLine(v, h, l, m, value);
      const long dv = l - v;
      const long dh = m - h;
      const double len = std::sqrt(static_cast<double>(dv) * dv + static_cast<double>(dh) * dh);
      // Arrows of length 4 or less, and NaN lengths, get no head.
      if (!(len > 4)) continue;
      // The head lines start 5 pixels back from the tip, offset 2 pixels to each side. For dv 0
      // and dh 10 they run from (l - 2, m - 5) and (l + 2, m - 5) to the tip.
      const RealDat bv = static_cast<RealDat>(l - 5 * dv / len);
      const RealDat bh = static_cast<RealDat>(m - 5 * dh / len);
      const RealDat pv = static_cast<RealDat>(2 * dv / len);
      const RealDat ph = static_cast<RealDat>(2 * dh / len);
      long av = 0;
      long ah = 0;
      if (imagecore::RoundToPosition(static_cast<double>(bv) - ph, av) &&
          imagecore::RoundToPosition(static_cast<double>(bh) + pv, ah))
        DrawLine(av, ah, l, m, value);
      if (imagecore::RoundToPosition(static_cast<double>(bv) + ph, av) &&
          imagecore::RoundToPosition(static_cast<double>(bh) - pv, ah))
        DrawLine(av, ah, l, m, value);
    }
  }
}

void iImageR::DrawLine(long va, long ha, long vb, long hb, RealDat value) {
  auto inside = [&](long v, long h) { return v >= 0 && v < nv && h >= 0 && h < nh; };
  if (va == vb && ha == hb) {
    // A single point is drawn only when it lies inside the image.
    if (inside(va, ha)) F[va][ha] = value;
    return;
  }
  if (va == vb) {
    if (va < 0 || va >= nv) return;
    // Horizontal lines are clamped to the image columns before drawing.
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
  // n is the number of steps, so (0, 0) to (3, 7) takes 7 steps, moving along h.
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
    // Positions are rounded half away from zero; a position outside the 32-bit range is skipped.
    if (!imagecore::RoundToPosition(va + dk * ddv / dn, v) || !imagecore::RoundToPosition(ha + dk * ddh / dn, h))
      continue;
    if (inside(v, h)) F[v][h] = value;
  }
}

// ---- Operations built in later work ----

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
