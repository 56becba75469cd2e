// Property sheets: pages from their templates under tabs (enabled whatever the template says),
// OK and Apply applying the pages that were shown, Cancel taking nothing, SetModified and the
// user's changes enabling Apply, and a page that refuses to be left or applied keeping the
// sheet where it is.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "CComboBox.h"
#include "CPropertySheet.h"
#include "CTabCtrl.h"
#include "ControlTestSupport.h"
#include "DataExchange.h"
#include "DialogTestHooks.h"
#include "ModuleResources.h"
#include "SheetFrame.h"
#include "SystemMetrics.h"
#include "UiTestSupport.h"
#include "WindowWidget.h"

// Three page templates: 3320 and 3321 are the Fixture's pages, 3322 the page of the
// disabled-template test; each has an edit with id 1001, the control RecordingPage exchanges.
VT_MODULE_RESOURCES(g_sheetTestResources, R"(DIALOG 3320 0 0 180 90
STYLE 0x40C00000
FONT 8 "MS Shell Dlg"
CAPTION "&General"
CONTROL "Frames:" -1 "Static" 0x50000000 7 9 40 8
CONTROL "" 1001 "Edit" 0x50810080 50 7 60 12
CONTROL "&Batch mode" 1002 "Button" 0x50010003 7 27 100 10
END
DIALOG 3321 0 0 150 110
STYLE 0x40C00000
FONT 8 "MS Shell Dlg"
CAPTION "&DV Mode"
CONTROL "" 1001 "Edit" 0x50810080 7 7 60 12
END
DIALOG 3322 0 0 180 110
STYLE 0x48C00000
FONT 8 "MS Shell Dlg"
CAPTION "&Output"
CONTROL "" 1001 "Edit" 0x50810080 7 7 60 12
CONTROL "" 1005 "msctls_updown32" 0x50000036 67 7 10 12
CONTROL "&Batch mode" 1002 "Button" 0x50010003 7 27 100 10
CONTROL "&AVI" 1003 "Button" 0x50030009 7 41 100 10
CONTROL "&DV" 1004 "Button" 0x50000009 7 53 100 10
CONTROL "" 1006 "ComboBox" 0x50210003 7 67 100 60
CONTROL "&Browse" 1007 "Button" 0x50010000 7 87 60 14
END
)");

namespace {

/// Records what the sheet asks of it; its value is an edit checked to 1..99.
class RecordingPage : public CPropertyPage {
public:
  RecordingPage(UINT id, std::vector<std::string>* log, const char* name)
      : CPropertyPage(id), m_log(log), m_name(name) {}

  // Starts at 5, which the cancel test expects to survive; an exchange fills it from edit 1001 and
  // rejects text outside 1..99, so "500" fails while "50" passes.
  int value = 5;
  // When TRUE, OnApply answers FALSE without calling the base; the last test uses this to see the
  // sheet stay open and return to this page.
  BOOL refuseApply = FALSE;

  BOOL OnSetActive() override {
    m_log->push_back(m_name + " active");
    return CPropertyPage::OnSetActive();
  }
  // Logs after the base call, because the base's answer decides between "left" and "kept".
  BOOL OnKillActive() override {
    const BOOL ok = CPropertyPage::OnKillActive();
    m_log->push_back(m_name + (ok ? " left" : " kept"));
    return ok;
  }
  BOOL OnApply() override {
    m_log->push_back(m_name + " apply");
    return refuseApply ? FALSE : CPropertyPage::OnApply();
  }
  // OnOK and OnReset only log, without calling the base; the expected logs place each page's "ok"
  // right after its "apply", and "reset" alone on Cancel.
  void OnOK() override { m_log->push_back(m_name + " ok"); }
  void OnReset() override { m_log->push_back(m_name + " reset"); }

protected:
  // On leaving or applying, the text of edit 1001 goes into value and the range check runs; a
  // failed check shows a box, which QuietBoxes counts.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 1001, value);
    DDV_MinMaxInt(dx, value, 1, 99);
  }

private:
  std::vector<std::string>* m_log;
  std::string m_name;
};

/// A sheet with two pages, run modally while body drives it.
struct Fixture {
  // Declared first: members are built in declaration order, and the pages take its address when
  // they are built.
  std::vector<std::string> log;
  RecordingPage general{3320, &log, "general"};
  RecordingPage dv{3321, &log, "dv"};
  // Declared after the pages, so it is destroyed before them while it still holds their addresses
  // from AddPage.
  CPropertySheet sheet{"Options"};
  Fixture() {
    sheet.AddPage(&general);
    sheet.AddPage(&dv);
  }
  // The zero-delay timer holds body until DoModal's loop runs, so body drives a live modal sheet;
  // each body ends by closing it, and DoModal answers IDOK or IDCANCEL.
  INT_PTR Run(const std::function<void()>& body) {
    QTimer::singleShot(0, body);
    return sheet.DoModal();
  }
};

/// Suppresses and counts the boxes a failed exchange shows.
struct QuietBoxes {
  QuietBoxes() {
    vtui::SetMessageBoxHook([this](HWND, const std::string&, const std::string&, UINT) {
      ++count;
      return IDOK;
    });
  }
  // The hook captures this, so it is cleared before the object goes away.
  ~QuietBoxes() { vtui::SetMessageBoxHook(nullptr); }
  int count = 0;
};

}  // namespace

TEST(PropertySheet, OkAppliesThePagesThatWereShownAndCloses) {
  Fixture f;
  const INT_PTR result = f.Run([&] {
    EXPECT_EQ(2, f.sheet.GetTabControl()->GetItemCount());
    EXPECT_EQ(&f.general, f.sheet.GetActivePage());
    EXPECT_EQ(nullptr, f.dv.m_hWnd);  // not shown yet, so not made
    SetDlgItemText(f.general.m_hWnd, 1001, "12");
    // OK first leaves the active page, reading "12", then applies and confirms it; dv, never
    // shown, gets no calls.
    f.sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(IDOK, result);
  EXPECT_EQ(12, f.general.value);
  const std::vector<std::string> expected = {"general active", "general left", "general apply", "general ok"};
  EXPECT_EQ(expected, f.log);
  EXPECT_EQ(nullptr, f.general.m_hWnd);
}

TEST(PropertySheet, ApplyIsEnabledByAModifiedPageAndAppliesWithoutClosing) {
  Fixture f;
  const INT_PTR result = f.Run([&] {
    vtui::SheetFrame& frame = f.sheet.Frame();
    EXPECT_FALSE(frame.IsApplyEnabled());
    ASSERT_TRUE(f.sheet.SetActivePage(1));
    f.dv.SetModified();
    EXPECT_TRUE(frame.IsApplyEnabled());
    SetDlgItemText(f.dv.m_hWnd, 1001, "40");
    // Cleared so only Apply's calls remain: leaving dv, then general and dv applied in index
    // order, each with its ok; general is applied though only dv was modified.
    f.log.clear();
    f.sheet.SendMessage(WM_COMMAND, MAKEWPARAM(ID_APPLY_NOW, BN_CLICKED), 0);
    EXPECT_TRUE(f.sheet.ContinueModal());
    EXPECT_FALSE(frame.IsApplyEnabled());
    EXPECT_FALSE(f.dv.IsModified());
    const std::vector<std::string> applied = {"dv left", "general apply", "general ok", "dv apply", "dv ok"};
    EXPECT_EQ(applied, f.log);
    // Apply while nothing is modified does nothing, as its disabled button does.
    f.log.clear();
    f.sheet.SendMessage(WM_COMMAND, MAKEWPARAM(ID_APPLY_NOW, BN_CLICKED), 0);
    EXPECT_TRUE(f.log.empty());
    f.sheet.PressButton(PSBTN_CANCEL);
  });
  // Cancel ends the sheet, yet dv.value stays 40: Apply already read it, and OnReset here only
  // logs.
  EXPECT_EQ(IDCANCEL, result);
  EXPECT_EQ(40, f.dv.value);
}

TEST(PropertySheet, APageOfADisabledTemplateIsShownEnabledAndWhatTheUserChangesEnablesApply) {
  // Page templates usually carry WS_DISABLED, as 3322 does.
  CPropertyPage page(3322);
  CPropertySheet sheet("Options");
  sheet.AddPage(&page);
  // Modeless, with no modal loop; Pump lets the queued show and layout events run before the
  // checks.
  ASSERT_TRUE(sheet.Create());
  sheet.ShowWindow(SW_SHOW);
  uitest::Pump(20);
  EXPECT_TRUE(page.IsWindowEnabled());
  const vtui::SheetFrame& frame = sheet.Frame();
  auto* combo = static_cast<CComboBox*>(page.GetDlgItem(1006));
  for (const char* name : {"a", "b", "c"}) combo->AddString(name);
  // Filling the controls from the program is no change of the user's.
  SetDlgItemText(page.m_hWnd, 1001, "12");
  CheckDlgButton(page.m_hWnd, 1002, BST_CHECKED);
  CheckRadioButton(page.m_hWnd, 1003, 1004, 1004);
  combo->SetCurSel(0);
  EXPECT_FALSE(frame.IsApplyEnabled());
  // Each case acts on the page, and changes says whether Apply and the modified flag must follow;
  // the acts build on each other, as the checks after the loop show.
  const struct {
    const char* what;
    std::function<void()> act;
    bool changes;
  } cases[] = {
      {"a click on the check box",
       [&] { ctltest::Click(ctltest::InnerOf(page.GetDlgItem(1002)), QPoint(5, 5)); }, true},
      {"a click on a radio button",
       [&] { ctltest::Click(ctltest::InnerOf(page.GetDlgItem(1003)), QPoint(5, 5)); }, true},
      {"a character typed", [&] { ctltest::TypeText(page.GetDlgItem(1001), "3"); }, true},
      {"a step of the up-down", [&] { ctltest::Click(page.GetDlgItem(1005)->Widget(), QPoint(5, 3)); }, true},
      {"a list choice", [&] { ctltest::PressKey(combo, Qt::Key_Down); }, true},
      {"a click on a push button",
       [&] { ctltest::Click(ctltest::InnerOf(page.GetDlgItem(1007)), QPoint(5, 5)); }, false},
      {"the program's text", [&] { SetDlgItemText(page.m_hWnd, 1001, "40"); }, false},
  };
  for (const auto& c : cases) {
    // Cleared before each case so it is judged alone; without it the first change would leave
    // Apply enabled for every later case.
    page.SetModified(FALSE);
    c.act();
    EXPECT_EQ(c.changes, frame.IsApplyEnabled()) << c.what;
    EXPECT_EQ(c.changes, page.IsModified() != FALSE) << c.what;
  }
  // The clicks took effect: the check box the program checked is now unchecked, radio 1003
  // replaced 1004, and Down moved the combo from 0 to 1.
  EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(page.m_hWnd, 1002));
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page.m_hWnd, 1003));
  EXPECT_EQ(1, combo->GetCurSel());
  sheet.PressButton(PSBTN_CANCEL);
}

TEST(PropertySheet, CancelTakesNothingAndResetsThePages) {
  Fixture f;
  const INT_PTR result = f.Run([&] {
    SetDlgItemText(f.general.m_hWnd, 1001, "77");
    // WM_CLOSE counts as Cancel: nothing reads "77", so value keeps its 5, and only general, the
    // page shown, is reset without being left first.
    f.sheet.SendMessage(WM_CLOSE);
  });
  EXPECT_EQ(IDCANCEL, result);
  EXPECT_EQ(5, f.general.value);
  const std::vector<std::string> expected = {"general active", "general reset"};
  EXPECT_EQ(expected, f.log);
}

TEST(PropertySheet, APageWithBadValuesKeepsItsTabAndTheSheetOpen) {
  Fixture f;
  QuietBoxes boxes;
  const INT_PTR result = f.Run([&] {
    // "500" is outside 1..99, so the page refuses to be left: the tab switch fails with the first
    // box and OK keeps the sheet open with the second.
    SetDlgItemText(f.general.m_hWnd, 1001, "500");
    EXPECT_FALSE(f.sheet.SetActivePage(1));
    EXPECT_EQ(0, f.sheet.GetActiveIndex());
    f.sheet.PressButton(PSBTN_OK);
    EXPECT_TRUE(f.sheet.ContinueModal());
    SetDlgItemText(f.general.m_hWnd, 1001, "50");
    ASSERT_TRUE(f.sheet.SetActivePage(1));
    // A page that refuses to apply is shown again and the sheet stays.
    f.general.refuseApply = TRUE;
    f.sheet.PressButton(PSBTN_OK);
    // general's apply fails, so the sheet brings back page 0 though dv was active.
    EXPECT_TRUE(f.sheet.ContinueModal());
    EXPECT_EQ(0, f.sheet.GetActiveIndex());
    f.general.refuseApply = FALSE;
    // With valid text and no refusal OK closes; the refusal showed no box, so the count stays at
    // 2.
    f.sheet.PressButton(PSBTN_OK);
  });
  EXPECT_EQ(IDOK, result);
  EXPECT_EQ(2, boxes.count);
  EXPECT_EQ(50, f.general.value);
}

TEST(PropertySheet, PagesSitInThePageAreaUnderTheTabs) {
  std::vector<std::string> log;
  RecordingPage general(3320, &log, "general");
  RecordingPage dv(3321, &log, "dv");
  CPropertySheet sheet("Options");
  sheet.AddPage(&general);
  sheet.AddPage(&dv);
  ASSERT_TRUE(sheet.Create());
  // The page area holds the largest page; every page is placed at its top left.
  const SIZE a = general.TemplateSize(), b = dv.TemplateSize();
  const RECT area = sheet.Frame().PageRect();
  EXPECT_EQ(std::max(a.cx, b.cx), area.right - area.left);
  EXPECT_EQ(std::max(a.cy, b.cy), area.bottom - area.top);
  CRect page;
  general.GetWindowRect(&page);
  sheet.ScreenToClient(&page);
  EXPECT_EQ(area.left, page.left);
  EXPECT_EQ(area.top, page.top);
  EXPECT_FALSE(general.GetStyle() & WS_CAPTION);
  EXPECT_TRUE(general.GetStyle() & WS_CHILD);
  CRect tabs;
  sheet.GetTabControl()->GetWindowRect(&tabs);
  sheet.ScreenToClient(&tabs);
  // The page area's top-left lies inside the tab control, so pages cover its body under the strip.
  EXPECT_TRUE(tabs.PtInRect(CPoint(area.left, area.top)));
  // The sheet as it looks, with its controls, for review.
  sheet.ShowWindow(SW_SHOW);
  sheet.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // The sheet is a dialog's colour, as its pages are.
  for (CWnd* window : {static_cast<CWnd*>(&sheet), static_cast<CWnd*>(&general)}) {
    const auto surface = window->BackingSurface();
    ASSERT_GT(surface->width, 2);
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    // Pixel (1,1) keeps off the edge; COLORREF holds red in the low byte while the surface stores
    // 0xRRGGBB, so face 0x563412 is compared as 0x123456, the mask dropping the top byte.
    EXPECT_EQ((GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face), surface->Row(1)[1] & 0xFFFFFF);
  }
  // Queued layout and paint events first, so the picture shows the controls laid out.
  QApplication::processEvents();
  QDir().mkpath(VT_SNAPSHOT_DIR);
  sheet.Widget()->Outer()->grab().save(QString(VT_SNAPSHOT_DIR) + "/property_sheet.png");
  // A modeless sheet goes with OK.
  sheet.PressButton(PSBTN_OK);
  EXPECT_EQ(nullptr, sheet.m_hWnd);
}

TEST(PropertySheet, TheTabsShowTheirLabelsAndAClickOnATabShowsItsPage) {
  std::vector<std::string> log;
  RecordingPage general(3320, &log, "general");
  RecordingPage dv(3321, &log, "dv");
  CPropertySheet sheet("Options");
  sheet.AddPage(&general);
  sheet.AddPage(&dv);
  ASSERT_TRUE(sheet.Create());
  sheet.ShowWindow(SW_SHOW);
  uitest::Pump(20);
  CTabCtrl* tabs = sheet.GetTabControl();
  ASSERT_EQ(2, tabs->GetItemCount());
  CRect second;
  ASSERT_TRUE(tabs->GetItemRect(1, &second));
  ASSERT_GT(second.Height(), 10) << "a strip the user can see";
  // A real click in the middle of the second tab's rectangle, on the widget shown there.
  const QPoint centre(second.left + second.Width() / 2, second.top + second.Height() / 2);
  QWidget* outer = tabs->Widget();
  // The events go to the inner widget under the point, so the point is mapped into its
  // coordinates.
  QWidget* under = outer->childAt(centre);
  ASSERT_NE(nullptr, under) << "the tab strip lies under the tab's rectangle";
  const QPoint at = under->mapFrom(outer, centre);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(under->mapToGlobal(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(under, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(under->mapToGlobal(at)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(under, &release);
  // The click moved both the sheet's active page and the tab selection, and made dv on its first
  // activation.
  EXPECT_EQ(1, sheet.GetActiveIndex());
  EXPECT_EQ(1, tabs->GetCurSel());
  ASSERT_NE(nullptr, dv.m_hWnd);
  EXPECT_TRUE(dv.IsWindowVisible());
  EXPECT_FALSE(general.IsWindowVisible());
  sheet.PressButton(PSBTN_CANCEL);
  EXPECT_EQ(nullptr, sheet.m_hWnd);
}
