/*
 * Turns ordinary menus into owner-drawn ones and draws them. AddToolBar reads a tool bar resource
 * and its bitmap strip into m_images and maps each non-zero command to an image index. RemapMenu
 * walks a menu and gives each item a heap ItemRecord (text, command or kind, image). The engine
 * owns these records in m_records, and each item's data points to its record. MeasureItem,
 * DrawItem and FindKeyboardShortcut accept only item data that points into m_records. The records
 * are freed by the destructor, so the engine must outlive the menus it remapped.
 */
#include "CMenuSpawn.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "BitmapResource.h"
#include "CBitmap.h"
#include "CCmdUI.h"
#include "CDC.h"
#include "CPen.h"
#include "CRect.h"
#include "CWinApp.h"
#include "CWnd.h"
#include "ModuleResources.h"
#include "SystemMetrics.h"

namespace {

/// The mask colour of tool bar strips.
constexpr COLORREF kToolBarMask = 0xC0C0C0;

// Text longer than kMaxMenuText keeps only its first kMaxMenuText characters; shorter text is kept
// as is.
std::string CutText(const std::string& text) { return text.size() > kMaxMenuText ? text.substr(0, kMaxMenuText) : text; }

}  // namespace

CMenuSpawn::CMenuSpawn() : CMenuSpawn(false) {}

// The system colours are read once here, so a later change of the desktop's colours is not seen by
// this engine.
CMenuSpawn::CMenuSpawn(bool popup)
    : m_menuText(GetSysColor(COLOR_MENUTEXT)),
      m_highlightText(GetSysColor(COLOR_HIGHLIGHTTEXT)),
      m_buttonFace(GetSysColor(COLOR_BTNFACE)),
      m_menuBackground(GetSysColor(COLOR_MENU)),
      m_highlight(GetSysColor(COLOR_HIGHLIGHT)),
      m_buttonHighlight(GetSysColor(COLOR_BTNHIGHLIGHT)),
      m_buttonShadow(GetSysColor(COLOR_BTNSHADOW)),
      m_grayText(GetSysColor(COLOR_GRAYTEXT)),
      m_face3d(GetSysColor(COLOR_BTNFACE)),
      m_highlight3d(GetSysColor(COLOR_BTNHIGHLIGHT)),
      m_shadow3d(GetSysColor(COLOR_BTNSHADOW)),
      m_popup(popup) {
  // The desktop's menu font, as the system's non-client metrics give it.
  NONCLIENTMETRICS metrics{};
  // cbSize must be set before the query.
  metrics.cbSize = sizeof metrics;
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  m_menuFont.CreateFontIndirect(&metrics.lfMenuFont);
}

CMenuSpawn::~CMenuSpawn() {
  for (ItemRecord* record : m_records) delete record;
}

bool CMenuSpawn::LoadToolBarImages(UINT toolBarId) { return AddToolBar(toolBarId, true); }

bool CMenuSpawn::AppendToolBarImages(UINT toolBarId) { return AddToolBar(toolBarId, false); }

// The resource words are read as: [1] image width, [2] image height, [3] item count, then count
// command ids from [4]. The two size tests keep the header and every id inside the resource.
bool CMenuSpawn::AddToolBar(UINT toolBarId, bool create) {
  const HINSTANCE module = AfxGetResourceHandle();
  HRSRC found = FindResource(module, MAKEINTRESOURCE(toolBarId), RT_TOOLBAR);
  if (found == nullptr) return false;
  const auto* words = static_cast<const WORD*>(LockResource(LoadResource(module, found)));
  const DWORD size = SizeofResource(module, found);
  if (words == nullptr || size < 4 * sizeof(WORD)) return false;
  const int count = words[3];
  if (size < (4 + static_cast<DWORD>(count)) * sizeof(WORD)) return false;
  // With create, the list is rebuilt and its image size comes from this tool bar. Appended tool
  // bars are added at the size the list already has.
  if (create) {
    m_imageWidth = words[1];
    m_imageHeight = words[2];
    m_images.DeleteImageList();
    // Full colour: the strips are drawn with more than the 16 colours of old tool bars.
    if (!m_images.Create(m_imageWidth, m_imageHeight, ILC_MASK | ILC_COLOR24, count, 0)) return false;
    m_images.SetBkColor(m_buttonFace);
  }
  CBitmap strip;
  int first = -1;
  if (strip.Attach(LoadBitmap(module, MAKEINTRESOURCE(toolBarId)))) first = m_images.Add(&strip, kToolBarMask);
  if (first < 0) return true;  // no strip: the commands keep no image
  // Image indexes start at the index the strip was added at, and only non-zero ids advance them.
  // Example: a strip added at 5 with ids {100, 0, 101} maps 100 to 5 and 101 to 6. Ids beyond the
  // images the list holds get no entry.
  int next = first;
  for (int i = 0; i < count; ++i) {
    const UINT command = words[4 + i];
    if (command == 0) continue;
    if (next < m_images.GetImageCount()) m_imageMap.push_back({next, command});
    ++next;
  }
  return true;
}

// This is a linear search: when tool bars repeat a command, the entry added first wins.
int CMenuSpawn::FindImage(UINT command) const {
  for (const ImageMapEntry& entry : m_imageMap)
    if (entry.command == command) return entry.image;
  return -1;
}

// Each record is heap-allocated and never moved, so its pointer stays valid as menu item data
// until the destructor.
CMenuSpawn::ItemRecord* CMenuSpawn::AddRecord(int image, int command, const std::string& text) {
  auto* record = new ItemRecord{image, command, CutText(text)};
  m_records.push_back(record);
  return record;
}

// The data must be the address of one of this engine's records; anything else, including 0, yields
// null.
const CMenuSpawn::ItemRecord* CMenuSpawn::RecordOf(ULONG_PTR data) const {
  if (data == 0) return nullptr;
  const auto* wanted = reinterpret_cast<const ItemRecord*>(data);
  return std::find(m_records.begin(), m_records.end(), wanted) != m_records.end() ? wanted : nullptr;
}

void CMenuSpawn::RemapMenu(CMenu* menu, int level) {
  if (menu == nullptr) return;
  // Positions are walked from last to first, and each submenu is remapped before its parent item
  // is.
  for (int position = menu->GetMenuItemCount() - 1; position >= 0; --position) {
    const UINT state = menu->GetMenuState(static_cast<UINT>(position), MF_BYPOSITION);
    // The item's low state bits, such as grey and checked, are kept. MF_POPUP and MF_HILITE are
    // dropped, and popup is added back explicitly for submenus.
    const UINT flags = state & 0xFF & ~(MF_POPUP | MF_HILITE);
    CMenu* sub = menu->GetSubMenu(position);
    if (sub != nullptr) {
      RemapMenu(sub, level + 1);
      std::string text;
      // An owner-drawn item reads back empty, so a second pass makes no second record.
      menu->GetMenuString(static_cast<UINT>(position), text, MF_BYPOSITION);
      if (text.empty()) continue;
      // Top-level items of a menu bar engine become bar items drawn centred. Items in a popup
      // engine or at nested levels become submenu entries.
      const int kind = (m_popup || level != 0) ? kSubmenu : kMenuBarItem;
      ItemRecord* record = AddRecord(-1, kind, text);
      menu->ModifyMenu(static_cast<UINT>(position), MF_BYPOSITION | MF_POPUP | MF_OWNERDRAW | flags,
                       reinterpret_cast<UINT_PTR>(sub->GetSafeHmenu()), reinterpret_cast<LPCSTR>(record));
      continue;
    }
    // Items that are already owner-drawn or bitmaps are left alone, so a second pass skips what
    // the first remapped.
    if (state & (MF_OWNERDRAW | MF_BITMAP)) continue;
    const UINT id = menu->GetMenuItemID(position);
    if (id != 0) {
      std::string text;
      menu->GetMenuString(static_cast<UINT>(position), text, MF_BYPOSITION);
      ItemRecord* record = AddRecord(FindImage(id), static_cast<int>(id), text);
      menu->ModifyMenu(static_cast<UINT>(position), MF_BYPOSITION | MF_OWNERDRAW | flags, id,
                       reinterpret_cast<LPCSTR>(record));
    } else {
      // A separator (id 0) has MF_SEPARATOR cleared and is owner-drawn from a separator record.
      ItemRecord* record = AddRecord(-1, kSeparator, "--");
      menu->ModifyMenu(static_cast<UINT>(position), MF_BYPOSITION | MF_OWNERDRAW | (flags & ~MF_SEPARATOR), 0,
                       reinterpret_cast<LPCSTR>(record));
    }
  }
}

// Separators measure 10x6. Empty text gives 100 wide by image height plus 5. A bar item takes its
// text extent. Any other item is max(image height+5, text height) high and text width + 17 +
// max(image width, that height) wide. Example: 20x20 images and 80x16 text give 25 high and
// 80+17+25=122 wide.
bool CMenuSpawn::MeasureItem(LPMEASUREITEMSTRUCT item) {
  if (item == nullptr || item->CtlType != ODT_MENU) return false;
  const ItemRecord* record = RecordOf(item->itemData);
  if (record == nullptr) return true;
  if (record->command == kSeparator) {
    item->itemWidth = 10;
    item->itemHeight = 6;
    return true;
  }
  if (record->text.empty()) {
    item->itemWidth = 100;
    item->itemHeight = static_cast<UINT>(m_imageHeight + 5);
    return true;
  }
  CDC measure;
  measure.CreateCompatibleDC(nullptr);
  CFont* oldFont = measure.SelectObject(&m_menuFont);
  if (record->command == kMenuBarItem) {
    RECT box{0, 0, 0, 0};
    measure.DrawText(record->text, &box, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER);
    item->itemWidth = static_cast<UINT>(box.right - box.left);
    item->itemHeight = static_cast<UINT>(box.bottom - box.top);
  } else {
    // A tabbed extent: tabs expanded, "&" counted as a character.
    RECT box{0, 0, 0, 0};
    measure.DrawText(record->text, &box, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
    const int textHeight = box.bottom - box.top;
    const int height = std::max(m_imageHeight + 5, textHeight);
    item->itemHeight = static_cast<UINT>(height);
    item->itemWidth = static_cast<UINT>(box.right - box.left + 17 + std::max(m_imageWidth, height));
  }
  measure.SelectObject(oldFont);
  return true;
}

// The tick is drawn pixel by pixel inside a 7x7 box whose top-left corner is (x,y).
void CMenuSpawn::DrawCheckMark(CDC* dc, int x, int y, COLORREF colour) const {
  dc->SetPixel(x, y + 2, colour);
  dc->SetPixel(x, y + 3, colour);
  dc->SetPixel(x, y + 4, colour);
  dc->SetPixel(x + 1, y + 3, colour);
  dc->SetPixel(x + 1, y + 4, colour);
  dc->SetPixel(x + 1, y + 5, colour);
  dc->SetPixel(x + 2, y + 4, colour);
  for (int i = 0; i < 4; ++i) {
    dc->SetPixel(x + i + 2, y - i + 5, colour);
    dc->SetPixel(x + i + 2, y - i + 6, colour);
    dc->SetPixel(x + i + 3, y - i + 3, colour);
  }
  dc->SetPixel(x + 6, y + 1, colour);
  dc->SetPixel(x + 6, y + 2, colour);
}

// The image is centred in the square. Example: a 24-pixel square and a 20-pixel image put it 2
// pixels in.
void CMenuSpawn::DrawImage(CDC* dc, int image, const RECT& square, bool enabled) {
  const POINT at{square.left + ((square.right - square.left) - m_imageWidth) / 2,
                 square.top + ((square.bottom - square.top) - m_imageHeight) / 2};
  if (enabled) {
    m_images.Draw(dc, image, at, ILD_TRANSPARENT);
    return;
  }
  // The embossed icon: masked pixels count as light so only the drawing shows.
  auto pixels = std::make_shared<vtui::Surface>();
  std::vector<bool> mask;
  // An image that cannot be read draws nothing.
  if (!m_images.GetImage(image, pixels.get(), &mask)) return;
  for (size_t i = 0; i < pixels->pixels.size() && i < mask.size(); ++i)
    if (mask[i]) pixels->pixels[i] = 0xFFFFFF;
  CBitmap icon;
  if (!icon.CreateFromSurface(pixels)) return;
  dc->DrawState(at, SIZE{m_imageWidth, m_imageHeight}, &icon, DSS_DISABLED);
  icon.DeleteObject();
}

void CMenuSpawn::DrawItemText(CDC* dc, const ItemRecord& record, RECT area, bool selected, bool enabled) {
  // Centred on the text height, 2 pixels in, 15 pixels short of the right edge.
  RECT measure{0, 0, 0, 0};
  dc->DrawText(record.text, &measure, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  const int textHeight = measure.bottom - measure.top;
  area.top += ((area.bottom - area.top) - textHeight) / 2;
  area.bottom = area.top + textHeight;
  area.left += 2;
  area.right -= 15;
  // The text after the first tab is right-aligned in the same box, and the part before it is
  // left-aligned.
  const size_t tab = record.text.find('\t');
  auto draw = [&](RECT box) {
    if (tab == std::string::npos) {
      dc->DrawText(record.text, &box, DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE);
    } else {
      dc->DrawText(record.text.substr(0, tab), &box, DT_VCENTER | DT_SINGLELINE);
      dc->DrawText(record.text.substr(tab + 1), &box, DT_VCENTER | DT_RIGHT | DT_SINGLELINE);
    }
  };
  // A disabled item that is not selected gets a highlight copy offset by one pixel, then grey text
  // over it. A disabled selected item is drawn once, in the menu background colour, over the
  // highlight.
  if (!enabled) {
    if (selected) {
      dc->SetTextColor(m_menuBackground);
    } else {
      const COLORREF grey = m_grayText;
      dc->SetTextColor(m_buttonHighlight);
      draw(RECT{area.left + 1, area.top + 1, area.right + 1, area.bottom + 1});
      dc->SetTextColor(grey);
    }
  }
  draw(area);
}

bool CMenuSpawn::DrawItem(LPDRAWITEMSTRUCT item) {
  if (item == nullptr || item->CtlType != ODT_MENU) return false;
  const ItemRecord* record = RecordOf(item->itemData);
  if (record == nullptr) return true;
  CDC* dc = CDC::FromHandle(item->hDC);
  if (dc == nullptr) return true;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const bool enabled = (item->itemState & ODS_DISABLED) == 0;
  const bool checked = (item->itemState & ODS_CHECKED) != 0;
  const RECT whole = item->rcItem;
  CFont* oldFont = dc->SelectObject(&m_menuFont);
  const COLORREF oldColour = dc->GetTextColor();
  const int oldMode = dc->SetBkMode(TRANSPARENT);

  // A separator is two one-pixel lines inset by 2: shadow, then highlight just below it.
  if (record->command == kSeparator) {
    CPen shadow(PS_SOLID, 1, m_buttonShadow);
    CPen light(PS_SOLID, 1, m_buttonHighlight);
    CPen* oldPen = dc->SelectObject(&shadow);
    dc->MoveTo(whole.left + 2, whole.top + 2);
    dc->LineTo(whole.right - 2, whole.top + 2);
    dc->SelectObject(&light);
    dc->MoveTo(whole.left + 2, whole.top + 3);
    dc->LineTo(whole.right - 2, whole.top + 3);
    dc->SelectObject(oldPen);
  } else if (record->command == kMenuBarItem) {
    dc->FillSolidRect(&whole, m_menuBackground);
    CRect text(whole);
    dc->SetTextColor(m_menuText);
    // A selected bar item gets a sunken frame, and its text shifts 2 pixels right and 1 pixel
    // down.
    if (selected && enabled) {
      text.OffsetRect(2, 1);
      dc->Draw3dRect(&whole, m_buttonShadow, m_buttonHighlight);
    }
    dc->DrawText(record->text, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  } else {
    // The left square is as wide as the item is high and holds the image or the check mark. The
    // text starts one pixel right of it.
    const int side = whole.bottom - whole.top;
    const RECT square{whole.left, whole.top, whole.left + side, whole.bottom};
    const RECT textArea{square.right + 1, whole.top, whole.right, whole.bottom};
    const bool hasImage = record->image >= 0;
    // With an image or a check, only the text area takes the selection colour and the square keeps
    // its own drawing; otherwise the whole row does.
    const RECT& filled = (hasImage || checked) ? textArea : whole;
    dc->FillSolidRect(&filled, selected ? m_highlight : m_menuBackground);
    dc->SetTextColor(selected ? m_highlightText : m_menuText);
    if (hasImage) {
      // Selected items get a raised frame around the image. Otherwise the frame is drawn in the
      // background colour, which covers a frame left by an earlier selection.
      if (selected && enabled)
        dc->Draw3dRect(&square, m_buttonHighlight, m_buttonShadow);
      else
        dc->Draw3dRect(&square, m_menuBackground, m_menuBackground);
      DrawImage(dc, record->image, square, enabled);
    } else if (checked) {
      CRect inner(square);
      inner.InflateRect(-2, -2);
      dc->FillSolidRect(&inner, selected ? m_menuBackground : GetSysColor(COLOR_3DLIGHT));
      dc->DrawEdge(&inner, BDR_SUNKENOUTER, BF_RECT);
      DrawCheckMark(dc, square.left + 4, square.top + 4, m_menuText);
    }
    DrawItemText(dc, *record, textArea, selected, enabled);
  }

  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldColour);
  dc->SelectObject(oldFont);
  return true;
}

bool CMenuSpawn::FindKeyboardShortcut(UINT character, UINT /*flags*/, CMenu* menu, LRESULT* result) const {
  if (menu == nullptr) return false;
  // Matching ignores case and compares against the character after the first '&'.
  const int typed = std::tolower(static_cast<unsigned char>(character));
  // Positions are scanned from last to first, so when two items share a mnemonic the lower one
  // wins. Items with id 0 and items without this engine's record are skipped.
  for (int position = menu->GetMenuItemCount() - 1; position >= 0; --position) {
    if (menu->GetMenuItemID(position) == 0) continue;
    MENUITEMINFO info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA | MIIM_TYPE;
    if (!menu->GetMenuItemInfo(static_cast<UINT>(position), &info, TRUE)) continue;
    if (!(info.fType & MFT_OWNERDRAW)) continue;
    const ItemRecord* record = RecordOf(info.dwItemData);
    if (record == nullptr) continue;
    const size_t amp = record->text.find('&');
    if (amp == std::string::npos || amp + 1 >= record->text.size()) continue;
    if (std::tolower(static_cast<unsigned char>(record->text[amp + 1])) == typed) {
      // The low word holds the position and MNC_EXECUTE the high word, which tells the system to
      // choose that item.
      if (result != nullptr) *result = MAKELRESULT(position, MNC_EXECUTE);
      return true;
    }
  }
  return false;
}

void CMenuSpawn::UpdateMenuState(CMenu* menu, CCmdTarget* target) {
  if (menu == nullptr || target == nullptr) return;
  const int count = menu->GetMenuItemCount();
  // A popup item is recursed into instead of being updated. Each other item gets a CCmdUI holding
  // its menu, position and count.
  for (int position = count - 1; position >= 0; --position) {
    if (CMenu* sub = menu->GetSubMenu(position)) {
      UpdateMenuState(sub, target);
      continue;
    }
    const UINT id = menu->GetMenuItemID(position);
    // Id 0 is a separator, and -1 is what GetMenuItemID returns for a popup.
    if (id == 0 || id == static_cast<UINT>(-1)) continue;
    CCmdUI update;
    update.m_nID = id;
    update.m_nIndex = static_cast<UINT>(position);
    update.m_nIndexMax = static_cast<UINT>(count);
    update.m_pMenu = menu;
    // DoUpdate asks the target's update handler itself.
    update.DoUpdate(target, TRUE);
  }
}
