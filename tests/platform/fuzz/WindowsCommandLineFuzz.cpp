// A command line of any bytes split by the Windows rules (WinExec's and ShellExecute's
// parameters): the words never hold more bytes than the line, and quoting the arguments
// again as the runtime expects gives the same words back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CommandLine.h"

namespace {

/// An argument quoted so the runtime's rules read it back unchanged.
std::string Quote(const std::string& word) {
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    if (c == '"') {
      out.append(slashes * 2 + 1, '\\');
    } else {
      out.append(slashes, '\\');
    }
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, '\\');
  return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> words = vtui::SplitCommandLine(line);
  size_t total = 0;
  for (const std::string& w : words) total += w.size();
  if (total > line.size() || words.size() > line.size()) __builtin_trap();
  // The program's name comes back when it holds no quote and is not empty.
  if (words.empty() || words[0].empty() || words[0].find('"') != std::string::npos) return 0;
  std::string again = "\"" + words[0] + "\"";
  for (size_t i = 1; i < words.size(); ++i) again += " " + Quote(words[i]);
  if (vtui::SplitCommandLine(again) != words) __builtin_trap();
  return 0;
}
