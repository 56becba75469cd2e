#pragma once
// The tab control class's procedure ("SysTabControl32"): a toolkit tab bar over the display
// area. A tab the user picks is offered to the parent first (TCN_SELCHANGING, which may keep
// the current one), then announced (TCN_SELCHANGE). Seen by the layer's sources only.

#include "ControlProcedure.h"

class QTabBar;

namespace vtui {

class TabProcedure : public ControlProcedure {
public:
  explicit TabProcedure(CWnd* window);
  bool Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
  QTabBar* Bar() const;
  /// The user moved the toolkit's tab to index.
  void UserChanged(int index);
  void Select(int index);
  /// Gives the tab strip the height its tabs need now, shown or hidden.
  void FitBar();

  /// The selection as the control answers it: during TCN_SELCHANGING still the old tab.
  int m_current = -1;
  bool m_setting = false;
};

}  // namespace vtui
