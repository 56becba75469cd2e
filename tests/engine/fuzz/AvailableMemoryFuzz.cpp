// The texts of /proc/meminfo and the cgroup's memory.max and memory.current as any bytes: the
// data is split at the first two zero bytes into the three texts.

#include <cstddef>
#include <cstdint>
#include <string>

#include "AvailableMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string texts[3];
  size_t part = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && part < 2) {
      ++part;
    } else {
      texts[part] += static_cast<char>(data[i]);
    }
  }
  const AvailableMemory m = AvailableMemory::FromTexts(texts[0], texts[1], texts[2]);
  volatile uint64_t bytes = m.Bytes();
  (void)bytes;
  return 0;
}
