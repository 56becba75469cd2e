#include "HelpCommands.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdint>

#include "ShellCommands.h"

namespace {

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) !=
        std::tolower(static_cast<unsigned char>(end[i])))
      return false;
  }
  return true;
}

}  // namespace

namespace vtui {

std::string HelpGuidePath(const std::string& helpFile) {
  std::string base = helpFile;
  if (EndsWithIgnoringCase(base, ".hlp")) base.resize(base.size() - 4);
  const size_t slash = base.find_last_of('/');
  const std::string name = slash == std::string::npos ? base : base.substr(slash + 1);
  if (name.empty()) return {};
  if (IsFile(base + ".html")) return base + ".html";
  // A language's tag: the guide in the program's own language stands in for it.
  if (name.size() > 3) {
    const std::string tag = name.substr(name.size() - 3);
    bool capitals = true;
    for (char c : tag) capitals = capitals && std::isupper(static_cast<unsigned char>(c));
    const std::string plain = base.substr(0, base.size() - 3);
    if (capitals && IsFile(plain + ".html")) return plain + ".html";
  }
  return {};
}

}  // namespace vtui

BOOL WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR) {
  if (command == HELP_QUIT) return TRUE;  // the browser's window is the user's to close
  if (command != HELP_FINDER && command != HELP_CONTENTS && command != HELP_CONTEXT) return FALSE;
  const std::string guide = vtui::HelpGuidePath(helpFile ? helpFile : "");
  if (guide.empty()) return FALSE;
  const auto result = reinterpret_cast<intptr_t>(ShellExecuteA(window, "open", guide.c_str(), nullptr, nullptr, 1));
  return result > 32 ? TRUE : FALSE;
}
