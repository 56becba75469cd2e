#pragma once
// How much memory this process may still take: the system's MemAvailable, lowered to what a
// cgroup limit (cgroup v2 memory.max less memory.current) leaves, when one is set.

#include <cstdint>
#include <string>

class AvailableMemory {
public:
  /// Reads the system's figures now.
  static AvailableMemory FromSystem();
  /// The figures given as the texts of /proc/meminfo, memory.max and memory.current (an empty
  /// text: that file could not be read).
  static AvailableMemory FromTexts(const std::string& meminfo, const std::string& cgroupMax,
                                   const std::string& cgroupCurrent);

  /// Bytes available; UINT64_MAX when no figure could be read (nothing is then refused).
  uint64_t Bytes() const { return m_bytes; }

  /// MemAvailable of a /proc/meminfo text in bytes; false when the line is missing or damaged.
  static bool ParseMemAvailable(const std::string& meminfo, uint64_t& bytes);
  /// A cgroup v2 byte count ("123\n"); false for "max", an empty or damaged text.
  static bool ParseCgroupBytes(const std::string& text, uint64_t& bytes);

private:
  uint64_t m_bytes = UINT64_MAX;
};
