#pragma once
// A pane holding a row of image buttons with text, hover highlighting, checked and disabled
// states and tooltips; a click posts WM_TOOLBAR_COMMAND with the command to the parent.

#include <list>

#include "CMediaFrameBaseWnd.h"
#include "CToolBarButtonInfo.h"

/// Posted to a bar's parent on a button click: wParam the command id, lParam 0.
constexpr UINT WM_TOOLBAR_COMMAND = 2524;
/// The same message under the name the kit gave it first, for code written against that name.
constexpr UINT WM_TOOLBAR_BUTTON = WM_TOOLBAR_COMMAND;

class CToolBarWnd : public CMediaFrameBaseWnd {
 public:
  CToolBarWnd();
  ~CToolBarWnd() override;

  BOOL PreTranslateMessage(MSG* message) override;
  /// Draws every button, the hot one in the hover state.
  virtual void DrawButtons(CDC* dc);
  /// Derived bars add their buttons here.
  virtual void CreateButtons() {}
  /// Remembers the button as the last clicked one.
  virtual void OnButtonClicked(CToolBarButtonInfo* button) { m_lastClicked = button; }

  /// A button with text string textId whose images are those bitmap resources (0: none).
  CToolBarButtonInfo* AddButton(UINT textId, int commandId, UINT normalBitmap, UINT hoverBitmap, UINT disabledBitmap,
                                UINT checkedBitmap);
  void AddSeparator();
  void EnableButton(int commandId, bool enable, bool repaint);
  void SetButtonChecked(int commandId, bool checked, bool repaint);
  /// The first button with the command, null when none.
  CToolBarButtonInfo* FindButton(int commandId) const;
  /// Places the buttons left to right and registers their tooltips.
  void LayoutButtons();

  const std::list<CToolBarButtonInfo*>& GetButtons() const { return m_buttons; }
  CToolBarButtonInfo* GetHotButton() const { return m_hot; }
  CToolBarButtonInfo* GetLastClicked() const { return m_lastClicked; }
  CToolTipCtrl& GetBarToolTip() { return m_barToolTip; }
  void SetToolTips(bool on) { m_toolTips = on; }
  void SetShowText(bool on) { m_showText = on; }
  void SetButtonSize(int width, int height) {
    m_buttonWidth = width;
    m_buttonHeight = height;
  }
  void SetFixedWidth(bool on) { m_fixedWidth = on; }
  void SetTextBeside(bool on) { m_textBeside = on; }

 protected:
  DECLARE_MESSAGE_MAP()

  int OnCreate(LPCREATESTRUCT cs);
  void OnPaint();
  void OnSize(UINT type, int cx, int cy);
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnDestroy();
  void OnLButtonUp(UINT flags, CPoint point);
  void OnTimer(UINT_PTR id);
  void DrawExtras(CDC* dc) override { DrawButtons(dc); }

  /// The first enabled, non-separator button under the point.
  CToolBarButtonInfo* ButtonAt(POINT point) const;
  void SetHot(CToolBarButtonInfo* button);

  CToolBarButtonInfo* m_hot = nullptr;
  CToolBarButtonInfo* m_lastClicked = nullptr;
  CToolTipCtrl m_barToolTip;
  std::list<CToolBarButtonInfo*> m_buttons;
  bool m_toolTips = false;
  bool m_showText = true;
  int m_buttonWidth = 32;
  int m_buttonHeight = 32;
  bool m_fixedWidth = true;
  bool m_textBeside = false;
  int m_registeredTips = 0;
};
