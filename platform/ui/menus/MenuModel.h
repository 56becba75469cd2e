#pragma once
// The menu model behind HMENU: items in order, each with its flags, id, text, data and popup.
// Handles are numbers never given twice, so a stale one names no menu.

#include <memory>
#include <string>
#include <vector>

#include "GdiTypes.h"
#include "WindowMessages.h"

class CMenu;

namespace vtui {

struct MenuItem {
  UINT flags = 0;  ///< MF_ kind and state bits
  UINT id = 0;
  HMENU popup = nullptr;
  std::string text;
  ULONG_PTR data = 0;
  HBITMAP bitmap = nullptr;
};

struct MenuData {
  bool popup = false;
  std::vector<MenuItem> items;
  /// The CMenu attached to the handle, if any, and the one handed out otherwise.
  CMenu* attached = nullptr;
  std::unique_ptr<CMenu> temporary;
};

/// A new empty menu.
HMENU NewMenu(bool popup);
/// The menu of a handle, null when it names none. Window thread only.
MenuData* MenuDataOf(HMENU menu);
/// Forgets the menu and destroys its popups.
bool DeleteMenuData(HMENU menu);
/// The position of an item named by command (searched through popups: the menu holding it is
/// answered in owner) or by position; -1 when missing.
int FindItem(HMENU menu, UINT item, UINT flags, HMENU* owner);

}  // namespace vtui
