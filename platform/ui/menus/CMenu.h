#pragma once
// Menus: a model of our own (items with ids, texts, states, popups, owner-drawn data) that
// a frame shows as its menu bar and TrackPopupMenu as a popup, both through the toolkit.

#include <string>

#include "CObject.h"
#include "CRect.h"
#include "GdiTypes.h"
#include "WindowMessages.h"

class CWnd;

// Item flags (MF_*): state, kind, and whether an item is named by id or position.
constexpr UINT MF_INSERT = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_DEFAULT = 0x1000;
constexpr UINT MF_HELP = 0x4000;
constexpr UINT MF_MOUSESELECT = 0x8000;

// MENUITEMINFO: which members count (fMask), kinds (fType) and states (fState).
constexpr UINT MIIM_STATE = 0x0001;
constexpr UINT MIIM_ID = 0x0002;
constexpr UINT MIIM_SUBMENU = 0x0004;
constexpr UINT MIIM_CHECKMARKS = 0x0008;
constexpr UINT MIIM_TYPE = 0x0010;
constexpr UINT MIIM_DATA = 0x0020;
constexpr UINT MIIM_STRING = 0x0040;
constexpr UINT MIIM_BITMAP = 0x0080;
constexpr UINT MIIM_FTYPE = 0x0100;
constexpr UINT MFT_STRING = MF_STRING;
constexpr UINT MFT_BITMAP = MF_BITMAP;
constexpr UINT MFT_MENUBARBREAK = MF_MENUBARBREAK;
constexpr UINT MFT_MENUBREAK = MF_MENUBREAK;
constexpr UINT MFT_OWNERDRAW = MF_OWNERDRAW;
constexpr UINT MFT_RADIOCHECK = 0x0200;
constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;
constexpr UINT MFS_GRAYED = 0x0003;
constexpr UINT MFS_DISABLED = MFS_GRAYED;
constexpr UINT MFS_CHECKED = MF_CHECKED;
constexpr UINT MFS_HILITE = MF_HILITE;
constexpr UINT MFS_ENABLED = MF_ENABLED;
constexpr UINT MFS_UNCHECKED = MF_UNCHECKED;
constexpr UINT MFS_DEFAULT = MF_DEFAULT;

/// One item as GetMenuItemInfo and SetMenuItemInfo pass it.
struct MENUITEMINFO {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPSTR dwTypeData;  ///< the text; GetMenuItemInfo copies up to cch - 1 characters
  UINT cch;
  HBITMAP hbmpItem;
};

// TrackPopupMenu flags.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

/// A menu text keeps at most this many characters.
constexpr size_t kMaxMenuText = 127;

class CMenu : public CObject {
public:
  CMenu() = default;
  /// Destroys the menu it holds (Detach first to keep it).
  ~CMenu() override;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  HMENU m_hMenu = nullptr;

  /// The wrapper of a handle: the CMenu attached to it, else one the menu keeps; null for a
  /// handle that names no menu.
  static CMenu* FromHandle(HMENU menu);
  HMENU GetSafeHmenu() const { return m_hMenu; }
  operator HMENU() const { return m_hMenu; }
  BOOL Attach(HMENU menu);
  HMENU Detach();

  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  /// The menu resource id of the resource module (AfxGetResourceHandle); FALSE when missing.
  BOOL LoadMenu(UINT id);
  BOOL LoadMenu(LPCSTR name);
  /// Destroys the menu and its popups.
  BOOL DestroyMenu();

  /// With MF_POPUP, id is the popup's HMENU; with MF_OWNERDRAW, text is the item's data.
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr);
  /// Inserts before the item (by command or position; position -1 appends).
  BOOL InsertMenu(UINT item, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr);
  BOOL ModifyMenu(UINT item, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr);
  /// Takes the item out; a popup it opened lives on.
  BOOL RemoveMenu(UINT item, UINT flags);
  /// Takes the item out and destroys the popup it opened.
  BOOL DeleteMenu(UINT item, UINT flags);

  /// -1 for a handle that names no menu.
  int GetMenuItemCount() const;
  /// The command id; -1 (as UINT) for a popup or no item, 0 for a separator.
  UINT GetMenuItemID(int position) const;
  /// The state flags; a popup's item count in the high byte; -1 (as UINT) when missing.
  UINT GetMenuState(UINT item, UINT flags) const;
  /// Copies the text (at most size - 1 characters); an owner-drawn item's is empty.
  int GetMenuString(UINT item, LPSTR buffer, int size, UINT flags) const;
  int GetMenuString(UINT item, std::string& text, UINT flags) const;
  CMenu* GetSubMenu(int position) const;
  /// The previous MF_CHECKED state, -1 (as DWORD) when missing.
  UINT CheckMenuItem(UINT item, UINT flags);
  /// The previous MF_GRAYED/MF_DISABLED state, -1 when missing.
  UINT EnableMenuItem(UINT item, UINT flags);
  BOOL CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags);
  BOOL GetMenuItemInfo(UINT item, MENUITEMINFO* info, BOOL byPosition = FALSE) const;
  BOOL SetMenuItemInfo(UINT item, const MENUITEMINFO* info, BOOL byPosition = FALSE);

  /// Shows the popup at (x, y) on the screen for owner; returns when it closes. The chosen
  /// command is posted to owner as WM_COMMAND, or returned with TPM_RETURNCMD (0: none).
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);
};

BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
HMENU LoadMenu(HINSTANCE module, LPCSTR name);
BOOL SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
/// The position of the item under a screen point in a shown menu (the window's bar or an
/// open popup); -1 for none.
int MenuItemFromPoint(HWND window, HMENU menu, POINT screenPoint);
/// The screen rectangle of a shown item; FALSE when the menu is not shown.
BOOL GetMenuItemRect(HWND window, HMENU menu, UINT position, LPRECT rect);
/// The result of TrackPopupMenu as the function form gives it.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, LPCRECT rect);
