#pragma once
// The combo box class's procedure ("ComboBox"): a toolkit combo box holding the strings and
// their values; the user's choice goes to the parent as CBN_SELCHANGE. Seen by the layer's
// sources only.

#include <string>
#include <vector>

#include "ControlProcedure.h"

class QComboBox;

namespace vtui {

class ComboBoxProcedure : public ControlProcedure {
public:
  ComboBoxProcedure(CWnd* window, DWORD style);
  bool Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
  QComboBox* Combo() const;
  std::vector<std::string> Items() const;
  int Insert(int index, LPCSTR text);
  /// The window's text follows the selection (or the edit field).
  void SyncText();
  /// A drop-down's window shows only its closed box (a mask over the rest).
  void KeepToClosedBox();

  DWORD m_style;
  bool m_setting = false;
};

}  // namespace vtui
