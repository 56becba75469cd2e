#pragma once
// The main window's button bar: Open, Start, Stop, Exit and Help with their texts below,
// and the logo at the right end, whose click opens the About box.

#include "CQXImage.h"
#include "CRect.h"
#include "CToolBarWnd.h"

class CMainToolbarWnd : public CToolBarWnd {
 public:
  CMainToolbarWnd();
  ~CMainToolbarWnd() override = default;

  /// The five buttons, each followed by a separator.
  void CreateButtons() override;
  /// Every button in its own state; the hot one in the hover state unless it is disabled.
  void DrawButtons(CDC* dc) override;
  void OnButtonClicked(CToolBarButtonInfo* button) override { CToolBarWnd::OnButtonClicked(button); }

  /// Where the logo was last painted.
  const CRect& GetLogoRect() const { return m_logoRect; }

 protected:
  DECLARE_MESSAGE_MAP()

  void OnPaint();
  void OnLButtonDown(UINT flags, CPoint point);

  CRect m_logoRect;
  CQXImage m_logo;
};
