/*
 * Implements the Win32 dialog calls over the layer's CDialog and CWnd objects: creating dialogs
 * from templates, reading and writing items, keyboard navigation and dialog colours. Dialogs made
 * for a DLGPROC are plain CDialog objects that carry the procedure. A modeless one is handed to
 * its window through autoDelete, while a modal one lives only for DoModal. Navigation builds a
 * flat tab-order list with Controls, in which the controls of child dialogs such as property pages
 * stand in their place, and maps the focused window onto that list with ControlOf.
 * IsDialogMessageA drives Tab, Enter, Escape and the arrow keys from that list.
 */
#include "DialogManager.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "CBrush.h"
#include "CDC.h"
#include "CDialog.h"
#include "SystemMetrics.h"
#include "CWinApp.h"
#include "DialogState.h"
#include "DialogUnits.h"
#include "VirtualKeys.h"
#include "WindowState.h"

namespace {

// Arguments to GetWindow: the next sibling, and the first child.
constexpr UINT kGwNext = 2;
constexpr UINT kGwChild = 5;

/// A control that can take the focus: shown (its own WS_VISIBLE, whether or not the dialog
/// is shown yet) and enabled.
bool Takes(CWnd* w) {
  return (w->GetStyle() & WS_VISIBLE) && w->IsWindowEnabled();
}

bool IsChildDialog(CWnd* window) {
  // Only a CDialog with WS_CHILD counts, so a child window of any other class stays a single
  // control.
  return (window->GetStyle() & WS_CHILD) && dynamic_cast<CDialog*>(window);
}

/// The controls of a dialog in tab order: its children in creation order, and the controls of
/// the child dialogs (property pages) in their place.
void Controls(CWnd* dialog, std::vector<CWnd*>* out) {
  for (CWnd* w = dialog->GetWindow(kGwChild); w; w = w->GetWindow(kGwNext)) {
    if (IsChildDialog(w)) {
      // A hidden or disabled child dialog adds nothing, so a page that is not shown gets no tab
      // stops; the child dialog itself is never listed.
      if (Takes(w)) Controls(w, out);
    } else {
      out->push_back(w);
    }
  }
}

/// The button style of a "Button" control (its low four bits); -1 for other classes.
int ButtonKind(CWnd* w) {
  // Class names are compared case-insensitively; a name longer than the buffer is cut short and so
  // fails to match.
  char name[32];
  GetClassName(w->m_hWnd, name, sizeof name);
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "button" ? static_cast<int>(w->GetStyle() & BS_TYPEMASK) : -1;
}

bool IsPushButton(CWnd* w, LRESULT code) {
  // The DLGC codes from WM_GETDLGCODE are checked first, so a control of another class that calls
  // itself a push button counts too; the class style is the fallback.
  if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) return true;
  const int kind = ButtonKind(w);
  return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_OWNERDRAW;
}

bool IsRadio(CWnd* w, LRESULT code) {
  const int kind = ButtonKind(w);
  return (code & DLGC_RADIOBUTTON) || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

/// The control of the dialog that holds window (itself or an ancestor below the dialog).
CWnd* ControlOf(CWnd* dialog, CWnd* window) {
  // Climbs from window towards the dialog and stops at the first ancestor that is a direct child
  // of the dialog, or a direct child of a child dialog inside it. For example, the edit inside a
  // combo box yields the combo box. The dialog itself, or a window outside it, yields null.
  for (CWnd* w = window; w && w != dialog; w = w->GetParent())
    if (w->GetParent() == dialog || (w->GetParent() && IsChildDialog(w->GetParent()) && dialog->IsChild(w)))
      return w;
  return nullptr;
}

CDialog* DialogOf(HWND handle) {
  // Gives null for a handle without a CDialog behind it, so the HWND wrappers below answer FALSE,
  // 0 or nullptr for such windows.
  return dynamic_cast<CDialog*>(CWnd::FromHandle(handle));
}

CDialog* NewProcDialog(DLGPROC proc, LPARAM initParam) {
  // Returned raw; each caller wraps it in a unique_ptr at once.
  auto* dialog = new CDialog;
  dialog->Dialog().proc = proc;
  dialog->Dialog().initParam = initParam;
  return dialog;
}

}  // namespace

HWND CreateDialogParamA(HINSTANCE module, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam) {
  HRSRC found = FindResourceA(module, templateName, RT_DIALOG);
  // A missing template resource gives null, the same answer as any other creation failure.
  if (!found) return nullptr;
  return CreateDialogIndirectParamA(module, static_cast<LPCDLGTEMPLATE>(LockResource(LoadResource(module, found))),
                                    parent, proc, initParam);
}

HWND CreateDialogIndirectParamA(HINSTANCE, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM initParam) {
  if (!dialogTemplate) return nullptr;
  std::unique_ptr<CDialog> dialog(NewProcDialog(proc, initParam));
  CWnd* parentWindow = CWnd::FromHandle(parent);
  dialog->m_pParentWnd = parentWindow;
  if (!dialog->CreateFromTemplate(dialogTemplate, parentWindow, initParam)) {
    // A window made before the failure is destroyed here, before the unique_ptr frees the object.
    if (dialog->m_hWnd) dialog->DestroyWindow();
    return nullptr;
  }
  // From now on the dialog goes with its window.
  dialog->Dialog().autoDelete = true;
  // release hands the object to its window; otherwise the unique_ptr would delete the live dialog.
  return dialog.release()->m_hWnd;
}

INT_PTR DialogBoxParamA(HINSTANCE module, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam) {
  HRSRC found = FindResourceA(module, templateName, RT_DIALOG);
  if (!found) return -1;
  return DialogBoxIndirectParamA(module, static_cast<LPCDLGTEMPLATE>(LockResource(LoadResource(module, found))),
                                 parent, proc, initParam);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM initParam) {
  if (!dialogTemplate) return -1;
  // The object lives only for the modal loop and is deleted when DoModal returns.
  std::unique_ptr<CDialog> dialog(NewProcDialog(proc, initParam));
  dialog->m_pParentWnd = CWnd::FromHandle(parent);
  dialog->InitModalIndirect(dialogTemplate);
  return dialog->DoModal();
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  CDialog* window = DialogOf(dialog);
  if (!window) return FALSE;
  window->EndDialog(static_cast<int>(result));
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  CWnd* window = CWnd::FromHandle(dialog);
  CWnd* item = window ? window->GetDlgItem(id) : nullptr;
  return item ? item->m_hWnd : nullptr;
}

int GetDlgCtrlID(HWND control) {
  CWnd* window = CWnd::FromHandle(control);
  return window ? window->GetDlgCtrlID() : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  const HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessage(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
  return TRUE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Cleared first, so the caller finds an empty string when the item is missing.
  buffer[0] = '\0';
  const HWND item = GetDlgItem(dialog, id);
  if (!item) return 0;
  // Returns the count that WM_GETTEXT answers; the control is told the buffer's full size,
  // terminator included.
  return static_cast<UINT>(SendMessage(item, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The signed form reads the bits as an int: the value 0xFFFFFFFF shows as "-1", while the
  // unsigned form shows "4294967295".
  const std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  return SetDlgItemTextA(dialog, id, text.c_str());
}

namespace vtui {

std::string DialogItemText(HWND dialog, int id) {
  const HWND item = GetDlgItem(dialog, id);
  if (!item) return std::string();
  const LRESULT length = SendMessage(item, WM_GETTEXTLENGTH, 0, 0);
  // One byte past the reported length, for the terminator; a negative length counts as zero.
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  const LRESULT got = SendMessage(item, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()));
  // Trims to what the control says it wrote, but never past the buffer's last text byte, so a
  // control that reports more than it was asked for cannot grow the string beyond the buffer.
  text.resize(static_cast<size_t>(got > 0 ? std::min<LRESULT>(got, static_cast<LRESULT>(text.size()) - 1) : 0));
  return text;
}

bool ParseDialogInt(const std::string& text, bool isSigned, long long* value) {
  // Accepts optional blanks, one sign, at least one digit and trailing blanks, and nothing else.
  // For example, " 42 " gives 42; "" and "-" fail; "-7" fails when unsigned; "+7" passes either
  // way.
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    if (negative && !isSigned) return false;
    ++i;
  }
  const size_t digits = i;
  long long v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    v = v * 10 + (text[i] - '0');
    // Stops once the digits pass the 32-bit unsigned maximum, so v never overflows long long
    // however many digits follow.
    if (v > 0xFFFFFFFFLL) return false;
  }
  if (i == digits) return false;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i != text.size()) return false;
  if (negative) v = -v;
  // Signed values must fit an int: "-2147483648" passes, and "2147483648" fails when signed but
  // passes when unsigned.
  if (isSigned && (v < INT_MIN || v > INT_MAX)) return false;
  *value = v;
  return true;
}

}  // namespace vtui

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  // translated stays FALSE and 0 is returned both for a missing item and for a text that does not
  // parse.
  if (!GetDlgItem(dialog, id)) return 0;
  long long value = 0;
  if (!vtui::ParseDialogInt(vtui::DialogItemText(dialog, id), isSigned, &value)) return 0;
  if (translated) *translated = TRUE;
  // A negative signed value comes back through modular conversion: -1 returns 4294967295.
  return static_cast<UINT>(value);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  const HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessage(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  const HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(SendMessage(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (!CWnd::FromHandle(dialog)) return FALSE;
  // Ids in the range that have no item are skipped; a check outside first..last unchecks every
  // button.
  for (int id = first; id <= last; ++id)
    if (const HWND item = GetDlgItem(dialog, id)) SendMessage(item, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND item = GetDlgItem(dialog, id);
  // A missing item answers 0, the same as a control that returned 0.
  return item ? SendMessage(item, message, wParam, lParam) : 0;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  CWnd* window = CWnd::FromHandle(dialog);
  if (!window) return nullptr;
  std::vector<CWnd*> controls;
  Controls(window, &controls);
  const int n = static_cast<int>(controls.size());
  if (n == 0) return nullptr;
  CWnd* from = ControlOf(window, CWnd::FromHandle(control));
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (controls[i] == from) at = i;
  const int step = previous ? -1 : 1;
  // An unknown start control acts as if it were at the end (forward) or the start (backward), so
  // the first step lands on index 0 or n-1.
  if (at < 0) at = previous ? 0 : n - 1;
  // Tries each control at most once; with k = n the start control itself is the last candidate, so
  // a dialog with one tab stop keeps the focus there.
  for (int k = 1; k <= n; ++k) {
    // Wraps around both ways; the double modulo keeps the index non-negative when stepping back.
    // For example, with n = 4, at = 0 and previous, k = 1 gives ((0 - 1) % 4 + 4) % 4 = 3.
    CWnd* c = controls[((at + step * k) % n + n) % n];
    if ((c->GetStyle() & WS_TABSTOP) && Takes(c)) return c->m_hWnd;
  }
  return nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  CWnd* window = CWnd::FromHandle(dialog);
  CWnd* from = window ? ControlOf(window, CWnd::FromHandle(control)) : nullptr;
  if (!from) return nullptr;
  std::vector<CWnd*> controls;
  Controls(window, &controls);
  // The group: from the WS_GROUP control at or before from up to the next WS_GROUP control.
  int at = -1;
  for (size_t i = 0; i < controls.size(); ++i)
    if (controls[i] == from) at = static_cast<int>(i);
  if (at < 0) return nullptr;
  // Walks back to the group's first control: the WS_GROUP one at or before from, or index 0 when
  // none has the style.
  int begin = at;
  while (begin > 0 && !(controls[static_cast<size_t>(begin)]->GetStyle() & WS_GROUP)) --begin;
  // end stops one past the group's last control, at the next control with WS_GROUP or at the end
  // of the list.
  int end = at + 1;
  while (end < static_cast<int>(controls.size()) && !(controls[static_cast<size_t>(end)]->GetStyle() & WS_GROUP)) ++end;
  const int n = end - begin;
  for (int k = 1; k <= n; ++k) {
    // Wraps within the group only, and skips hidden or disabled controls but not those without
    // WS_TABSTOP. For example, with WS_GROUP at indexes 2 and 5 and from at 3: begin is 2, end is
    // 5 and n is 3, so forward k = 1 gives 2 + (2 % 3) = 4.
    const int i = begin + (((at - begin) + (previous ? -k : k)) % n + n) % n;
    CWnd* c = controls[static_cast<size_t>(i)];
    if (Takes(c)) return c->m_hWnd;
  }
  return nullptr;
}

namespace vtui {

bool DialogColourMessage(CWnd* dialog, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  CDC* dc = DcOf(wParam);
  switch (message) {
    case WM_ERASEBKGND: {
      *result = 1;
      // Without a device context nothing is painted, and 0 reports the background as not erased.
      if (!dc) {
        *result = 0;
        return true;
      }
      // The dialog's colour is the brush its WM_CTLCOLORDLG answers.
      auto brush = reinterpret_cast<HBRUSH>(
          dialog->SendMessage(WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog->m_hWnd)));
      // Checked after the send, since the handler it reached runs dialog code; with the window
      // gone there is nothing to paint.
      if (!dialog->m_hWnd) return true;
      // A handler that answers no brush gets the 3D face colour, the same one the WM_CTLCOLORDLG
      // case below hands out.
      if (!brush) brush = GetSysColorBrush(COLOR_3DFACE);
      CRect client;
      dialog->GetClientRect(&client);
      dc->FillRect(&client, CBrush::FromHandle(brush));
      return true;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      // Edits and list boxes use the window colour, and every other control and the dialog itself
      // use the 3D face colour; text always uses the window text colour.
      const int colour = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_3DFACE;
      if (dc) {
        dc->SetBkColor(GetSysColor(colour));
        dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
      }
      *result = reinterpret_cast<LRESULT>(GetSysColorBrush(colour));
      return true;
    }
    default:
      return false;
  }
}

bool IsRadioButton(CWnd* control) {
  return control && IsRadio(control, control->SendMessage(WM_GETDLGCODE, 0, 0));
}

}  // namespace vtui

BOOL IsDialogMessageA(HWND dialog, LPMSG message) {
  CWnd* window = CWnd::FromHandle(dialog);
  if (!window || !message) return FALSE;
  CWnd* target = CWnd::FromHandle(message->hwnd);
  if (!target || (target != window && !window->IsChild(target))) return FALSE;
  // Only key-downs and characters inside this dialog are looked at; anything else goes on to the
  // target unchanged.
  if (message->message != WM_KEYDOWN && message->message != WM_CHAR) return FALSE;
  // Asks the target which keys it handles, passing the message so the control can decide per key.
  const LRESULT code = target->SendMessage(WM_GETDLGCODE, message->wParam, reinterpret_cast<LPARAM>(message));
  // If the WM_GETDLGCODE handler left the dialog or the target gone, the message counts as handled
  // so that nothing below touches the dead windows.
  if (!IsWindow(dialog) || !IsWindow(message->hwnd)) return TRUE;
  // A control that wants all keys gets every key itself.
  if (code & DLGC_WANTALLKEYS) return FALSE;
  const UINT key = static_cast<UINT>(message->wParam);
  if (message->message == WM_CHAR) {
    // The characters of the keys used here are used up with them.
    return (key == '\t' && !(code & DLGC_WANTTAB)) || key == '\r' || key == 0x1B;
  }
  // Shift reverses Tab; bit 0x8000 of GetKeyState is the key-down flag.
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  switch (key) {
    // Tab moves to the next tab stop and Shift+Tab to the previous one. An edit that supports
    // selection then has its whole text selected, so typing replaces it.
    case VK_TAB: {
      if (code & DLGC_WANTTAB) return FALSE;
      const HWND next = GetNextDlgTabItem(dialog, message->hwnd, shift);
      if (CWnd* c = CWnd::FromHandle(next)) {
        c->SetFocus();
        if (c->SendMessage(WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) c->SendMessage(EM_SETSEL, 0, -1);
      }
      return TRUE;
    }
    case VK_RETURN: {
      CWnd* control = ControlOf(window, target);
      int id = 0;
      CWnd* button = nullptr;
      // A focused push button that is shown and enabled is pressed by Enter itself. Otherwise
      // Enter presses the dialog's default button as DM_GETDEFID reports it, or IDOK when there is
      // none.
      if (control && IsPushButton(control, code) && Takes(control)) {
        button = control;
        id = control->GetDlgCtrlID();
      } else {
        const LRESULT defId = window->SendMessage(DM_GETDEFID, 0, 0);
        // DM_GETDEFID packs DC_HASDEFID in the high word and the id in the low word.
        id = HIWORD(static_cast<uintptr_t>(defId)) == DC_HASDEFID ? LOWORD(static_cast<uintptr_t>(defId)) : IDOK;
        button = window->GetDlgItem(id);
        if (button && !button->IsWindowEnabled()) return TRUE;  // a disabled default does nothing
      }
      // The command is sent even when no control has that id; lParam is then null.
      window->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                          reinterpret_cast<LPARAM>(button ? button->m_hWnd : nullptr));
      return TRUE;
    }
    case VK_ESCAPE: {
      CWnd* cancel = window->GetDlgItem(IDCANCEL);
      // A disabled Cancel button swallows Escape; with no IDCANCEL control at all, the command is
      // still sent with a null lParam.
      if (cancel && !cancel->IsWindowEnabled()) return TRUE;
      window->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                          reinterpret_cast<LPARAM>(cancel ? cancel->m_hWnd : nullptr));
      return TRUE;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (code & DLGC_WANTARROWS) return FALSE;
      // Left and Up go to the previous control of the group, and Right and Down to the next.
      const HWND next = GetNextDlgGroupItem(dialog, message->hwnd, key == VK_LEFT || key == VK_UP);
      CWnd* c = CWnd::FromHandle(next);
      // When the group has no other usable control, the key is still used up.
      if (!c) return TRUE;
      c->SetFocus();
      // Moving onto a radio button of the group chooses it.
      if (IsRadio(c, c->SendMessage(WM_GETDLGCODE, 0, 0))) c->SendMessage(BM_CLICK, 0, 0);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  CDialog* window = DialogOf(dialog);
  if (!window || !rect) return FALSE;
  window->MapDialogRect(rect);
  return TRUE;
}

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  CDialog* window = DialogOf(dialog);
  // A window that is no CDialog gets 0 without any default handling.
  return window ? window->DefWindowProc(message, wParam, lParam) : 0;
}
