#pragma once
// The open and save file dialogs on the toolkit's file dialog: one file, several
// (OFN_ALLOWMULTISELECT), or a file to write (with OFN_OVERWRITEPROMPT asking before an
// existing file is replaced); filters in the Windows form "Text|*.txt|All|*.*||".

#include <string>
#include <vector>

#include "CDialog.h"

class QFileDialog;

/// What the dialog is asked for and answers, as the system's file dialogs keep it.
struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  /// Pairs of description and patterns, each ending in '\0', the list in "\0\0".
  LPCSTR lpstrFilter;
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  /// The chosen filter, from 1.
  DWORD nFilterIndex;
  /// The chosen file: its full path, or for several the folder and the names, each ending in
  /// '\0', the list in "\0\0"; nMaxFile bytes.
  LPSTR lpstrFile;
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  void* lpfnHook;
  LPCSTR lpTemplateName;
};
using OPENFILENAMEA = OPENFILENAME;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;

/// CommDlgExtendedError's answers: the dialog could not be shown; the chosen names did not
/// fit the file buffer (the system's; here the walk keeps every name, so it is not answered).
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

/// Why the thread's last file dialog ended without a file: 0 when the user cancelled it.
DWORD CommDlgExtendedError();

class CFileDialog : public CDialog {
public:
  /// An open (openFileDialog TRUE) or save dialog: default extension without the dot, initial
  /// file name, OFN_ flags and the filter text with '|' separators.
  explicit CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension = nullptr, LPCSTR fileName = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                       CWnd* parent = nullptr);
  ~CFileDialog() override;

  /// Runs the dialog: IDOK with the chosen files, IDCANCEL when cancelled (or, with
  /// CommDlgExtendedError CDERR_DIALOGFAILURE, when no display can show it).
  INT_PTR DoModal() override;

  /// The first chosen file's full path, its name, its extension (without the dot) and its
  /// name without the extension.
  std::string GetPathName() const;
  std::string GetFileName() const;
  std::string GetFileExt() const;
  std::string GetFileTitle() const;
  /// The folder of the chosen files.
  std::string GetFolderPath() const;
  /// A walk over the chosen files: GetNextPathName answers each full path in turn and sets
  /// position to null after the last.
  POSITION GetStartPosition() const;
  std::string GetNextPathName(POSITION& position) const;
  BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }

  OPENFILENAME m_ofn{};
  BOOL m_bOpenFileDialog;

  /// The layer's own: sets up the toolkit's dialog as DoModal shows it (its kind, title, file
  /// types, folder and file).
  void PrepareToolkitDialog(QFileDialog& dialog) const;

private:
  /// Writes the chosen files into m_ofn.lpstrFile as the system's dialog does; false when the
  /// buffer is too small.
  bool FillFileBuffer();

  std::string m_filterText;
  std::string m_defaultExtension;
  std::vector<std::string> m_chosen;
  /// The file buffer when the caller gives none.
  std::vector<char> m_fileBuffer;
  std::string m_filterBlock;
};
