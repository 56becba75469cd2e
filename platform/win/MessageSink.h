#pragma once
// Where the texts go that the original program showed in message boxes. A window layer may
// show them as windows; otherwise every text goes to standard error, prefixed with the
// program's name, unless a sink of its own is installed.

#include <string>

#include "WinTypes.h"

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONSTOP = MB_ICONERROR;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

/// Shows text (and caption, when given): as a window when a window layer shows boxes, else
/// through the current sink. The box's answer; the standard error's is the default button's.
int MessageBoxA(HWND window, LPCSTR text, LPCSTR caption, UINT type);

namespace vt {

/// A sink receives every message: its text, caption (may be empty) and box type, and
/// answers as a box would (IDOK, IDYES, ...).
using MessageSinkFunction = int (*)(const std::string& text, const std::string& caption, UINT type);

/// Installs a sink (null restores standard error); answers the previous one.
MessageSinkFunction SetMessageSink(MessageSinkFunction sink);

/// A window layer's boxes: asked first with the owner window; 0 leaves the text to the sink.
using MessageBoxWindowFunction = int (*)(HWND window, const std::string& text, const std::string& caption,
                                         UINT type);
/// Installs the window layer's boxes (null: none); answers the previous function.
MessageBoxWindowFunction SetMessageBoxWindow(MessageBoxWindowFunction boxes);

/// The result of a box's default button (MB_DEFBUTTON1..3 of its buttons): IDOK for MB_OK,
/// IDYES for MB_YESNO ...
int DefaultButtonResult(UINT type);

/// The program's name as the prefix of messages on standard error.
std::string ProgramName();

/// Shows a text through the current sink as an error.
void ShowMessage(const std::string& text, UINT type = MB_ICONERROR);

}  // namespace vt
