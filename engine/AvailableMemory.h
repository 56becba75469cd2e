#pragma once
// How much memory this process may still take: the system's MemAvailable, lowered to the
// smallest room that a memory limit leaves on the path of the process's own cgroup (a job of
// a scheduler, a service or container with a limit), in cgroup v2 and in v1's memory
// controller alike.

#include <cstdint>
#include <string>

class AvailableMemory {
public:
  /// Reads the system's figures now.
  static AvailableMemory FromSystem();
  /// The figures of a system whose /proc is at procRoot and whose cgroup file systems are
  /// mounted at cgroupRoot (v2 there or in its "unified", v1's memory controller in its
  /// "memory"); a file that cannot be read counts as no limit.
  static AvailableMemory FromFiles(const std::string& procRoot, const std::string& cgroupRoot);

  /// Bytes available; UINT64_MAX when no figure could be read (nothing is then refused).
  uint64_t Bytes() const { return m_bytes; }

  /// MemAvailable of a /proc/meminfo text in bytes; false when the line is missing or damaged.
  static bool ParseMemAvailable(const std::string& meminfo, uint64_t& bytes);
  /// A cgroup byte count ("123\n"); false for "max", an empty or damaged text.
  static bool ParseCgroupBytes(const std::string& text, uint64_t& bytes);
  /// The cgroup of a /proc/self/cgroup text ("id:controllers:/path" lines) in the hierarchy
  /// of controller, or with an empty controller in the v2 hierarchy ("0::/path"); false when
  /// no such line is there or its path is not a plain absolute one (".." would lead out of
  /// the mount).
  static bool ParseCgroupPath(const std::string& text, const std::string& controller, std::string& path);
  /// The value of the line "key N" of a memory.stat text; false when it is missing or damaged.
  static bool ParseStatBytes(const std::string& stat, const std::string& key, uint64_t& bytes);
  /// The room a cgroup's limit leaves, given the texts of its limit, its usage and its
  /// memory.stat: the limit less the usage, where inactive file cache (key inactiveKey of the
  /// stat) counts as free, since the kernel reclaims it before it kills; UINT64_MAX without
  /// a limit.
  static uint64_t CgroupRoom(const std::string& limit, const std::string& usage, const std::string& stat,
                             const std::string& inactiveKey);

private:
  uint64_t m_bytes = UINT64_MAX;
};
