/*
 * Wraps a tab control window: each method sends one TCM_ message and casts the answer. Item
 * methods pass the caller's TCITEM by pointer, and the text overload of InsertItem builds one and
 * delegates, so both overloads share one path to the control.
 */
#include "CTabCtrl.h"

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("SysTabControl32", nullptr, style, rect, parent, id);
}

LONG CTabCtrl::InsertItem(int index, LPCSTR text) {
  // Zero-initialised so every field the mask does not name holds zero.
  TCITEM item{};
  item.mask = TCIF_TEXT;
  // The cast only fits the non-const TCITEM text field; the caller's string is passed by pointer
  // for this call.
  item.pszText = const_cast<LPSTR>(text);
  return InsertItem(index, &item);
}

LONG CTabCtrl::InsertItem(int index, TCITEM* item) {
  return static_cast<LONG>(SendMessage(TCM_INSERTITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}

BOOL CTabCtrl::GetItem(int index, TCITEM* item) const {
  // SendMessage is not const, so const getters cast it away; the control fills the caller's item
  // by the mask the caller set.
  return static_cast<BOOL>(const_cast<CTabCtrl*>(this)->SendMessage(TCM_GETITEM, static_cast<WPARAM>(index),
                                                                    reinterpret_cast<LPARAM>(item)));
}

BOOL CTabCtrl::SetItem(int index, TCITEM* item) {
  return static_cast<BOOL>(SendMessage(TCM_SETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}

BOOL CTabCtrl::DeleteItem(int index) {
  return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(index)));
}

BOOL CTabCtrl::DeleteAllItems() {
  return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS));
}

int CTabCtrl::GetItemCount() const {
  return static_cast<int>(const_cast<CTabCtrl*>(this)->SendMessage(TCM_GETITEMCOUNT));
}

int CTabCtrl::GetCurSel() const {
  return static_cast<int>(const_cast<CTabCtrl*>(this)->SendMessage(TCM_GETCURSEL));
}

int CTabCtrl::SetCurSel(int index) {
  return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index)));
}

BOOL CTabCtrl::GetItemRect(int index, LPRECT rect) const {
  // The control writes the tab's bounds into rect; FALSE means the index was not found.
  return static_cast<BOOL>(const_cast<CTabCtrl*>(this)->SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(index),
                                                                    reinterpret_cast<LPARAM>(rect)));
}

void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect) {
  // The rectangle is changed in place: with larger FALSE a window rectangle shrinks to the display
  // area, with TRUE a display area grows to the window rectangle.
  SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(rect));
}
