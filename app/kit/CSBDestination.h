#pragma once
// The folder chooser of the program's working folder: opens at a given folder and shows the
// selected folder's path as the dialog's status text.

#include <string>

#include "CBrowseForFolder.h"

class CSBDestination : public CBrowseForFolder {
 public:
  /// Owner window and the string resource of the title.
  explicit CSBDestination(HWND owner = nullptr, int titleId = 0);
  ~CSBDestination() override;

  /// The folder selected when the dialog opens.
  void SetInitialSelection(const std::string& path) { m_InitialSelection = path; }
  const std::string& GetInitialSelection() const { return m_InitialSelection; }

 protected:
  /// Selects the initial folder and shows it as status text.
  void OnInit() const override;
  /// Shows the item's path as status text, empty for an item without one.
  void OnSelChanged(LPCITEMIDLIST item) const override;

 private:
  std::string m_InitialSelection;
};
