// The play-control bar: which buttons a player's state enables, the time code it keeps
// without a player, the pressed play state, and its buttons' commands and tips.

#include <gtest/gtest.h>

#include <string>

#include "CImgStabApp.h"
#include "CMediaViewControlWnd.h"
#include "CQXDirectShowPlayer.h"
#include "RectPrinting.h"

namespace {

/// A player whose state the test sets.
class StatePlayer : public CQXDirectShowPlayer {
 public:
  bool open = false;
  bool playing = false;
  double seconds = 0.0;
  BOOL IsOpen() override { return open; }
  BOOL IsPlaying() override { return playing; }
  CQXTimeCode GetTimeCode() override { return CQXTimeCode(seconds, 25.0); }
};

/// A bar that records what it posts to its parent.
struct Bar {
  Bar() {
    EXPECT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW, 0, 0, 420, 100, nullptr, nullptr));
    parent.ShowWindow(SW_SHOW);
    bar = new CMediaViewControlWnd;
    EXPECT_TRUE(bar->CreateEx(0, nullptr, "Bar", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 22), &parent, 1));
  }
  ~Bar() { parent.DestroyWindow(); }
  /// "+" for each enabled and "-" for each disabled button, in bar order.
  std::string Enabled() const {
    std::string flags;
    for (const CToolBarButtonInfo* button : bar->GetButtons())
      flags += button->m_state == CToolBarButtonInfo::kDisabled ? '-' : '+';
    return flags;
  }
  CImgStabApp app;
  CWnd parent;
  CMediaViewControlWnd* bar = nullptr;
};

TEST(CMediaViewControlWnd, SixButtonsWithTheirCommandsAndTips) {
  Bar w;
  std::string commands;
  for (const CToolBarButtonInfo* button : w.bar->GetButtons()) commands += std::to_string(button->m_command) + " ";
  EXPECT_EQ("184 183 194 180 181 193 ", commands);
  EXPECT_EQ(6, w.bar->GetBarToolTip().GetToolCount());
  EXPECT_EQ("Play (ENTER)", w.bar->GetBarToolTip().GetToolText(1));
  EXPECT_EQ("To End (End)", w.bar->GetBarToolTip().GetToolText(6));
  EXPECT_EQ("------", w.Enabled());  // no player yet
}

TEST(CMediaViewControlWnd, ButtonsFollowThePlayersState) {
  // Play, Pause, To Begin, Frame Backwards, Frame Forward, To End.
  const struct {
    const char* name;
    bool open;
    bool playing;
    const char* enabled;
  } cases[] = {
      {"no video", false, false, "------"},
      {"paused", true, false, "+-++++"},
      {"playing", true, true, "-+----"},
  };
  for (const auto& c : cases) {
    Bar w;
    StatePlayer player;
    player.open = c.open;
    player.playing = c.playing;
    w.bar->UpdateButtons(&player);
    EXPECT_EQ(c.enabled, w.Enabled()) << c.name;
  }
}

TEST(CMediaViewControlWnd, WithoutAPlayerEveryButtonIsDisabledAndTheLastTimeCodeStays) {
  Bar w;
  StatePlayer player;
  player.open = true;
  player.seconds = 83.4;
  w.bar->UpdateButtons(&player);
  const std::string shown = w.bar->GetTimeCode().Format(0);
  EXPECT_EQ(CQXTimeCode(83.4, 25.0).Format(0), shown);
  w.bar->UpdateButtons(nullptr);
  EXPECT_EQ("------", w.Enabled());
  EXPECT_EQ(shown, w.bar->GetTimeCode().Format(0));
}

TEST(CMediaViewControlWnd, PlayStateAndClickedButtons) {
  Bar w;
  EXPECT_EQ(0, w.bar->GetPlayState());
  w.bar->SetPlayState(184);
  EXPECT_EQ(184, w.bar->GetPlayState());
  CToolBarButtonInfo* pause = w.bar->FindButton(183);
  w.bar->OnButtonClicked(pause);
  EXPECT_EQ(pause, w.bar->GetLastClicked());
  EXPECT_EQ(CToolBarButtonInfo::kChecked, pause->m_state);
  w.bar->OnButtonClicked(pause);
  EXPECT_EQ(CToolBarButtonInfo::kNormal, pause->m_state);
  EXPECT_EQ(CRect(299, 1, 399, 21), w.bar->GetTimeCodeRect());
}

}  // namespace
