/*
 * Reads and writes binary P6 files as three real planes, one per channel. ReadPPM parses the
 * header, checks the remaining file length, reads all pixel bytes into one buffer and closes the
 * file before touching the planes. WritePPM checks that the planes share one size, then converts
 * and writes one interleaved row at a time. Every failure ends in ErrExit.
 */
#include "PpmFile.h"

#include <sys/types.h>

#include <new>
#include <vector>

#include "ErrExit.h"
#include "LibUtil.h"
#include "NetpbmHeader.h"
#include "iImageR.h"

namespace {

[[noreturn]] void ReadError() {
  ErrExit("iImageUC::ReadCharData", "Read Error");
}
[[noreturn]] void WriteError() {
  ErrExit("iImageUC::WriteCharData", "Write Error");
}

/// A sample as a PPM byte: above 255 gives 255, below 0 or not a number 0, else truncated.
inline unsigned char PpmByte(RealDat x) {
  // The negated test also catches NaN, since every comparison with NaN is false; e.g. -3.2 gives
  // 0, 300 gives 255, 7.9 gives 7.
  if (!(x >= 0)) return 0;
  if (x > 255) return 255;
  return static_cast<unsigned char>(x);
}

}  // namespace

void ReadPPMheader(FILE* f, long* nv, long* nh) {
  static constexpr netpbm::HeaderKind kPpm = {"P6", "ReadPPMheader",
                                              "File is not a PPMheader with header P6 (0-255)",
                                              "Range must be within 0 .. 255 for P6"};
  netpbm::ReadHeader(f, kPpm, nv, nh);
}

void ReadPPM(const char* path, iImageR& R, iImageR& G, iImageR& B) {
  UniqueFile file(OpenFile(path, "rb"));
  if (!file) ErrExit("ReadPPM", "could not open file %s", path ? path : "");
  long nv = 0;
  long nh = 0;
  ReadPPMheader(file.get(), &nv, &nh);

  // The header check bounds the pixel count, so this product cannot overflow.
  const size_t pixels = static_cast<size_t>(nv) * static_cast<size_t>(nh);
  // Three interleaved bytes per pixel: a 4 x 2 image needs 24 bytes.
  const size_t count = pixels * 3;
  std::vector<unsigned char> bytes;
  if (count > 0) {
    netpbm::CheckRemaining(file.get(), count);
    try {
      bytes.resize(count);
    } catch (const std::bad_alloc&) {
      ErrExit("ReadPPM", "Allocation error");
    }
    // A short read, such as a truncated file, ends in ReadError.
    if (std::fread(bytes.data(), 1, count, file.get()) != count) ReadError();
  }
  // Closing here releases the file before the planes are resized.
  file.reset();

  // Everything is read before the planes change, so a bad file leaves them as they were.
  if (R.Getnv() != nv || R.Getnh() != nh) R.ResizeAndClear(nv, nh);
  if (G.Getnv() != nv || G.Getnh() != nh) G.ResizeAndClear(nv, nh);
  if (B.Getnv() != nv || B.Getnh() != nh) B.ResizeAndClear(nv, nh);
  if (pixels == 0) return;
  RealDat* r = R.Data();
  RealDat* g = G.Data();
  RealDat* b = B.Data();
  const unsigned char* p = bytes.data();
  // Pixel i's R, G, B sit at bytes 3i, 3i+1, 3i+2 of the buffer.
  for (size_t i = 0; i < pixels; ++i, p += 3) {
    r[i] = p[0];
    g[i] = p[1];
    b[i] = p[2];
  }
}

void WritePPM(const char* path, const iImageR& R, const iImageR& G, const iImageR& B) {
  constexpr const char* kWhere = "WritePPM";
  const long nv = R.Getnv();
  const long nh = R.Getnh();
  if (G.Getnv() != nv || G.Getnh() != nh || B.Getnv() != nv || B.Getnh() != nh)
    ErrExit(kWhere, "Size of R, G, B not consistent");
  if (nv < 1 || nh < 1) ErrExit(kWhere, "Size must be at least 1x1");
  UniqueFile file(OpenFile(path, "wb"));
  if (!file) ErrExit(kWhere, "could not open file %s", path ? path : "");
  // The size line gives columns before rows, in the header's nh nv order.
  if (std::fprintf(file.get(), "P6\n%ld %ld\n255\n", nh, nv) < 0) WriteError();

  const size_t width = static_cast<size_t>(nh);
  // One row buffer serves every row, so memory stays at 3 * nh bytes.
  std::vector<unsigned char> row(width * 3);
  for (long v = 0; v < nv; ++v) {
    const RealDat* r = R.Rows()[v];
    const RealDat* g = G.Rows()[v];
    const RealDat* b = B.Rows()[v];
    unsigned char* p = row.data();
    for (size_t h = 0; h < width; ++h, p += 3) {
      p[0] = PpmByte(r[h]);
      p[1] = PpmByte(g[h]);
      p[2] = PpmByte(b[h]);
    }
    if (std::fwrite(row.data(), 1, row.size(), file.get()) != row.size()) WriteError();
  }
  // A full disk may only show when the buffered bytes go out, so flushing and closing count.
  if (std::fflush(file.get()) != 0) WriteError();
  // release hands the file to fclose so UniqueFile does not close it again.
  if (std::fclose(file.release()) != 0) WriteError();
}
