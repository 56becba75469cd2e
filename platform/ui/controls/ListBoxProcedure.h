#pragma once
// The list box class's procedure ("ListBox"): a toolkit list of strings and their values; the
// user's changes go to the parent as LBN_SELCHANGE and LBN_DBLCLK (with LBS_NOTIFY). Seen by
// the layer's sources only.

#include <string>
#include <vector>

#include "ControlProcedure.h"

class QListWidget;

namespace vtui {

class ListBoxProcedure : public ControlProcedure {
public:
  ListBoxProcedure(CWnd* window, DWORD style);
  bool Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
  QListWidget* List() const;
  std::vector<std::string> Items() const;
  int Insert(int index, LPCSTR text);
  bool Multiple() const;

  DWORD m_style;
  bool m_setting = false;
};

}  // namespace vtui
