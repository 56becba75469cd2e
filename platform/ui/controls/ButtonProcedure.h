#pragma once
// The button class's procedure ("Button"): push buttons, check boxes and radio buttons are
// toolkit buttons; group boxes paint themselves; owner-drawn buttons ask their parent to draw
// them with WM_DRAWITEM. Seen by the layer's sources only.

#include "ControlProcedure.h"

namespace vtui {

class ButtonProcedure : public ControlProcedure {
public:
  ButtonProcedure(CWnd* window, DWORD style);
  bool Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
  DWORD Kind() const;
  bool IsCheckKind() const;
  bool IsRadioKind() const;
  /// The toolkit button was clicked: the check follows the button's kind, then BN_CLICKED.
  void Clicked();
  void SetCheck(UINT check);
  /// Unchecks the other automatic radio buttons of the group (WS_GROUP to WS_GROUP).
  void UncheckGroup();
  /// WM_DRAWITEM to the parent with the button's state (owner-drawn buttons).
  void DrawOwner(UINT action, CDC* paintDc = nullptr);
  void PaintGroupBox();
  void PaintToolkitBackground();
  void SetPushed(bool pushed);

  DWORD m_style;
  UINT m_check = BST_UNCHECKED;
  bool m_pushed = false;
  bool m_focus = false;
  bool m_tracking = false;
};

}  // namespace vtui
