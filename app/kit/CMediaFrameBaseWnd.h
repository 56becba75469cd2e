#pragma once
// A pane of the main window (and the main window itself): no system border, its own
// background through an off-screen bitmap, an optional caption bar with a title and a
// maximise/restore button reported to the parent, a raised border and a context menu.

#include <string>

#include "CQXGuiSet.h"
#include "CQXImage.h"
#include "CQXQShade.h"
#include "CSpawnFrameWnd.h"
#include "CToolTipCtrl.h"

class CBrush;

/// Sent to a pane's parent when its caption button toggles: wParam the pane, lParam 1
/// restore, 0 maximise.
constexpr UINT WM_PANE_CAPTION_TOGGLE = 2624;
/// The same message under the name the kit gave it first, for code written against that name.
constexpr UINT WM_PANE_CAPTION_TOGGLED = WM_PANE_CAPTION_TOGGLE;

class CMediaFrameBaseWnd : public CSpawnFrameWnd {
 public:
  CMediaFrameBaseWnd();
  ~CMediaFrameBaseWnd() override;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* message) override;
  /// Tip texts of tools named by their window, then the framework's routing.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  /// Disables the pane and its children when disable is true, enables them otherwise.
  virtual void EnableFrame(bool disable);
  /// Fills the background (tiled image or colour), the caption bar and the border.
  virtual void DrawBackground(CDC* dc);
  /// Tells the parent the new caption state.
  virtual void OnCaptionToggled();

  /// The client rectangle inset by 2, 18 pixels high.
  CRect GetCaptionRect() const;
  /// The square at the caption's right end, inset by 1.
  CRect GetCaptionButtonRect() const;
  /// The client rectangle inset by 2, below the caption bar when it is shown.
  CRect GetContentRect() const;
  void EnableAccelerators(bool on) { m_acceleratorsEnabled = on; }
  bool AreAcceleratorsEnabled() const { return m_acceleratorsEnabled; }

  void SetBackgroundImage(CQXImage* image) { m_backgroundImage = image; }
  void SetBorder(bool border) { m_border = border; }
  void SetCaption(bool caption) { m_caption = caption; }
  bool HasCaption() const { return m_caption; }
  bool GetCaptionState() const { return m_captionState; }
  void SetCaptionState(bool restore) { m_captionState = restore; }
  bool IsCaptionButtonPressed() const { return m_captionButton == 0; }
  void SetTitle(const std::string& title) { m_title = title; }
  void SetContextMenu(UINT menuId, UINT toolBarId) {
    m_contextMenuId = menuId;
    m_contextToolBarId = toolBarId;
  }
  CQXGuiSet& GetGuiSet() { return m_guiSet; }
  CToolTipCtrl& GetToolTip() { return m_toolTip; }

 protected:
  DECLARE_MESSAGE_MAP()

  BOOL OnEraseBkgnd(CDC* dc);
  HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
  int OnCreate(LPCREATESTRUCT cs);
  void OnSize(UINT type, int cx, int cy);
  void OnPaint();
  void OnContextMenu(CWnd* window, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  /// The tip of a child control: the second part of the string resource of its id.
  BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);

  /// Paints through an off-screen bitmap; the bar adds its buttons.
  void PaintPane(bool buttons);
  virtual void DrawExtras(CDC* /*dc*/) {}

  CQXQShade m_captionShade;
  CQXGuiSet m_guiSet;
  CQXImage* m_backgroundImage = nullptr;
  bool m_border = true;
  bool m_caption = false;
  bool m_captionState = false;
  UINT m_contextMenuId = 0;
  UINT m_contextToolBarId = 0;
  std::string m_title;
  int m_captionButton = -1;
  HACCEL m_accelerators = nullptr;
  bool m_acceleratorsEnabled = false;
  CBrush* m_hollowBrush = nullptr;
  CBrush* m_solidBrush = nullptr;
  CToolTipCtrl m_toolTip;
};

/// The thread's main window when it is a pane frame, else null.
CMediaFrameBaseWnd* GetMediaMainFrame();
