#include "iRGB.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <utility>

#include "ErrExit.h"
#include "FieldBlocks.h"
#include "HsvHistogram.h"
#include "PpmFile.h"
#include "RealWarps.h"
#include "RegionMove.h"
#include "RgbConvert.h"
#include "iException.h"
#include "iGlobalTrafo.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iIntCube.h"
#include "iShowImage.h"
#include "iUcharField.h"
#include "iVectorR.h"
#include "iXRGB.h"
#include "iYUV420.h"

namespace {

/// Luminance weights, single-precision numbers summed in double.
constexpr float kLumaR = 0.299f;
constexpr float kLumaB = 0.114f;
constexpr float kLumaG = 0.587f;
/// Studio range: 219/255 of the full range, lifted by 16.
constexpr float kStudioScale = 0.85882354f;
constexpr double kStudioOffset = 16.0;
/// Weight of each plane in the grey picture of the PGM writer.
constexpr float kThird = 0.33333334f;
/// Default bin counts of the colour histogram.
constexpr long kDefaultHistBins = 7;
/// Tolerance of the identity shortcut of the border warps.
constexpr RealDat kWarpIdentityTol = 1e-6f;

/// The type test of the image interface: p as an iRGB, or ErrExit(place, message).
const iRGB& AsRGB(const iImage* p, const char* place, const char* message) {
  const iRGB* image = iImageAs<iRGB>(p);
  if (!image) ErrExit(place, "%s", message);
  return *image;
}

/// The raw YUV, 4:2:2 and Abekas files go through a YUV 4:2:0 frame of this image's size.
void CheckEvenSize(const char* place, long nv, long nh) {
  if (nv % 2 != 0 || nh % 2 != 0) ErrExit(place, "Image size of current instance must be devisble by two");
}

/// An operation whose output is another iRGB of nv x nh: the type test, then op(source plane,
/// output plane) for R, G and B. An output that is src itself is served from a copy, since
/// sizing it would destroy the source.
template <class PlaneOp>
void PlanesInto(const iRGB& src, iImage* target, const char* place, const char* message, long nv, long nh,
                PlaneOp op) {
  iRGB* out = iImageAs<iRGB>(target);
  if (!out) ErrExit(place, "%s", message);
  if (out == &src) {
    const iRGB copy(src);
    PlanesInto(copy, target, place, message, nv, nh, op);
    return;
  }
  out->Resize(nv, nh);
  op(src.GetR(), out->GetR());
  op(src.GetG(), out->GetG());
  op(src.GetB(), out->GetB());
}

/// The three planes of src as warp sources; a warp into src itself reads from copies.
realwarps::PlaneSet SourcePlanes(const iRGB& src, bool intoItself) {
  const std::array<const iImageR*, realwarps::kMaxPlanes> from = {&src.GetR(), &src.GetG(), &src.GetB()};
  realwarps::PlaneSet planes;
  planes.m_count = realwarps::kMaxPlanes;
  for (int k = 0; k < planes.m_count; ++k) {
    planes.m_src[k] = from[k]->Data();
    if (intoItself) planes.m_src[k] = realwarps::CopyToScratch(planes.m_src[k], from[k]->Size(), k);
  }
  return planes;
}

/// Points the warp outputs at the planes of out, once they have their size.
void SetOutputPlanes(realwarps::PlaneSet& planes, iRGB& out) {
  planes.m_dst[0] = out.GetR().Data();
  planes.m_dst[1] = out.GetG().Data();
  planes.m_dst[2] = out.GetB().Data();
}

void CheckColourValue(const char* name, RealDat x) {
  if (!(x >= 0 && x <= 255))
    ErrExit("iRGB::PlotFlow", "%s (%g) must be in [0;255]", name, static_cast<double>(x));
}

}  // namespace

// ---- Construction and planes ----

iRGB::iRGB() : iRGB(0, 0, iClear::No) {}

// All or nothing: a plane that cannot be made releases the ones made before it, and the
// image has no planes to free.
iRGB::iRGB(long nv, long nh, iClear clear) : R(nullptr), G(nullptr), B(nullptr) {
  NewPlanes(nv, nh, clear);
}

iRGB::iRGB(const iRGB& other) : iImage(other), R(nullptr), G(nullptr), B(nullptr) {
  CopyPlanes(*other.R, *other.G, *other.B);
}

iRGB::~iRGB() {
  delete R;
  delete G;
  delete B;
}

void iRGB::AdoptPlanes(std::unique_ptr<iImageR>& r, std::unique_ptr<iImageR>& g,
                       std::unique_ptr<iImageR>& b) {
  iImageR* old[3] = {R, G, B};
  R = r.release();
  G = g.release();
  B = b.release();
  r.reset(old[0]);
  g.reset(old[1]);
  b.reset(old[2]);
}

void iRGB::NewPlanes(long newNv, long newNh, iClear clear) {
  std::unique_ptr<iImageR> r(new iImageR(newNv, newNh, clear));
  std::unique_ptr<iImageR> g(new iImageR(newNv, newNh, clear));
  std::unique_ptr<iImageR> b(new iImageR(newNv, newNh, clear));
  AdoptPlanes(r, g, b);
}

void iRGB::CopyPlanes(const iImageR& r, const iImageR& g, const iImageR& b) {
  std::unique_ptr<iImageR> newR(new iImageR(r));
  std::unique_ptr<iImageR> newG(new iImageR(g));
  std::unique_ptr<iImageR> newB(new iImageR(b));
  AdoptPlanes(newR, newG, newB);
}

void iRGB::SizePlanes(long newNv, long newNh) {
  if (R->Getnv() != newNv || R->Getnh() != newNh) NewPlanes(newNv, newNh, iClear::No);
}

iRGB& iRGB::operator=(const iRGB& other) {
  if (&other == this) return *this;
  if (other.R->Getnv() == R->Getnv() && other.R->Getnh() == R->Getnh()) {
    // Same size: a plain copy into the present storage, which cannot fail.
    *R = *other.R;
    *G = *other.G;
    *B = *other.B;
    return *this;
  }
  CopyPlanes(*other.R, *other.G, *other.B);
  return *this;
}

iRGB& iRGB::operator=(RealDat value) {
  *R = value;
  *G = value;
  *B = value;
  return *this;
}

void iRGB::SetRGB(const iImageR& r, const iImageR& g, const iImageR& b) {
  if (r.Getnv() != g.Getnv() || r.Getnh() != g.Getnh() || r.Getnv() != b.Getnv() || r.Getnh() != b.Getnh())
    ErrExit("iRGB::SetRGB", "Input images R G B must have same size");
  // Inputs may be this image's own planes in another order, so copies are made first
  // unless every plane simply takes a same-sized input of its own.
  const bool ownPlane = &r == G || &r == B || &g == R || &g == B || &b == R || &b == G;
  if (!ownPlane && r.Getnv() == R->Getnv() && r.Getnh() == R->Getnh()) {
    *R = r;
    *G = g;
    *B = b;
    return;
  }
  CopyPlanes(r, g, b);
}

void iRGB::SetFromXRGB(const iXRGB& x) {
  const long xnv = x.Getnv();
  const long xnh = x.Getnh();
  SizePlanes(xnv, xnh);
  if (xnv == 0 || xnh == 0) return;
  rgbconvert::UnpackXRGB(x.Data(), xnv, xnh, R->Data(), G->Data(), B->Data());
}

void iRGB::GetYReal(iImageR& Y, bool studio) const {
  const long nv = R->Getnv();
  const long nh = R->Getnh();
  if (Y.Getnv() != nv || Y.Getnh() != nh) Y.Resize(nv, nh);
  const size_t n = R->Size();
  if (n == 0) return;
  const RealDat* r = R->Data();
  const RealDat* g = G->Data();
  const RealDat* b = B->Data();
  RealDat* y = Y.Data();
  // Y may be one of the planes: each sample is read before it is written.
  for (size_t i = 0; i < n; ++i) {
    double l = (static_cast<double>(kLumaR) * r[i] + static_cast<double>(kLumaB) * b[i]) +
               static_cast<double>(kLumaG) * g[i];
    if (studio) l = l * static_cast<double>(kStudioScale) + kStudioOffset;
    y[i] = static_cast<RealDat>(l);
  }
}

// ---- Operations of the image interface ----

long iRGB::Getnv() const {
  return R->Getnv();
}

long iRGB::Getnh() const {
  return R->Getnh();
}

void iRGB::GetYReal(iImageR& Y) const {
  GetYReal(Y, false);
}

void iRGB::GetOddField(iImage* field) const {
  PlanesInto(*this, field, "iRGB::GetOddField", "OddField must be an iRGB object", Getnv() / 2, Getnh(),
             [](const iImageR& frame, iImageR& out) { frame.GetOddField(out); });
}

void iRGB::GetEvenField(iImage* field) const {
  PlanesInto(*this, field, "iRGB::GetEvenField", "EvenField must be an iRGB object", Getnv() / 2, Getnh(),
             [](const iImageR& frame, iImageR& out) { frame.GetEvenField(out); });
}

void iRGB::Show(const char* title) {
  ShowColor(*R, *G, *B, title);
}

long iRGB::isEqual(const iImage* pImg, iUcharField& SEqual, RealDat tol) const {
  const iRGB& other = AsRGB(pImg, "iRGB::isEqual", "pImg must point to an iRGB object");
  const long nv = Getnv();
  const long nh = Getnh();
  if (other.Getnv() != nv || other.Getnh() != nh)
    ErrExit("iRGB:: isEqual", "Size of input RGB does not match: (%ld,%ld)!=(%ld,%ld)", nv, nh, other.Getnv(),
            other.Getnh());
  if (SEqual.Getnv() != nv || SEqual.Getnh() != nh)
    ErrExit("iRGB:: isEqual", "Dimensions of this and SEqual differ: (%ld,%ld)!=(%ld,%ld)", nv, nh,
            SEqual.Getnv(), SEqual.Getnh());
  const size_t n = R->Size();
  if (n == 0) return 0;
  const RealDat* r = R->Data();
  const RealDat* g = G->Data();
  const RealDat* b = B->Data();
  const RealDat* r2 = other.R->Data();
  const RealDat* g2 = other.G->Data();
  const RealDat* b2 = other.B->Data();
  unsigned char* s = SEqual.Data();
  long count = 0;
  for (size_t i = 0; i < n; ++i) {
    // Strict: a difference equal to tol (or not a number) is not equal.
    const bool same =
        std::fabs(r[i] - r2[i]) < tol && std::fabs(g[i] - g2[i]) < tol && std::fabs(b[i] - b2[i]) < tol;
    s[i] = same ? 1 : 0;
    count += same ? 1 : 0;
  }
  return count;
}

bool iRGB::isEqual(const iVectorR& value, RealDat tol) const {
  if (value.GetLength() != 3) ErrExit("iRGB::isEqual", "Input vector must has length three");
  return R->isEqual(value.GetElement(0), tol) && G->isEqual(value.GetElement(1), tol) &&
         B->isEqual(value.GetElement(2), tol);
}

bool iRGB::isConstant(iVectorR& value, RealDat tol) const {
  value.Resize(3);
  // An empty image has no first pixel to read: the field's emptiness failure.
  if (Getnv() == 0 || Getnh() == 0) ErrExit("iRealField::isEqual", "nv nh must be > 0");
  const RealDat r = R->Rows()[0][0];
  const RealDat g = G->Rows()[0][0];
  const RealDat b = B->Rows()[0][0];
  value.SetElement(0, r);
  value.SetElement(1, g);
  value.SetElement(2, b);
  return R->isEqual(r, tol) && G->isEqual(g, tol) && B->isEqual(b, tol);
}

bool iRGB::isSameType(const iImage* p) const {
  return iImageAs<iRGB>(p) != nullptr;
}

void iRGB::ReadYuv(FILE* file, int studio) {
  CheckEvenSize("iRGB::ReadYuv", Getnv(), Getnh());
  iYUV420 yuv(Getnv(), Getnh(), iClear::No);
  yuv.ReadYuv(file, studio);
  yuv.ToRGB(*R, *G, *B, studio == 1);
}

void iRGB::ReadYuv(const char* path, long frame, int studio) {
  CheckEvenSize("iRGB::ReadYuv", Getnv(), Getnh());
  iYUV420 yuv(Getnv(), Getnh(), iClear::No);
  yuv.ReadYuv(path, frame, studio);
  yuv.ToRGB(*R, *G, *B, studio == 1);
}

void iRGB::WriteYuv(const char* path, long frame, int studio) const {
  CheckEvenSize("iRGB::WriteYuv", Getnv(), Getnh());
  iYUV420 yuv(Getnv(), Getnh(), iClear::No);
  yuv.FromRGB(*R, *G, *B, studio == 1);
  yuv.WriteYuv(path, frame, studio);
}

void iRGB::WriteYuv(FILE* file, int studio) const {
  CheckEvenSize("iRGB::WriteYuv", Getnv(), Getnh());
  iYUV420 yuv(Getnv(), Getnh(), iClear::No);
  yuv.FromRGB(*R, *G, *B, studio == 1);
  yuv.WriteYuv(file, studio);
}

void iRGB::ReadPPM(const char* path, int) {
  // Read into new planes, so a bad file or a failed allocation leaves the image whole.
  std::unique_ptr<iImageR> r(new iImageR());
  std::unique_ptr<iImageR> g(new iImageR());
  std::unique_ptr<iImageR> b(new iImageR());
  ::ReadPPM(path, *r, *g, *b);
  AdoptPlanes(r, g, b);
}

void iRGB::WritePPM(const char* path, int) const {
  ::WritePPM(path, *R, *G, *B);
}

void iRGB::ReadPGM(const char* path, int studio) {
  std::unique_ptr<iImageR> r(new iImageR());
  r->ReadPGM(path, studio);
  std::unique_ptr<iImageR> g(new iImageR(*r));
  std::unique_ptr<iImageR> b(new iImageR(*r));
  AdoptPlanes(r, g, b);
}

void iRGB::WritePGM(const char* path, int studio) const {
  iImageR grey(Getnv(), Getnh(), iClear::No);
  const size_t n = grey.Size();
  if (n > 0) {
    const RealDat* r = R->Data();
    const RealDat* g = G->Data();
    const RealDat* b = B->Data();
    RealDat* y = grey.Data();
    for (size_t i = 0; i < n; ++i)
      y[i] = static_cast<RealDat>((static_cast<double>(r[i]) + g[i] + b[i]) * static_cast<double>(kThird));
  }
  grey.WritePGM(path, studio);
}

void iRGB::ReadYuv422(FILE* file, int progressive, int studio) {
  CheckEvenSize("iRGB::ReadYuv422", Getnv(), Getnh());
  iYUV420 yuv(Getnv(), Getnh(), iClear::No);
  yuv.ReadYuv422(file, progressive, studio);
  yuv.ToRGB(*R, *G, *B, studio == 1);
}

void iRGB::WriteYuv422(FILE* file, int progressive, int studio) const {
  CheckEvenSize("iRGB::WriteYuv422", Getnv(), Getnh());
  iYUV420 yuv(Getnv(), Getnh(), iClear::No);
  yuv.FromRGB(*R, *G, *B, studio == 1);
  yuv.WriteYuv422(file, progressive, studio);
}

void iRGB::ReadAbekas(const char* path, int progressive, int studio) {
  CheckEvenSize("iRGB::ReadAbekas", Getnv(), Getnh());
  iYUV420 yuv(Getnv(), Getnh(), iClear::No);
  yuv.ReadAbekas(path, progressive, studio);
  yuv.ToRGB(*R, *G, *B, studio == 1);
}

void iRGB::WriteAbekas(const char* path, int progressive, int studio) const {
  CheckEvenSize("iRGB::WriteAbekas", Getnv(), Getnh());
  iYUV420 yuv(Getnv(), Getnh(), iClear::No);
  yuv.FromRGB(*R, *G, *B, studio == 1);
  yuv.WriteAbekas(path, progressive, studio);
}

void iRGB::ResizeAndClear(long newNv, long newNh) {
  if (newNv < 0 || newNh < 0) ErrExit("iRGB::ResizeAndClear", "New size must be >= 0");
  if (newNv == Getnv() && newNh == Getnh()) {
    *this = RealDat(0);
    return;
  }
  NewPlanes(newNv, newNh, iClear::Yes);
}

void iRGB::Resize(long newNv, long newNh) {
  if (newNv < 0 || newNh < 0) ErrExit("iRGB::Resize", "New size must be >= 0");
  SizePlanes(newNv, newNh);
}

void iRGB::Dilate8(const iUcharField& S, long n) {
  R->Dilate8(S, n);
  G->Dilate8(S, n);
  B->Dilate8(S, n);
}

void iRGB::GetVerticalUpsampledEven(iImage* target) const {
  PlanesInto(*this, target, "iRGB::GetVerticalUpsampledEven", "pUpsampledEven must be an iRGB object",
             2 * Getnv(), Getnh(),
             [](const iImageR& field, iImageR& out) { field.GetVerticalUpsampledEven(&out); });
}

void iRGB::Clip() {
  R->Clip();
  G->Clip();
  B->Clip();
}

iImageR iRGB::MoveRegion(iImageUC& S, const iImageR& DV, const iImageR& DH, const iImageR& Z, long nv,
                         long nh, RealDat threshold) {
  // Every plane starts from the caller's shape. The planes are moved as copies and adopted
  // together, so a refused move leaves the image whole instead of planes of different sizes.
  std::unique_ptr<iImageR> r(new iImageR(*R));
  std::unique_ptr<iImageR> g(new iImageR(*G));
  std::unique_ptr<iImageR> b(new iImageR(*B));
  iImageUC shape(S);
  ::MoveRegion(*r, shape, DV, DH, Z, nv, nh, threshold);
  shape = S;
  ::MoveRegion(*g, shape, DV, DH, Z, nv, nh, threshold);
  shape = S;
  iImageR coverage = ::MoveRegion(*b, shape, DV, DH, Z, nv, nh, threshold);
  AdoptPlanes(r, g, b);
  S = std::move(shape);
  return coverage;
}

void iRGB::WarpBorder(iImageUC& S, const iRGB& src, const iGlobalTrafo& T, long upper, long lower, long left,
                      long right, bool cubic) {
  const long nv = src.Getnv();
  const long nh = src.Getnh();
  // Both warps report under this one place.
  realwarps::CheckBorderWarp("iRGB::MoveBackGlobalBorder*", nv, nh, upper, lower, left, right);
  if (T.isIdentity(kWarpIdentityTol)) {
    if (&src != this) *this = src;
    S.Resize(nv, nh);
    S = static_cast<unsigned char>(1);
    return;
  }
  realwarps::PlaneSet planes = SourcePlanes(src, &src == this);
  SizePlanes(nv, nh);
  S.Resize(nv, nh);
  SetOutputPlanes(planes, *this);
  // One position per pixel serves all three planes.
  const realwarps::GlobalMap map = realwarps::BorderMap(T, nv, nh, upper, lower, left, right);
  realwarps::WarpGlobalBorder(planes, S.Data(), nv, nh, map, upper, lower, left, right, cubic);
}

void iRGB::MoveBackGlobalBorder(iImageUC& S, const iImage* pImage, const iGlobalTrafo& T, long upper,
                                long lower, long left, long right) {
  const iRGB& src = AsRGB(pImage, "iRGB::MoveBackGlobalBorder", "pImage must point to an iRGB object");
  WarpBorder(S, src, T, upper, lower, left, right, false);
}

void iRGB::MoveBackGlobalBorderCubic(iImageUC& S, const iImage* pImage, const iGlobalTrafo& T, long upper,
                                     long lower, long left, long right) {
  const iRGB& src = AsRGB(pImage, "iRGB::MoveBackGlobalBorderCubic", "pImage must point to an iRGB object");
  WarpBorder(S, src, T, upper, lower, left, right, true);
}

void iRGB::MoveBackGlobal(const iImage* pImage, const iGlobalTrafo& T, long outNv, long outNh, long offV,
                          long offH) {
  const iRGB& src = AsRGB(pImage, "iRGB::MoveBackTrafo", "pImage must point to an iRGB object");
  const char* where = "iRGB::MoveBackGlobal";
  const long srcNv = src.Getnv();
  const long srcNh = src.Getnh();
  if (srcNv == 0 || srcNh == 0) ErrExit(where, "Image with size zero not allowed");
  if (outNv < 0 || outNh < 0) ErrExit(where, "Output image size (%ld,%ld) must be >= 0", outNv, outNh);
  realwarps::PlaneSet planes = SourcePlanes(src, &src == this);
  SizePlanes(outNv, outNh);
  if (outNv == 0 || outNh == 0) return;
  SetOutputPlanes(planes, *this);
  const RealDat vo = static_cast<RealDat>(outNv - 1) / 2;
  const RealDat ho = static_cast<RealDat>(outNh - 1) / 2;
  realwarps::WarpGlobal(planes, srcNv, srcNh, outNv, outNh, realwarps::MakeGlobalMap(T, vo, ho, offV, offH));
}

void iRGB::Combine(iImageUC& S, const iImage* pI1, const iUcharField& S1, const iImage* pI2,
                   const iUcharField& S2, const iImageR& Bf) {
  const iRGB* I1 = iImageAs<iRGB>(pI1);
  const iRGB* I2 = iImageAs<iRGB>(pI2);
  if (!I1 || !I2) ErrExit("iRGB::Combine", "pI1 and pI2 must point to RGB objects");
  // Each plane's merge checks the sizes before it sizes its plane or S, and every plane has
  // the sizes of the first: a refusal comes at R, before anything changed.
  R->Combine(S, &I1->GetR(), S1, &I2->GetR(), S2, Bf);
  G->Combine(S, &I1->GetG(), S1, &I2->GetG(), S2, Bf);
  B->Combine(S, &I1->GetB(), S1, &I2->GetB(), S2, Bf);
}

iImage* iRGB::Clone() const {
  return new iRGB(*this);
}

iImage* iRGB::NewInstance() const {
  return new iRGB();
}

iImage* iRGB::GetImage(long newNv, long newNh, iClear clear) const {
  if (newNv < 0 || newNh < 0) ErrExit("iRGB::GetImage", "nv (%ld) and nh (%ld) must be >= 0", newNv, newNh);
  return new iRGB(newNv, newNh, clear);
}

void iRGB::Sub(const iImage* pI) {
  // This class reports a wrong argument under the real image's place.
  const iRGB& other = AsRGB(pI, "iImageR::Sub", "pI must point to an iRGB object");
  *R -= *other.R;
  *G -= *other.G;
  *B -= *other.B;
}

void iRGB::ConvertToYAbs(RealDat factor) {
  // The grey picture is made aside, so a refused factor leaves the image as it was.
  iImageR Y;
  GetYReal(Y);
  Y.ConvertToYAbs(factor);
  RealDat* y = Y.Data();
  const size_t n = Y.Size();
  for (size_t i = 0; i < n; ++i) y[i] = static_cast<RealDat>(static_cast<double>(y[i]) / 3.0);
  *R = Y;
  *G = Y;
  *B = Y;
}

bool iRGB::PutBlock(const iImage* pI, long v, long h) {
  const iRGB& block = AsRGB(pI, "iRGB::PutBlock", "pI must point to an iRGB object");
  if (v < 0 || v > Getnv() - 1 || h < 0 || h > Getnh() - 1)
    ErrExit("iRGB::PutBlock", "Position out of range");
  R->iRealField::PutBlock(*block.R, v, h);
  G->iRealField::PutBlock(*block.G, v, h);
  return B->iRealField::PutBlock(*block.B, v, h);
}

void iRGB::SetEqual(const iImage* pI) {
  const iRGB& other = AsRGB(pI, "iRGB::SetEqual", "pI must point to an iRGB object");
  if (&other != this) *this = other;
}

void iRGB::SetEqual(const iImage* pImg, const iUcharField& S) {
  const iRGB& other = AsRGB(pImg, "iRGB::SetEqual", "pImg must point to an iRGB object");
  R->SetEqual(*other.R, S);
  G->SetEqual(*other.G, S);
  B->SetEqual(*other.B, S);
}

void iRGB::ModifyBorders(long top, long bottom, long left, long right) {
  if (top == 0 && bottom == 0 && left == 0 && right == 0) return;
  const char* where = "iRGB::ModifyBorders";
  // Wide sums: the borders may be any long.
  const __int128 wideNv = static_cast<__int128>(Getnv()) + top + bottom;
  const __int128 wideNh = static_cast<__int128>(Getnh()) + left + right;
  if (wideNv < 1 || wideNh < 1) ErrExit(where, "number of rows/columns must be > 0");
  if (wideNv > LONG_MAX || wideNh > LONG_MAX) ErrExit(where, "allocation error");
  const long newNv = static_cast<long>(wideNv);
  const long newNh = static_cast<long>(wideNh);
  // The three new planes are made before any old one goes, so the planes never differ
  // in size, not even after a failed allocation.
  std::unique_ptr<iImageR> planes[3];
  try {
    for (std::unique_ptr<iImageR>& p : planes) p.reset(new iImageR(newNv, newNh, iClear::Yes));
  } catch (const iException&) {
    ErrExit(where, "allocation error");
  }
  // Old pixel (v, h) lands at (v + top, h + left); what falls outside is dropped.
  const __int128 v0 = std::max<__int128>(0, -static_cast<__int128>(top));
  const __int128 v1 = std::min<__int128>(Getnv(), static_cast<__int128>(newNv) - top);
  const __int128 h0 = std::max<__int128>(0, -static_cast<__int128>(left));
  const __int128 h1 = std::min<__int128>(Getnh(), static_cast<__int128>(newNh) - left);
  if (v1 > v0 && h1 > h0) {
    const iImageR* old[3] = {R, G, B};
    for (int k = 0; k < 3; ++k)
      fieldblocks::MoveRect(planes[k]->Rows(), static_cast<long>(v0 + top), static_cast<long>(h0 + left),
                            old[k]->Rows(), static_cast<long>(v0), static_cast<long>(h0),
                            static_cast<long>(v1 - v0), static_cast<long>(h1 - h0));
  }
  AdoptPlanes(planes[0], planes[1], planes[2]);
}

void iRGB::Blend(const iImage* pI1, const iImage* pI2, RealDat b) {
  const iRGB* I1 = iImageAs<iRGB>(pI1);
  const iRGB* I2 = iImageAs<iRGB>(pI2);
  if (!I1 || !I2) ErrExit("iRGB::Blend", "pI1 and pI2 must point to iRGB objects");
  // When the plane blend's checks will pass, the planes take the new size together first;
  // otherwise the first plane reports the failure and nothing changes.
  if (I1->Getnv() == I2->Getnv() && I1->Getnh() == I2->Getnh() && b >= 0 && b <= 1)
    SizePlanes(I1->Getnv(), I1->Getnh());
  // The plane blend copes with an output that is one of its inputs.
  R->Blend(*I1->R, *I2->R, b);
  G->Blend(*I1->G, *I2->G, b);
  B->Blend(*I1->B, *I2->B, b);
}

RealDat iRGB::GetRMS() const {
  iImageR Y;
  GetYReal(Y);
  return Y.GetRMS();
}

void iRGB::GetDefaultHistBins(long& nH, long& nS, long& nV) const {
  nH = kDefaultHistBins;
  nS = kDefaultHistBins;
  nV = kDefaultHistBins;
}

void iRGB::SubHistHSV(iIntCube& hist, long nH, long nS, long nV, long step) const {
  const long nv = Getnv();
  const long nh = Getnh();
  hsvhist::CheckArguments("iRGB::SubHistHSV", nv, nh, nH, nS, nV, step);
  if (step > nv || step > nh)
    ErrExit("RGB::SubHist", "Step length (%ld)  than image size (%ld x %ld)", step, nv, nh);
  hist.ResizeAndClear(nH, nS, nV);
  const hsvhist::Binning bins = hsvhist::MakeBinning(nH, nS, nV);
  const RealDat* const* r = R->Rows();
  const RealDat* const* g = G->Rows();
  const RealDat* const* b = B->Rows();
  hsvhist::VisitGrid(nv, nh, step,
                     [&](long v, long h) { hsvhist::AddColour(hist, bins, r[v][h], g[v][h], b[v][h]); });
}

void iRGB::PlotFlow(const iRealField& DV, const iRealField& DH, RealDat r, RealDat g, RealDat b,
                    RealDat scale, long grid) {
  CheckColourValue("r", r);
  CheckColourValue("g", g);
  CheckColourValue("b", b);
  // A plane of another size than the fields is cleared to their size; the three do so
  // together when the plotter's own checks will pass.
  const long nv = DV.Getnv();
  const long nh = DV.Getnh();
  if (nv == DH.Getnv() && nh == DH.Getnh() && grid > 1 && (nv != Getnv() || nh != Getnh()))
    NewPlanes(nv, nh, iClear::Yes);
  R->PlotFlow(DV, DH, r, scale, grid);
  G->PlotFlow(DV, DH, g, scale, grid);
  B->PlotFlow(DV, DH, b, scale, grid);
}
