// The kit's slider: range and position, the user's changes by mouse and keys, each told to
// the parent once (message 2024) and never without a change, and how it paints.

#include <gtest/gtest.h>

#include <string>

#include "CQXSliderCtrl.h"
#include "KitControlsTestSupport.h"
#include "KitTestLoop.h"
#include "SurfaceSnapshot.h"
#include "SystemMetrics.h"

using kittest::Pixel;
using kittest::PixelAt;

namespace {

/// A 200 x 30 slider (track 6..194, 188 wide) in a parent that counts message 2024.
struct SliderFixture : public testing::Test {
  SliderFixture() {
    parent.watched = {WM_SLIDER_CHANGED};
    EXPECT_TRUE(slider.Create(WS_VISIBLE, CRect(10, 10, 210, 40), &parent, 5001));
    slider.SetRange(10, 20);
  }
  ~SliderFixture() override { slider.DestroyWindow(); }
  kittest::RecordingParent parent;
  CQXSliderCtrl slider;
};

TEST_F(SliderFixture, SetPosClampsToTheRangeAndSendsNothing) {
  const struct {
    int set;
    int pos;
  } cases[] = {{25, 20}, {15, 15}, {10, 10}, {-3, 10}, {20, 20}, {2147483647, 20}, {-2147483647 - 1, 10}};
  for (const auto& c : cases) {
    slider.SetPos(c.set);
    EXPECT_EQ(c.pos, slider.GetPos()) << c.set;
  }
  EXPECT_EQ(0, parent.Count(WM_SLIDER_CHANGED));
}

TEST_F(SliderFixture, SetRangeKeepsThePositionWithinTheNewRange) {
  slider.SetPos(20);
  slider.SetRange(10, 15);
  EXPECT_EQ(15, slider.GetPos());
  slider.SetRange(0, 1);  // as a pane does when its last video closes
  EXPECT_EQ(1, slider.GetPos());
  slider.SetRange(0, 0);  // span 1
  EXPECT_EQ(1, slider.GetPos());
  slider.SetRange(-2147483647 - 1, 2147483647);
  slider.SetPos(2147483647);
  EXPECT_EQ(2147483647, slider.GetPos());
  slider.SetPos(-5);
  EXPECT_EQ(-5, slider.GetPos());
}

TEST_F(SliderFixture, KeysStepTheOffsetAndReportOnlyChanges) {
  const struct {
    int start;
    int key;
    int pos;
    int reports;
  } cases[] = {
      {15, Qt::Key_PageUp, 20, 1},   {12, Qt::Key_PageUp, 20, 1},  {20, Qt::Key_PageUp, 20, 0},
      {15, Qt::Key_PageDown, 10, 1}, {10, Qt::Key_PageDown, 10, 0}, {15, Qt::Key_Right, 16, 1},
      {15, Qt::Key_Up, 16, 1},       {20, Qt::Key_Right, 20, 0},   {15, Qt::Key_Left, 14, 1},
      {15, Qt::Key_Down, 14, 1},     {10, Qt::Key_Left, 10, 0},    {15, Qt::Key_Home, 10, 1},
      {10, Qt::Key_Home, 10, 0},     {15, Qt::Key_End, 20, 1},     {20, Qt::Key_End, 20, 0},
      {15, Qt::Key_A, 15, 0},
  };
  for (const auto& c : cases) {
    slider.SetPos(c.start);
    parent.received.clear();
    kittest::Key(slider, c.key);
    EXPECT_EQ(c.pos, slider.GetPos()) << c.start << " key " << c.key;
    EXPECT_EQ(c.reports, parent.Count(WM_SLIDER_CHANGED)) << c.start << " key " << c.key;
  }
}

TEST_F(SliderFixture, ClicksTakeThePositionUnderThePointWithinTheRange) {
  const struct {
    int x;
    int pos;
  } cases[] = {{1, 10}, {3, 10}, {94, 15}, {188, 20}, {196, 20}, {199, 20}};
  for (const auto& c : cases) {
    slider.SetPos(c.pos == 10 ? 20 : 10);
    parent.received.clear();
    kittest::Click(slider, c.x, 15);
    EXPECT_EQ(c.pos, slider.GetPos()) << c.x;
    EXPECT_EQ(1, parent.Count(WM_SLIDER_CHANGED)) << c.x;
    EXPECT_EQ(nullptr, CWnd::GetCapture()) << c.x;
  }
  // A click where the slider already stands changes nothing and says nothing.
  slider.SetPos(15);
  parent.received.clear();
  kittest::Click(slider, 94, 15);
  EXPECT_EQ(15, slider.GetPos());
  EXPECT_EQ(0, parent.Count(WM_SLIDER_CHANGED));
}

TEST_F(SliderFixture, DraggingReportsEachNewPositionOnce) {
  slider.SetPos(10);
  kittest::Mouse(slider, QEvent::MouseButtonPress, 2, 15, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(0, parent.Count(WM_SLIDER_CHANGED));  // pressed where it stands
  for (int x : {19, 20, 21, 40, 41, 300})
    kittest::Mouse(slider, QEvent::MouseMove, x, 15, Qt::NoButton, Qt::LeftButton);
  // 19 -> 11, 20 and 21 stay 11, 40 -> 12, 41 stays, 300 -> 20 (the capture keeps it ours).
  EXPECT_EQ(3, parent.Count(WM_SLIDER_CHANGED));
  EXPECT_EQ(20, slider.GetPos());
  kittest::Mouse(slider, QEvent::MouseButtonRelease, 300, 15, Qt::LeftButton, Qt::NoButton);
  // Moves without the button change nothing.
  kittest::Mouse(slider, QEvent::MouseMove, 50, 15);
  EXPECT_EQ(20, slider.GetPos());
  EXPECT_EQ(3, parent.Count(WM_SLIDER_CHANGED));
}

TEST_F(SliderFixture, ASliderTooNarrowForATrackTakesNoPositionFromClicks) {
  slider.MoveWindow(10, 10, 12, 30);  // track from 6 to 6
  slider.SetPos(15);
  parent.received.clear();
  kittest::Click(slider, 5, 15);
  kittest::Mouse(slider, QEvent::MouseMove, 8, 15, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(15, slider.GetPos());
  EXPECT_EQ(0, parent.Count(WM_SLIDER_CHANGED));
  slider.RedrawWindow();  // paints without dividing by the width
  EXPECT_EQ(6, slider.GetThumbX());
}

TEST_F(SliderFixture, TakesEveryKeyAndEveryPointOfItsWindow) {
  EXPECT_EQ(0x0004, slider.SendMessage(WM_GETDLGCODE, 0, 0));  // DLGC_WANTALLKEYS
  EXPECT_EQ(HTCLIENT, slider.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(0, 0)));
}

TEST_F(SliderFixture, PaintsTheFaceTrackAndThumb) {
  slider.SetPos(15);
  slider.RedrawWindow();
  const uint32_t face = Pixel(0x9CCE9C), thumb = Pixel(0x00AAF0);
  EXPECT_EQ(98, slider.GetThumbX());  // 188 * 5 / 10 + 4
  EXPECT_EQ(face, PixelAt(slider, 3, 3));
  EXPECT_EQ(Pixel(GetSysColor(COLOR_BTNSHADOW)), PixelAt(slider, 0, 0));
  EXPECT_EQ(thumb, PixelAt(slider, 97, 10));  // inside the top band
  EXPECT_EQ(Pixel(0x00EBFF), PixelAt(slider, 94, 8));  // the band's light corner
  EXPECT_EQ(0u, PixelAt(slider, 50, 15));  // the black track
  slider.EnableWindow(FALSE);
  slider.RedrawWindow();
  EXPECT_EQ(face, PixelAt(slider, 97, 10));  // no thumb while disabled
  EXPECT_EQ(face, PixelAt(slider, 50, 15));
}

TEST_F(SliderFixture, Snapshot) {
  slider.ShowValueBox(true);
  slider.SetPos(17);
  slider.RedrawWindow();
  const auto picture = slider.BackingSurface();
  EXPECT_TRUE(vtui::SaveSurfacePng(*picture, std::string(VT_SNAPSHOT_DIR) + "/kit_slider.png"));
  // The thumb where offset 7 of 10 puts it on the track left of the value box (148 * 7 / 10
  // + 4), and the offset written in the box.
  EXPECT_EQ(107, slider.GetThumbX());
  EXPECT_EQ(Pixel(0x00AAF0), PixelAt(slider, 106, 10));
  int ink = 0;
  for (int y = 1; y < picture->height - 1; ++y)
    for (int x = picture->width - 39; x < picture->width - 1; ++x) ink += kittest::IsInk(picture->Row(y)[x]) ? 1 : 0;
  EXPECT_GT(ink, 5) << "the offset in the value box";
}

}  // namespace
