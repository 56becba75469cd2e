// Message maps: each ON_ entry hands its handler the message's values decoded as the
// framework does, and a class's map falls back to its base's.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "CDC.h"
#include "CMenu.h"
#include "CWnd.h"

namespace {

/// A control class of its own, as a scroll bar's handler parameter names one.
class TestBar : public CWnd {};

// Each handler writes its decoded arguments into `log` and returns a fixed value. The tests
// compare both against the expected text and result of each raw message.
class DecodingWnd : public CWnd {
public:
  // Cleared before each message, so it holds only one handler's output.
  std::ostringstream log;

protected:
  DECLARE_MESSAGE_MAP()
  void OnSize(UINT type, int cx, int cy) { log << "size " << type << " " << cx << " " << cy; }
  void OnTimer(UINT id) { log << "timer " << id; }
  void OnLButtonUp(UINT flags, CPoint p) { log << "lup " << flags << " " << p.x << " " << p.y; }
  void OnRButtonDblClk(UINT flags, CPoint p) { log << "rdbl " << flags << " " << p.x << " " << p.y; }
  // Returning TRUE makes SendMessage return 1.
  BOOL OnMouseWheel(UINT flags, short delta, CPoint p) {
    log << "wheel " << flags << " " << delta << " " << p.x << " " << p.y;
    return TRUE;
  }
  UINT OnNcHitTest(CPoint p) {
    log << "hit " << p.x << " " << p.y;
    return HTCAPTION;
  }
  BOOL OnSetCursor(CWnd* w, UINT hit, UINT message) {
    // The casts make the log print numbers: whether the window argument is this window, the hit
    // code, and the mouse message id.
    log << "cursor " << (w == this) << " " << static_cast<int>(hit) << " " << message;
    return TRUE;
  }
  void OnKeyDown(UINT key, UINT repeat, UINT flags) { log << "key " << key << " " << repeat << " " << flags; }
  void OnSysChar(UINT key, UINT repeat, UINT flags) {
    log << "syschar " << key << " " << repeat << " " << flags;
  }
  void OnMenuSelect(UINT item, UINT flags, HMENU menu) {
    log << "select " << item << " " << flags << " " << (menu != nullptr);
  }
  LRESULT OnMenuChar(UINT c, UINT flags, CMenu* menu) {
    log << "char " << c << " " << flags << " " << (menu != nullptr);
    // Low word 3, high word MNC_EXECUTE. The test expects this value back unchanged from
    // SendMessage.
    return MAKELRESULT(3, MNC_EXECUTE);
  }
  void OnInitMenuPopup(CMenu* popup, UINT index, BOOL system) {
    log << "popup " << (popup != nullptr) << " " << index << " " << system;
  }
  HBRUSH OnCtlColor(CDC* dc, CWnd* w, UINT kind) {
    log << "ctlcolor " << (dc != nullptr) << " " << (w == this) << " " << kind;
    // A null brush makes the result 0.
    return nullptr;
  }
  // The bar parameter is typed as TestBar*. The test passes this window's own handle, so the
  // pointer compares equal to `this`.
  void OnVScroll(UINT code, UINT position, TestBar* bar) {
    log << "vscroll " << code << " " << position << " " << (bar == static_cast<CWnd*>(this));
  }
  void OnActivate(UINT state, CWnd* other, BOOL minimized) {
    log << "activate " << state << " " << (other != nullptr) << " " << minimized;
  }
  LRESULT OnUser(WPARAM w, LPARAM l) {
    log << "user " << w << " " << l;
    // ON_MESSAGE handlers receive the raw wParam and lParam, and their return value is the message
    // result.
    return 99;
  }
};

// Each ON_WM_ entry decodes its message for the handler's signature. WM_USER + 40 uses the raw
// form.
BEGIN_MESSAGE_MAP(DecodingWnd, CWnd)
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDBLCLK()
ON_WM_MOUSEWHEEL()
ON_WM_NCHITTEST()
ON_WM_SETCURSOR()
ON_WM_KEYDOWN()
ON_WM_SYSCHAR()
ON_WM_MENUSELECT()
ON_WM_MENUCHAR()
ON_WM_INITMENUPOPUP()
ON_WM_CTLCOLOR()
ON_WM_VSCROLL()
ON_WM_ACTIVATE()
ON_MESSAGE(WM_USER + 40, OnUser)
END_MESSAGE_MAP()

/// A derived class's map adds to its base's and may replace an entry.
class DerivedWnd : public DecodingWnd {
protected:
  // Declares only OnTimer. Its map lists only ON_WM_TIMER, so other messages are looked up in
  // DecodingWnd's map.
  DECLARE_MESSAGE_MAP()
  void OnTimer(UINT_PTR id) { log << "derived timer " << id; }
};

// Only the timer entry is listed here, and it takes the place of the base's timer entry. WM_USER +
// 40 still falls through to the base map.
BEGIN_MESSAGE_MAP(DerivedWnd, DecodingWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

}  // namespace

TEST(MessageMap, EntriesDecodeTheMessagesValues) {
  DecodingWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "decode", WS_POPUP, CRect(0, 0, 50, 40), nullptr, 0));
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  CDC dc;
  // The window's own handle, used as the window or control argument (wParam or lParam) in the
  // cases below.
  const WPARAM self = reinterpret_cast<WPARAM>(wnd.m_hWnd);
  const WPARAM hmenu = reinterpret_cast<WPARAM>(menu.m_hMenu);
  // Each case holds the raw message, the result SendMessage must return, and the exact log line
  // the handler must produce.
  const struct {
    UINT message;
    WPARAM w;
    LPARAM l;
    LRESULT result;
    const char* logged;
  } cases[] = {
      {WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(640, 480), 0, "size 2 640 480"},
      {WM_TIMER, 17, 0, 0, "timer 17"},
      {WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(-3, 12), 0, "lup 4 -3 12"},
      {WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(5, 6), 0, "rdbl 2 5 6"},
      {WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, -120), MAKELPARAM(100, 200), 1, "wheel 8 -120 100 200"},
      {WM_NCHITTEST, 0, MAKELPARAM(-10, 30000), HTCAPTION, "hit -10 30000"},
      {WM_SETCURSOR, self, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), 1, "cursor 1 1 512"},
      {WM_KEYDOWN, VK_LEFT, 1 | (1 << 30), 0, "key 37 1 16384"},
      {WM_SYSCHAR, '1', 1 | (1 << 29), 0, "syschar 49 1 8192"},
      {WM_MENUSELECT, MAKEWPARAM(32771, MF_MOUSESELECT | MF_HILITE), static_cast<LPARAM>(hmenu), 0,
       "select 32771 32896 1"},
      {WM_MENUCHAR, MAKEWPARAM('p', MF_POPUP), static_cast<LPARAM>(hmenu), MAKELRESULT(3, MNC_EXECUTE),
       "char 112 16 1"},
      {WM_INITMENUPOPUP, hmenu, MAKELPARAM(2, FALSE), 0, "popup 1 2 0"},
      {WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(&dc), static_cast<LPARAM>(self), 0, "ctlcolor 1 1 6"},
      {WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(&dc), static_cast<LPARAM>(self), 0, "ctlcolor 1 1 1"},
      {WM_VSCROLL, MAKEWPARAM(5, 70), static_cast<LPARAM>(self), 0, "vscroll 5 70 1"},
      {WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 1), 0, 0, "activate 2 0 1"},
      {WM_USER + 40, 7, -8, 99, "user 7 -8"},
  };
  // The log is reset per case, and the expected line labels a failing result. Examples:
  // MAKELPARAM(-3, 12) decodes x as signed -3; for WM_KEYDOWN, 1 | (1 << 30) gives repeat 1 and
  // high-word flags 1 << 14 = 16384; WM_MOUSEWHEEL's high word decodes as the signed delta -120.
  for (const auto& c : cases) {
    wnd.log.str("");
    EXPECT_EQ(c.result, wnd.SendMessage(c.message, c.w, c.l)) << c.logged;
    EXPECT_EQ(c.logged, wnd.log.str());
  }
  // A message no entry names goes to the default processing.
  wnd.log.str("");
  // WM_USER + 41 has no entry, so no handler logs and the default result is 0.
  EXPECT_EQ(0, wnd.SendMessage(WM_USER + 41, 1, 2));
  EXPECT_EQ("", wnd.log.str());
}

TEST(MessageMap, ADerivedMapReplacesItsBasesEntryAndKeepsTheRest) {
  DerivedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "derived", WS_POPUP, CRect(0, 0, 50, 40), nullptr, 0));
  wnd.log.str("");
  // lParam is left at its default; only the id 3 in wParam is logged.
  wnd.SendMessage(WM_TIMER, 3);
  EXPECT_EQ("derived timer 3", wnd.log.str());
  wnd.log.str("");
  wnd.SendMessage(WM_USER + 40, 1, 2);
  // The entry DerivedWnd does not replace still reaches the base handler.
  EXPECT_EQ("user 1 2", wnd.log.str());
}
