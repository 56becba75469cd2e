// The video renderer's window: a child of the player's owner window that shows the frames
// scaled to its size, passes clicks to the message drain, and graph events posted to the
// owner as a player's window receives them. Runs once more on an X server (xvfb-run).

#include <gtest/gtest.h>

#include <vector>

#include "CWnd.h"
#include "PlaybackTestSupport.h"
#include "UiTestSupport.h"
#include "WindowMessages.h"

namespace playbacktest {
namespace {

constexpr UINT kGraphEventMessage = 3037;
constexpr UINT kChildWindow = 5;  // GetWindow's GW_CHILD

/// A player's owner window: it takes the graph's events when told of them, and records the
/// clicks the video window passes on.
class OwnerWindow : public CWnd {
 public:
  IMediaEventEx* events = nullptr;
  int completions = 0;
  int eventMessages = 0;
  std::vector<LPARAM> clicks;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kGraphEventMessage) {
      ++eventMessages;
      LONG code = 0;
      LONG_PTR p1 = 0, p2 = 0;
      while (events && events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
        if (code == EC_COMPLETE) ++completions;
        events->FreeEventParams(code, p1, p2);
      }
      return 0;
    }
    if (message == WM_LBUTTONDOWN) clicks.push_back(lParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

/// The frame number the window shows, read from its pixels (painted first).
int FrameInWindow(CWnd* window, int codedHeight) {
  window->UpdateWindow();
  const auto surface = window->BackingSurface();
  const int w = surface->width, h = surface->height;
  if (w <= 0 || h <= 0) return -1;
  const int stride = DibWidthBytes(w, 24);
  std::vector<uint8_t> rows(static_cast<size_t>(stride) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = surface->Row(h - 1 - y)[x];
      uint8_t* to = rows.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
      to[0] = p & 0xFF;
      to[1] = (p >> 8) & 0xFF;
      to[2] = (p >> 16) & 0xFF;
    }
  return cliptest::ReadFrameCode(rows.data(), w, h, stride, codedHeight);
}

TEST(PlaybackWindow, PlaysIntoAChildWindowOfItsOwner) {
  OwnerWindow owner;
  ASSERT_TRUE(owner.CreateEx(0, "Owner", "player", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
  Player p;
  ASSERT_EQ(S_OK, p.Open(TestClips().coded));
  owner.events = p.events.get();
  const OAHWND handle = reinterpret_cast<OAHWND>(owner.GetSafeHwnd());
  // The calls of a player opening a file.
  ASSERT_EQ(S_OK, p.window->put_Owner(handle));
  ASSERT_EQ(S_OK, p.window->put_WindowStyle(static_cast<LONG>(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)));
  ASSERT_EQ(S_OK, p.window->put_MessageDrain(handle));
  ASSERT_EQ(S_OK, p.events->SetNotifyWindow(handle, kGraphEventMessage, reinterpret_cast<LONG_PTR>(p.events.get())));
  ASSERT_EQ(S_OK, p.window->put_Visible(OATRUE));
  ASSERT_EQ(S_OK, p.window->SetWindowForeground(OATRUE));
  ASSERT_EQ(S_OK, p.window->SetWindowPosition(0, 0, 320, 240));
  CWnd* video = owner.GetWindow(kChildWindow);
  ASSERT_NE(nullptr, video);
  EXPECT_TRUE(video->IsWindowVisible());
  LONG visible = 0, left = -1, top = -1, width = 0, height = 0;
  EXPECT_EQ(S_OK, p.window->get_Visible(&visible));
  EXPECT_EQ(OATRUE, visible);
  EXPECT_EQ(S_OK, p.window->GetWindowPosition(&left, &top, &width, &height));
  EXPECT_EQ(0, left);
  EXPECT_EQ(0, top);
  EXPECT_EQ(320, width);
  EXPECT_EQ(240, height);

  ASSERT_EQ(S_OK, p.control->StopWhenReady());
  EXPECT_TRUE(uitest::WaitUntil([&] { return FrameInWindow(video, 240) == 0; }));

  // Played to its end: the last frame shows, and the owner hears of the end once.
  ASSERT_EQ(S_OK, p.position->put_CurrentPosition(3.6));
  ASSERT_EQ(S_OK, p.control->Run());
  EXPECT_TRUE(uitest::WaitUntil([&] { return owner.completions > 0; }));
  uitest::Pump(300);
  EXPECT_EQ(1, owner.completions);
  EXPECT_GE(owner.eventMessages, 1);
  EXPECT_TRUE(uitest::WaitUntil([&] { return FrameInWindow(video, 240) == 99; }));

  // A bigger window shows the same frame scaled.
  ASSERT_EQ(S_OK, p.window->SetWindowPosition(0, 0, 640, 480));
  EXPECT_TRUE(uitest::WaitUntil([&] { return FrameInWindow(video, 240) == 99; }));
  EXPECT_EQ(640, video->BackingSurface()->width);

  // A click in the video reaches the drain with its position.
  video->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
  EXPECT_TRUE(uitest::WaitUntil([&] { return !owner.clicks.empty(); }));
  ASSERT_FALSE(owner.clicks.empty());
  EXPECT_EQ(MAKELPARAM(10, 20), owner.clicks.front());

  // Closing as a player does: hidden, detached, gone.
  p.control->Stop();
  EXPECT_EQ(S_OK, p.window->put_Visible(OAFALSE));
  EXPECT_EQ(S_OK, p.window->put_Owner(0));
  EXPECT_EQ(nullptr, owner.GetWindow(kChildWindow));
  EXPECT_EQ(S_OK, p.events->SetNotifyWindow(0, 0, 0));
  owner.DestroyWindow();
}

TEST(PlaybackWindow, TheWindowIsBlackUntilAFrameArrives) {
  OwnerWindow owner;
  ASSERT_TRUE(owner.CreateEx(0, "Owner", "player", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
  Player p;
  ASSERT_EQ(S_OK, p.Open(TestClips().coded));
  ASSERT_EQ(S_OK, p.window->put_Owner(reinterpret_cast<OAHWND>(owner.GetSafeHwnd())));
  ASSERT_EQ(S_OK, p.window->SetWindowPosition(0, 0, 64, 48));
  ASSERT_EQ(S_OK, p.window->put_Visible(OATRUE));
  CWnd* video = owner.GetWindow(kChildWindow);
  ASSERT_NE(nullptr, video);
  video->Invalidate(FALSE);
  video->UpdateWindow();
  const auto surface = video->BackingSurface();
  ASSERT_EQ(64, surface->width);
  for (uint32_t pixel : surface->pixels) ASSERT_EQ(0u, pixel);
  p.window->put_Owner(0);
  owner.DestroyWindow();
}

TEST(PlaybackWindow, AutoShowShowsTheWindowWhenTheGraphPauses) {
  OwnerWindow owner;
  ASSERT_TRUE(owner.CreateEx(0, "Owner", "player", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
  for (const bool autoShow : {true, false}) {
    SCOPED_TRACE(autoShow);
    Player p;
    ASSERT_EQ(S_OK, p.Open(TestClips().coded));
    LONG value = 0;
    EXPECT_EQ(S_OK, p.window->get_AutoShow(&value));
    EXPECT_EQ(OATRUE, value);  // on by default
    ASSERT_EQ(S_OK, p.window->put_AutoShow(autoShow ? OATRUE : OAFALSE));
    ASSERT_EQ(S_OK, p.window->put_Owner(reinterpret_cast<OAHWND>(owner.GetSafeHwnd())));
    CWnd* video = owner.GetWindow(kChildWindow);
    ASSERT_NE(nullptr, video);
    EXPECT_FALSE(video->IsWindowVisible());
    ASSERT_TRUE(SUCCEEDED(p.control->Pause()));
    ASSERT_TRUE(p.WaitReady());
    EXPECT_EQ(autoShow, video->IsWindowVisible() != FALSE);
    LONG style = 0;
    EXPECT_EQ(S_OK, p.window->get_WindowStyle(&style));
    EXPECT_TRUE(static_cast<DWORD>(style) & WS_CHILD);
    EXPECT_EQ(autoShow, (static_cast<DWORD>(style) & WS_VISIBLE) != 0);
    EXPECT_EQ(S_OK, p.window->HideCursor(OATRUE));
    p.control->Stop();
    p.window->put_Owner(0);
  }
  owner.DestroyWindow();
}

}  // namespace
}  // namespace playbacktest
