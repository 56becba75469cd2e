// A drop of files named by any bytes (another program's drag puts them there): every path
// reads back whole through DragQueryFile, and a copy into a buffer of any size stays inside
// it, zero-terminated, as a prefix of the path.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DropFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes size the copy buffer; NUL bytes part the paths.
  const UINT bufferSize = static_cast<UINT>(data[0]) | static_cast<UINT>(data[1]) << 8;
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  std::vector<std::string> files;
  size_t start = 0;
  for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
    files.push_back(text.substr(start, end - start));
  files.push_back(text.substr(start));
  const HDROP drop = vtui::MakeDrop(files, POINT{1, 2});
  if (DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0) != files.size()) abort();
  std::vector<char> buffer(static_cast<size_t>(bufferSize) + 1, '\x7f');
  for (UINT i = 0; i <= files.size(); ++i) {
    const UINT length = DragQueryFile(drop, i, nullptr, 0);
    if (i == files.size()) {
      if (length != 0 || DragQueryFile(drop, i, buffer.data(), bufferSize) != 0) abort();
      continue;
    }
    if (length != files[i].size()) abort();
    std::string whole(length, '\0');
    if (DragQueryFile(drop, i, whole.data(), length + 1) != length || whole != files[i]) abort();
    const UINT copied = DragQueryFile(drop, i, buffer.data(), bufferSize);
    if (bufferSize == 0) {
      if (copied != 0) abort();
      continue;
    }
    if (copied >= bufferSize || buffer[copied] != '\0' || buffer[bufferSize] != '\x7f') abort();
    if (std::memcmp(buffer.data(), files[i].data(), copied) != 0) abort();
  }
  DragFinish(drop);
  if (DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0) != 0) abort();
  return 0;
}
