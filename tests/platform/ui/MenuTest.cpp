// The menu model, menus loaded from resources, the menu bar and popups shown through the
// toolkit, and owner-drawn items measured and drawn by their owner.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWidgetAction>

#include "CDC.h"
#include "CFrameWnd.h"
#include "CMenu.h"
#include "ModuleResources.h"
#include "UiTestSupport.h"
#include "WindowWidget.h"

// Menu resource 300, loaded by LoadMenu and by frames created with MAKEINTRESOURCE(300): File
// holds a text item, a separator and a grayed item; Settings holds a nested Language popup with
// one checked item. No menu 301 is given, so loading it fails.
VT_MODULE_RESOURCES(g_menuTestResources, R"(MENU 300
POPUP "&File"
MENUITEM "&Open Source Video\tCtrl+O" 32771
MENUITEM SEPARATOR
MENUITEM "E&xit \tAlt+F4" 57665 GRAYED
END
POPUP "&Settings"
POPUP "&Language"
MENUITEM "&English" 32799 CHECKED
END
END
END
)");

namespace {

// The model is built, read back and changed without being shown, so every result here comes from
// the menu's own item list.
TEST(MenuModel, ItemsAreAddedChangedAndReadBack) {
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  EXPECT_TRUE(menu.AppendMenu(MF_STRING, 10, "&Ten"));
  EXPECT_TRUE(menu.AppendMenu(MF_SEPARATOR));
  EXPECT_TRUE(menu.AppendMenu(MF_STRING | MF_CHECKED | MF_GRAYED, 30, "Thirty"));
  // MF_BYCOMMAND places the new item before the item whose id is 30, which puts it after the
  // separator rather than at the end.
  EXPECT_TRUE(menu.InsertMenu(30, MF_BYCOMMAND | MF_STRING, 20, "Twenty"));  // before 30
  EXPECT_TRUE(menu.InsertMenu(0, MF_BYPOSITION | MF_STRING, 5, "Five"));
  ASSERT_EQ(5, menu.GetMenuItemCount());
  // Traced order: appends give [10, sep, 30], the insert before 30 gives [10, sep, 20, 30], and
  // the insert at position 0 gives [5, 10, sep, 20, 30]; a separator reads back as id 0.
  const UINT ids[] = {5, 10, 0, 20, 30};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ids[i], menu.GetMenuItemID(i)) << i;
  // A position one past the last item has no id and yields -1.
  EXPECT_EQ(static_cast<UINT>(-1), menu.GetMenuItemID(5));
  std::string text;
  // The count returned excludes the terminator: "&Ten" is 4 characters, and the ampersand counts.
  EXPECT_EQ(4, menu.GetMenuString(10, text, MF_BYCOMMAND));
  EXPECT_EQ("&Ten", text);
  char small[4];
  // A 4-byte buffer holds 3 characters plus the terminator, so "Twenty" is cut to "Twe" and the
  // return value is the 3 characters copied.
  EXPECT_EQ(3, menu.GetMenuString(3, small, sizeof small, MF_BYPOSITION));
  EXPECT_STREQ("Twe", small);
  EXPECT_EQ(MF_CHECKED | MF_GRAYED, menu.GetMenuState(30, MF_BYCOMMAND));
  EXPECT_EQ(MF_SEPARATOR, menu.GetMenuState(2, MF_BYPOSITION));
  // An id that no item has yields -1 instead of a state.
  EXPECT_EQ(static_cast<UINT>(-1), menu.GetMenuState(99, MF_BYCOMMAND));
  // CheckMenuItem returns the state before the change. The second call therefore sees the
  // already-cleared check and returns MF_UNCHECKED.
  EXPECT_EQ(MF_CHECKED, menu.CheckMenuItem(30, MF_BYCOMMAND | MF_UNCHECKED));
  EXPECT_EQ(MF_UNCHECKED, menu.CheckMenuItem(30, MF_BYCOMMAND | MF_UNCHECKED));
  // EnableMenuItem also returns the previous state, or -1 when the id is not found.
  EXPECT_EQ(MF_GRAYED, menu.EnableMenuItem(30, MF_BYCOMMAND | MF_ENABLED));
  EXPECT_EQ(static_cast<UINT>(-1), menu.EnableMenuItem(99, MF_BYCOMMAND | MF_ENABLED));
  // Modifying by command replaces both the id (10 to 11) and the text, while the item keeps its
  // position 1.
  EXPECT_TRUE(menu.ModifyMenu(10, MF_BYCOMMAND | MF_STRING, 11, "Eleven"));
  EXPECT_EQ(11u, menu.GetMenuItemID(1));
  // Position 2 is the separator. Deleting id 5 then removes the first item, so a second delete
  // finds nothing and fails, leaving 5 - 2 = 3 items.
  EXPECT_TRUE(menu.RemoveMenu(2, MF_BYPOSITION));
  EXPECT_TRUE(menu.DeleteMenu(5, MF_BYCOMMAND));
  EXPECT_FALSE(menu.DeleteMenu(5, MF_BYCOMMAND));
  EXPECT_EQ(3, menu.GetMenuItemCount());
}

TEST(MenuModel, LongTextsAreCutAndOwnerDrawnItemsKeepDataNotText) {
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  const std::string longText(200, 'x');
  menu.AppendMenu(MF_STRING, 1, longText.c_str());
  std::string text;
  // Text longer than kMaxMenuText is stored cut to that length, so 200 characters read back as
  // kMaxMenuText.
  EXPECT_EQ(static_cast<int>(kMaxMenuText), menu.GetMenuString(1, text, MF_BYCOMMAND));
  int record = 42;
  // Turned owner-drawn in place: the text parameter is the item's data.
  EXPECT_TRUE(menu.ModifyMenu(0, MF_BYPOSITION | MF_OWNERDRAW, 1, reinterpret_cast<LPCSTR>(&record)));
  // An owner-drawn item has no text: the pointer passed as text is held as item data, not as a
  // string.
  EXPECT_EQ(0, menu.GetMenuString(1, text, MF_BYCOMMAND));
  EXPECT_EQ("", text);
  EXPECT_EQ(MF_OWNERDRAW, menu.GetMenuState(0, MF_BYPOSITION));
  MENUITEMINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA | MIIM_FTYPE | MIIM_ID | MIIM_STATE;
  // TRUE selects the item by position; the mask asks for data, type, id and state together.
  ASSERT_TRUE(menu.GetMenuItemInfo(0, &info, TRUE));
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(&record), info.dwItemData);
  EXPECT_EQ(MFT_OWNERDRAW, info.fType);
  EXPECT_EQ(1u, info.wID);
  // A popup item turned owner-drawn keeps its popup.
  CMenu sub;
  ASSERT_TRUE(sub.CreatePopupMenu());
  sub.AppendMenu(MF_STRING, 7, "Seven");
  // Detach takes the handle out of `sub`. The popup is later found through the parent menu and
  // destroyed with it.
  const HMENU subHandle = sub.Detach();
  menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(subHandle), "&Sub");
  // An item that opens a popup has no command id and reads back as -1.
  EXPECT_EQ(static_cast<UINT>(-1), menu.GetMenuItemID(1));
  EXPECT_TRUE(menu.ModifyMenu(1, MF_BYPOSITION | MF_OWNERDRAW | MF_POPUP,
                              reinterpret_cast<UINT_PTR>(subHandle), reinterpret_cast<LPCSTR>(&record)));
  // The popup handle passed as the id keeps the submenu attached after the item becomes
  // owner-drawn.
  EXPECT_EQ(subHandle, menu.GetSubMenu(1)->m_hMenu);
  EXPECT_EQ("", (menu.GetMenuString(1, text, MF_BYPOSITION), text));
  // For a popup item, the bits above the low byte of the state hold the popup's item count: one
  // item ("Seven"), so shifting by 8 gives 1.
  EXPECT_EQ(1u, menu.GetMenuState(1, MF_BYPOSITION) >> 8);  // a popup's item count
  // Items are found by command through popups.
  EXPECT_EQ(MF_UNCHECKED, menu.CheckMenuItem(7, MF_BYCOMMAND | MF_CHECKED));
  // FromHandle is reached through the instance here, but it returns the wrapper for the detached
  // handle, whose item 7 now shows the check set through the parent.
  EXPECT_EQ(MF_CHECKED, sub.FromHandle(subHandle)->GetMenuState(7, MF_BYCOMMAND));
  // Destroying the menu takes its popups.
  EXPECT_TRUE(menu.DestroyMenu());
  // After the parent is destroyed, the submenu handle is no longer a menu, and no wrapper maps to
  // it.
  EXPECT_FALSE(IsMenu(subHandle));
  EXPECT_EQ(nullptr, CMenu::FromHandle(subHandle));
}

// Only the fields named in fMask change: state, id and text. The item's type is left as it was.
TEST(MenuModel, SetMenuItemInfoChangesWhatTheMaskNames) {
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 1, "One");
  MENUITEMINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE | MIIM_ID | MIIM_STRING;
  info.fState = MFS_CHECKED | MFS_GRAYED;
  info.wID = 2;
  char text[] = "Two";
  info.dwTypeData = text;
  ASSERT_TRUE(menu.SetMenuItemInfo(0, &info, TRUE));
  EXPECT_EQ(2u, menu.GetMenuItemID(0));
  // A state set with MFS_GRAYED reads back with both the MF_GRAYED and MF_DISABLED bits.
  EXPECT_EQ(MF_CHECKED | MF_GRAYED | MF_DISABLED, menu.GetMenuState(0, MF_BYPOSITION));
  char back[8] = {};
  MENUITEMINFO read{};
  read.cbSize = sizeof read;
  read.fMask = MIIM_STRING;
  read.dwTypeData = back;
  read.cch = sizeof back;
  // FALSE looks the item up by command, so it must use the new id 2, not the old 1.
  ASSERT_TRUE(menu.GetMenuItemInfo(2, &read, FALSE));
  EXPECT_STREQ("Two", back);
  // On return, cch holds the copied length without the terminator: "Two" gives 3.
  EXPECT_EQ(3u, read.cch);
  // Position 5 does not exist in a one-item menu, so nothing is set and the call fails.
  EXPECT_FALSE(menu.SetMenuItemInfo(5, &info, TRUE));
}

TEST(MenuModel, AMenuResourceLoadsWithItsPopupsAndFlags) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(300));
  ASSERT_EQ(2, menu.GetMenuItemCount());
  // Each resource POPUP becomes a submenu reached by position.
  CMenu* file = menu.GetSubMenu(0);
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(3, file->GetMenuItemCount());
  std::string text;
  file->GetMenuString(0, text, MF_BYPOSITION);
  EXPECT_EQ("&Open Source Video\tCtrl+O", text);
  EXPECT_EQ(MF_SEPARATOR, file->GetMenuState(1, MF_BYPOSITION));
  // Lookup by command searches through popups: 57665 sits in File, and 32799 sits two levels down
  // in Settings/Language, where the resource flags GRAYED and CHECKED show as states.
  EXPECT_EQ(MF_GRAYED, menu.GetMenuState(57665, MF_BYCOMMAND));
  EXPECT_EQ(MF_CHECKED, menu.GetMenuState(32799, MF_BYCOMMAND));
  CMenu missing;
  // No resource 301 is registered, so loading fails.
  EXPECT_FALSE(missing.LoadMenu(301));
}

// Command ids of the owner-drawn and plain test items, each routed to its own ON_COMMAND handler
// below.
constexpr UINT kDrawn = 40001;
constexpr UINT kPlain = 40002;

/// A frame that draws its owner-drawn items and records the menu messages in order.
class MenuOwner : public CFrameWnd {
public:
  // The tests keep MenuOwner on the stack or delete it themselves, so the frame must not delete
  // itself when it is destroyed.
  MenuOwner() { m_bAutoDelete = FALSE; }
  // Menu message ids in arrival order, checked against the order of the menu loop.
  std::vector<UINT> trail;
  // Copies of the last measure and draw requests, kept so the fields can be checked after the
  // popup closes.
  MEASUREITEMSTRUCT measured{};
  DRAWITEMSTRUCT drawn{};
  // Command ids received through the message map; this stays empty when TrackPopupMenu returns the
  // choice instead of posting it.
  std::vector<UINT> commands;

protected:
  DECLARE_MESSAGE_MAP()
  void OnMeasureItem(int, LPMEASUREITEMSTRUCT m) {
    trail.push_back(WM_MEASUREITEM);
    measured = *m;
    // The 90 x 24 answer is what the test later finds in the draw rectangle: a height of exactly
    // 24 and a width of at least 90.
    m->itemWidth = 90;
    m->itemHeight = 24;
  }
  void OnDrawItem(int, LPDRAWITEMSTRUCT d) {
    trail.push_back(WM_DRAWITEM);
    drawn = *d;
    CDC* dc = CDC::FromHandle(d->hDC);
    // Blue over the whole item, then a red 3 x 3 square covering pixels 1..3. The grab checks (2,
    // 2) for red and (10, 10) for blue.
    dc->FillSolidRect(&d->rcItem, RGB(0, 0, 255));
    dc->FillSolidRect(1, 1, 3, 3, RGB(255, 0, 0));
  }
  void OnInitMenu(CMenu*) { trail.push_back(WM_INITMENU); }
  void OnInitMenuPopup(CMenu*, UINT, BOOL) { trail.push_back(WM_INITMENUPOPUP); }
  void OnEnterMenuLoop(BOOL) { trail.push_back(WM_ENTERMENULOOP); }
  void OnExitMenuLoop(BOOL) { trail.push_back(WM_EXITMENULOOP); }
  void OnDrawnCommand() { commands.push_back(kDrawn); }
  void OnPlainCommand() { commands.push_back(kPlain); }
};

// Every menu-loop message, the measure and draw requests, and both commands go to MenuOwner's
// handlers.
BEGIN_MESSAGE_MAP(MenuOwner, CFrameWnd)
ON_WM_MEASUREITEM()
ON_WM_DRAWITEM()
ON_WM_INITMENU()
ON_WM_INITMENUPOPUP()
ON_WM_ENTERMENULOOP()
ON_WM_EXITMENULOOP()
ON_COMMAND(kDrawn, OnDrawnCommand)
ON_COMMAND(kPlain, OnPlainCommand)
END_MESSAGE_MAP()

TEST(MenuShown, OwnerDrawnItemsAreMeasuredAndDrawnByTheirOwner) {
  MenuOwner owner;
  // Menu messages go to this frame, so it must exist before the popup is tracked.
  ASSERT_TRUE(owner.Create(nullptr, "owner", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 150)));
  owner.ShowWindow(SW_SHOW);
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  int record = 7;
  // The record's address is the item data, and the test expects it back unchanged in both the
  // measure and the draw structs.
  menu.AppendMenu(MF_OWNERDRAW | MF_CHECKED, kDrawn, reinterpret_cast<LPCSTR>(&record));
  menu.AppendMenu(MF_STRING, kPlain, "&Plain");
  QImage image;
  RECT itemRect{};
  // The zero-delay timer is queued before TrackPopupMenu, which returns only when the popup
  // closes. It fires inside that call's loop, while the popup is the active popup widget.
  QTimer::singleShot(0, [&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(nullptr, popup);
    // The owner-drawn item is shown as a widget action at position 0; grabbing its widget captures
    // the pixels OnDrawItem painted.
    auto* action = qobject_cast<QWidgetAction*>(popup->actions().at(0));
    ASSERT_NE(nullptr, action);
    image = action->defaultWidget()->grab().toImage();
    // The rectangle of item 1 (the plain item) is in the same coordinates MenuItemFromPoint takes,
    // so its centre maps back to index 1.
    ASSERT_TRUE(GetMenuItemRect(owner.m_hWnd, menu.m_hMenu, 1, &itemRect));
    EXPECT_EQ(1, MenuItemFromPoint(
                     owner.m_hWnd, menu.m_hMenu,
                     POINT{(itemRect.left + itemRect.right) / 2, (itemRect.top + itemRect.bottom) / 2}));
    // Triggering item 0 chooses kDrawn; closing the popup then ends TrackPopupMenu.
    action->trigger();
    popup->close();
  });
  // With TPM_RETURNCMD the chosen id is returned instead of sent to the owner as a command.
  const UINT_PTR chosen = menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, 20, 20, &owner);
  EXPECT_EQ(kDrawn, chosen);
  EXPECT_EQ(ODT_MENU, owner.measured.CtlType);
  EXPECT_EQ(kDrawn, owner.measured.itemID);
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(&record), owner.measured.itemData);
  EXPECT_EQ(ODT_MENU, owner.drawn.CtlType);
  EXPECT_EQ(kDrawn, owner.drawn.itemID);
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(&record), owner.drawn.itemData);
  // For menus, hwndItem carries the menu handle, not a window.
  EXPECT_EQ(menu.m_hMenu, reinterpret_cast<HMENU>(owner.drawn.hwndItem));
  EXPECT_TRUE(owner.drawn.itemState & ODS_CHECKED);
  EXPECT_EQ(24, owner.drawn.rcItem.bottom - owner.drawn.rcItem.top);
  EXPECT_GE(owner.drawn.rcItem.right - owner.drawn.rcItem.left, 90);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(qRgb(255, 0, 0), image.pixel(2, 2));
  EXPECT_EQ(qRgb(0, 0, 255), image.pixel(10, 10));
  // The loop's messages in Windows' order; the returned command is not posted.
  ASSERT_GE(owner.trail.size(), 5u);
  EXPECT_EQ(WM_ENTERMENULOOP, owner.trail[0]);
  EXPECT_EQ(WM_INITMENU, owner.trail[1]);
  EXPECT_EQ(WM_INITMENUPOPUP, owner.trail[2]);
  EXPECT_EQ(WM_MEASUREITEM, owner.trail[3]);
  EXPECT_EQ(WM_EXITMENULOOP, owner.trail.back());
  // Pumping for a while shows that no command arrives later either.
  uitest::Pump(30);
  EXPECT_TRUE(owner.commands.empty());
  owner.DestroyWindow();
}

// Without TPM_RETURNCMD, the call returns TRUE and the choice reaches the owner later as a posted
// command.
TEST(MenuShown, APopupsChoiceIsPostedAsACommand) {
  MenuOwner owner;
  ASSERT_TRUE(owner.Create(nullptr, "owner", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 150)));
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, kPlain, "&Plain");
  QTimer::singleShot(0, [&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(nullptr, popup);
    popup->actions().at(0)->trigger();
    popup->close();
  });
  EXPECT_TRUE(menu.TrackPopupMenu(TPM_RIGHTBUTTON, 20, 20, &owner));
  // The command is posted, so it arrives only once the queue is pumped.
  ASSERT_TRUE(uitest::WaitUntil([&] { return !owner.commands.empty(); }));
  EXPECT_EQ(std::vector<UINT>{kPlain}, owner.commands);
  owner.DestroyWindow();
}

TEST(MenuShown, AFramesMenuBarShowsTheMenuAndItsItemsAreFound) {
  MenuOwner owner;
  // The last argument names menu resource 300, which gives the frame its menu bar.
  ASSERT_TRUE(owner.Create(nullptr, "owner", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr,
                           MAKEINTRESOURCE(300)));
  owner.ShowWindow(SW_SHOW);
  ASSERT_NE(nullptr, owner.GetMenu());
  // The bar is a child of the top-level widget that holds the frame's widget.
  auto* bar = owner.Widget()->window()->findChild<QMenuBar*>();
  ASSERT_NE(nullptr, bar);
  ASSERT_EQ(2, bar->actions().size());
  EXPECT_EQ("&File", bar->actions()[0]->text());
  EXPECT_EQ("&Settings", bar->actions()[1]->text());
  CRect item;
  // Item 1 of the bar is "&Settings"; hit testing at the centre of its rectangle must find the
  // same index.
  ASSERT_TRUE(GetMenuItemRect(owner.m_hWnd, owner.GetMenu()->m_hMenu, 1, &item));
  EXPECT_EQ(1, MenuItemFromPoint(owner.m_hWnd, owner.GetMenu()->m_hMenu, item.CenterPoint()));
  // The client area lies below the bar.
  CRect window, client;
  owner.GetWindowRect(&window);
  owner.GetClientRect(&client);
  EXPECT_LT(client.Height(), window.Height());
  // A changed model shows on the bar.
  owner.GetMenu()->ModifyMenu(1, MF_BYPOSITION | MF_POPUP,
                              reinterpret_cast<UINT_PTR>(owner.GetMenu()->GetSubMenu(1)->m_hMenu),
                              "&Options");
  // The bar follows the model asynchronously, so the test waits. It still has two entries, the
  // second relabelled.
  ASSERT_TRUE(uitest::WaitUntil(
      [&] { return bar->actions().size() == 2 && bar->actions()[1]->text() == "&Options"; }));
  // Removing the menu leaves the frame with none.
  owner.SetMenu(nullptr);
  EXPECT_EQ(nullptr, owner.GetMenu());
  owner.DestroyWindow();
}

}  // namespace

namespace {

TEST(MenuShown, AWindowDestroyedWhileItsMenuIsOpenLeavesNothingBehind) {
  // Allocated on the heap so it can be deleted while its menu is still open.
  auto* owner = new MenuOwner;
  ASSERT_TRUE(
      owner->Create(nullptr, "owner", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, MAKEINTRESOURCE(300)));
  owner->ShowWindow(SW_SHOW);
  auto* bar = owner->Widget()->window()->findChild<QMenuBar*>();
  ASSERT_NE(nullptr, bar);
  QMenu* file = bar->actions()[0]->menu();
  ASSERT_NE(nullptr, file);
  // The File popup is opened directly through the toolkit, not through a command, and the frame's
  // loop messages must still be sent.
  file->popup(QPoint(10, 10));
  ASSERT_TRUE(uitest::WaitUntil([&] { return file->isVisible(); }));
  // The bar's loop began with the messages of a menu bar.
  ASSERT_GE(owner->trail.size(), 3u);
  EXPECT_EQ(WM_ENTERMENULOOP, owner->trail[0]);
  EXPECT_EQ(WM_INITMENU, owner->trail[1]);
  EXPECT_EQ(WM_INITMENUPOPUP, owner->trail[2]);
  EXPECT_EQ(3, file->actions().size());
  // The third File item is "E&xit", GRAYED in the resource, so its action is disabled.
  EXPECT_FALSE(file->actions()[2]->isEnabled());  // GRAYED in the resource
  // Destroying and deleting the frame while File is open must leave no callback into the freed
  // object during the pump below.
  owner->DestroyWindow();
  delete owner;
  uitest::Pump(50);  // the menus go later; nothing calls back into the window
}

}  // namespace
