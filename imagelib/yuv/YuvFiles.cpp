// The raw YUV file formats and the file operations of the YUV images: numbered raw 4:2:0
// frames, planar 4:2:2 frames, Abekas frames, and PPM and PGM through the planes. None of the
// raw formats has a header, so a frame always has the size the image has when a read starts.
//
// Every file is closed on every path (UniqueFile), sizes and offsets are 64-bit, and every
// read goes into new storage that replaces the image only once the whole frame has arrived,
// so a failed read leaves the image as it was.

#include <sys/stat.h>
#include <sys/types.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>

#include "ErrExit.h"
#include "LibUtil.h"
#include "PpmFile.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iYUV420.h"
#include "iYUV420UC.h"
#include "iYUV422.h"

namespace {

/// Stored value of neutral colour.
constexpr RealDat kNeutral = 128;
/// Studio range: 219/255 of the full range lifted by 16, and back.
constexpr float kStudioScale = 0.85882354f;
constexpr float kStudioScaleInv = 1.1643835f;
constexpr RealDat kStudioOffset = 16;

const char* PathText(const char* path) {
  return path ? path : "(null)";
}

[[noreturn]] void WriteError() {
  ErrExit("iImageUC::WriteCharData", "Write Error");
}

/// Bytes of one raw 4:2:0 frame of nv x nh (even sizes), or -1 when it does not fit a long.
long FrameBytes(long nv, long nh) {
  long pixels = 0;
  if (nv < 0 || nh < 0 || __builtin_mul_overflow(nv, nh, &pixels) || pixels > (LONG_MAX / 3) * 2) return -1;
  return pixels + pixels / 2;
}

/// Closes a file that was written, reporting a failure to get the last bytes out.
void CloseWritten(UniqueFile& file) {
  if (std::fflush(file.get()) != 0) WriteError();
  if (std::fclose(file.release()) != 0) WriteError();
}

/// Frame k of the raw 4:2:0 file at path for an nv x nh image: checked, opened and positioned,
/// then read(f). place names the image class.
template <class Read>
void ReadRawFrame(const char* place, const char* path, long k, long nv, long nh, Read read) {
  if (k < 1) ErrExit(place, "Frame number must be at least 1");
  // Without a frame size the frame count and offset cannot be computed.
  if (nv == 0 || nh == 0) ErrExit(place, "Image with size zero not allowed");
  const long frame = FrameBytes(nv, nh);
  const long size = FileSize(path);
  if (frame <= 0 || size % frame != 0) ErrExit(place, "File does not match size of iYuv420");
  UniqueFile file(OpenFile(path, "rb"));
  if (!file) ErrExit(place, "could not open file");
  long offset = 0;
  if (__builtin_mul_overflow(k - 1, frame, &offset) ||
      fseeko(file.get(), static_cast<off_t>(offset), SEEK_SET) != 0)
    ErrExit(place, "could not postion the file pointer at the right position");
  read(file.get());
}

/// Frame k of the raw 4:2:0 file at path from an nv x nh image: frame 1 starts a new file,
/// the frame after the last is appended, an existing frame is overwritten in place; then
/// write(f). place names the image class.
template <class Write>
void WriteRawFrame(const char* place, const char* path, long k, long nv, long nh, Write write) {
  if (k < 1) ErrExit(place, "FrameNumber must be > 0");
  UniqueFile file;
  if (k == 1) {
    file.reset(OpenFile(path, "wb"));
    if (!file) ErrExit(place, "Could not open file %s", PathText(path));
  } else {
    // A frame of size zero has no place in a file of frames.
    if (nv == 0 || nh == 0) ErrExit(place, "Image with size zero not allowed");
    const long last = GetLastFrameYuv420(path, nv, nh);
    if (k > last) {
      if (k != last + 1) ErrExit(place, "FrameNumber exceed LastFrame by more than one");
      file.reset(OpenFile(path, "ab"));
      if (!file) ErrExit(place, "File %s does not exist", PathText(path));
    } else {
      file.reset(OpenFile(path, "r+b"));
      if (!file) ErrExit(place, "File %s does not exist", PathText(path));
      const off_t offset = static_cast<off_t>(k - 1) * static_cast<off_t>(FrameBytes(nv, nh));
      if (fseeko(file.get(), offset, SEEK_SET) != 0) ErrExit(place, "Could not position the file pointer");
    }
  }
  write(file.get());
  CloseWritten(file);
}

/// A byte plane of nv x nh read from f.
std::unique_ptr<iImageUC> ReadPlane(FILE* f, long nv, long nh) {
  std::unique_ptr<iImageUC> plane(new iImageUC(nv, nh, iClear::No));
  plane->ReadCharData(f);
  return plane;
}

/// Bytes as reals, minus offset; out takes their size.
void BytesToReal(const iImageUC& bytes, RealDat offset, iImageR& out) {
  out.Resize(bytes.Getnv(), bytes.Getnh());
  const unsigned char* s = bytes.Data();
  RealDat* d = out.Data();
  const size_t n = bytes.Size();
  for (size_t i = 0; i < n; ++i) d[i] = static_cast<RealDat>(s[i]) - offset;
}

/// Reals plus offset (kept as RealDat), rounded half away from zero and clamped to 0..255;
/// not a number gives 0.
void RealToBytes(const iImageR& plane, RealDat offset, iImageUC& out) {
  out.Resize(plane.Getnv(), plane.Getnh());
  const RealDat* s = plane.Data();
  unsigned char* d = out.Data();
  const size_t n = plane.Size();
  for (size_t i = 0; i < n; ++i) {
    const double x = static_cast<RealDat>(static_cast<double>(s[i]) + offset);
    const double r = std::trunc(x + std::copysign(0.5, x));
    d[i] = !(r >= 0) ? 0 : r > 255 ? 255 : static_cast<unsigned char>(r);
  }
}

/// An Abekas byte: x truncated toward zero, plus offset, clamped to 0..255; not a number gives 0.
unsigned char AbekasByte(RealDat x, double offset) {
  const double t = std::trunc(static_cast<double>(x)) + offset;
  if (!(t >= 0)) return 0;
  if (t > 255) return 255;
  return static_cast<unsigned char>(t);
}

/// Size of the open file in bytes.
long OpenFileSize(FILE* f) {
  struct stat info;
  if (fstat(fileno(f), &info) != 0) return -1;
  return static_cast<long>(info.st_size);
}

}  // namespace

// ==== iYUV422: planar and Abekas frames ====

void iYUV422::ReadYuv422(FILE* f) {
  const long nv = Getnv();
  const long nh = Getnh();
  const std::unique_ptr<iImageUC> y = ReadPlane(f, nv, nh);
  const std::unique_ptr<iImageUC> u = ReadPlane(f, nv, nh / 2);
  const std::unique_ptr<iImageUC> v = ReadPlane(f, nv, nh / 2);
  std::unique_ptr<iImageR> newY(new iImageR());
  std::unique_ptr<iImageR> newU(new iImageR());
  std::unique_ptr<iImageR> newV(new iImageR());
  BytesToReal(*y, 0, *newY);
  BytesToReal(*u, kNeutral, *newU);
  BytesToReal(*v, kNeutral, *newV);
  AdoptPlanes(newY, newU, newV);
}

void iYUV422::WriteYuv422(FILE* f) const {
  iImageUC bytes;
  RealToBytes(*Y, 0, bytes);
  bytes.WriteCharData(f);
  RealToBytes(*U, kNeutral, bytes);
  bytes.WriteCharData(f);
  RealToBytes(*V, kNeutral, bytes);
  bytes.WriteCharData(f);
}

void iYUV422::ReadAbekas(const char* path) {
  const long nv = Getnv();
  const long nh = Getnh();
  UniqueFile file(OpenFile(path, "rb"));
  if (!file) ErrExit("iYUV422::ReadAbekas", "could not open file %s", PathText(path));
  const long expected = 2 * nv * nh;
  const long size = OpenFileSize(file.get());
  if (size != expected)
    ErrExit("iYUV422:: ReadAbekas", " sizes of field %ld=2*%ld*%ld and file %ld do not match", expected, nv,
            nh, size);
  iImageUC bytes(nv, 2 * nh, iClear::No);
  bytes.ReadCharData(file.get());
  file.reset();
  std::unique_ptr<iImageR> y(new iImageR(nv, nh, iClear::No));
  std::unique_ptr<iImageR> u(new iImageR(nv, nh / 2, iClear::No));
  std::unique_ptr<iImageR> v(new iImageR(nv, nh / 2, iClear::No));
  const unsigned char* b = bytes.Data();
  RealDat* py = y->Data();
  RealDat* pu = u->Data();
  RealDat* pv = v->Data();
  const size_t pixels = y->Size();
  for (size_t i = 0; i < pixels; ++i) py[i] = b[2 * i + 1];
  for (size_t n = 0; n < pixels / 2; ++n) {
    pu[n] = static_cast<RealDat>(b[4 * n]) - kNeutral;
    pv[n] = static_cast<RealDat>(b[4 * n + 2]) - kNeutral;
  }
  AdoptPlanes(y, u, v);
}

void iYUV422::WriteAbekas(const char* path) const {
  const long nv = Getnv();
  const long nh = Getnh();
  iImageUC bytes(nv, 2 * nh, iClear::No);
  unsigned char* b = bytes.Data();
  const RealDat* py = Y->Data();
  const RealDat* pu = U->Data();
  const RealDat* pv = V->Data();
  const size_t pixels = Y->Size();
  // Unlike the other writers, this one truncates.
  for (size_t i = 0; i < pixels; ++i) b[2 * i + 1] = AbekasByte(py[i], 0.0);
  for (size_t n = 0; n < pixels / 2; ++n) {
    b[4 * n] = AbekasByte(pu[n], 128.0);
    b[4 * n + 2] = AbekasByte(pv[n], 128.0);
  }
  UniqueFile file(OpenFile(path, "wb"));
  if (!file) ErrExit("iYUV422::WriteAbekas", "could not open file");
  bytes.WriteCharData(file.get());
  CloseWritten(file);
}

// ==== iYUV420: files ====

void iYUV420::ReadYuv(FILE* file, int) {
  iYUV420UC bytes;
  bytes.ReadYuvFrame(file, Getnv(), Getnh());
  bytes.ToReal(*this);
}

void iYUV420::ReadYuv(const char* path, long frame, int studio) {
  ReadRawFrame("iYUV420::ReadYuv", path, frame, Getnv(), Getnh(), [&](FILE* f) { ReadYuv(f, studio); });
}

void iYUV420::WriteYuv(const char* path, long frame, int studio) const {
  WriteRawFrame("iYUV420::WriteYuv", path, frame, Getnv(), Getnh(), [&](FILE* f) { WriteYuv(f, studio); });
}

void iYUV420::WriteYuv(FILE* file, int studio) const {
  iYUV420UC bytes;
  bytes.FromReal(*this);
  bytes.WriteYuv(file, studio);
}

void iYUV420::ReadPPM(const char* path, int studio) {
  iImageR R;
  iImageR G;
  iImageR B;
  ::ReadPPM(path, R, G, B);
  FromRGB(R, G, B, studio == 1);
}

void iYUV420::WritePPM(const char* path, int studio) const {
  iImageR R;
  iImageR G;
  iImageR B;
  ToRGB(R, G, B, studio == 1);
  ::WritePPM(path, R, G, B);
}

void iYUV420::ReadPGM(const char* path, int studio) {
  std::unique_ptr<iImageR> y(new iImageR());
  y->ReadPGM(path, 0);
  const long nv = y->Getnv();
  const long nh = y->Getnh();
  // Checked before anything is adopted: an odd picture leaves this image as it was.
  if (nv % 2 != 0 || nh % 2 != 0)
    ErrExit("iYUV420::ReadPGM", "Vertical and horizontal size must be devisble by two");
  if (studio == 1) {
    *y *= kStudioScale;
    *y += kStudioOffset;
  }
  std::unique_ptr<iImageR> u(new iImageR(nv / 2, nh / 2, iClear::Yes));
  std::unique_ptr<iImageR> v(new iImageR(nv / 2, nh / 2, iClear::Yes));
  AdoptPlanes(y, u, v);
}

void iYUV420::WritePGM(const char* path, int studio) const {
  if (studio != 1) {
    Y->WritePGM(path, 0);
    return;
  }
  iImageR y(*Y);
  y -= kStudioOffset;
  y *= kStudioScaleInv;
  y.WritePGM(path, 0);
}

void iYUV420::ReadYuv422(FILE* file, int progressive, int) {
  iYUV422 frame(Getnv(), Getnh(), iClear::No);
  frame.ReadYuv422(file);
  progressive ? ConvertFrom422Progressive(frame) : ConvertFrom422Interlace(frame);
}

void iYUV420::WriteYuv422(FILE* file, int progressive, int) const {
  iYUV422 frame(Getnv(), Getnh(), iClear::No);
  progressive ? frame.ConvertFrom420Progressive(*this) : frame.ConvertFrom420Interlace(*this);
  frame.WriteYuv422(file);
}

void iYUV420::ReadAbekas(const char* path, int progressive, int) {
  iYUV422 frame(Getnv(), Getnh(), iClear::No);
  frame.ReadAbekas(path);
  progressive ? ConvertFrom422Progressive(frame) : ConvertFrom422Interlace(frame);
}

void iYUV420::WriteAbekas(const char* path, int progressive, int) const {
  iYUV422 frame(Getnv(), Getnh(), iClear::No);
  progressive ? frame.ConvertFrom420Progressive(*this) : frame.ConvertFrom420Interlace(*this);
  frame.WriteAbekas(path);
}

// ==== iYUV420UC: files ====

void iYUV420UC::ReadYuvFrame(FILE* file, long nv, long nh) {
  // U and V take the chroma size of the frame; the luminance keeps its size.
  std::unique_ptr<iImageUC> y = ReadPlane(file, nv, nh);
  std::unique_ptr<iImageUC> u = ReadPlane(file, nv / 2, nh / 2);
  std::unique_ptr<iImageUC> v = ReadPlane(file, nv / 2, nh / 2);
  AdoptPlanes(y, u, v);
}

void iYUV420UC::ReadYuv(FILE* file, int) {
  ReadYuvFrame(file, Getnv(), Getnh());
}

void iYUV420UC::ReadYuv(const char* path, long frame, int studio) {
  ReadRawFrame("iYUV420UC::ReadYuv", path, frame, Getnv(), Getnh(), [&](FILE* f) { ReadYuv(f, studio); });
}

void iYUV420UC::WriteYuv(const char* path, long frame, int studio) const {
  WriteRawFrame("iYUV420UC::WriteYuv", path, frame, Getnv(), Getnh(), [&](FILE* f) { WriteYuv(f, studio); });
}

void iYUV420UC::WriteYuv(FILE* file, int) const {
  Y->WriteCharData(file);
  U->WriteCharData(file);
  V->WriteCharData(file);
}

void iYUV420UC::ReadPPM(const char* path, int studio) {
  iYUV420 real;
  real.ReadPPM(path, studio);
  FromReal(real);
}

void iYUV420UC::WritePPM(const char* path, int studio) const {
  iYUV420 real;
  ToReal(real);
  real.WritePPM(path, studio);
}

void iYUV420UC::ReadPGM(const char* path, int studio) {
  std::unique_ptr<iImageUC> y(new iImageUC());
  y->ReadPGM(path);
  const long nv = y->Getnv();
  const long nh = y->Getnh();
  if (nv % 2 != 0 || nh % 2 != 0)
    ErrExit("iYUV420UC::ReadPGM", "Vertical and horizontal size must be devisable by two");
  if (studio == 1) {
    iImageR scaled(*y);
    scaled *= kStudioScale;
    scaled += kStudioOffset;
    y->FromRealClip(scaled);
  }
  std::unique_ptr<iImageUC> u(new iImageUC(nv / 2, nh / 2, static_cast<unsigned char>(kNeutral)));
  std::unique_ptr<iImageUC> v(new iImageUC(nv / 2, nh / 2, static_cast<unsigned char>(kNeutral)));
  AdoptPlanes(y, u, v);
}

void iYUV420UC::WritePGM(const char* path, int studio) const {
  if (studio != 1) {
    Y->WritePGM(path);
    return;
  }
  iImageR y(*Y);
  y -= kStudioOffset;
  y *= kStudioScaleInv;
  y.WritePGM(path, 0);
}

void iYUV420UC::ReadYuv422(FILE* file, int progressive, int studio) {
  iYUV420 real(Getnv(), Getnh(), iClear::No);
  real.ReadYuv422(file, progressive, studio);
  FromReal(real);
}

void iYUV420UC::WriteYuv422(FILE* file, int progressive, int studio) const {
  iYUV420 real;
  ToReal(real);
  real.WriteYuv422(file, progressive, studio);
}

void iYUV420UC::ReadAbekas(const char* path, int progressive, int studio) {
  iYUV420 real(Getnv(), Getnh(), iClear::No);
  real.ReadAbekas(path, progressive, studio);
  FromReal(real);
}

void iYUV420UC::WriteAbekas(const char* path, int progressive, int studio) const {
  iYUV420 real;
  ToReal(real);
  real.WriteAbekas(path, progressive, studio);
}
