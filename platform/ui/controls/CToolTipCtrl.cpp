/*
 * Wraps a tooltip window: Create makes a hidden pop-up owned by the owner's window, and each tool
 * method builds a TOOLINFO with Tool, which keys a tool by its window handle and id, fills what
 * the message needs and sends one TTM_ message. Text reads copy into a zeroed stack buffer of
 * kToolTipTextMax + 1 characters. Create must succeed before tools are added: AddTool refuses
 * without a window, while the other methods do not check.
 */
#include "CToolTipCtrl.h"

#include <cstring>
#include <vector>

#include "ModuleResources.h"
#include "ToolTipProcedure.h"

namespace {

// cbSize tells the control which TOOLINFO layout it gets; a null window gives a null handle.
TOOLINFO Tool(CWnd* window, UINT_PTR id) {
  TOOLINFO info{};
  info.cbSize = sizeof info;
  info.hwnd = window ? window->GetSafeHwnd() : nullptr;
  info.uId = id;
  return info;
}

}  // namespace

BOOL CToolTipCtrl::Create(CWnd* owner, DWORD style) {
  // Fails without an owner window, and also on a second Create for an object that already has a
  // window.
  if (!owner || !owner->GetSafeHwnd() || m_hWnd) return FALSE;
  // A hidden top-level window of its own: the tip itself is shown by the toolkit.
  if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "tooltips_class32", nullptr, WS_POPUP | style, 0, 0, 0, 0,
                owner->GetSafeHwnd(), nullptr))
    return FALSE;
  return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* window, LPCSTR text, LPCRECT rect, UINT_PTR id) {
  if (!m_hWnd || !window) return FALSE;
  TOOLINFO info = Tool(window, id);
  // Without a rectangle the tool covers the window's whole client area, in client coordinates.
  if (rect) info.rect = *rect;
  else window->GetClientRect(&info.rect);
  // The pointer goes in as given, so the default LPSTR_TEXTCALLBACK marker passes through
  // unchanged.
  info.lpszText = const_cast<LPSTR>(text);
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
}

BOOL CToolTipCtrl::AddTool(CWnd* window, const std::string& text, LPCRECT rect, UINT_PTR id) {
  return AddTool(window, text.c_str(), rect, id);
}

BOOL CToolTipCtrl::AddTool(CWnd* window, UINT textId, LPCRECT rect, UINT_PTR id) {
  if (!m_hWnd || !window) return FALSE;
  TOOLINFO info = Tool(window, id);
  if (rect) info.rect = *rect;
  else window->GetClientRect(&info.rect);
  // The string id travels in the text field in MAKEINTRESOURCE form rather than as characters.
  info.lpszText = const_cast<LPSTR>(MAKEINTRESOURCE(textId));
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
}

void CToolTipCtrl::DelTool(CWnd* window, UINT_PTR id) {
  TOOLINFO info = Tool(window, id);
  // The tool is found by the same window and id pair it was added with.
  SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
}

int CToolTipCtrl::GetToolCount() const {
  return static_cast<int>(const_cast<CToolTipCtrl*>(this)->SendMessage(TTM_GETTOOLCOUNT));
}

void CToolTipCtrl::GetText(std::string& text, CWnd* window, UINT_PTR id) const {
  // One byte past kToolTipTextMax holds the terminator; zero-filled so a tool the control does not
  // fill reads as empty.
  char buffer[kToolTipTextMax + 1] = {};
  TOOLINFO info = Tool(window, id);
  info.lpszText = buffer;
  // The buffer's size goes in WPARAM so the control knows how much it may write.
  const_cast<CToolTipCtrl*>(this)->SendMessage(TTM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(&info));
  text.assign(buffer);
}

std::string CToolTipCtrl::GetToolText(UINT_PTR id) const {
  char buffer[kToolTipTextMax + 1] = {};
  TOOLINFO info = Tool(nullptr, id);
  info.lpszText = buffer;
  // A null window matches the tool of that id in whatever window.
  const_cast<CToolTipCtrl*>(this)->SendMessage(TTM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(&info));
  // Converts up to the first null character into the returned string.
  return buffer;
}

void CToolTipCtrl::UpdateTipText(LPCSTR text, CWnd* window, UINT_PTR id) {
  TOOLINFO info = Tool(window, id);
  info.lpszText = const_cast<LPSTR>(text);
  SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(const std::string& text, CWnd* window, UINT_PTR id) {
  UpdateTipText(text.c_str(), window, id);
}

void CToolTipCtrl::SetToolRect(CWnd* window, UINT_PTR id, LPCRECT rect) {
  // Without a rectangle nothing is sent and the tool keeps its old one.
  if (!rect) return;
  TOOLINFO info = Tool(window, id);
  info.rect = *rect;
  SendMessage(TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::SetDelayTime(DWORD kind, int milliseconds) {
  // Only the low 16 bits of milliseconds are sent, in the low word with a zero high word.
  SendMessage(TTM_SETDELAYTIME, kind, MAKELPARAM(milliseconds, 0));
}

int CToolTipCtrl::GetDelayTime(DWORD kind) const {
  return static_cast<int>(const_cast<CToolTipCtrl*>(this)->SendMessage(TTM_GETDELAYTIME, kind));
}

void CToolTipCtrl::Activate(BOOL activate) {
  SendMessage(TTM_ACTIVATE, activate);
}

void CToolTipCtrl::Pop() {
  SendMessage(TTM_POP);
}

int CToolTipCtrl::SetMaxTipWidth(int width) {
  return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width));
}

void CToolTipCtrl::RelayEvent(const MSG* message) {
  // A null message is ignored and nothing is sent.
  if (message) SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(message));
}

int CToolTipCtrl::GetRelayedCount() const {
  // This is a vtui message rather than a TTM_ one; the control answers the count in the result.
  return static_cast<int>(const_cast<CToolTipCtrl*>(this)->SendMessage(vtui::kToolTipRelayedCount));
}
