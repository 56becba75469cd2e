// The timeline pane: its track's clean-up after an edit, zooming, the pixels of its ruler and
// ranges, drawing and dragging ranges with the mouse, and its context menu's commands.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

#include <cstdlib>
#include <string>
#include <vector>

#include "CImgStabApp.h"
#include "CMediaFrameBaseWnd.h"
#include "CMenu.h"
#include "CWinApp.h"
#include "Cursors.h"
#include "CTimeLineFrameWnd.h"
#include "CTimeLineScrollView.h"
#include "KitControlsTestSupport.h"
#include "KitTestLoop.h"
#include "RectPrinting.h"
#include "SurfaceSnapshot.h"

namespace {

std::string Describe(const CTimeLineTrackItemArray& items) {
  std::string text;
  for (int i = 0; i < items.GetSize(); ++i)
    text += "[" + std::to_string(items[i].left) + "," + std::to_string(items[i].right) + "]";
  return text;
}

/// The pane with its view in a parent window.
struct TimeLine {
  TimeLine() {
    EXPECT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW, 0, 0, 700, 200, nullptr, nullptr));
    parent.ShowWindow(SW_SHOW);
    pane = new CTimeLineFrameWnd;
    EXPECT_TRUE(pane->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 600, 128), &parent, 1));
    view = pane->GetView();
  }
  ~TimeLine() { parent.DestroyWindow(); }
  CTimeLineTrack& Track() { return view->GetTrack(); }
  void Command(UINT id) { pane->SendMessage(WM_COMMAND, id, 0); }
  /// A client point of the view as the mouse messages carry it.
  static LPARAM At(int x, int y) { return MAKELPARAM(x, y); }
  CImgStabApp app;
  CWnd parent;
  CTimeLineFrameWnd* pane = nullptr;
  CTimeLineScrollView* view = nullptr;
};

TEST(CTimeLineTrack, CleanUpCutsOverlapsRemovesEmptiesSortsAndJoins) {
  const struct {
    std::vector<CRect> items;
    std::string expected;
  } cases[] = {
      {{}, ""},
      {{CRect(10, 16, 50, 78)}, "[10,50]"},
      // The overlap comes off the item listed first when it covers a whole side of it; the two
      // then touch and are joined.
      {{CRect(0, 16, 100, 78), CRect(50, 16, 200, 78)}, "[0,200]"},
      {{CRect(50, 16, 200, 78), CRect(0, 16, 100, 78)}, "[0,200]"},
      {{CRect(0, 16, 100, 78), CRect(50, 16, 200, 78), CRect(300, 16, 350, 78)}, "[0,200][300,350]"},
      // An item inside another cannot be cut from it: it goes itself.
      {{CRect(0, 16, 300, 78), CRect(50, 16, 200, 78)}, "[0,300]"},
      {{CRect(50, 16, 200, 78), CRect(0, 16, 300, 78)}, "[0,300]"},
      // Sorted by their left edge.
      {{CRect(300, 16, 400, 78), CRect(10, 16, 20, 78), CRect(100, 16, 200, 78)}, "[10,20][100,200][300,400]"},
      // Three that touch end to end become one.
      {{CRect(200, 16, 300, 78), CRect(0, 16, 100, 78), CRect(100, 16, 200, 78)}, "[0,300]"},
      // Empty ones go.
      {{CRect(40, 16, 40, 78), CRect(60, 16, 90, 78)}, "[60,90]"},
      // Of two identical items the first is covered by the second and goes; the second, cut
      // after it, no longer overlaps anything.
      {{CRect(10, 16, 50, 78), CRect(10, 16, 50, 78)}, "[10,50]"},
  };
  for (const auto& c : cases) {
    CTimeLineTrack track;
    for (const CRect& r : c.items) track.AddItem(r);
    track.CleanUpItems();
    EXPECT_EQ(c.expected, Describe(track.GetItems())) << Describe([&] {
      CTimeLineTrack t;
      for (const CRect& r : c.items) t.AddItem(r);
      return t.GetItems();
    }());
  }
}

TEST(CTimeLineTrackItem, CursorSizesNearAnEdgeAndGrabsElsewhere) {
  const CTimeLineTrackItem item(CRect(100, 16, 200, 78));
  const HCURSOR sizing = LoadCursor(nullptr, IDC_SIZEWE), hand = LoadCursor(nullptr, IDC_HAND);
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  const struct {
    UINT hitTest;
    int x, y;
    HCURSOR cursor;  // null: not taken
  } cases[] = {
      {HTCLIENT, 100, 40, sizing}, {HTCLIENT, 105, 40, sizing}, {HTCLIENT, 106, 40, hand},
      {HTCLIENT, 150, 16, hand},   {HTCLIENT, 194, 40, hand},   {HTCLIENT, 195, 40, sizing},
      {HTCLIENT, 199, 77, sizing}, {HTCLIENT, 200, 40, nullptr}, {HTCLIENT, 99, 40, nullptr},
      {HTCLIENT, 150, 78, nullptr}, {HTCAPTION, 150, 40, nullptr},
  };
  for (const auto& c : cases) {
    SetCursor(arrow);
    EXPECT_EQ(c.cursor != nullptr, item.SetCursor(nullptr, c.hitTest, c.x, c.y) != FALSE) << c.x;
    EXPECT_EQ(c.cursor != nullptr ? c.cursor : arrow, GetCursor()) << c.x;
  }
}

TEST(CTimeLineFrameWnd, ZoomDoublesTheTrackAndItsItemsUpTo32768) {
  TimeLine w;
  ASSERT_NE(nullptr, w.view);
  EXPECT_EQ(CSize(800, 64), w.view->GetTotalSize());
  EXPECT_EQ(800, w.Track().GetWidth());
  w.Track().AddItem(CRect(3, 16, 41, 78));
  const struct {
    UINT command;
    int width, factor, left, right;
  } steps[] = {
      {101, 1600, 2, 6, 82},       {101, 3200, 4, 12, 164},    {101, 6400, 8, 24, 328},
      {101, 12800, 16, 48, 656},   {101, 25600, 32, 96, 1312},
      {101, 25600, 32, 96, 1312},  // 51200 would pass 32768: nothing happens
      {102, 12800, 16, 48, 656},   {102, 6400, 8, 24, 328},    {102, 3200, 4, 12, 164},
      {102, 1600, 2, 6, 82},       {102, 800, 1, 3, 41},
      {102, 800, 1, 3, 41},  // not below 1
  };
  for (const auto& s : steps) {
    w.Command(s.command);
    EXPECT_EQ(CSize(s.width, 64), w.view->GetTotalSize()) << s.width;
    EXPECT_EQ(s.width, w.Track().GetWidth());
    EXPECT_EQ(64, w.Track().GetHeight());
    EXPECT_EQ(s.factor, w.view->GetZoomFactor());
    EXPECT_EQ(s.left, w.Track().GetItems()[0].left);
    EXPECT_EQ(s.right, w.Track().GetItems()[0].right);
  }
}

TEST(CTimeLineFrameWnd, ZoomingOutHalvesOddEdgesDownward) {
  TimeLine w;
  w.Command(101);
  w.Track().AddItem(CRect(7, 16, 33, 78));
  w.Command(102);
  EXPECT_EQ("[3,16]", Describe(w.Track().GetItems()));
}

TEST(CTimeLineFrameWnd, ViewAndButtonsShareTheContentArea) {
  TimeLine w;
  const CRect content = w.pane->GetContentRect();
  auto placed = [&](CWnd* child) {
    CRect r;
    child->GetWindowRect(&r);
    w.pane->ScreenToClient(&r);
    return r;
  };
  EXPECT_EQ(CRect(content.left + 32, content.top, content.right, content.bottom), placed(w.view));
  EXPECT_EQ(CRect(content.left, content.top, content.left + 32, content.top + 32), placed(&w.pane->GetZoomInButton()));
  EXPECT_EQ(CRect(content.left, content.top + 32, content.left + 32, content.top + 64),
            placed(&w.pane->GetZoomOutButton()));
  EXPECT_EQ("+", w.pane->GetZoomInButton().GetWindowText());
  EXPECT_EQ("-", w.pane->GetZoomOutButton().GetWindowText());
  EXPECT_EQ("TimeLineScrollView", w.view->GetWindowText());
  // The buttons are the zoom commands.
  w.pane->SendMessage(WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), reinterpret_cast<LPARAM>(w.pane->GetZoomInButton().m_hWnd));
  EXPECT_EQ(2, w.view->GetZoomFactor());
  w.pane->SendMessage(WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), reinterpret_cast<LPARAM>(w.pane->GetZoomOutButton().m_hWnd));
  EXPECT_EQ(1, w.view->GetZoomFactor());
}

TEST(CTimeLineFrameWnd, ContextMenuHoldsTheZoomCommands) {
  CImgStabApp app;
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(178));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(nullptr, popup);
  ASSERT_EQ(2, popup->GetMenuItemCount());
  EXPECT_EQ(101u, popup->GetMenuItemID(0));
  EXPECT_EQ(102u, popup->GetMenuItemID(1));
  std::string text;
  popup->GetMenuString(0, text, MF_BYPOSITION);
  EXPECT_EQ("Zoom In", text);
  popup->GetMenuString(1, text, MF_BYPOSITION);
  EXPECT_EQ("ZoomOut", text);
}

/// A main window that hands commands to its timeline pane first, as the program's does.
class RoutingMain : public CMediaFrameBaseWnd {
 public:
  CWnd* pane = nullptr;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override {
    if (pane && pane->OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
    return CMediaFrameBaseWnd::OnCmdMsg(id, code, extra, handlerInfo);
  }
};

TEST(CTimeLineFrameWnd, TheContextMenuShownByTheMainWindowZooms) {
  CWinApp winApp("timeline");
  CImgStabApp app;
  auto* main = new RoutingMain;
  ASSERT_TRUE(main->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 700, 300)));
  main->ShowWindow(SW_SHOW);
  winApp.m_pMainWnd = main;
  auto* pane = new CTimeLineFrameWnd;
  ASSERT_TRUE(pane->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 128), main, 1));
  main->pane = pane;
  for (int item : {0, 1}) {
    int actions = 0;
    QTimer::singleShot(0, [&] {
      auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(nullptr, popup);
      actions = static_cast<int>(popup->actions().size());
      popup->actions().at(item)->trigger();
      popup->close();
    });
    pane->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(pane->m_hWnd), MAKELPARAM(50, 50));
    kittest::DeliverPosted();
    EXPECT_EQ(2, actions);
    // "Zoom In" doubles, "ZoomOut" halves again.
    EXPECT_EQ(item == 0 ? 2 : 1, pane->GetView()->GetZoomFactor()) << item;
  }
  winApp.m_pMainWnd = nullptr;
  main->DestroyWindow();
}

TEST(CTimeLineTrack, PaintingRulerAndItemsToThePixel) {
  TimeLine w;
  w.Track().AddItem(CRect(20, 16, 120, 78));
  // Too narrow for grab bars wholly inside: none drawn.
  w.Track().AddItem(CRect(200, 16, 204, 78));
  w.view->Invalidate();
  w.view->UpdateWindow();
  const vtui::Surface& s = *w.view->BackingSurface();
  auto px = [&](int x, int y) { return s.Row(y)[x]; };
  const uint32_t black = kittest::Pixel(0x000000), fill = kittest::Pixel(0x0096FF);
  const uint32_t light = kittest::Pixel(0x00FFFF), shadow = kittest::Pixel(0x005FB9);
  // Ruler ticks every 10 pixels, rows 0 to 9.
  for (int x = 10; x < 200; x += 10) {
    EXPECT_EQ(black, px(x, 0)) << x;
    EXPECT_EQ(black, px(x, 9)) << x;
    EXPECT_NE(black, px(x, 10)) << x;
    EXPECT_NE(black, px(x + 5, 5)) << x;
  }
  // Outline black, one pixel in the raised frame, then the fill.
  EXPECT_EQ(black, px(20, 16));
  EXPECT_EQ(black, px(119, 77));
  EXPECT_EQ(black, px(60, 16));
  EXPECT_EQ(light, px(21, 17));
  EXPECT_EQ(light, px(60, 17));
  EXPECT_EQ(shadow, px(118, 76));
  EXPECT_EQ(shadow, px(60, 76));
  EXPECT_EQ(fill, px(60, 40));
  // Grab bars: 2 pixels wide, 4 further in.
  EXPECT_EQ(fill, px(24, 40));
  EXPECT_EQ(light, px(25, 40));
  EXPECT_EQ(shadow, px(26, 40));
  EXPECT_EQ(fill, px(27, 40));
  EXPECT_EQ(fill, px(112, 40));
  EXPECT_EQ(light, px(113, 40));
  EXPECT_EQ(shadow, px(114, 40));
  EXPECT_EQ(fill, px(115, 40));
  // The narrow item: its outline and raised frame, no bars beside it.
  EXPECT_EQ(black, px(200, 40));
  EXPECT_EQ(light, px(201, 40));
  EXPECT_EQ(shadow, px(202, 40));
  EXPECT_EQ(black, px(203, 40));
  for (int x : {197, 198, 205, 206}) {
    EXPECT_NE(light, px(x, 40)) << x;
    EXPECT_NE(shadow, px(x, 40)) << x;
  }
  // Background: the window colour at the top and the bottom (the gradient's bands may round
  // a step off), white in the middle.
  auto near = [](uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 4) return false;
    return true;
  };
  const int h = s.height;
  EXPECT_TRUE(near(kittest::Pixel(0xB4A0A0), px(405, 0))) << std::hex << px(405, 0);
  EXPECT_TRUE(near(kittest::Pixel(0xFFFFFF), px(405, h / 2 - 1))) << std::hex << px(405, h / 2 - 1);
  EXPECT_TRUE(near(kittest::Pixel(0xFFFFFF), px(405, h / 2))) << std::hex << px(405, h / 2);
  EXPECT_TRUE(near(kittest::Pixel(0xB4A0A0), px(405, 2 * (h / 2) - 1))) << std::hex << px(405, 2 * (h / 2) - 1);
  // A range being drawn: red from its start to the mouse, 16 to 64 below the top.
  w.view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, TimeLine::At(350, 30));
  w.view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, TimeLine::At(300, 30));
  w.view->UpdateWindow();
  const vtui::Surface& drawing = *w.view->BackingSurface();
  const uint32_t red = kittest::Pixel(0x0000FF);
  EXPECT_EQ(red, drawing.Row(16)[300]);
  EXPECT_EQ(red, drawing.Row(63)[349]);
  EXPECT_NE(red, drawing.Row(15)[320]);
  EXPECT_NE(red, drawing.Row(64)[320]);
  EXPECT_NE(red, drawing.Row(40)[350]);
  EXPECT_NE(red, drawing.Row(40)[299]);
  w.view->SendMessage(WM_LBUTTONUP, 0, TimeLine::At(300, 30));
}

TEST(CTimeLineScrollView, AnOddHeightPaintsItsLastRowToo) {
  TimeLine w;
  w.view->MoveWindow(0, 0, 300, 45);
  w.view->Invalidate();
  w.view->UpdateWindow();
  const vtui::Surface& s = *w.view->BackingSurface();
  ASSERT_EQ(45, s.height);
  EXPECT_EQ(kittest::Pixel(0xB4A0A0), s.Row(44)[250]);
}

TEST(CTimeLineScrollView, DrawingARangeRightToLeftGivesANormalisedItem) {
  TimeLine w;
  w.view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, TimeLine::At(300, 30));
  EXPECT_EQ(w.view, CWnd::GetCapture());
  w.view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, TimeLine::At(150, 30));
  EXPECT_EQ(CPoint(150, 30), w.view->GetDragPoint());
  w.view->SendMessage(WM_LBUTTONUP, 0, TimeLine::At(150, 30));
  EXPECT_EQ(nullptr, CWnd::GetCapture());
  ASSERT_EQ(1, w.Track().GetItems().GetSize());
  EXPECT_EQ(CRect(150, 16, 300, 78), static_cast<CRect>(w.Track().GetItems()[0]));
  EXPECT_EQ(CPoint(0, 0), w.view->GetStartPoint());
}

TEST(CTimeLineScrollView, AClickWithoutWidthAddsNoRange) {
  TimeLine w;
  w.view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, TimeLine::At(300, 30));
  w.view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, TimeLine::At(300, 40));
  w.view->SendMessage(WM_LBUTTONUP, 0, TimeLine::At(300, 40));
  EXPECT_EQ(0, w.Track().GetItems().GetSize());
}

/// Drags from the point to each of the moves, then releases at the last (the messages wait in
/// the queue for the drag's own loop).
void Drag(TimeLine& w, CPoint from, const std::vector<CPoint>& moves, UINT end = WM_LBUTTONUP) {
  for (const CPoint& p : moves) w.view->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, TimeLine::At(p.x, p.y));
  if (end == WM_KEYDOWN)
    w.view->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  else
    w.view->PostMessage(end, 0, TimeLine::At(moves.back().x, moves.back().y));
  w.view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, TimeLine::At(from.x, from.y));
  kittest::DeliverPosted();
}

TEST(CTimeLineScrollView, DraggingEdgesAndBodies) {
  const struct {
    const char* what;
    CPoint from;
    std::vector<CPoint> moves;
    UINT end;
    std::string expected;
  } cases[] = {
      {"left edge", {102, 40}, {{80, 40}, {90, 40}}, WM_LBUTTONUP, "[90,200]"},
      {"right edge", {197, 40}, {{250, 40}}, WM_LBUTTONUP, "[100,250]"},
      {"left edge past the right edge swaps them", {101, 40}, {{260, 40}}, WM_LBUTTONUP, "[200,260]"},
      {"body", {150, 40}, {{160, 40}, {170, 40}}, WM_LBUTTONUP, "[120,220]"},
      {"escape keeps the last state", {150, 40}, {{130, 40}}, WM_KEYDOWN, "[80,180]"},
      {"right button ends it", {150, 40}, {{140, 40}}, WM_RBUTTONDOWN, "[90,190]"},
      {"no move is no change", {150, 40}, {{150, 40}}, WM_LBUTTONUP, "[100,200]"},
  };
  for (const auto& c : cases) {
    TimeLine w;
    w.Track().AddItem(CRect(100, 16, 200, 78));
    Drag(w, c.from, c.moves, c.end);
    EXPECT_EQ(c.expected, Describe(w.Track().GetItems())) << c.what;
    EXPECT_FALSE(CTimeLineTrackItem::IsDragging()) << c.what;
    EXPECT_EQ(nullptr, CWnd::GetCapture()) << c.what;
    EXPECT_EQ(CPoint(0, 0), w.view->GetStartPoint()) << c.what;
  }
}

TEST(CTimeLineScrollView, MovingAnItemOverAnotherCutsTheOverlapAndJoinsWhatTouches) {
  TimeLine w;
  w.Track().AddItem(CRect(100, 16, 200, 78));
  w.Track().AddItem(CRect(300, 16, 400, 78));
  // The first moves 150 to the right: listed first, it loses its overlap with the second,
  // and the two then touch and become one.
  Drag(w, {150, 40}, {{300, 40}});
  EXPECT_EQ("[250,400]", Describe(w.Track().GetItems()));
  EXPECT_EQ(-1, w.Track().GetDraggedItem());
}

/// The view's sideways scroll bar when it is shown, else null.
QScrollBar* SidewaysBar(CWnd& view) {
  for (QScrollBar* bar : view.Widget()->findChildren<QScrollBar*>())
    if (bar->orientation() == Qt::Horizontal && bar->isVisible()) return bar;
  return nullptr;
}

TEST(CTimeLineScrollView, AfterZoomingInTheBarScrollsAndRangesLandAtTheLogicalX) {
  TimeLine w;
  w.Command(CTimeLineFrameWnd::kZoomInCommand);
  ASSERT_EQ(CSize(1600, 64), w.view->GetTotalSize());
  EXPECT_TRUE(w.view->GetStyle() & WS_HSCROLL);
  QScrollBar* bar = SidewaysBar(*w.view);
  ASSERT_NE(nullptr, bar);
  // A page is a tenth of the total width: the bar's page step moves 160 pixels.
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(CPoint(160, 0), w.view->GetScrollPosition());
  EXPECT_EQ(160, bar->value());
  // A range drawn at client x 100 to 200 starts at logical x 260.
  w.view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, TimeLine::At(100, 30));
  w.view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, TimeLine::At(200, 30));
  EXPECT_EQ(CPoint(360, 30), w.view->GetDragPoint());
  w.view->UpdateWindow();
  const uint32_t red = kittest::Pixel(0x0000FF);
  EXPECT_EQ(red, w.view->BackingSurface()->Row(30)[100]);
  EXPECT_EQ(red, w.view->BackingSurface()->Row(30)[199]);
  EXPECT_NE(red, w.view->BackingSurface()->Row(30)[200]);
  w.view->SendMessage(WM_LBUTTONUP, 0, TimeLine::At(200, 30));
  ASSERT_EQ(1, w.Track().GetItems().GetSize());
  EXPECT_EQ(CRect(260, 16, 360, 78), static_cast<CRect>(w.Track().GetItems()[0]));
  // Painted where the scroll puts it: the outline at client x 100, the ruler's tick of
  // logical x 270 at client x 110.
  w.view->Invalidate();
  w.view->UpdateWindow();
  const vtui::Surface& s = *w.view->BackingSurface();
  const uint32_t black = kittest::Pixel(0x000000);
  EXPECT_EQ(black, s.Row(40)[100]);
  EXPECT_EQ(kittest::Pixel(0x0096FF), s.Row(40)[150]);
  EXPECT_EQ(black, s.Row(5)[110]);
  EXPECT_NE(black, s.Row(5)[105]);
  // Dragging its right edge follows the mouse in logical coordinates too.
  Drag(w, {197, 40}, {{250, 40}});
  EXPECT_EQ("[260,410]", Describe(w.Track().GetItems()));
  // For review: the scrolled view as the window system shows it, scroll bar included.
  w.view->Invalidate();
  w.view->UpdateWindow();
  EXPECT_TRUE(w.view->Widget()->grab().toImage().save(
      QString::fromStdString(std::string(VT_SNAPSHOT_DIR) + "/timeline_scrolled.png")));
  // Back out, the scroll position stays inside the narrower track.
  w.view->ScrollToPosition(CPoint(1600, 0));
  w.Command(CTimeLineFrameWnd::kZoomOutCommand);
  CRect client;
  w.view->GetClientRect(&client);
  EXPECT_EQ(CPoint(800 - client.Width(), 0), w.view->GetScrollPosition());
}

TEST(CTimeLineScrollView, AScrollRepaintsTheWholeViewWhenTheTotalReachesTheClient) {
  const struct {
    int width, height;
    UINT message;
    WPARAM wParam;
    bool repainted;
  } cases[] = {
      {500, 100, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), true},
      {800, 100, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), true},
      {500, 40, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), true},
      {900, 100, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), false},
      {900, 100, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), false},
  };
  for (const auto& c : cases) {
    TimeLine w;
    w.pane->MoveWindow(0, 0, c.width + CTimeLineFrameWnd::kButtonSize + 40, 200);
    w.view->MoveWindow(0, 0, c.width, c.height);
    w.view->UpdateWindow();
    CRect waiting;
    ASSERT_FALSE(w.view->GetUpdateRect(&waiting)) << c.width;
    w.view->SendMessage(c.message, c.wParam, 0);
    EXPECT_EQ(c.repainted, w.view->GetUpdateRect(&waiting) != FALSE) << c.width << " " << c.message;
    if (c.repainted) {
      EXPECT_EQ(CRect(0, 0, c.width, c.height), waiting) << c.width;
    }
  }
}

TEST(CTimeLineFrameWnd, SnapshotForReview) {
  TimeLine w;
  w.Track().AddItem(CRect(20, 16, 160, 78));
  w.Track().AddItem(CRect(240, 16, 300, 78));
  w.Track().AddItem(CRect(380, 16, 520, 78));
  w.pane->Invalidate();
  w.pane->UpdateWindow();
  w.view->Invalidate();
  w.view->UpdateWindow();
  w.pane->GetZoomInButton().UpdateWindow();
  w.pane->GetZoomOutButton().UpdateWindow();
  // The pane with its view and buttons, each from its own backing image.
  vtui::Surface picture = *w.pane->BackingSurface();
  for (CWnd* child : {static_cast<CWnd*>(w.view), static_cast<CWnd*>(&w.pane->GetZoomInButton()),
                      static_cast<CWnd*>(&w.pane->GetZoomOutButton())}) {
    const std::shared_ptr<vtui::Surface> image = child->BackingSurface();
    ASSERT_TRUE(image);
    CRect at;
    child->GetWindowRect(&at);
    w.pane->ScreenToClient(&at);
    for (int y = 0; y < image->height && at.top + y < picture.height; ++y)
      for (int x = 0; x < image->width && at.left + x < picture.width; ++x)
        picture.Row(at.top + y)[at.left + x] = image->Row(y)[x];
  }
  EXPECT_TRUE(vtui::SaveSurfacePng(picture, std::string(VT_SNAPSHOT_DIR) + "/timeline.png"));
  // The three items in the view, each filled with the items' colour, where the track has them.
  CRect viewAt;
  w.view->GetWindowRect(&viewAt);
  w.pane->ScreenToClient(&viewAt);
  ASSERT_EQ(3, w.Track().GetItems().GetSize());
  for (int i = 0; i < 3; ++i) {
    const CPoint centre = static_cast<CRect>(w.Track().GetItems()[i]).CenterPoint();
    EXPECT_EQ(kittest::Pixel(CTimeLineTrackItem::kFillColour),
              picture.Row(viewAt.top + centre.y)[viewAt.left + centre.x] & 0xFFFFFF)
        << "item " << i;
  }
}

}  // namespace
