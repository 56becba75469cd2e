#pragma once
// Opening addresses and files with the desktop's handler (ShellExecute) and starting programs
// from a command line (WinExec). Both start their program through an argument vector: no
// shell ever reads the text.

#include <functional>
#include <string>

#include "WinTypes.h"

// Win32 results of ShellExecute (32 or less: failure) and WinExec.
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_NOASSOC = 31;

/// Opens file (an address such as "https://..." or "mailto:...", or a file or folder) with
/// the desktop's handler (xdg-open) for the verb "open" or null; with parameters, file is a
/// program started with them. Above 32 on success (42); SE_ERR_FNF for a missing file,
/// SE_ERR_NOASSOC when no handler can be started, SE_ERR_NOASSOC for other verbs.
HINSTANCE ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int showCommand);
inline HINSTANCE ShellExecute(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                              int showCommand) {
  return ShellExecuteA(window, operation, file, parameters, directory, showCommand);
}
/// Starts the program of a command line split by the Windows rules (CommandLine.h). Above 31
/// on success; SE_ERR_FNF when the program is not found, ERROR_BAD_FORMAT when it cannot run,
/// 0 for an empty line or another failure.
UINT WinExec(LPCSTR commandLine, UINT showCommand);

namespace vtui {

/// ShellExecute's "open" of target (no parameters) for the layer's callers that say why it
/// failed: the same result, with reason set on failure ("xdg-open could not be started (No
/// such file or directory)"). The desktop's handler may still fail once started (no browser set
/// up): when it ends with a status other than 0, failedLater runs with the reason on a thread of
/// its own. A browser it has handed the file to and that fails on its own is beyond its sight.
int OpenWithDesktop(const std::string& target, const std::string& directory, std::string* reason,
                    const std::function<void(const std::string& reason)>& failedLater);

/// OpenWithDesktop for a window's command: true when the desktop's handler started. When the
/// open fails, at once or once the handler has ended, say runs on the window thread with the
/// reason.
bool OpenWithDesktopOrSay(const std::string& target, const std::function<void(const std::string& reason)>& say);

}  // namespace vtui
