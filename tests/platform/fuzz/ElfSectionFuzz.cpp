// libFuzzer target: finding the resource section in a module file (outside bytes).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ElfSection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vt::ByteReader read = [&](uint64_t offset, size_t count, void* out) {
    if (offset > size || count > size - offset) return false;
    std::memcpy(out, data + offset, count);
    return true;
  };
  std::string section;
  vt::ReadElfSection(read, size, ".vt_resources", &section);
  return 0;
}
