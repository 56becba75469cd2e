// The custom motion profile: correction ranges shown in milliseconds and stored in frames at
// the source's frame time, held between 0 and 40 frames, the spins, the reset and the
// target window button's state.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <climits>

#include "CCustomMotionProfileDlg.h"
#include "CTargetWindowDlg.h"
#include "DialogTestSupport.h"
#include "WindowWidget.h"

using dlgtest::Text;
using dlgtest::Type;
using Dlg = CCustomMotionProfileDlg;

namespace {

// Frame times are in units of 100 ns: the cases below give 1 frame at 400000 as 40 ms, so
// milliseconds = frames × frameTime / 10000.
constexpr int64_t kPal = 400000;   // 25 frames a second
constexpr int64_t kNtsc = 333667;  // 29.97
constexpr int64_t kFilm = 417083;  // 23.976

// Traced by row: 3 frames at kNtsc is 3 × 333667 / 10000 = 100.1 ms, shown as 100. 1 frame at 5000
// is exactly 0.5 ms and rounds up to 1, while 4999 gives 0.4999 and rounds to 0. A frame time of
// zero or below falls back to 40 ms a frame, and a result past INT_MAX is clamped rather than
// wrapped.
TEST(CCustomMotionProfileDlg, FramesToMillisecondsRoundsHalfUp) {
  const struct {
    int frames;
    int64_t frameTime;
    int ms;
  } cases[] = {
      {20, kPal, 800},  {40, kPal, 1600},
      {0, kPal, 0},     {1, kPal, 40},
      {20, 0, 800},                                      // unknown frame time: 40 ms a frame
      {20, -5, 800},                                     // a nonsense one too
      {20, kNtsc, 667},                                  // 667.334
      {3, kNtsc, 100},                                   // 100.1
      {1, 5000, 1},                                      // 0.5 rounds up
      {1, 4999, 0},     {40, 5000000000000LL, INT_MAX},  // held, not wrapped
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.ms, Dlg::FramesToMilliseconds(c.frames, c.frameTime)) << c.frames << " " << c.frameTime;
}

TEST(CCustomMotionProfileDlg, MillisecondsToFramesRoundsTheMillisecondsThenTheFrames) {
  const struct {
    double ms;
    int64_t frameTime;
    int frames;
  } cases[] = {
      {810, kPal, 20},                                                                  // 20.25
      {820, kPal, 21},                                                                  // 20.5 rounds up
      {800, kPal, 20},   {1600, kPal, 40},  {0, kPal, 0},           {819.6, kPal, 21},  // 820 first
      {819.4, kPal, 20}, {800, 0, 20},                                                  // unknown frame time
      {667, kNtsc, 20},  {1668, kFilm, 40}, {1e300, kPal, INT_MAX},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.frames, Dlg::MillisecondsToFrames(c.ms, c.frameTime)) << c.ms << " " << c.frameTime;
}

TEST(CCustomMotionProfileDlg, TheMaximumIsTheDurationOfFortyFrames) {
  const struct {
    int64_t frameTime;
    int ms;
  } cases[] = {{kPal, 1600}, {0, 1600}, {kNtsc, 1335}, {kFilm, 1668}, {200000, 800}};
  for (const auto& c : cases) EXPECT_EQ(c.ms, Dlg::MaximumMilliseconds(c.frameTime)) << c.frameTime;
}

// The job stores its ranges in frames and the dialog shows each one at the settings' frame time:
// 10 frames at 40 ms is 400, and 1 frame is 40.
TEST(CCustomMotionProfileDlg, OpensWithTheJobsRangesInMilliseconds) {
  dlgtest::AppFixture f;
  // The frame time is set before Create, so the fields are filled at 40 ms a frame and the maximum
  // is 1600.
  f.app->GetSettings().frameTime = kPal;
  CStabilizationJob& job = f.Job();
  job.rangeHorizontalPan = 20;
  job.rangeVerticalPan = 40;
  job.rangeZoom = 10;
  job.rangeRotation = 1;
  Dlg dialog;
  ASSERT_TRUE(dialog.Create(Dlg::IDD));
  EXPECT_EQ(1600, dialog.GetMaximum());
  EXPECT_EQ(0, dialog.GetMinimum());
  EXPECT_EQ("800", Text(dialog, Dlg::kHorizontalPan));
  EXPECT_EQ("1600", Text(dialog, Dlg::kVerticalPan));
  EXPECT_EQ("400", Text(dialog, Dlg::kZoom));
  EXPECT_EQ("40", Text(dialog, Dlg::kRotation));
  dialog.DestroyWindow();
}

// After each typed value, the field shows it held to 0..1600. "1e9" is taken as a number and held
// to 1600, like "5000" and "1601".
TEST(CCustomMotionProfileDlg, TypedValuesAreHeldInsideZeroToTheMaximum) {
  dlgtest::AppFixture f;
  f.app->GetSettings().frameTime = kPal;
  Dlg dialog;
  ASSERT_TRUE(dialog.Create(Dlg::IDD));
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"5000", "1600"}, {"1601", "1600"}, {"1600", "1600"},
               {"810", "810"},   {"0", "0"},       {"1e9", "1600"}};
  for (int id : {Dlg::kHorizontalPan, Dlg::kVerticalPan, Dlg::kZoom, Dlg::kRotation})
    for (const auto& c : cases) {
      Type(dialog, id, c.typed);
      EXPECT_EQ(c.shown, Text(dialog, id)) << id << " " << c.typed;
    }
  dialog.DestroyWindow();
}

// A spin moves its own edit by 1 ms from the edit's current value and stops at the maximum.
TEST(CCustomMotionProfileDlg, TheSpinsStepTheirFieldByOneMillisecond) {
  dlgtest::AppFixture f;
  f.app->GetSettings().frameTime = kPal;
  Dlg dialog;
  ASSERT_TRUE(dialog.Create(Dlg::IDD));
  const struct {
    int spin;
    int edit;
  } pairs[] = {{Dlg::kHorizontalSpin, Dlg::kHorizontalPan},
               {Dlg::kVerticalSpin, Dlg::kVerticalPan},
               {Dlg::kZoomSpin, Dlg::kZoom},
               {Dlg::kRotationSpin, Dlg::kRotation}};
  for (const auto& p : pairs) {
    // Values past the spin's own range of 0..100: the spin's position must not replace them.
    EXPECT_EQ("800", Text(dialog, p.edit));
    dlgtest::Spin(dialog, p.spin, true);
    EXPECT_EQ("801", Text(dialog, p.edit)) << p.spin;
    // Two steps down from 801 give 799.
    dlgtest::Spin(dialog, p.spin, false);
    dlgtest::Spin(dialog, p.spin, false);
    EXPECT_EQ("799", Text(dialog, p.edit)) << p.spin;
  }
  // The zoom field is put at the maximum so that a step up can be checked against the limit.
  Type(dialog, Dlg::kZoom, "1600");
  dlgtest::Spin(dialog, Dlg::kZoomSpin, true);
  EXPECT_EQ("1600", Text(dialog, Dlg::kZoom));  // held at the maximum
  dialog.DestroyWindow();
}

// Cancel leaves the job as it was, even after a typed value. OK stores each field converted with
// MillisecondsToFrames: 810 gives 20, 5000 is held to 1600 and gives 40, 0 gives 0, and 820 gives
// 21.
TEST(CCustomMotionProfileDlg, OkStoresFramesCancelLeavesTheRanges) {
  dlgtest::AppFixture f;
  f.app->GetSettings().frameTime = kPal;
  CStabilizationJob& job = f.Job();
  {
    Dlg dialog;
    ASSERT_TRUE(dialog.Create(Dlg::IDD));
    Type(dialog, Dlg::kHorizontalPan, "1200");
    dlgtest::Press(dialog, IDCANCEL);
    dialog.DestroyWindow();
  }
  EXPECT_EQ(20, job.rangeHorizontalPan);
  {
    Dlg dialog;
    ASSERT_TRUE(dialog.Create(Dlg::IDD));
    Type(dialog, Dlg::kHorizontalPan, "810");
    Type(dialog, Dlg::kVerticalPan, "5000");
    Type(dialog, Dlg::kZoom, "0");
    Type(dialog, Dlg::kRotation, "820");
    dlgtest::Press(dialog, IDOK);
    dialog.DestroyWindow();
  }
  EXPECT_EQ(20, job.rangeHorizontalPan);
  EXPECT_EQ(40, job.rangeVerticalPan);
  EXPECT_EQ(0, job.rangeZoom);
  EXPECT_EQ(21, job.rangeRotation);
  // Reopening shows the stored frames, so the 810 ms typed before comes back as 800: the part of a
  // frame is lost at OK.
  Dlg again;
  ASSERT_TRUE(again.Create(Dlg::IDD));
  EXPECT_EQ("800", Text(again, Dlg::kHorizontalPan));  // 810 ms was 20 frames
  again.DestroyWindow();
}

// At kNtsc the job's 33 zoom frames show as 33 × 333667 / 10000 = 1101.1, so 1101. Reset writes
// the Normal preset into the job at once (zoom range 20, target left 36 for this 720 x 480 input),
// and every field then shows 20 frames as 667.
TEST(CCustomMotionProfileDlg, ResetShowsTheNormalPresetsRanges) {
  dlgtest::AppFixture f;
  f.app->GetSettings().frameTime = kNtsc;
  f.Job().inputWidth = 720;
  f.Job().inputHeight = 480;
  f.Job().rangeZoom = 33;
  Dlg dialog;
  ASSERT_TRUE(dialog.Create(Dlg::IDD));
  // The dialog is shown first so that IsWindowVisible reflects the reset button's own style and
  // not a hidden parent.
  dialog.ShowWindow(SW_SHOW);
  EXPECT_FALSE(dialog.GetDlgItem(Dlg::kResetButton)->IsWindowVisible());  // hidden in the template
  EXPECT_EQ("1101", Text(dialog, Dlg::kZoom));
  dlgtest::Press(dialog, Dlg::kResetButton);
  EXPECT_EQ(20, f.Job().rangeZoom);
  EXPECT_EQ(36, f.Job().targetLeft);
  for (int id : {Dlg::kHorizontalPan, Dlg::kVerticalPan, Dlg::kZoom, Dlg::kRotation})
    EXPECT_EQ("667", Text(dialog, id)) << id;
  dialog.DestroyWindow();
}

// The button is enabled when cropMode or zoomMode is nonzero and at least one of width and height
// is nonzero. A height of -576 counts as known.
TEST(CCustomMotionProfileDlg, TheTargetWindowButtonNeedsAnEdgeTreatmentAndAFrameSize) {
  const struct {
    int crop, zoom, width, height;
    bool enabled;
  } cases[] = {
      {1, 0, 720, 576, true}, {0, 1, 720, 576, true}, {0, 0, 720, 576, false},  // No Edge Correction
      {1, 0, 0, 0, false},    {1, 0, 0, -576, true},                            // only one known
  };
  for (const auto& c : cases) {
    dlgtest::AppFixture f;
    f.Job().cropMode = c.crop;
    f.Job().zoomMode = c.zoom;
    f.Job().inputWidth = c.width;
    f.Job().inputHeight = c.height;
    Dlg dialog;
    ASSERT_TRUE(dialog.Create(Dlg::IDD));
    EXPECT_EQ(c.enabled, dialog.GetDlgItem(Dlg::kTargetButton)->IsWindowEnabled() != FALSE)
        << c.crop << c.zoom << " " << c.width << "x" << c.height;
    dialog.DestroyWindow();
  }
}

/// The target window editor that runs modally now, found among the toolkit's windows.
CTargetWindowDlg* RunningTargetWindowDialog() {
  // Every top-level widget and each of its descendants is searched. Each window widget is mapped
  // back to its owner, and the first visible target window editor that has a handle is returned.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* widget : widgets)
      if (auto* window = dynamic_cast<vtui::WindowWidget*>(widget))
        if (auto* dialog = dynamic_cast<CTargetWindowDlg*>(window->Owner()))
          if (dialog->m_hWnd != nullptr && dialog->IsWindowVisible()) return dialog;
  }
  // Null when no editor is open, either not yet or no longer.
  return nullptr;
}

TEST(CCustomMotionProfileDlg, TheTargetWindowButtonRunsTheEditorWhoseOkStaysAfterCancel) {
  dlgtest::AppFixture f;
  f.app->GetSettings().sourceFormat.biWidth = 720;
  f.app->GetSettings().sourceFormat.biHeight = 576;
  CStabilizationJob& job = f.Job();
  job.cropMode = 1;
  job.inputWidth = 720;
  job.inputHeight = 576;
  // The preset gives the 20 zoom frames that the last check expects to survive the Cancel.
  job.ApplyNormalPreset();
  Dlg dialog;
  ASSERT_TRUE(dialog.Create(Dlg::IDD));
  bool found = false;
  // The editor runs modally inside the button press, so a zero-delay timer that fires inside that
  // modal loop reaches it. found records whether it was there at all.
  QTimer::singleShot(0, [&] {
    CTargetWindowDlg* editor = RunningTargetWindowDialog();
    found = editor != nullptr;
    if (editor == nullptr) return;
    Type(*editor, CTargetWindowDlg::kWidth, "300");
    dlgtest::Press(*editor, IDOK);
  });
  dlgtest::Press(dialog, Dlg::kTargetButton);  // returns when the editor has closed
  EXPECT_TRUE(found);
  // The editor's OK writes the target width into the job at once, so the profile's later Cancel
  // does not take it back.
  EXPECT_EQ(300, job.targetWidth);
  Type(dialog, Dlg::kZoom, "1200");
  dlgtest::Press(dialog, IDCANCEL);
  dialog.DestroyWindow();
  EXPECT_EQ(300, job.targetWidth);  // confirmed in the editor
  EXPECT_EQ(20, job.rangeZoom);     // the profile's own change was cancelled
}

// A known crop mode and input size are set so the picture shows the target button enabled.
TEST(CCustomMotionProfileDlg, SnapshotForReview) {
  dlgtest::AppFixture f;
  f.Job().cropMode = 1;
  f.Job().inputWidth = 720;
  f.Job().inputHeight = 576;
  Dlg dialog;
  ASSERT_TRUE(dialog.Create(Dlg::IDD));
  EXPECT_TRUE(dlgtest::Snapshot(dialog, "app_motion_profile_dialog.png"));
  dialog.DestroyWindow();
}

}  // namespace
