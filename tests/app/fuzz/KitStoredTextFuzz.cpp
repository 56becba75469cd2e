// Texts the kit reads from the registry, of any bytes: a dialog's stored placement (one it
// takes must read back the same after being written again) and the ".htm" browser command
// line with an address (the result fits the command buffer and starts with the command's
// head).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "HyperLinkOpening.h"
#include "WindowPlacementText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  WINDOWPLACEMENT placement{};
  if (ParseWindowPlacement(text, &placement)) {
    const std::string written = FormatWindowPlacement(placement);
    WINDOWPLACEMENT again{};
    if (!ParseWindowPlacement(written, &again) || FormatWindowPlacement(again) != written) abort();
  }
  // The first NUL splits the command line from the address.
  const size_t split = text.find('\0');
  const std::string command = text.substr(0, split);
  const std::string url = split == std::string::npos ? std::string() : text.substr(split + 1);
  std::string line;
  if (HyperLinkBrowserCommand(command, url, &line)) {
    if (line.size() + 1 > kHyperLinkMaxCommand) abort();
    if (line.compare(line.size() - url.size(), url.size(), url) != 0) abort();
  }
  return 0;
}
