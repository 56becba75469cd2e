/*
 * Keeps each menu in one map from handle to MenuData, with handles taken from a counter that only
 * grows, so a deleted handle finds nothing. Deleting a menu detaches the CMenu objects that name
 * it and deletes, depth first, every popup its items hold. Items are found by index, or by command
 * with popups searched in place of being matched.
 */
#include "MenuModel.h"

#include <unordered_map>

#include "CMenu.h"

namespace vtui {

namespace {

std::unordered_map<HMENU, std::unique_ptr<MenuData>>& Menus() {
  static auto* menus = new std::unordered_map<HMENU, std::unique_ptr<MenuData>>;
  return *menus;
}
uintptr_t g_nextMenu = 0x20000;

}  // namespace

HMENU NewMenu(bool popup) {
  const HMENU handle = reinterpret_cast<HMENU>(g_nextMenu);
  // Each new handle is 16 past the last one, and the counter is never lowered.
  g_nextMenu += 16;
  auto data = std::make_unique<MenuData>();
  data->popup = popup;
  Menus()[handle] = std::move(data);
  return handle;
}

MenuData* MenuDataOf(HMENU menu) {
  auto it = Menus().find(menu);
  return it == Menus().end() ? nullptr : it->second.get();
}

bool DeleteMenuData(HMENU menu) {
  auto it = Menus().find(menu);
  if (it == Menus().end()) return false;
  // Ownership moves out before the erase so the data outlives it, and a popup that leads back to
  // this menu finds no entry, which ends the recursion.
  std::unique_ptr<MenuData> data = std::move(it->second);
  Menus().erase(it);
  if (data->attached) data->attached->m_hMenu = nullptr;
  if (data->temporary) data->temporary->m_hMenu = nullptr;
  for (const MenuItem& item : data->items)
    if (item.popup) DeleteMenuData(item.popup);
  return true;
}

int FindItem(HMENU menu, UINT item, UINT flags, HMENU* owner) {
  MenuData* data = MenuDataOf(menu);
  if (!data) return -1;
  if (flags & MF_BYPOSITION) {
    if (item >= data->items.size()) return -1;
    if (owner) *owner = menu;
    return static_cast<int>(item);
  }
  // By command, a popup's contents are searched where it stands: for A = [popup B, id 5] and B =
  // [id 5], looking for 5 answers 0 with owner B.
  for (size_t i = 0; i < data->items.size(); ++i) {
    const MenuItem& m = data->items[i];
    if (m.popup) {
      HMENU inner = nullptr;
      const int found = FindItem(m.popup, item, flags, &inner);
      if (found >= 0) {
        if (owner) *owner = inner;
        return found;
      }
    } else if (m.id == item && !(m.flags & MF_SEPARATOR)) {
      if (owner) *owner = menu;
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace vtui
