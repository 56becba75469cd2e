#pragma once
// Help files: the program names a WinHelp file ("<program>.HLP", a language's
// "<program>GER.HLP"); the layer shows the HTML guide beside it with the desktop's browser.

#include <string>

#include "WinTypes.h"

// WinHelp commands.
constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_FINDER = 0x000B;

namespace vtui {

/// The HTML guide that stands for a help file: "<folder>/<name>.HLP" is shown as
/// "<folder>/<name>.html"; a language's file ("<name>GER.HLP", three capitals before the
/// extension) without a guide of its own falls back to the guide without them. Empty when no
/// guide exists.
std::string HelpGuidePath(const std::string& helpFile);

}  // namespace vtui

/// HELP_FINDER, HELP_CONTENTS (HELP_INDEX) and HELP_CONTEXT open the file's guide with the
/// desktop's browser (ShellExecute "open"); HELP_QUIT has nothing to close. FALSE when there
/// is no guide or it cannot be opened. As the system's help program says when it cannot show
/// a file, a box says that the guide could not be shown, its path and why; also when the
/// desktop's handler, once started, ends with a failure (the box comes then).
BOOL WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data);
inline BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data) {
  return WinHelpA(window, helpFile, command, data);
}
