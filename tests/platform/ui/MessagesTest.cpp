// Windows and messages: posting across threads, re-entrant sending, timers, painting into the
// window's pixels, the mouse (capture, leave, hit tests), keys and geometry.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <unistd.h>
#include <atomic>
#include <thread>
#include <vector>

#include "CClientDC.h"
#include "CPaintDC.h"
#include "CWinApp.h"
#include "CWnd.h"
#include "Cursors.h"
#include "MessageQueue.h"
#include "UiTestSupport.h"
#include "WindowWidget.h"

namespace {

// Private messages handled by OnCount and OnRecurse through ON_MESSAGE.
constexpr UINT kCount = WM_USER + 1;
constexpr UINT kRecurse = WM_USER + 2;

/// A window that records what it is told.
class RecordingWnd : public CWnd {
public:
  // wParams of kCount in arrival order; the order and count tests compare against this list.
  std::vector<WPARAM> counted;
  std::vector<UINT> messages;
  // Set if OnCount ever runs on a thread other than the application's, which would mean a
  // cross-thread post was handled where it was sent.
  bool countedOffThread = false;
  int deepest = 0;
  int ticks = 0;
  int paints = 0;
  int erases = 0;
  COLORREF paintColour = RGB(10, 200, 30);
  std::vector<CPoint> moves;
  std::vector<CPoint> downs;
  int leaves = 0;
  int hovers = 0;
  int captureChanges = 0;
  // Any other value is returned as OnNcHitTest's answer, which lets a test turn client clicks into
  // caption clicks.
  LRESULT hitAnswer = -100;  // -100: the default hit test
  std::vector<std::pair<UINT, WPARAM>> keys;
  std::vector<SIZE> sizes;

  // A parent makes a visible child; otherwise the window is a top-level popup. Both are placed at
  // (10, 10) with control id 5, which GetDlgItem(5) relies on.
  BOOL Make(CWnd* parent = nullptr, int width = 120, int height = 80) {
    const DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_POPUP;
    return CreateEx(0, nullptr, "test", style, CRect(10, 10, 10 + width, 10 + height), parent, 5);
  }

protected:
  DECLARE_MESSAGE_MAP()

  LRESULT OnCount(WPARAM w, LPARAM) {
    if (QThread::currentThread() != QApplication::instance()->thread()) countedOffThread = true;
    counted.push_back(w);
    return 0;
  }
  LRESULT OnRecurse(WPARAM depth, LPARAM) {
    deepest = std::max(deepest, static_cast<int>(depth));
    // Each call with depth n sends depth n-1 to itself and adds 1, so depth 10 returns 11 after
    // nested handler calls.
    return depth == 0 ? 1 : 1 + SendMessage(kRecurse, depth - 1);
  }
  void OnTimer(UINT_PTR id) {
    // Only timer 7 is counted, the id TimersFireUntilKilled sets.
    if (id == 7) ++ticks;
  }
  BOOL OnEraseBkgnd(CDC* dc) {
    ++erases;
    CRect client;
    GetClientRect(&client);
    // Fills the client area white, so pixels outside the painted square read as white.
    dc->FillSolidRect(&client, RGB(255, 255, 255));
    return TRUE;
  }
  void OnPaint() {
    CPaintDC dc(this);
    ++paints;
    // Fills x 2..5 and y 3..7: a 4 x 5 square whose corner pixels the paint test reads.
    dc.FillSolidRect(2, 3, 4, 5, paintColour);
  }
  void OnMouseMove(UINT, CPoint p) { moves.push_back(p); }
  void OnLButtonDown(UINT, CPoint p) { downs.push_back(p); }
  void OnMouseLeave() { ++leaves; }
  void OnMouseHover(UINT, CPoint) { ++hovers; }
  LRESULT OnCaptureChanged(WPARAM, LPARAM) {
    ++captureChanges;
    return 0;
  }
  LRESULT OnNcHitTest(CPoint p) { return hitAnswer == -100 ? CWnd::OnNcHitTest(p) : hitAnswer; }
  // Packs the hit code into the high part, so one entry holds both the message and the hit code.
  void OnNcLButtonDown(UINT hit, CPoint) { messages.push_back(WM_NCLBUTTONDOWN + 0x10000 * hit); }
  void OnKeyDown(UINT key, UINT, UINT) { keys.emplace_back(WM_KEYDOWN, key); }
  void OnChar(UINT key, UINT, UINT) { keys.emplace_back(WM_CHAR, key); }
  void OnSize(UINT, int cx, int cy) { sizes.push_back(SIZE{cx, cy}); }
};

BEGIN_MESSAGE_MAP(RecordingWnd, CWnd)
ON_MESSAGE(kCount, OnCount)
ON_MESSAGE(kRecurse, OnRecurse)
ON_WM_TIMER()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSELEAVE()
ON_WM_MOUSEHOVER()
ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
ON_WM_NCHITTEST()
ON_WM_NCLBUTTONDOWN()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_SIZE()
END_MESSAGE_MAP()

void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton,
           Qt::MouseButtons buttons = Qt::NoButton) {
  // Builds a mouse event at a client point with its matching global position. sendEvent delivers
  // it at once, so the window's handlers have run when this returns.
  QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

TEST(Messages, PostedFromAnotherThreadArriveOnceAndInOrder) {
  RecordingWnd wnd;
  ASSERT_TRUE(wnd.Make());
  constexpr int kPosts = 2000;
  // 2000 posts from one thread: the test checks that none is lost or doubled and that their order
  // holds.
  std::thread poster([&] {
    for (int i = 0; i < kPosts; ++i)
      ASSERT_TRUE(::PostMessage(wnd.m_hWnd, kCount, static_cast<WPARAM>(i), 0));
  });
  // All posts are queued before waiting; the handlers run only when the main thread pumps.
  poster.join();
  ASSERT_TRUE(uitest::WaitUntil([&] { return wnd.counted.size() >= kPosts; }));
  // The extra pump would let any duplicate show up before the count is checked.
  uitest::Pump(50);
  ASSERT_EQ(static_cast<size_t>(kPosts), wnd.counted.size());
  for (int i = 0; i < kPosts; ++i) ASSERT_EQ(static_cast<WPARAM>(i), wnd.counted[i]);
  EXPECT_FALSE(wnd.countedOffThread);
}

TEST(Messages, BytesInAPipeEachPostTheMessageUntilItCloses) {
  RecordingWnd wnd;
  ASSERT_TRUE(wnd.Make());
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  // Each byte readable on fds[0] posts kCount with wParam 7 to the window.
  vtui::PostWhenReadable(fds[0], wnd.m_hWnd, kCount, 7, 0);
  uitest::Pump(20);
  // No byte has been written yet, so nothing may be posted.
  EXPECT_TRUE(wnd.counted.empty());  // nothing written, nothing posted
  for (size_t expected = 1; expected <= 2; ++expected) {
    ASSERT_EQ(1, write(fds[1], "x", 1));
    // The test waits after each byte so the two posts are seen separately, not as one read of two
    // bytes.
    ASSERT_TRUE(uitest::WaitUntil([&] { return wnd.counted.size() >= expected; }));
  }
  // After the write end closes, the read end reports end of file, and no further message may
  // follow.
  close(fds[1]);
  uitest::Pump(50);
  EXPECT_EQ((std::vector<WPARAM>{7, 7}), wnd.counted);
  close(fds[0]);
}

TEST(Messages, AQuitEndsTheRunningLoopAndNoLaterOne) {
  // Posted while no loop runs: nothing to end, and the next loop runs as usual.
  PostQuitMessage(4);
  uitest::Pump(20);
  QEventLoop later;
  QTimer::singleShot(0, &later, [&] { later.exit(7); });
  EXPECT_EQ(7, later.exec());
  // Posted while the application's loop runs: that loop ends with the code.
  QTimer::singleShot(0, [] { PostQuitMessage(3); });
  EXPECT_EQ(3, QApplication::exec());
  // The quit is used up; a later loop is unaffected and exits with its own code 8.
  QEventLoop after;
  QTimer::singleShot(0, &after, [&] { after.exit(8); });
  EXPECT_EQ(8, after.exec());
}

TEST(Messages, PostedToAWindowThatWentAreDroppedAndRefused) {
  auto* wnd = new RecordingWnd;
  ASSERT_TRUE(wnd->Make());
  const HWND handle = wnd->m_hWnd;
  // The message is queued while the window exists, then the window is destroyed and deleted before
  // it can be handled.
  EXPECT_TRUE(wnd->PostMessage(kCount, 1));
  wnd->DestroyWindow();
  delete wnd;
  uitest::Pump(50);  // the queued message finds no window and goes
  EXPECT_FALSE(IsWindow(handle));
  // Posting to a handle whose window is gone fails.
  EXPECT_FALSE(::PostMessage(handle, kCount, 2, 0));
}

TEST(Messages, ClassNameIsTheOneGivenAtCreationCutToTheBuffer) {
  CWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, "msctls_trackbar32", "", WS_POPUP, CRect(0, 0, 20, 20), nullptr, 0));
  char name[64] = "";
  // The return value is the number of characters copied without the terminator: 17 for the full
  // name.
  EXPECT_EQ(17, GetClassName(wnd.m_hWnd, name, sizeof name));
  EXPECT_STREQ("msctls_trackbar32", name);
  char shortName[7] = "";
  // A 7-byte buffer takes 6 characters plus the terminator, so the name is cut to "msctls".
  EXPECT_EQ(6, GetClassName(wnd.m_hWnd, shortName, sizeof shortName));
  EXPECT_STREQ("msctls", shortName);
  const HWND handle = wnd.m_hWnd;
  wnd.DestroyWindow();
  // A destroyed handle has no class name, so 0 is returned.
  EXPECT_EQ(0, GetClassName(handle, name, sizeof name));
}

TEST(Messages, SendMessageRunsTheHandlerAtOnceAndReenters) {
  RecordingWnd wnd;
  ASSERT_TRUE(wnd.Make());
  // Depth 10 recurses to 0: eleven nested handler calls, each adding 1.
  EXPECT_EQ(11, wnd.SendMessage(kRecurse, 10));
  EXPECT_EQ(10, wnd.deepest);
  // From another thread the call waits for the window's thread to run it.
  std::atomic<LRESULT> answer{0};
  // The sender thread blocks until the main thread runs the handler. Depth 3 gives 4.
  std::thread sender([&] { answer = ::SendMessage(wnd.m_hWnd, kRecurse, 3, 0); });
  // The answer becomes nonzero only after this thread pumps and runs the handler, so the wait must
  // come before the join.
  ASSERT_TRUE(uitest::WaitUntil([&] { return answer.load() != 0; }));
  sender.join();
  EXPECT_EQ(4, answer.load());
}

TEST(Messages, TimersFireUntilKilled) {
  RecordingWnd wnd;
  ASSERT_TRUE(wnd.Make());
  // SetTimer returns the id given; the period is 10 ms.
  EXPECT_EQ(7u, wnd.SetTimer(7, 10, nullptr));
  ASSERT_TRUE(uitest::WaitUntil([&] { return wnd.ticks >= 3; }));
  EXPECT_TRUE(wnd.KillTimer(7));
  // A killed timer is gone, so killing it again fails.
  EXPECT_FALSE(wnd.KillTimer(7));
  const int ticks = wnd.ticks;
  // 200 ms is enough for many 10 ms periods; the count must not move.
  uitest::Pump(200);
  EXPECT_EQ(ticks, wnd.ticks);
}

TEST(Messages, PaintDrawsThroughTheDcIntoTheWindowsPixels) {
  RecordingWnd wnd;
  ASSERT_TRUE(wnd.Make());
  // UpdateWindow paints synchronously: one erase, then one paint.
  wnd.ShowWindow(SW_SHOW);
  wnd.UpdateWindow();
  EXPECT_EQ(1, wnd.paints);
  EXPECT_EQ(1, wnd.erases);
  EXPECT_EQ(0x0AC81Eu, wnd.BackingSurface()->Row(3)[2]);  // 0x00RRGGBB of RGB(10, 200, 30)
  CClientDC dc(&wnd);
  // (5, 7) is the bottom-right pixel of the 4 x 5 square at (2, 3); (6, 7) lies just right of it,
  // still white from the erase.
  EXPECT_EQ(RGB(10, 200, 30), dc.GetPixel(5, 7));
  EXPECT_EQ(RGB(255, 255, 255), dc.GetPixel(6, 7));
  // Nothing waits: no paint. A part invalidated without erase: painted, clipped to it.
  wnd.UpdateWindow();
  EXPECT_EQ(1, wnd.paints);
  // The new colour is used only on the next paint, and only inside the invalidated part.
  wnd.paintColour = RGB(1, 2, 3);
  CRect part(2, 3, 3, 4);
  // FALSE asks for no erase, so `erases` stays 1 after the repaint.
  wnd.InvalidateRect(&part, FALSE);
  CRect waiting;
  EXPECT_TRUE(wnd.GetUpdateRect(&waiting));
  EXPECT_EQ(part, waiting);
  wnd.UpdateWindow();
  EXPECT_EQ(2, wnd.paints);
  EXPECT_EQ(1, wnd.erases);
  EXPECT_EQ(RGB(1, 2, 3), dc.GetPixel(2, 3));
  // The part (2, 3, 3, 4) covers only pixel (2, 3); the paint is clipped to it, so (3, 3) keeps
  // the old colour.
  EXPECT_EQ(RGB(10, 200, 30), dc.GetPixel(3, 3));  // outside the part
  // The paint validated the part, so no update region is left.
  EXPECT_FALSE(wnd.GetUpdateRect(&waiting));
  // The toolkit's own paint shows the same pixels.
  const QImage shown = wnd.Widget()->grab().toImage();
  EXPECT_EQ(qRgb(1, 2, 3), shown.pixel(2, 3));
}

TEST(Messages, CaptureTakesTheMouseOutsideTheWindowUntilReleased) {
  RecordingWnd parent, a, b;
  ASSERT_TRUE(parent.Make(nullptr, 300, 200));
  parent.ShowWindow(SW_SHOW);
  ASSERT_TRUE(a.Make(&parent, 50, 50));
  ASSERT_TRUE(b.Make(&parent, 50, 50));
  // a sits at (10, 10) and b at (100, 100) in the parent's client area.
  b.MoveWindow(100, 100, 50, 50);
  // SetCapture returns the previous capture window: none.
  EXPECT_EQ(nullptr, a.SetCapture());
  EXPECT_EQ(&a, CWnd::GetCapture());
  EXPECT_EQ(a.m_hWnd, ::GetCapture());
  // A move over b goes to a, in a's client coordinates.
  Mouse(b.Widget(), QEvent::MouseMove, QPoint(5, 6));
  ASSERT_EQ(1u, a.moves.size());
  EXPECT_TRUE(b.moves.empty());
  CPoint expected(5, 6);
  b.ClientToScreen(&expected);
  a.ScreenToClient(&expected);
  EXPECT_EQ(expected, a.moves[0]);
  EXPECT_EQ(CPoint(95, 96), a.moves[0]);
  EXPECT_TRUE(ReleaseCapture());
  // Releasing capture sends a WM_CAPTURECHANGED to a.
  EXPECT_EQ(1, a.captureChanges);
  EXPECT_EQ(nullptr, CWnd::GetCapture());
  // With no capture, the same move now goes to b.
  Mouse(b.Widget(), QEvent::MouseMove, QPoint(5, 6));
  EXPECT_EQ(1u, b.moves.size());
}

TEST(Messages, MouseLeaveComesOnceWhenTracked) {
  RecordingWnd wnd;
  ASSERT_TRUE(wnd.Make());
  wnd.ShowWindow(SW_SHOW);
  // A move inside first, so tracking starts with the mouse inside the window.
  Mouse(wnd.Widget(), QEvent::MouseMove, QPoint(4, 4));
  // TME_LEAVE with no hover time: only a leave is requested.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, wnd.m_hWnd, 0};
  EXPECT_TRUE(TrackMouseEvent(&track));
  uitest::Pump(30);
  EXPECT_EQ(0, wnd.leaves);  // the mouse is still inside
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(wnd.Widget(), &leave);
  ASSERT_TRUE(uitest::WaitUntil([&] { return wnd.leaves == 1; }));
  // Not asked again: no second leave.
  QApplication::sendEvent(wnd.Widget(), &leave);
  uitest::Pump(50);
  EXPECT_EQ(1, wnd.leaves);
  // Asked while the mouse is already outside: at once.
  EXPECT_TRUE(TrackMouseEvent(&track));
  ASSERT_TRUE(uitest::WaitUntil([&] { return wnd.leaves == 2; }));
}

TEST(Messages, MouseHoverComesOnceTheMouseRestsAndOnlyWhenAsked) {
  RecordingWnd wnd;
  ASSERT_TRUE(wnd.Make());
  wnd.ShowWindow(SW_SHOW);
  // The mouse rests inside, but no hover was requested, so none may come.
  Mouse(wnd.Widget(), QEvent::MouseMove, QPoint(4, 4));
  uitest::Pump(50);
  EXPECT_EQ(0, wnd.hovers);  // not asked
  // Hover after 20 ms of rest inside the window.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER, wnd.m_hWnd, 20};
  EXPECT_TRUE(TrackMouseEvent(&track));
  ASSERT_TRUE(uitest::WaitUntil([&] { return wnd.hovers == 1; }));
  uitest::Pump(100);
  EXPECT_EQ(1, wnd.hovers);  // once per request
  // Cancelled before it came: none.
  EXPECT_TRUE(TrackMouseEvent(&track));
  track.dwFlags = TME_HOVER | TME_CANCEL;
  EXPECT_TRUE(TrackMouseEvent(&track));
  uitest::Pump(100);
  EXPECT_EQ(1, wnd.hovers);
}

TEST(Messages, HitTestDecidesBetweenClientAndCaptionClicks) {
  RecordingWnd wnd;
  ASSERT_TRUE(wnd.Make());
  wnd.ShowWindow(SW_SHOW);
  // The default hit test sees the client area, so the press arrives as a client button-down at (7,
  // 8).
  Mouse(wnd.Widget(), QEvent::MouseButtonPress, QPoint(7, 8), Qt::LeftButton, Qt::LeftButton);
  ASSERT_EQ(1u, wnd.downs.size());
  EXPECT_EQ(CPoint(7, 8), wnd.downs[0]);
  // Answering HTCAPTION makes the same press a non-client one: no client down, one
  // WM_NCLBUTTONDOWN packed with HTCAPTION.
  wnd.hitAnswer = HTCAPTION;
  Mouse(wnd.Widget(), QEvent::MouseButtonPress, QPoint(7, 8), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(1u, wnd.downs.size());
  ASSERT_EQ(1u, wnd.messages.size());
  EXPECT_EQ(WM_NCLBUTTONDOWN + 0x10000u * HTCAPTION, wnd.messages[0]);
}

TEST(Messages, KeysArriveAsVirtualKeysAndCharacters) {
  RecordingWnd wnd;
  ASSERT_TRUE(wnd.Make());
  wnd.ShowWindow(SW_SHOW);
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(wnd.Widget(), &left);
  // A key with text gives a key-down with the upper-case virtual key 'A', then a WM_CHAR with 'a'.
  // Left and F5 have no text, so they give only a key-down.
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(wnd.Widget(), &a);
  QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  QApplication::sendEvent(wnd.Widget(), &f5);
  const std::vector<std::pair<UINT, WPARAM>> expected = {
      {WM_KEYDOWN, VK_LEFT}, {WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYDOWN, VK_F5}};
  EXPECT_EQ(expected, wnd.keys);
}

TEST(Messages, ChildrenHaveGeometryIdsAndParents) {
  RecordingWnd parent, child;
  ASSERT_TRUE(parent.Make(nullptr, 300, 200));
  ASSERT_TRUE(child.Make(&parent, 40, 30));
  // A WM_SIZE is sent during creation, so the first size is already recorded.
  ASSERT_FALSE(child.sizes.empty());
  EXPECT_EQ(40, child.sizes.back().cx);
  child.MoveWindow(20, 25, 60, 35);
  EXPECT_EQ(60, child.sizes.back().cx);
  EXPECT_EQ(35, child.sizes.back().cy);
  CRect client;
  child.GetClientRect(&client);
  EXPECT_EQ(CRect(0, 0, 60, 35), client);
  CRect window, parentWindow;
  child.GetWindowRect(&window);
  parent.GetWindowRect(&parentWindow);
  // The child's screen position is the parent's window origin plus the move offset (20, 25).
  EXPECT_EQ(parentWindow.left + 20, window.left);
  EXPECT_EQ(parentWindow.top + 25, window.top);
  EXPECT_EQ(&parent, child.GetParent());
  // Make gives every window control id 5, so the parent finds the child by it.
  EXPECT_EQ(&child, parent.GetDlgItem(5));
  EXPECT_EQ(5, child.GetDlgCtrlID());
  EXPECT_TRUE(parent.IsChild(&child));
  EXPECT_EQ(&child, CWnd::FromHandle(child.GetSafeHwnd()));
  child.SetWindowText("caption");
  EXPECT_EQ("caption", child.GetWindowText());
  // EnableWindow returns whether the window was disabled before: FALSE on the first call, TRUE
  // when enabling it again.
  EXPECT_FALSE(child.EnableWindow(FALSE));
  EXPECT_FALSE(child.IsWindowEnabled());
  EXPECT_TRUE(child.EnableWindow(TRUE));
  EXPECT_TRUE(child.GetStyle() & WS_VISIBLE);
  EXPECT_FALSE(child.IsWindowVisible());  // the parent is hidden
  parent.ShowWindow(SW_SHOW);
  EXPECT_TRUE(child.IsWindowVisible());
  // Destroying the parent takes the child with it.
  const HWND childHandle = child.m_hWnd;
  parent.DestroyWindow();
  EXPECT_FALSE(IsWindow(childHandle));
  EXPECT_EQ(nullptr, child.m_hWnd);
}

TEST(Messages, AChildMadeWithoutWsVisibleStaysHiddenWhenItsParentIsShown) {
  // A dialog makes its controls first and shows itself afterwards: a control whose template
  // lacks WS_VISIBLE stays hidden until it is shown.
  RecordingWnd parent, shown, hidden;
  ASSERT_TRUE(parent.Make(nullptr, 300, 200));
  ASSERT_TRUE(shown.Make(&parent, 40, 30));
  // WS_CHILD without WS_VISIBLE, id 6: created hidden.
  ASSERT_TRUE(hidden.CreateEx(0, nullptr, "hidden", WS_CHILD, CRect(0, 0, 20, 20), &parent, 6));
  parent.ShowWindow(SW_SHOW);
  EXPECT_TRUE(shown.IsWindowVisible());
  EXPECT_FALSE(hidden.IsWindowVisible());
  EXPECT_FALSE(hidden.GetStyle() & WS_VISIBLE);
  hidden.ShowWindow(SW_SHOW);
  EXPECT_TRUE(hidden.IsWindowVisible());
  parent.DestroyWindow();
}

TEST(Messages, StandardCursorsAreSetAndRead) {
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  const HCURSOR sizing = LoadCursor(nullptr, IDC_SIZEWE);
  ASSERT_NE(nullptr, arrow);
  ASSERT_NE(nullptr, sizing);
  // An id that is not a standard cursor yields null.
  EXPECT_EQ(nullptr, LoadCursor(nullptr, reinterpret_cast<LPCSTR>(12345)));
  SetCursor(sizing);
  // SetCursor returns the cursor it replaces.
  EXPECT_EQ(sizing, SetCursor(arrow));
  EXPECT_EQ(arrow, GetCursor());
}
