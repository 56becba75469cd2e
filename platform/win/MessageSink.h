#pragma once
// Where the texts go that the original program showed in message boxes. Without a window
// system every text goes to standard error, prefixed with the program's name; a window
// kit may install a sink of its own.

#include <string>

#include "WinTypes.h"

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONSTOP = MB_ICONERROR;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

/// Shows text (and caption, when given) through the current sink; answers IDOK, or the
/// sink's answer. The window is ignored.
int MessageBoxA(HWND window, LPCSTR text, LPCSTR caption, UINT type);

namespace vt {

/// A sink receives every message: its text, caption (may be empty) and box type, and
/// answers as a box would (IDOK, IDYES, ...).
using MessageSinkFunction = int (*)(const std::string& text, const std::string& caption, UINT type);

/// Installs a sink (null restores standard error); answers the previous one.
MessageSinkFunction SetMessageSink(MessageSinkFunction sink);

/// The program's name as the prefix of messages on standard error.
std::string ProgramName();

/// Shows a text through the current sink as an error.
void ShowMessage(const std::string& text, UINT type = MB_ICONERROR);

}  // namespace vt
