// The kit's hover button: its visual states by mouse (enter, leave, press, release) and
// SetState, the image each state shows, the focus rectangle only while the button has the
// focus, the 3D frame, and a snapshot of its looks.

#include <gtest/gtest.h>

#include <string>

#include "CClientDC.h"
#include "CQXHoverButton.h"
#include "KitControlsTestSupport.h"
#include "SurfaceSnapshot.h"
#include "SystemMetrics.h"
#include "UiTestSupport.h"

using kittest::Pixel;
using kittest::PixelAt;

namespace {

// The solid 8 x 8 images of the test resources.
constexpr uint32_t kNormal = 0x2060C0, kPressed = 0xC02020, kHover = 0x20C040, kDisabled = 0x808080;

/// A 100 x 30 owner-drawn button with the four images in a parent that counts its commands.
struct HoverFixture : public testing::Test {
  HoverFixture() {
    parent.watched = {WM_COMMAND};
    EXPECT_TRUE(button.Create("Go", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 110, 40), &parent, 77));
    EXPECT_EQ(1, button.SetImages(430, 431, 432, 433));
  }
  ~HoverFixture() override { button.DestroyWindow(); }

  /// Draws the button as its parent's WM_DRAWITEM would, into its own pixels.
  void Draw(UINT state, UINT action = ODA_DRAWENTIRE) {
    CClientDC dc(&button);
    CRect client;
    button.GetClientRect(&client);
    DRAWITEMSTRUCT item{ODT_BUTTON, 77, 0, action, state, button.m_hWnd, &dc, client, 0};
    button.DrawItem(&item);
  }
  /// The image's middle: the image stands at x = 2, centred on the 30 pixels' height.
  uint32_t ImagePixel() const { return PixelAt(button, 5, 14); }

  kittest::RecordingParent parent;
  CQXHoverButton button;
};

TEST_F(HoverFixture, EachStateShowsItsImage) {
  const struct {
    int state;
    UINT itemState;
    uint32_t image;
  } cases[] = {
      {CQXHoverButton::kNormal, 0, kNormal},     {CQXHoverButton::kPressed, ODS_SELECTED, kPressed},
      {CQXHoverButton::kHover, 0, kHover},       {CQXHoverButton::kDisabled, ODS_DISABLED, kDisabled},
      {CQXHoverButton::kNormal, ODS_DISABLED, kDisabled},  // the item's state wins
      {CQXHoverButton::kHover, ODS_DISABLED, kDisabled},
  };
  for (const auto& c : cases) {
    button.SetState(c.state);
    Draw(c.itemState);
    EXPECT_EQ(c.image, ImagePixel()) << c.state << "/" << c.itemState;
  }
  button.SetState(CQXHoverButton::kDisabled);
  EXPECT_FALSE(button.IsWindowEnabled());
  button.SetState(7);  // anything else is normal
  EXPECT_EQ(CQXHoverButton::kNormal, button.GetVisualState());
  EXPECT_TRUE(button.IsWindowEnabled());
}

TEST_F(HoverFixture, MouseEntersLeavesPressesAndReleases) {
  button.RedrawWindow();  // drawn through the parent's WM_DRAWITEM
  EXPECT_EQ(kNormal, ImagePixel());
  kittest::Mouse(button, QEvent::MouseMove, 50, 15);
  EXPECT_EQ(CQXHoverButton::kHover, button.GetVisualState());
  EXPECT_TRUE(button.IsTracking());
  EXPECT_EQ(kHover, ImagePixel());
  kittest::Mouse(button, QEvent::MouseMove, 60, 15);
  EXPECT_EQ(CQXHoverButton::kHover, button.GetVisualState());
  // The mouse went away: the leave the button asked for brings it back.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(static_cast<QWidget*>(button.Widget()), &leave);
  ASSERT_TRUE(uitest::WaitUntil([&] { return button.GetVisualState() == CQXHoverButton::kNormal; }));
  EXPECT_FALSE(button.IsTracking());
  // A move seen outside while hovering (under the capture) also ends the hover.
  kittest::Mouse(button, QEvent::MouseMove, 50, 15);
  ASSERT_EQ(CQXHoverButton::kHover, button.GetVisualState());
  button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(150, 15));
  EXPECT_EQ(CQXHoverButton::kNormal, button.GetVisualState());
  EXPECT_FALSE(button.IsTracking());
  // Press and release.
  kittest::Mouse(button, QEvent::MouseButtonPress, 50, 15, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(CQXHoverButton::kPressed, button.GetVisualState());
  EXPECT_EQ(kPressed, ImagePixel());
  EXPECT_EQ(&button, CWnd::GetFocus());
  EXPECT_EQ(0, parent.Count(WM_COMMAND));
  kittest::Mouse(button, QEvent::MouseButtonRelease, 50, 15, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(CQXHoverButton::kNormal, button.GetVisualState());
  EXPECT_EQ(kNormal, ImagePixel());
  // The release clicked the button: BN_CLICKED of id 77 to the parent.
  ASSERT_EQ(1, parent.Count(WM_COMMAND));
  EXPECT_EQ(MAKEWPARAM(77, BN_CLICKED), parent.received[0].wParam);
}

TEST_F(HoverFixture, ADisabledButtonIgnoresTheMouse) {
  button.SetState(CQXHoverButton::kDisabled);
  for (UINT message : {WM_MOUSEMOVE, WM_LBUTTONDOWN}) {
    button.SendMessage(message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(50, 15));
    EXPECT_EQ(CQXHoverButton::kDisabled, button.GetVisualState()) << message;
    EXPECT_FALSE(button.IsTracking()) << message;
  }
  Draw(ODS_DISABLED);
  EXPECT_EQ(kDisabled, ImagePixel());
}

/// Whether any pixel of the row differs from the colour.
bool RowDiffers(const CWnd& wnd, int y, int from, int to, uint32_t colour) {
  for (int x = from; x < to; ++x)
    if (PixelAt(wnd, x, y) != colour) return true;
  return false;
}

TEST_F(HoverFixture, TheFocusRectangleShowsOnlyWhileTheButtonHasTheFocus) {
  const uint32_t face = Pixel(button.GetGuiSet().GetWindowBkColor());
  for (bool frame : {false, true}) {
    button.SetBackground(nullptr, frame);
    const int y = frame ? 2 : 0;  // the rectangle's top edge
    Draw(ODS_FOCUS, ODA_FOCUS);
    EXPECT_TRUE(RowDiffers(button, y, 20, 80, face)) << frame;
    // The focus went: the next draw (its focus state changed) shows no rectangle.
    Draw(0, ODA_FOCUS);
    EXPECT_FALSE(RowDiffers(button, y, 20, 80, face)) << frame;
    Draw(0, ODA_DRAWENTIRE);
    EXPECT_FALSE(RowDiffers(button, y, 20, 80, face)) << frame;
    // Disabled buttons show none even with the focus.
    Draw(ODS_FOCUS | ODS_DISABLED, ODA_FOCUS);
    EXPECT_FALSE(RowDiffers(button, y, 20, 80, face)) << frame;
  }
}

TEST_F(HoverFixture, TheFrameLooksRaisedAndSunkenWhilePressed) {
  const uint32_t white = 0xFFFFFF, shadow = Pixel(GetSysColor(COLOR_BTNSHADOW));
  button.SetBackground(nullptr, true);
  Draw(0);
  EXPECT_EQ(white, PixelAt(button, 50, 0));
  EXPECT_EQ(shadow, PixelAt(button, 50, 29));
  button.SetState(CQXHoverButton::kPressed);
  Draw(ODS_SELECTED);
  EXPECT_EQ(shadow, PixelAt(button, 50, 0));
  EXPECT_EQ(white, PixelAt(button, 50, 29));
}

TEST_F(HoverFixture, TheBackgroundIsTheLookSetsColourOrATiledImage) {
  Draw(0);
  EXPECT_EQ(Pixel(0xC9C0C0), PixelAt(button, 95, 1));
  CQXImage tile;
  ASSERT_EQ(1, tile.LoadBitmapResource(432));
  EXPECT_TRUE(button.SetBackground(&tile, false));
  Draw(0);
  EXPECT_EQ(kHover, PixelAt(button, 95, 1));
}

TEST_F(HoverFixture, Snapshots) {
  button.SetBackground(nullptr, true);
  const uint32_t white = 0xFFFFFF, shadow = Pixel(GetSysColor(COLOR_BTNSHADOW));
  // Each look with its image and its frame: raised, sunken while pressed.
  const struct {
    int state;
    UINT itemState;
    const char* name;
    uint32_t image;
    uint32_t frameTop;
  } looks[] = {{CQXHoverButton::kNormal, ODS_FOCUS, "normal_focus", kNormal, white},
               {CQXHoverButton::kHover, 0, "hover", kHover, white},
               {CQXHoverButton::kPressed, ODS_SELECTED | ODS_FOCUS, "pressed", kPressed, shadow},
               {CQXHoverButton::kDisabled, ODS_DISABLED, "disabled", kDisabled, white}};
  for (const auto& look : looks) {
    button.SetState(look.state);
    Draw(look.itemState);
    EXPECT_TRUE(vtui::SaveSurfacePng(*button.BackingSurface(),
                                     std::string(VT_SNAPSHOT_DIR) + "/kit_hover_button_" + look.name + ".png"));
    EXPECT_EQ(look.image, ImagePixel()) << look.name;
    EXPECT_EQ(look.frameTop, PixelAt(button, 50, 0)) << look.name;
  }
}

}  // namespace
