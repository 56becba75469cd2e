// The status pane: the progress a run posts mapped to its bar, the completion colours kept
// until a new run begins, and the bar's place in the pane.

#include <gtest/gtest.h>

#include <string>

#include "CImgStabApp.h"
#include "CStatusWnd.h"
#include "KitControlsTestSupport.h"
#include "RectPrinting.h"
#include "SurfaceSnapshot.h"
#include "SystemMetrics.h"

namespace {

struct StatusPane {
  StatusPane() {
    EXPECT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW, 0, 0, 420, 200, nullptr, nullptr));
    parent.ShowWindow(SW_SHOW);
    pane = new CStatusWnd;
    EXPECT_TRUE(pane->CreateEx(0, nullptr, "Status", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 60), &parent, 1));
  }
  ~StatusPane() { parent.DestroyWindow(); }
  int Post(WPARAM hundredths) {
    EXPECT_EQ(1, pane->SendMessage(WM_PROCESS_PROGRESS, hundredths, 0));
    return pane->GetProgressBar().GetPos();
  }
  CImgStabApp app;
  CWnd parent;
  CStatusWnd* pane = nullptr;
};

TEST(CStatusWnd, ProgressInHundredthsOfAPercentShowsAsWholePercents) {
  const struct {
    WPARAM hundredths;
    int position;
  } cases[] = {
      {0, 0}, {1, 1}, {50, 1}, {99, 1}, {100, 1}, {199, 1}, {200, 2}, {5000, 50}, {9999, 99}, {10000, 100},
      // Beyond the end (never posted by a run) the bar stays full.
      {10001, 100}, {123456, 100},
  };
  StatusPane w;
  for (const auto& c : cases) EXPECT_EQ(c.position, w.Post(c.hundredths)) << c.hundredths;
}

TEST(CStatusWnd, CompletionColoursStayUntilTheNextRunBegins) {
  StatusPane w;
  EXPECT_FALSE(w.pane->GetProgressBar().IsComplete());
  EXPECT_EQ(100, w.Post(10000));
  EXPECT_TRUE(w.pane->GetProgressBar().IsComplete());
  // A failed run's message (1) keeps them too: only a new run's 0 ends them.
  EXPECT_EQ(1, w.Post(1));
  EXPECT_TRUE(w.pane->GetProgressBar().IsComplete());
  EXPECT_EQ(0, w.Post(0));
  EXPECT_FALSE(w.pane->GetProgressBar().IsComplete());
}

TEST(CStatusWnd, TheBarFillsTheLowerHalfOfThePane) {
  StatusPane w;
  EXPECT_EQ(0, w.pane->GetProgressBar().GetLower());
  EXPECT_EQ(100, w.pane->GetProgressBar().GetUpper());
  CRect bar;
  w.pane->GetProgressBar().GetWindowRect(&bar);
  w.pane->ScreenToClient(&bar);
  EXPECT_EQ(CRect(2, 32, 398, 58), bar);
  w.pane->MoveWindow(0, 0, 300, 41);
  w.pane->GetProgressBar().GetWindowRect(&bar);
  w.pane->ScreenToClient(&bar);
  EXPECT_EQ(CRect(2, 22, 298, 38), bar);
}

TEST(CStatusWnd, SnapshotForReview) {
  StatusPane w;
  w.Post(4250);
  w.pane->Invalidate();
  w.pane->UpdateWindow();
  w.pane->GetProgressBar().UpdateWindow();
  // The pane and its bar, each from its own backing image.
  vtui::Surface picture = *w.pane->BackingSurface();
  const std::shared_ptr<vtui::Surface> bar = w.pane->GetProgressBar().BackingSurface();
  ASSERT_TRUE(bar);
  for (int y = 0; y < bar->height && 32 + y < picture.height; ++y)
    for (int x = 0; x < bar->width && 2 + x < picture.width; ++x) picture.Row(32 + y)[2 + x] = bar->Row(y)[x];
  EXPECT_TRUE(vtui::SaveSurfacePng(picture, std::string(VT_SNAPSHOT_DIR) + "/app_status_pane.png"));
  // 42 % of the bar painted with the gradient, the rest the button face, the percentage in
  // the middle in the text colour.
  const uint32_t face = (GetRValue(GetSysColor(COLOR_BTNFACE)) << 16) | (GetGValue(GetSysColor(COLOR_BTNFACE)) << 8) |
                        GetBValue(GetSysColor(COLOR_BTNFACE));
  const int filled = bar->width * 42 / 100;
  EXPECT_NE(face, picture.Row(32 + 2)[2 + filled / 4] & 0xFFFFFF) << "the filled part";
  EXPECT_EQ(face, picture.Row(32 + 2)[2 + (filled + bar->width) / 2 + 20] & 0xFFFFFF) << "the rest";
  int ink = 0;
  for (int y = 0; y < bar->height; ++y)
    for (int x = bar->width / 2 - 20; x < bar->width / 2 + 20; ++x) ink += kittest::IsInk(bar->Row(y)[x]) ? 1 : 0;
  EXPECT_GT(ink, 10) << "the text 42%";
}

}  // namespace
