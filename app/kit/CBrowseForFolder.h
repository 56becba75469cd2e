#pragma once
// A folder chooser on the system's folder dialog: derived classes act when the dialog opens
// and when its selection moves; the chosen folder is kept once the user confirms it.

#include <string>

#include "FolderBrowser.h"

class CBrowseForFolder {
 public:
  /// Owner window, root item (null: the desktop) and the string resource of the title (0 or
  /// less: no title).
  CBrowseForFolder(HWND owner = nullptr, LPCITEMIDLIST root = nullptr, int titleId = 0);
  virtual ~CBrowseForFolder() = 0;
  CBrowseForFolder(const CBrowseForFolder&) = delete;
  CBrowseForFolder& operator=(const CBrowseForFolder&) = delete;

  // The setters change nothing while the dialog is open.
  void SetOwner(HWND owner);
  void SetRoot(LPCITEMIDLIST root);
  void SetTitle(const std::string& title);
  /// The title from a string resource; an id of 0 or less, or a missing string, changes nothing.
  bool SetTitle(int titleId);
  void SetFlags(UINT flags);
  UINT GetFlags() const { return m_BrowseInfo.ulFlags; }
  /// The title, null when none is set.
  const char* GetTitle() const { return m_BrowseInfo.lpszTitle; }
  /// Runs the folder dialog; true when the user chose an item with a file-system path,
  /// which then becomes the chosen folder. A cancel or an item without a path keeps the
  /// chosen folder as it was.
  bool SelectFolder();
  /// The chosen folder ending in exactly one "/" ("/" stays "/"); empty when none was chosen.
  std::string GetSelectedFolder() const;
  /// The display name of the last chosen item.
  std::string GetDisplayName() const { return m_DisplayName; }
  /// Whether the dialog is open (its window known).
  bool IsDialogOpen() const { return m_DialogWindow != nullptr; }

 protected:
  /// The dialog is up.
  virtual void OnInit() const {}
  /// The dialog's selection moved to item.
  virtual void OnSelChanged(LPCITEMIDLIST /*item*/) const {}
  /// Selects a folder of the open dialog; nothing while it is closed.
  void SetSelection(const std::string& path) const;
  /// Shows a status text in the open dialog (BIF_STATUSTEXT); nothing while it is closed.
  void SetStatusText(const std::string& text) const;

 private:
  static int BrowseCallback(HWND window, UINT message, LPARAM lParam, LPARAM data);

  std::string m_Title;
  BROWSEINFO m_BrowseInfo{};
  char m_DisplayName[MAX_PATH] = {};
  std::string m_SelectedPath;
  HWND m_DialogWindow = nullptr;
};
