#pragma once
// Owner-drawn menus: turns a menu's items into owner-drawn items that carry their text and
// the image of the tool bar button with the same command, then measures and draws them.

#include <string>
#include <vector>

#include "CFont.h"
#include "CImageList.h"
#include "CMenu.h"

class CCmdTarget;
class CDC;

class CMenuSpawn {
 public:
  /// Kinds a record gives in place of a command id.
  static constexpr int kSubmenu = -2;
  static constexpr int kSeparator = -3;
  static constexpr int kMenuBarItem = -4;

  /// What an owner-drawn item carries: its image, command (or kind) and text.
  struct ItemRecord {
    int image = -1;
    int command = 0;
    std::string text;  ///< at most kMaxMenuText characters
  };

  /// An engine for a menu bar.
  CMenuSpawn();
  /// An engine for a context menu when popup is true.
  explicit CMenuSpawn(bool popup);
  virtual ~CMenuSpawn();
  CMenuSpawn(const CMenuSpawn&) = delete;
  CMenuSpawn& operator=(const CMenuSpawn&) = delete;

  /// Takes the images of tool bar toolBarId (a new list); false when the tool bar is missing.
  bool LoadToolBarImages(UINT toolBarId);
  /// Adds the images of one more tool bar to the list; false when it is missing.
  bool AppendToolBarImages(UINT toolBarId);
  /// Makes the menu's items owner-drawn, submenus first, from the last item to the first.
  void RemapMenu(CMenu* menu, int level);
  /// Draws a menu item; false for anything but a menu.
  bool DrawItem(LPDRAWITEMSTRUCT item);
  /// Measures a menu item; false for anything but a menu.
  bool MeasureItem(LPMEASUREITEMSTRUCT item);
  /// The WM_MENUCHAR answer for the item whose mnemonic is character; false when none.
  bool FindKeyboardShortcut(UINT character, UINT flags, CMenu* menu, LRESULT* result) const;
  /// Runs the command-update pass of every command item of the menu through target.
  void UpdateMenuState(CMenu* menu, CCmdTarget* target);

  /// The image index of a command, -1 when none.
  int FindImage(UINT command) const;
  int GetImageWidth() const { return m_imageWidth; }
  int GetImageHeight() const { return m_imageHeight; }
  int GetRecordCount() const { return static_cast<int>(m_records.size()); }
  CImageList& GetImageList() { return m_images; }
  CFont& GetMenuFont() { return m_menuFont; }
  bool IsPopup() const { return m_popup; }

 private:
  struct ImageMapEntry {
    int image;
    UINT command;
  };

  /// The record an item carries when it is one of this engine's; null otherwise.
  const ItemRecord* RecordOf(ULONG_PTR data) const;
  ItemRecord* AddRecord(int image, int command, const std::string& text);
  bool AddToolBar(UINT toolBarId, bool create);
  void DrawCheckMark(CDC* dc, int x, int y, COLORREF colour) const;
  void DrawImage(CDC* dc, int image, const RECT& square, bool enabled);
  void DrawItemText(CDC* dc, const ItemRecord& record, RECT area, bool selected, bool enabled);

  CFont m_menuFont;
  int m_imageWidth = 20;
  int m_imageHeight = 20;
  CImageList m_images;
  COLORREF m_menuText;
  COLORREF m_highlightText;
  COLORREF m_buttonFace;
  COLORREF m_menuBackground;
  COLORREF m_highlight;
  COLORREF m_buttonHighlight;
  COLORREF m_buttonShadow;
  COLORREF m_grayText;
  COLORREF m_face3d;
  COLORREF m_highlight3d;
  COLORREF m_shadow3d;
  std::vector<ItemRecord*> m_records;
  std::vector<ImageMapEntry> m_imageMap;
  bool m_popup = false;
};
