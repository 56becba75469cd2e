// libFuzzer target: the resource script a module file carries (outside bytes), with its
// dialog templates, menus, accelerators, bitmaps and tool bars.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ModuleResources.h"

namespace {

size_t CountItems(const std::vector<vt::MenuTemplateItem>& items, int depth) {
  if (depth > 17) std::abort();  // nesting is bounded by the reader
  size_t n = items.size();
  for (const auto& item : items) n += CountItems(item.items, depth + 1);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vt::ModuleResources resources;
  std::string error;
  if (!vt::ParseResourceScript(std::string(reinterpret_cast<const char*>(data), size), &resources, &error)) return 0;
  // A bitmap's block holds exactly its header, colour table and rows.
  for (const auto& [id, dib] : resources.bitmaps) {
    if (dib.size() < 40) std::abort();
    const uint32_t width = dib[4] | dib[5] << 8 | dib[6] << 16;
    const uint32_t height = dib[8] | dib[9] << 8 | dib[10] << 16;
    const uint32_t bits = dib[14];
    const size_t stride = ((size_t{width} * bits + 31) / 32) * 4;
    if ((bits != 4 && bits != 8) || dib.size() != 40 + (size_t{4} << bits) + stride * height) std::abort();
  }
  for (const auto& [id, menu] : resources.menus) CountItems(menu.items, 0);
  return 0;
}
