/*
 * Implements Windows-style window objects on top of Qt widgets. Each CWnd owns a WindowState that
 * holds its style, text, family links, timers and a WindowWidget, and a locked process-wide map
 * finds the object from its HWND. Creation fills a CREATESTRUCT, builds the widget, registers a
 * new handle and then sends WM_CREATE. Destruction sends WM_DESTROY, destroys the children, sends
 * WM_NCDESTROY and unregisters the handle. Every message passes through WindowProc, which marks
 * the current message for Default, tries the message map through OnWndMsg and falls back to
 * DefWindowProc, where the class procedure and reflection to child controls come before the
 * built-in handling. Calls made from other threads run on the window thread, and many steps
 * recheck the handle because a handler may destroy the window.
 */
#include "CWnd.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QLayout>
#include <QScreen>
#include <QMenuBar>
#include <QWindow>
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "CBrush.h"
#include "CClientDC.h"
#include "CCmdUI.h"
#include "CDataExchange.h"
#include "CDC.h"
#include "CFrameWnd.h"
#include "CMenu.h"
#include "CPaintDC.h"
#include "CWinApp.h"
#include "CWindowDC.h"
#include "ClassProcedure.h"
#include "ControlMessages.h"
#include "Cursors.h"
#include "MenuPresenter.h"
#include "MessageQueue.h"
#include "WindowClasses.h"
#include "WindowState.h"
#include "WindowWidget.h"

namespace {

// Handles are numbers never given twice, so a stale handle names no window.
std::mutex g_handleLock;
// Returns the map from handle to object. The map is built on first use and never freed, so a
// lookup made during static destruction still finds a valid map. Each use in this file holds
// g_handleLock.
std::unordered_map<HWND, CWnd*>& Windows() {
  static auto* windows = new std::unordered_map<HWND, CWnd*>;
  return *windows;
}
// The next handle to give out. CreateEx takes it and adds 16, so the first windows get 0x10000,
// 0x10010 and 0x10020, and no value repeats while the counter runs.
uintptr_t g_nextHandle = 0x10000;

// The process-wide holder of the mouse capture. SetCapture, ReleaseCapture, EnableWindow,
// DestroyWindow and HandOverWindow are the places that change it.
CWnd* g_capture = nullptr;
// The message this thread is handling now, set by CurrentMessage. Default, GetCurrentMessage and
// the reflection helpers read it, and it is null outside any WindowProc.
thread_local const MSG* t_current = nullptr;

// CreateEx compares cs.x and cs.cx against this value to choose a default position of 100,100 and
// a default size of 640 by 480.
constexpr int kDefaultPosition = static_cast<int>(0x80000000);  // CW_USEDEFAULT

/// Records whether a command's update handler left it enabled.
class CTestCmdUI : public CCmdUI {
public:
  // OnCommand passes this probe to a command's update handler. Enable records the handler's answer
  // and sets m_bEnableChanged to mark that the handler gave one.
  void Enable(BOOL on) override {
    m_enabled = on;
    m_bEnableChanged = TRUE;
  }
  // Check, radio and text calls are ignored, because the probe only asks whether the command may
  // run.
  void SetCheck(int) override {}
  void SetRadio(BOOL) override {}
  void SetText(const char*) override {}
  // Stays TRUE when no update handler calls Enable, so a command that has no update handler still
  // runs.
  BOOL m_enabled = TRUE;
};

/// The current message for Default while a handler runs.
class CurrentMessage {
public:
  // Saves the previous current message and restores it in the destructor. A nested SendMessage
  // made inside a handler therefore leaves the outer handler's Default working on the outer
  // message.
  explicit CurrentMessage(const MSG* m) : m_previous(t_current) { t_current = m; }
  ~CurrentMessage() { t_current = m_previous; }

private:
  const MSG* m_previous;
};

}  // namespace

namespace vtui {

// Turns a message's WPARAM back into the menu object for that HMENU, using CMenu's handle lookup.
CMenu* MenuOf(WPARAM handle) {
  return CMenu::FromHandle(reinterpret_cast<HMENU>(handle));
}
// In this code the WPARAM of WM_ERASEBKGND and of the colour messages carries the CDC pointer
// itself, so it is cast straight back.
CDC* DcOf(WPARAM handle) {
  return reinterpret_cast<CDC*>(handle);
}
// Looks the handle up in the window map, so the handle of a destroyed window gives null.
CWnd* WindowOf(WPARAM handle) {
  return CWnd::FromHandle(reinterpret_cast<HWND>(handle));
}

}  // namespace vtui

// Every object gets its own state before any window exists, so getters that read m_state also work
// on an uncreated CWnd.
CWnd::CWnd() : m_state(std::make_unique<vtui::WindowState>()) {}

// A window still alive here goes through the full destroy sequence. Derived parts are already gone
// at this point, so only CWnd's own overrides answer those messages.
CWnd::~CWnd() {
  if (m_hWnd) DestroyWindow();
}

// The base map holds only the terminating entry and chains to CCmdTarget's map, so CWnd maps no
// message of its own and unmapped messages reach DefWindowProc.
const AFX_MSGMAP* CWnd::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, entries};
  return &map;
}

// Derived classes override this to return their own map; CWnd returns its static one.
const AFX_MSGMAP* CWnd::GetMessageMap() const {
  return GetThisMessageMap();
}

// A null handle returns null without taking the lock. Any handle not in the map, including one
// already destroyed, also returns null.
CWnd* CWnd::FromHandle(HWND handle) {
  if (!handle) return nullptr;
  std::lock_guard<std::mutex> guard(g_handleLock);
  auto it = Windows().find(handle);
  return it == Windows().end() ? nullptr : it->second;
}

// A handle is valid only while it is registered. This turns false as soon as DestroyWindow erases
// the handle, which is how callers notice a window that went during a send.
BOOL IsWindow(HWND handle) {
  return CWnd::FromHandle(handle) != nullptr;
}

// Copies at most size - 1 characters and always terminates. For example, a class name of 10
// characters with size 4 gives three characters and returns 3. An unknown handle, a null buffer or
// a size of zero or less returns 0 and leaves the buffer untouched.
int GetClassName(HWND handle, LPSTR name, int size) {
  CWnd* window = CWnd::FromHandle(handle);
  if (!window || !name || size <= 0) return 0;
  const std::string& className = window->State().className;
  const size_t count = std::min(className.size(), static_cast<size_t>(size - 1));
  className.copy(name, count);
  name[count] = '\0';
  return static_cast<int>(count);
}

// ---------------------------------------------------------------------------------------
// Creation and destruction

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) {
  // Accepts the CREATESTRUCT unchanged. Derived classes may edit its style, position or class, and
  // returning FALSE makes CreateEx fail before anything is built.
  return TRUE;
}

// Create always makes a child because WS_CHILD is forced on, so a null parent makes CreateEx fail.
BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void*) {
  return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, nullptr);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
  // Converts the rectangle to an origin and a size and passes the control id in the menu slot. For
  // example, {10, 20, 110, 70} becomes x 10, y 20, width 100 and height 50.
  return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parentHandle, HMENU menuOrId, LPVOID param) {
  // Fails if the object already has a window, if it is called off the window thread, or if the
  // application object does not yet exist.
  if (m_hWnd || !vtui::OnWindowThread() || !QApplication::instance()) return FALSE;
  // The aggregate follows CREATESTRUCT's member order: params, instance, menu, parent, then cy,
  // cx, y, x, style, name, class and extended style.
  CREATESTRUCT cs{
      param,      nullptr,   menuOrId, parentHandle, height, width, y, x, static_cast<LONG>(style),
      windowName, className, exStyle};
  // PreCreateWindow may rewrite cs. The style is read back from it and the parent is taken from
  // cs.hwndParent, so its edits take effect.
  if (!PreCreateWindow(cs)) return FALSE;
  style = static_cast<DWORD>(cs.style);
  CWnd* parent = FromHandle(cs.hwndParent);
  const bool child = style & WS_CHILD;
  // A child needs a registered parent. Without one nothing has been built yet, so the call simply
  // fails.
  if (child && !parent) return FALSE;
  vtui::InstallKeyFilter();

  vtui::WindowState& s = *m_state;
  // WS_VISIBLE is never stored. GetStyle derives it from the widget, and showing happens at the
  // end through ShowWindow.
  s.style = style & ~WS_VISIBLE;
  s.exStyle = cs.dwExStyle;
  s.text = cs.lpszName ? cs.lpszName : "";
  s.className = cs.lpszClass ? cs.lpszClass : "";
  // Only children keep an id. For a top-level window the same slot holds a menu handle, which
  // SetMenu handles below.
  s.id = child ? static_cast<UINT>(reinterpret_cast<uintptr_t>(cs.hMenu)) : 0;
  s.parent = child ? parent : nullptr;
  // A top-level window made with a parent is owned by that parent's top-level window.
  s.owner = !child && parent ? parent->GetTopLevelParent() : nullptr;
  // Fills in the class's cursor and background brush, which DefWindowProc uses later for
  // WM_SETCURSOR and WM_ERASEBKGND.
  vtui::ClassLook(s.className, &s.classCursor, &s.classBrush);
  // A child's widget is placed inside its parent's widget. A top-level widget has no parent
  // widget.
  s.widget = new vtui::WindowWidget(this, child ? parent->Widget() : nullptr, style & WS_POPUP);
  if (!child) s.widget->Outer()->setWindowTitle(QString::fromUtf8(s.text.c_str()));
  {
    std::lock_guard<std::mutex> guard(g_handleLock);
    // The handle is registered before any message is sent, so handlers called from here on can
    // find this object from its handle.
    m_hWnd = reinterpret_cast<HWND>(g_nextHandle);
    g_nextHandle += 16;
    Windows()[m_hWnd] = this;
  }
  // Children are appended, so GetWindow and UpdateDialogControls see them in creation order.
  if (child) parent->m_state->children.push_back(this);
  // Default position and size apply in pairs. Only x and cx are tested, and the comma operator
  // also sets y or cy. For example, x equal to CW_USEDEFAULT gives (100, 100) whatever y was.
  if (cs.x == kDefaultPosition) cs.x = 100, cs.y = 100;
  if (cs.cx == kDefaultPosition) cs.cx = 640, cs.cy = 480;
  // Negative sizes are clamped to zero.
  s.widget->Outer()->setGeometry(cs.x, cs.y, std::max(cs.cx, 0), std::max(cs.cy, 0));
  // The toolkit shows a child with its parent unless it was hidden itself: a child made without
  // WS_VISIBLE (a dialog's hidden control) must stay hidden until it is shown.
  if (child && !(style & WS_VISIBLE)) s.widget->Outer()->hide();
  // Activates a top-level window's layout now, so its geometry is settled before WM_CREATE.
  if (!child && s.widget->Outer()->layout()) s.widget->Outer()->layout()->activate();
  if (style & WS_DISABLED) s.widget->Outer()->setEnabled(false);
  // For a top-level window the menu slot holds a real menu handle, which is shown through SetMenu.
  if (!child && cs.hMenu) SetMenu(CMenu::FromHandle(cs.hMenu));
  // The class procedure is built last, from the final cs. DefWindowProc consults it first.
  s.classProc = vtui::MakeClassProcedure(s.className, this, cs);

  // Keeps the handle because WM_CREATE handlers may destroy the window. IsWindow(handle) can still
  // tell what happened, while this object may no longer be usable.
  const HWND handle = m_hWnd;
  // A return of -1 from WM_CREATE aborts creation. The window is torn down unless the handler
  // already did so, and CreateEx fails.
  if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (IsWindow(handle)) DestroyWindow();
    return FALSE;
  }
  if (!IsWindow(handle)) return FALSE;
  // Once creation succeeds the client size is synced, then WM_MOVE reports the position the widget
  // was placed at.
  vtui::SyncClientSize(this);
  const QPoint at = s.widget->Outer()->pos();
  SendMessage(WM_MOVE, 0, MAKELPARAM(at.x(), at.y()));
  // A visible window is shown last, after all creation messages, through ShowWindow so that
  // WM_SHOWWINDOW is sent. The return value says whether the window survived.
  if (IsWindow(handle) && (style & WS_VISIBLE)) ShowWindow(SW_SHOW);
  return IsWindow(handle);
}

void CWnd::DestroyChildren() {
  // A child may take others with it: ask for the list each time.
  while (!m_state->children.empty()) {
    // Takes the last child each time, so children are destroyed in reverse creation order.
    CWnd* child = m_state->children.back();
    // A child that is already destroyed is only removed from the list.
    if (child->m_hWnd) child->DestroyWindow();
    auto& c = m_state->children;
    // Erasing here as well as in the child's DestroyWindow guarantees the loop ends. A child whose
    // destruction failed, or was already under way, still leaves the list.
    c.erase(std::remove(c.begin(), c.end(), child), c.end());
  }
}

BOOL CWnd::DestroyWindow() {
  // Returns FALSE for a window already gone or already being destroyed, so re-entrant calls from
  // WM_DESTROY handlers do nothing.
  if (!m_hWnd || m_state->destroying) return FALSE;
  if (!vtui::OnWindowThread()) {
    BOOL done = FALSE;
    // A call from another thread runs the whole destruction on the window thread and reports its
    // result.
    vtui::RunOnWindowThread([&] { done = DestroyWindow(); });
    return done;
  }
  // A window that goes with the focus in it loses the focus first, while it and its parents
  // still stand, as on Windows: an edit tells its parent (the kit's edits switch the main
  // window's accelerators back on then).
  QWidget* focus = QApplication::focusWidget();
  QWidget* outer = m_state->widget->Outer();
  if (focus && (focus == outer || outer->isAncestorOf(focus))) {
    const HWND handle = m_hWnd;
    focus->clearFocus();
    // Losing the focus runs handlers that may already have destroyed this window. In that case the
    // work is done and the rest must not touch the object.
    if (FromHandle(handle) != this) return TRUE;  // it went while losing the focus
  }
  vtui::WindowState& s = *m_state;
  // While this flag is set, nested DestroyWindow, SubclassWindow and UnsubclassWindow calls on
  // this window are refused.
  s.destroying = true;
  // The capture is released and the timers stopped before any destroy message is sent.
  if (g_capture == this) ReleaseCapture();
  for (const auto& [id, timer] : s.timers) s.widget->killTimer(timer);
  s.timers.clear();
  // Order matters here. WM_DESTROY reaches the parent before its children are destroyed, and
  // WM_NCDESTROY comes only after all children are gone.
  SendMessage(WM_DESTROY);
  DestroyChildren();
  SendMessage(WM_NCDESTROY);
  // The class procedure is dropped only after WM_NCDESTROY, which may still reach it through
  // DefWindowProc.
  s.classProc.reset();
  {
    std::lock_guard<std::mutex> guard(g_handleLock);
    // From here on IsWindow on this handle is false, which is what callers holding the handle
    // check after a send.
    Windows().erase(m_hWnd);
  }
  {
    // Owned windows outlive their owner here: they forget it.
    std::lock_guard<std::mutex> guard(g_handleLock);
    // Scans every registered window, so the cost grows with the window count. Owner links to this
    // object are cleared, so later GetOwner calls on those windows do not return it.
    for (auto& [handle, window] : Windows())
      if (window->m_state->owner == this) window->m_state->owner = nullptr;
  }
  // Leaves the parent's child list. When the parent's DestroyChildren erases this entry again, it
  // finds nothing.
  if (s.parent) {
    auto& siblings = s.parent->m_state->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  vtui::ForgetMenuBar(this);
  if (s.toolTip) {
    // The tool tip is a window of its own and goes through the same destroy sequence.
    s.toolTip->DestroyWindow();
    s.toolTip.reset();
  }
  s.toolTips = false;
  // The widget may be inside one of its own event handlers: it goes when that returns.
  s.widget->Detach();
  // The widget is hidden and unparented at once, so it vanishes from its parent now. deleteLater
  // frees it only after control returns to the event loop.
  outer = s.widget->Outer();
  outer->hide();
  if (s.parent) outer->setParent(nullptr);
  outer->deleteLater();
  s.widget = nullptr;
  s.parent = nullptr;
  s.menu = nullptr;
  // m_hWnd is cleared before PostNcDestroy, so an override may delete this object; the destructor
  // then sees no window and does nothing.
  m_hWnd = nullptr;
  s.destroying = false;
  CWinApp* app = AfxGetApp();
  // Destroying the main window clears the application's pointer and posts a quit with code 0.
  if (app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    vtui::PostQuit(0);
  }
  PostNcDestroy();  // may delete this
  // Nothing after PostNcDestroy touches members, because the object may be gone.
  return TRUE;
}

// ---------------------------------------------------------------------------------------
// Messages

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // The handle is captured before the thread hop. The lambda finds the object again by handle, so
  // a window destroyed in the meantime returns 0 instead of calling into a freed object.
  const HWND handle = m_hWnd;
  if (!handle) return 0;
  if (!vtui::OnWindowThread()) {
    LRESULT result = 0;
    vtui::RunOnWindowThread([&] {
      if (CWnd* w = FromHandle(handle)) result = w->WindowProc(message, wParam, lParam);
    });
    return result;
  }
  // On the window thread the call is direct and synchronous, including recursive calls.
  return WindowProc(message, wParam, lParam);
}

// The free function takes a handle. An unknown handle returns 0 on either thread.
LRESULT SendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!vtui::OnWindowThread()) {
    LRESULT result = 0;
    vtui::RunOnWindowThread([&] {
      if (CWnd* w = CWnd::FromHandle(handle)) result = w->WindowProc(message, wParam, lParam);
    });
    return result;
  }
  CWnd* w = CWnd::FromHandle(handle);
  return w ? w->WindowProc(message, wParam, lParam) : 0;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Delegates to the free function, which returns FALSE when this object has no handle or the
  // window is destroyed.
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

BOOL PostMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(handle)) return FALSE;
  // Validity is checked only when posting. The message is queued and delivered later.
  vtui::PostWindowMessage(handle, message, wParam, lParam);
  return TRUE;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep, BOOL) {
  // Works on a copy of the child list, because handlers may create or destroy children while the
  // loop runs. Each child is checked by handle before it is sent to.
  const std::vector<CWnd*> children = m_state->children;
  for (CWnd* child : children) {
    const HWND handle = child->m_hWnd;
    if (!IsWindow(handle)) continue;
    child->SendMessage(message, wParam, lParam);
    // Recursion reaches the grandchildren only of a child that survived its own message.
    if (deep && IsWindow(handle)) child->SendMessageToDescendants(message, wParam, lParam, TRUE, FALSE);
  }
}

LRESULT CWnd::DeliverFromWidget(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return 0;
  // Widget-driven messages count as activity through CWinApp::NoteActivity. Paint, hit-test and
  // cursor messages do not.
  if (message != WM_PAINT && message != WM_NCHITTEST && message != WM_SETCURSOR) CWinApp::NoteActivity();
  return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The MSG lives in this stack frame for as long as the handler runs. Default and the reflection
  // helpers read it through t_current.
  const MSG m{m_hWnd, message, wParam, lParam, 0, {0, 0}};
  CurrentMessage current(&m);
  LRESULT result = 0;
  // The mapped handler's result stands when the map handles the message; otherwise default
  // processing answers.
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // A handled WM_COMMAND returns 1. An unhandled one goes on to DefWindowProc.
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *result = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    LRESULT answer = 0;
    if (!OnNotify(wParam, lParam, &answer)) return FALSE;
    *result = answer;
    return TRUE;
  }
  // Other messages are looked up by message alone, with code and id zero. The entry's call unpacks
  // the parameters.
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0);
  if (!e) return FALSE;
  *result = e->call(this, vtui::MessageArgs{message, wParam, lParam, nullptr});
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The low word of wParam is the id and the high word is the notification code. For example,
  // wParam 0x00020405 gives id 0x0405 and code 2.
  const UINT id = LOWORD(wParam);
  int code = HIWORD(wParam);
  if (lParam != 0) {
    // A control's notification goes to the control's own map first.
    LRESULT answer = 0;
    // A control that handles its own reflected notification stops it here, so the parent's map
    // never sees it.
    if (ReflectLastMsg(reinterpret_cast<HWND>(lParam), &answer)) return TRUE;
  }
  if (lParam == 0) {
    // A menu item or accelerator: a command its update handler disables is not run.
    code = CN_COMMAND;
    CTestCmdUI test;
    test.m_nID = id;
    // The probe asks the routing chain for an update handler. If that handler calls Enable(FALSE),
    // the command does nothing but still counts as handled.
    OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &test, nullptr);
    if (!test.m_enabled) return TRUE;
  }
  return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (!header) return FALSE;
  // Reflection comes first. A control that handles its own notification returns its answer through
  // result, and the parent's map is skipped.
  if (header->hwndFrom && ReflectLastMsg(header->hwndFrom, result)) return TRUE;
  AFX_NOTIFY notify{result, header};
  // The code passed to OnCmdMsg packs the low 16 bits of the notify code with WM_NOTIFY in the
  // high word. Notify entries are therefore told apart from commands with the same id.
  const int code = static_cast<int>(MAKELPARAM(static_cast<int>(header->code & 0xFFFF), WM_NOTIFY));
  return OnCmdMsg(static_cast<UINT>(header->idFrom), code, &notify, nullptr);
}

BOOL CWnd::PreTranslateMessage(MSG* message) {
  // Feeds tool tip filtering when tool tips are on. The message is never consumed.
  if (m_hWnd && m_state->toolTips && message) FilterToolTipMessage(message);
  return FALSE;
}

const MSG* CWnd::GetCurrentMessage() {
  return t_current;
}

// Reruns default processing for the message the thread's innermost WindowProc is handling, which
// is what each On handler below returns. Outside any handler it returns 0.
LRESULT CWnd::Default() {
  const MSG* m = t_current;
  return m ? DefWindowProc(m->message, m->wParam, m->lParam) : 0;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  vtui::WindowState& s = *m_state;
  // The class procedure gets the first say. If it handles the message, its answer is final.
  if (s.classProc) {
    LRESULT answer = 0;
    if (s.classProc->Handle(this, message, wParam, lParam, &answer)) return answer;
  }
  // Notifications a control sends up come back to the control when the parent's map left them.
  switch (message) {
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
      LRESULT answer = 0;
      // Owner-drawn items other than menu items go back to the control named in the struct. The
      // answer is 0 when no control takes the message.
      if (item && item->CtlType != ODT_MENU && ReflectTo(item->hwndItem, message, wParam, lParam, &answer))
        return answer;
      return 0;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
      // The measure struct is searched by control id among this window's direct children, because
      // it names no window handle.
      CWnd* control = item && item->CtlType != ODT_MENU ? GetDlgItem(static_cast<int>(item->CtlID)) : nullptr;
      LRESULT answer = 0;
      if (control && ReflectTo(control->m_hWnd, message, wParam, lParam, &answer)) return answer;
      return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      LRESULT answer = 0;
      // A scroll message with a control handle in lParam is reflected to that control; lParam 0
      // means no control. The result is always 0.
      if (lParam) ReflectTo(reinterpret_cast<HWND>(lParam), message, wParam, lParam, &answer);
      return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      // No brush: the control keeps the system colours it set on the DC before asking.
      LRESULT answer = 0;
      // A brush returned by the control's reflected handler wins; otherwise the answer is 0.
      if (lParam && ReflectTo(reinterpret_cast<HWND>(lParam), message, wParam, lParam, &answer)) return answer;
      return 0;
    }
    default:
      break;
  }
  switch (message) {
    case WM_CLOSE:
      // By default, closing destroys the window. A handler that wants to keep the window open must
      // not call Default.
      DestroyWindow();
      return 0;
    case WM_PAINT: {
      CPaintDC dc(this);  // validates what waited
      return 0;
    }
    case WM_ERASEBKGND: {
      CDC* dc = vtui::DcOf(wParam);
      // Without a class brush or a DC nothing is erased, and 0 reports that. Otherwise the whole
      // client area is filled and 1 reports the background as erased.
      if (!s.classBrush || !dc) return 0;
      CRect client;
      GetClientRect(&client);
      dc->FillRect(&client, CBrush::FromHandle(s.classBrush));
      return 1;
    }
    case WM_NCHITTEST: {
      // lParam carries screen coordinates. A point inside the client rectangle is HTCLIENT.
      CPoint p(lParam);
      ScreenToClient(&p);
      CRect client;
      GetClientRect(&client);
      if (client.PtInRect(p)) return HTCLIENT;
      // The menu bar is a toolkit widget above the client: menu-bar hot tracking asks here.
      if (QMenuBar* bar = s.widget ? s.widget->ShownMenuBar() : nullptr) {
        // The bar lies outside the client widget, so the point is mapped into the bar's own
        // coordinates.
        const QPoint at = bar->mapFromGlobal(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        if (bar->rect().contains(at)) return HTMENU;
      }
      return HTNOWHERE;
    }
    case WM_SETCURSOR: {
      // The parent may choose the cursor first.
      if (s.parent && s.parent->SendMessage(WM_SETCURSOR, wParam, lParam)) return TRUE;
      // wParam names the window under the cursor. When a child's request bubbles up, the parent
      // sees another window there and leaves the cursor alone.
      if (static_cast<short>(LOWORD(lParam)) == HTCLIENT &&
          CWnd::FromHandle(reinterpret_cast<HWND>(wParam)) == this)
        ::SetCursor(s.classCursor ? s.classCursor : LoadCursor(nullptr, IDC_ARROW));
      // FALSE tells the caller that nobody claimed the cursor, so a child that asked its parent
      // goes on to its own choice.
      return FALSE;
    }
    case WM_NCLBUTTONDOWN:
      // Only a hit on the caption starts a system move.
      if (wParam == HTCAPTION && s.widget) {
        // The window system moves the window, as a caption drag does.
        QWidget* top = s.widget->window();
        if (top->windowHandle()) top->windowHandle()->startSystemMove();
      }
      return 0;
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
      // Wheel and context-menu messages bubble up to the parent chain. A top-level window answers
      // 0.
      return s.parent ? s.parent->SendMessage(message, wParam, lParam) : 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 on a top-level window posts WM_CLOSE, so closing runs later through the normal
      // close path.
      if (wParam == VK_F4 && !s.parent) PostMessage(WM_CLOSE);
      return 0;
    case WM_SETTEXT:
      // This is where SetWindowText's path ends. A class procedure that keeps its own text has
      // already handled WM_SETTEXT before this point.
      StoreText(reinterpret_cast<LPCSTR>(lParam));
      return TRUE;
    case WM_GETTEXT:
      // wParam is the buffer size and lParam is the buffer. The copied length, without the
      // terminator, is returned.
      return GetWindowText(reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(s.text.size());
    case WM_SETFONT:
      s.font = CFont::FromHandle(reinterpret_cast<HFONT>(wParam));
      // The low word of lParam is the redraw flag.
      if (LOWORD(lParam)) Invalidate();
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s.font ? s.font->GetSafeHandle() : nullptr);
    default:
      return 0;
  }
}

// Default handlers: the default processing of the message being handled.
int CWnd::OnCreate(LPCREATESTRUCT) {
  // Default answers 0 here unless a class procedure says otherwise, so creation goes on.
  return static_cast<int>(Default());
}
void CWnd::OnDestroy() {
  Default();
}
void CWnd::OnNcDestroy() {
  Default();
}
void CWnd::OnClose() {
  Default();
}
void CWnd::OnPaint() {
  // The default path validates the pending area through CPaintDC, so an override that paints
  // nothing still stops WM_PAINT from repeating.
  Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*) {
  // Nonzero only when the class brush filled the client area.
  return static_cast<BOOL>(Default());
}
void CWnd::OnSize(UINT, int, int) {
  Default();
}
void CWnd::OnMove(int, int) {
  Default();
}
void CWnd::OnTimer(UINT_PTR) {
  Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
  Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
  Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint) {
  Default();
}
void CWnd::OnRButtonDown(UINT, CPoint) {
  Default();
}
void CWnd::OnRButtonUp(UINT, CPoint) {
  Default();
}
void CWnd::OnMouseMove(UINT, CPoint) {
  Default();
}
void CWnd::OnMouseHover(UINT, CPoint) {
  Default();
}
void CWnd::OnMouseLeave() {
  Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) {
  return static_cast<BOOL>(Default());
}
LRESULT CWnd::OnNcHitTest(CPoint) {
  return Default();
}
void CWnd::OnNcLButtonDown(UINT, CPoint) {
  Default();
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) {
  // Runs the WM_SETCURSOR default: the parent is asked first, then the class cursor is set.
  return static_cast<BOOL>(Default());
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {
  Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT) {
  Default();
}
void CWnd::OnChar(UINT, UINT, UINT) {
  Default();
}
void CWnd::OnSysKeyDown(UINT, UINT, UINT) {
  Default();
}
void CWnd::OnSetFocus(CWnd*) {
  Default();
}
void CWnd::OnKillFocus(CWnd*) {
  Default();
}
void CWnd::OnEnable(BOOL) {
  Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
  Default();
}
void CWnd::OnContextMenu(CWnd*, CPoint) {
  Default();
}
UINT CWnd::OnGetDlgCode() {
  return static_cast<UINT>(Default());
}
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) {
  Default();
}
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) {
  Default();
}
void CWnd::OnInitMenu(CMenu*) {
  Default();
}
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) {
  Default();
}
LRESULT CWnd::OnMenuChar(UINT, UINT, CMenu*) {
  return Default();
}
void CWnd::OnMenuSelect(UINT, UINT, HMENU) {
  Default();
}
void CWnd::OnEnterMenuLoop(BOOL) {
  Default();
}
void CWnd::OnExitMenuLoop(BOOL) {
  Default();
}
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) {
  // The brush comes back through the LRESULT, so this is the reflected control's brush or 0.
  return reinterpret_cast<HBRUSH>(Default());
}
void CWnd::OnHScroll(UINT, UINT, CWnd*) {
  Default();
}
void CWnd::OnVScroll(UINT, UINT, CWnd*) {
  Default();
}
HCURSOR CWnd::OnQueryDragIcon() {
  return reinterpret_cast<HCURSOR>(Default());
}
void CWnd::OnDropFiles(HDROP) {
  Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL) {
  Default();
}
void CWnd::OnRButtonDblClk(UINT, CPoint) {
  Default();
}
void CWnd::OnSysChar(UINT, UINT, UINT) {
  Default();
}

// ---------------------------------------------------------------------------------------
// Timers and the mouse

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) {
  // No timer is made without a window or off the window thread; 0 means failure.
  if (!m_hWnd || !vtui::OnWindowThread()) return 0;
  vtui::WindowState& s = *m_state;
  auto it = s.timers.find(id);
  // Reusing an id replaces the old timer instead of adding a second one.
  if (it != s.timers.end()) s.widget->killTimer(it->second);
  // As on Windows, no timer runs faster than every 10 ms.
  const int timer = s.widget->startTimer(static_cast<int>(std::max<UINT>(elapse, 10)));
  // startTimer returns 0 when it cannot start a timer. The id is then forgotten.
  if (timer == 0) {
    s.timers.erase(id);
    return 0;
  }
  s.timers[id] = timer;
  s.timerProcs[id] = proc;
  // An id of 0 is reported as 1, so a successful call never returns 0.
  return id ? id : 1;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
  // An unknown id returns FALSE. A known one is stopped and its procedure forgotten.
  if (!m_hWnd) return FALSE;
  vtui::WindowState& s = *m_state;
  auto it = s.timers.find(id);
  if (it == s.timers.end()) return FALSE;
  s.widget->killTimer(it->second);
  s.timers.erase(it);
  s.timerProcs.erase(id);
  return TRUE;
}

CWnd* CWnd::SetCapture() {
  // Returns the previous holder, or null if there was none. A window without a handle takes
  // nothing.
  CWnd* previous = g_capture;
  if (!m_hWnd) return previous;
  // A different holder is released first and is told by WM_CAPTURECHANGED.
  if (previous && previous != this) ReleaseCapture();
  g_capture = this;
  // The mouse grab is taken only for a visible widget. A hidden window still counts as the holder
  // for GetCapture.
  if (m_state->widget->isVisible()) m_state->widget->grabMouse();
  return previous;
}

CWnd* CWnd::GetCapture() {
  return g_capture;
}

HWND GetCapture() {
  return g_capture ? g_capture->m_hWnd : nullptr;
}

BOOL ReleaseCapture() {
  // Always returns TRUE. The global is cleared before WM_CAPTURECHANGED is sent, so handlers of
  // that message already see no capture.
  CWnd* had = g_capture;
  if (!had) return TRUE;
  g_capture = nullptr;
  // The grab is released only if the holder still has a widget.
  if (had->Widget()) had->Widget()->releaseMouse();
  had->SendMessage(WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
  if (!track) return FALSE;
  CWnd* window = CWnd::FromHandle(track->hwndTrack);
  if (!window || !window->Widget()) return FALSE;
  vtui::WindowState& s = window->State();
  if (track->dwFlags & TME_CANCEL) {
    // Cancel clears only the leave and hover bits named in dwFlags, and stops any pending hover.
    s.trackFlags &= ~(track->dwFlags & (TME_LEAVE | TME_HOVER));
    if (track->dwFlags & TME_HOVER) window->Widget()->StopHover();
    return TRUE;
  }
  // Requests accumulate: the leave and hover bits are ORed into the stored flags.
  s.trackFlags |= track->dwFlags & (TME_LEAVE | TME_HOVER);
  if (track->dwFlags & TME_HOVER) {
    // HOVER_DEFAULT gives 400 ms. Any other value is at least 1, so 0 becomes 1.
    s.hoverTime = track->dwHoverTime == HOVER_DEFAULT ? 400 : std::max<DWORD>(track->dwHoverTime, 1);
    window->Widget()->StartHover(static_cast<int>(s.hoverTime));
  }
  if ((s.trackFlags & TME_LEAVE) && !s.mouseInside) {
    // Asked while the mouse is already outside: the leave comes at once.
    s.trackFlags &= ~TME_LEAVE;
    // Posted, not sent, so WM_MOUSELEAVE arrives after the caller has returned.
    window->PostMessage(WM_MOUSELEAVE);
  }
  return TRUE;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  // Global screen coordinates, the same space ScreenToClient takes.
  const QPoint p = QCursor::pos();
  *point = POINT{p.x(), p.y()};
  return TRUE;
}

UINT GetDoubleClickTime() {
  // The application's double-click interval, in milliseconds.
  return static_cast<UINT>(QApplication::doubleClickInterval());
}

// ---------------------------------------------------------------------------------------
// Painting

void CWnd::Invalidate(BOOL erase) {
  // A null rectangle means the whole client area.
  InvalidateRect(nullptr, erase);
}

void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) {
  if (!m_hWnd) return;
  vtui::WindowState& s = *m_state;
  CRect client;
  GetClientRect(&client);
  // The requested area is clipped to the client. For example, {-10, -10, 50, 50} in a 100 by 80
  // client becomes {0, 0, 50, 50}, and an area wholly outside records nothing.
  CRect part = rect ? CRect(rect) : client;
  part.IntersectRect(&part, &client);
  if (part.IsRectEmpty()) return;
  // Invalid areas merge into one bounding rectangle. Two small areas at opposite corners therefore
  // make the whole span between them invalid.
  s.invalid.UnionRect(&s.invalid, &part);
  if (erase) s.eraseNeeded = true;
  // Asks the widget to repaint that part later.
  s.widget->update(part.left, part.top, part.Width(), part.Height());
}

void CWnd::ValidateRect(LPCRECT rect) {
  vtui::WindowState& s = *m_state;
  CRect overlap;
  // A null rectangle clears everything. A given rectangle clears only if it covers the whole
  // invalid area. For example, invalid {0,0,100,100} validated with {0,0,50,100} stays invalid.
  if (!rect || (overlap.IntersectRect(&s.invalid, rect) && overlap == s.invalid)) {
    s.invalid.SetRectEmpty();
    s.eraseNeeded = false;
  }
}

BOOL CWnd::GetUpdateRect(LPRECT rect, BOOL) {
  // The rectangle is in client coordinates. The erase argument is ignored.
  if (rect) *rect = m_state->invalid;
  return !m_state->invalid.IsRectEmpty();
}

void CWnd::PaintPending() {
  vtui::WindowState& s = *m_state;
  // Skips when nothing is invalid or a paint is already running, so a WM_PAINT handler that
  // invalidates again cannot recurse.
  if (!m_hWnd || s.painting || s.invalid.IsRectEmpty()) return;
  const HWND handle = m_hWnd;
  s.painting = true;
  SendMessage(WM_PAINT);
  // If the handler destroyed the window, its state must not be touched further.
  if (!IsWindow(handle)) return;
  // A handler that drew nothing still leaves the window painted, so WM_PAINT does not repeat.
  s.invalid.SetRectEmpty();
  s.eraseNeeded = false;
  s.painting = false;
}

void CWnd::UpdateWindow() {
  // Only a visible window paints now. The pending area is sent as WM_PAINT, then the widget is
  // asked to repaint.
  if (!m_hWnd || !IsWindowVisible()) return;
  const HWND handle = m_hWnd;
  PaintPending();
  if (IsWindow(handle)) m_state->widget->update();
}

BOOL CWnd::RedrawWindow(LPCRECT rect, void*, UINT flags) {
  if (!m_hWnd) return FALSE;
  // Flags act in this order: invalidate, validate, children, then immediate painting. So
  // RDW_INVALIDATE with RDW_UPDATENOW paints the new area at once.
  if (flags & RDW_INVALIDATE) InvalidateRect(rect, (flags & RDW_ERASE) != 0);
  if (flags & RDW_VALIDATE) ValidateRect(rect);
  if (flags & RDW_ALLCHILDREN)
    for (CWnd* child : std::vector<CWnd*>(m_state->children))
      if (IsWindow(child->m_hWnd)) child->RedrawWindow(nullptr, nullptr, flags);
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow();
  return TRUE;
}

CDC* CWnd::GetDC() {
  // Each DC is a new object. The caller owns it and hands it back to ReleaseDC, which deletes it.
  return m_hWnd ? new CClientDC(this) : nullptr;
}
CDC* CWnd::GetWindowDC() {
  return m_hWnd ? new CWindowDC(this) : nullptr;
}
int CWnd::ReleaseDC(CDC* dc) {
  if (!dc) return 0;
  // Any non-null DC is deleted and 1 is returned; null returns 0.
  delete dc;
  return 1;
}

// Returns shared ownership, so a holder keeps the surface alive on its own.
std::shared_ptr<vtui::Surface> CWnd::BackingSurface() const {
  return m_state->surface;
}
vtui::WindowWidget* CWnd::Widget() const {
  return m_state->widget;
}

// ---------------------------------------------------------------------------------------
// Geometry

void CWnd::GetClientRect(LPRECT rect) const {
  if (!rect) return;
  *rect = RECT{0, 0, 0, 0};
  // The client rectangle is the client widget's size at origin 0,0. A window without a widget
  // reports an empty rectangle.
  if (m_state->widget) *rect = RECT{0, 0, m_state->widget->width(), m_state->widget->height()};
}

void CWnd::GetWindowRect(LPRECT rect) const {
  if (!rect) return;
  *rect = RECT{0, 0, 0, 0};
  if (!m_state->widget) return;
  QWidget* outer = m_state->widget->Outer();
  // A top-level widget uses its frame, decorations included. A child uses its top left corner
  // mapped to the screen and its plain size.
  const QPoint at = outer->isWindow() ? outer->frameGeometry().topLeft() : outer->mapToGlobal(QPoint(0, 0));
  const QSize size = outer->isWindow() ? outer->frameGeometry().size() : outer->size();
  *rect = RECT{at.x(), at.y(), at.x() + size.width(), at.y() + size.height()};
}

void CWnd::ClientToScreen(LPPOINT point) const {
  if (!point || !m_state->widget) return;
  // Maps through the client widget, the same widget GetClientRect measures.
  const QPoint p = m_state->widget->mapToGlobal(QPoint(point->x, point->y));
  *point = POINT{p.x(), p.y()};
}

void CWnd::ClientToScreen(LPRECT rect) const {
  if (!rect) return;
  // Converts the two corners one by one. For example, client {0,0,10,10} of a client at screen
  // (200,150) becomes {200,150,210,160}.
  POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
  ClientToScreen(&a);
  ClientToScreen(&b);
  *rect = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::ScreenToClient(LPPOINT point) const {
  if (!point || !m_state->widget) return;
  // Nothing is clipped, so points outside the client come out negative or beyond the client size.
  const QPoint p = m_state->widget->mapFromGlobal(QPoint(point->x, point->y));
  *point = POINT{p.x(), p.y()};
}

void CWnd::ScreenToClient(LPRECT rect) const {
  if (!rect) return;
  POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
  ScreenToClient(&a);
  ScreenToClient(&b);
  *rect = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  // MoveWindow never changes Z order or activation. repaint FALSE adds SWP_NOREDRAW.
  SetWindowPos(nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
  if (rect) MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (!m_hWnd) return FALSE;
  QWidget* outer = m_state->widget->Outer();
  const HWND handle = m_hWnd;
  // The geometry changes only when a move or a resize is asked for.
  if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
    const QRect now = outer->geometry();
    // A top-level window's rectangle is its frame, as GetWindowRect reports it; the window
    // system's decorations lie outside the widget that is placed.
    QMargins decorations;
    if (outer->isWindow()) {
      const QRect frame = outer->frameGeometry();
      // The decorations are the margins between the frame and the placed widget. For a child they
      // stay zero.
      decorations = QMargins(now.left() - frame.left(), now.top() - frame.top(), frame.right() - now.right(),
                             frame.bottom() - now.bottom());
    }
    // x and y name the frame's corner, so the widget goes at x and y plus the left and top
    // margins. For example, a 1-pixel border and a 30-pixel title bar place a frame at (100, 100)
    // with its widget at (101, 130).
    const QPoint at = (flags & SWP_NOMOVE) ? now.topLeft() : QPoint(x + decorations.left(), y + decorations.top());
    // The size shrinks by the decorations and is clamped at 0. For example, cx 400 with 1-pixel
    // side borders gives a widget 398 wide.
    const QSize size =
        (flags & SWP_NOSIZE)
            ? now.size()
            : QSize(std::max(cx - decorations.left() - decorations.right(), 0),
                    std::max(cy - decorations.top() - decorations.bottom(), 0));
    outer->setGeometry(QRect(at, size));
    if (outer->layout()) outer->layout()->activate();
    vtui::SyncClientSize(this);
    // Layout and client-sync handlers may have destroyed the window. The call stops there but
    // still returns TRUE.
    if (!IsWindow(handle)) return TRUE;
    // WM_MOVE carries the widget's position, not the frame corner that was passed in.
    if (!(flags & SWP_NOMOVE)) SendMessage(WM_MOVE, 0, MAKELPARAM(at.x(), at.y()));
    if (!IsWindow(handle)) return TRUE;
  }
  if (!(flags & SWP_NOZORDER)) {
    // HWND_BOTTOM lowers the widget. Any other insertAfter raises it to the top.
    if (insertAfter == reinterpret_cast<const CWnd*>(HWND_BOTTOM))
      outer->lower();
    else
      outer->raise();
  }
  // Show and hide go through ShowWindow, so WM_SHOWWINDOW is sent.
  if (flags & SWP_SHOWWINDOW) ShowWindow(SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
  return TRUE;
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const {
  if (!placement || !m_state->widget) return FALSE;
  QWidget* outer = m_state->widget->Outer();
  placement->length = sizeof *placement;
  // A maximised window is flagged to restore maximised.
  placement->flags = outer->isMaximized() ? WPF_RESTORETOMAXIMIZED : 0;
  // A hidden window reads as shown normally, as on Windows, so a stored placement never
  // hides the window it is applied to.
  placement->showCmd = outer->isMinimized() ? SW_SHOWMINIMIZED : outer->isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  // The window system keeps no minimised or maximised position of its own.
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  // A child reports its plain geometry, in its parent's coordinates.
  QRect normal = outer->geometry();
  if (outer->isWindow()) {
    // The frame in screen coordinates, decorations included, as GetWindowRect gives it.
    const QRect frame = outer->frameGeometry();
    const QRect inner = outer->geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    // While the window is maximised or minimised, normalGeometry gives the restored rectangle. The
    // margins grow it to the frame, which is the form SetWindowPlacement passes to MoveWindow.
    normal = (outer->isMaximized() || outer->isMinimized() ? outer->normalGeometry() : inner) + margins;
  }
  placement->rcNormalPosition =
      RECT{normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()};
  return TRUE;
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement) {
  if (!placement || !m_hWnd) return FALSE;
  const RECT& r = placement->rcNormalPosition;
  QWidget* outer = m_state->widget->Outer();
  // A maximised or minimised window is restored before the move, and showCmd then reapplies the
  // stored state.
  if (outer->isWindow() && (outer->isMaximized() || outer->isMinimized())) outer->showNormal();
  // The rectangle is the frame for a top-level window, as MoveWindow takes it.
  MoveWindow(&r, TRUE);
  // Handlers run by MoveWindow may destroy the window, so m_hWnd is checked again.
  if (m_hWnd) ShowWindow(static_cast<int>(placement->showCmd));
  return TRUE;
}

// ---------------------------------------------------------------------------------------
// State

BOOL CWnd::ShowWindow(int command) {
  if (!m_hWnd) return FALSE;
  QWidget* outer = m_state->widget->Outer();
  // Returns the previous visibility. isHidden tests the widget's own hidden state, so a child of a
  // hidden parent still counts as shown.
  const BOOL wasVisible = !outer->isHidden();
  const bool show = command != SW_HIDE;
  const HWND handle = m_hWnd;
  // WM_SHOWWINDOW is sent only on a real change, and before the widget changes. A handler that
  // destroys the window ends the call.
  if (show != static_cast<bool>(wasVisible)) {
    SendMessage(WM_SHOWWINDOW, show, 0);
    if (!IsWindow(handle)) return wasVisible;
  }
  switch (command) {
    case SW_HIDE:
      outer->hide();
      break;
    case SW_SHOWMAXIMIZED:
      outer->showMaximized();
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      outer->showMinimized();
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      // SW_RESTORE and SW_SHOWNORMAL restore a top-level window from minimised or maximised. A
      // child is just shown.
      outer->isWindow() ? outer->showNormal() : outer->show();
      break;
    default:
      // Any other show command, SW_SHOWNA among them, simply shows the widget.
      outer->show();
      break;
  }
  // After the window becomes visible, the layout and client size are settled and the whole client
  // is invalidated with erase, so the first paint covers everything.
  if (show && !wasVisible) {
    if (outer->layout()) outer->layout()->activate();
    vtui::SyncClientSize(this);
    if (IsWindow(handle)) Invalidate(TRUE);
  }
  return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
  return m_state->widget && m_state->widget->isVisible();
}

BOOL CWnd::EnableWindow(BOOL enable) {
  if (!m_hWnd) return FALSE;
  // The stored WS_DISABLED bit decides. The return value says whether the window was disabled
  // before.
  const BOOL wasDisabled = (m_state->style & WS_DISABLED) != 0;
  // No change means no message. For example, enabling an enabled window returns FALSE at once.
  if (static_cast<bool>(enable) == !wasDisabled) return wasDisabled;
  if (enable)
    m_state->style &= ~WS_DISABLED;
  else
    m_state->style |= WS_DISABLED;
  m_state->widget->Outer()->setEnabled(enable);
  // A disabled window loses the capture before WM_ENABLE is sent.
  if (!enable && g_capture == this) ReleaseCapture();
  SendMessage(WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
  return m_hWnd && !(m_state->style & WS_DISABLED);
}
BOOL CWnd::IsIconic() const {
  return m_state->widget && m_state->widget->Outer()->isMinimized();
}
BOOL CWnd::IsZoomed() const {
  return m_state->widget && m_state->widget->Outer()->isMaximized();
}

CWnd* CWnd::SetFocus() {
  CWnd* previous = GetFocus();
  // The focus moves through the toolkit. The returned previous holder is whatever GetFocus found
  // before the move.
  if (m_state->widget) m_state->widget->setFocus(Qt::OtherFocusReason);
  return previous;
}

CWnd* CWnd::GetFocus() {
  // Walks up from the focused widget to the nearest window widget, so focus inside a control's
  // inner widget still reports that control.
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (auto* window = dynamic_cast<vtui::WindowWidget*>(w)) return window->Owner();
  return nullptr;
}

BOOL CWnd::SetForegroundWindow() {
  if (!m_state->widget) return FALSE;
  // Acts on the widget's top-level window, so calling it on a child brings its whole window
  // forward.
  m_state->widget->window()->raise();
  m_state->widget->window()->activateWindow();
  return TRUE;
}

void CWnd::BringWindowToTop() {
  if (m_state->widget) m_state->widget->Outer()->raise();
}

DWORD CWnd::GetStyle() const {
  // WS_VISIBLE comes from the widget's own hidden state, never from the stored style.
  DWORD style = m_state->style & ~WS_VISIBLE;
  if (m_state->widget && !m_state->widget->Outer()->isHidden()) style |= WS_VISIBLE;
  return style;
}

DWORD CWnd::GetExStyle() const {
  return m_state->exStyle;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
  const DWORD before = m_state->style;
  // WS_VISIBLE is never added to the stored bits. The return value says whether the stored style
  // changed, and the flags argument is ignored.
  m_state->style = (before & ~remove) | (add & ~WS_VISIBLE);
  return before != m_state->style;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
  const DWORD before = m_state->exStyle;
  // Returns TRUE only if the extended style changed. For example, removing and re-adding a bit
  // that is already set returns FALSE.
  m_state->exStyle = (before & ~remove) | add;
  return before != m_state->exStyle;
}

void CWnd::SetWindowText(LPCSTR text) {
  // Controls keep their text in their class's procedure: the text goes as WM_SETTEXT.
  if (m_hWnd) {
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
    return;
  }
  StoreText(text);
}

void CWnd::StoreText(LPCSTR text) {
  // A null text stores the empty string. Only a top-level window's title follows the text.
  m_state->text = text ? text : "";
  if (m_state->widget && !m_state->parent)
    m_state->widget->Outer()->setWindowTitle(QString::fromUtf8(m_state->text.c_str()));
}

int CWnd::GetWindowText(LPSTR buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  // Copies at most size - 1 bytes and terminates. For example, the text Hello with size 3 gives He
  // and returns 2.
  const size_t n = std::min(m_state->text.size(), static_cast<size_t>(size - 1));
  std::copy_n(m_state->text.data(), n, buffer);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

std::string CWnd::GetWindowText() const {
  return m_state->text;
}
int CWnd::GetWindowTextLength() const {
  return static_cast<int>(m_state->text.size());
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
  // Goes as WM_SETFONT so class procedures see it. A null font sends a null handle.
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->GetSafeHandle() : nullptr), redraw);
}

CFont* CWnd::GetFont() const {
  // Reads the font back through WM_GETFONT, so a class procedure's answer wins over the stored
  // font.
  return CFont::FromHandle(reinterpret_cast<HFONT>(const_cast<CWnd*>(this)->SendMessage(WM_GETFONT)));
}

// ---------------------------------------------------------------------------------------
// Family

CWnd* CWnd::GetParent() const {
  return m_state->parent;
}

CWnd* CWnd::SetParent(CWnd* parent) {
  CWnd* previous = m_state->parent;
  // Only a child is reparented, and only to a non-null parent. Otherwise nothing changes and null
  // is returned.
  if (!m_hWnd || !parent || !(m_state->style & WS_CHILD)) return nullptr;
  if (previous) {
    auto& c = previous->m_state->children;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
  }
  m_state->parent = parent;
  parent->m_state->children.push_back(this);
  // Qt hides a widget when it is reparented, so the widget is shown again if it was shown before.
  const bool visible = !m_state->widget->isHidden();
  m_state->widget->setParent(parent->Widget());
  if (visible) m_state->widget->show();
  return previous;
}

CWnd* CWnd::GetTopLevelParent() const {
  const CWnd* w = this;
  while (w->m_state->parent) w = w->m_state->parent;
  return const_cast<CWnd*>(w);
}

CFrameWnd* CWnd::GetParentFrame() const {
  // Starts from the parent, so a frame never returns itself.
  for (CWnd* w = m_state->parent; w; w = w->m_state->parent)
    if (auto* frame = dynamic_cast<CFrameWnd*>(w)) return frame;
  return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const {
  CFrameWnd* frame = dynamic_cast<CFrameWnd*>(const_cast<CWnd*>(this));
  // Climbs frame by frame and keeps the highest one found. A window that is not a frame and has no
  // frame above it gives null.
  for (CFrameWnd* up = GetParentFrame(); up; up = up->GetParentFrame()) frame = up;
  return frame;
}

void CWnd::UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler) {
  CCmdUI state;
  // Each child is updated through its id as the CCmdUI's other window. Children destroyed during
  // the updates are skipped.
  for (CWnd* child : std::vector<CWnd*>(m_state->children)) {
    if (!IsWindow(child->m_hWnd)) continue;
    state.m_pOther = child;
    state.m_nID = child->m_state->id;
    // Controls without an id of their own (statics at -1) take no updates.
    if (state.m_nID == 0 || state.m_nID == 0xFFFF) continue;
    state.DoUpdate(target, disableIfNoHandler);
  }
}

BOOL CWnd::IsChild(const CWnd* window) const {
  // Starts from the window's parent, so a window is not its own child, and nesting at any depth
  // counts.
  for (const CWnd* w = window ? window->m_state->parent : nullptr; w; w = w->m_state->parent)
    if (w == this) return TRUE;
  return FALSE;
}

CWnd* CWnd::GetDlgItem(int id) const {
  // The first direct child with the id wins. Grandchildren are not searched.
  for (CWnd* child : m_state->children)
    if (child->m_state->id == static_cast<UINT>(id)) return child;
  return nullptr;
}

int CWnd::GetDlgCtrlID() const {
  return static_cast<int>(m_state->id);
}

int CWnd::SetDlgCtrlID(int id) {
  const int previous = static_cast<int>(m_state->id);
  m_state->id = static_cast<UINT>(id);
  return previous;
}

CWnd* CWnd::GetWindow(UINT command) const {
  // Sibling order is the parent's child list, which is creation order except that SetParent
  // appends a moved window at the end.
  constexpr UINT kNext = 2, kPrevious = 3, kOwner = 4, kChild = 5;
  switch (command) {
    case kChild:
      return m_state->children.empty() ? nullptr : m_state->children.front();
    case kNext:
    case kPrevious: {
      if (!m_state->parent) return nullptr;
      const auto& siblings = m_state->parent->m_state->children;
      auto it = std::find(siblings.begin(), siblings.end(), this);
      if (it == siblings.end()) return nullptr;
      // The first child has no previous sibling and the last has no next; both cases give null.
      if (command == kNext) return ++it == siblings.end() ? nullptr : *it;
      return it == siblings.begin() ? nullptr : *--it;
    }
    case kOwner:
      return m_state->owner;
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------------------
// Menus

CMenu* CWnd::GetMenu() const {
  return CMenu::FromHandle(m_state->menu);
}

BOOL CWnd::SetMenu(CMenu* menu) {
  if (!m_hWnd || m_state->parent) return FALSE;
  // Only a top-level window holds a menu. The bar is rebuilt, the layout activated and the client
  // size synced.
  m_state->menu = menu ? menu->m_hMenu : nullptr;
  vtui::PresentMenuBar(this, m_state->menu);
  QWidget* outer = m_state->widget->Outer();
  if (outer->layout()) outer->layout()->activate();
  vtui::SyncClientSize(this);
  return TRUE;
}

void CWnd::DrawMenuBar() {
  if (m_hWnd) vtui::PresentMenuBar(this, m_state->menu);
}

// ---------------------------------------------------------------------------------------
// Owner, centring, modal loop and data exchange

CWnd* CWnd::GetOwner() const {
  // An explicit owner wins; otherwise a child's parent is returned.
  return m_state->owner ? m_state->owner : m_state->parent;
}

void CWnd::SetOwner(CWnd* owner) {
  // A child cannot take an owner. A top-level window's owner is always the owner's top-level
  // window.
  m_state->owner = owner && !m_state->parent ? owner->GetTopLevelParent() : nullptr;
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
  if (!m_hWnd) return;
  CRect own;
  GetWindowRect(&own);
  CRect area;
  // Centres over the alternate window if given, otherwise the parent, otherwise the owner.
  CWnd* center = alternateOwner ? alternateOwner : (m_state->parent ? m_state->parent : m_state->owner);
  // A top-level window does not centre over a minimised reference window. It centres on the
  // primary screen instead.
  if (center && center->m_hWnd && !m_state->parent && center->IsIconic()) center = nullptr;
  if (center && center->m_hWnd) {
    center->GetWindowRect(&area);
  } else {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, the area is 1024 by 768 at the origin.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    area = CRect(available.left(), available.top(), available.left() + available.width(),
                 available.top() + available.height());
  }
  // Centres the window in the area. For example, an area with left 0 and width 1000 and a window
  // 400 wide gives x 300.
  int x = area.left + (area.Width() - own.Width()) / 2;
  int y = area.top + (area.Height() - own.Height()) / 2;
  if (m_state->parent) {
    // A child is placed in its parent's client coordinates.
    POINT at{x, y};
    m_state->parent->ScreenToClient(&at);
    x = at.x;
    y = at.y;
  } else if (QScreen* screen = QGuiApplication::screenAt(QPoint(x, y)) ? QGuiApplication::screenAt(QPoint(x, y))
                                                                       : QGuiApplication::primaryScreen()) {
    // A top-level window stays on the screen, its top left corner first.
    const QRect s = screen->availableGeometry();
    // Clamps the window inside the screen. If the window is wider than the screen, the max wins
    // and its left edge sits at the screen's left.
    x = std::max(s.left(), std::min(x, s.left() + s.width() - own.Width()));
    y = std::max(s.top(), std::min(y, s.top() + s.height() - own.Height()));
  }
  // Moves only, leaving size, Z order and activation as they are.
  SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::ContinueModal() {
  // The loop runs while this returns TRUE. Derived classes can override it to end the loop.
  return m_state->inModalLoop;
}

void CWnd::EndModalLoop(int result) {
  // The result is stored even when no loop runs. RunModalLoop resets it to -1 when it starts.
  m_state->modalResult = result;
  if (m_state->inModalLoop) {
    m_state->inModalLoop = false;
    // Wakes the loop, which may be waiting for the next event.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
  }
}

int CWnd::RunModalLoop(DWORD flags) {
  // Returns -1 without a window or off the window thread. It also returns -1 when the window is
  // destroyed during the loop.
  if (!m_hWnd || !vtui::OnWindowThread()) return -1;
  const HWND handle = m_hWnd;
  m_state->inModalLoop = true;
  m_state->modalResult = -1;
  vtui::ModalLoopScope scope(handle);
  // idle says whether WM_KICKIDLE is still wanted in the current quiet spell. idleCount is its
  // lParam and counts 0, 1, 2 within a spell.
  bool idle = !(flags & MLF_NOKICKIDLE);
  LONG idleCount = 0;
  unsigned long activity = vtui::ActivitySerial();
  // With MLF_SHOWONIDLE, a hidden dialog is shown at the first idle moment rather than at once.
  bool showPending = (flags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
  QEventLoop loop;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  // Idle is when the loop is about to wait: the dialog is told once per quiet spell, and
  // again while its WM_KICKIDLE asks for more.
  QMetaObject::Connection onIdle;
  if (dispatcher)
    onIdle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
      CWnd* self = FromHandle(handle);
      if (!self || !self->m_state->inModalLoop) return;
      // New activity since the last idle starts a new spell. Kicks are wanted again and the count
      // restarts at 0.
      if (vtui::ActivitySerial() != activity) {
        activity = vtui::ActivitySerial();
        idle = !(flags & MLF_NOKICKIDLE);
        idleCount = 0;
      }
      if (showPending) {
        showPending = false;
        self->ShowWindow(SW_SHOWNORMAL);
        self->UpdateWindow();
      }
      if (!idle || !IsWindow(handle)) return;
      // A zero answer ends the kicks for this spell. A nonzero answer wakes the dispatcher, so
      // processEvents returns and the hook runs again for another kick.
      if (self->SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++) == 0 || !IsWindow(handle)) {
        idle = false;
        activity = vtui::ActivitySerial();
        return;
      }
      dispatcher->wakeUp();
    });
  while (IsWindow(handle) && m_state->inModalLoop && ContinueModal()) {
    // When no kicks are wanted, the pending show happens at the top of the loop instead of in the
    // idle hook.
    if (showPending && !idle) {
      showPending = false;
      ShowWindow(SW_SHOWNORMAL);
    }
    // Blocks until events arrive or the dispatcher is woken. EndModalLoop's wake makes the loop
    // condition be checked again.
    loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  // The idle hook captures locals by reference, so it is disconnected before they go out of scope.
  if (onIdle) QObject::disconnect(onIdle);
  if (!IsWindow(handle)) return -1;
  m_state->inModalLoop = false;
  return m_state->modalResult;
}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  if (!m_hWnd) return FALSE;
  CDataExchange exchange(this, saveAndValidate);
  // The exchange runs DoDataExchange and its outcome is returned as TRUE or FALSE. A window
  // without a handle returns FALSE.
  return exchange.Run([this](CDataExchange* dx) { DoDataExchange(dx); }) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------
// Controls: subclassing and reflected notifications

void CWnd::HandOverWindow(CWnd* to) {
  const HWND handle = m_hWnd;
  // The window's state moves; this object keeps a fresh, empty one.
  std::swap(m_state, to->m_state);
  to->m_hWnd = handle;
  m_hWnd = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_handleLock);
    // The map now names the new object, so later lookups and messages by handle reach it.
    Windows()[handle] = to;
  }
  vtui::WindowState& s = *to->m_state;
  // The widget delivers to the new object from now on. The parent's child list, the children's
  // parent links and the capture are redirected to it too.
  if (s.widget) s.widget->Attach(to);
  if (s.parent) std::replace(s.parent->m_state->children.begin(), s.parent->m_state->children.end(), this, to);
  for (CWnd* child : s.children) child->m_state->parent = to;
  if (g_capture == this) g_capture = to;
}

BOOL CWnd::SubclassWindow(HWND handle) {
  if (m_hWnd || !vtui::OnWindowThread()) return FALSE;
  CWnd* old = FromHandle(handle);
  // Fails for an unknown handle, for this object's own window, or for a window being destroyed.
  if (!old || old == this || old->m_state->destroying) return FALSE;
  old->HandOverWindow(this);
  // The dialog manager's own object of the window is no longer needed.
  if (dynamic_cast<vtui::LayerOwnedWindow*>(old)) delete old;
  // Runs after the handover is complete, so overrides see this object holding the window.
  PreSubclassWindow();
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  // Searches the parent's direct children by id. No parent, or no such control, gives FALSE.
  CWnd* control = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
  return control ? SubclassWindow(control->m_hWnd) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd || m_state->destroying) return nullptr;
  const HWND handle = m_hWnd;
  // The window passes to a new layer-owned wrapper built for its class, which leaves this object
  // without a window. The handle is returned.
  HandOverWindow(vtui::MakeLayerOwnedWrapper(m_state->className));
  return handle;
}

BOOL CWnd::ReflectTo(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  CWnd* control = FromHandle(child);
  // A handle that names this window itself is not reflected, so a window never notifies itself.
  if (!control || control == this) return FALSE;
  LRESULT answer = 0;
  // The answer goes to result when one is given, otherwise to a local that is dropped.
  const BOOL taken = control->OnChildNotify(message, wParam, lParam, result ? result : &answer);
  return taken;
}

BOOL CWnd::ReflectLastMsg(HWND child, LRESULT* result) {
  // Reflects the message being handled now. Outside any WindowProc there is nothing to reflect.
  const MSG* m = t_current;
  CWnd* control = FromHandle(child);
  if (!m || !control) return FALSE;
  return control->SendChildNotifyLastMsg(result);
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* result) {
  const MSG* m = t_current;
  if (!m) return FALSE;
  LRESULT answer = 0;
  return OnChildNotify(m->message, m->wParam, m->lParam, result ? result : &answer);
}

// Derived controls override this to intercept notifications. The base passes them to the map's
// reflected entries.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  LRESULT answer = 0;
  if (!result) result = &answer;
  switch (message) {
    case WM_COMMAND: {
      // A reflected command matches on the notification code in the high word of wParam. A nonzero
      // return from the entry means it took the command.
      const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0);
      if (!e) return FALSE;
      return e->call(this, vtui::MessageArgs{WM_REFLECT_BASE + WM_COMMAND, wParam, lParam, nullptr}) != 0;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (!header) return FALSE;
      // A reflected notification matches on the header's code and may write its answer through
      // result.
      const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_REFLECT_BASE + WM_NOTIFY, header->code, 0);
      if (!e) return FALSE;
      return e->call(this, vtui::MessageArgs{WM_REFLECT_BASE + WM_NOTIFY, wParam, lParam, result}) != 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0);
      if (!e) return FALSE;
      // The control type is the message's offset from WM_CTLCOLORMSGBOX. For example,
      // WM_CTLCOLORMSGBOX itself gives 0.
      AFX_CTLCOLOR colour{m_hWnd, vtui::DcOf(wParam), message - WM_CTLCOLORMSGBOX};
      const LRESULT brush = e->call(
          this, vtui::MessageArgs{WM_REFLECT_BASE + WM_CTLCOLOR, wParam, reinterpret_cast<LPARAM>(&colour), nullptr});
      // A null brush means the message was not handled, so the parent's colouring goes on.
      if (!brush) return FALSE;
      *result = brush;
      return TRUE;
    }
    default: {
      // Any other message is looked up at WM_REFLECT_BASE plus its number, and a found entry
      // always takes it.
      const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_REFLECT_BASE + message, 0, 0);
      if (!e) return FALSE;
      *result = e->call(this, vtui::MessageArgs{WM_REFLECT_BASE + message, wParam, lParam, nullptr});
      return TRUE;
    }
  }
}
