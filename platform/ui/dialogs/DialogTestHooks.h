#pragma once
// Test hooks of the boxes and common dialogs: each replaces the toolkit's window, so window
// tests run them without a display and without a person. An empty function restores the
// real dialog.

#include <functional>
#include <string>
#include <vector>

#include "FileFilter.h"
#include "FolderBrowser.h"

namespace vtui {

/// Every message box (MessageBox, AfxMessageBox) asks the hook; its answer is the box's
/// result (IDOK, IDYES, ...).
void SetMessageBoxHook(
    std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT type)> hook);

/// SHBrowseForFolder asks the hook: false = cancelled; an empty chosen path = an item without
/// a file-system path. While it runs, FolderDialogWindow() is the dialog's window, so the hook
/// may call info.lpfn with BFFM_INITIALIZED and BFFM_SELCHANGED as the real dialog does.
void SetFolderDialogHook(std::function<bool(const BROWSEINFO& info, std::string* chosenPath)> hook);
/// The running folder dialog's window (it answers BFFM_SETSELECTIONA, BFFM_SETSTATUSTEXTA and
/// BFFM_ENABLEOK); null when none runs.
HWND FolderDialogWindow();
/// What the callback last set in the running or last folder dialog.
std::string FolderDialogSelection();
std::string FolderDialogStatusText();

/// CFileDialog::DoModal asks the hook: open (true) or save, and the chosen full paths (one,
/// or several for OFN_ALLOWMULTISELECT); false = cancelled.
void SetFileDialogHook(std::function<bool(bool open, std::vector<std::string>* chosen)> hook);
/// The file types the running or last file dialog offered, in its list's order.
std::vector<FileFilter> FileDialogFilters();

/// ShellExecute hands the target (an address or a file) to the hook instead of the desktop;
/// its answer is ShellExecute's (above 32: success).
void SetShellOpenHook(std::function<int(const std::string& target)> hook);

}  // namespace vtui
