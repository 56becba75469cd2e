#pragma once
// The base of the program's dialog boxes: hover buttons for OK and Cancel, a background of a
// tiled image or the look set's colour painted off-screen, transparent statics and buttons,
// dragging from anywhere on the client area, and the dialog's position kept in the
// registry (section "Settings", value named by the template id).

#include "CBrush.h"
#include "CDialog.h"
#include "CQXDlgToolBar.h"
#include "CQXGuiSet.h"
#include "CQXHoverButton.h"
#include "CQXImage.h"
#include "CToolTipCtrl.h"

class CQXDialog : public CDialog {
 public:
  /// A dialog of the template, owned by parent.
  explicit CQXDialog(UINT templateId, CWnd* parent = nullptr);
  ~CQXDialog() override;

  /// Updates the dialog tool bar's buttons, then asks the framework.
  BOOL ContinueModal() override;
  /// Relays the message to the tooltip control first.
  BOOL PreTranslateMessage(MSG* message) override;
  /// The framework's, then SetupDialog; TRUE.
  BOOL OnInitDialog() override;
  /// Tip texts of tools named by their window, then the framework's routing.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  /// Hover buttons for IDOK and IDCANCEL, then the stored position (when remembered and
  /// sound) or the centre of the owner.
  virtual void SetupDialog();

  /// The tiled background (not owned; null: the look set's colour); TRUE. No repaint.
  BOOL SetBackgroundImage(CQXImage* image);
  /// The stored placement when positions are remembered and exactly ten numbers are stored
  /// (show command SW_RESTORE, length 44); FALSE leaves placement untouched.
  BOOL LoadWindowPlacement(WINDOWPLACEMENT* placement);
  /// Writes the window's placement under the template id (on every close).
  void SaveWindowPlacement();
  /// Tiles the background image from the client's top-left corner, or fills the look set's
  /// dialog colour.
  virtual void DrawBackground(CDC* dc);

  void SetRememberPosition(bool remember) { m_RememberPosition = remember; }
  bool GetRememberPosition() const { return m_RememberPosition; }
  void SetIcon(HICON icon) { m_Icon = icon; }
  CQXGuiSet& GetGuiSet() { return m_GuiSet; }
  CQXHoverButton& GetOkButton() { return m_OkButton; }
  CQXHoverButton& GetCancelButton() { return m_CancelButton; }
  CQXDlgToolBar& GetDlgToolBar() { return m_DlgToolBar; }
  CToolTipCtrl& GetToolTip() { return m_ToolTip; }
  /// The solid brush of the other controls' backgrounds.
  CBrush& GetSolidBrush() { return m_SolidBrush; }

 protected:
  DECLARE_MESSAGE_MAP()

  void OnDestroy();
  HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnLButtonDown(UINT flags, CPoint point);
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);
  BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);

  bool m_RememberPosition = false;
  HICON m_Icon = nullptr;
  CQXDlgToolBar m_DlgToolBar;
  CToolTipCtrl m_ToolTip;
  CQXGuiSet m_GuiSet;
  CBrush* m_HollowBrush = nullptr;
  CBrush m_SolidBrush;
  CQXImage* m_BackgroundImage = nullptr;
  CQXHoverButton m_OkButton;
  CQXHoverButton m_CancelButton;
};
