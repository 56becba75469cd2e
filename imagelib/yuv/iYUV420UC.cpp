// iYUV420UC: construction, the conversions to and from iYUV420 and the operations of the
// image interface except the files (YuvFiles.cpp) and the global warps (YuvFixedWarps.cpp). Many operations
// are not provided for bytes: they check their arguments and then fail with "not implemented yet".

#include "iYUV420UC.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ErrExit.h"
#include "HsvHistogram.h"
#include "YuvConvert.h"
#include "YuvHistogram.h"
#include "YuvMasks.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iImgArrR.h"
#include "iIntCube.h"
#include "iUcharField.h"
#include "iVectorR.h"
#include "iYUV420.h"

namespace {

/// Stored value of neutral colour.
constexpr unsigned char kNeutral = 128;
/// Default bin counts of the colour histogram.
constexpr long kDefaultHistBins = 7;

// A negative odd count also counts as odd, because -3 % 2 is -1 and not 0, so the constructor
// rejects -3 as odd before it checks the sign.
bool IsOdd(long n) {
  return n % 2 != 0;
}

// Because this never returns, the non-void operations that end in it, such as isEqual, MoveRegion
// and Combine, need no return statement.
[[noreturn]] void NotImplemented(const char* place) {
  ErrExit(place, "not implemented yet");
}

// A null result means p is not an iYUV420UC; the callers use this as their type check.
const iYUV420UC* AsUC(const iImage* p) {
  return iImageAs<iYUV420UC>(p);
}

/// x rounded half away from zero and clamped to 0..255; not a number gives 0.
unsigned char RoundClipByte(RealDat x) {
  // Rounding works by adding ±0.5 and truncating: 254.6 gives 255, 2.5 gives 3, and -2.5 gives -3,
  // which the clamp then turns into 0. A value that is not a number makes r not a number, so !(r
  // >= 0) catches it together with the negatives.
  const double r = std::trunc(static_cast<double>(x) + std::copysign(0.5, static_cast<double>(x)));
  if (!(r >= 0)) return 0;
  if (r > 255) return 255;
  return static_cast<unsigned char>(r);
}

/// A byte plane's copy with rows and columns added (or removed) on each side; added bytes
/// are fill.
std::unique_ptr<iImageUC> Bordered(const iImageUC& plane, long top, long bottom, long left, long right,
                                   unsigned char fill) {
  // When fill is 0, the bytes that ModifyBorders added are left as it made them. Negative sizes
  // remove rows or columns, so there is nothing to fill for them.
  std::unique_ptr<iImageUC> out(new iImageUC(plane));
  out->ModifyBorders(top, bottom, left, right);
  if (fill == 0) return out;
  const long nv = out->Getnv();
  const long nh = out->Getnh();
  unsigned char* const* rows = out->Rows();
  for (long v = 0; v < nv; ++v) {
    // The added rows are the first top rows and the last bottom rows. For example, with 6 rows
    // before and top = bottom = 2, rows 0, 1, 8 and 9 are filled across their whole width.
    const bool added = v < top || v >= nv - bottom;
    if (added) {
      std::memset(rows[v], fill, static_cast<size_t>(nh));
      continue;
    }
    if (left > 0) std::memset(rows[v], fill, static_cast<size_t>(left));
    if (right > 0) std::memset(rows[v] + nh - right, fill, static_cast<size_t>(right));
  }
  return out;
}

/// dst = src wherever mask is set; the three have one size (checked under iImageUC::SetEqual).
void CopyWhereSet(iImageUC& dst, const iImageUC& src, const iUcharField& mask) {
  // The error names iImageUC::SetEqual, so a size mismatch reports the same failure as the field
  // operation.
  if (src.Getnv() != dst.Getnv() || src.Getnh() != dst.Getnh() || mask.Getnv() != dst.Getnv() ||
      mask.Getnh() != dst.Getnh())
    ErrExit("iImageUC::SetEqual", "Dimensions of fields differ");
  const size_t n = dst.Size();
  unsigned char* d = dst.Data();
  const unsigned char* s = src.Data();
  const unsigned char* m = mask.Data();
  // A flat index is enough here because all three fields have the same size.
  for (size_t i = 0; i < n; ++i)
    if (m[i]) d[i] = s[i];
}

}  // namespace

// ---- Construction and planes ----

iYUV420UC::iYUV420UC() : iYUV420UC(0, 0, iClear::No) {}

// The planes start null so that AdoptPlanes hands back only null pointers. The checks run in
// order: parity first, then the sign of each count.
iYUV420UC::iYUV420UC(long nv, long nh, iClear init) : Y(nullptr), U(nullptr), V(nullptr) {
  if (IsOdd(nv) || IsOdd(nh)) ErrExit("iYUV420UC::Constructor", "nv,nh must be even");
  if (nv < 0) ErrExit("iYUV420UC::constructor", "number of rows must be >= 0");
  if (nh < 0) ErrExit("iYUV420UC::constructor", "number of columns must be >= 0");
  NewPlanes(nv, nh, init);
}

// The copies are made before any adoption. If one copy fails, the ones already made are freed by
// their unique_ptrs.
iYUV420UC::iYUV420UC(const iYUV420UC& other) : iImage(other), Y(nullptr), U(nullptr), V(nullptr) {
  std::unique_ptr<iImageUC> y(new iImageUC(*other.Y));
  std::unique_ptr<iImageUC> u(new iImageUC(*other.U));
  std::unique_ptr<iImageUC> v(new iImageUC(*other.V));
  AdoptPlanes(y, u, v);
}

iYUV420UC::~iYUV420UC() {
  delete Y;
  delete U;
  delete V;
}

// The pointers are swapped: the new planes are installed, and the old ones return in the caller's
// unique_ptrs, which delete them when the caller's scope ends. An allocation that fails before
// this call leaves the image unchanged.
void iYUV420UC::AdoptPlanes(std::unique_ptr<iImageUC>& y, std::unique_ptr<iImageUC>& u,
                            std::unique_ptr<iImageUC>& v) {
  iImageUC* old[3] = {Y, U, V};
  Y = y.release();
  U = u.release();
  V = v.release();
  y.reset(old[0]);
  u.reset(old[1]);
  v.reset(old[2]);
}

// The chroma planes have half the size in each direction, so 480 x 640 gives 240 x 320. When
// cleared, U and V are set to 128 so that the image is black with neutral colour, not chroma -128.
void iYUV420UC::NewPlanes(long nv, long nh, iClear clear) {
  std::unique_ptr<iImageUC> y(new iImageUC(nv, nh, clear));
  std::unique_ptr<iImageUC> u(new iImageUC(nv / 2, nh / 2, clear));
  std::unique_ptr<iImageUC> v(new iImageUC(nv / 2, nh / 2, clear));
  if (clear == iClear::Yes) {
    *u = kNeutral;
    *v = kNeutral;
  }
  AdoptPlanes(y, u, v);
}

iYUV420UC& iYUV420UC::operator=(const iYUV420UC& other) {
  if (&other == this) return *this;
  // Only the luminance size is compared; matching chroma sizes follow from the 4:2:0 layout. In
  // place, the plane contents are assigned without reallocating.
  if (other.Getnv() == Getnv() && other.Getnh() == Getnh()) {
    *Y = *other.Y;
    *U = *other.U;
    *V = *other.V;
    return *this;
  }
  // For a different size, copies are built first, so a failed allocation leaves this image as it
  // was.
  std::unique_ptr<iImageUC> y(new iImageUC(*other.Y));
  std::unique_ptr<iImageUC> u(new iImageUC(*other.U));
  std::unique_ptr<iImageUC> v(new iImageUC(*other.V));
  AdoptPlanes(y, u, v);
  return *this;
}

iYUV420UC& iYUV420UC::operator=(RealDat value) {
  // Checked before any conversion: not a number fails too.
  if (!(value >= 0 && value < 256))
    ErrExit("iYUV420UC::operator=(RealDat)", "value (%g) outside range [0,256)", static_cast<double>(value));
  // The cast truncates, so 12.7 stores 12. The same byte goes to all three planes: 128 gives
  // mid-grey with neutral colour, and 0 gives stored chroma 0, which is -128 as reals.
  const unsigned char byte = static_cast<unsigned char>(value);
  *Y = byte;
  *U = byte;
  *V = byte;
  return *this;
}

// The size comes from this image. Chroma loses its offset: a stored 200 becomes 72, and 128
// becomes 0.
void iYUV420UC::ToReal(iYUV420& out) const {
  out.Resize(Getnv(), Getnh());
  const iImageUC* from[3] = {Y, U, V};
  iImageR* to[3] = {&out.GetY(), &out.GetU(), &out.GetV()};
  for (int k = 0; k < 3; ++k) {
    const unsigned char* s = from[k]->Data();
    RealDat* d = to[k]->Data();
    const size_t n = from[k]->Size();
    const RealDat offset = k == 0 ? 0 : kNeutral;
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<RealDat>(s[i]) - offset;
  }
}

void iYUV420UC::FromReal(const iYUV420& in) {
  // New planes are made only when the size differs. Their contents are not cleared because every
  // byte is overwritten below.
  if (in.Getnv() != Getnv() || in.Getnh() != Getnh()) NewPlanes(in.Getnv(), in.Getnh(), iClear::No);
  const iImageR* from[3] = {&in.GetY(), &in.GetU(), &in.GetV()};
  iImageUC* to[3] = {Y, U, V};
  for (int k = 0; k < 3; ++k) {
    const RealDat* s = from[k]->Data();
    unsigned char* d = to[k]->Data();
    const size_t n = from[k]->Size();
    if (k == 0) {
      for (size_t i = 0; i < n; ++i) d[i] = RoundClipByte(s[i]);
    } else {
      // The chroma with its offset, as a plane of RealDat would hold it.
      for (size_t i = 0; i < n; ++i)
        d[i] = RoundClipByte(static_cast<RealDat>(static_cast<double>(s[i]) + kNeutral));
    }
  }
}

// ---- Operations of the image interface ----

long iYUV420UC::Getnv() const {
  return Y->Getnv();
}

long iYUV420UC::Getnh() const {
  return Y->Getnh();
}

void iYUV420UC::GetYReal(iImageR& y) const {
  // The byte plane goes into the real image through iImageR's assignment.
  y = *Y;
}

void iYUV420UC::GetOddField(iImage*) const {
  NotImplemented("iYUV420UC::GetOddField");
}

void iYUV420UC::GetEvenField(iImage*) const {
  NotImplemented("iYUV420UC::GetEvenField");
}

void iYUV420UC::Show(const char* title) {
  // Display goes through a temporary real copy.
  iYUV420 real;
  ToReal(real);
  real.Show(title);
}

void iYUV420UC::ToBGR(unsigned char* dib, int studio) const {
  if (studio == 1) ErrExit("iYUV420UC::ToBGR", "studio flag equal true not implemented yet");
  const long nh = Getnh();
  // Each BGR row is padded to a multiple of 4 bytes. For nh = 5, 3*5 = 15, (15+3)&~3 = 16, so pad
  // = 1; for nh = 4, pad = 0.
  const long pad = ((3 * nh + 3) & ~3L) - 3 * nh;
  YUV420ToBGRKernel(Y->Rows(), U->Rows(), V->Rows(), dib, pad, Getnv(), nh);
}

long iYUV420UC::isEqual(const iImage*, iUcharField&, RealDat) const {
  NotImplemented("iYUV420UC::isEqual");
}

// The stored bytes are compared directly, so the chroma targets must include the offset: neutral
// colour is (y, 128, 128). The test is strict, so a tol of 0 never matches, and a pixel that is
// not a number fails through the negated comparison.
bool iYUV420UC::isEqual(const iVectorR& value, RealDat tol) const {
  if (value.GetLength() != 3)
    ErrExit("iYUV420UC::isEqual", "Input vector must have length 3, but has length %ld", value.GetLength());
  if (Getnv() == 0 || Getnh() == 0)
    ErrExit("iYUV420UC::isEqual", "nv, nh (%ld, %ld) must be > 0", Getnv(), Getnh());
  const iImageUC* planes[3] = {Y, U, V};
  for (int k = 0; k < 3; ++k) {
    // The stored bytes are compared, chroma with their offset.
    const double target = value.GetElement(k);
    const unsigned char* p = planes[k]->Data();
    const size_t n = planes[k]->Size();
    for (size_t i = 0; i < n; ++i)
      if (!(std::fabs(static_cast<double>(p[i]) - target) < tol)) return false;
  }
  return true;
}

// The first pixel of each plane, in stored bytes with the chroma offset included, becomes the
// candidate value, and every pixel is then checked against it. value holds that candidate even
// when the result is false.
bool iYUV420UC::isConstant(iVectorR& value, RealDat tol) const {
  value.Resize(3);
  // An empty image has no first pixel to read: the field's emptiness failure.
  if (Getnv() == 0 || Getnh() == 0) ErrExit("iRealField::isEqual", "nv nh must be > 0");
  value.SetElement(0, Y->Rows()[0][0]);
  value.SetElement(1, U->Rows()[0][0]);
  value.SetElement(2, V->Rows()[0][0]);
  return isEqual(value, tol);
}

bool iYUV420UC::isSameType(const iImage* p) const {
  return AsUC(p) != nullptr;
}

// Sizes must be at least 1 and even, unlike the constructor, which accepts 0. At the same size the
// planes are cleared in place to Y 0 and U, V 128.
void iYUV420UC::ResizeAndClear(long nv, long nh) {
  if (nv < 1 || nh < 1) ErrExit("iYUV420UC::ResizeAndClear", " new size must be larger than 0");
  if (IsOdd(nv) || IsOdd(nh))
    ErrExit("iYUV420UC::ResizeAndClear",
            "new size must be even in every direction\nInput size was nv=%ld, nh=%ld", nv, nh);
  if (nv == Getnv() && nh == Getnh()) {
    *Y = static_cast<unsigned char>(0);
    *U = kNeutral;
    *V = kNeutral;
    return;
  }
  NewPlanes(nv, nh, iClear::Yes);
}

// At the same size the content is kept. For a new size the planes are uncleared, so their content
// is unspecified until written.
void iYUV420UC::Resize(long nv, long nh) {
  if (nv < 1 || nh < 1) ErrExit("iYUV420UC::Resize", " new size must be larger than 0");
  if (IsOdd(nv) || IsOdd(nh))
    ErrExit("iYUV420UC::Resize", "new size must be even in every direction\nInput size was nv=%ld, nh=%ld",
            nv, nh);
  if (nv == Getnv() && nh == Getnh()) return;
  NewPlanes(nv, nh, iClear::No);
}

// S must have the luminance size. The dilation runs on reals, and FromReal rounds and clamps the
// result back to bytes.
void iYUV420UC::Dilate8(const iUcharField& S, long n) {
  if (S.Getnv() != Getnv() || S.Getnh() != Getnh()) ErrExit("iYUV420UC::Dilate8", "Size of Yuv and S differ");
  iYUV420 real;
  ToReal(real);
  real.Dilate8(S, n);
  FromReal(real);
}

void iYUV420UC::GetVerticalUpsampledEven(iImage*) const {
  NotImplemented("iYUV420UC::GetVerticalUpsampledEven");
}

void iYUV420UC::Clip() {
  // Bytes are always in range.
}

iImageR iYUV420UC::MoveRegion(iImageUC&, const iImageR&, const iImageR&, const iImageR&, long, long,
                              RealDat) {
  NotImplemented("iYUV420UC::MoveRegion");
}

// The arguments are checked first so that a wrong call reports its real fault before the generic
// failure.
void iYUV420UC::MoveBackRegion(iImageUC&, const iImage* pI, const iRealField&, const iRealField&, long nv,
                               long nh) {
  constexpr const char* kPlace = "iYUV420UC::MoveBackRegion";
  if (!AsUC(pI)) ErrExit(kPlace, "pI must point to iYUV420UC object");
  if (nv != Getnv() || nh != Getnh()) ErrExit(kPlace, "output size needs to be input size");
  NotImplemented(kPlace);
}

// The source's own size is passed, so only the type and size checks of MoveBackRegion run before
// it fails.
void iYUV420UC::MoveBackCubic(iImageUC& S, const iImage* pI, const iRealField& DV, const iRealField& DH) {
  const iYUV420UC* src = AsUC(pI);
  if (!src) ErrExit("iYUV420UC::MoveBackCubic", "pI must point to an iYUV420UC object");
  MoveBackRegion(S, pI, DV, DH, src->Getnv(), src->Getnh());
}

void iYUV420UC::TrueMoveRegionNoF(iImgArr**, const iImage* pI, const iRealField&, const iRealField&, long,
                                  long, RealDat, bool) {
  if (!AsUC(pI)) ErrExit("iYUV420UC::TrueMoveRegionNoF", "pI must point to iYUV420UC object");
  NotImplemented("iYUV420UC::TrueMoveRegionNoF");
}

bool iYUV420UC::Combine(const iImage* pI1, const iUcharField&, const iImage* pI2, const iUcharField&, RealDat,
                        RealDat, RealDat, RealDat) {
  if (!AsUC(pI1) || !AsUC(pI2)) ErrExit("iYUV420UC::Combine", "pI1 and pI2 must point to iYUV420UC objects");
  NotImplemented("iYUV420UC::Combine");
}

bool iYUV420UC::Combine(const iImage* pI1, const iImgArr* pFrac1, const iImage* pI2, const iImgArr* pFrac2,
                        RealDat, bool, RealDat, RealDat, RealDat, RealDat) {
  if (!AsUC(pI1) || !AsUC(pI2)) ErrExit("iYUV420UC::Combine", "pI1 and pI2 must point to iYUV420UC objects");
  if (!dynamic_cast<const iImgArrR*>(pFrac1) || !dynamic_cast<const iImgArrR*>(pFrac2))
    ErrExit("iYUV420UC::Combine", "pFrac1 and pFrac2 must point to iImgArrR objects");
  NotImplemented("iYUV420UCUC::Combine");
}

void iYUV420UC::Combine(iImageUC&, const iImage* pI1, const iUcharField&, const iImage* pI2,
                        const iUcharField&, const iImageR&) {
  if (!AsUC(pI1) || !AsUC(pI2)) ErrExit("iYUV420UC::Combine", "pI1 and pI2 must point to YUV420UC objects");
  NotImplemented("iYUV420UC::Combine");
}

iImage* iYUV420UC::Clone() const {
  // The copy is deep, and the caller owns the new object.
  return new iYUV420UC(*this);
}

iImage* iYUV420UC::NewInstance() const {
  return new iYUV420UC();
}

// Zero sizes are allowed here, as in the constructor, whereas Resize rejects them.
iImage* iYUV420UC::GetImage(long nv, long nh, iClear clear) const {
  if (nv < 0 || nh < 0) ErrExit("iYUV420UC::GetImage", "nv (%ld) and nh (%ld) must be >= 0", nv, nh);
  if (IsOdd(nv) || IsOdd(nh)) ErrExit("iYUV420UC::GetImage", "nv (%ld) and nh (%ld) must be even", nv, nh);
  return new iYUV420UC(nv, nh, clear);
}

void iYUV420UC::Sub(const iImage* pI) {
  if (!AsUC(pI)) ErrExit("iYUV420UC::Sub", "pI must point to an iYUV420UC object");
  NotImplemented("iYUV420UC::Sub");
}

void iYUV420UC::ConvertToYAbs(RealDat) {
  NotImplemented("iYUV420UC::ConvertToYAbs");
}

bool iYUV420UC::PutBlock(const iImage* pI, long, long) {
  if (!AsUC(pI)) ErrExit("iYUV420UC::PutBlock", "pI must point to an iYUV420UC object");
  NotImplemented("iYUV420UC::PutBlock");
}

void iYUV420UC::SetEqual(const iImage* pI) {
  const iYUV420UC* other = AsUC(pI);
  if (!other) ErrExit("iYUV420UC::SetEqual", "pI must point to an iYUV420UC object");
  *this = *other;
}

// The luminance copy runs first and checks S against both luminance planes. The chroma planes use
// the mask that yuvmasks::ReduceOr makes from S, and each CopyWhereSet checks its size.
void iYUV420UC::SetEqual(const iImage* pImg, const iUcharField& S) {
  const iYUV420UC* other = AsUC(pImg);
  if (!other) ErrExit("iYUV420UC::SetEqual", "pImg must point to an iYUV420UC object");
  // The luminance copy checks every size first; the chroma sizes then follow.
  CopyWhereSet(*Y, *other->Y, S);
  iImageUC chroma;
  yuvmasks::ReduceOr(S, chroma);
  CopyWhereSet(*U, *other->U, chroma);
  CopyWhereSet(*V, *other->V, chroma);
}

void iYUV420UC::ModifyBorders(long top, long bottom, long left, long right) {
  // Only even amounts halve exactly for chroma: top = 4 gives 2. Negative even amounts pass, and
  // -2 halves to -1.
  if (IsOdd(top) || IsOdd(bottom) || IsOdd(left) || IsOdd(right))
    ErrExit("iYUV420UC::ModifyBorders", " must be done in even steps , i.e 0, 2,4,..");
  if (top == 0 && bottom == 0 && left == 0 && right == 0) return;
  // Added borders are black: luminance 0, neutral colour. The new planes are made aside.
  std::unique_ptr<iImageUC> y = Bordered(*Y, top, bottom, left, right, 0);
  std::unique_ptr<iImageUC> u = Bordered(*U, top / 2, bottom / 2, left / 2, right / 2, kNeutral);
  std::unique_ptr<iImageUC> v = Bordered(*V, top / 2, bottom / 2, left / 2, right / 2, kNeutral);
  // The old planes leave in y, u and v and are freed on return. If any Bordered call fails, the
  // image keeps its planes.
  AdoptPlanes(y, u, v);
}

bool iYUV420UC::DirectIntPolB(const iImage* pI1, const iImage* pI2, const iRealField&, const iRealField&,
                              RealDat, RealDat, RealDat, RealDat) {
  if (!AsUC(pI1) || !AsUC(pI2))
    ErrExit("iYUV420UC::DirectIntPolB", "pI1 and pI2 must point to iYUV420UC objects");
  NotImplemented("iYUV420UCUC::DirectIntPolB");
}

void iYUV420UC::Blend(const iImage* pI1, const iImage* pI2, RealDat) {
  if (!AsUC(pI1) || !AsUC(pI2)) ErrExit("iYUV420UC::Blend", "pI1 and pI2 must point to iYUV420UC objects");
  NotImplemented("iYUV420UCUC::Blend");
}

// The value is sqrt of the mean of Y²; for example, Y all 3 gives 3. Chroma is ignored, and an
// empty image gives 0.
RealDat iYUV420UC::GetRMS() const {
  // The luminance as reals, as a temporary iYUV420 would hold it.
  const size_t n = Y->Size();
  if (n == 0) return 0;
  const unsigned char* p = Y->Data();
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i) sum += static_cast<double>(p[i]) * p[i];
  return static_cast<RealDat>(std::sqrt(sum / static_cast<double>(n)));
}

void iYUV420UC::GetDefaultHistBins(long& nH, long& nS, long& nV) const {
  nH = kDefaultHistBins;
  nS = kDefaultHistBins;
  nV = kDefaultHistBins;
}

void iYUV420UC::SubHistHSV(iIntCube& hist, long nH, long nS, long nV, long step) const {
  const long nv = Getnv();
  const long nh = Getnh();
  hsvhist::CheckArguments("iYUV420UC::SubHistHSV", nv, nh, nH, nS, nV, step);
  // After the shared argument checks, the step must not exceed either side of the image.
  if (nv < step || nh < step)
    ErrExit("iYUV420UC::SubHist", "Step length (%ld)  than image size (%ld x %ld)", step, nv, nh);
  hist.ResizeAndClear(nH, nS, nV);
  const hsvhist::Binning bins = hsvhist::MakeBinning(nH, nS, nV);
  const unsigned char* const* y = Y->Rows();
  const unsigned char* const* u = U->Rows();
  const unsigned char* const* v = V->Rows();
  hsvhist::VisitGrid(nv, nh, step, [&](long r, long c) {
    // Each sampled pixel takes the chroma sample covering its 2 x 2 block, without the offset:
    // pixel (5, 7) reads U and V at (2, 3).
    const double cu = static_cast<double>(u[r / 2][c / 2]) - kNeutral;
    const double cv = static_cast<double>(v[r / 2][c / 2]) - kNeutral;
    yuvhist::AddPixel(hist, bins, y[r][c], cu, cv);
  });
}

void iYUV420UC::PlotFlow(const iRealField& DV, const iRealField& DH, RealDat r, RealDat g, RealDat b,
                         RealDat scale, long grid) {
  // Like Dilate8, this draws on a real copy and then rounds it back to bytes.
  iYUV420 real;
  ToReal(real);
  real.PlotFlow(DV, DH, r, g, b, scale, grid);
  FromReal(real);
}
