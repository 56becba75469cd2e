#pragma once
// Message maps: a class's table of the messages and commands it handles, searched from the
// class up to its bases. Each entry calls its handler through a small function made by the
// ON_ macro, so a handler's parameters are checked by the compiler and may be declared with
// any types the message's values convert to (UINT or UINT_PTR timer ids alike).
//
//   BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
//     ON_WM_CREATE()
//     ON_COMMAND(32771, OnOpenSourceVideo)      handlers named without their class
//     ON_MESSAGE(1840, OnProcessProgress)
//   END_MESSAGE_MAP()
//
// and in the class: DECLARE_MESSAGE_MAP().

#include "WindowMessages.h"

class CCmdTarget;
class CCmdUI;
class CDC;
class CMenu;

namespace vtui {

/// What a handler receives: the message's values and, for commands, the update record.
struct MessageArgs {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  /// CN_UPDATE_COMMAND_UI: the CCmdUI; WM_NOTIFY: the LRESULT* to answer in.
  void* extra;
};

/// Calls one handler; the answer is the message's result.
using MessageThunk = LRESULT (*)(CCmdTarget* target, const MessageArgs& args);

struct MessageMapEntry {
  UINT message;  ///< 0 ends the table
  UINT code;     ///< command code, notification code or 0
  UINT firstId;  ///< first command or control id (0: any)
  UINT lastId;
  MessageThunk call;
};

struct MessageMap {
  const MessageMap* (*base)();
  const MessageMapEntry* entries;
};

/// The window of a handle, as whatever window class the handler's parameter names (a scroll
/// bar or control class derived from CWnd).
struct WindowArg {
  CWnd* window;
  template <class T>
  operator T*() const {
    return static_cast<T*>(window);
  }
};

CMenu* MenuOf(WPARAM handle);
CDC* DcOf(WPARAM handle);
CWnd* WindowOf(WPARAM handle);

}  // namespace vtui

using AFX_MSGMAP = vtui::MessageMap;
using AFX_MSGMAP_ENTRY = vtui::MessageMapEntry;

#define DECLARE_MESSAGE_MAP()                  \
 protected:                                    \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                   \
    using ThisClass = theClass;                                                       \
    using TheBaseClass = baseClass;                                                   \
    static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                 \
  { 0, 0, 0, 0, nullptr }                                                 \
  }                                                                       \
  ;                                                                       \
  static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                            \
  }

// The thunk's body, with t the object of this class and a the message's values.
#define VTUI_THUNK(body) \
  [](CCmdTarget* target, const vtui::MessageArgs& a) -> LRESULT { \
    ThisClass* t = static_cast<ThisClass*>(target);                \
    (void)t;                                                       \
    (void)a;                                                       \
    body                                                           \
  }
#define VTUI_POINT_ARG CPoint(a.lParam)

#define ON_WM_CREATE() \
  {WM_CREATE, 0, 0, 0, VTUI_THUNK(return t->OnCreate(reinterpret_cast<LPCREATESTRUCT>(a.lParam));)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, VTUI_THUNK(t->OnDestroy(); return 0;)},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, VTUI_THUNK(t->OnClose(); return 0;)},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, VTUI_THUNK(t->OnPaint(); return 0;)},
#define ON_WM_ERASEBKGND() {WM_ERASEBKGND, 0, 0, 0, VTUI_THUNK(return t->OnEraseBkgnd(vtui::DcOf(a.wParam));)},
#define ON_WM_SIZE() \
  {WM_SIZE, 0, 0, 0, VTUI_THUNK(t->OnSize(static_cast<UINT>(a.wParam), GET_X_LPARAM(a.lParam), GET_Y_LPARAM(a.lParam)); return 0;)},
#define ON_WM_MOVE() {WM_MOVE, 0, 0, 0, VTUI_THUNK(t->OnMove(GET_X_LPARAM(a.lParam), GET_Y_LPARAM(a.lParam)); return 0;)},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, VTUI_THUNK(t->OnTimer(a.wParam); return 0;)},
#define VTUI_MOUSE(msg, fn) {msg, 0, 0, 0, VTUI_THUNK(t->fn(static_cast<UINT>(a.wParam), VTUI_POINT_ARG); return 0;)},
#define ON_WM_LBUTTONDOWN() VTUI_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() VTUI_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() VTUI_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() VTUI_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() VTUI_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() VTUI_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_MOUSEHOVER() VTUI_MOUSE(WM_MOUSEHOVER, OnMouseHover)
#define ON_WM_MOUSELEAVE() {WM_MOUSELEAVE, 0, 0, 0, VTUI_THUNK(t->OnMouseLeave(); return 0;)},
#define ON_WM_MOUSEWHEEL()                                                                              \
  {WM_MOUSEWHEEL, 0, 0, 0,                                                                              \
   VTUI_THUNK(return t->OnMouseWheel(LOWORD(a.wParam), static_cast<short>(HIWORD(a.wParam)), VTUI_POINT_ARG);)},
#define ON_WM_NCHITTEST() {WM_NCHITTEST, 0, 0, 0, VTUI_THUNK(return t->OnNcHitTest(VTUI_POINT_ARG);)},
#define ON_WM_NCLBUTTONDOWN() \
  {WM_NCLBUTTONDOWN, 0, 0, 0, VTUI_THUNK(t->OnNcLButtonDown(static_cast<UINT>(a.wParam), VTUI_POINT_ARG); return 0;)},
#define ON_WM_SETCURSOR()                                                                             \
  {WM_SETCURSOR, 0, 0, 0,                                                                             \
   VTUI_THUNK(return t->OnSetCursor(vtui::WindowOf(a.wParam), static_cast<short>(LOWORD(a.lParam)), HIWORD(a.lParam));)},
#define VTUI_KEY(msg, fn) \
  {msg, 0, 0, 0, VTUI_THUNK(t->fn(static_cast<UINT>(a.wParam), LOWORD(a.lParam), HIWORD(a.lParam)); return 0;)},
#define ON_WM_KEYDOWN() VTUI_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() VTUI_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() VTUI_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() VTUI_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SETFOCUS() {WM_SETFOCUS, 0, 0, 0, VTUI_THUNK(t->OnSetFocus(vtui::WindowOf(a.wParam)); return 0;)},
#define ON_WM_KILLFOCUS() {WM_KILLFOCUS, 0, 0, 0, VTUI_THUNK(t->OnKillFocus(vtui::WindowOf(a.wParam)); return 0;)},
#define ON_WM_ENABLE() {WM_ENABLE, 0, 0, 0, VTUI_THUNK(t->OnEnable(static_cast<BOOL>(a.wParam)); return 0;)},
#define ON_WM_SHOWWINDOW() \
  {WM_SHOWWINDOW, 0, 0, 0, VTUI_THUNK(t->OnShowWindow(static_cast<BOOL>(a.wParam), static_cast<UINT>(a.lParam)); return 0;)},
#define ON_WM_CONTEXTMENU() \
  {WM_CONTEXTMENU, 0, 0, 0, VTUI_THUNK(t->OnContextMenu(vtui::WindowOf(a.wParam), VTUI_POINT_ARG); return 0;)},
#define VTUI_CTLCOLOR(msg, kind)                                                                    \
  {msg, 0, 0, 0,                                                                                      \
   VTUI_THUNK(return reinterpret_cast<LRESULT>(t->OnCtlColor(vtui::DcOf(a.wParam),                    \
                                                             vtui::WindowOf(static_cast<WPARAM>(a.lParam)), kind));)},
/// All WM_CTLCOLOR messages; the handler takes (CDC*, CWnd*, UINT kind) and answers an HBRUSH.
#define ON_WM_CTLCOLOR()                                                                              \
  VTUI_CTLCOLOR(WM_CTLCOLORMSGBOX, CTLCOLOR_MSGBOX) VTUI_CTLCOLOR(WM_CTLCOLOREDIT, CTLCOLOR_EDIT)      \
  VTUI_CTLCOLOR(WM_CTLCOLORLISTBOX, CTLCOLOR_LISTBOX) VTUI_CTLCOLOR(WM_CTLCOLORBTN, CTLCOLOR_BTN)     \
  VTUI_CTLCOLOR(WM_CTLCOLORDLG, CTLCOLOR_DLG) VTUI_CTLCOLOR(WM_CTLCOLORSCROLLBAR, CTLCOLOR_SCROLLBAR) \
  VTUI_CTLCOLOR(WM_CTLCOLORSTATIC, CTLCOLOR_STATIC)
#define VTUI_SCROLL(msg, fn)                                                           \
  {msg, 0, 0, 0,                                                                       \
   VTUI_THUNK(t->fn(LOWORD(a.wParam), HIWORD(a.wParam),                                \
                    vtui::WindowArg{vtui::WindowOf(static_cast<WPARAM>(a.lParam))}); return 0;)},
/// The handler takes (UINT code, UINT position, CScrollBar*).
#define ON_WM_HSCROLL() VTUI_SCROLL(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() VTUI_SCROLL(WM_VSCROLL, OnVScroll)
#define ON_WM_QUERYDRAGICON() {WM_QUERYDRAGICON, 0, 0, 0, VTUI_THUNK(return reinterpret_cast<LRESULT>(t->OnQueryDragIcon());)},
#define ON_WM_DROPFILES() {WM_DROPFILES, 0, 0, 0, VTUI_THUNK(t->OnDropFiles(reinterpret_cast<HDROP>(a.wParam)); return 0;)},
#define ON_WM_ACTIVATE()                                                                                 \
  {WM_ACTIVATE, 0, 0, 0,                                                                                 \
   VTUI_THUNK(t->OnActivate(LOWORD(a.wParam), vtui::WindowOf(static_cast<WPARAM>(a.lParam)), HIWORD(a.wParam) != 0); return 0;)},
#define ON_WM_RBUTTONDBLCLK() VTUI_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_SYSCHAR() VTUI_KEY(WM_SYSCHAR, OnSysChar)
#define ON_WM_GETDLGCODE() {WM_GETDLGCODE, 0, 0, 0, VTUI_THUNK(return t->OnGetDlgCode();)},
#define ON_WM_DRAWITEM() \
  {WM_DRAWITEM, 0, 0, 0, VTUI_THUNK(t->OnDrawItem(static_cast<int>(a.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(a.lParam)); return TRUE;)},
#define ON_WM_MEASUREITEM() \
  {WM_MEASUREITEM, 0, 0, 0, VTUI_THUNK(t->OnMeasureItem(static_cast<int>(a.wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(a.lParam)); return TRUE;)},
#define ON_WM_INITMENU() {WM_INITMENU, 0, 0, 0, VTUI_THUNK(t->OnInitMenu(vtui::MenuOf(a.wParam)); return 0;)},
#define ON_WM_INITMENUPOPUP()                                                                              \
  {WM_INITMENUPOPUP, 0, 0, 0,                                                                              \
   VTUI_THUNK(t->OnInitMenuPopup(vtui::MenuOf(a.wParam), LOWORD(a.lParam), static_cast<BOOL>(HIWORD(a.lParam))); return 0;)},
#define ON_WM_MENUCHAR()                                                                          \
  {WM_MENUCHAR, 0, 0, 0,                                                                          \
   VTUI_THUNK(return t->OnMenuChar(LOWORD(a.wParam), HIWORD(a.wParam), vtui::MenuOf(static_cast<WPARAM>(a.lParam)));)},
#define ON_WM_MENUSELECT()                                                                            \
  {WM_MENUSELECT, 0, 0, 0,                                                                            \
   VTUI_THUNK(t->OnMenuSelect(LOWORD(a.wParam), HIWORD(a.wParam), reinterpret_cast<HMENU>(a.lParam)); return 0;)},
#define ON_WM_ENTERMENULOOP() \
  {WM_ENTERMENULOOP, 0, 0, 0, VTUI_THUNK(t->OnEnterMenuLoop(static_cast<BOOL>(a.wParam)); return 0;)},
#define ON_WM_EXITMENULOOP() \
  {WM_EXITMENULOOP, 0, 0, 0, VTUI_THUNK(t->OnExitMenuLoop(static_cast<BOOL>(a.wParam)); return 0;)},

/// A message by number; the handler takes (WPARAM, LPARAM) and answers an LRESULT.
#define ON_MESSAGE(message, memberFxn) {message, 0, 0, 0, VTUI_THUNK(return t->memberFxn(a.wParam, a.lParam);)},
/// A command of a menu, accelerator or button bar; the handler takes nothing.
#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, static_cast<UINT>(CN_COMMAND), static_cast<UINT>(id), static_cast<UINT>(id), VTUI_THUNK(t->memberFxn(); return TRUE;)},
/// Commands first..last; the handler takes the command id.
#define ON_COMMAND_RANGE(first, last, memberFxn)                                                \
  {WM_COMMAND, static_cast<UINT>(CN_COMMAND), static_cast<UINT>(first), static_cast<UINT>(last), \
   VTUI_THUNK(t->memberFxn(LOWORD(a.wParam)); return TRUE;)},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                           \
  {WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), static_cast<UINT>(id), static_cast<UINT>(id), \
   VTUI_THUNK(t->memberFxn(static_cast<CCmdUI*>(a.extra)); return TRUE;)},
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, memberFxn)                                               \
  {WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), static_cast<UINT>(first), static_cast<UINT>(last), \
   VTUI_THUNK(t->memberFxn(static_cast<CCmdUI*>(a.extra)); return TRUE;)},
/// A control's notification through WM_COMMAND (BN_CLICKED, EN_SETFOCUS ...).
#define ON_CONTROL(code, id, memberFxn) \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), VTUI_THUNK(t->memberFxn(); return TRUE;)},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
/// A control's WM_NOTIFY; the handler takes (NMHDR*, LRESULT*).
#define ON_NOTIFY(code, id, memberFxn)                                                                    \
  {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),                      \
   VTUI_THUNK(t->memberFxn(reinterpret_cast<NMHDR*>(a.lParam), static_cast<LRESULT*>(a.extra)); return TRUE;)},
