#pragma once
// Shows menus of the model through the toolkit: a window's menu bar and TrackPopupMenu's
// popups, with the owner's menu messages (WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP,
// WM_MENUSELECT, WM_EXITMENULOOP, WM_MEASUREITEM, WM_DRAWITEM) and its commands.

#include "WindowMessages.h"

class CWnd;

namespace vtui {

/// Shows menu (null: none) as the window's menu bar.
void PresentMenuBar(CWnd* owner, HMENU menu);
/// The window goes: its bar is forgotten.
void ForgetMenuBar(CWnd* owner);
/// The model of a menu changed: what shows it follows.
void MenuChanged(HMENU menu);
/// The menu is destroyed: nothing shows it any more.
void ForgetShownMenu(HMENU menu);
/// Runs the popup until it closes; the command chosen (0: none).
UINT TrackPopupCommand(HMENU menu, UINT flags, int x, int y, CWnd* owner);
/// TrackPopupMenu's answer: the command with TPM_RETURNCMD, else TRUE with the command
/// posted to the owner.
UINT_PTR TrackPopup(HMENU menu, UINT flags, int x, int y, CWnd* owner);

}  // namespace vtui
