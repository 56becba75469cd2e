// The tips of a window's child windows (CWnd::EnableToolTips): the mouse messages on their
// way to the window pass its PreTranslateMessage, which registers the child under the mouse
// as the one tool of a tooltip control of the window's own and relays the message to it.

#include <memory>

#include "CToolTipCtrl.h"
#include "CWnd.h"
#include "WindowState.h"

namespace {

constexpr UINT kFirstChild = 5;  // GetWindow's GW_CHILD
constexpr UINT kNext = 2;        // GW_HWNDNEXT

bool IsTipMouseMessage(UINT message) {
  return message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP;
}

/// The window's tooltip control, made at first need; null when it cannot be made.
CToolTipCtrl* TipOf(CWnd* window) {
  vtui::WindowState& state = window->State();
  if (!state.toolTip || !state.toolTip->GetSafeHwnd()) {
    auto tip = std::make_shared<CToolTipCtrl>();
    if (!tip->Create(window)) return nullptr;
    state.toolTip = tip;
    state.tipWindow = nullptr;
    state.tipId = 0;
  }
  return static_cast<CToolTipCtrl*>(state.toolTip.get());
}

}  // namespace

BOOL CWnd::EnableToolTips(BOOL enable) {
  if (!m_hWnd) return FALSE;
  vtui::WindowState& state = State();
  const BOOL was = state.toolTips ? TRUE : FALSE;
  state.toolTips = enable != FALSE;
  if (!enable && state.toolTip) {
    state.toolTip->DestroyWindow();
    state.toolTip.reset();
  }
  return was;
}

INT_PTR CWnd::OnToolHitTest(CPoint point, TOOLINFO* info) const {
  // The last made child lies on top; disabled children have tips too.
  CWnd* hit = nullptr;
  for (CWnd* child = GetWindow(kFirstChild); child != nullptr; child = child->GetWindow(kNext)) {
    if (!child->IsWindowVisible()) continue;
    CRect rect;
    child->GetWindowRect(&rect);
    ScreenToClient(&rect);
    if (rect.PtInRect(point)) hit = child;
  }
  if (hit == nullptr) return -1;
  if (info != nullptr) {
    info->hwnd = m_hWnd;
    info->uId = reinterpret_cast<UINT_PTR>(hit->m_hWnd);
    info->uFlags |= TTF_IDISHWND;
    info->lpszText = LPSTR_TEXTCALLBACK;
    hit->GetWindowRect(&info->rect);
    ScreenToClient(&info->rect);
  }
  return hit->GetDlgCtrlID();
}

void CWnd::FilterToolTipMessage(MSG* message) {
  if (!m_hWnd || !message || !IsTipMouseMessage(message->message)) return;
  // The innermost window that shows tips takes the message; the others leave it.
  CWnd* over = FromHandle(message->hwnd);
  while (over != nullptr && !over->State().toolTips) over = over->GetParent();
  if (over != this) return;
  CToolTipCtrl* tip = TipOf(this);
  if (tip == nullptr) return;
  vtui::WindowState& state = State();
  POINT point = message->pt;
  ScreenToClient(&point);
  TOOLINFO hit{};
  hit.cbSize = sizeof hit;
  const bool found = OnToolHitTest(CPoint(point), &hit) != -1 && hit.hwnd != nullptr;
  if (!found || hit.hwnd != state.tipWindow || hit.uId != state.tipId) {
    if (state.tipWindow != nullptr) {
      TOOLINFO old{};
      old.cbSize = sizeof old;
      old.hwnd = state.tipWindow;
      old.uId = state.tipId;
      tip->SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&old));
    }
    state.tipWindow = found ? hit.hwnd : nullptr;
    state.tipId = found ? hit.uId : 0;
    if (found) tip->SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&hit));
  }
  // The tooltip sees the message as the tool's window would: a child named by its handle is
  // matched by the message's window, with the point in that window's client coordinates.
  MSG relayed = *message;
  if (found && (hit.uFlags & TTF_IDISHWND) != 0) {
    if (CWnd* child = FromHandle(reinterpret_cast<HWND>(hit.uId))) {
      POINT inChild = message->pt;
      child->ScreenToClient(&inChild);
      relayed.hwnd = child->m_hWnd;
      relayed.lParam = MAKELPARAM(inChild.x, inChild.y);
    }
  }
  tip->RelayEvent(&relayed);
}
