/*
 * Routes owner-draw, measure and menu-character messages to a CMenuSpawn engine: the context
 * menu's engine while ShowContextMenu runs, otherwise the menu bar's. Menus are remapped as they
 * open. A 100 ms timer sends WM_NCHITTEST for the cursor position, and OnNcHitTest then frames the
 * owner-drawn menu bar item under the cursor. The frame is erased when the cursor leaves or a menu
 * loop starts. m_hotRect holds the frame that is drawn, and m_inMenuLoop pauses the tracking while
 * menus are open.
 */
#include "CSpawnFrameWnd.h"

#include "CDC.h"
#include "SystemMetrics.h"

BEGIN_MESSAGE_MAP(CSpawnFrameWnd, CFrameWnd)
  ON_WM_DRAWITEM()
  ON_WM_MEASUREITEM()
  ON_WM_INITMENU()
  ON_WM_INITMENUPOPUP()
  ON_WM_MENUCHAR()
  ON_WM_NCHITTEST()
  ON_WM_TIMER()
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ENTERMENULOOP()
  ON_WM_EXITMENULOOP()
END_MESSAGE_MAP()

CSpawnFrameWnd::CSpawnFrameWnd() : m_spawn(false) {}

CSpawnFrameWnd::~CSpawnFrameWnd() = default;

void CSpawnFrameWnd::OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
  // The base handler runs only when the engine did not handle the item.
  if (!CurrentSpawn().DrawItem(item)) CWnd::OnDrawItem(id, item);
}

void CSpawnFrameWnd::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item) {
  if (!CurrentSpawn().MeasureItem(item)) CWnd::OnMeasureItem(id, item);
}

void CSpawnFrameWnd::OnInitMenu(CMenu* menu) {
  CFrameWnd::OnInitMenu(menu);
  // The bar menu is remapped after the base handler; popups are remapped before it.
  m_spawn.RemapMenu(menu, 0);
}

void CSpawnFrameWnd::OnInitMenuPopup(CMenu* popup, UINT index, BOOL systemMenu) {
  m_spawn.RemapMenu(popup, 1);
  CFrameWnd::OnInitMenuPopup(popup, index, systemMenu);
}

LRESULT CSpawnFrameWnd::OnMenuChar(UINT character, UINT flags, CMenu* menu) {
  LRESULT result = 0;
  // When the engine claims the character, its result is returned as it is.
  if (CurrentSpawn().FindKeyboardShortcut(character, flags, menu, &result)) return result;
  return CWnd::OnMenuChar(character, flags, menu);
}

int CSpawnFrameWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CFrameWnd::OnCreate(cs) == -1) return -1;
  // A timer that fails to start is retried; without it the menu bar is not hot-tracked.
  for (int attempt = 0; attempt < 9999 && m_timerId == 0; ++attempt) m_timerId = SetTimer(kHotTimer, 100, nullptr);
  return 0;
}

void CSpawnFrameWnd::OnDestroy() {
  if (m_timerId != 0) KillTimer(m_timerId);
  m_timerId = 0;
  CFrameWnd::OnDestroy();
}

void CSpawnFrameWnd::OnTimer(UINT_PTR id) {
  // Polling pauses while a menu is open.
  if (id == m_timerId && m_timerId != 0 && !m_inMenuLoop) {
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    // Screen coordinates packed the way WM_NCHITTEST takes them; the framing itself happens in
    // OnNcHitTest.
    SendMessage(WM_NCHITTEST, 0, MAKELPARAM(cursor.x, cursor.y));
  }
  CWnd::OnTimer(id);
}

void CSpawnFrameWnd::OnEnterMenuLoop(BOOL trackPopup) {
  // The frame is removed at once instead of waiting for the next hit test.
  EraseHotFrame();
  m_inMenuLoop = true;
  CWnd::OnEnterMenuLoop(trackPopup);
}

void CSpawnFrameWnd::OnExitMenuLoop(BOOL trackPopup) {
  m_inMenuLoop = false;
  CWnd::OnExitMenuLoop(trackPopup);
}

void CSpawnFrameWnd::EraseHotFrame() {
  if (m_hotRect.IsRectEmpty()) return;
  if (CDC* dc = GetWindowDC()) {
    const COLORREF menu = GetSysColor(COLOR_MENU);
    // Erasing paints over the frame in the menu colour.
    dc->Draw3dRect(&m_hotRect, menu, menu);
    ReleaseDC(dc);
  }
  m_hotRect.SetRectEmpty();
}

LRESULT CSpawnFrameWnd::OnNcHitTest(CPoint point) {
  const LRESULT hit = CFrameWnd::OnNcHitTest(point);
  // Any hit outside the menu bar, or any hit during a menu loop, clears the frame.
  if (m_inMenuLoop || hit != HTMENU) {
    EraseHotFrame();
    return hit;
  }
  CMenu* bar = GetMenu();
  if (bar == nullptr) return hit;
  const int position = MenuItemFromPoint(m_hWnd, bar->GetSafeHmenu(), point);
  RECT itemRect{0, 0, 0, 0};
  // When the cursor is over no item, an existing frame is left as it is.
  if (position < 0 || !GetMenuItemRect(m_hWnd, bar->GetSafeHmenu(), static_cast<UINT>(position), &itemRect)) return hit;
  MENUITEMINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA | MIIM_TYPE;
  bar->GetMenuItemInfo(static_cast<UINT>(position), &info, TRUE);
  // Only owner-drawn items with item data get a frame; any other item clears it.
  if (!(info.fType & MFT_OWNERDRAW) || info.dwItemData == 0) {
    EraseHotFrame();
    return hit;
  }
  // Screen to window coordinates.
  CRect window;
  GetWindowRect(&window);
  CRect framed(itemRect);
  framed.OffsetRect(-window.left, -window.top);
  // The same item as already framed is not redrawn, which avoids flicker on every timer tick.
  if (!m_hotRect.IsRectEmpty() && framed == m_hotRect) return hit;
  EraseHotFrame();
  if (CDC* dc = GetWindowDC()) {
    dc->Draw3dRect(&framed, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    ReleaseDC(dc);
  }
  m_hotRect = framed;
  return hit;
}

void CSpawnFrameWnd::ShowContextMenu(UINT menuId, UINT toolBarId) {
  if (menuId == 0) return;
  // A new engine is created for each call and stays in place while TrackPopupMenu runs, so
  // CurrentSpawn sends the popup's draw and measure messages to it. It is reset after the menu
  // closes.
  m_contextSpawn = std::make_unique<CMenuSpawn>(true);
  if (toolBarId != 0) m_contextSpawn->LoadToolBarImages(toolBarId);
  CMenu menu;
  if (menu.LoadMenu(menuId)) {
    if (CMenu* popup = menu.GetSubMenu(0)) {
      // Item states are updated with this frame as the command target before the items are
      // remapped.
      m_contextSpawn->UpdateMenuState(popup, this);
      m_contextSpawn->RemapMenu(popup, 0);
      POINT cursor{0, 0};
      GetCursorPos(&cursor);
      popup->TrackPopupMenu(TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
    }
    menu.DestroyMenu();
  }
  m_contextSpawn.reset();
}
