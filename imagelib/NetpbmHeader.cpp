#include "NetpbmHeader.h"

#include <sys/types.h>

#include <cstdlib>
#include <string>

#include "ErrExit.h"

namespace {

/// Characters kept of one header line; the rest of a longer line is read and dropped, so a
/// long comment is never split into a fake size line and a line cannot take unbounded memory.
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

/// Leading decimal number of text, as atol reads it; out-of-range values saturate (strtol)
/// instead of being undefined, and then fail the range checks.
long ParseLong(const std::string& text) {
  return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

namespace netpbm {

void ReadHeader(FILE* f, const HeaderKind& kind, long* nv, long* nh) {
  const char* const where = kind.m_where;
  std::string line;
  if (!f || !ReadHeaderLine(f, line) || line.compare(0, 2, kind.m_magic) != 0)
    ErrExit(where, "%s", kind.m_badMagic);

  // At end of file the line stays empty and fails as a missing size.
  while (ReadHeaderLine(f, line) && !line.empty() && line[0] == '#') {
  }

  size_t pos = 0;
  std::string token;
  if (!NextToken(line, pos, token)) ErrExit(where, "Could not read nh");
  const long newNh = ParseLong(token);
  if (!NextToken(line, pos, token)) ErrExit(where, "Could not read nv");
  const long newNv = ParseLong(token);
  // The sizes decide how much is allocated and read, so they are checked before use.
  if (newNh < 0 || newNv < 0 || newNh > kMaxSide || newNv > kMaxSide || newNh * newNv > kMaxPixels)
    ErrExit(where, "Image size out of range: nh = %ld, nv = %ld", newNh, newNv);

  ReadHeaderLine(f, line);
  const long maxval = ParseLong(line);
  if (maxval < 0 || maxval > 255) ErrExit(where, "%s", kind.m_badRange);

  *nv = newNv;
  *nh = newNh;
}

void CheckRemaining(FILE* f, size_t count) {
  const off_t here = ftello(f);
  if (here < 0 || fseeko(f, 0, SEEK_END) != 0) return;  // not seekable: the read tells
  const off_t end = ftello(f);
  if (fseeko(f, here, SEEK_SET) != 0) ErrExit("iImageUC::ReadCharData", "Read Error");
  if (end < here || static_cast<unsigned long long>(end - here) < count)
    ErrExit("iImageUC::ReadCharData", "Read Error");
}

}  // namespace netpbm
