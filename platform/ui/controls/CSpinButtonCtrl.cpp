/*
 * Wraps an up-down window: each method sends one UDM_ message and casts the answer, with Ask
 * lifting const for the getters. The buddy methods turn handles to and from CWnd objects through
 * FromHandle.
 */
#include "CSpinButtonCtrl.h"

namespace {

LRESULT Ask(const CSpinButtonCtrl* spin, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return const_cast<CSpinButtonCtrl*>(spin)->SendMessage(message, wParam, lParam);
}

}  // namespace

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("msctls_updown32", nullptr, style, rect, parent, id);
}

void CSpinButtonCtrl::SetRange(short lower, short upper) {
  // Note the order: upper goes in the low word and lower in the high word; e.g. SetRange(0, 100)
  // sends 100 in the low word and 0 in the high word.
  SendMessage(UDM_SETRANGE, 0, MAKELPARAM(upper, lower));
}

void CSpinButtonCtrl::SetRange32(int lower, int upper) {
  // lower is widened through intptr_t so a negative value keeps its sign; upper goes in LPARAM.
  SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(static_cast<intptr_t>(lower)), upper);
}

DWORD CSpinButtonCtrl::GetRange() const {
  return static_cast<DWORD>(Ask(this, UDM_GETRANGE));
}

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
  // The control writes both ends through the two pointers, so the answer value is not used.
  Ask(this, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
}

int CSpinButtonCtrl::SetPos(int position) {
  // The full int travels in LPARAM, unlike GetPos, whose answer holds the position only in its low
  // word.
  return static_cast<int>(SendMessage(UDM_SETPOS32, 0, position));
}

int CSpinButtonCtrl::GetPos() const {
  return static_cast<int>(Ask(this, UDM_GETPOS));
}

int CSpinButtonCtrl::GetPos32(BOOL* error) const {
  // With the default null pointer no error flag is asked for; otherwise the control writes it.
  return static_cast<int>(Ask(this, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)));
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  // A null buddy sends a null handle; the previous buddy's handle comes back wrapped as a CWnd.
  return CWnd::FromHandle(reinterpret_cast<HWND>(
      SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->GetSafeHwnd() : nullptr))));
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
  return CWnd::FromHandle(reinterpret_cast<HWND>(Ask(this, UDM_GETBUDDY)));
}

int CSpinButtonCtrl::SetBase(int base) {
  return static_cast<int>(SendMessage(UDM_SETBASE, static_cast<WPARAM>(base)));
}

UINT CSpinButtonCtrl::GetBase() const {
  return static_cast<UINT>(Ask(this, UDM_GETBASE));
}
