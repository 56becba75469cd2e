#include "CQXDlgToolBar.h"

namespace {

/// The bar's update pass asks a frame; a dialog is none, so this windowless stand-in hands
/// every question to the dialog (no frame pointer ever names a dialog).
class DialogCommandRouter : public CFrameWnd {
 public:
  explicit DialogCommandRouter(CWnd* dialog) : m_Dialog(dialog) {}
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override {
    return m_Dialog->OnCmdMsg(id, code, extra, handlerInfo);
  }

 private:
  CWnd* m_Dialog;
};

}  // namespace

BEGIN_MESSAGE_MAP(CQXDlgToolBar, CToolBar)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

LRESULT CQXDlgToolBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM /*lParam*/) {
  if (!IsWindowVisible()) return 0;
  CWnd* parent = GetParent();
  if (parent == nullptr) return 0;
  DialogCommandRouter router(parent);
  OnUpdateCmdUI(&router, static_cast<BOOL>(wParam));
  return 0;
}
