#pragma once
// The base of the settings forms: a form (a child window made from a dialog template) that
// tiles the program's background behind its controls and makes them transparent, and that
// hides its controls while it is disabled, so a disabled form shows only its background.
// The window layer has no form view, so the form is a modeless child dialog of its pane.

#include "CBrush.h"
#include "CDialog.h"
#include "CQXGuiSet.h"
#include "CQXImage.h"

class CImgBaseFormView : public CDialog {
 public:
  explicit CImgBaseFormView(UINT templateId);
  ~CImgBaseFormView() override;

  /// The form of the template as a child of parent with that id and style (WS_VISIBLE shows
  /// it), placed at rect unless rect is empty. FALSE when the template is missing.
  virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      void* context = nullptr);
  /// Nothing of its own: the derived forms call it first.
  void DoDataExchange(CDataExchange* exchange) override { (void)exchange; }
  /// A form has no OK or Cancel: Enter and Escape leave it as it is.
  void OnOK() override {}
  void OnCancel() override {}

  /// The tiled background (not owned; null: the look set's window colour).
  void SetBackgroundImage(CQXImage* image) { m_backgroundImage = image; }
  CQXGuiSet& GetGuiSet() { return m_guiSet; }
  /// The size of the form as its template makes it.
  CSize GetTotalSize() const { return m_totalSize; }

 protected:
  DECLARE_MESSAGE_MAP()

  void OnPaint();
  BOOL OnEraseBkgnd(CDC* dc);
  HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  void OnHScroll(UINT code, UINT position, CWnd* scrollBar);
  void OnVScroll(UINT code, UINT position, CWnd* scrollBar);
  /// Every child follows the form: enabled and shown, or disabled and hidden.
  void OnEnable(BOOL enable);
  /// The tiled background moves with the content when the form is larger than its window.
  void InvalidateWhenScrolling();

  CQXGuiSet m_guiSet;
  CBrush m_hollowBrush;
  CBrush m_solidBrush;
  CQXImage* m_backgroundImage = nullptr;
  UINT m_templateId;
  CSize m_totalSize;
};
