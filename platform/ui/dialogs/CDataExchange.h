#pragma once
// One run of a window's data exchange: the direction, the window whose controls take part,
// and the control last prepared, which gets the focus back when a check fails.

#include <functional>

#include "CWnd.h"

class CDataExchange {
public:
  /// saveAndValidate TRUE: controls into members, with checks; FALSE: members into controls.
  CDataExchange(CWnd* window, BOOL saveAndValidate);

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  /// The control the last DDX_ call prepared, and whether it is an edit (its text is selected
  /// when a check fails).
  HWND m_hWndLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;

  /// The control id of the window, remembered as the one a failure points back to; null (and
  /// a failure) when the window has no such control.
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  /// Ends the exchange as failed: the focus goes back to the last prepared control. Does not
  /// return; Run answers false.
  [[noreturn]] void Fail();

  /// The layer's own: runs exchange (a DoDataExchange); false when it failed.
  bool Run(const std::function<void(CDataExchange*)>& exchange);
};
