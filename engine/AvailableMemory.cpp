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

bool AvailableMemory::ParseCgroupPath(const std::string& text, const std::string& controller,
                                      std::string& path) {
  size_t line = 0;
  while (line < text.size()) {
    const size_t end = std::min(text.find('\n', line), text.size());
    const size_t first = text.find(':', line);
    const size_t second = first < end ? text.find(':', first + 1) : std::string::npos;
    if (second < end) {
      const std::string id = text.substr(line, first - line);
      const std::string controllers = text.substr(first + 1, second - first - 1);
      bool match = false;
      if (controller.empty()) {
        match = id == "0" && controllers.empty();
      } else {
        // "cpu,cpuacct:" names several controllers of one hierarchy.
        for (size_t from = 0; !match && from <= controllers.size();) {
          const size_t comma = std::min(controllers.find(',', from), controllers.size());
          match =
              controllers.compare(from, comma - from, controller) == 0 && comma - from == controller.size();
          from = comma + 1;
        }
      }
      if (match) {
        path = text.substr(second + 1, end - second - 1);
        if (path.empty() || path[0] != '/') return false;
        for (size_t from = 1; from <= path.size();) {
          const size_t slash = std::min(path.find('/', from), path.size());
          if (path.compare(from, slash - from, "..") == 0 && slash - from == 2) return false;
          from = slash + 1;
        }
        return true;
      }
    }
    line = end + 1;
  }
  return false;
}

bool AvailableMemory::ParseStatBytes(const std::string& stat, const std::string& key, uint64_t& bytes) {
  size_t line = 0;
  while (line < stat.size()) {
    const size_t end = std::min(stat.find('\n', line), stat.size());
    if (stat.compare(line, key.size(), key) == 0 && line + key.size() < end &&
        stat[line + key.size()] == ' ') {
      size_t pos = line + key.size() + 1;
      uint64_t value = 0;
      if (!ParseDigits(stat, pos, value) || pos != end) return false;
      bytes = value;
      return true;
    }
    line = end + 1;
  }
  return false;
}

uint64_t AvailableMemory::CgroupRoom(const std::string& limit, const std::string& usage,
                                     const std::string& stat, const std::string& inactiveKey) {
  uint64_t bytes = 0;
  if (!ParseCgroupBytes(limit, bytes)) return UINT64_MAX;
  uint64_t used = 0;
  if (!ParseCgroupBytes(usage, used)) used = 0;
  // The files a job read stay cached and charged to its cgroup until the limit reclaims them.
  uint64_t inactive = 0;
  if (ParseStatBytes(stat, inactiveKey, inactive)) used -= std::min(inactive, used);
  return bytes > used ? bytes - used : 0;
}

namespace {

/// The names of one cgroup version's files.
struct CgroupFiles {
  const char* limit;
  const char* usage;
  const char* inactive;  ///< memory.stat's inactive file cache of the cgroup and those below it
};
constexpr CgroupFiles kCgroupV2 = {"memory.max", "memory.current", "inactive_file"};
constexpr CgroupFiles kCgroupV1 = {"memory.limit_in_bytes", "memory.usage_in_bytes", "total_inactive_file"};

/// The smallest room on the way from the cgroup path below the mount at base up to the mount
/// itself: a limit on any level above the process holds for it too. Inside a container the
/// mount may be the process's own cgroup, which the path then does not lead to; the mount's
/// own files still count.
uint64_t SmallestRoom(const std::string& base, std::string path, const CgroupFiles& files) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  uint64_t room = UINT64_MAX;
  for (;;) {
    const std::string dir = base + path + "/";
    room = std::min(
        room, AvailableMemory::CgroupRoom(ReadSmallFile((dir + files.limit).c_str()),
                                          ReadSmallFile((dir + files.usage).c_str()),
                                          ReadSmallFile((dir + "memory.stat").c_str()), files.inactive));
    if (path.empty()) return room;
    path.erase(path.find_last_of('/'));
  }
}

}  // namespace

AvailableMemory AvailableMemory::FromFiles(const std::string& procRoot, const std::string& cgroupRoot) {
  AvailableMemory m;
  uint64_t bytes = 0;
  if (ParseMemAvailable(ReadSmallFile((procRoot + "/meminfo").c_str()), bytes)) m.m_bytes = bytes;
  const std::string own = ReadSmallFile((procRoot + "/self/cgroup").c_str());
  // Without a line of its own the process is taken to be in the mount's cgroup.
  std::string path;
  if (!ParseCgroupPath(own, std::string(), path)) path = "/";
  for (const char* mount : {"", "/unified"})
    m.m_bytes = std::min(m.m_bytes, SmallestRoom(cgroupRoot + mount, path, kCgroupV2));
  if (!ParseCgroupPath(own, "memory", path)) path = "/";
  m.m_bytes = std::min(m.m_bytes, SmallestRoom(cgroupRoot + "/memory", path, kCgroupV1));
  return m;
}

AvailableMemory AvailableMemory::FromSystem() {
  return FromFiles("/proc", "/sys/fs/cgroup");
}
