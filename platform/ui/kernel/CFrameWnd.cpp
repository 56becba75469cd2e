/*
 * Top-level frame behaviour built on CWnd. LoadFrame reads one resource id for the title string,
 * the accelerator table and the menu, then creates the window. PreTranslateMessage runs key
 * messages through that table. OnCmdMsg routes commands from the active view to the frame and then
 * to the application. When a popup opens, a CCmdUI pass updates each of its items.
 */
#include "CFrameWnd.h"

#include "AcceleratorTable.h"
#include "CCmdUI.h"
#include "CMenu.h"
#include "CWinApp.h"
#include "ModuleResources.h"

// Create compares against this left value to pass the same value to CreateEx for x and width,
// letting the window place itself.
const RECT CFrameWnd::kDefaultRect = {static_cast<LONG>(0x80000000), 0, 0, 0};

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_WM_INITMENU()
ON_WM_INITMENUPOPUP()
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CFrameWnd::~CFrameWnd() {
  if (m_hAccelTable) DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent,
                       LPCSTR menuName, DWORD exStyle, void* context) {
  HMENU menu = nullptr;
  if (menuName) {
    menu = ::LoadMenu(AfxGetResourceHandle(), menuName);
    if (!menu) return FALSE;
  }
  // Only left is compared: any rect with that left gets the marker for x and width, while top and
  // height still come from the rect.
  const bool defaultPlace = rect.left == kDefaultRect.left;
  const BOOL created = CreateEx(exStyle, className, title, style & ~WS_CHILD,
                                defaultPlace ? static_cast<int>(0x80000000) : rect.left, rect.top,
                                defaultPlace ? static_cast<int>(0x80000000) : rect.right - rect.left,
                                rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, menu, context);
  // The loaded menu is freed here only when the window could not be created.
  if (!created && menu) ::DestroyMenu(menu);
  return created;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, void* context) {
  std::string title;
  vt::LoadModuleString(AfxGetResourceHandle(), resourceId, &title);
  // Only the text before the first newline becomes the title; with no newline, find gives npos and
  // substr keeps the whole string.
  title = title.substr(0, title.find('\n'));
  // The table is loaded before the window exists; if one is already loaded, LoadAccelTable fails
  // and LoadFrame goes on regardless.
  LoadAccelTable(MAKEINTRESOURCE(resourceId));
  if (!Create(nullptr, title.c_str(), style, kDefaultRect, parent, MAKEINTRESOURCE(resourceId), 0, context))
    return FALSE;
  if (!context) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
  return TRUE;
}

BOOL CFrameWnd::LoadAccelTable(LPCSTR name) {
  // An existing table is kept rather than replaced, so the destructor frees exactly the one held.
  if (m_hAccelTable) return FALSE;
  m_hAccelTable = LoadAccelerators(AfxGetResourceHandle(), name);
  return m_hAccelTable != nullptr;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* message) {
  if (CWnd::PreTranslateMessage(message)) return TRUE;
  // Only messages from WM_KEYDOWN through WM_SYSCHAR reach TranslateAccelerator.
  const bool key = message->message >= WM_KEYDOWN && message->message <= WM_SYSCHAR;
  return key && m_hAccelTable && TranslateAccelerator(m_hWnd, m_hAccelTable, message);
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  // The active view first, then the frame, then the application.
  if (m_pViewActive && m_pViewActive->m_hWnd && m_pViewActive->OnCmdMsg(id, code, extra, handlerInfo))
    return TRUE;
  // The frame's own message map, after the view declined.
  if (CWnd::OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(id, code, extra, handlerInfo);
}

void CFrameWnd::PostNcDestroy() {
  // Nothing may touch members after this delete.
  if (m_bAutoDelete) delete this;
}

void CFrameWnd::ActivateFrame(int command) {
  // The default -1 means plain SW_SHOW.
  ShowWindow(command == -1 ? SW_SHOW : command);
  BringWindowToTop();
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs) {
  return CWnd::OnCreate(cs);
}
void CFrameWnd::OnDestroy() {
  CWnd::OnDestroy();
}

void CFrameWnd::OnClose() {
  DestroyWindow();
}

void CFrameWnd::OnInitMenu(CMenu* menu) {
  CWnd::OnInitMenu(menu);
}

void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL systemMenu) {
  if (systemMenu || !popup) return;
  CCmdUI state;
  state.m_pMenu = popup;
  state.m_nIndexMax = static_cast<UINT>(popup->GetMenuItemCount());
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = popup->GetMenuItemID(static_cast<int>(state.m_nIndex));
    if (state.m_nID == 0) continue;                      // separator
    // An id of -1 marks an item that opens a popup; that popup gets its own pass when it opens.
    if (state.m_nID == static_cast<UINT>(-1)) continue;  // a popup keeps its own state
    state.m_pSubMenu = nullptr;
    // Auto-disabling applies only with m_bAutoMenuEnable set and ids below 0xF000; other items
    // keep their state when no handler answers.
    state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
    // An update handler may have taken items out.
    const UINT count = static_cast<UINT>(popup->GetMenuItemCount());
    if (count < state.m_nIndexMax) {
      // The index moves back by the number removed, then forward over items carrying the current
      // id. Example: 5 items, updating index 2, count becomes 4: the index goes to 1; if item 1
      // has another id, the loop's increment resumes at 2.
      state.m_nIndex -= state.m_nIndexMax - count;
      while (state.m_nIndex < count && popup->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID)
        ++state.m_nIndex;
    }
    // The bound follows the live count, so items added by a handler are visited too.
    state.m_nIndexMax = count;
  }
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  return 0;
}
