#pragma once
// A window: its handle, its message map as window procedure and the Win32 calls on it. A
// toolkit widget does the work underneath and stays hidden in the layer's sources.

#include <memory>
#include <string>

#include "CCmdTarget.h"
#include "CRect.h"
#include "Surface.h"

class CDataExchange;
class CDC;
class CFont;
class CFrameWnd;
class CMenu;
struct TOOLINFO;

namespace vtui {
class WindowWidget;
struct WindowState;
}  // namespace vtui

/// Where a window lies and how it is shown, as GetWindowPlacement reports it.
struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};
constexpr UINT WPF_RESTORETOMAXIMIZED = 0x0002;

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// RunModalLoop's flags.
constexpr DWORD MLF_NOIDLEMSG = 0x0001;
constexpr DWORD MLF_NOKICKIDLE = 0x0002;
constexpr DWORD MLF_SHOWONIDLE = 0x0004;

class CWnd : public CCmdTarget {
public:
  CWnd();
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  /// The window's handle; null before Create and after DestroyWindow.
  HWND m_hWnd = nullptr;

  // --- Handles ---
  /// The window of a handle; null for a handle that names no live window.
  static CWnd* FromHandle(HWND handle);
  static CWnd* FromHandlePermanent(HWND handle) { return FromHandle(handle); }
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return GetSafeHwnd(); }

  // --- Creation and destruction ---
  /// A child (WS_CHILD, parent needed) or top-level window (WS_POPUP or overlapped); the class
  /// name is kept but means nothing. WM_CREATE, then WM_SIZE and WM_MOVE; FALSE when
  /// PreCreateWindow or OnCreate refuses.
  virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                        int width, int height, HWND parent, HMENU menuOrId, LPVOID param = nullptr);
  BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                CWnd* parent, UINT id, LPVOID param = nullptr);
  virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                      UINT id, void* context = nullptr);
  /// WM_DESTROY to the window and then its children, WM_NCDESTROY, PostNcDestroy.
  virtual BOOL DestroyWindow();

  // --- Messages ---
  /// Runs the window procedure now, on the calling thread when it is the window's (handlers
  /// may send again); from another thread it waits for the window's thread to run it.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  /// Queues the message for the window's thread; any thread may post. FALSE without a window.
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE,
                                BOOL onlyPermanent = FALSE);
  /// The window procedure: OnWndMsg, then DefWindowProc for what it left.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  /// Translates before delivery; TRUE when the message was used up.
  virtual BOOL PreTranslateMessage(MSG* message);
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual void PostNcDestroy() {}
  virtual void PreSubclassWindow() {}
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  /// The default processing of the message being handled.
  LRESULT Default();
  /// The message being handled on this thread (null outside a handler).
  static const MSG* GetCurrentMessage();

  // --- Timers ---
  /// Starts or restarts timer id: WM_TIMER every elapse ms (or proc, when given). The id, 0
  /// on failure.
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc);
  BOOL KillTimer(UINT_PTR id);

  // --- Mouse ---
  /// Takes every mouse message until ReleaseCapture; answers the previous capture.
  CWnd* SetCapture();
  static CWnd* GetCapture();

  // --- Painting ---
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
  void ValidateRect(LPCRECT rect);
  /// Sends WM_PAINT now when part of the window waits to be painted.
  void UpdateWindow();
  BOOL RedrawWindow(LPCRECT rect = nullptr, void* region = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  /// The part waiting to be painted; FALSE when none.
  BOOL GetUpdateRect(LPRECT rect, BOOL erase = FALSE);
  /// A DC over the client area; give it back with ReleaseDC.
  CDC* GetDC();
  CDC* GetWindowDC();
  int ReleaseDC(CDC* dc);

  // --- Geometry ---
  void GetClientRect(LPRECT rect) const;
  /// Screen coordinates of the window, frame and menu bar included.
  void GetWindowRect(LPRECT rect) const;
  void ClientToScreen(LPPOINT point) const;
  void ClientToScreen(LPRECT rect) const;
  void ScreenToClient(LPPOINT point) const;
  void ScreenToClient(LPRECT rect) const;
  /// Parent's client coordinates for a child, screen coordinates for a top-level window.
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement);

  // --- State ---
  BOOL ShowWindow(int command);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL IsIconic() const;
  BOOL IsZoomed() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  BOOL SetForegroundWindow();
  void BringWindowToTop();
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  void SetWindowText(LPCSTR text);
  int GetWindowText(LPSTR buffer, int size) const;
  std::string GetWindowText() const;
  int GetWindowTextLength() const;
  void SetFont(CFont* font, BOOL redraw = TRUE);
  CFont* GetFont() const;

  // --- Family ---
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* parent);
  CWnd* GetTopLevelParent() const;
  /// The nearest frame among the parents; null when none.
  CFrameWnd* GetParentFrame() const;
  /// The outermost frame: this window's own when it is a top-level frame.
  CFrameWnd* GetTopLevelFrame() const;
  BOOL IsChild(const CWnd* window) const;
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int id);
  /// Children in creation order.
  CWnd* GetWindow(UINT command) const;

  /// A top-level window's owner (set at creation from the parent handle); null when none.
  CWnd* GetOwner() const;
  void SetOwner(CWnd* owner);
  /// Centres the window on its owner (or alternateOwner), or on the screen without one.
  void CenterWindow(CWnd* alternateOwner = nullptr);

  // --- Modal loop and data exchange ---
  /// Handles messages until EndModalLoop or ContinueModal says stop; WM_KICKIDLE (with
  /// MSGF_DIALOGBOX and the idle count) each time the queue runs empty unless
  /// MLF_NOKICKIDLE. The value given to EndModalLoop, -1 when the window went.
  int RunModalLoop(DWORD flags = 0);
  /// Asked before each message of the modal loop; FALSE ends it.
  virtual BOOL ContinueModal();
  virtual void EndModalLoop(int result);
  /// Exchanges the members with the controls: TRUE saves the controls into the members and
  /// validates them (FALSE after a failure, the focus on the control at fault), FALSE fills
  /// the controls.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  /// The exchange of the members with the controls (DDX_ and DDV_ calls); none here.
  virtual void DoDataExchange(CDataExchange* exchange) { (void)exchange; }

  /// A command-UI pass over the child controls: each is enabled as target's update handler
  /// for its id says (disabled without a handler when asked).
  void UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler);

  // --- Tooltips ---
  /// Shows the tips of the window's child windows when the mouse rests over one: the text is
  /// asked of this window (TTN_NEEDTEXT, the tool named by the child's handle). FALSE turns
  /// them off. Whether they were on before.
  BOOL EnableToolTips(BOOL enable = TRUE);
  /// The tool under a point of the client area: by default the child window there, its tip
  /// asked of this window (TTF_IDISHWND, LPSTR_TEXTCALLBACK). The child's id, -1 for none.
  virtual INT_PTR OnToolHitTest(CPoint point, TOOLINFO* info) const;
  /// Hands a mouse message on its way to this window or a child to the tooltip control
  /// (PreTranslateMessage calls it while tips are on).
  void FilterToolTipMessage(MSG* message);

  // --- Menus ---
  CMenu* GetMenu() const;
  /// Shows the menu as the window's menu bar (top-level windows); null removes it.
  BOOL SetMenu(CMenu* menu);
  void DrawMenuBar();

  // --- Controls ---
  /// Takes over an existing window: this object's map runs first, the window's class keeps
  /// its default processing. FALSE when this object already has a window or handle names none.
  BOOL SubclassWindow(HWND handle);
  /// SubclassWindow on the parent's child with this id.
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  /// Gives the window back to a plain object of the layer; the handle, null when none.
  HWND UnsubclassWindow();
  /// A notification (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, WM_CTLCOLOR..., WM_HSCROLL...) the
  /// parent hands back to its control; TRUE when the control took it (result is the answer).
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  /// Runs the control's reflected map entries for a notification; TRUE when one took it.
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  /// The current message handed back to child's OnChildNotify; FALSE without such a child.
  static BOOL ReflectLastMsg(HWND child, LRESULT* result = nullptr);
  BOOL SendChildNotifyLastMsg(LRESULT* result = nullptr);

  /// The layer's own: the window's backing pixels (client area), drawn by its DCs and shown
  /// by its widget.
  std::shared_ptr<vtui::Surface> BackingSurface() const;
  /// The layer's own: the toolkit widget of the client area.
  vtui::WindowWidget* Widget() const;
  /// The layer's own: called by the widget with what the window system did.
  LRESULT DeliverFromWidget(UINT message, WPARAM wParam, LPARAM lParam);
  /// The layer's own: paints (WM_ERASEBKGND, WM_PAINT) what waits to be painted.
  void PaintPending();
  /// The layer's own: the window's state hidden from the Parts.
  vtui::WindowState& State() const { return *m_state; }

protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;

  // Default handlers, each the default processing; derived handlers call them as the base's.
  int OnCreate(LPCREATESTRUCT cs);
  void OnDestroy();
  void OnNcDestroy();
  void OnClose();
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* dc);
  void OnSize(UINT type, int cx, int cy);
  void OnMove(int x, int y);
  void OnTimer(UINT_PTR id);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnRButtonDown(UINT flags, CPoint point);
  void OnRButtonUp(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnMouseHover(UINT flags, CPoint point);
  void OnMouseLeave();
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  LRESULT OnNcHitTest(CPoint point);
  void OnNcLButtonDown(UINT hitTest, CPoint point);
  BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnKeyUp(UINT key, UINT repeat, UINT flags);
  void OnChar(UINT key, UINT repeat, UINT flags);
  void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
  void OnSetFocus(CWnd* old);
  void OnKillFocus(CWnd* next);
  void OnEnable(BOOL enable);
  void OnShowWindow(BOOL show, UINT status);
  void OnContextMenu(CWnd* window, CPoint point);
  UINT OnGetDlgCode();
  void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
  void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
  void OnInitMenu(CMenu* menu);
  void OnInitMenuPopup(CMenu* popup, UINT index, BOOL systemMenu);
  LRESULT OnMenuChar(UINT character, UINT flags, CMenu* menu);
  void OnMenuSelect(UINT item, UINT flags, HMENU menu);
  void OnEnterMenuLoop(BOOL trackPopup);
  void OnExitMenuLoop(BOOL trackPopup);
  HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
  void OnHScroll(UINT code, UINT position, CWnd* scrollBar);
  void OnVScroll(UINT code, UINT position, CWnd* scrollBar);
  HCURSOR OnQueryDragIcon();
  void OnDropFiles(HDROP drop);
  void OnActivate(UINT state, CWnd* other, BOOL minimized);
  void OnRButtonDblClk(UINT flags, CPoint point);
  void OnSysChar(UINT key, UINT repeat, UINT flags);

private:
  friend class vtui::WindowWidget;
  void DestroyChildren();
  /// Moves the window (handle, state, widget, family links) to another object.
  void HandOverWindow(CWnd* to);
  /// Sets the text kept with the window (WM_SETTEXT's default).
  void StoreText(LPCSTR text);
  /// Hands a notification back to the control child; TRUE when it took it.
  BOOL ReflectTo(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  std::unique_ptr<vtui::WindowState> m_state;
};

/// Ends the capture; WM_CAPTURECHANGED to the window that had it.
BOOL ReleaseCapture();
/// The window that has the capture, as a handle.
HWND GetCapture();
/// WM_MOUSELEAVE once the mouse leaves, WM_MOUSEHOVER once it rests (TME_LEAVE, TME_HOVER).
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);
BOOL IsWindow(HWND handle);
/// Copies the window's class name (cut to fit); its length, 0 when the handle names no window.
int GetClassName(HWND handle, LPSTR name, int size);
LRESULT SendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
/// FALSE when the handle names no window.
BOOL PostMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
/// The cursor's position on the screen.
BOOL GetCursorPos(LPPOINT point);
/// The window system's double-click time in ms.
UINT GetDoubleClickTime();
