#include "CQXDlgToolBar.h"

BEGIN_MESSAGE_MAP(CQXDlgToolBar, CToolBar)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

LRESULT CQXDlgToolBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM /*lParam*/) {
  if (!IsWindowVisible()) return 0;
  CWnd* parent = GetParent();
  if (parent != nullptr) OnUpdateCmdUI(reinterpret_cast<CFrameWnd*>(parent), static_cast<BOOL>(wParam));
  return 0;
}
