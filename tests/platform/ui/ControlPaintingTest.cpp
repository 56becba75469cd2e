// How the standard controls paint: owner-drawn buttons through their parent's WM_DRAWITEM (or
// their own DrawItem), statics in the colours their parent answers, the progress bar's fill,
// and a picture of every control kind for review.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <functional>
#include <QPixmap>

#include "CBitmapButton.h"
#include "CBrush.h"
#include "CButton.h"
#include "CDC.h"
#include "CGdiObject.h"
#include "CPaintDC.h"
#include "CProgressCtrl.h"
#include "CStatic.h"
#include "ControlFactory.h"
#include "ControlTestSupport.h"
#include "SystemMetrics.h"
#include "UiTestSupport.h"

namespace {

// Values read back by Pixel keep red in the top byte (0xRRGGBB), the reverse of a COLORREF from
// RGB(), which keeps red in the low byte; so kRed is what a fill with RGB(255, 0, 0) reads back
// as, and kBlue what RGB(0, 0, 255) reads back as.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;
// RGB() always leaves the top byte zero, so no colour it makes can equal this value; staticBrush
// uses it to mean the hollow brush.
constexpr COLORREF kNoColour = 0xFFFFFFFF;

// Reads the window's own backing surface, with x and y in its client coordinates, and drops the
// top byte so the result compares with the 0xRRGGBB constants above.
uint32_t Pixel(CWnd* window, int x, int y) {
  const auto surface = window->BackingSurface();
  return surface->Row(y)[x] & 0xFFFFFF;
}

/// A parent that paints itself red, draws its owner-drawn buttons and colours its statics.
class PaintingParent : public ctltest::ParentWnd {
public:
  // Every WM_DRAWITEM this parent handled, copied in arrival order; the tests read back() for the
  // latest one.
  std::vector<DRAWITEMSTRUCT> draws;
  // When false, WM_DRAWITEM goes to CWnd's default, and the self-drawn button test shows the
  // button's own DrawItem then runs.
  bool drawItems = true;
  /// The static's answer: null for the hollow brush.
  COLORREF staticBrush = kNoColour;
  // Created on the first CTLCOLOR_STATIC with a solid colour and kept for the parent's life, so
  // the handle OnCtlColor returns stays valid; a later change to staticBrush does not recreate it.
  CBrush solid;

protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnEraseBkgnd(CDC* dc) {
    // Filling the whole client red means any pixel a control leaves unpainted, such as under a
    // hollow static, reads back as kRed.
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, RGB(255, 0, 0));
    return TRUE;
  }
  void OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
    if (!drawItems) return CWnd::OnDrawItem(id, item);
    // Copied, because the struct the pointer refers to is only used for the length of this
    // message.
    draws.push_back(*item);
    // Each state its colour, so the pixels show which state was drawn.
    const COLORREF colour = (item->itemState & ODS_DISABLED)   ? RGB(128, 128, 128)
                            : (item->itemState & ODS_SELECTED) ? RGB(0, 0, 255)
                                                               : RGB(0, 255, 0);
    // hDC paints on the button itself and rcItem is in the button's client coordinates, so this
    // fill is what Pixel(&button, ...) reads.
    CDC::FromHandle(item->hDC)->FillSolidRect(&item->rcItem, colour);
  }
  HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
    // Only statics are coloured here; edits, list boxes and the rest keep the default answer.
    if (kind != CTLCOLOR_STATIC) return CWnd::OnCtlColor(dc, window, kind);
    dc->SetTextColor(RGB(0, 0, 255));
    // Hollow: a transparent background mode and the stock NULL_BRUSH leave the parent's red behind
    // and between the glyphs.
    if (staticBrush == kNoColour) {
      dc->SetBkMode(TRANSPARENT);
      return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    // Only the first solid colour takes effect, since the brush is created once.
    if (!solid.GetSafeHandle()) solid.CreateSolidBrush(staticBrush);
    dc->SetBkColor(staticBrush);
    return static_cast<HBRUSH>(solid.GetSafeHandle());
  }
};

BEGIN_MESSAGE_MAP(PaintingParent, ctltest::ParentWnd)
ON_WM_ERASEBKGND()
ON_WM_DRAWITEM()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

class Painting : public ::testing::Test {
protected:
  // The parent is shown and painted before any control exists, so its red background is already on
  // the surface the controls are drawn over.
  void SetUp() override {
    ASSERT_TRUE(parent.Make());
    parent.UpdateWindow();
  }
  PaintingParent parent;
};

TEST_F(Painting, AnOwnerDrawnButtonIsDrawnByItsParentInItsStates) {
  CButton button;
  // The rectangle 10,10 to 60,40 gives a 50 by 30 client, which is the rcItem checked below, with
  // (25, 15) near its centre.
  ASSERT_TRUE(button.Create("", WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 60, 40), &parent, 90));
  button.UpdateWindow();
  ASSERT_FALSE(parent.draws.empty());
  const DRAWITEMSTRUCT first = parent.draws.back();
  EXPECT_EQ(ODT_BUTTON, first.CtlType);
  EXPECT_EQ(90u, first.CtlID);
  EXPECT_EQ(static_cast<UINT>(ODA_DRAWENTIRE), first.itemAction);
  // Zero state: enabled, not selected and not focused on the first draw.
  EXPECT_EQ(0u, first.itemState);
  EXPECT_EQ(button.m_hWnd, first.hwndItem);
  EXPECT_EQ(CRect(0, 0, 50, 30), CRect(first.rcItem));
  EXPECT_EQ(kGreen, Pixel(&button, 25, 15)) << "hDC draws on the button's own pixels";

  // Each step is an action and the itemAction, itemState and centre pixel of the draw it must
  // cause; the disabled grey 0x808080 reads the same in either byte order.
  const struct {
    const char* what;
    std::function<void()> act;
    UINT action;
    UINT state;
    uint32_t pixel;
  } steps[] = {
      {"pushed", [&] { button.SetState(TRUE); }, ODA_SELECT, ODS_SELECTED, kBlue},
      {"released", [&] { button.SetState(FALSE); }, ODA_SELECT, 0, kGreen},
      {"disabled", [&] { button.EnableWindow(FALSE); }, ODA_DRAWENTIRE, ODS_DISABLED, 0x808080},
      {"enabled", [&] { button.EnableWindow(TRUE); }, ODA_DRAWENTIRE, 0, kGreen},
      {"mouse down", [&] { button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)); }, ODA_SELECT,
       ODS_SELECTED, kBlue},
  };
  for (const auto& s : steps) {
    const size_t before = parent.draws.size();
    s.act();
    // Each action must cause at least one new draw; only the latest is checked.
    ASSERT_GT(parent.draws.size(), before) << s.what;
    const DRAWITEMSTRUCT& d = parent.draws.back();
    EXPECT_EQ(s.action, d.itemAction) << s.what;
    // The focus bit is masked out, so these checks see only the selected and disabled bits.
    EXPECT_EQ(s.state, d.itemState & ~static_cast<UINT>(ODS_FOCUS)) << s.what;
    EXPECT_EQ(s.pixel, Pixel(&button, 25, 15)) << s.what;
  }
  // Let go over the button: the click goes to the parent once.
  button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  // The mouse-down step left the button pressed, so this release inside it makes the one click.
  EXPECT_EQ(1, parent.Count(BN_CLICKED));
  EXPECT_EQ(0u, parent.draws.back().itemState & ODS_SELECTED);
  // Pressed and let go outside: no click.
  button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  // Dragging out while held must already draw the button unpressed, before the release.
  button.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 5));
  EXPECT_EQ(0u, parent.draws.back().itemState & ODS_SELECTED);
  button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 5));
  EXPECT_EQ(1, parent.Count(BN_CLICKED));
  // Draws from here on are the ones the focus change may cause; the lambda below scans only these.
  const size_t before = parent.draws.size();
  button.SetFocus();
  auto focusDrawn = [&] {
    for (size_t i = before; i < parent.draws.size(); ++i)
      if (parent.draws[i].itemAction == ODA_FOCUS && (parent.draws[i].itemState & ODS_FOCUS)) return true;
    return false;
  };
  // Polled through uitest::WaitUntil rather than checked once, so the focus draw does not have to
  // arrive inside SetFocus.
  EXPECT_TRUE(uitest::WaitUntil(focusDrawn));
}

/// A button that draws itself when its parent leaves WM_DRAWITEM.
class SelfDrawnButton : public CButton {
public:
  // Counts DrawItem calls, so the test can tell this path ran exactly once.
  int drawn = 0;
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    ++drawn;
    CDC::FromHandle(item->hDC)->FillSolidRect(&item->rcItem, RGB(0, 0, 255));
  }
};

TEST_F(Painting, AButtonDrawsItselfWhenItsParentLeavesWmDrawItem) {
  parent.drawItems = false;
  SelfDrawnButton button;
  ASSERT_TRUE(button.Create("", WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 60, 40), &parent, 91));
  button.UpdateWindow();
  // One UpdateWindow after creation draws exactly once.
  EXPECT_EQ(1, button.drawn);
  EXPECT_EQ(kBlue, Pixel(&button, 25, 15));
}

TEST_F(Painting, ABitmapButtonShowsTheBitmapOfItsState) {
  parent.drawItems = false;
  CBitmapButton button;
  // Four 32-bit pixels each for the 2 by 2 bitmaps, in the same red-high order Pixel reads: all
  // green for the normal image and all red for the pushed one.
  const uint32_t up[4] = {0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00};
  const uint32_t down[4] = {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000};
  ASSERT_TRUE(button.m_bitmap.CreateBitmap(2, 2, 1, 32, up));
  ASSERT_TRUE(button.m_bitmapSel.CreateBitmap(2, 2, 1, 32, down));
  ASSERT_TRUE(button.Create("", WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 30, 30), &parent, 92));
  // SizeToContent shrinks the 20 by 20 button to the 2 by 2 of its bitmap, as the next check
  // expects.
  button.SizeToContent();
  CRect size;
  button.GetClientRect(&size);
  EXPECT_EQ(CRect(0, 0, 2, 2), size);
  button.UpdateWindow();
  EXPECT_EQ(kGreen, Pixel(&button, 1, 1));
  // A pushed state switches to m_bitmapSel, so the same pixel turns red.
  button.SetState(TRUE);
  EXPECT_EQ(kRed, Pixel(&button, 1, 1));
}

TEST_F(Painting, AStaticOnTheHollowBrushShowsItsParentBehindItsText) {
  CStatic label;
  // 100 by 30 of client; "IIII" is narrow, so most of the label is background.
  ASSERT_TRUE(label.Create("IIII", WS_VISIBLE | SS_LEFT, CRect(20, 20, 120, 50), &parent));
  parent.UpdateWindow();
  label.UpdateWindow();
  // The bottom-right pixel lies past the text, where only the hollow brush could leave the
  // parent's red.
  EXPECT_EQ(kRed, Pixel(&label, 99, 29)) << "the parent's red shows through";
  EXPECT_EQ(kRed, Pixel(&label, 60, 25));
  // Glyphs are smoothed: the text's pixels blend the text colour into the background.
  int text = 0, other = 0;
  // With red background and blue text, every blend has zero green; pixels with more blue than red
  // count as text, and any green at all means something else was painted.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x) {
      const uint32_t p = Pixel(&label, x, y);
      const uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      if (g != 0) ++other;
      else if (b > r) ++text;
    }
  EXPECT_GT(text, 10) << "the text in the parent's colour";
  EXPECT_EQ(0, other) << "nothing but the parent's background, the text and their blend";
}

TEST_F(Painting, AStaticOnASolidBrushFillsWithIt) {
  // A solid answer: the parent creates its brush in this colour on the static's first paint.
  parent.staticBrush = RGB(0, 255, 0);
  CStatic label;
  ASSERT_TRUE(label.Create("Width:", WS_VISIBLE | SS_RIGHT, CRect(20, 20, 120, 50), &parent));
  label.UpdateWindow();
  // The top-left corner, which a right-aligned "Width:" leaves as background in the brush's
  // colour.
  EXPECT_EQ(kGreen, Pixel(&label, 0, 0));
  EXPECT_EQ(kGreen, Pixel(&label, 99, 29));
  // Right-aligned: the left part stays background.
  for (int x = 0; x < 40; ++x) EXPECT_EQ(kGreen, Pixel(&label, x, 5)) << x;
}

TEST_F(Painting, AProgressBarFillsItsShareOfTheWidth) {
  CProgressCtrl progress;
  // 102 pixels wide with a one-pixel frame on each side leaves the 100 inner pixels the fill is
  // measured in.
  ASSERT_TRUE(progress.Create(WS_VISIBLE, CRect(10, 10, 112, 30), &parent, 93));
  progress.SendMessage(PBM_SETBARCOLOR, 0, RGB(0, 0, 255));
  // Position 50 of 0 to 200 is a quarter, so 25 of the 100 inner pixels.
  progress.SetRange32(0, 200);
  progress.SetPos(50);
  progress.UpdateWindow();
  // Inside the one-pixel frame, 100 pixels wide: a quarter is filled.
  EXPECT_EQ(kBlue, Pixel(&progress, 1, 10));
  EXPECT_EQ(kBlue, Pixel(&progress, 25, 10));
  EXPECT_NE(kBlue, Pixel(&progress, 26, 10));
  // The unfilled part is the system's 3D face colour; the pixel is rearranged into COLORREF order
  // to compare with GetSysColor.
  EXPECT_EQ(GetSysColor(COLOR_3DFACE), [&] {
    const uint32_t p = Pixel(&progress, 80, 10);
    return static_cast<COLORREF>(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
  }());
}

// Builds a template item whose x, y, cx and cy are used directly as pixels below; WS_VISIBLE is
// always added to the style.
vt::DialogControlTemplate Item(const char* text, WORD id, const char* className, DWORD style, short x, short y,
                               short cx, short cy) {
  vt::DialogControlTemplate item;
  item.text = text;
  item.id = id;
  item.className = className;
  item.style = WS_VISIBLE | style;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  return item;
}

TEST(ControlSnapshot, EveryControlKindForReview) {
  ctltest::ParentWnd dialog;
  ASSERT_TRUE(dialog.Make(420, 260));
  // Pixel positions inside the 420 by 260 dialog; the spin box sits right of its edit, which it is
  // made buddy to below.
  const vt::DialogControlTemplate items[] = {
      Item("Target Window", 1, "Button", BS_GROUPBOX, 8, 6, 196, 110),
      Item("Use Entire Frame", 1057, "Button", BS_AUTOCHECKBOX, 16, 24, 150, 20),
      Item("Normal", 1030, "Button", BS_AUTORADIOBUTTON | WS_GROUP, 16, 46, 80, 20),
      Item("Strong", 1031, "Button", BS_AUTORADIOBUTTON, 100, 46, 80, 20),
      Item("Begin X:", 0xFFFF, "Static", SS_RIGHT, 16, 74, 60, 16),
      Item("0", 1049, "Edit", WS_BORDER, 80, 70, 80, 24),
      Item("", 1051, "msctls_updown32", UDS_SETBUDDYINT, 160, 70, 16, 24),
      Item("", 1080, "ComboBox", CBS_DROPDOWNLIST, 216, 10, 190, 120),
      Item("", 1081, "ListBox", LBS_NOTIFY | WS_BORDER, 216, 44, 190, 72),
      Item("", 1082, "msctls_trackbar32", 0, 8, 124, 196, 30),
      Item("", 1083, "msctls_progress32", 0, 216, 128, 190, 18),
      Item("", 1084, "SysTabControl32", 0, 8, 160, 196, 90),
      Item("&OK", 1, "Button", BS_DEFPUSHBUTTON, 216, 190, 90, 26),
      Item("&Cancel", 2, "Button", BS_PUSHBUTTON, 316, 190, 90, 26),
      Item("", 3, "Button", BS_OWNERDRAW, 216, 224, 190, 26),
  };
  // Each rectangle is the item's own x, y, cx and cy turned into left, top, right and bottom.
  for (const auto& item : items)
    ASSERT_NE(nullptr, vtui::CreateControlWindow(item, RECT{item.x, item.y, item.x + item.cx, item.y + item.cy}, &dialog))
        << item.className;
  // States are set so that each control shows something of its own in the picture: a checked box
  // and radio, selections, positions and tabs.
  dialog.GetDlgItem(1057)->SendMessage(BM_SETCHECK, BST_CHECKED);
  dialog.GetDlgItem(1030)->SendMessage(BM_SETCHECK, BST_CHECKED);
  for (const char* name : {"MPEG-4 part 2", "Motion JPEG", "FFV1"}) {
    dialog.GetDlgItem(1080)->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    dialog.GetDlgItem(1081)->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  dialog.GetDlgItem(1080)->SendMessage(CB_SETCURSEL, 1);
  dialog.GetDlgItem(1081)->SendMessage(LB_SETCURSEL, 2);
  dialog.GetDlgItem(1051)->SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(dialog.GetDlgItem(1049)->m_hWnd));
  dialog.GetDlgItem(1051)->SendMessage(UDM_SETPOS32, 0, 12);
  dialog.GetDlgItem(1082)->SendMessage(TBM_SETPOS, TRUE, 60);
  dialog.GetDlgItem(1083)->SendMessage(PBM_SETPOS, 40);
  for (const char* tab : {"General", "Output"}) {
    TCITEM t{};
    t.mask = TCIF_TEXT;
    t.pszText = const_cast<LPSTR>(tab);
    // Index 9 is past the end; the tab control test shows such an index appends.
    dialog.GetDlgItem(1084)->SendMessage(TCM_INSERTITEM, 9, reinterpret_cast<LPARAM>(&t));
  }
  // Redraws the dialog and all its children at once, and processEvents lets the toolkit finish
  // before the grab.
  dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  QApplication::processEvents();
  // The grab of the whole top-level window goes to the review picture; the check below uses a grab
  // of the client only.
  const QPixmap picture = dialog.Widget()->window()->grab();
  ASSERT_FALSE(picture.isNull());
  QDir().mkpath(VT_SNAPSHOT_DIR);
  EXPECT_TRUE(picture.save(QString(VT_SNAPSHOT_DIR) + "/controls_every_kind.png"));
  // Every control drew something of its own over the dialog's pixels; the owner-drawn button
  // is the parent's to draw, and this parent draws nothing.
  const QImage client = dialog.Widget()->grab().toImage();
  const auto own = dialog.BackingSurface();
  for (const auto& item : items) {
    // The owner-drawn button is skipped, since only its parent would draw it.
    if (item.className == "Button" && (item.style & BS_TYPEMASK) == BS_OWNERDRAW) continue;
    CWnd* control = dialog.GetDlgItem(static_cast<int>(item.id));
    ASSERT_NE(nullptr, control) << item.className;
    CRect rect;
    // The window rectangle is turned into dialog client coordinates to index both images.
    control->GetWindowRect(&rect);
    dialog.ScreenToClient(&rect);
    bool drew = false;
    // The scan stops at the first differing pixel.
    for (int y = rect.top; y < rect.bottom && !drew; ++y)
      for (int x = rect.left; x < rect.right && !drew; ++x)
        drew = (client.pixel(x, y) & 0xFFFFFF) != (own->Row(y)[x] & 0xFFFFFF);
    EXPECT_TRUE(drew) << item.className << " " << item.id;
  }
}

}  // namespace
