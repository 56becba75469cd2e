#pragma once
// A minimal tool bar: a row of command buttons (from a TOOLBAR resource or given ids) whose
// enabled and checked states follow the target's update handlers.

#include <vector>

#include "CControlBar.h"

class CToolBar : public CControlBar {
public:
  CToolBar() = default;
  ~CToolBar() override = default;

  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
  /// The buttons of the program's TOOLBAR resource id; FALSE when it is missing.
  BOOL LoadToolBar(UINT id);
  /// Buttons with these command ids (0: a separator).
  BOOL SetButtons(const UINT* ids, int count);
  int GetCount() const { return static_cast<int>(m_buttons.size()); }
  UINT GetItemID(int index) const;
  int CommandToIndex(UINT id) const;
  /// Enabled and checked states of button index, as the last update left them.
  BOOL IsButtonEnabled(int index) const;
  int GetButtonCheck(int index) const;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

private:
  struct Button {
    UINT id;
    BOOL enabled;
    int check;
  };
  std::vector<Button> m_buttons;
};
