#pragma once
// A button window ("Button"): push button, check box, radio button, group box or owner-drawn
// button, by its style. The class's procedure does the work; this wrapper sends its messages.

#include "CWnd.h"
#include "ControlMessages.h"

class CButton : public CWnd {
public:
  CButton() = default;
  ~CButton() override = default;

  /// A child button with the caption, BS_* style and id.
  BOOL Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  /// BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
  int GetCheck() const;
  void SetCheck(int check);
  /// BST_PUSHED, BST_FOCUS and the check state.
  UINT GetState() const;
  /// Shows the button pushed in (TRUE) or out.
  void SetState(BOOL highlight);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT style, BOOL redraw = TRUE);
  /// Owner-drawn buttons (BS_OWNERDRAW) draw here: the parent hands WM_DRAWITEM back to the
  /// button when its own map leaves it.
  virtual void DrawItem(LPDRAWITEMSTRUCT item);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
