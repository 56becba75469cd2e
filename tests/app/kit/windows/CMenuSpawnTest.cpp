// Owner-drawn menus: items remapped to records, measured and drawn exactly, mnemonics, the
// images of tool bar buttons, and the frame that routes the menu messages to its engines.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "CDC.h"
#include "CMenuSpawn.h"
#include "CSpawnFrameWnd.h"
#include "SurfaceSnapshot.h"
#include "SystemMetrics.h"

namespace {

// Turns a COLORREF, which keeps red in the low byte, into 0xRRGGBB as the surface stores it:
// COLORREF 0xD16F2E becomes 0x2E6FD1.
uint32_t Pixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

/// A DC over pixels of its own, filled with one colour.
struct Canvas {
  // The canvas owns its surface through a shared_ptr that the DC also holds, so pixels stay valid
  // while the DC draws on them.
  Canvas(int width, int height, uint32_t fill = 0x123456) : pixels(std::make_shared<vtui::Surface>()) {
    pixels->width = width;
    pixels->height = height;
    // Both sides are cast to size_t before multiplying, so the pixel count is computed in size_t
    // rather than int.
    pixels->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
    dc.AttachSurface(pixels);
  }
  // Row y, then column x; no bounds check, so callers stay inside width x height.
  uint32_t At(int x, int y) const { return pixels->Row(y)[x]; }
  std::shared_ptr<vtui::Surface> pixels;
  CDC dc;
};

/// The record an owner-drawn item carries (null when it carries none).
const CMenuSpawn::ItemRecord* RecordAt(CMenu* menu, int position) {
  MENUITEMINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA | MIIM_TYPE;
  // Items that are not owner-drawn carry no record, so a plain string item or a failed lookup both
  // read as null.
  if (!menu->GetMenuItemInfo(static_cast<UINT>(position), &info, TRUE) || !(info.fType & MFT_OWNERDRAW)) return nullptr;
  // For owner-drawn items the engine keeps a pointer to its record in the item data.
  return reinterpret_cast<const CMenuSpawn::ItemRecord*>(info.dwItemData);
}

// A minimal menu draw request; every field not set here stays zero.
DRAWITEMSTRUCT DrawRequest(const CMenuSpawn::ItemRecord* record, CDC* dc, RECT rect, UINT state) {
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_MENU;
  item.itemState = state;
  item.hDC = dc;
  item.rcItem = rect;
  item.itemData = reinterpret_cast<ULONG_PTR>(record);
  return item;
}

/// A loaded menu 400 remapped by the engine as the menu bar's.
struct RemappedMenu {
  explicit RemappedMenu(CMenuSpawn& spawn) {
    EXPECT_TRUE(menu.LoadMenu(400));
    // Level 0: the loaded menu is remapped as a menu bar, so its top items become bar items and
    // their popups are remapped below them.
    spawn.RemapMenu(&menu, 0);
    file = menu.GetSubMenu(0);
  }
  CMenu menu;
  CMenu* file = nullptr;
};

TEST(CMenuSpawn, ToolBarCommandsMapToTheirStripImagesAndAppendedBarsFollow) {
  CMenuSpawn spawn;
  // Before any strip is loaded the image width answers 20; loading strip 400 switches it to that
  // strip's 16 x 15.
  EXPECT_EQ(20, spawn.GetImageWidth());
  // A strip resource that cannot be loaded fails and leaves the engine as it was.
  EXPECT_FALSE(spawn.LoadToolBarImages(499));
  ASSERT_TRUE(spawn.LoadToolBarImages(400));
  EXPECT_EQ(16, spawn.GetImageWidth());
  EXPECT_EQ(15, spawn.GetImageHeight());
  // The separator takes no image.
  const std::pair<UINT, int> before[] = {{32771, 0}, {32772, 1}, {32773, 2}, {32774, -1}, {0, -1}};
  for (const auto& c : before) EXPECT_EQ(c.second, spawn.FindImage(c.first)) << c.first;
  // Appended images follow the three already loaded, so the second strip's command takes index 3
  // and the list holds 4 images.
  ASSERT_TRUE(spawn.AppendToolBarImages(401));
  EXPECT_EQ(3, spawn.FindImage(32774));
  EXPECT_EQ(4, spawn.GetImageList().GetImageCount());
}

TEST(CMenuSpawn, RemappedItemsCarryKindsImagesAndTheirFormerStates) {
  CMenuSpawn spawn;
  ASSERT_TRUE(spawn.LoadToolBarImages(400));
  RemappedMenu m(spawn);
  ASSERT_NE(nullptr, m.file);
  const struct {
    int position;
    int command;
    int image;
    const char* text;
  } cases[] = {{0, 32771, 0, "&Open\tCtrl+O"}, {1, CMenuSpawn::kSeparator, -1, "--"}, {2, 32772, 1, "&Save"},
               {3, 32773, 2, "&Play"},        {4, 32774, -1, "&Extra"},             {6, 32775, -1, "E&xit"}};
  for (const auto& c : cases) {
    const CMenuSpawn::ItemRecord* record = RecordAt(m.file, c.position);
    ASSERT_NE(nullptr, record) << c.position;
    EXPECT_EQ(c.command, record->command) << c.position;
    EXPECT_EQ(c.image, record->image) << c.position;
    // The record keeps the whole original text, accelerator after the tab included, and separators
    // get the text "--".
    EXPECT_EQ(c.text, record->text) << c.position;
  }
  // Commands and states survive; the item's text reads back empty.
  EXPECT_EQ(32771u, m.file->GetMenuItemID(0));
  EXPECT_TRUE(m.file->GetMenuState(3, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_TRUE(m.file->GetMenuState(5, MF_BYPOSITION) & MF_CHECKED);
  std::string text = "x";
  // An owner-drawn item keeps no string of its own, so the read replaces "x" with nothing.
  m.file->GetMenuString(0, text, MF_BYPOSITION);
  EXPECT_EQ("", text);
  // The menu bar's items open their popups and are drawn as menu bar items.
  const CMenuSpawn::ItemRecord* bar = RecordAt(&m.menu, 0);
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(CMenuSpawn::kMenuBarItem, bar->command);
  EXPECT_EQ("&File", bar->text);
  // Remapping the bar item leaves its popup attached, so the submenu still opens from it.
  EXPECT_EQ(m.file, m.menu.GetSubMenu(0));
}

TEST(CMenuSpawn, ASecondRemapMakesNoSecondRecord) {
  CMenuSpawn spawn;
  RemappedMenu m(spawn);
  const int records = spawn.GetRecordCount();
  // 7 + 1 + 2 = 10 records: File's seven items, View's one item and the two bar items.
  EXPECT_EQ(7 + 1 + 2, records);  // File's items, View's item, the two bar items
  spawn.RemapMenu(&m.menu, 0);
  spawn.RemapMenu(m.file, 1);
  // Remapping menus that already carry records creates none, at either level.
  EXPECT_EQ(records, spawn.GetRecordCount());
}

TEST(CMenuSpawn, SubmenusInsideDropDownsAndContextMenusAreSubmenuItems) {
  for (bool popup : {false, true}) {
    CMenuSpawn spawn(popup);
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(400));
    // Level 1: a drop-down whose items open submenus.
    spawn.RemapMenu(&menu, popup ? 0 : 1);
    EXPECT_EQ(CMenuSpawn::kSubmenu, RecordAt(&menu, 1)->command) << popup;
  }
}

TEST(CMenuSpawn, LongTextsAreCutAt127Characters) {
  CMenuSpawn spawn;
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  const std::string text(300, 'w');
  menu.AppendMenu(MF_STRING, 5, text.c_str());
  spawn.RemapMenu(&menu, 1);
  ASSERT_NE(nullptr, RecordAt(&menu, 0));
  // The record keeps only the first 127 of the 300 characters.
  EXPECT_EQ(std::string(127, 'w'), RecordAt(&menu, 0)->text);
}

TEST(CMenuSpawn, MeasureTable) {
  CMenuSpawn spawn;
  ASSERT_TRUE(spawn.LoadToolBarImages(400));  // images 16 x 15
  CDC measure;
  measure.CreateCompatibleDC(nullptr);
  measure.SelectObject(&spawn.GetMenuFont());
  auto extent = [&](const std::string& text, UINT format) {
    RECT box{0, 0, 0, 0};
    measure.DrawText(text, &box, DT_CALCRECT | DT_SINGLELINE | format);
    return SIZE{box.right - box.left, box.bottom - box.top};
  };
  const SIZE bar = extent("&File", DT_VCENTER);
  const SIZE open = extent("&Open\tCtrl+O", DT_EXPANDTABS | DT_NOPREFIX);
  ASSERT_GT(open.cx, bar.cx);
  // The height is the larger of the image height plus 5 and the text height: with 15-pixel images
  // and a 16-pixel text it is 20.
  const int openHeight = std::max(15 + 5, static_cast<int>(open.cy));
  const struct {
    CMenuSpawn::ItemRecord record;
    UINT width;
    UINT height;
  } cases[] = {
      {{-1, CMenuSpawn::kSeparator, "--"}, 10, 6},
      {{-1, 32771, ""}, 100, 20},
      {{-1, CMenuSpawn::kMenuBarItem, "&File"}, static_cast<UINT>(bar.cx), static_cast<UINT>(bar.cy)},
      {{0, 32771, "&Open\tCtrl+O"}, static_cast<UINT>(open.cx + 17 + std::max(16, openHeight)),
       static_cast<UINT>(openHeight)},
  };
  // The engine measures only its own records: remap a menu holding these texts.
  for (const auto& c : cases) {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    CMenu sub;
    if (c.record.command == CMenuSpawn::kSeparator) {
      menu.AppendMenu(MF_SEPARATOR);
    } else if (c.record.command == CMenuSpawn::kMenuBarItem) {
      sub.CreatePopupMenu();
      sub.AppendMenu(MF_STRING, 1, "x");
      menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), c.record.text.c_str());
    } else {
      menu.AppendMenu(MF_STRING, 32771, c.record.text.c_str());
    }
    // Each case menu has one item at position 0, remapped with level 0.
    spawn.RemapMenu(&menu, 0);
    const CMenuSpawn::ItemRecord* record = RecordAt(&menu, 0);
    ASSERT_NE(nullptr, record) << c.record.text;
    MEASUREITEMSTRUCT item{};
    item.CtlType = ODT_MENU;
    item.itemData = reinterpret_cast<ULONG_PTR>(record);
    EXPECT_TRUE(spawn.MeasureItem(&item));
    EXPECT_EQ(c.width, item.itemWidth) << c.record.text;
    EXPECT_EQ(c.height, item.itemHeight) << c.record.text;
  }
  // Not a menu: declined; a record of no engine: left alone.
  MEASUREITEMSTRUCT button{};
  button.CtlType = ODT_BUTTON;
  EXPECT_FALSE(spawn.MeasureItem(&button));
  CMenuSpawn::ItemRecord foreign{-1, 1, "x"};
  MEASUREITEMSTRUCT other{};
  other.CtlType = ODT_MENU;
  other.itemData = reinterpret_cast<ULONG_PTR>(&foreign);
  // A record the engine did not create is accepted, since the item is a menu, but not measured, so
  // the width stays 0.
  EXPECT_TRUE(spawn.MeasureItem(&other));
  EXPECT_EQ(0u, other.itemWidth);
}

// A checked item with neither image nor text draws only the check mark inside a sunken square.
TEST(CMenuSpawn, ACheckedItemWithoutImageShowsTheTwentyOnePixelsOfTheCheckMark) {
  CMenuSpawn spawn;
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING | MF_CHECKED, 7, "");  // no text: nothing else drawn in the square
  spawn.RemapMenu(&menu, 1);
  Canvas canvas(120, 25);
  DRAWITEMSTRUCT item = DrawRequest(RecordAt(&menu, 0), &canvas.dc, RECT{0, 0, 120, 25}, ODS_CHECKED);
  ASSERT_TRUE(spawn.DrawItem(&item));
  // The mark's origin inside the square; the set lists every pixel the mark covers.
  const int x = 4, y = 4;
  std::set<std::pair<int, int>> mark = {{x, y + 2}, {x, y + 3}, {x, y + 4}, {x + 1, y + 3}, {x + 1, y + 4},
                                        {x + 1, y + 5}, {x + 2, y + 4}, {x + 6, y + 1}, {x + 6, y + 2}};
  for (int i = 0; i < 4; ++i) {
    mark.insert({x + i + 2, y - i + 5});
    mark.insert({x + i + 2, y - i + 6});
    mark.insert({x + i + 3, y - i + 3});
  }
  // The nine listed pixels and the twelve from the loop never overlap, so exactly 21 distinct
  // pixels are expected.
  ASSERT_EQ(21u, mark.size());
  const uint32_t text = Pixel(GetSysColor(COLOR_MENUTEXT));
  const uint32_t light = Pixel(GetSysColor(COLOR_3DLIGHT));
  // Inside the sunken edge of the square inset by 2: the mark on the 3D-light fill.
  for (int v = 3; v < 22; ++v)
    for (int u = 3; u < 22; ++u)
      EXPECT_EQ(mark.count({u, v}) ? text : light, canvas.At(u, v)) << u << "," << v;
  // The sunken outer edge: shadow at the top-left.
  EXPECT_EQ(Pixel(GetSysColor(COLOR_BTNSHADOW)), canvas.At(2, 10));
  // The text area, one pixel right of the square, takes the menu colour.
  EXPECT_EQ(Pixel(GetSysColor(COLOR_MENU)), canvas.At(26, 12));
  // Column 25 keeps the canvas fill, so nothing is painted between the square and the text area.
  EXPECT_EQ(0x123456u, canvas.At(25, 12));
}

TEST(CMenuSpawn, SeparatorsAreTwoRowsInShadowAndHighlight) {
  CMenuSpawn spawn;
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_SEPARATOR);
  spawn.RemapMenu(&menu, 1);
  Canvas canvas(40, 6);
  DRAWITEMSTRUCT item = DrawRequest(RecordAt(&menu, 0), &canvas.dc, RECT{0, 0, 40, 6}, 0);
  ASSERT_TRUE(spawn.DrawItem(&item));
  const uint32_t shadow = Pixel(GetSysColor(COLOR_BTNSHADOW));
  const uint32_t light = Pixel(GetSysColor(COLOR_BTNHIGHLIGHT));
  for (int v = 0; v < 6; ++v)
    for (int u = 0; u < 40; ++u) {
      const bool inLine = u >= 2 && u < 38;
      // Only rows 2 and 3 between x = 2 and 37 are drawn; every other pixel keeps the fill, so a
      // separator paints no background.
      const uint32_t expected = inLine && v == 2 ? shadow : inLine && v == 3 ? light : 0x123456u;
      EXPECT_EQ(expected, canvas.At(u, v)) << u << "," << v;
    }
}

TEST(CMenuSpawn, ImagesKeepTheirColoursAndDisabledOnesAreEmbossed) {
  CMenuSpawn spawn;
  ASSERT_TRUE(spawn.LoadToolBarImages(400));
  RemappedMenu m(spawn);
  // Save (position 2, image 1): a blue disk of 0x2E6FD1 from (2, 2) of its 16 x 15 image.
  const int side = 20;
  auto draw = [&](int position, UINT state) {
    // Each draw gets a fresh canvas, so one state's pixels cannot show through in another's check.
    auto canvas = std::make_unique<Canvas>(140, side);
    DRAWITEMSTRUCT item = DrawRequest(RecordAt(m.file, position), &canvas->dc, RECT{0, 0, 140, side}, state);
    EXPECT_TRUE(spawn.DrawItem(&item));
    return canvas;
  };
  // The image is centred in the 20 x 20 square: its origin at (2, 2).
  auto enabled = draw(2, 0);
  // The pixel at (4, 11) is the image's (2, 9), inside the disk; Pixel(0xD16F2E) is 0x2E6FD1, the
  // disk's exact colour.
  EXPECT_EQ(Pixel(0xD16F2E), enabled->At(2 + 2, 2 + 9)) << "full colour, not a 16-colour neighbour";
  EXPECT_EQ(Pixel(GetSysColor(COLOR_MENU)), enabled->At(0, 0)) << "square framed in the menu colour";
  auto selected = draw(2, ODS_SELECTED);
  EXPECT_EQ(Pixel(GetSysColor(COLOR_BTNHIGHLIGHT)), selected->At(0, 0)) << "raised frame";
  // Selection raises the image square's frame and highlights the text area starting at x = 21.
  EXPECT_EQ(Pixel(GetSysColor(COLOR_HIGHLIGHT)), selected->At(21, 0)) << "highlighted text area";
  // Play (position 3) is greyed: no green left, the shadow colour where the triangle is.
  auto disabled = draw(3, ODS_DISABLED | ODS_GRAYED);
  int shadows = 0;
  for (int v = 0; v < side; ++v)
    for (int u = 0; u < side; ++u) {
      EXPECT_NE(Pixel(0x5AA33D), disabled->At(u, v));
      if (disabled->At(u, v) == Pixel(GetSysColor(COLOR_BTNSHADOW))) ++shadows;
    }
  // More than 20 shadow pixels show that the greyed image was drawn in the shadow colour instead
  // of being left out.
  EXPECT_GT(shadows, 20);
}

TEST(CMenuSpawn, MnemonicsAreSearchedFromTheLastItemInAnyCase) {
  CMenuSpawn spawn;
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 10, "&Open");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, 11, "&Other");
  menu.AppendMenu(MF_STRING, 12, "Sa&ve");
  menu.AppendMenu(MF_STRING, 13, "&Plain");  // left as a text item below
  spawn.RemapMenu(&menu, 1);
  // Position 4 is turned back into a plain string, so it loses its record and its &P mnemonic is
  // no longer found.
  menu.ModifyMenu(4, MF_BYPOSITION | MF_STRING, 13, "&Plain");
  const struct {
    UINT character;
    bool found;
    int position;
  } cases[] = {{'o', true, 2}, {'O', true, 2}, {'v', true, 3}, {'V', true, 3}, {'p', false, 0}, {'-', false, 0},
               {'z', false, 0}};
  for (const auto& c : cases) {
    LRESULT result = 0;
    EXPECT_EQ(c.found, spawn.FindKeyboardShortcut(c.character, MF_POPUP, &menu, &result)) << char(c.character);
    if (c.found) {
      // A match answers MNC_EXECUTE in the high word with the item's position in the low word.
      EXPECT_EQ(MAKELRESULT(c.position, MNC_EXECUTE), result) << char(c.character);
    }
  }
}

TEST(CMenuSpawn, DisabledTextIsEmbossedUnlessSelected) {
  CMenuSpawn spawn;
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING | MF_GRAYED, 9, "WWWW");
  spawn.RemapMenu(&menu, 1);
  auto count = [&](UINT state, COLORREF colour) {
    Canvas canvas(120, 25);
    DRAWITEMSTRUCT item = DrawRequest(RecordAt(&menu, 0), &canvas.dc, RECT{0, 0, 120, 25}, state);
    spawn.DrawItem(&item);
    int n = 0;
    // Counts how many pixels on the whole canvas have exactly the given colour.
    for (uint32_t p : canvas.pixels->pixels) n += p == Pixel(colour);
    return n;
  };
  EXPECT_GT(count(ODS_DISABLED, GetSysColor(COLOR_GRAYTEXT)), 0);
  EXPECT_GT(count(ODS_DISABLED, GetSysColor(COLOR_BTNHIGHLIGHT)), 0);
  // Selected, the greyed text is drawn without any grey-text pixels.
  EXPECT_EQ(0, count(ODS_DISABLED | ODS_SELECTED, GetSysColor(COLOR_GRAYTEXT)));
}

TEST(CMenuSpawn, SnapshotForReview) {
  CMenuSpawn spawn;
  ASSERT_TRUE(spawn.LoadToolBarImages(400));
  spawn.AppendToolBarImages(401);
  RemappedMenu m(spawn);
  const int width = 180;
  const int count = m.file->GetMenuItemCount();
  // Filled with the menu colour, so any pixel of another colour counts as drawn by an item.
  Canvas canvas(width + 80, 200, Pixel(GetSysColor(COLOR_MENU)));
  int top = 0;
  std::vector<std::pair<int, int>> rows;  // each item's top and bottom
  for (int position = 0; position < count; ++position) {
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_MENU;
    measure.itemData = reinterpret_cast<ULONG_PTR>(RecordAt(m.file, position));
    spawn.MeasureItem(&measure);
    const UINT menuState = m.file->GetMenuState(static_cast<UINT>(position), MF_BYPOSITION);
    // Draw states come from the menu's own flags, so greyed and checked items are drawn as the
    // menu would show them; position 2 is also drawn selected.
    UINT state = (menuState & MF_GRAYED) ? ODS_DISABLED | ODS_GRAYED : 0;
    if (menuState & MF_CHECKED) state |= ODS_CHECKED;
    if (position == 2) state |= ODS_SELECTED;
    const int height = static_cast<int>(measure.itemHeight);
    DRAWITEMSTRUCT item =
        DrawRequest(RecordAt(m.file, position), &canvas.dc, RECT{0, top, width, top + height}, state);
    spawn.DrawItem(&item);
    rows.emplace_back(top, top + height);
    // Items are stacked by their measured heights, so each row starts where the previous one
    // ended.
    top += height;
  }
  DRAWITEMSTRUCT bar = DrawRequest(RecordAt(&m.menu, 0), &canvas.dc, RECT{width + 10, 4, width + 60, 24}, ODS_SELECTED);
  spawn.DrawItem(&bar);
  EXPECT_TRUE(vtui::SaveSurfacePng(*canvas.pixels, std::string(VT_SNAPSHOT_DIR) + "/kit_menu.png"));
  // Every item drew on the menu colour; the selected one in the highlight colour; the selected
  // menu bar item sunken.
  const uint32_t menu = Pixel(GetSysColor(COLOR_MENU));
  for (size_t i = 0; i < rows.size(); ++i) {
    int drawn = 0;
    for (int y = rows[i].first; y < rows[i].second; ++y)
      for (int x = 0; x < width; ++x) drawn += canvas.At(x, y) != menu ? 1 : 0;
    EXPECT_GT(drawn, 0) << "item " << i;
  }
  ASSERT_GT(rows.size(), 2u);
  // Three pixels in from the right edge on the selected row's second line lies in its highlighted
  // text area.
  EXPECT_EQ(Pixel(GetSysColor(COLOR_HIGHLIGHT)), canvas.At(width - 3, rows[2].first + 1)) << "the selected item";
  EXPECT_EQ(Pixel(GetSysColor(COLOR_BTNSHADOW)), canvas.At(width + 10, 4)) << "the bar item's sunken frame";
  // The bar item's rectangle runs from (width + 10, 4) to (width + 60, 24), so (width + 59, 23) is
  // its last pixel: shadow top-left and highlight bottom-right make the frame sunken.
  EXPECT_EQ(Pixel(GetSysColor(COLOR_BTNHIGHLIGHT)), canvas.At(width + 59, 23));
}

/// A frame that shows the menu routing without a menu loop.
TEST(CSpawnFrameWnd, MenuMessagesGoToTheEngineAndTheTimerRunsWhileTheWindowLives) {
  auto* frame = new CSpawnFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, "Spawn", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
  EXPECT_EQ(CSpawnFrameWnd::kHotTimer, frame->GetTimerId());
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(400));
  // WM_INITMENU remaps the bar through the frame's engine, which turns the first item into a bar
  // item.
  frame->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(menu.GetSafeHmenu()), 0);
  EXPECT_EQ(CMenuSpawn::kMenuBarItem, RecordAt(&menu, 0)->command);
  const int records = frame->GetMenuSpawn().GetRecordCount();
  frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu.GetSubMenu(0)->GetSafeHmenu()), 0);
  // The popup was already remapped with the bar, so WM_INITMENUPOPUP adds no records.
  EXPECT_EQ(records, frame->GetMenuSpawn().GetRecordCount());
  MEASUREITEMSTRUCT separator{};
  separator.CtlType = ODT_MENU;
  separator.itemData = reinterpret_cast<ULONG_PTR>(RecordAt(menu.GetSubMenu(0), 1));
  frame->SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&separator));
  // The separator measures 10 x 6, as in the measure table.
  EXPECT_EQ(10u, separator.itemWidth);
  EXPECT_EQ(6u, separator.itemHeight);
  // "&Extra" is the last item with 'e'; "&Open" the only one with 'o'.
  EXPECT_EQ(MAKELRESULT(4, MNC_EXECUTE),
            frame->SendMessage(WM_MENUCHAR, MAKEWPARAM('E', MF_POPUP),
                               reinterpret_cast<LPARAM>(menu.GetSubMenu(0)->GetSafeHmenu())));
  frame->SendMessage(WM_ENTERMENULOOP, 0, 0);
  EXPECT_TRUE(frame->IsInMenuLoop());
  EXPECT_TRUE(frame->GetHotRect().IsRectEmpty());
  frame->SendMessage(WM_EXITMENULOOP, 0, 0);
  EXPECT_FALSE(frame->IsInMenuLoop());
  frame->ShowContextMenu(0, 400);  // nothing happens
  EXPECT_EQ(nullptr, frame->GetContextSpawn());
  frame->DestroyWindow();  // frames go with their windows
}


TEST(CSpawnFrameWnd, TheMenuBarItemUnderTheMouseIsTrackedUntilTheMouseLeavesOrAMenuOpens) {
  auto* frame = new CSpawnFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, "Spawn", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(400));
  ASSERT_TRUE(frame->SetMenu(&menu));
  frame->ShowWindow(SW_SHOW);  // a hidden bar has no items under the mouse
  frame->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(menu.GetSafeHmenu()), 0);
  ASSERT_GE(menu.GetMenuItemCount(), 2);
  const HMENU bar = frame->GetMenu()->GetSafeHmenu();
  CRect window;
  frame->GetWindowRect(&window);
  // Each item's rectangle on the screen, and in window coordinates as the frame keeps it.
  CRect onScreen[2], framed[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(GetMenuItemRect(frame->m_hWnd, bar, static_cast<UINT>(i), &onScreen[i])) << i;
    EXPECT_EQ(i, MenuItemFromPoint(frame->m_hWnd, bar, onScreen[i].CenterPoint())) << i;
    framed[i] = onScreen[i];
    // The frame keeps hot rectangles relative to the window's top-left corner, so screen
    // rectangles are shifted by the window origin.
    framed[i].OffsetRect(-window.left, -window.top);
  }
  CRect client;
  frame->GetClientRect(&client);
  frame->ClientToScreen(&client);
  auto hit = [&](CPoint screen) { return frame->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)); };
  const struct {
    const char* name;
    CPoint point;
    bool menuLoop;
    LRESULT expectedHit;
    CRect expectedHot;  // empty: no frame
  } steps[] = {
      {"first item", onScreen[0].CenterPoint(), false, HTMENU, framed[0]},
      {"same item again", onScreen[0].CenterPoint() + CPoint(1, 0), false, HTMENU, framed[0]},
      {"second item", onScreen[1].CenterPoint(), false, HTMENU, framed[1]},
      {"client area", client.CenterPoint(), false, HTCLIENT, CRect()},
      {"back on the bar", onScreen[0].CenterPoint(), false, HTMENU, framed[0]},
      {"over the bar in a menu loop", onScreen[1].CenterPoint(), true, HTMENU, CRect()},
      {"after the loop", onScreen[1].CenterPoint(), false, HTMENU, framed[1]},
  };
  for (const auto& step : steps) {
    if (step.menuLoop) frame->SendMessage(WM_ENTERMENULOOP, 0, 0);
    // Over the bar the hit test still answers HTMENU; the hot rectangle follows the item under the
    // point, empties over the client area and stays empty during a menu loop.
    EXPECT_EQ(step.expectedHit, hit(step.point)) << step.name;
    EXPECT_EQ(step.expectedHot, frame->GetHotRect()) << step.name;
    if (step.menuLoop) frame->SendMessage(WM_EXITMENULOOP, 0, 0);
  }
  // Opening a menu takes the frame away at once.
  frame->SendMessage(WM_ENTERMENULOOP, 0, 0);
  EXPECT_TRUE(frame->GetHotRect().IsRectEmpty());
  frame->SendMessage(WM_EXITMENULOOP, 0, 0);
  frame->DestroyWindow();
}

}  // namespace
