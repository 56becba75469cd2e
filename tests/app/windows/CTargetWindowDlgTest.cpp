// The target window editor: clipping to the frame, fitting to the frame's aspect, the field
// and the four edits in step (keys with the main window behind, mouse, typing, spins), the
// frame size of a bottom-up or top-down source, and what OK and Cancel write.

#include <gtest/gtest.h>

#include "CTargetWindowDlg.h"
#include "DialogTestSupport.h"
#include "MainWindowTestSupport.h"
#include "RectPrinting.h"

using dlgtest::Text;
using dlgtest::Type;
using Dlg = CTargetWindowDlg;

namespace {

// Each case runs on its own against a 720 by 576 frame: a rectangle past an edge is cut back to
// that edge, one wholly outside or empty becomes the whole frame, and swapped corners are put in
// order before clipping, so (500,300,100,100) gives (100,100,500,300).
TEST(CVideoWindowStatic, ClippingKeepsTheWindowInsideTheFrameOrGivesTheWholeFrame) {
  const CRect frame(0, 0, 720, 576);
  const struct {
    CRect rect;
    CRect clipped;
  } cases[] = {
      {{36, 28, 684, 548}, {36, 28, 684, 548}},
      {{100, 100, 900, 300}, {100, 100, 720, 300}},  // past the right edge
      {{-20, -10, 100, 100}, {0, 0, 100, 100}},
      {{800, 600, 900, 700}, {0, 0, 720, 576}},      // wholly outside
      {{100, 100, 100, 300}, {0, 0, 720, 576}},      // empty
      {{500, 300, 100, 100}, {100, 100, 500, 300}},  // corners swapped
      {{0, 0, 720, 576}, {0, 0, 720, 576}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.clipped, CVideoWindowStatic::ClipToClient(c.rect, frame)) << testing::PrintToString(c.rect);
  // Without a frame every rectangle becomes the empty field.
  EXPECT_EQ(CRect(0, 0, 0, 0), CVideoWindowStatic::ClipToClient(CRect(1, 2, 30, 40), CRect(0, 0, 0, 0)));
}

// The frame's aspect is width over height: 720 by 576 is 1.25. A 400 by 200 window is too wide, so
// its width becomes 200 times 1.25, which is 250. The 150 taken off is split 75 per side, giving
// 175 to 425. When the amount taken off is odd, the left or top edge moves in one more: for 101 by
// 40, 51 comes off, the left moves 26, and the right moves 25.
TEST(CVideoWindowStatic, FittingShrinksTheWindowToTheFramesAspectAboutItsCentre) {
  const struct {
    int width, height;
    CRect rect;
    CRect fitted;
  } cases[] = {
      {720, 576, {100, 100, 500, 300}, {175, 100, 425, 300}},  // too wide: m = 150
      {720, 576, {100, 100, 300, 500}, {100, 220, 300, 380}},  // too tall: m = 240
      {720, 576, {0, 0, 125, 100}, {0, 0, 125, 100}},          // already 1.25
      {720, 576, {0, 0, 0, 0}, {0, 0, 720, 576}},              // empty: the whole frame
      {720, 576, {10, 10, 10, 50}, {0, 0, 720, 576}},          // no width: no aspect
      {720, 576, {0, 0, 101, 40}, {26, 0, 76, 40}},            // m = 51 odd: the left edge one more
      {720, 576, {0, 0, 40, 101}, {0, 35, 40, 67}},            // m = 69 odd: the top edge one more
      {640, 480, {0, 0, 100, 100}, {0, 13, 100, 88}},          // m = 25: 100 x 75
      {0, 0, {1, 2, 3, 4}, {1, 2, 3, 4}},                      // no frame: left alone
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.fitted, CVideoWindowStatic::FitAspect(c.rect, c.width, c.height))
        << c.width << "x" << c.height << " " << testing::PrintToString(c.rect);
}

// The frame size uses the absolute width and height, so a negative height (rows running top down)
// or a negative width gives the same size. A height of INT32_MIN and a width of 100000 both give 0
// for that side.
TEST(CTargetWindowDlg, TheFrameSizeIsTheSourcesWhicheverWayItsRowsRun) {
  const struct {
    LONG width, height;
    CSize size;
  } cases[] = {
      {720, 576, {720, 576}},  {720, -576, {720, 576}},    {0, 0, {0, 0}},
      {-352, 288, {352, 288}}, {720, INT32_MIN, {720, 0}},  // no absolute value in 32 bits: no field rather
                                                            // than a wrap
      {100000, 576, {0, 576}},
  };
  for (const auto& c : cases) {
    BITMAPINFOHEADER format{};
    format.biWidth = c.width;
    format.biHeight = c.height;
    EXPECT_EQ(c.size, Dlg::FrameSizeOf(format)) << c.width << "x" << c.height;
  }
}

// Sets up a 720 wide source of the given height and writes the target rectangle into the job as
// left, top, width and height before the dialog is created. That way the dialog reads them from
// the job.
struct Editor {
  explicit Editor(LONG height = 576, CRect target = CRect(36, 28, 684, 548)) {
    BITMAPINFOHEADER& format = f.app->GetSettings().sourceFormat;
    format.biWidth = 720;
    format.biHeight = height;
    CStabilizationJob& job = f.Job();
    job.targetLeft = target.left;
    job.targetTop = target.top;
    job.targetWidth = target.Width();
    job.targetHeight = target.Height();
    // Tests check created with ASSERT before using the dialog, so a failed Create stops the test
    // rather than driving a window that does not exist.
    created = dialog.Create(Dlg::IDD) != FALSE;
  }
  ~Editor() { dialog.DestroyWindow(); }
  // Reads the edits as left, top, width, height, not right and bottom. The default target
  // (36,28,684,548) reads "36,28,648,520".
  std::string Edits() {
    return Text(dialog, Dlg::kLeft) + "," + Text(dialog, Dlg::kTop) + "," + Text(dialog, Dlg::kWidth) + "," +
           Text(dialog, Dlg::kHeight);
  }
  dlgtest::AppFixture f;
  Dlg dialog;
  bool created = false;
};

TEST(CTargetWindowDlg, ATopDownSourceGivesAFieldOfItsSizeAndTheJobsWindow) {
  // A positive and a negative height of the same size must give the same field, window and edits.
  for (LONG height : {576, -576}) {
    Editor w(height);
    ASSERT_TRUE(w.created);
    EXPECT_EQ(CSize(720, 576), w.dialog.GetFrameSize()) << height;
    CRect client;
    w.dialog.GetVideoField().GetClientRect(&client);
    EXPECT_EQ(CRect(0, 0, 720, 576), client) << height;
    EXPECT_EQ(CRect(36, 28, 684, 548), w.dialog.GetVideoField().GetTargetRect()) << height;
    EXPECT_EQ("36,28,648,520", w.Edits()) << height;
  }
}

// Besides placing the edits right of the field and inside the client area, the dialog must be at
// least 40 pixels taller than the 576 row field.
TEST(CTargetWindowDlg, TheTemplatesControlsStandRightOfTheField) {
  Editor w;
  ASSERT_TRUE(w.created);
  w.dialog.ShowWindow(SW_SHOW);
  CRect field, edit;
  w.dialog.GetVideoField().GetWindowRect(&field);
  w.dialog.GetDlgItem(Dlg::kLeft)->GetWindowRect(&edit);
  EXPECT_GT(edit.left, field.right);
  CRect client;
  w.dialog.GetClientRect(&client);
  w.dialog.ScreenToClient(&edit);
  EXPECT_LE(edit.right, client.right);
  EXPECT_GE(client.Height(), 576 + 40);
  // A later size (a restore) leaves them where they are.
  CRect before;
  w.dialog.GetDlgItem(Dlg::kLeft)->GetWindowRect(&before);
  // A WM_SIZE at the current client size stands in for a restore, and the edit must not move.
  w.dialog.SendMessage(WM_SIZE, 0, MAKELPARAM(client.Width(), client.Height()));
  CRect after;
  w.dialog.GetDlgItem(Dlg::kLeft)->GetWindowRect(&after);
  EXPECT_EQ(before, after);
}

// The cases run in order on one dialog, so each starts from the last one's result. A width of 1000
// from left 36 would end at 1036, which is clipped to 720, so the width shows as 684. Emptying an
// edit leaves the other three as they were. Left 700 with width 100 ends at 800, so the width
// becomes 20.
TEST(CTargetWindowDlg, TypingAWidthPastTheEdgeShowsTheClippedWidthAtOnce) {
  Editor w;
  ASSERT_TRUE(w.created);
  const struct {
    int id;
    const char* typed;
    const char* edits;
  } cases[] = {
      {Dlg::kWidth, "1000", "36,28,684,520"},
      {Dlg::kWidth, "", "36,28,,520"},  // emptied to type anew: nothing changes yet
      {Dlg::kWidth, "1", "36,28,1,520"},
      {Dlg::kWidth, "100", "36,28,100,520"},
      {Dlg::kLeft, "700", "700,28,20,520"},
      {Dlg::kLeft, "800", "0,0,720,576"},  // wholly outside: the whole frame
      {Dlg::kHeight, "100", "0,0,720,100"},
      {Dlg::kTop, "50", "0,50,720,100"},
  };
  for (const auto& c : cases) {
    Type(w.dialog, c.id, c.typed);
    EXPECT_EQ(c.edits, w.Edits()) << c.id << " " << c.typed;
  }
}

// Each spin step changes its value by one: up adds one, and down on the width takes one off.
TEST(CTargetWindowDlg, TheSpinsStepTheirValueEvenPastTheSpinsOwnRange) {
  Editor w;
  ASSERT_TRUE(w.created);
  dlgtest::Spin(w.dialog, Dlg::kLeftSpin, true);
  EXPECT_EQ("37,28,648,520", w.Edits());
  dlgtest::Spin(w.dialog, Dlg::kWidthSpin, false);
  EXPECT_EQ("37,28,647,520", w.Edits());
  dlgtest::Spin(w.dialog, Dlg::kHeightSpin, true);
  EXPECT_EQ("37,28,647,521", w.Edits());
}

// Without Shift an arrow moves the whole window by one pixel. With Shift it moves only the right
// or bottom edge. Starting from (100,100,200,200), Right gives (101,100,201,200) and then
// Shift+Right gives (101,100,202,200). A letter key changes nothing.
TEST(CTargetWindowDlg, ArrowKeysMoveTheWindowAndWithShiftResizeIt) {
  // Real keys through the window layer's loop, with the main window and its key table behind
  // the dialog: Left and Right are its Frame Back and Forward, but not in this field.
  mainwnd::MainWindow main;
  ASSERT_TRUE(main.started);
  BITMAPINFOHEADER& format = main.app->GetSettings().sourceFormat;
  format.biWidth = 720;
  format.biHeight = 576;
  CStabilizationJob& job = main.app->GetJob();
  job.targetLeft = job.targetTop = 100;
  job.targetWidth = job.targetHeight = 100;
  Dlg dialog;
  ASSERT_TRUE(dialog.Create(Dlg::IDD));
  dialog.ShowWindow(SW_SHOW);
  CVideoWindowStatic& field = dialog.GetVideoField();
  // Keys go to the focused window, so the field must have focus before the presses.
  field.SetFocus();
  const struct {
    int key;
    bool shift;
    CRect rect;
  } cases[] = {
      {Qt::Key_Right, false, {101, 100, 201, 200}}, {Qt::Key_Right, true, {101, 100, 202, 200}},
      {Qt::Key_Down, false, {101, 101, 202, 201}},  {Qt::Key_Up, true, {101, 101, 202, 200}},
      {Qt::Key_Left, true, {101, 101, 201, 200}},   {Qt::Key_Left, false, {100, 101, 200, 200}},
      {Qt::Key_Up, false, {100, 100, 200, 199}},    {Qt::Key_A, false, {100, 100, 200, 199}},
  };
  for (const auto& c : cases) {
    mainwnd::Press(field, c.key, c.shift ? Qt::ShiftModifier : Qt::NoModifier,
                   c.key == Qt::Key_A ? QString("a") : QString());
    EXPECT_EQ(c.rect, field.GetTargetRect()) << c.key << " " << c.shift;
    const CRect r = field.GetTargetRect();
    // After every key the four edits must agree with the field's rectangle, given as left, top,
    // width, height.
    EXPECT_EQ(std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.Width()) + "," +
                  std::to_string(r.Height()),
              Text(dialog, Dlg::kLeft) + "," + Text(dialog, Dlg::kTop) + "," + Text(dialog, Dlg::kWidth) +
                  "," + Text(dialog, Dlg::kHeight));
  }
  dialog.DestroyWindow();
}

TEST(CTargetWindowDlg, DraggingTheWindowMovesItAndADoubleClickTakesTheWholeFrame) {
  // The move follows the offset from the press to the release point: (200,150) to (250,130) is
  // (+50,-20), so (100,100,300,200) becomes (150,80,350,180).
  Editor w(576, CRect(100, 100, 300, 200));
  ASSERT_TRUE(w.created);
  CVideoWindowStatic& field = w.dialog.GetVideoField();
  field.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 150));
  field.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(230, 140));
  field.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(250, 130));
  EXPECT_EQ(CRect(150, 80, 350, 180), field.GetTargetRect());
  EXPECT_EQ("150,80,200,100", w.Edits());
  // The bottom-right handle resizes; a drag past the frame is clipped.
  field.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(347, 177));
  field.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(947, 977));
  EXPECT_EQ(CRect(150, 80, 720, 576), field.GetTargetRect());
  field.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ("0,0,720,576", w.Edits());
}

TEST(CTargetWindowDlg, TheAspectButtonFitsTheWindowToTheFrame) {
  // 400 by 200 on a 720 by 576 frame fits to 250 by 200 about its centre, the same result as
  // FitAspect's too-wide case.
  Editor w(576, CRect(100, 100, 500, 300));
  ASSERT_TRUE(w.created);
  dlgtest::Press(w.dialog, Dlg::kAspectButton);
  EXPECT_EQ("175,100,250,200", w.Edits());
  EXPECT_FALSE(w.dialog.GetDlgItem(Dlg::kOptimalButton)->IsWindowEnabled());
  w.dialog.ShowWindow(SW_SHOW);
  EXPECT_FALSE(w.dialog.GetDlgItem(Dlg::kOptimalButton)->IsWindowVisible());
}

// Cancel must leave the job's width at the 648 it started with, even after typing 300.
TEST(CTargetWindowDlg, OkWritesTheWindowIntoTheJobCancelLeavesIt) {
  {
    Editor w;
    ASSERT_TRUE(w.created);
    Type(w.dialog, Dlg::kWidth, "300");
    dlgtest::Press(w.dialog, IDCANCEL);
    EXPECT_EQ(648, w.f.Job().targetWidth);
  }
  Editor w;
  ASSERT_TRUE(w.created);
  Type(w.dialog, Dlg::kWidth, "300");
  // With width 300 the window is (36,28,336,548). A top of 600 puts it wholly below the frame, so
  // it becomes the whole frame. The height of 200 is then applied to that, giving 0,0,720,200.
  Type(w.dialog, Dlg::kTop, "600");  // outside: the whole frame
  Type(w.dialog, Dlg::kHeight, "200");
  dlgtest::Press(w.dialog, IDOK);
  const CStabilizationJob& job = w.f.Job();
  EXPECT_EQ(0, job.targetLeft);
  EXPECT_EQ(0, job.targetTop);
  EXPECT_EQ(720, job.targetWidth);
  EXPECT_EQ(200, job.targetHeight);
}

TEST(CTargetWindowDlg, SnapshotForReview) {
  // A 288 row source, so the snapshot shows a half-height field with the window inside it.
  Editor w(288, CRect(20, 14, 336, 276));
  ASSERT_TRUE(w.created);
  EXPECT_TRUE(dlgtest::Snapshot(w.dialog, "app_target_window_dialog.png"));
}

}  // namespace
