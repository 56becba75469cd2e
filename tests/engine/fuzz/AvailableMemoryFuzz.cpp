// The texts of /proc/meminfo, /proc/self/cgroup and a cgroup's limit, usage and memory.stat as
// any bytes: the data is split at its first four zero bytes into the five texts.

#include <cstddef>
#include <cstdint>
#include <string>

#include "AvailableMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string texts[5];
  size_t part = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && part < 4) {
      ++part;
    } else {
      texts[part] += static_cast<char>(data[i]);
    }
  }
  volatile uint64_t bytes = 0;
  uint64_t value = 0;
  if (AvailableMemory::ParseMemAvailable(texts[0], value)) bytes = value;
  std::string path;
  for (const char* controller : {"", "memory"}) {
    if (AvailableMemory::ParseCgroupPath(texts[1], controller, path)) bytes = path.size();
  }
  for (const char* inactive : {"inactive_file", "total_inactive_file"})
    bytes = AvailableMemory::CgroupRoom(texts[2], texts[3], texts[4], inactive);
  (void)bytes;
  return 0;
}
