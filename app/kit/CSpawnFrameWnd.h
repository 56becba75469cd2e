#pragma once
// A frame whose menu bar and context menus are owner-drawn by CMenuSpawn engines, with the
// menu bar item under the mouse framed (polled by a 100 ms timer).

#include <memory>

#include "CFrameWnd.h"
#include "CMenuSpawn.h"

class CSpawnFrameWnd : public CFrameWnd {
 public:
  /// The hot-tracking timer's id.
  static constexpr UINT_PTR kHotTimer = 1;

  CSpawnFrameWnd();
  ~CSpawnFrameWnd() override;

  /// Shows the first popup of menu resource menuId at the cursor, with the images of tool
  /// bar toolBarId (0: none), commands to this frame; menuId 0 shows nothing.
  void ShowContextMenu(UINT menuId, UINT toolBarId);

  /// The engine of the menu bar.
  CMenuSpawn& GetMenuSpawn() { return m_spawn; }
  /// The engine of the context menu being shown; null when none.
  CMenuSpawn* GetContextSpawn() const { return m_contextSpawn.get(); }
  /// The framed menu bar item, in window coordinates; empty when none.
  const CRect& GetHotRect() const { return m_hotRect; }
  bool IsInMenuLoop() const { return m_inMenuLoop; }
  UINT_PTR GetTimerId() const { return m_timerId; }

 protected:
  DECLARE_MESSAGE_MAP()

  void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
  void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
  void OnInitMenu(CMenu* menu);
  void OnInitMenuPopup(CMenu* popup, UINT index, BOOL systemMenu);
  LRESULT OnMenuChar(UINT character, UINT flags, CMenu* menu);
  LRESULT OnNcHitTest(CPoint point);
  void OnTimer(UINT_PTR id);
  int OnCreate(LPCREATESTRUCT cs);
  void OnDestroy();
  void OnEnterMenuLoop(BOOL trackPopup);
  void OnExitMenuLoop(BOOL trackPopup);

  /// The engine that owns the items being drawn: the context menu's while one is shown.
  CMenuSpawn& CurrentSpawn() { return m_contextSpawn ? *m_contextSpawn : m_spawn; }
  /// Removes the frame of the hot menu bar item.
  void EraseHotFrame();

  CMenuSpawn m_spawn;
  std::unique_ptr<CMenuSpawn> m_contextSpawn;
  CRect m_hotRect;
  bool m_inMenuLoop = false;
  UINT_PTR m_timerId = 0;
};
