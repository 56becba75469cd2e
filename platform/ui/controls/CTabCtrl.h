#pragma once
// A tab control ("SysTabControl32"): a row of tabs over a display area; the user's change
// goes to the parent as TCN_SELCHANGING (which may refuse it) and TCN_SELCHANGE.

#include "CWnd.h"
#include "ControlMessages.h"

class CTabCtrl : public CWnd {
public:
  CTabCtrl() = default;
  ~CTabCtrl() override = default;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  /// The new tab's index, -1 on failure.
  LONG InsertItem(int index, LPCSTR text);
  LONG InsertItem(int index, TCITEM* item);
  BOOL GetItem(int index, TCITEM* item) const;
  BOOL SetItem(int index, TCITEM* item);
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  /// The selected tab, -1 when none.
  int GetCurSel() const;
  /// Answers the previous selection; sends no notification.
  int SetCurSel(int index);
  BOOL GetItemRect(int index, LPRECT rect) const;
  /// Display area from window rectangle (larger FALSE) or the reverse.
  void AdjustRect(BOOL larger, LPRECT rect);
};
