// Pane frames and button bars: geometry, button layout, the clicks that post a command, the
// caption button's toggles reported to the parent, and how panes and buttons are drawn.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QToolTip>
#include <string>
#include <vector>

#include "CButton.h"
#include "CMediaFrameBaseWnd.h"
#include "CToolBarWnd.h"
#include "CWinApp.h"
#include "GdiObjectData.h"
#include "KitTestLoop.h"
#include "SurfaceSnapshot.h"
#include "SystemMetrics.h"
#include "UiTestSupport.h"
#include "WindowWidget.h"

namespace {

// Packs a COLORREF into 0xRRGGBB so it compares with pixels read from backing surfaces. COLORREF
// keeps red in the low byte, so RGB(0x2E, 0x6F, 0xD1) becomes 0x2E6FD1.
uint32_t Pixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

/// A top-level window that records what its panes and bars tell it.
class RecordingParent : public CWnd {
 public:
  // One recorded notification: the message number with the wParam and lParam it arrived with.
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  // Filled in arrival order by the two handlers. Tests clear it before each case and read it
  // afterwards.
  std::vector<Message> received;

 protected:
  DECLARE_MESSAGE_MAP()
  LRESULT OnButton(WPARAM wParam, LPARAM lParam) {
    // Stored under its message name so tests can compare the entry with WM_TOOLBAR_COMMAND
    // directly.
    received.push_back({WM_TOOLBAR_COMMAND, wParam, lParam});
    return 0;
  }
  LRESULT OnCaption(WPARAM wParam, LPARAM lParam) {
    // For caption toggles the pane puts itself in wParam and the new state in lParam, as the
    // toggle test checks.
    received.push_back({WM_PANE_CAPTION_TOGGLE, wParam, lParam});
    return 0;
  }
};

// Routes message 2524 to OnButton and message 2624 to OnCaption.
BEGIN_MESSAGE_MAP(RecordingParent, CWnd)
  ON_MESSAGE(WM_TOOLBAR_COMMAND, OnButton)
  ON_MESSAGE(WM_PANE_CAPTION_TOGGLE, OnCaption)
END_MESSAGE_MAP()

/// A bar with Open, a separator, Save (disabled below) and a checked button.
class TestBar : public CToolBarWnd {
 public:
  // Four entries in order: command 32771, a separator, 32772 and 32773. The layout, click and
  // tooltip tests index buttons in this same order.
  void CreateButtons() override {
    AddButton(420, 32771, 410, 411, 412, 413);
    AddSeparator();
    AddButton(421, 32772, 410, 411, 412, 413);
    AddButton(422, 32773, 410, 411, 412, 413);
  }
};

// Holds one shown 400 x 300 top-level RecordingParent for a test and destroys it when the test's
// scope ends.
struct Windows {
  Windows() {
    EXPECT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr));
    parent.ShowWindow(SW_SHOW);  // hidden windows are not painted
  }
  ~Windows() { parent.DestroyWindow(); }
  template <typename Pane>
  Pane* Add(Pane* pane, const CRect& rect) {
    EXPECT_TRUE(pane->CreateEx(0, nullptr, "Pane", WS_CHILD | WS_VISIBLE, rect, &parent, 1));
    return pane;
  }
  RecordingParent parent;
};

// Packs client coordinates into lParam the way mouse messages carry them: x in the low word and y
// in the high word.
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

// The numbers are checked at compile time and again at run time. The second pair of names are
// aliases for the same two messages.
TEST(KitMessages, TheBarsAndPanesMessagesKeepTheirNamesAndNumbers) {
  // Other windows and other programs' windows compare these numbers.
  static_assert(WM_TOOLBAR_COMMAND == 2524, "button bar command");
  static_assert(WM_PANE_CAPTION_TOGGLE == 2624, "pane caption button");
  static_assert(WM_TOOLBAR_BUTTON == WM_TOOLBAR_COMMAND && WM_PANE_CAPTION_TOGGLED == WM_PANE_CAPTION_TOGGLE,
                "the first names stay the same messages");
  EXPECT_EQ(2524u, WM_TOOLBAR_COMMAND);
  EXPECT_EQ(2624u, WM_PANE_CAPTION_TOGGLE);
}

// In a 200 x 100 pane a 2-pixel inset leaves 2..198. The caption is 18 high (2..20), and its
// button is a 12 x 12 square at 183..195. Turning the caption on moves the content top from 2 to
// 22. The inset does not come from WS_BORDER.
TEST(CMediaFrameBaseWnd, CaptionCaptionButtonAndContentRectangles) {
  Windows w;
  CMediaFrameBaseWnd* pane = w.Add(new CMediaFrameBaseWnd, CRect(0, 0, 200, 100));
  EXPECT_EQ(CRect(2, 2, 198, 20), pane->GetCaptionRect());
  EXPECT_EQ(CRect(183, 5, 195, 17), pane->GetCaptionButtonRect());
  EXPECT_EQ(CRect(2, 2, 198, 98), pane->GetContentRect());
  pane->SetCaption(true);
  EXPECT_EQ(CRect(2, 22, 198, 98), pane->GetContentRect());
  EXPECT_EQ(0u, pane->GetStyle() & WS_BORDER);
}

// Every case starts with the caption state off and an empty record, so a reported 1 means "toggled
// on", and two toggles report 1 then 0. A press on the button arms it. A release over the button
// toggles, even without a press on it. A release elsewhere disarms it and reports nothing.
TEST(CMediaFrameBaseWnd, CaptionToggleSequencesReportTheNewStateToTheParent) {
  Windows w;
  CMediaFrameBaseWnd* pane = w.Add(new CMediaFrameBaseWnd, CRect(0, 0, 200, 100));
  pane->SetCaption(true);
  // The button point lies inside 183..195 x 5..17. The caption point is in the caption bar but off
  // the button. The content point is below row 22.
  const LPARAM button = At(189, 11), caption = At(50, 10), content = At(50, 60);
  struct Step {
    UINT message;
    LPARAM point;
    bool pressedAfter;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::vector<LPARAM> reported;  // lParam of each 2624, in order
  } cases[] = {
      {"press and release inside", {{WM_LBUTTONDOWN, button, true}, {WM_LBUTTONUP, button, false}}, {1}},
      {"press outside, release inside", {{WM_LBUTTONDOWN, content, false}, {WM_LBUTTONUP, button, false}}, {1}},
      {"press inside, release outside", {{WM_LBUTTONDOWN, button, true}, {WM_LBUTTONUP, content, false}}, {}},
      {"double click on the caption", {{WM_LBUTTONDBLCLK, caption, false}}, {1}},
      {"double click below the caption", {{WM_LBUTTONDBLCLK, content, false}}, {}},
      {"two toggles", {{WM_LBUTTONUP, button, false}, {WM_LBUTTONDBLCLK, caption, false}}, {1, 0}},
  };
  for (const auto& c : cases) {
    pane->SetCaptionState(false);
    w.parent.received.clear();
    for (const Step& s : c.steps) {
      pane->SendMessage(s.message, 0, s.point);
      EXPECT_EQ(s.pressedAfter, pane->IsCaptionButtonPressed()) << c.name;
    }
    // ASSERT ends the case before the loop below could index past the end of received.
    ASSERT_EQ(c.reported.size(), w.parent.received.size()) << c.name;
    for (size_t i = 0; i < c.reported.size(); ++i) {
      EXPECT_EQ(WM_PANE_CAPTION_TOGGLE, w.parent.received[i].message) << c.name;
      EXPECT_EQ(reinterpret_cast<WPARAM>(pane), w.parent.received[i].wParam) << c.name;
      EXPECT_EQ(c.reported[i], w.parent.received[i].lParam) << c.name;
    }
    // After every sequence no window keeps the mouse capture, whether or not the press started on
    // the button.
    EXPECT_EQ(nullptr, CWnd::GetCapture()) << c.name;
  }
  // Without the caption bar nothing toggles.
  pane->SetCaption(false);
  w.parent.received.clear();
  // With the caption bar off, the same press and release where the button was report nothing.
  pane->SendMessage(WM_LBUTTONDOWN, 0, button);
  pane->SendMessage(WM_LBUTTONUP, 0, button);
  EXPECT_TRUE(w.parent.received.empty());
}

TEST(CMediaFrameBaseWnd, ADisabledPaneShowsThePlainColourOverItsImage) {
  Windows w;
  CMediaFrameBaseWnd* pane = w.Add(new CMediaFrameBaseWnd, CRect(0, 0, 60, 40));
  CQXImage tile;
  // The test stops here unless the load returns 1, because every pixel checked below depends on
  // this image.
  ASSERT_EQ(1, tile.LoadBitmapResource(410));  // black frame on blue
  pane->SetBackgroundImage(&tile);
  pane->SetBorder(false);
  // Invalidates and repaints the whole pane before reading, so each read shows the state set just
  // before it.
  auto pixelAt = [&](int x, int y) {
    pane->Invalidate();
    pane->UpdateWindow();
    return pane->BackingSurface()->Row(y)[x];
  };
  EXPECT_EQ(Pixel(RGB(0x2E, 0x6F, 0xD1)), pixelAt(10, 10));
  // Moving 24 right and 20 down from (10, 10) lands on the same colour, which the test reads as
  // the image repeating at that step.
  EXPECT_EQ(Pixel(RGB(0x2E, 0x6F, 0xD1)), pixelAt(24 + 10, 20 + 10)) << "tiled";
  // EnableFrame(true) leaves the window disabled, and the plain pane colour 0xC9C0C0 replaces the
  // image. EnableFrame(false) enables the window again.
  pane->EnableFrame(true);
  EXPECT_FALSE(pane->IsWindowEnabled());
  EXPECT_EQ(Pixel(0xC9C0C0), pixelAt(10, 10));
  pane->EnableFrame(false);
  EXPECT_TRUE(pane->IsWindowEnabled());
}

// Buttons and statics get NULL_BRUSH with transparent mode. A trackbar gets a null result and an
// untouched DC. Edits and list boxes get transparent mode, black text and a solid brush in the
// pane colour 0xC9C0C0.
TEST(CMediaFrameBaseWnd, ChildControlsGetTransparentBackgroundsExceptTrackbars) {
  Windows w;
  CMediaFrameBaseWnd* pane = w.Add(new CMediaFrameBaseWnd, CRect(0, 0, 200, 100));
  const struct {
    const char* className;
    UINT message;
    bool transparent;  // background mode set to TRANSPARENT
    HBRUSH (*expected)();  // null: the default answer
    bool blackText;
  } cases[] = {
      {"Button", WM_CTLCOLORBTN, true, [] { return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)); }, false},
      {"Static", WM_CTLCOLORSTATIC, true, [] { return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)); }, false},
      {"msctls_trackbar32", WM_CTLCOLORSTATIC, false, nullptr, false},
      {"Edit", WM_CTLCOLOREDIT, true, nullptr, true},
      {"ListBox", WM_CTLCOLORLISTBOX, true, nullptr, true},
  };
  for (const auto& c : cases) {
    CWnd child;
    ASSERT_TRUE(child.CreateEx(0, c.className, "", WS_CHILD | WS_VISIBLE, CRect(10, 30, 60, 50), pane, 7)) << c.className;
    CDC dc;
    // The DC starts with text colour RGB(1, 2, 3) so the test can tell whether the handler changed
    // it.
    dc.SetTextColor(RGB(1, 2, 3));
    // Control-colour messages carry the DC in wParam and the child's window handle in lParam. The
    // result is read back as the brush.
    const LRESULT result = pane->SendMessage(c.message, reinterpret_cast<WPARAM>(&dc), reinterpret_cast<LPARAM>(child.m_hWnd));
    const HBRUSH brush = reinterpret_cast<HBRUSH>(result);
    EXPECT_EQ(c.transparent ? TRANSPARENT : OPAQUE, dc.GetBkMode()) << c.className;
    EXPECT_EQ(c.blackText ? 0u : RGB(1, 2, 3), dc.GetTextColor()) << c.className;
    if (c.expected) {
      EXPECT_EQ(c.expected(), brush) << c.className;
    } else if (c.blackText) {
      ASSERT_NE(nullptr, brush) << c.className;
      EXPECT_FALSE(brush->hollow) << c.className;
      EXPECT_EQ(0xC9C0C0u, brush->colour) << c.className;
    } else {
      EXPECT_EQ(nullptr, brush) << c.className << ": the default colours";
    }
  }
}

TEST(CToolBarWnd, ButtonLayoutTable) {
  CDC measure;
  measure.CreateCompatibleDC(nullptr);
  CQXFont font;
  measure.SelectObject(&font);
  // Text is measured with the same default font the bar uses, so expected widths follow the
  // platform's metrics. The ASSERT guarantees the long text is wider than the 32-pixel minimum, so
  // the by-text rows really differ from the fixed ones.
  const int longText = static_cast<int>(measure.GetTextExtent(std::string("A rather long button text")).cx);
  const int openText = static_cast<int>(measure.GetTextExtent(std::string("Open")).cx);
  ASSERT_GT(longText, 32);
  const struct {
    const char* name;
    bool fixed;
    bool beside;
    bool text;
    // Fixed layouts make every button 32 wide and the separator 10. Layout by text uses the text
    // extent, but never less than 32, and text beside the image adds 40. A width of -1 skips the
    // check for Save.
    std::vector<int> widths;  // Open, separator, Save, long
    int placement;
  } cases[] = {
      {"fixed", true, false, true, {32, 10, 32, 32}, CToolBarButtonInfo::kTextBelow},
      {"fixed beside", true, true, true, {32, 10, 32, 32}, CToolBarButtonInfo::kTextBeside},
      {"no text", true, false, false, {32, 10, 32, 32}, CToolBarButtonInfo::kNoText},
      {"by text", false, false, true, {std::max(openText, 32), 10, -1, longText},
       CToolBarButtonInfo::kTextBelow},
      {"by text beside", false, true, true, {std::max(openText, 32) + 40, 10, -1, longText + 40},
       CToolBarButtonInfo::kTextBeside},
  };
  for (const auto& c : cases) {
    Windows w;
    auto* bar = new TestBar;
    bar->SetFixedWidth(c.fixed);
    bar->SetTextBeside(c.beside);
    bar->SetShowText(c.text);
    w.Add(bar, CRect(0, 0, 400, 32));
    // x accumulates widths, so each rectangle must start exactly where the previous one ended and
    // fill the bar's 32-pixel height.
    int x = 0, i = 0;
    for (CToolBarButtonInfo* button : bar->GetButtons()) {
      const int width = button->m_rect.Width();
      if (c.widths[i] >= 0) {
        EXPECT_EQ(c.widths[i], width) << c.name << " button " << i;
      }
      EXPECT_EQ(CRect(x, 0, x + width, 32), button->m_rect) << c.name << " button " << i;
      if (button->m_state != CToolBarButtonInfo::kSeparator) {
        EXPECT_EQ(c.placement, button->m_textPlacement) << c.name;
      }
      x += width;
      ++i;
    }
  }
}

// With SetButtonSize(200, 40), short texts keep the 200-pixel width and the separator stays 10
// wide. The set size acts as a minimum for text-sized buttons.
TEST(CToolBarWnd, NarrowTextKeepsTheButtonWidth) {
  Windows w;
  auto* bar = new TestBar;
  bar->SetFixedWidth(false);
  bar->SetButtonSize(200, 40);
  w.Add(bar, CRect(0, 0, 800, 40));
  for (CToolBarButtonInfo* button : bar->GetButtons())
    EXPECT_EQ(button->m_state == CToolBarButtonInfo::kSeparator ? 10 : 200, button->m_rect.Width());
}

TEST(CToolBarWnd, OnlyEnabledButtonsPostTheirCommand) {
  Windows w;
  // The bar's hover timer makes the button under the pointer hot: keep the pointer off it.
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  // Moving the parent 100 pixels right and down of the pointer keeps the pointer off every button.
  w.parent.MoveWindow(cursor.x + 100, cursor.y + 100, 400, 300);
  auto* bar = w.Add(new TestBar, CRect(0, 0, 400, 32));
  bar->EnableButton(32772, false, true);
  bar->EnableButton(9999, false, true);  // unknown: nothing changes
  const struct {
    const char* name;
    LPARAM point;
    WPARAM command;  // 0: nothing posted
  } cases[] = {{"enabled", At(16, 16), 32771},
               {"separator", At(36, 16), 0},
               {"disabled", At(50, 16), 0},
               {"last", At(80, 16), 32773},
               {"beside every button", At(300, 16), 0}};
  for (const auto& c : cases) {
    w.parent.received.clear();
    bar->SendMessage(WM_LBUTTONDOWN, 0, c.point);
    bar->SendMessage(WM_LBUTTONUP, 0, c.point);
    // The command is posted, not sent: nothing reaches the parent until the posted queue is
    // delivered.
    EXPECT_TRUE(w.parent.received.empty()) << c.name << ": posted, not sent";
    kittest::DeliverPosted();
    if (c.command == 0) {
      EXPECT_TRUE(w.parent.received.empty()) << c.name;
    } else {
      ASSERT_EQ(1u, w.parent.received.size()) << c.name;
      EXPECT_EQ(WM_TOOLBAR_COMMAND, w.parent.received[0].message);
      EXPECT_EQ(c.command, w.parent.received[0].wParam) << c.name;
      // lParam is 0. The clicked button becomes the last clicked, and no button stays hot after
      // the click.
      EXPECT_EQ(0, w.parent.received[0].lParam);
      EXPECT_EQ(bar->FindButton(static_cast<int>(c.command)), bar->GetLastClicked());
      EXPECT_EQ(nullptr, bar->GetHotButton());
    }
  }
  // FindButton gives null for the unknown id, so the earlier EnableButton(9999, ...) added
  // nothing.
  EXPECT_EQ(nullptr, bar->FindButton(9999));
}

TEST(CToolBarWnd, ACheckedButtonUnderTheMouseIsDrawnHoveredThenCheckedAgain) {
  Windows w;
  auto* bar = w.Add(new TestBar, CRect(0, 0, 400, 32));
  bar->SetShowText(false);
  // Lays the buttons out again after turning text off, so their rectangles follow that setting
  // before pixels are read.
  bar->LayoutButtons();
  bar->SetButtonChecked(32773, true, true);
  auto centre = [&]() {
    bar->Invalidate();
    bar->UpdateWindow();
    // The pixel 16 to the right of 74, at row 16, is the middle of the last button.
    return bar->BackingSurface()->Row(16)[74 + 16];
  };
  EXPECT_EQ(Pixel(RGB(0xC8, 0x32, 0x2D)), centre()) << "checked image";
  bar->SendMessage(WM_MOUSEMOVE, 0, At(80, 16));
  EXPECT_EQ(bar->FindButton(32773), bar->GetHotButton());
  EXPECT_EQ(Pixel(RGB(0xE8, 0x87, 0x3A)), centre()) << "hover image";
  // x 300 is past the last button, so the hot button clears and the checked image returns.
  bar->SendMessage(WM_MOUSEMOVE, 0, At(300, 16));
  EXPECT_EQ(nullptr, bar->GetHotButton());
  EXPECT_EQ(Pixel(RGB(0xC8, 0x32, 0x2D)), centre());
  bar->SetButtonChecked(32773, false, true);
  EXPECT_EQ(Pixel(RGB(0x2E, 0x6F, 0xD1)), centre()) << "normal image";
  // Separators and disabled buttons never become hot.
  bar->EnableButton(32772, false, false);
  // With 32772 disabled, a move to x 50 over it leaves no hot button.
  bar->SendMessage(WM_MOUSEMOVE, 0, At(50, 16));
  EXPECT_EQ(nullptr, bar->GetHotButton());
}

TEST(CToolBarWnd, TooltipsAreRegisteredPerButtonAndRelayedMessagesReachThem) {
  Windows w;
  auto* bar = new TestBar;
  bar->SetToolTips(true);
  w.Add(bar, CRect(0, 0, 400, 32));
  // Creation registers four tools with a 100 ms delay. Calling LayoutButtons again leaves the
  // count at four instead of adding more.
  EXPECT_EQ(4, bar->GetBarToolTip().GetToolCount());
  EXPECT_EQ(100, bar->GetBarToolTip().GetDelayTime());
  EXPECT_EQ("Save", bar->GetBarToolTip().GetToolText(3));
  bar->LayoutButtons();  // a second layout replaces them
  EXPECT_EQ(4, bar->GetBarToolTip().GetToolCount());
  // A mouse move over the bar passed through PreTranslateMessage reaches the tooltip control,
  // which counts it once.
  MSG message{bar->GetSafeHwnd(), WM_MOUSEMOVE, 0, At(5, 5), 0, POINT{5, 5}};
  bar->PreTranslateMessage(&message);
  EXPECT_EQ(1, bar->GetBarToolTip().GetRelayedCount());
}

TEST(CToolBarWnd, AChildControlOfABarShowsTheTipOfItsStringWhenTheMouseRestsOverIt) {
  // A pane frame as the main window, a bar in it, and a button of id 600 on the bar, whose
  // string is "Status text\nTip text".
  CWinApp app("kit");
  auto* main = new CMediaFrameBaseWnd;  // a frame deletes itself with its window
  ASSERT_TRUE(main->CreateEx(0, nullptr, "Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 420, 200), nullptr, 0));
  // The frame is the application's main window only for this test and is unset before the windows
  // are destroyed.
  app.m_pMainWnd = main;
  main->ShowWindow(SW_SHOW);
  auto* bar = new TestBar;
  ASSERT_TRUE(bar->CreateEx(0, nullptr, "Bar", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 40), main, 1));
  CButton child;
  ASSERT_TRUE(child.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(300, 4, 360, 36), bar, 600));
  // The mouse as the toolkit delivers it to the button.
  QWidget* widget = child.Widget();
  // value(0, widget) gives the button's first child widget, or the widget itself when it has no
  // children. The move goes to that widget.
  QWidget* inner = widget->findChildren<QWidget*>().value(0, widget);
  const QPoint at(10, 10);
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(inner->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(inner, &move);
  // WaitUntil polls until the tip is shown. The expected text is the part of the button's string
  // after the newline.
  EXPECT_TRUE(uitest::WaitUntil([] { return QToolTip::isVisible(); }));
  EXPECT_EQ("Tip text", QToolTip::text().toStdString());
  // Hides the tip so it does not stay visible into later tests.
  QToolTip::hideText();
  app.m_pMainWnd = nullptr;
  child.DestroyWindow();
  main->DestroyWindow();
}

TEST(CToolBarWnd, SnapshotsForReview) {
  Windows w;
  auto* pane = w.Add(new CMediaFrameBaseWnd, CRect(0, 0, 240, 120));
  pane->SetCaption(true);
  pane->SetTitle("Source video");
  pane->Invalidate();
  pane->UpdateWindow();
  const auto panePicture = pane->BackingSurface();
  EXPECT_TRUE(vtui::SaveSurfacePng(*panePicture, std::string(VT_SNAPSHOT_DIR) + "/kit_pane.png"));
  // The raised border, the caption bar framed sunken, its gradient from the pane colour, and
  // the caption button's glyph.
  const CRect caption = pane->GetCaptionRect();
  // The white top-left pixel is the raised border's light edge. The shadow colour at the caption's
  // corner is the sunken frame's dark edge.
  EXPECT_EQ(0xFFFFFFu, panePicture->Row(0)[0]);
  EXPECT_EQ(Pixel(GetSysColor(COLOR_BTNSHADOW)), panePicture->Row(caption.top)[caption.left]);
  // Near the caption's bottom-left, the gradient still has the pane colour it starts from.
  EXPECT_EQ(Pixel(0xC9C0C0), panePicture->Row(caption.bottom - 2)[caption.left + 1]);
  const CRect glyph = pane->GetCaptionButtonRect();
  int ink = 0;
  for (int y = glyph.top; y < glyph.bottom; ++y)
    for (int x = glyph.left; x < glyph.right; ++x) ink += panePicture->Row(y)[x] == 0 ? 1 : 0;
  EXPECT_GT(ink, 3) << "the caption button's glyph";
  auto* bar = new TestBar;
  // A 48 x 44 button size matches the bar's height of 44 (130..174).
  bar->SetButtonSize(48, 44);
  w.Add(bar, CRect(0, 130, 300, 174));
  bar->EnableButton(32772, false, false);
  bar->SetButtonChecked(32773, true, false);
  bar->Invalidate();
  bar->UpdateWindow();
  const auto barPicture = bar->BackingSurface();
  EXPECT_TRUE(vtui::SaveSurfacePng(*barPicture, std::string(VT_SNAPSHOT_DIR) + "/kit_button_bar.png"));
  // Each button shows the image of its state in its middle.
  const struct {
    int command;
    uint32_t image;
  } buttons[] = {{32771, Pixel(RGB(0x2E, 0x6F, 0xD1))}, {32772, 0xFFFFFF}, {32773, Pixel(RGB(0xC8, 0x32, 0x2D))}};
  for (const auto& b : buttons) {
    const CPoint middle = bar->FindButton(b.command)->m_rect.CenterPoint();
    EXPECT_EQ(b.image, barPicture->Row(middle.y)[middle.x]) << b.command;
  }
}

}  // namespace
