// Fuzz target: the file writer's test of names found in a destination's folder (outside
// bytes). The data is a destination name, a zero byte, then a folder entry.

#include <cstddef>
#include <cstdint>
#include <string>

#include "TemporaryOutput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t zero = bytes.find('\0');
  const std::string name = bytes.substr(0, zero);
  const std::string entry = zero == std::string::npos ? std::string() : bytes.substr(zero + 1);
  if (vt::IsTemporaryOutputOf(entry, name)) {
    // Only "<name>.XXXXXX.part" is ever taken for a temporary file of the destination.
    if (entry.size() != name.size() + 12 || entry.compare(0, name.size(), name) != 0 ||
        entry.compare(entry.size() - 5, 5, ".part") != 0)
      __builtin_trap();
  }
  return 0;
}
