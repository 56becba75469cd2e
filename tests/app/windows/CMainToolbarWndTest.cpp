// The main button bar and the panes' close buttons: the bar's buttons and logo, and the
// commands a pane's close button sends the main window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CImgStabApp.h"
#include "CMainToolbarWnd.h"
#include "CMediaViewWnd.h"
#include "CSettingsCalcView.h"
#include "CSettingsView.h"
#include "CStatusWnd.h"
#include "CWinApp.h"
#include "KitTestLoop.h"
#include "RectPrinting.h"

namespace {

/// A main window that records the commands it gets.
class RecordingMain : public CWnd {
 public:
  std::vector<WPARAM> commands;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back(wParam);
    return CWnd::OnCommand(wParam, lParam);
  }
};

struct MainWindow {
  MainWindow() : winApp("panes") {
    EXPECT_TRUE(main.CreateEx(0, nullptr, "Main", WS_OVERLAPPEDWINDOW, 0, 0, 700, 300, nullptr, nullptr));
    main.ShowWindow(SW_SHOW);
    winApp.m_pMainWnd = &main;
  }
  ~MainWindow() {
    winApp.m_pMainWnd = nullptr;
    main.DestroyWindow();
  }
  CWinApp winApp;
  CImgStabApp app;
  RecordingMain main;
};

TEST(CMainToolbarWnd, FiveButtonsEachFollowedByASeparator) {
  MainWindow w;
  auto* bar = new CMainToolbarWnd;
  ASSERT_TRUE(bar->CreateEx(0, nullptr, "Bar", WS_CHILD | WS_VISIBLE, CRect(0, 0, 680, 72), &w.main, 1));
  std::string commands;
  for (const CToolBarButtonInfo* button : bar->GetButtons())
    commands += button->m_state == CToolBarButtonInfo::kSeparator ? "| " : std::to_string(button->m_command) + " ";
  EXPECT_EQ("32771 | 32772 | 32787 | 57665 | 32773 | ", commands);
  EXPECT_EQ(0, bar->GetBarToolTip().GetToolCount());  // tooltips off: the texts show
  for (const CToolBarButtonInfo* button : bar->GetButtons()) {
    if (button->m_state != CToolBarButtonInfo::kSeparator) {
      EXPECT_GE(button->m_rect.Width(), 68);
    }
  }
}

// A click on the logo opens the about box: the main frame's tests click it there.
TEST(CMainToolbarWnd, TheLogoSitsAtTheRightEnd) {
  MainWindow w;
  auto* bar = new CMainToolbarWnd;
  ASSERT_TRUE(bar->CreateEx(0, nullptr, "Bar", WS_CHILD | WS_VISIBLE, CRect(0, 0, 680, 72), &w.main, 1));
  bar->Invalidate();
  bar->UpdateWindow();
  EXPECT_EQ(CRect(680 - 128 - 8, 0, 672, 72), bar->GetLogoRect());
}

TEST(CImgBaseFrameWnd, APanesCloseButtonPostsItsViewCommandToTheMainWindow) {
  const struct {
    const char* name;
    CImgBaseFrameWnd* pane;
    WPARAM command;
  } cases[] = {
      {"status", new CStatusWnd, 32775},
      {"media", new CMediaViewWnd, 32779},
      {"file settings", new CSettingsView, 32785},
      {"stabilization settings", new CSettingsCalcView, 32795},
  };
  for (const auto& c : cases) {
    MainWindow w;
    ASSERT_TRUE(c.pane->CreateEx(0, nullptr, "Pane", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &w.main, 1));
    const CRect button = c.pane->GetCaptionButtonRect();
    const LPARAM at = MAKELPARAM(button.CenterPoint().x, button.CenterPoint().y);
    c.pane->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    c.pane->SendMessage(WM_LBUTTONUP, 0, at);
    kittest::DeliverPosted();
    ASSERT_EQ(1u, w.main.commands.size()) << c.name;
    EXPECT_EQ(c.command, w.main.commands[0]) << c.name;
    // A double click on the caption does not toggle it.
    const bool state = c.pane->GetCaptionState();
    c.pane->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, 10));
    EXPECT_EQ(state, c.pane->GetCaptionState()) << c.name;
    kittest::DeliverPosted();
    EXPECT_EQ(1u, w.main.commands.size()) << c.name;
  }
}

}  // namespace
