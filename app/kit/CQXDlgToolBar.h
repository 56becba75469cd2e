#pragma once
// A tool bar inside a dialog: a dialog has no frame to run the idle command-update pass, so
// the bar runs it against its parent when the dialog's modal loop asks.

#include "CToolBar.h"

class CQXDlgToolBar : public CToolBar {
 public:
  CQXDlgToolBar() = default;
  ~CQXDlgToolBar() override = default;

 protected:
  DECLARE_MESSAGE_MAP()

  /// While visible with a parent: updates the buttons from the parent's handlers (wParam:
  /// disable buttons without one); 0.
  LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
};
