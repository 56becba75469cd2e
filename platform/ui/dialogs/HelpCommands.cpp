#include "HelpCommands.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <vector>

#include "MessageSink.h"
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

/// The guides that may stand for a help file, its own first; empty for a file without a name.
std::vector<std::string> GuideCandidates(const std::string& helpFile) {
  std::string base = helpFile;
  if (EndsWithIgnoringCase(base, ".hlp")) base.resize(base.size() - 4);
  const size_t slash = base.find_last_of('/');
  const std::string name = slash == std::string::npos ? base : base.substr(slash + 1);
  if (name.empty()) return {};
  std::vector<std::string> guides = {base + ".html"};
  // A language's tag: the guide in the program's own language stands in for it.
  if (name.size() > 3) {
    const std::string tag = name.substr(name.size() - 3);
    bool capitals = true;
    for (char c : tag) capitals = capitals && std::isupper(static_cast<unsigned char>(c));
    if (capitals) guides.push_back(base.substr(0, base.size() - 3) + ".html");
  }
  return guides;
}

void SayGuideNotShown(HWND window, const std::string& text) {
  MessageBoxA(window, text.c_str(), "Help", MB_OK | MB_ICONERROR);
}

}  // namespace

namespace vtui {

std::string HelpGuidePath(const std::string& helpFile) {
  for (const std::string& guide : GuideCandidates(helpFile))
    if (IsFile(guide)) return guide;
  return {};
}

}  // namespace vtui

BOOL WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR) {
  if (command == HELP_QUIT) return TRUE;  // the browser's window is the user's to close
  if (command != HELP_FINDER && command != HELP_CONTENTS && command != HELP_CONTEXT) return FALSE;
  const std::string file = helpFile ? helpFile : "";
  const std::string guide = vtui::HelpGuidePath(file);
  if (guide.empty()) {
    // The program's own guide is the one every language falls back to.
    const std::vector<std::string> guides = GuideCandidates(file);
    SayGuideNotShown(window, guides.empty() ? "The help guide could not be shown: no help file is named."
                                            : "The help guide could not be shown: there is no file " +
                                                  guides.back() + ".");
    return FALSE;
  }
  const auto say = [window, guide](const std::string& reason) {
    SayGuideNotShown(window, "The help guide " + guide + " could not be shown: " + reason +
                                 ". Open it in a browser yourself.");
  };
  return vtui::OpenWithDesktopOrSay(guide, say) ? TRUE : FALSE;
}
