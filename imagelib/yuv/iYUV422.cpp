// iYUV422: construction and planes. Its files are in YuvFiles.cpp, its conversions from
// 4:2:0 in YuvConvert.cpp.

#include "iYUV422.h"

#include "ErrExit.h"
#include "iImageR.h"

// Only nh is checked. The chroma keeps the full height and half the width, so 4 x 6 gives chroma
// planes of 4 x 3.
iYUV422::iYUV422(long nv, long nh, iClear init) : Y(nullptr), U(nullptr), V(nullptr) {
  if (nh % 2 != 0) ErrExit("iYUV422::Constructor", "nh must be even");
  // All or nothing: a plane that cannot be made releases the ones made before it.
  std::unique_ptr<iImageR> y(new iImageR(nv, nh, init));
  std::unique_ptr<iImageR> u(new iImageR(nv, nh / 2, init));
  std::unique_ptr<iImageR> v(new iImageR(nv, nh / 2, init));
  AdoptPlanes(y, u, v);
}

iYUV422::iYUV422(const iImageR& y, const iImageR& u, const iImageR& v) : Y(nullptr), U(nullptr), V(nullptr) {
  const long nv = y.Getnv();
  const long nh = y.Getnh();
  // The chroma must have the full height of y and exactly half its width. nv must also be even, a
  // rule the size constructor does not impose.
  const bool chromaFits = u.Getnv() == nv && v.Getnv() == nv && 2 * u.Getnh() == nh && 2 * v.Getnh() == nh;
  if (nv % 2 != 0 || !chromaFits)
    ErrExit("iYUV422::iYUV422", "sizes of components do not match requirements");
  std::unique_ptr<iImageR> newY(new iImageR(y));
  std::unique_ptr<iImageR> newU(new iImageR(u));
  std::unique_ptr<iImageR> newV(new iImageR(v));
  AdoptPlanes(newY, newU, newV);
}

iYUV422::~iYUV422() {
  delete Y;
  delete U;
  delete V;
}

// The pointers are swapped. The previous planes, null in the constructors, return through the
// caller's pointers and are deleted when those go out of scope.
void iYUV422::AdoptPlanes(std::unique_ptr<iImageR>& y, std::unique_ptr<iImageR>& u,
                          std::unique_ptr<iImageR>& v) {
  iImageR* old[3] = {Y, U, V};
  Y = y.release();
  U = u.release();
  V = v.release();
  y.reset(old[0]);
  u.reset(old[1]);
  v.reset(old[2]);
}

long iYUV422::Getnv() const {
  return Y->Getnv();
}

long iYUV422::Getnh() const {
  return Y->Getnh();
}

void iYUV422::GetY(iImageR& y) const {
  // The whole luminance plane is copied into y.
  y = *Y;
}
