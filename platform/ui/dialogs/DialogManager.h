#pragma once
// The Win32 dialog manager: dialog windows built from DIALOG templates (a module's or one in
// memory), their dialog procedure, the modal loop of DialogBoxParam and the calls on a
// dialog's controls by id.

#include <string>

#include "ControlMessages.h"
#include "MessageSink.h"
#include "ModuleResources.h"
#include "WindowMessages.h"

class CWnd;

/// A dialog procedure: TRUE when it handled the message (WM_INITDIALOG: TRUE to let the
/// dialog set the focus).
using DLGPROC = INT_PTR (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// The in-memory template of CreateDialogIndirectParam and DialogBoxIndirectParam.
using LPCDLGTEMPLATE = const vt::DialogTemplate*;

// Dialog styles of a template.
constexpr DWORD DS_ABSALIGN = 0x0001;
constexpr DWORD DS_SYSMODAL = 0x0002;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_NOIDLEMSG = 0x0100;
constexpr DWORD DS_SETFOREGROUND = 0x0200;
constexpr DWORD DS_3DLOOK = 0x0004;
constexpr DWORD DS_FIXEDSYS = 0x0008;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD DS_CENTERMOUSE = 0x1000;
constexpr DWORD DS_CONTEXTHELP = 0x2000;
constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

// Box and dialog results beyond IDOK, IDCANCEL, IDYES and IDNO.
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;

// Messages of the dialog manager.
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
/// DM_GETDEFID's answer carries this in the high word.
constexpr WORD DC_HASDEFID = 0x534B;


/// A modeless dialog of template id in module (null: the program), owned by parent (or the
/// child of parent for a WS_CHILD template); WM_INITDIALOG gets initParam. Null when the
/// template is missing or the procedure refused.
HWND CreateDialogParamA(HINSTANCE module, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam);
/// The same from a template in memory.
HWND CreateDialogIndirectParamA(HINSTANCE module, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM initParam);
/// A modal dialog: the owner is disabled while its loop runs; EndDialog's value, or -1 when
/// the template is missing.
INT_PTR DialogBoxParamA(HINSTANCE module, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam);
INT_PTR DialogBoxIndirectParamA(HINSTANCE module, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM initParam);
inline HWND CreateDialogParam(HINSTANCE module, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam) {
  return CreateDialogParamA(module, templateName, parent, proc, initParam);
}
inline HWND CreateDialogIndirectParam(HINSTANCE module, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC proc,
                                      LPARAM initParam) {
  return CreateDialogIndirectParamA(module, dialogTemplate, parent, proc, initParam);
}
inline HWND CreateDialog(HINSTANCE module, LPCSTR templateName, HWND parent, DLGPROC proc) {
  return CreateDialogParamA(module, templateName, parent, proc, 0);
}
inline INT_PTR DialogBoxParam(HINSTANCE module, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam) {
  return DialogBoxParamA(module, templateName, parent, proc, initParam);
}
inline INT_PTR DialogBoxIndirectParam(HINSTANCE module, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC proc,
                                      LPARAM initParam) {
  return DialogBoxIndirectParamA(module, dialogTemplate, parent, proc, initParam);
}
inline INT_PTR DialogBox(HINSTANCE module, LPCSTR templateName, HWND parent, DLGPROC proc) {
  return DialogBoxParamA(module, templateName, parent, proc, 0);
}

/// Ends a modal dialog's loop with result (the dialog is hidden; DialogBoxParam destroys it);
/// a modeless dialog is only hidden.
BOOL EndDialog(HWND dialog, INT_PTR result);
/// The control id of the dialog; null when none.
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
/// WM_SETTEXT and WM_GETTEXT to the control.
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
inline BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) { return SetDlgItemTextA(dialog, id, text); }
inline UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  return GetDlgItemTextA(dialog, id, buffer, size);
}
/// The number as decimal text.
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
/// The control's text as a decimal number (blanks around it allowed); 0 and *translated FALSE
/// when it is none or out of range.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
/// BM_SETCHECK and BM_GETCHECK to a button.
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
/// Checks the radio button check and unchecks the others of first..last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
inline LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendDlgItemMessageA(dialog, id, message, wParam, lParam);
}
/// The next (or previous) WS_TABSTOP control after control, wrapping round; visible and
/// enabled ones only.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
/// The next (or previous) control of control's WS_GROUP group, wrapping round.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
/// Tab and Shift+Tab move the focus, Enter presses the default button (WM_COMMAND), Escape
/// sends IDCANCEL; TRUE when the message was one of these and is used up.
BOOL IsDialogMessageA(HWND dialog, LPMSG message);
inline BOOL IsDialogMessage(HWND dialog, LPMSG message) { return IsDialogMessageA(dialog, message); }
/// Dialog units of the dialog's font to pixels.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
/// The dialog manager's default processing of a dialog window's message.
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
inline LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefDlgProcA(dialog, message, wParam, lParam);
}

namespace vtui {

/// The layer's own: a control's whole text (WM_GETTEXTLENGTH, WM_GETTEXT); empty without it.
std::string DialogItemText(HWND dialog, int id);
/// The layer's own: a decimal number as GetDlgItemInt reads it (blanks around it, a sign when
/// signed, 32 bits); false when the text is none.
bool ParseDialogInt(const std::string& text, bool isSigned, long long* value);

}  // namespace vtui

namespace vtui {

/// The layer's own: a radio button (BS_RADIOBUTTON, BS_AUTORADIOBUTTON, or DLGC_RADIOBUTTON).
bool IsRadioButton(CWnd* control);

}  // namespace vtui
