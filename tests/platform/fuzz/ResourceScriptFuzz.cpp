// libFuzzer target: the resource script a module file carries (outside bytes).

#include <cstddef>
#include <cstdint>
#include <string>

#include "ModuleResources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vt::ModuleResources resources;
  std::string error;
  vt::ParseResourceScript(std::string(reinterpret_cast<const char*>(data), size), &resources, &error);
  return 0;
}
