#pragma once
// One command's user-interface update: a menu item, a button of a bar or a control is enabled,
// checked or renamed by the handler its ON_UPDATE_COMMAND_UI entry names.

#include "WinTypes.h"

class CCmdTarget;
class CMenu;
class CWnd;

class CCmdUI {
public:
  CCmdUI() = default;
  virtual ~CCmdUI() = default;

  /// Enables or disables (and greys) the item.
  virtual void Enable(BOOL on = TRUE);
  /// 0 unchecked, 1 checked (2 indeterminate counts as checked for a menu item).
  virtual void SetCheck(int check = 1);
  virtual void SetRadio(BOOL on = TRUE);
  virtual void SetText(const char* text);
  /// Lets the command go on to the next target after this handler.
  void ContinueRouting() { m_bContinueRouting = TRUE; }
  /// Asks target for the update; with disableIfNoHandler, an item no one handles is
  /// disabled. TRUE when a handler answered.
  BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

  UINT m_nID = 0;
  UINT m_nIndex = 0;
  CMenu* m_pMenu = nullptr;     ///< the menu of the item, or null
  CMenu* m_pSubMenu = nullptr;  ///< the popup the item opens, or null
  CWnd* m_pOther = nullptr;     ///< the control or bar of the item, or null
  UINT m_nIndexMax = 0;
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;
};
