#pragma once
// The edit class's procedure ("Edit"): a toolkit line edit whose typing goes through the
// window's WM_KEYDOWN and WM_CHAR first; EN_CHANGE, EN_SETFOCUS and EN_KILLFOCUS to the
// parent. Seen by the layer's sources only.

#include "ControlProcedure.h"

class QLineEdit;

namespace vtui {

class EditProcedure : public ControlProcedure {
public:
  EditProcedure(CWnd* window, const CREATESTRUCT& cs);
  bool Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
  QLineEdit* Line() const;
  /// The line's text changed (typed or set): the window's text follows, then EN_CHANGE.
  void Changed();
  void ApplyColours(CWnd* window);

  /// Characters left for the user before the limit, with the selection replaced.
  int Room() const;
  /// Pastes as much of the clipboard as the limit leaves room for.
  void PasteWithinLimit();

  /// The user's limit (EM_LIMITTEXT): typing and pasting stop there, the program's text not.
  int m_limit;
  bool m_modified = false;
  bool m_setting = false;
};

}  // namespace vtui
