/*
 * Applies one command's update state to the item a CCmdUI points at: a menu item found by position
 * in m_pMenu, or the window m_pOther. DoUpdate first asks a target's update handler. When that
 * handler did not call Enable, it then enables the item only if some target handles the command.
 */
#include "CCmdUI.h"

#include "CCmdTarget.h"
#include "CMenu.h"
#include "CWnd.h"

void CCmdUI::Enable(BOOL on) {
  if (m_pMenu) {
    // This return comes before m_bEnableChanged is set, so a popup's own item never counts as
    // answered.
    if (m_pSubMenu) return;  // a popup's own item stays as it is
    m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  } else if (m_pOther) {
    m_pOther->EnableWindow(on);
  }
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check) {
  if (m_pMenu) {
    if (m_pSubMenu) return;
    m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
  }
}

void CCmdUI::SetRadio(BOOL on) {
  SetCheck(on ? 1 : 0);
}

void CCmdUI::SetText(const char* text) {
  if (m_pMenu && !m_pSubMenu && text) {
    const UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
    // The new string keeps the item's checked, greyed and disabled bits, read from its current
    // state.
    m_pMenu->ModifyMenu(
        m_nIndex, MF_BYPOSITION | MF_STRING | (state & (MF_CHECKED | MF_GRAYED | MF_DISABLED)), m_nID, text);
  } else if (m_pOther && text) {
    m_pOther->SetWindowText(text);
  }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
  if (m_nID == 0 || !target) return TRUE;  // separators and nothing to ask
  m_bEnableChanged = FALSE;
  // The update handler gets this object as extra, so it can call Enable, SetCheck or SetText on
  // it.
  const BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
  if (disableIfNoHandler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{nullptr};
    // Passing info makes OnCmdMsg only probe for a CN_COMMAND handler without running it; the
    // result decides enable or disable.
    Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
  }
  return handled;
}
