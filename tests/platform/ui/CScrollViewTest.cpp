// The scroll view: positions kept inside the total size, line and page steps, the scroll bars
// shown only while needed and sending the window its scroll messages, drawing in logical
// coordinates.

#include <gtest/gtest.h>

#include <QScrollBar>
#include <climits>
#include <vector>

#include "CClientDC.h"
#include "CScrollView.h"
#include "ControlMessages.h"
#include "WindowWidget.h"

namespace {

constexpr COLORREF kMark = RGB(200, 0, 0);

/// A view that draws one rectangle at a fixed logical place.
class MarkView : public CScrollView {
public:
  // The mark spans logical x 300 to 320 and y 10 to 20, so it lies right of a 100-wide client
  // until the view scrolls. After a scroll of 250 it lands at client x 50 to 70.
  CRect mark{300, 10, 320, 20};
  // The tests take the client as width by height. With the default 100 by 50 and a total of 1000
  // by 500, the farthest position is 900 by 450.
  BOOL Make(int width = 100, int height = 50) {
    return CreateEx(0, nullptr, "view", WS_POPUP, CRect(0, 0, width, height), nullptr, 0);
  }
  // Each horizontal scroll code is recorded in arrival order before the base class acts on it. The
  // bar test compares this list with the codes the toolkit's bar produced.
  std::vector<UINT> codes;
  void OnDraw(CDC* dc) override { dc->FillSolidRect(&mark, kMark); }

protected:
  DECLARE_MESSAGE_MAP()
  void OnHScroll(UINT code, UINT position, CWnd* scrollBar) {
    codes.push_back(code);
    // The map sends WM_HSCROLL here instead of to CScrollView's handler, so this call is what
    // still moves the view. Without it the recorded codes would scroll nothing.
    CScrollView::OnHScroll(code, position, scrollBar);
  }
};

// Only WM_HSCROLL is mapped here; WM_VSCROLL and the wheel go straight to CScrollView.
BEGIN_MESSAGE_MAP(MarkView, CScrollView)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

QScrollBar* Bar(CWnd& view, Qt::Orientation orientation) {
  // Takes the first child scroll bar of the wanted orientation under the view's widget. A null
  // result is accepted by the tests as a bar that is not shown.
  for (QScrollBar* bar : view.Widget()->findChildren<QScrollBar*>())
    if (bar->orientation() == orientation) return bar;
  return nullptr;
}

// One table row: the message and scroll code to send, the thumb position packed into the high
// word, the position set first and the position expected after.
struct ScrollStep {
  UINT message;
  UINT code;
  UINT position;
  CPoint from;
  CPoint expected;
};

TEST(ScrollView, ScrollCodesStepByLinesAndPagesAndStayInsideTheTotal) {
  MarkView view;
  ASSERT_TRUE(view.Make(100, 50));
  // Page a tenth of the total, line a tenth of a page; the farthest position is total - client.
  view.SetScrollSizes(MM_TEXT, CSize(1000, 500));
  const ScrollStep steps[] = {
      {WM_HSCROLL, SB_LINERIGHT, 0, {0, 0}, {10, 0}},
      {WM_HSCROLL, SB_LINELEFT, 0, {0, 0}, {0, 0}},
      {WM_HSCROLL, SB_PAGERIGHT, 0, {0, 0}, {100, 0}},
      {WM_HSCROLL, SB_PAGELEFT, 0, {150, 0}, {50, 0}},
      {WM_HSCROLL, SB_PAGELEFT, 0, {50, 0}, {0, 0}},
      {WM_HSCROLL, SB_LINERIGHT, 0, {900, 0}, {900, 0}},
      {WM_HSCROLL, SB_THUMBTRACK, 420, {0, 0}, {420, 0}},
      {WM_HSCROLL, SB_THUMBPOSITION, 5000, {0, 0}, {900, 0}},
      {WM_HSCROLL, SB_BOTTOM, 0, {0, 0}, {900, 0}},
      {WM_HSCROLL, SB_TOP, 0, {300, 0}, {0, 0}},
      {WM_HSCROLL, SB_ENDSCROLL, 0, {300, 0}, {300, 0}},
      {WM_VSCROLL, SB_LINEDOWN, 0, {0, 0}, {0, 5}},
      {WM_VSCROLL, SB_PAGEDOWN, 0, {0, 0}, {0, 50}},
      {WM_VSCROLL, SB_LINEUP, 0, {0, 2}, {0, 0}},
      {WM_VSCROLL, SB_BOTTOM, 0, {0, 0}, {0, 450}},
  };
  for (const ScrollStep& step : steps) {
    view.ScrollToPosition(step.from);
    // The start is checked first, so a failing ScrollToPosition is not blamed on the scroll code.
    ASSERT_EQ(step.from, view.GetScrollPosition());
    // The code goes in the low word and the thumb position in the high word; an lParam of 0 names
    // no scroll-bar control.
    view.SendMessage(step.message, MAKEWPARAM(step.code, step.position), 0);
    EXPECT_EQ(step.expected, view.GetScrollPosition())
        << "code " << step.code << " from " << step.from.x << "," << step.from.y;
  }
  // Both axes are clamped: -40 rises to 0 and INT_MAX falls to the farthest 450.
  view.ScrollToPosition(CPoint(-40, INT_MAX));
  EXPECT_EQ(CPoint(0, 450), view.GetScrollPosition());
  // In MM_TEXT the device position equals the logical one.
  EXPECT_EQ(CPoint(0, 450), view.GetDeviceScrollPosition());
  int low = -1, high = -1;
  // The bar's range covers the whole total, 0 to 999, while the position itself stops at 900.
  view.GetScrollRange(SB_HORZ, &low, &high);
  EXPECT_EQ(0, low);
  EXPECT_EQ(999, high);
}

TEST(ScrollView, GivenStepsAreUsedAndOtherMappingModesAreRefused) {
  MarkView view;
  ASSERT_TRUE(view.Make(100, 50));
  // The explicit page of 70 by 30 and line of 7 by 3 replace the tenths. Paging then stepping
  // right gives 70 + 7 = 77, and a line down gives 3.
  view.SetScrollSizes(MM_TEXT, CSize(1000, 500), CSize(70, 30), CSize(7, 3));
  view.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), 0);
  view.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
  view.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  EXPECT_EQ(CPoint(77, 3), view.GetScrollPosition());
  // A mapping mode other than MM_TEXT is refused and leaves the earlier total in place.
  view.SetScrollSizes(MM_TEXT + 1, CSize(10, 10));
  EXPECT_EQ(CSize(1000, 500), view.GetTotalSize());
}

TEST(ScrollView, BarsShowOnlyWhileTheTotalPassesTheClientAndSendScrollMessages) {
  MarkView view;
  ASSERT_TRUE(view.Make(100, 50));
  view.ShowWindow(SW_SHOW);
  // A total of 80 by 40 fits inside 100 by 50, so neither style bit is set and the bar is absent
  // or hidden.
  view.SetScrollSizes(MM_TEXT, CSize(80, 40));
  EXPECT_EQ(0u, view.GetStyle() & (WS_HSCROLL | WS_VSCROLL));
  QScrollBar* sideways = Bar(view, Qt::Horizontal);
  EXPECT_TRUE(sideways == nullptr || !sideways->isVisible());

  // Only the width passes the client, so only WS_HSCROLL is set. The toolkit bar's maximum is 1000
  // - 100 = 900, the farthest position, unlike the 0 to 999 range.
  view.SetScrollSizes(MM_TEXT, CSize(1000, 50));
  EXPECT_EQ(static_cast<DWORD>(WS_HSCROLL), view.GetStyle() & (WS_HSCROLL | WS_VSCROLL));
  sideways = Bar(view, Qt::Horizontal);
  ASSERT_NE(nullptr, sideways);
  EXPECT_TRUE(sideways->isVisible());
  EXPECT_EQ(900, sideways->maximum());
  QScrollBar* down = Bar(view, Qt::Vertical);
  EXPECT_TRUE(down == nullptr || !down->isVisible());

  // The user's clicks on the bar arrive as WM_HSCROLL and the bar follows the view.
  sideways->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(CPoint(10, 0), view.GetScrollPosition());
  EXPECT_EQ(10, sideways->value());
  // The page step is 100, so 10 + 100 = 110, and the bar's value follows the view.
  sideways->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(CPoint(110, 0), view.GetScrollPosition());
  EXPECT_EQ(110, sideways->value());
  // Dragging the slider sends SB_THUMBTRACK alone, with no SB_ENDSCROLL after it.
  sideways->setSliderPosition(500);
  EXPECT_EQ(CPoint(500, 0), view.GetScrollPosition());
  EXPECT_EQ((std::vector<UINT>{SB_LINERIGHT, SB_ENDSCROLL, SB_PAGERIGHT, SB_ENDSCROLL, SB_THUMBTRACK}),
            view.codes);

  // The height of 500 now passes 50 as well, so both style bits and the vertical bar appear.
  view.SetScrollSizes(MM_TEXT, CSize(1000, 500));
  EXPECT_EQ(static_cast<DWORD>(WS_HSCROLL | WS_VSCROLL), view.GetStyle() & (WS_HSCROLL | WS_VSCROLL));
  down = Bar(view, Qt::Vertical);
  ASSERT_NE(nullptr, down);
  EXPECT_TRUE(down->isVisible());
}

TEST(ScrollView, DrawingLandsAtLogicalCoordinatesAfterScrolling) {
  MarkView view;
  ASSERT_TRUE(view.Make(100, 50));
  view.ShowWindow(SW_SHOW);
  view.SetScrollSizes(MM_TEXT, CSize(1000, 50));
  // Painting is forced here so that the pixels read next come from OnDraw.
  view.UpdateWindow();
  // The client DC reads pixels in client coordinates, not in logical ones.
  CClientDC dc(&view);
  // The mark lies beyond the client before scrolling.
  for (int x = 0; x < 100; x += 5) EXPECT_NE(kMark, dc.GetPixel(x, 15)) << x;
  // Scrolling by 250 maps the mark's 300 to 320 onto client x 50 to 70. The right and bottom edges
  // are exclusive, so 69,19 is marked while 70, 49 and y 20 are not.
  view.ScrollToPosition(CPoint(250, 0));
  view.UpdateWindow();
  EXPECT_EQ(kMark, dc.GetPixel(50, 10));
  EXPECT_EQ(kMark, dc.GetPixel(69, 19));
  EXPECT_NE(kMark, dc.GetPixel(49, 15));
  EXPECT_NE(kMark, dc.GetPixel(70, 15));
  EXPECT_NE(kMark, dc.GetPixel(50, 20));
}

TEST(ScrollView, AResizeKeepsThePositionInsideWhatIsLeftToScroll) {
  MarkView view;
  ASSERT_TRUE(view.Make(100, 50));
  view.ShowWindow(SW_SHOW);
  view.SetScrollSizes(MM_TEXT, CSize(1000, 50));
  view.ScrollToPosition(CPoint(900, 0));
  // At 400 wide the farthest position becomes 1000 - 400 = 600, so the position of 900 is pulled
  // back to 600.
  view.MoveWindow(0, 0, 400, 50);
  EXPECT_EQ(CPoint(600, 0), view.GetScrollPosition());
  // A client of 1200 is wider than the total, so nothing is left to scroll: the position returns
  // to 0 and the horizontal bar's style bit is cleared.
  view.MoveWindow(0, 0, 1200, 50);
  EXPECT_EQ(CPoint(0, 0), view.GetScrollPosition());
  EXPECT_EQ(0u, view.GetStyle() & WS_HSCROLL);
}

TEST(ScrollView, TheWheelScrollsThreeLinesANotchSidewaysWhenOnlyThatSideScrolls) {
  MarkView view;
  ASSERT_TRUE(view.Make(100, 50));
  view.SetScrollSizes(MM_TEXT, CSize(1000, 50));
  // The wheel delta sits in the high word; -120, one notch toward the user, is cast to WORD for
  // packing. Only the width scrolls, so the notch moves sideways by 3 lines of 10, giving 30.
  view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  EXPECT_EQ(CPoint(30, 0), view.GetScrollPosition());
  // Two notches back would move 60 to the left, which clamps at 0.
  view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 0);
  EXPECT_EQ(CPoint(0, 0), view.GetScrollPosition());
  // Once the height scrolls too, the wheel goes down instead: 3 lines of 5 give 15.
  view.SetScrollSizes(MM_TEXT, CSize(1000, 500));
  view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  EXPECT_EQ(CPoint(0, 15), view.GetScrollPosition());
}

}  // namespace
