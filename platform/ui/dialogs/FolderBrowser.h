#pragma once
// The shell's folder dialog: SHBrowseForFolder with its callback, item lists on the shell
// allocator and their file-system paths. The dialog is the toolkit's folder chooser.

#include "Com.h"
#include "WindowMessages.h"

/// An item of the shell's name space. Ours holds the item's file-system path (empty for an
/// item without one); it is allocated by the shell allocator and freed with CoTaskMemFree.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

/// The folder dialog's callback: (dialog window, BFFM_ message, lParam, the caller's lpData).
using BFFCALLBACK = int (*)(HWND window, UINT message, LPARAM lParam, LPARAM data);

/// What SHBrowseForFolder is asked for.
struct BROWSEINFOA {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;
  /// MAX_PATH bytes that receive the chosen item's display name; may be null.
  LPSTR pszDisplayName;
  LPCSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};
using BROWSEINFO = BROWSEINFOA;
using LPBROWSEINFOA = BROWSEINFOA*;
using LPBROWSEINFO = BROWSEINFOA*;

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x0002;
constexpr UINT BIF_STATUSTEXT = 0x0004;
constexpr UINT BIF_RETURNFSANCESTORS = 0x0008;
constexpr UINT BIF_EDITBOX = 0x0010;
constexpr UINT BIF_VALIDATE = 0x0020;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
constexpr UINT BIF_BROWSEINCLUDEFILES = 0x4000;

// Messages from the dialog to the callback.
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;
// Messages from the callback to the dialog window.
constexpr UINT BFFM_SETSTATUSTEXTA = WM_USER + 100;
constexpr UINT BFFM_ENABLEOK = WM_USER + 101;
constexpr UINT BFFM_SETSELECTIONA = WM_USER + 102;
constexpr UINT BFFM_SETSTATUSTEXT = BFFM_SETSTATUSTEXTA;
constexpr UINT BFFM_SETSELECTION = BFFM_SETSELECTIONA;

/// Runs the folder dialog; the chosen item (free it with the shell allocator) or null when
/// cancelled. The callback gets BFFM_INITIALIZED once the dialog is up and BFFM_SELCHANGED
/// whenever the selection moves.
LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info);
inline LPITEMIDLIST SHBrowseForFolder(LPBROWSEINFOA info) { return SHBrowseForFolderA(info); }
/// Copies the item's file-system path (MAX_PATH bytes); FALSE for an item without one.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST item, LPSTR path);
inline BOOL SHGetPathFromIDList(LPCITEMIDLIST item, LPSTR path) { return SHGetPathFromIDListA(item, path); }
/// The shell allocator: the task allocator, as on Windows.
HRESULT SHGetMalloc(IMalloc** allocator);
/// An item for a file-system path (empty: an item without a path); free it with ILFree.
LPITEMIDLIST ILCreateFromPathA(LPCSTR path);
inline LPITEMIDLIST ILCreateFromPath(LPCSTR path) { return ILCreateFromPathA(path); }
void ILFree(LPITEMIDLIST item);
