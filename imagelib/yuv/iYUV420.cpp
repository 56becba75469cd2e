// iYUV420: construction, planes and the operations of the image interface that are neither
// colour conversions (YuvConvert.cpp), files (YuvFiles.cpp), global warps (YuvWarps.cpp), dense
// warps (YuvDenseWarps.cpp), forward splats (YuvSplat.cpp), combinations (YuvCombine.cpp),
// in-between interpolation (YuvInterpolation.cpp), dilation (YuvDilate.cpp) nor region moving
// and merging (RegionMove.cpp).

#include "iYUV420.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "ErrExit.h"
#include "HsvHistogram.h"
#include "YuvConvert.h"
#include "YuvHistogram.h"
#include "YuvMasks.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iIntCube.h"
#include "iShowImage.h"
#include "iUcharField.h"
#include "iVectorR.h"

namespace {

/// Default bin counts of the colour histogram.
constexpr long kDefaultHistBins = 7;
/// Smallest grid of the motion-vector plot.
constexpr long kMinPlotGrid = 4;
/// Range of the colour differences.
constexpr RealDat kChromaMin = -128;
// Clip bounds U and V to [kChromaMin, kChromaMax], so a chroma sample of 130 becomes 127 and one
// of -140 becomes -128; the luminance uses its own Clip.
constexpr RealDat kChromaMax = 127;

/// The type test of the image interface: p as an iYUV420, or ErrExit(place, message).
const iYUV420& AsYUV(const iImage* p, const char* place, const char* message) {
  // A null result from iImageAs counts as the wrong type and goes to ErrExit with the caller's
  // place and message; otherwise the reference lets the caller use the planes directly.
  const iYUV420* image = iImageAs<iYUV420>(p);
  if (!image) ErrExit(place, "%s", message);
  return *image;
}

// Uses n % 2 != 0 rather than n % 2 == 1, so negative odd numbers also count: -3 % 2 is -1.
bool IsOdd(long n) {
  return n % 2 != 0;
}

/// Rows a field of a frame of nv rows may have: nv/2, or nv/2 + 1 when nv/2 is odd.
bool FieldRowsFit(long frameRows, long fieldRows) {
  // Example: a frame of 6 rows gives h = 3, which is odd, so fields of 3 or 4 rows fit; a frame of
  // 8 rows gives h = 4, so only 4 fits.
  const long h = frameRows / 2;
  return fieldRows == h || (IsOdd(h) && fieldRows == h + 1);
}

}  // namespace

// ---- Construction and planes ----

iYUV420::iYUV420() : iYUV420(0, 0, iClear::No) {}

// The planes start null so that the old planes AdoptPlanes hands back are null and nothing is
// deleted; odd sizes are refused because chroma needs whole 2 x 2 blocks.
iYUV420::iYUV420(long nv, long nh, iClear init) : Y(nullptr), U(nullptr), V(nullptr) {
  if (IsOdd(nv) || IsOdd(nh)) ErrExit("iYUV420::Constructor", "nv,nh must be even");
  // All or nothing: a plane that cannot be made releases the ones made before it.
  NewPlanes(nv, nh, init);
}

// Each copy goes into a unique_ptr as soon as it is made, so if a later copy fails, the earlier
// ones are released; AdoptPlanes then installs all three at once.
iYUV420::iYUV420(const iYUV420& other) : iImage(other), Y(nullptr), U(nullptr), V(nullptr) {
  std::unique_ptr<iImageR> y(new iImageR(*other.Y));
  std::unique_ptr<iImageR> u(new iImageR(*other.U));
  std::unique_ptr<iImageR> v(new iImageR(*other.V));
  AdoptPlanes(y, u, v);
}

// The three planes are owned, and AdoptPlanes keeps each pointer either null or a live plane, so
// deleting all three is always valid.
iYUV420::~iYUV420() {
  delete Y;
  delete U;
  delete V;
}

// Swaps pointers only and cannot fail, so the image moves from its old planes to the new ones in a
// single step that never leaves mixed sizes.
void iYUV420::AdoptPlanes(std::unique_ptr<iImageR>& y, std::unique_ptr<iImageR>& u,
                          std::unique_ptr<iImageR>& v) {
  // The old planes are saved first and then handed back through the caller's unique_ptrs, which
  // delete them when they leave scope.
  iImageR* old[3] = {Y, U, V};
  Y = y.release();
  U = u.release();
  V = v.release();
  y.reset(old[0]);
  u.reset(old[1]);
  v.reset(old[2]);
}

void iYUV420::NewPlanes(long nv, long nh, iClear clear) {
  // Chroma is half size in each direction: for nv = 6 and nh = 8, Y is 6 x 8 and U and V are 3 x
  // 4.
  std::unique_ptr<iImageR> y(new iImageR(nv, nh, clear));
  std::unique_ptr<iImageR> u(new iImageR(nv / 2, nh / 2, clear));
  std::unique_ptr<iImageR> v(new iImageR(nv / 2, nh / 2, clear));
  AdoptPlanes(y, u, v);
}

// Only a change of size reallocates. The new planes are not cleared, and planes of the same size
// keep their contents.
void iYUV420::SizePlanes(long nv, long nh) {
  if (Y->Getnv() != nv || Y->Getnh() != nh) NewPlanes(nv, nh, iClear::No);
}

// The self-assignment test matters: the size-changing branch would otherwise copy from planes it
// then hands back for deletion.
iYUV420& iYUV420::operator=(const iYUV420& other) {
  if (&other == this) return *this;
  // Comparing Getnv and Getnh looks only at Y, which is enough because the chroma size always
  // follows from it.
  if (other.Getnv() == Getnv() && other.Getnh() == Getnh()) {
    // Same size: a plain copy into the present storage, which cannot fail.
    *Y = *other.Y;
    *U = *other.U;
    *V = *other.V;
    return *this;
  }
  // The copies are made before AdoptPlanes, so a failed allocation leaves this image as it was.
  std::unique_ptr<iImageR> y(new iImageR(*other.Y));
  std::unique_ptr<iImageR> u(new iImageR(*other.U));
  std::unique_ptr<iImageR> v(new iImageR(*other.V));
  AdoptPlanes(y, u, v);
  return *this;
}

// The same value goes to all three planes, including the zero-centred chroma; ResizeAndClear
// relies on this with 0.
iYUV420& iYUV420::operator=(RealDat value) {
  *Y = value;
  *U = value;
  *V = value;
  return *this;
}

// Only the luminance is replaced, so U and V keep the colour they had.
void iYUV420::SetYReal(const iImageR& y) {
  if (y.Getnv() != Getnv() || y.Getnh() != Getnh())
    ErrExit("YUV420::SetYReal", "sizes of old Y-component and new one do not match");
  *Y = y;
}

void iYUV420::GetUReal(iImageR& u) const {
  u = *U;
}

void iYUV420::GetVReal(iImageR& v) const {
  v = *V;
}

void iYUV420::Sub(const iYUV420& other) {
  // The planes keep one size, so only the first subtraction can refuse.
  *Y -= *other.Y;
  *U -= *other.U;
  *V -= *other.V;
}

// Short-circuits on the first plane that differs; the per-plane isEqual decides how tol is
// applied.
bool iYUV420::isEqual(RealDat y, RealDat u, RealDat v, RealDat tol) const {
  return Y->isEqual(y, tol) && U->isEqual(u, tol) && V->isEqual(v, tol);
}

// The count starts at nv*nh and loses one for each pixel that leaves the mask. Example: in a 2 x 2
// image with one differing Y sample, the count is 3; if the single chroma sample then differs too,
// the block's three remaining ones are cleared and the count becomes 0.
long iYUV420::isEqual(const iYUV420& other, iUcharField& SEqual, RealDat tol) const {
  const long nv = Getnv();
  const long nh = Getnh();
  if (other.Getnv() != nv || other.Getnh() != nh)
    ErrExit("iYUV420::isEqual", "Size of input YUV does not match: (%ld,%ld)!=(%ld,%ld)", nv, nh,
            other.Getnv(), other.Getnh());
  if (SEqual.Getnv() != nv || SEqual.Getnh() != nh)
    ErrExit("iYUV420::isEqual", "Dimensions of this and SEqual differ: (%ld,%ld)!=(%ld,%ld)", nv, nh,
            SEqual.Getnv(), SEqual.Getnh());
  // Both sizes are checked first, so an empty image returns 0 only after matching arguments have
  // been confirmed.
  if (nv == 0 || nh == 0) return 0;
  long count = nv * nh;
  const RealDat* const* y = Y->Rows();
  const RealDat* const* y2 = other.Y->Rows();
  unsigned char* const* s = SEqual.Rows();
  for (long i = 0; i < nv; ++i) {
    for (long j = 0; j < nh; ++j) {
      // Strict: a difference equal to tol (or not a number) is not equal.
      const bool same = std::fabs(y2[i][j] - y[i][j]) < tol;
      s[i][j] = same ? 1 : 0;
      if (!same) --count;
    }
  }
  const RealDat* const* u = U->Rows();
  const RealDat* const* v = V->Rows();
  const RealDat* const* u2 = other.U->Rows();
  const RealDat* const* v2 = other.V->Rows();
  for (long i = 0; i < nv / 2; ++i) {
    for (long j = 0; j < nh / 2; ++j) {
      // U and V are tested together, so either one differing is enough to clear the block.
      if (std::fabs(u2[i][j] - u[i][j]) < tol && std::fabs(v2[i][j] - v[i][j]) < tol) continue;
      // A differing colour takes its whole block out, counting only what was still in.
      for (long a = 2 * i; a < 2 * i + 2; ++a) {
        for (long b = 2 * j; b < 2 * j + 2; ++b) {
          // Only pixels still marked 1 are subtracted, so no pixel is ever counted twice.
          if (s[a][b]) --count;
          s[a][b] = 0;
        }
      }
    }
  }
  return count;
}

// The position must be inside this image and even, so the chroma position is exact: (4, 6) pastes
// the chroma at (2, 3).
bool iYUV420::PutBlock(const iYUV420& block, long v, long h) {
  if (v < 0 || v > Getnv() - 1 || h < 0 || h > Getnh() - 1)
    ErrExit("iYUV420::PutBlock", "Position out of range");
  if (IsOdd(v) || IsOdd(h)) ErrExit("iYUV420::PutBlock", "Position must be even");
  const bool y = Y->iRealField::PutBlock(*block.Y, v, h);
  const bool u = U->iRealField::PutBlock(*block.U, v / 2, h / 2);
  const bool w = V->iRealField::PutBlock(*block.V, v / 2, h / 2);
  // The three results are taken before they are combined, so a clipped luminance paste does not
  // skip the chroma pastes.
  return y && u && w;
}

// ---- Fields ----

void iYUV420::GetOddField(iYUV420& field) const {
  // The field must have this image's width and one of the row counts that FieldRowsFit accepts;
  // the planes then extract their own rows.
  if (field.Getnh() != Getnh() || !FieldRowsFit(Getnv(), field.Getnv()))
    ErrExit("iYUV420::GetOddField", "image sizes do not match: (nv,nh)=(%ld,%ld), OddField=(%ld,%ld)",
            Getnv(), Getnh(), field.Getnv(), field.Getnh());
  Y->GetOddField(*field.Y);
  U->GetOddField(*field.U);
  V->GetOddField(*field.V);
}

void iYUV420::GetEvenField(iYUV420& field) const {
  if (field.Getnh() != Getnh() || !FieldRowsFit(Getnv(), field.Getnv()))
    ErrExit("iYUV420::GetEvenField", "image sizes do not match: (nv,nh)=(%ld,%ld), EvenField=(%ld,%ld)",
            Getnv(), Getnh(), field.Getnv(), field.Getnh());
  Y->GetEvenField(*field.Y);
  U->GetEvenField(*field.U);
  V->GetEvenField(*field.V);
}

// Rows and width are checked separately, giving a distinct message for each kind of mismatch.
void iYUV420::PutOddField(const iYUV420& field) {
  if (!FieldRowsFit(Getnv(), field.Getnv()))
    ErrExit("iYUV420::PutOddField",
            "current instance does not fit to the size of OddField invertical direction\nInput size nv=%ld, "
            "nh=%ld\nthis size nv=%ld, nh=%ld",
            field.Getnv(), field.Getnh(), Getnv(), Getnh());
  if (field.Getnh() != Getnh())
    ErrExit(
        "iYUV420::PutOddField",
        " OddField and current instance must be equal in size in horizontal direction\nInput size nv=%ld, "
        "nh=%ld\nthis size nv=%ld, nh=%ld",
        field.Getnv(), field.Getnh(), Getnv(), Getnh());
  Y->PutOddField(*field.Y);
  U->PutOddField(*field.U);
  V->PutOddField(*field.V);
}

void iYUV420::PutEvenField(const iYUV420& field) {
  if (!FieldRowsFit(Getnv(), field.Getnv()))
    ErrExit("iYUV420::PutEvenField",
            "current instance does not fit to the size of EvenField invertical direction\nInput size nv=%ld, "
            "nh=%ld\nthis size nv=%ld, nh=%ld",
            field.Getnv(), field.Getnh(), Getnv(), Getnh());
  if (field.Getnh() != Getnh())
    ErrExit(
        "iYUV420::PutEvenField",
        " EvenField and current instance must be equal in size in horizontal direction\nInput size nv=%ld, "
        "nh=%ld\nthis size nv=%ld, nh=%ld",
        field.Getnv(), field.Getnh(), Getnv(), Getnh());
  Y->PutEvenField(*field.Y);
  U->PutEvenField(*field.U);
  V->PutEvenField(*field.V);
}

// out must have this image's full size because it receives frame-height rows.
void iYUV420::GetInterpolatedOddField(iYUV420& out) const {
  if (out.Getnv() != Getnv())
    ErrExit("iYUV420::GetInterpolatedOddField",
            "current instance and OddSpatInter differ in vertical size\nthis->Getnv() %ld "
            "OddSpatInter.Getnv() %ld",
            Getnv(), out.Getnv());
  if (out.Getnh() != Getnh())
    ErrExit(
        "iYUV420::GetInterpolatedOddField",
        "current instance and OddSpatInter differ in horizontal size\nthis->Getnh() %ld OddSpatInter.Getnh() "
        "%ld",
        Getnh(), out.Getnh());
  // Each plane's interpolation copies its last row only when it has one.
  Y->GetInterpolatedOddField(*out.Y);
  U->GetInterpolatedOddField(*out.U);
  V->GetInterpolatedOddField(*out.V);
}

// ---- Masks and plots ----

void iYUV420::ClearInvalidArea(const iUcharField& S) {
  // The mask is at luminance size; the chroma planes use a mask reduced to their size.
  if (S.Getnv() != Getnv() || S.Getnh() != Getnh())
    ErrExit("iImageR::ClearInvalidArea", "Dimensions of fields differ");
  Y->ClearInvalidArea(S);
  iImageUC chroma;
  // chroma is S reduced to nv/2 x nh/2 with yuvmasks::ReduceOr and serves for both U and V.
  yuvmasks::ReduceOr(S, chroma);
  U->ClearInvalidArea(chroma);
  V->ClearInvalidArea(chroma);
}

// The motion fields set the image size: a mismatching image is resized and cleared before drawing.
void iYUV420::PlotFlowYuv(const iRealField& DV, const iRealField& DH, RealDat y, RealDat u, RealDat v,
                          RealDat scale, long grid) {
  if (DV.Getnv() != DH.Getnv() || DV.Getnh() != DH.Getnh())
    ErrExit("PlotFlow", "The motion fields must have equal dimensions");
  // The message asks for 4 or more; every such grid is drawn.
  if (grid < kMinPlotGrid) ErrExit("PlotFlow", "grid (%ld) must be >= 4", grid);
  if (DV.Getnv() != Getnv() || DV.Getnh() != Getnh()) ResizeAndClear(DV.Getnv(), DV.Getnh());
  Y->PlotFlow(DV, DH, y, scale, grid);
  const long nv = Getnv();
  const long nh = Getnh();
  // The chroma planes cannot take full-resolution lines, so each is expanded to nv x nh, drawn on,
  // and reduced back. For an 8 x 8 image, U goes 4 x 4 to 8 x 8 and back to 4 x 4. big is reused
  // for V.
  iImageR big;
  big.ExpandHaarTo(*U, nv, nh);
  big.PlotFlow(DV, DH, u, scale, grid);
  U->ReduceHaar(big);
  big.ExpandHaarTo(*V, nv, nh);
  big.PlotFlow(DV, DH, v, scale, grid);
  V->ReduceHaar(big);
}

// ---- Operations of the image interface ----

long iYUV420::Getnv() const {
  // The size is read from Y; the planes always exist and change size together.
  return Y->Getnv();
}

long iYUV420::Getnh() const {
  return Y->Getnh();
}

void iYUV420::GetYReal(iImageR& y) const {
  y = *Y;
}

// The generic form resizes its target itself, to half the rows and the full width, and then fills
// it through the typed GetOddField.
void iYUV420::GetOddField(iImage* field) const {
  iYUV420* target = iImageAs<iYUV420>(field);
  if (!target) ErrExit("iYUV420::GetOddField", "OddField must be an iYUV420 object");
  // Resizing the target would destroy this frame when both are one image: read a copy.
  iYUV420 copy;
  const iYUV420* frame = this;
  // With target equal to this, Resize would replace the planes being read, so the fields are taken
  // from a copy.
  if (target == this) frame = &(copy = *this);
  // Resize accepts only even sizes, so this succeeds only when nv is a multiple of 4; for nv = 6
  // the size 3 is refused.
  target->Resize(frame->Getnv() / 2, frame->Getnh());
  frame->GetOddField(*target);
}

// Same steps as GetOddField, with the same self-copy and the same need for an even half height.
void iYUV420::GetEvenField(iImage* field) const {
  iYUV420* target = iImageAs<iYUV420>(field);
  if (!target) ErrExit("iYUV420::GetEvenField", "EvenField must be an iYUV420 object");
  iYUV420 copy;
  const iYUV420* frame = this;
  if (target == this) frame = &(copy = *this);
  target->Resize(frame->Getnv() / 2, frame->Getnh());
  frame->GetEvenField(*target);
}

void iYUV420::Show(const char* title) {
  iImageR R;
  iImageR G;
  iImageR B;
  // The all-ones mask marks every pixel valid, so the masked ToRGB converts the whole image; true
  // selects studio range.
  const iUcharField all(Getnv(), Getnh(), static_cast<unsigned char>(1));
  ToRGB(R, G, B, all, true);
  ShowColor(R, G, B, title);
}

long iYUV420::isEqual(const iImage* pImg, iUcharField& SEqual, RealDat tol) const {
  return isEqual(AsYUV(pImg, "iYUV420::isEqual", "pImg must point to an iYUV420 object"), SEqual, tol);
}

// The vector's elements 0, 1 and 2 are taken as Y, U and V.
bool iYUV420::isEqual(const iVectorR& value, RealDat tol) const {
  if (value.GetLength() != 3) ErrExit("iYUV420::isEqual", "Input vector must has length three");
  return isEqual(value.GetElement(0), value.GetElement(1), value.GetElement(2), tol);
}

// The first Y, U and V samples become the candidate colour, and the whole image is then compared
// with them.
bool iYUV420::isConstant(iVectorR& value, RealDat tol) const {
  // value is resized to three before the empty check, so it already has three elements when
  // ErrExit is reached.
  value.Resize(3);
  // An empty image has no first pixel to read: the field's emptiness failure.
  if (Getnv() == 0 || Getnh() == 0) ErrExit("iRealField::isEqual", "nv nh must be > 0");
  const RealDat y = Y->Rows()[0][0];
  const RealDat u = U->Rows()[0][0];
  const RealDat v = V->Rows()[0][0];
  value.SetElement(0, y);
  value.SetElement(1, u);
  value.SetElement(2, v);
  return isEqual(y, u, v, tol);
}

// Only the dynamic type matters; the size is not compared.
bool iYUV420::isSameType(const iImage* p) const {
  return iImageAs<iYUV420>(p) != nullptr;
}

// A negative or odd size is refused. When the size is unchanged, the planes are zeroed in place
// instead of being reallocated.
void iYUV420::ResizeAndClear(long nv, long nh) {
  if (nv < 0 || nh < 0)
    ErrExit("iYUV420::ResizeAndClear", " new size must be >= 0\nInput size was nv=%ld, nh=%ld", nv, nh);
  if (IsOdd(nv) || IsOdd(nh))
    ErrExit("iYUV420::ResizeAndClear",
            "new size must be even in every direction\nInput size was nv=%ld, nh=%ld", nv, nh);
  if (nv == Getnv() && nh == Getnh()) {
    *this = RealDat(0);
    return;
  }
  NewPlanes(nv, nh, iClear::Yes);
}

// Unlike ResizeAndClear, the contents are kept when the size is unchanged and are left uncleared
// when it changes.
void iYUV420::Resize(long nv, long nh) {
  if (nv < 0 || nh < 0)
    ErrExit("iYUV420::Resize", " new size must be >= 0\nInput size was nv=%ld, nh=%ld", nv, nh);
  if (IsOdd(nv) || IsOdd(nh))
    ErrExit("iYUV420::Resize", "new size must be even in every direction\nInput size was nv=%ld, nh=%ld", nv,
            nh);
  SizePlanes(nv, nh);
}

void iYUV420::Dilate8(const iUcharField& S, long n) {
  if (S.Getnv() != Getnv() || S.Getnh() != Getnh()) ErrExit("iYUV420::Dilate8", "Size of Yuv and S differ");
  // The caller's mask stays as it is; counts beyond the pass counter's range are capped.
  iUcharField work(S);
  // n is clamped into short range: 100000 becomes 32767, while -5 passes through as -5.
  const short passes = static_cast<short>(std::max<long>(SHRT_MIN, std::min<long>(SHRT_MAX, n)));
  ::Dilate8(*this, work, passes);
}

// Treats this image as a field and builds a frame of twice its rows: its own rows become the even
// rows, and the interpolated rows fill the odd ones.
void iYUV420::GetVerticalUpsampledEven(iImage* target) const {
  iYUV420* frame = iImageAs<iYUV420>(target);
  if (!frame) ErrExit("iYUV420::GetVerticalUpsampledEven", "pUpsampledEven must be an iYUV420 object");
  iYUV420 copy;
  const iYUV420* field = this;
  // The frame is resized before the field is read, so a field that is also the frame is read from
  // a copy.
  if (frame == this) field = &(copy = *this);
  // A field of nv rows gives 2nv frame rows, which FieldRowsFit accepts for both PutEvenField and
  // PutOddField below.
  frame->Resize(2 * field->Getnv(), field->Getnh());
  iYUV420 odd(field->Getnv(), field->Getnh(), iClear::Yes);
  // odd has the field's size, as GetInterpolatedOddField requires.
  field->GetInterpolatedOddField(odd);
  frame->PutEvenField(*field);
  frame->PutOddField(odd);
}

void iYUV420::Clip() {
  Y->Clip();
  U->iRealField::Clip(kChromaMin, kChromaMax);
  V->iRealField::Clip(kChromaMin, kChromaMax);
}

// Forwards to the free MoveRegion, which makes this image the moved picture and S its shape.
iImageR iYUV420::MoveRegion(iImageUC& S, const iImageR& DV, const iImageR& DH, const iImageR& Z, long nv,
                            long nh, RealDat threshold) {
  return ::MoveRegion(*this, S, DV, DH, Z, nv, nh, threshold);
}

iImage* iYUV420::Clone() const {
  return new iYUV420(*this);
}

// The new instance has the same type but empty planes, unlike Clone, which copies them.
iImage* iYUV420::NewInstance() const {
  return new iYUV420();
}

// The same rules as the constructor, checked here with this function's own messages; the caller
// owns the returned image.
iImage* iYUV420::GetImage(long nv, long nh, iClear clear) const {
  if (nv < 0 || nh < 0) ErrExit("iYUV420::GetImage", "nv (%ld) and nh (%ld) must be >= 0", nv, nh);
  if (IsOdd(nv) || IsOdd(nh)) ErrExit("iYUV420::GetImage", "nv (%ld) and nh (%ld) must be even", nv, nh);
  return new iYUV420(nv, nh, clear);
}

void iYUV420::Sub(const iImage* pI) {
  Sub(AsYUV(pI, "iYUV420::Sub", "pI must point to an iYUV420 object"));
}

// The luminance is converted first, so a factor it refuses leaves the chroma untouched; after that
// the chroma is zeroed.
void iYUV420::ConvertToYAbs(RealDat factor) {
  // The luminance refuses a bad factor before anything changes.
  Y->ConvertToYAbs(factor);
  *U = RealDat(0);
  *V = RealDat(0);
}

bool iYUV420::PutBlock(const iImage* pI, long v, long h) {
  return PutBlock(AsYUV(pI, "iYUV420::PutBlock", "pI must point to an iYUV420 object"), v, h);
}

void iYUV420::SetEqual(const iImage* pI) {
  const iYUV420& other = AsYUV(pI, "iYUV420::SetEqual", "pI must point to an iYUV420 object");
  // Copying onto itself is skipped; operator= also returns early in that case.
  if (&other != this) *this = other;
}

// Y is copied where S is set; the chroma is copied where the reduced mask is set.
void iYUV420::SetEqual(const iImage* pImg, const iUcharField& S) {
  const iYUV420& other = AsYUV(pImg, "iYUV420::SetEqual", "pImg must point to an iYUV420 object");
  // The luminance copy checks every size first; the chroma sizes then follow.
  Y->SetEqual(*other.Y, S);
  iImageUC chroma;
  yuvmasks::ReduceOr(S, chroma);
  U->SetEqual(*other.U, chroma);
  V->SetEqual(*other.V, chroma);
}

void iYUV420::ModifyBorders(long top, long bottom, long left, long right) {
  // Even steps give the chroma exact halves: top = 2 and left = 4 move the chroma borders by 1 and
  // 2.
  if (IsOdd(top) || IsOdd(bottom) || IsOdd(left) || IsOdd(right))
    ErrExit("iYUV420::ModifyBorders", " must be done in even steps , i.e 0, 2,4,..");
  // With no change at all, nothing is copied.
  if (top == 0 && bottom == 0 && left == 0 && right == 0) return;
  // New planes are made aside and adopted together, so the planes never differ in size.
  std::unique_ptr<iImageR> y(new iImageR(*Y));
  y->ModifyBorders(top, bottom, left, right);
  std::unique_ptr<iImageR> u(new iImageR(*U));
  u->ModifyBorders(top / 2, bottom / 2, left / 2, right / 2);
  std::unique_ptr<iImageR> v(new iImageR(*V));
  v->ModifyBorders(top / 2, bottom / 2, left / 2, right / 2);
  AdoptPlanes(y, u, v);
}

void iYUV420::Blend(const iImage* pI1, const iImage* pI2, RealDat b) {
  const iYUV420* I1 = iImageAs<iYUV420>(pI1);
  const iYUV420* I2 = iImageAs<iYUV420>(pI2);
  if (!I1 || !I2) ErrExit("iYUV420::Blend", "pI1 and pI2 must point to iYUV420 objects");
  // When the plane blend's checks will pass, the planes take the new size together first;
  // otherwise the luminance reports the failure and nothing changes.
  if (I1->Getnv() == I2->Getnv() && I1->Getnh() == I2->Getnh() && b >= 0 && b <= 1)
    SizePlanes(I1->Getnv(), I1->Getnh());
  // The plane blend copes with an output that is one of its inputs.
  Y->Blend(*I1->Y, *I2->Y, b);
  // Blends the chroma with the same factor b as the luminance.
  U->Blend(*I1->U, *I2->U, b);
  V->Blend(*I1->V, *I2->V, b);
}

RealDat iYUV420::GetRMS() const {
  // Only the luminance is measured; U and V play no part.
  return Y->GetRMS();
}

void iYUV420::GetDefaultHistBins(long& nH, long& nS, long& nV) const {
  // Seven bins for each of the three axes.
  nH = kDefaultHistBins;
  nS = kDefaultHistBins;
  nV = kDefaultHistBins;
}

void iYUV420::SubHistHSV(iIntCube& hist, long nH, long nS, long nV, long step) const {
  const long nv = Getnv();
  const long nh = Getnh();
  // The shared checks run first; the step must also fit inside the image.
  hsvhist::CheckArguments("iYUV420::SubHistHSV", nv, nh, nH, nS, nV, step);
  if (nv < step || nh < step)
    ErrExit("iYUV420::SubHist", "Step length (%ld)  than image size (%ld x %ld)", step, nv, nh);
  // The histogram is cleared before counting, so it holds only this image's samples.
  hist.ResizeAndClear(nH, nS, nV);
  const hsvhist::Binning bins = hsvhist::MakeBinning(nH, nS, nV);
  const RealDat* const* y = Y->Rows();
  const RealDat* const* u = U->Rows();
  const RealDat* const* v = V->Rows();
  hsvhist::VisitGrid(nv, nh, step, [&](long r, long c) {
    // Each visited pixel pairs its luminance with its block's chroma: pixel (5, 3) reads U and V
    // at (2, 1).
    yuvhist::AddPixel(hist, bins, y[r][c], u[r / 2][c / 2], v[r / 2][c / 2]);
  });
}

void iYUV420::PlotFlow(const iRealField& DV, const iRealField& DH, RealDat r, RealDat g, RealDat b,
                       RealDat scale, long grid) {
  // The negated test also rejects a value that is not a number, which fails every comparison.
  if (!(r >= 0 && r <= 255))
    ErrExit("iYUV420::PlotFlow", "r (%g) must be in [0;255]", static_cast<double>(r));
  if (!(g >= 0 && g <= 255))
    ErrExit("iYUV420::PlotFlow", "g (%g) must be in [0;255]", static_cast<double>(g));
  if (!(b >= 0 && b <= 255))
    ErrExit("iYUV420::PlotFlow", "b (%g) must be in [0;255]", static_cast<double>(b));
  // The colour in studio range, with the coefficients of FromRGB.
  const double R = r;
  const double G = g;
  const double B = b;
  using namespace yuvconvert;
  // Luma is the weighted sum of R, G and B, scaled by kStudioLuma and raised by kStudioOffset.
  const double luma = ((static_cast<double>(kLumaR) * R + static_cast<double>(kLumaG) * G) +
                       static_cast<double>(kLumaB) * B) *
                          static_cast<double>(kStudioLuma) +
                      kStudioOffset;
  // Cb and Cr take half of B or R minus weighted shares of the other two, then scale by
  // kStudioChroma; they have no offset.
  const double cb = (0.5 * B - (static_cast<double>(kCbR) * R + static_cast<double>(kCbG) * G)) *
                    static_cast<double>(kStudioChroma);
  const double cr = ((0.5 * R - static_cast<double>(kCrG) * G) - static_cast<double>(kCrB) * B) *
                    static_cast<double>(kStudioChroma);
  PlotFlowYuv(DV, DH, static_cast<RealDat>(luma), static_cast<RealDat>(cb), static_cast<RealDat>(cr), scale,
              grid);
}
