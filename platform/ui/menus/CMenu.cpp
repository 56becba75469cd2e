/*
 * Implements CMenu and the handle-level menu functions over menu data reached through MenuDataOf.
 * Each edit finds its item with vtui::FindItem, which may name a nested popup in owner. It then
 * changes that menu's item vector and calls Changed so the shown bar or popup is updated. A handle
 * has at most one attached CMenu; otherwise FromHandle lends it a temporary wrapper that the menu
 * data owns.
 */
#include "CMenu.h"

#include <algorithm>
#include <cstring>

#include "CWinApp.h"
#include "CWnd.h"
#include "MenuModel.h"
#include "MenuPresenter.h"
#include "ModuleResources.h"

using vtui::MenuData;
using vtui::MenuDataOf;
using vtui::MenuItem;

namespace {

// State and type bits are kept apart so GetMenuState and the MENUITEMINFO calls can report or
// replace one group without touching the other.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;
constexpr UINT kTypeBits =
    MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK | MF_HELP | MFT_RADIOCHECK;

/// The item the flags describe; false for a popup handle that names no menu.
bool MakeItem(UINT flags, UINT_PTR id, LPCSTR text, MenuItem* item) {
  // Every field is reset because ModifyMenu overwrites the whole item. MF_BYPOSITION only says how
  // an item is named, and MF_POPUP comes back only if id names a real menu.
  item->flags = flags & ~(MF_BYPOSITION | MF_POPUP);
  item->id = 0;
  item->popup = nullptr;
  item->text.clear();
  item->data = 0;
  item->bitmap = nullptr;
  if (flags & MF_POPUP) {
    item->popup = reinterpret_cast<HMENU>(id);
    // A popup handle the data doesn't know makes InsertMenu and ModifyMenu fail before the menu is
    // changed.
    if (!MenuDataOf(item->popup)) return false;
    item->flags |= MF_POPUP;
  } else {
    item->id = static_cast<UINT>(id);
  }
  if (flags & MF_OWNERDRAW) {
    // The text parameter carries the owner's data; the item keeps no text.
    item->data = reinterpret_cast<ULONG_PTR>(text);
  } else if (flags & MF_BITMAP) {
    item->bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(text));
  } else if (!(flags & MF_SEPARATOR) && text) {
    // Texts are capped at kMaxMenuText: a 200-character text keeps its first 127 characters.
    item->text.assign(text, strnlen(text, kMaxMenuText));
  }
  return true;
}

// Every edit that changes a menu's items ends here, so the shown menu is rebuilt from the data.
void Changed(HMENU menu) {
  vtui::MenuChanged(menu);
}

// Builds each popup fully before appending it to its parent under its new handle. A failed nested
// build stops the whole build.
bool BuildFromTemplate(HMENU menu, const std::vector<vt::MenuTemplateItem>& items) {
  for (const vt::MenuTemplateItem& t : items) {
    CMenu* m = CMenu::FromHandle(menu);
    if (t.flags & vt::kMenuPopup) {
      const HMENU popup = vtui::NewMenu(true);
      if (!BuildFromTemplate(popup, t.items)) return false;
      m->AppendMenu(MF_POPUP | (t.flags & ~vt::kMenuPopup), reinterpret_cast<UINT_PTR>(popup),
                    t.text.c_str());
    } else if (t.flags & vt::kMenuSeparator) {
      m->AppendMenu(MF_SEPARATOR);
    } else {
      m->AppendMenu(MF_STRING | t.flags, t.id, t.text.c_str());
    }
  }
  return true;
}

}  // namespace

// A temporary wrapper is owned by the menu's data, so it only gives up that ownership and leaves
// the menu alive. An attached or plain wrapper destroys the menu it holds.
CMenu::~CMenu() {
  if (m_hMenu) {
    MenuData* data = MenuDataOf(m_hMenu);
    if (data && data->temporary.get() == this) {
      data->temporary.release();
    } else {
      DestroyMenu();
    }
  }
}

// An attached wrapper wins. Otherwise one temporary wrapper is made once and returned on every
// later call. It gets m_hMenu directly, without Attach, so the menu stays free for an attached
// wrapper.
CMenu* CMenu::FromHandle(HMENU menu) {
  MenuData* data = MenuDataOf(menu);
  if (!data) return nullptr;
  if (data->attached) return data->attached;
  if (!data->temporary) {
    data->temporary = std::make_unique<CMenu>();
    data->temporary->m_hMenu = menu;
  }
  return data->temporary.get();
}

BOOL CMenu::Attach(HMENU menu) {
  MenuData* data = MenuDataOf(menu);
  // Keeps one menu per wrapper and one attached wrapper per menu.
  if (m_hMenu || !data || data->attached) return FALSE;
  m_hMenu = menu;
  data->attached = this;
  return TRUE;
}

HMENU CMenu::Detach() {
  const HMENU menu = m_hMenu;
  // Only the attached wrapper clears the data's link, so a temporary wrapper leaves another
  // object's attachment alone.
  if (MenuData* data = MenuDataOf(menu))
    if (data->attached == this) data->attached = nullptr;
  m_hMenu = nullptr;
  return menu;
}

BOOL CMenu::CreateMenu() {
  return m_hMenu ? FALSE : Attach(vtui::NewMenu(false));
}
BOOL CMenu::CreatePopupMenu() {
  return m_hMenu ? FALSE : Attach(vtui::NewMenu(true));
}

BOOL CMenu::LoadMenu(UINT id) {
  return LoadMenu(MAKEINTRESOURCE(id));
}

BOOL CMenu::LoadMenu(LPCSTR name) {
  if (m_hMenu) return FALSE;
  const HMENU menu = ::LoadMenu(AfxGetResourceHandle(), name);
  return menu && Attach(menu);
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  const HMENU menu = m_hMenu;
  // Detaches first so no wrapper keeps the handle, then stops showing the menu before its data is
  // deleted.
  Detach();
  vtui::ForgetShownMenu(menu);
  return vtui::DeleteMenuData(menu);
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCSTR text) {
  // -1 as a position exceeds any item count, so InsertMenu takes its append path.
  return InsertMenu(static_cast<UINT>(-1), flags | MF_BYPOSITION, id, text);
}

BOOL CMenu::InsertMenu(UINT item, UINT flags, UINT_PTR id, LPCSTR text) {
  MenuData* data = MenuDataOf(m_hMenu);
  if (!data) return FALSE;
  MenuItem made;
  if (!MakeItem(flags, id, text, &made)) return FALSE;
  HMENU owner = m_hMenu;
  int at = static_cast<int>(data->items.size());
  // A position at or past the end appends to this menu itself without FindItem: with 3 items,
  // position 5 gives at = 3. Any other item is resolved by FindItem, which may set owner to a
  // nested popup that holds the command.
  if (!((flags & MF_BYPOSITION) && item >= data->items.size())) {
    at = vtui::FindItem(m_hMenu, item, flags, &owner);
    if (at < 0) return FALSE;
  }
  MenuData* target = MenuDataOf(owner);
  target->items.insert(target->items.begin() + at, std::move(made));
  Changed(owner);
  return TRUE;
}

BOOL CMenu::ModifyMenu(UINT item, UINT flags, UINT_PTR id, LPCSTR text) {
  HMENU owner = nullptr;
  const int at = vtui::FindItem(m_hMenu, item, flags, &owner);
  if (at < 0) return FALSE;
  MenuItem made;
  if (!MakeItem(flags, id, text, &made)) return FALSE;
  MenuItem& old = MenuDataOf(owner)->items[static_cast<size_t>(at)];
  // A popup the item no longer opens goes with it, as on Windows.
  if (old.popup && old.popup != made.popup) vtui::DeleteMenuData(old.popup);
  old = std::move(made);
  Changed(owner);
  return TRUE;
}

BOOL CMenu::RemoveMenu(UINT item, UINT flags) {
  HMENU owner = nullptr;
  const int at = vtui::FindItem(m_hMenu, item, flags, &owner);
  if (at < 0) return FALSE;
  auto& items = MenuDataOf(owner)->items;
  // The popup the item opened is not destroyed here; its handle stays valid for the caller.
  items.erase(items.begin() + at);
  Changed(owner);
  return TRUE;
}

BOOL CMenu::DeleteMenu(UINT item, UINT flags) {
  HMENU owner = nullptr;
  const int at = vtui::FindItem(m_hMenu, item, flags, &owner);
  if (at < 0) return FALSE;
  auto& items = MenuDataOf(owner)->items;
  const HMENU popup = items[static_cast<size_t>(at)].popup;
  items.erase(items.begin() + at);
  if (popup) {
    // The popup is taken off screen before its data is deleted.
    vtui::ForgetShownMenu(popup);
    vtui::DeleteMenuData(popup);
  }
  Changed(owner);
  return TRUE;
}

int CMenu::GetMenuItemCount() const {
  const MenuData* data = MenuDataOf(m_hMenu);
  // -1 tells a bad handle apart from an empty menu, which gives 0.
  return data ? static_cast<int>(data->items.size()) : -1;
}

UINT CMenu::GetMenuItemID(int position) const {
  const MenuData* data = MenuDataOf(m_hMenu);
  if (!data || position < 0 || static_cast<size_t>(position) >= data->items.size())
    return static_cast<UINT>(-1);
  const MenuItem& item = data->items[static_cast<size_t>(position)];
  if (item.popup) return static_cast<UINT>(-1);
  // The popup test comes first, so a popup item gives -1 whatever its id; a separator gives 0.
  return (item.flags & MF_SEPARATOR) ? 0 : item.id;
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const {
  HMENU owner = nullptr;
  const int at = vtui::FindItem(m_hMenu, item, flags, &owner);
  if (at < 0) return static_cast<UINT>(-1);
  const MenuItem& m = MenuDataOf(owner)->items[static_cast<size_t>(at)];
  if (m.popup) {
    const MenuData* popup = MenuDataOf(m.popup);
    const UINT count = popup ? static_cast<UINT>(popup->items.size()) : 0;
    // For a popup with 5 items and MF_GRAYED this is (5 << 8) | 0x10 | 0x01 = 0x511. Only the low
    // byte of the flags survives, so MF_DEFAULT and MF_HELP are not reported.
    return (count << 8) | ((m.flags | MF_POPUP) & 0xFF);
  }
  return m.flags & (kStateBits | kTypeBits);
}

int CMenu::GetMenuString(UINT item, LPSTR buffer, int size, UINT flags) const {
  std::string text;
  const int n = GetMenuString(item, text, flags);
  // With no buffer the full length comes back. Otherwise the count copied comes back: "Open" into
  // a 3-character buffer gives "Op" and 2.
  if (!buffer || size <= 0) return n;
  const size_t copied = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), copied);
  buffer[copied] = '\0';
  return static_cast<int>(copied);
}

int CMenu::GetMenuString(UINT item, std::string& text, UINT flags) const {
  text.clear();
  HMENU owner = nullptr;
  const int at = vtui::FindItem(m_hMenu, item, flags, &owner);
  if (at < 0) return 0;
  // Owner-drawn, bitmap and separator items keep no text, so they give an empty string and 0.
  text = MenuDataOf(owner)->items[static_cast<size_t>(at)].text;
  return static_cast<int>(text.size());
}

CMenu* CMenu::GetSubMenu(int position) const {
  const MenuData* data = MenuDataOf(m_hMenu);
  if (!data || position < 0 || static_cast<size_t>(position) >= data->items.size()) return nullptr;
  // Goes through FromHandle, so the caller gets the popup's attached wrapper or its temporary one.
  return FromHandle(data->items[static_cast<size_t>(position)].popup);
}

UINT CMenu::CheckMenuItem(UINT item, UINT flags) {
  HMENU owner = nullptr;
  const int at = vtui::FindItem(m_hMenu, item, flags, &owner);
  if (at < 0) return static_cast<UINT>(-1);
  MenuItem& m = MenuDataOf(owner)->items[static_cast<size_t>(at)];
  const UINT previous = m.flags & MF_CHECKED;
  m.flags = (m.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  // Changed is called only when the check state really changes, so checking an item that is
  // already checked causes no update.
  if (previous != (m.flags & MF_CHECKED)) Changed(owner);
  return previous;
}

UINT CMenu::EnableMenuItem(UINT item, UINT flags) {
  HMENU owner = nullptr;
  const int at = vtui::FindItem(m_hMenu, item, flags, &owner);
  if (at < 0) return static_cast<UINT>(-1);
  MenuItem& m = MenuDataOf(owner)->items[static_cast<size_t>(at)];
  const UINT previous = m.flags & (MF_GRAYED | MF_DISABLED);
  m.flags = (m.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  if (previous != (m.flags & (MF_GRAYED | MF_DISABLED))) Changed(owner);
  return previous;
}

BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags) {
  BOOL found = FALSE;
  // The range is inclusive. Breaking at last stops the counter from wrapping when last is the
  // largest UINT. FALSE comes back when item is outside the range or no such item exists.
  for (UINT i = first; i <= last; ++i) {
    if (CheckMenuItem(i, flags | (i == item ? MF_CHECKED : MF_UNCHECKED)) != static_cast<UINT>(-1) &&
        i == item)
      found = TRUE;
    if (i == last) break;
  }
  return found;
}

BOOL CMenu::GetMenuItemInfo(UINT item, MENUITEMINFO* info, BOOL byPosition) const {
  if (!info) return FALSE;
  HMENU owner = nullptr;
  const int at = vtui::FindItem(m_hMenu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &owner);
  if (at < 0) return FALSE;
  const MenuItem& m = MenuDataOf(owner)->items[static_cast<size_t>(at)];
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = m.flags & kTypeBits;
  if (info->fMask & MIIM_STATE) info->fState = m.flags & kStateBits;
  if (info->fMask & MIIM_ID) info->wID = m.id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = m.popup;
  if (info->fMask & MIIM_DATA) info->dwItemData = m.data;
  if (info->fMask & MIIM_BITMAP) info->hbmpItem = m.bitmap;
  // Items keep no check-mark bitmaps, so these always read as null.
  if (info->fMask & MIIM_CHECKMARKS) info->hbmpChecked = info->hbmpUnchecked = nullptr;
  // Text goes out for MIIM_STRING, or for MIIM_TYPE when the item holds plain text.
  const bool textAsked =
      (info->fMask & MIIM_STRING) ||
      ((info->fMask & MIIM_TYPE) && !(m.flags & (MF_OWNERDRAW | MF_BITMAP | MF_SEPARATOR)));
  if (textAsked) {
    if (info->dwTypeData && info->cch > 0) {
      // cch comes in as the buffer size and goes out as the count copied: with cch 4, "Open"
      // becomes "Ope" and cch becomes 3. Without a buffer, cch returns the full length.
      const size_t n = std::min(m.text.size(), static_cast<size_t>(info->cch - 1));
      std::memcpy(info->dwTypeData, m.text.data(), n);
      info->dwTypeData[n] = '\0';
      info->cch = static_cast<UINT>(n);
    } else {
      info->cch = static_cast<UINT>(m.text.size());
    }
  } else if (info->fMask & MIIM_TYPE) {
    // An owner-drawn item's type data is its data, a bitmap item's its bitmap.
    info->dwTypeData =
        (m.flags & MF_OWNERDRAW) ? reinterpret_cast<LPSTR>(m.data) : reinterpret_cast<LPSTR>(m.bitmap);
  }
  return TRUE;
}

BOOL CMenu::SetMenuItemInfo(UINT item, const MENUITEMINFO* info, BOOL byPosition) {
  if (!info) return FALSE;
  HMENU owner = nullptr;
  const int at = vtui::FindItem(m_hMenu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &owner);
  if (at < 0) return FALSE;
  // The submenu is checked before anything is changed, so a bad handle leaves the item as it was.
  if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu && !MenuDataOf(info->hSubMenu)) return FALSE;
  MenuItem& m = MenuDataOf(owner)->items[static_cast<size_t>(at)];
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) {
    m.flags = (m.flags & ~kTypeBits) | (info->fType & kTypeBits);
    // An item that becomes owner-drawn, a separator or a bitmap loses its text.
    if (m.flags & (MF_OWNERDRAW | MF_SEPARATOR | MF_BITMAP)) m.text.clear();
    if ((info->fMask & MIIM_TYPE) && (info->fType & MF_OWNERDRAW))
      m.data = reinterpret_cast<ULONG_PTR>(info->dwTypeData);
    if ((info->fMask & MIIM_TYPE) && (info->fType & MF_BITMAP))
      m.bitmap = reinterpret_cast<HBITMAP>(info->dwTypeData);
  }
  if (info->fMask & MIIM_STATE) m.flags = (m.flags & ~kStateBits) | (info->fState & kStateBits);
  if (info->fMask & MIIM_ID) m.id = info->wID;
  if (info->fMask & MIIM_SUBMENU) {
    // A popup that is replaced is destroyed, as in ModifyMenu.
    if (m.popup && m.popup != info->hSubMenu) vtui::DeleteMenuData(m.popup);
    m.popup = info->hSubMenu;
    m.flags = info->hSubMenu ? (m.flags | MF_POPUP) : (m.flags & ~MF_POPUP);
  }
  if (info->fMask & MIIM_DATA) m.data = info->dwItemData;
  if (info->fMask & MIIM_BITMAP) m.bitmap = info->hbmpItem;
  const bool textGiven =
      (info->fMask & MIIM_STRING) ||
      ((info->fMask & MIIM_TYPE) && !(info->fType & (MF_OWNERDRAW | MF_BITMAP | MF_SEPARATOR)));
  // An owner-drawn item never takes text, even when MIIM_STRING asks for it.
  if (textGiven && !(m.flags & MF_OWNERDRAW))
    m.text = info->dwTypeData ? std::string(info->dwTypeData, strnlen(info->dwTypeData, kMaxMenuText))
                              : std::string();
  Changed(owner);
  return TRUE;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT) {
  // The owner must have a window. The call returns only when the popup closes.
  if (!MenuDataOf(m_hMenu) || !owner || !owner->m_hWnd) return FALSE;
  return static_cast<BOOL>(vtui::TrackPopup(m_hMenu, flags, x, y, owner));
}

// Works on the handle alone: the menu is taken off screen, then its data is deleted.
BOOL DestroyMenu(HMENU menu) {
  vtui::ForgetShownMenu(menu);
  return vtui::DeleteMenuData(menu);
}

BOOL IsMenu(HMENU menu) {
  return MenuDataOf(menu) != nullptr;
}

HMENU LoadMenu(HINSTANCE module, LPCSTR name) {
  HRSRC found = FindResourceA(module, name, RT_MENU);
  if (!found) return nullptr;
  const auto* menuTemplate = static_cast<const vt::MenuTemplate*>(LockResource(LoadResource(module, found)));
  const HMENU menu = vtui::NewMenu(false);
  // A build that fails deletes the menu bar it had begun, so no partial menu is left behind.
  if (!BuildFromTemplate(menu, menuTemplate->items)) {
    vtui::DeleteMenuData(menu);
    return nullptr;
  }
  return menu;
}

BOOL SetMenu(HWND window, HMENU menu) {
  CWnd* w = CWnd::FromHandle(window);
  // Goes through FromHandle, so a menu with no attached wrapper is passed as its temporary one.
  return w ? w->SetMenu(CMenu::FromHandle(menu)) : FALSE;
}

HMENU GetMenu(HWND window) {
  CWnd* w = CWnd::FromHandle(window);
  return w && w->GetMenu() ? w->GetMenu()->m_hMenu : nullptr;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, LPCRECT) {
  CWnd* w = CWnd::FromHandle(owner);
  if (!MenuDataOf(menu) || !w) return FALSE;
  return static_cast<BOOL>(vtui::TrackPopup(menu, flags, x, y, w));
}
