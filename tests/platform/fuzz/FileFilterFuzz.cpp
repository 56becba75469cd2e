// A file dialog's filter text of any bytes (from a string resource): every filter has a
// description and at least one pattern, and no part holds a separator.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FileFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const vtui::FileFilter& f : vtui::ParseFileFilter(text)) {
    if (f.description.empty() || f.description.find('|') != std::string::npos) __builtin_trap();
    if (f.patterns.empty()) __builtin_trap();
    for (const std::string& p : f.patterns)
      if (p.empty() || p.find_first_of("|;") != std::string::npos) __builtin_trap();
  }
  return 0;
}
