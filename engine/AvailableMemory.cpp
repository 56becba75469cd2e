#include "AvailableMemory.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace {

// Files of a few kilobytes at most; anything longer is not what we look for.
constexpr std::streamsize kMaxFileBytes = 1 << 16;

std::string ReadSmallFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();
  std::string text(static_cast<size_t>(kMaxFileBytes), '\0');
  in.read(&text[0], kMaxFileBytes);
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

/// Decimal digits at text[pos...] into value; false without digits or beyond 64 bits.
bool ParseDigits(const std::string& text, size_t& pos, uint64_t& value) {
  const size_t start = pos;
  value = 0;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    const uint64_t digit = static_cast<uint64_t>(text[pos] - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
    ++pos;
  }
  return pos > start;
}

void SkipBlanks(const std::string& text, size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
}

}  // namespace

bool AvailableMemory::ParseMemAvailable(const std::string& meminfo, uint64_t& bytes) {
  static const std::string kKey = "MemAvailable:";
  size_t line = 0;
  while (line < meminfo.size()) {
    const size_t end = std::min(meminfo.find('\n', line), meminfo.size());
    if (meminfo.compare(line, kKey.size(), kKey) == 0 && end - line >= kKey.size()) {
      size_t pos = line + kKey.size();
      SkipBlanks(meminfo, pos);
      uint64_t kb = 0;
      if (!ParseDigits(meminfo, pos, kb) || pos > end) return false;
      SkipBlanks(meminfo, pos);
      if (meminfo.compare(pos, 2, "kB") != 0 || kb > UINT64_MAX / 1024) return false;
      bytes = kb * 1024;
      return true;
    }
    line = end + 1;
  }
  return false;
}

bool AvailableMemory::ParseCgroupBytes(const std::string& text, uint64_t& bytes) {
  size_t pos = 0;
  uint64_t value = 0;
  if (!ParseDigits(text, pos, value)) return false;
  if (pos < text.size() && text[pos] != '\n') return false;
  bytes = value;
  return true;
}

AvailableMemory AvailableMemory::FromTexts(const std::string& meminfo, const std::string& cgroupMax,
                                           const std::string& cgroupCurrent) {
  AvailableMemory m;
  uint64_t bytes = 0;
  if (ParseMemAvailable(meminfo, bytes)) m.m_bytes = bytes;
  uint64_t limit = 0;
  if (ParseCgroupBytes(cgroupMax, limit)) {
    uint64_t used = 0;
    if (!ParseCgroupBytes(cgroupCurrent, used)) used = 0;
    m.m_bytes = std::min(m.m_bytes, limit > used ? limit - used : 0);
  }
  return m;
}

AvailableMemory AvailableMemory::FromSystem() {
  return FromTexts(ReadSmallFile("/proc/meminfo"), ReadSmallFile("/sys/fs/cgroup/memory.max"),
                   ReadSmallFile("/sys/fs/cgroup/memory.current"));
}
