#include "PpmFile.h"

#include <sys/types.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "ErrExit.h"
#include "LibUtil.h"
#include "iImageR.h"

namespace {

/// Characters kept of one header line; the rest of a longer line is read and dropped, so a
/// long comment is never split into a fake size line.
constexpr size_t kMaxKeptLine = 4096;

/// Reads one text line without its line feed, keeping at most kMaxKeptLine characters;
/// false at end of file before any character.
bool ReadHeaderLine(FILE* f, std::string& line) {
  line.clear();
  int c = std::getc(f);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    if (line.size() < kMaxKeptLine) line.push_back(static_cast<char>(c));
    c = std::getc(f);
  }
  return true;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

/// Next blank-separated token of line from pos on; false when there is none.
bool NextToken(const std::string& line, size_t& pos, std::string& token) {
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  if (pos >= line.size()) return false;
  const size_t start = pos;
  while (pos < line.size() && !IsBlank(line[pos])) ++pos;
  token.assign(line, start, pos - start);
  return true;
}

/// Leading decimal number of text; out-of-range values saturate and then fail the checks.
long ParseLong(const std::string& text) {
  return std::strtol(text.c_str(), nullptr, 10);
}

[[noreturn]] void ReadError() {
  ErrExit("iImageUC::ReadCharData", "Read Error");
}
[[noreturn]] void WriteError() {
  ErrExit("iImageUC::WriteCharData", "Write Error");
}

/// Fails as a short read when a seekable f holds fewer than count bytes after its position,
/// so that a truncated file is refused before its pixel buffer is allocated.
void CheckRemaining(FILE* f, size_t count) {
  const off_t here = ftello(f);
  if (here < 0 || fseeko(f, 0, SEEK_END) != 0) return;  // not seekable: the read tells
  const off_t end = ftello(f);
  if (fseeko(f, here, SEEK_SET) != 0) ReadError();
  if (end < here || static_cast<unsigned long long>(end - here) < count) ReadError();
}

/// A sample as a PPM byte: above 255 gives 255, below 0 or not a number 0, else truncated.
inline unsigned char PpmByte(RealDat x) {
  if (!(x >= 0)) return 0;
  if (x > 255) return 255;
  return static_cast<unsigned char>(x);
}

}  // namespace

void ReadPPMheader(FILE* f, long* nv, long* nh) {
  constexpr const char* kWhere = "ReadPPMheader";
  std::string line;
  if (!f || !ReadHeaderLine(f, line) || line.compare(0, 2, "P6") != 0)
    ErrExit(kWhere, "File is not a PPMheader with header P6 (0-255)");

  // At end of file the line stays empty and fails as a missing size.
  while (ReadHeaderLine(f, line) && !line.empty() && line[0] == '#') {
  }

  size_t pos = 0;
  std::string token;
  if (!NextToken(line, pos, token)) ErrExit(kWhere, "Could not read nh");
  const long newNh = ParseLong(token);
  if (!NextToken(line, pos, token)) ErrExit(kWhere, "Could not read nv");
  const long newNv = ParseLong(token);
  // The sizes decide how much is allocated and read, so they are checked before use.
  if (newNh < 0 || newNv < 0 || newNh > ppm::kMaxSide || newNv > ppm::kMaxSide ||
      newNh * newNv > ppm::kMaxPixels)
    ErrExit(kWhere, "Image size out of range: nh = %ld, nv = %ld", newNh, newNv);

  ReadHeaderLine(f, line);
  const long maxval = ParseLong(line);
  if (maxval < 0 || maxval > 255) ErrExit(kWhere, "Range must be within 0 .. 255 for P6");

  *nv = newNv;
  *nh = newNh;
}

void ReadPPM(const char* path, iImageR& R, iImageR& G, iImageR& B) {
  UniqueFile file(OpenFile(path, "rb"));
  if (!file) ErrExit("ReadPPM", "could not open file %s", path ? path : "");
  long nv = 0;
  long nh = 0;
  ReadPPMheader(file.get(), &nv, &nh);

  // The header check bounds the pixel count, so this product cannot overflow.
  const size_t pixels = static_cast<size_t>(nv) * static_cast<size_t>(nh);
  const size_t count = pixels * 3;
  std::vector<unsigned char> bytes;
  if (count > 0) {
    CheckRemaining(file.get(), count);
    try {
      bytes.resize(count);
    } catch (const std::bad_alloc&) {
      ErrExit("ReadPPM", "Allocation error");
    }
    if (std::fread(bytes.data(), 1, count, file.get()) != count) ReadError();
  }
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
  if (std::fprintf(file.get(), "P6\n%ld %ld\n255\n", nh, nv) < 0) WriteError();

  const size_t width = static_cast<size_t>(nh);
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
  if (std::fclose(file.release()) != 0) WriteError();
}
