// The standard controls tell their parent once per change and never without one; keys go
// through the control's window procedure before the toolkit sees them; subclassing objects
// take over a control's messages; notifications come back to the control's own map first.

#include <gtest/gtest.h>

#include <QClipboard>

#include "CButton.h"
#include "CDC.h"
#include "CGdiObject.h"
#include "CComboBox.h"
#include "CEdit.h"
#include "CListBox.h"
#include "CSliderCtrl.h"
#include "CSpinButtonCtrl.h"
#include "CStatic.h"
#include "CTabCtrl.h"
#include "ControlFactory.h"
#include "ControlTestSupport.h"
#include "UiTestSupport.h"

using ctltest::ParentWnd;

namespace {

class Notifications : public ::testing::Test {
protected:
  // Each test gets a fresh parent window. The tests use its notification counts, notes, refusal
  // answer, last UDN_DELTAPOS, and scroll log.
  void SetUp() override { ASSERT_TRUE(parent.Make()); }
  ParentWnd parent;
};

TEST_F(Notifications, AnEditTellsEveryChangeOnceAndNoneWithoutAChange) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER, CRect(5, 5, 200, 30), &parent, 20));
  // Text set by the program sends EN_CHANGE too, once.
  edit.SetWindowText("12");
  EXPECT_EQ(1, parent.Count(EN_CHANGE));
  edit.SetWindowText("12");
  EXPECT_EQ(1, parent.Count(EN_CHANGE)) << "the same text is no change";
  edit.SetSel(2, 2);
  // With the caret at the end, each of the two typed characters adds one notification: 1 + 2 = 3.
  ctltest::TypeText(&edit, "34");
  EXPECT_EQ("1234", edit.GetWindowText());
  EXPECT_EQ(3, parent.Count(EN_CHANGE)) << "one per typed character";
  EXPECT_TRUE(edit.GetModify());
  ctltest::PressKey(&edit, Qt::Key_Backspace, "\b");
  EXPECT_EQ("123", edit.GetWindowText());
  EXPECT_EQ(4, parent.Count(EN_CHANGE));
  ctltest::PressKey(&edit, Qt::Key_Left);
  // On "123" with the caret at 3, Left moves it to 2 and Delete removes the "3".
  ctltest::PressKey(&edit, Qt::Key_Delete);
  EXPECT_EQ("12", edit.GetWindowText()) << "keys without a character act at WM_KEYDOWN";
  EXPECT_EQ(5, parent.Count(EN_CHANGE));
  // Every notification carries the edit's id, 20.
  for (const auto& note : parent.notes) EXPECT_EQ(20u, note.id);
}

TEST_F(Notifications, AnEditTellsItsFocus) {
  CEdit first, second;
  ASSERT_TRUE(first.Create(WS_VISIBLE | WS_BORDER, CRect(5, 5, 200, 30), &parent, 21));
  ASSERT_TRUE(second.Create(WS_VISIBLE | WS_BORDER, CRect(5, 40, 200, 65), &parent, 22));
  first.SetFocus();
  // Focus events come through the event loop, so the test waits rather than checking at once.
  ASSERT_TRUE(uitest::WaitUntil([&] { return parent.Count(EN_SETFOCUS) == 1; }));
  EXPECT_EQ(&first, CWnd::GetFocus());
  second.SetFocus();
  ASSERT_TRUE(uitest::WaitUntil([&] { return parent.Count(EN_SETFOCUS) == 2; }));
  // Moving focus to the second edit makes the first one send EN_KILLFOCUS.
  EXPECT_EQ(1, parent.Count(EN_KILLFOCUS));
  EXPECT_EQ(&second, CWnd::GetFocus());
}

TEST_F(Notifications, AnEditThatGoesWithTheFocusTellsItLosesIt) {
  // The edit itself goes, or the window that holds it: either way it says so while its parent
  // still stands (the kit's edits switch the main window's accelerators back on then).
  for (const bool holderGoes : {false, true}) {
    SCOPED_TRACE(holderGoes ? "the window goes" : "the edit goes");
    ParentWnd holder;
    ASSERT_TRUE(holder.Make());
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER, CRect(5, 5, 200, 30), &holder, 23));
    edit.SetFocus();
    ASSERT_TRUE(uitest::WaitUntil([&] { return holder.Count(EN_SETFOCUS) == 1; }));
    if (holderGoes)
      holder.DestroyWindow();
    else
      edit.DestroyWindow();
    // The count is taken right after DestroyWindow returns, so the notification is sent during the
    // destroy itself.
    EXPECT_EQ(1, holder.Count(EN_KILLFOCUS));
    // After pumping events there is still one, so no later duplicate arrives.
    uitest::Pump(20);
    EXPECT_EQ(1, holder.Count(EN_KILLFOCUS)) << "once";
  }
}

/// An edit that keeps out every character but digits and Backspace.
class DigitsEdit : public CEdit {
public:
  std::vector<UINT> seen;

protected:
  DECLARE_MESSAGE_MAP()
  void OnChar(UINT key, UINT repeat, UINT flags) {
    seen.push_back(key);
    // Digits and 0x08, Backspace, reach CEdit; every other character stops here and is not typed.
    if ((key >= '0' && key <= '9') || key == 0x08) CEdit::OnChar(key, repeat, flags);
  }
};

BEGIN_MESSAGE_MAP(DigitsEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

TEST_F(Notifications, ACharacterAHandlerPassesOnIsTypedAndOneItSwallowsIsNot) {
  DigitsEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER, CRect(5, 5, 200, 30), &parent, 23));
  ctltest::TypeText(&edit, "1a2-3");
  EXPECT_EQ("123", edit.GetWindowText());
  // All five characters reach the handler, including the two it keeps out.
  EXPECT_EQ((std::vector<UINT>{'1', 'a', '2', '-', '3'}), edit.seen);
  // Ctrl+V reaches the handler as its control character and is kept out: nothing is pasted.
  QApplication::clipboard();
  ctltest::PressKey(&edit, Qt::Key_V, QString(), Qt::ControlModifier);
  // Ctrl+V arrives as 0x16, 'V' minus 0x40.
  EXPECT_EQ(0x16u, edit.seen.back());
  EXPECT_EQ("123", edit.GetWindowText());
  // A WM_CHAR sent by the program goes the same way.
  edit.SendMessage(WM_CHAR, '4', 1);
  edit.SendMessage(WM_CHAR, 'x', 1);
  EXPECT_EQ("1234", edit.GetWindowText());
  // "4" adds one change to the three from "1", "2" and "3"; the swallowed characters add none.
  EXPECT_EQ(4, parent.Count(EN_CHANGE));
}

TEST_F(Notifications, ANumberStyleEditTakesDigitsOnly) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_NUMBER, CRect(5, 5, 200, 30), &parent, 24));
  ctltest::TypeText(&edit, "4x2");
  EXPECT_EQ("42", edit.GetWindowText());
}

TEST_F(Notifications, AComboBoxTellsTheUsersChoiceOnly) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(5, 5, 200, 120), &parent, 30));
  for (const char* name : {"a", "b", "c"}) combo.AddString(name);
  combo.SetCurSel(0);
  // A selection made by the program sends no CBN_SELCHANGE.
  EXPECT_EQ(0, parent.Count(CBN_SELCHANGE));
  ctltest::PressKey(&combo, Qt::Key_Down);
  EXPECT_EQ(1, combo.GetCurSel());
  EXPECT_EQ(1, parent.Count(CBN_SELCHANGE));
  EXPECT_EQ("b", combo.GetWindowText());
  ctltest::PressKey(&combo, Qt::Key_Down);
  // The first Down reaches index 2. The second is at the end of the list, changes nothing, and
  // sends nothing.
  ctltest::PressKey(&combo, Qt::Key_Down);
  EXPECT_EQ(2, combo.GetCurSel());
  EXPECT_EQ(2, parent.Count(CBN_SELCHANGE)) << "no change at the end of the list";
}

TEST_F(Notifications, AListBoxTellsTheUsersChoiceWithLbsNotifyOnly) {
  for (const DWORD style : {LBS_NOTIFY, DWORD{0}}) {
    // Clearing the notes keeps each style's count separate.
    parent.notes.clear();
    CListBox list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | style, CRect(5, 5, 200, 120), &parent, 40));
    for (const char* name : {"a", "b", "c"}) list.AddString(name);
    list.SetCurSel(0);
    ctltest::PressKey(&list, Qt::Key_Down);
    EXPECT_EQ(1, list.GetCurSel());
    EXPECT_EQ(style ? 1 : 0, parent.Count(LBN_SELCHANGE));
  }
}

TEST_F(Notifications, AnUpDownAsksBeforeEachStepAndARefusalKeepsThePosition) {
  CEdit buddy;
  ASSERT_TRUE(buddy.Create(WS_VISIBLE, CRect(5, 5, 100, 30), &parent, 51));
  CSpinButtonCtrl spin;
  // UDS_SETBUDDYINT writes each new position into the buddy edit's text.
  ASSERT_TRUE(spin.Create(WS_VISIBLE | UDS_SETBUDDYINT, CRect(100, 5, 116, 45), &parent, 52));
  spin.SetBuddy(&buddy);
  // The control spans 40 pixels in height. Clicks at y 5 and y 35 hit the upper and lower arrow.
  spin.SetPos(50);
  QWidget* arrows = spin.Widget();
  const struct {
    QPoint at;  // the upper arrow or the lower one
    LRESULT refuse;
    int delta;     // UDN_DELTAPOS's iDelta
    int position;  // afterwards
  } steps[] = {
      {QPoint(8, 5), 0, -1, 49},   // the default range runs from 100 down to 0: up lowers
      {QPoint(8, 35), 0, 1, 50},   {QPoint(8, 5), 1, -1, 50},
      {QPoint(8, 35), 1, 1, 50},
  };
  int asked = 0;
  for (const auto& s : steps) {
    // A nonzero answer to UDN_DELTAPOS refuses the step and leaves the position as it was.
    parent.refuse = s.refuse;
    ctltest::Click(arrows, s.at);
    ++asked;
    // The parent is asked before every step, whether the step is then refused or not.
    EXPECT_EQ(asked, parent.Count(static_cast<UINT>(UDN_DELTAPOS), WM_NOTIFY));
    EXPECT_EQ(s.delta, parent.lastDelta.iDelta);
    EXPECT_EQ(52u, parent.lastDelta.hdr.idFrom);
    EXPECT_EQ(spin.m_hWnd, parent.lastDelta.hdr.hwndFrom);
    EXPECT_EQ(s.position, spin.GetPos32());
    EXPECT_EQ(std::to_string(s.position), buddy.GetWindowText());
  }
  EXPECT_EQ(50, parent.lastDelta.iPos) << "the position before the step";
  // The parent hears of a step that happened, with the new position.
  ASSERT_FALSE(parent.scrolls.empty());
  EXPECT_EQ(WM_VSCROLL, parent.scrolls.front().first);
  // The first step, 50 to 49, is reported as WM_VSCROLL with SB_THUMBPOSITION and the new position
  // in the high word.
  EXPECT_EQ(MAKEWPARAM(SB_THUMBPOSITION, 49), parent.scrolls.front().second);
  // At the end of the range the parent is still asked, and the position stays.
  parent.refuse = 0;
  // In the range 0 to 50 up raises the position. At 50 it is already at the top, so the parent is
  // asked but the position stays.
  spin.SetRange32(0, 50);
  ctltest::Click(arrows, QPoint(8, 5));
  EXPECT_EQ(1, parent.lastDelta.iDelta) << "up raises now";
  EXPECT_EQ(50, spin.GetPos32());
}

TEST_F(Notifications, ATrackbarTellsTheUsersMovesOnly) {
  CSliderCtrl slider;
  ASSERT_TRUE(slider.Create(WS_VISIBLE, CRect(5, 5, 200, 30), &parent, 60));
  slider.SetPos(10);
  // SetPos from the program reports nothing.
  EXPECT_TRUE(parent.scrolls.empty());
  ctltest::PressKey(&slider, Qt::Key_Right);
  EXPECT_EQ(11, slider.GetPos());
  // One Right key moves 10 to 11 and reports TB_LINEDOWN, then TB_ENDTRACK.
  ASSERT_EQ(2u, parent.scrolls.size());
  EXPECT_EQ(WM_HSCROLL, parent.scrolls[0].first);
  EXPECT_EQ(TB_LINEDOWN, LOWORD(parent.scrolls[0].second));
  EXPECT_EQ(TB_ENDTRACK, LOWORD(parent.scrolls[1].second));
}

TEST_F(Notifications, ATabControlOffersTheChangeAndARefusalKeepsTheTab) {
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_VISIBLE, CRect(5, 5, 300, 150), &parent, 80));
  tabs.InsertItem(0, "General");
  tabs.InsertItem(1, "Output");
  QWidget* bar = ctltest::InnerOf(&tabs);
  CRect second;
  ASSERT_TRUE(tabs.GetItemRect(1, &second));
  // With a refusal the tab control still asks with TCN_SELCHANGING, but it sends no TCN_SELCHANGE
  // and keeps tab 0.
  parent.refuse = 1;
  ctltest::Click(bar, QPoint(second.CenterPoint().x, second.CenterPoint().y));
  EXPECT_EQ(1, parent.Count(static_cast<UINT>(TCN_SELCHANGING), WM_NOTIFY));
  EXPECT_EQ(0, parent.Count(static_cast<UINT>(TCN_SELCHANGE), WM_NOTIFY));
  EXPECT_EQ(0, tabs.GetCurSel());
  parent.refuse = 0;
  ctltest::Click(bar, QPoint(second.CenterPoint().x, second.CenterPoint().y));
  EXPECT_EQ(2, parent.Count(static_cast<UINT>(TCN_SELCHANGING), WM_NOTIFY));
  EXPECT_EQ(1, parent.Count(static_cast<UINT>(TCN_SELCHANGE), WM_NOTIFY));
  EXPECT_EQ(1, tabs.GetCurSel());
  tabs.SetCurSel(0);
  EXPECT_EQ(1, parent.Count(static_cast<UINT>(TCN_SELCHANGE), WM_NOTIFY)) << "the program's change tells nobody";
}

/// A button object that takes over a template's button and counts what reaches it.
class TakenButton : public CButton {
public:
  int downs = 0;
  int presubclassed = 0;
  // The count shows PreSubclassWindow runs once during SubclassDlgItem.
  void PreSubclassWindow() override { ++presubclassed; }

protected:
  DECLARE_MESSAGE_MAP()
  void OnLButtonDown(UINT flags, CPoint point) {
    ++downs;
    CButton::OnLButtonDown(flags, point);
  }
};

BEGIN_MESSAGE_MAP(TakenButton, CButton)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

vt::DialogControlTemplate ButtonItem(WORD id, DWORD style) {
  // The template entry describes a visible control of the "Button" class with the text "&OK".
  vt::DialogControlTemplate item;
  item.text = "&OK";
  item.id = id;
  item.className = "Button";
  item.style = WS_VISIBLE | style;
  return item;
}

TEST_F(Notifications, ASubclassingObjectTakesOverTheControlsMessages) {
  // The layer makes the control with its own object. The handle is kept to check that subclassing
  // keeps the same window.
  CWnd* made = vtui::CreateControlWindow(ButtonItem(1, BS_PUSHBUTTON), RECT{5, 5, 80, 30}, &parent);
  ASSERT_NE(nullptr, made);
  const HWND handle = made->m_hWnd;
  TakenButton ok;
  // The control is found by id 1 under the parent. Afterwards both FromHandle and GetDlgItem
  // return the new object.
  ASSERT_TRUE(ok.SubclassDlgItem(1, &parent));
  EXPECT_EQ(1, ok.presubclassed);
  EXPECT_EQ(handle, ok.m_hWnd);
  EXPECT_EQ(&ok, CWnd::FromHandle(handle));
  EXPECT_EQ(&ok, parent.GetDlgItem(1));
  EXPECT_EQ(&parent, ok.GetParent());
  // The real click reaches the new object's map first; the class still clicks.
  ctltest::Click(ctltest::InnerOf(&ok), QPoint(10, 10));
  EXPECT_EQ(1, ok.downs);
  EXPECT_EQ(1, parent.Count(BN_CLICKED));
  EXPECT_EQ("&OK", ok.GetWindowText());
  // A second subclass of the same object is refused, and so is a handle of no window.
  CWnd* other = vtui::CreateControlWindow(ButtonItem(2, BS_PUSHBUTTON), RECT{5, 40, 80, 60}, &parent);
  ASSERT_NE(nullptr, other);
  // An object that already has a window refuses a second one.
  EXPECT_FALSE(ok.SubclassWindow(other->m_hWnd));
  TakenButton spare;
  EXPECT_FALSE(spare.SubclassWindow(reinterpret_cast<HWND>(0x12345)));
  // Given back, the window lives on with a plain object of the layer.
  EXPECT_EQ(handle, ok.UnsubclassWindow());
  EXPECT_EQ(nullptr, ok.m_hWnd);
  CWnd* back = CWnd::FromHandle(handle);
  ASSERT_NE(nullptr, back);
  EXPECT_NE(nullptr, dynamic_cast<CButton*>(back));
  ctltest::Click(ctltest::InnerOf(back), QPoint(10, 10));
  EXPECT_EQ(1, ok.downs);
  EXPECT_EQ(2, parent.Count(BN_CLICKED));
}

TEST_F(Notifications, ASubclassedControlGoesWithItsObject) {
  ASSERT_NE(nullptr, vtui::CreateControlWindow(ButtonItem(3, BS_OWNERDRAW), RECT{5, 5, 80, 30}, &parent));
  HWND handle = nullptr;
  {
    TakenButton ok;
    ASSERT_TRUE(ok.SubclassDlgItem(3, &parent));
    handle = ok.m_hWnd;
  }
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(nullptr, parent.GetDlgItem(3));
}

/// An edit that handles its own EN_CHANGE; with keep false it lets the parent see it too.
class SelfWatchingEdit : public CEdit {
public:
  int changes = 0;
  BOOL share = FALSE;

protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnChange() {
    ++changes;
    // Returning TRUE while share is FALSE marks the change as handled and keeps it from the
    // parent. Returning FALSE lets the parent see it as well.
    return !share;
  }
  // The colour handler sets the DC's text colour and answers with the white stock brush.
  HBRUSH CtlColor(CDC* dc, UINT) {
    dc->SetTextColor(RGB(1, 2, 3));
    return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  }
};

BEGIN_MESSAGE_MAP(SelfWatchingEdit, CEdit)
ON_CONTROL_REFLECT_EX(EN_CHANGE, OnChange)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

TEST_F(Notifications, AControlsOwnMapHearsItsNotificationBeforeTheParent) {
  SelfWatchingEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE, CRect(5, 5, 200, 30), &parent, 25));
  edit.SetWindowText("a");
  EXPECT_EQ(1, edit.changes);
  EXPECT_EQ(0, parent.Count(EN_CHANGE)) << "taken by the control";
  edit.share = TRUE;
  edit.SetWindowText("b");
  EXPECT_EQ(2, edit.changes);
  EXPECT_EQ(1, parent.Count(EN_CHANGE)) << "left to the parent too";
  // Colours: the parent's default hands the question to the control.
  CDC dc;
  // wParam carries the DC and lParam the edit's handle. The parent's default passes the question
  // to the edit, so the reply is the edit's brush and the DC holds its colour.
  const LRESULT brush = parent.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(&dc),
                                           reinterpret_cast<LPARAM>(edit.m_hWnd));
  EXPECT_EQ(reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)), brush);
  EXPECT_EQ(RGB(1, 2, 3), dc.GetTextColor());
}

/// An up-down that answers its own UDN_DELTAPOS: it refuses every step down.
class OneWaySpin : public CSpinButtonCtrl {
public:
  int asked = 0;

protected:
  DECLARE_MESSAGE_MAP()
  void OnDelta(NMHDR* header, LRESULT* result) {
    ++asked;
    *result = reinterpret_cast<NMUPDOWN*>(header)->iDelta < 0;
  }
};

BEGIN_MESSAGE_MAP(OneWaySpin, CSpinButtonCtrl)
ON_NOTIFY_REFLECT(UDN_DELTAPOS, OnDelta)
END_MESSAGE_MAP()

TEST_F(Notifications, AReflectedNotifyIsAnsweredByTheControl) {
  OneWaySpin spin;
  ASSERT_TRUE(spin.Create(WS_VISIBLE, CRect(5, 5, 21, 45), &parent, 53));
  spin.SetRange32(0, 10);
  spin.SetPos(5);
  ctltest::Click(spin.Widget(), QPoint(8, 5));
  ctltest::Click(spin.Widget(), QPoint(8, 35));
  EXPECT_EQ(2, spin.asked);
  EXPECT_EQ(0, parent.Count(static_cast<UINT>(UDN_DELTAPOS), WM_NOTIFY));
  EXPECT_EQ(6, spin.GetPos32()) << "up went, down was refused";
}

}  // namespace

namespace {

TEST_F(Notifications, AStaticTellsClicksWithSsNotifyOnly) {
  for (const DWORD style : {SS_NOTIFY, DWORD{0}}) {
    parent.notes.clear();
    CStatic link;
    ASSERT_TRUE(link.Create("www.example.org", WS_VISIBLE | style, CRect(5, 5, 150, 25), &parent, 1018));
    // One click and one double-click event are sent. The double click adds an STN_DBLCLK but no
    // second STN_CLICKED.
    ctltest::Click(link.Widget(), QPoint(10, 10));
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(10, 10), link.Widget()->mapToGlobal(QPointF(10, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(link.Widget(), &twice);
    EXPECT_EQ(style ? 1 : 0, parent.Count(STN_CLICKED));
    EXPECT_EQ(style ? 1 : 0, parent.Count(STN_DBLCLK));
  }
}

}  // namespace

namespace {

TEST_F(Notifications, AnUpDownWithArrowKeysStepsOnTheBuddysUpAndDownKeys) {
  CEdit buddy;
  ASSERT_TRUE(buddy.Create(WS_VISIBLE, CRect(5, 5, 100, 30), &parent, 54));
  CSpinButtonCtrl spin;
  // UDS_ARROWKEYS lets the buddy's Up and Down keys step the control. In the range 0 to 10, Up
  // moves 5 to 6.
  ASSERT_TRUE(spin.Create(WS_VISIBLE | UDS_SETBUDDYINT | UDS_ARROWKEYS, CRect(100, 5, 116, 30), &parent, 55));
  spin.SetBuddy(&buddy);
  spin.SetRange32(0, 10);
  spin.SetPos(5);
  ctltest::PressKey(&buddy, Qt::Key_Up);
  EXPECT_EQ(1, parent.Count(static_cast<UINT>(UDN_DELTAPOS), WM_NOTIFY));
  EXPECT_EQ("6", buddy.GetWindowText());
  parent.refuse = 1;
  ctltest::PressKey(&buddy, Qt::Key_Down);
  EXPECT_EQ(2, parent.Count(static_cast<UINT>(UDN_DELTAPOS), WM_NOTIFY));
  EXPECT_EQ("6", buddy.GetWindowText()) << "refused";
  // Without the style the buddy keeps its keys.
  CSpinButtonCtrl plain;
  ASSERT_TRUE(plain.Create(WS_VISIBLE | UDS_SETBUDDYINT, CRect(100, 40, 116, 60), &parent, 56));
  CEdit other;
  ASSERT_TRUE(other.Create(WS_VISIBLE, CRect(5, 40, 100, 60), &parent, 57));
  plain.SetBuddy(&other);
  ctltest::PressKey(&other, Qt::Key_Up);
  // Without the style the key produces no UDN_DELTAPOS, so the count stays at 2.
  EXPECT_EQ(2, parent.Count(static_cast<UINT>(UDN_DELTAPOS), WM_NOTIFY));
}

}  // namespace

namespace {

TEST_F(Notifications, TheTextLimitHoldsTypingAndPastingButNotTheProgramsText) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE, CRect(5, 5, 200, 30), &parent, 27));
  // The limit of 4 holds typing and pasting only. "cde" typed after "ab" keeps c and d; e is
  // refused and reported once as EN_MAXTEXT.
  edit.LimitText(4);
  edit.SetWindowText("much too long");
  EXPECT_EQ("much too long", edit.GetWindowText()) << "WM_SETTEXT is not cut to the limit";
  edit.SetWindowText("ab");
  edit.SetSel(2, 2);
  ctltest::TypeText(&edit, "cde");
  EXPECT_EQ("abcd", edit.GetWindowText());
  EXPECT_EQ(1, parent.Count(EN_MAXTEXT)) << "the refused character is told";
  // Over a selection the typed character replaces it, within the limit.
  edit.SetSel(0, 1);
  ctltest::TypeText(&edit, "x");
  EXPECT_EQ("xbcd", edit.GetWindowText());
  QApplication::clipboard()->setText("12345");
  edit.SetSel(1, 3);
  // Replacing "bc", positions 1 to 3, leaves room for 4 - 2 = 2 characters, so only "12" of
  // "12345" goes in.
  edit.Paste();
  EXPECT_EQ("x12d", edit.GetWindowText()) << "only what fits is pasted";
}

}  // namespace
