// iImageR: file input and output. A grey image has no format of its own: it goes as the
// luminance of a raw 4:2:0, planar 4:2:2 or Abekas frame (with neutral chroma), as a grey PPM
// or as a PGM. Every check runs before a file is touched, and every read goes through a
// temporary, so a failed read leaves this image as it was.

#include <cmath>
#include <memory>

#include "ErrExit.h"
#include "PpmFile.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iYUV420.h"
#include "iYUV422.h"

namespace {

/// Studio range: 219/255 of the full range lifted by 16, and back.
constexpr RealDat kStudioScale = 0.85882354f;
constexpr RealDat kStudioScaleInv = 1.1643835f;
constexpr RealDat kStudioOffset = 16;
/// Weight of each plane in the grey picture of a PPM file.
constexpr RealDat kThird = 0.33333334f;
/// The flag passed on to the YUV classes, whose flag does not change YUV data.
constexpr int kYuvFlag = 1;

void CheckEvenSize(const char* place, long nv, long nh) {
  if (nv % 2 != 0 || nh % 2 != 0) ErrExit(place, "Image size of current instance must be devisble by two");
}

void CheckEvenWidth(const char* place, long nh) {
  if (nh % 2 != 0) ErrExit(place, "Horizontal size of current instance must be devisble by two");
}

/// Studio input: (b - 16) * 1.1643835, both steps in RealDat.
void FromStudio(iImageR& y, int studio) {
  if (studio != 1) return;
  y -= kStudioOffset;
  y *= kStudioScaleInv;
}

/// The luminance to write: image itself, or with studio a converted copy held in copy.
const iImageR& ToStudio(const iImageR& image, int studio, iImageR& copy) {
  if (studio != 1) return image;
  copy = image;
  copy *= kStudioScale;
  copy += kStudioOffset;
  return copy;
}

/// A grey frame of nv x nh as 4:2:0 with neutral (zero) chroma.
iYUV420 GreyFrame(const iImageR& image, int studio) {
  iYUV420 frame(image.Getnv(), image.Getnh(), iClear::Yes);
  iImageR copy;
  frame.SetYReal(ToStudio(image, studio, copy));
  return frame;
}

/// A grey frame as 4:2:2 with neutral chroma; an odd number of rows fails in the 4:2:2 image.
std::unique_ptr<iYUV422> Grey422(const iImageR& image, int studio) {
  const iImageR chroma(image.Getnv(), image.Getnh() / 2, iClear::Yes);
  iImageR copy;
  return std::unique_ptr<iYUV422>(new iYUV422(ToStudio(image, studio, copy), chroma, chroma));
}

}  // namespace

void iImageR::ReadYuv(FILE* file, int studio) {
  CheckEvenSize("iImageR::ReadYuv", nv, nh);
  iYUV420 frame(nv, nh, iClear::Yes);
  frame.ReadYuv(file, kYuvFlag);
  frame.GetYReal(*this);
  FromStudio(*this, studio);
}

void iImageR::ReadYuv(const char* path, long frame, int studio) {
  CheckEvenSize("iImageR::ReadYuv", nv, nh);
  iYUV420 yuv(nv, nh, iClear::Yes);
  yuv.ReadYuv(path, frame, kYuvFlag);
  yuv.GetYReal(*this);
  FromStudio(*this, studio);
}

void iImageR::WriteYuv(const char* path, long frame, int studio) const {
  CheckEvenSize("iImageR::WriteYuv", nv, nh);
  GreyFrame(*this, studio).WriteYuv(path, frame, kYuvFlag);
}

void iImageR::WriteYuv(FILE* file, int studio) const {
  CheckEvenSize("iImageR::WriteYuv", nv, nh);
  GreyFrame(*this, studio).WriteYuv(file, kYuvFlag);
}

void iImageR::ReadPPM(const char* path, int) {
  // Read aside: the reader keeps its planes on failure, and this image takes the grey
  // picture only once the file has been read whole.
  iImageR R;
  iImageR G;
  iImageR B;
  ::ReadPPM(path, R, G, B);
  R += G;
  R += B;
  R *= kThird;
  *this = R;
}

void iImageR::WritePPM(const char* path, int) const {
  ::WritePPM(path, *this, *this, *this);
}

void iImageR::ReadPGM(const char* path, int) {
  const iImageUC bytes("PGM", path);
  *this = bytes;
}

void iImageR::WritePGM(const char* path, int) const {
  if (nv == 0 || nh == 0) ErrExit("iImageR::WritePGM", "nv, nh must be > 0");
  iImageUC bytes(nv, nh, iClear::No);
  const RealDat* p = Data();
  unsigned char* b = bytes.Data();
  const size_t n = Size();
  // Every sample is checked before anything is written; not a number fails too.
  for (size_t i = 0; i < n; ++i) {
    const double r = std::trunc(static_cast<double>(p[i]) + std::copysign(0.5, static_cast<double>(p[i])));
    if (!(r >= 0 && r <= 255)) ErrExit("iImageR:: WritePGM", "Range check error");
    b[i] = static_cast<unsigned char>(r);
  }
  bytes.WritePGM(path);
}

void iImageR::ReadYuv422(FILE* file, int, int studio) {
  CheckEvenWidth("iImageR::ReadYuv422", nh);
  iYUV422 frame(nv, nh, iClear::No);
  frame.ReadYuv422(file);
  frame.GetY(*this);
  FromStudio(*this, studio);
}

void iImageR::WriteYuv422(FILE* file, int, int studio) const {
  CheckEvenWidth("iImageR::WriteYuv422", nh);
  Grey422(*this, studio)->WriteYuv422(file);
}

void iImageR::ReadAbekas(const char* path, int, int studio) {
  CheckEvenWidth("iImageR::ReadAbekas", nh);
  iYUV422 frame(nv, nh, iClear::No);
  frame.ReadAbekas(path);
  frame.GetY(*this);
  FromStudio(*this, studio);
}

void iImageR::WriteAbekas(const char* path, int, int studio) const {
  CheckEvenWidth("iImageR::WriteAbekas", nh);
  Grey422(*this, studio)->WriteAbekas(path);
}
