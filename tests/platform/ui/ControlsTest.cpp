// The standard controls' messages: each control answers what the program asks of it, and the
// factory builds every class of a dialog template.

#include <gtest/gtest.h>

#include <cstring>

#include "CBitmap.h"
#include "CButton.h"
#include "CComboBox.h"
#include "CEdit.h"
#include "CFont.h"
#include "CListBox.h"
#include "CProgressCtrl.h"
#include "CSliderCtrl.h"
#include "CSpinButtonCtrl.h"
#include "CStatic.h"
#include "CTabCtrl.h"
#include "ControlFactory.h"
#include "ControlTestSupport.h"
#include "UiTestSupport.h"

using ctltest::ParentWnd;

namespace {

// Only text, id, class and style are set, and the style is taken exactly as given; the rectangle
// is passed to CreateControlWindow separately.
vt::DialogControlTemplate Item(const char* text, WORD id, const char* className, DWORD style) {
  vt::DialogControlTemplate item;
  item.text = text;
  item.id = id;
  item.className = className;
  item.style = style;
  return item;
}

TEST(ControlFactory, BuildsEveryClassOfATemplateWithItsIdTextStyleAndRectangle) {
  ParentWnd dialog;
  ASSERT_TRUE(dialog.Make());
  // The check box's class is spelled in lower case: the checks below expect the factory to accept
  // it as standard and keep the spelling as the window class name.
  const vt::DialogControlTemplate items[] = {
      Item("&OK", 1, "Button", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON),
      Item("Use Entire Frame", 1057, "button", WS_VISIBLE | BS_AUTOCHECKBOX),
      Item("", 1019, "Edit", WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL),
      Item("Begin X:", 0xFFFF, "Static", WS_VISIBLE | SS_LEFT),
      Item("", 1030, "ComboBox", WS_VISIBLE | CBS_DROPDOWNLIST),
      Item("", 1031, "ListBox", WS_VISIBLE | LBS_NOTIFY),
      Item("", 1026, "msctls_updown32", WS_VISIBLE | UDS_SETBUDDYINT),
      Item("", 1040, "msctls_trackbar32", WS_VISIBLE),
      Item("", 1041, "msctls_progress32", WS_VISIBLE),
      Item("", 1042, "SysTabControl32", WS_VISIBLE),
  };
  // The controls sit side by side, 30 pixels wide each, at x = 0, 30, 60 and so on, all from y 10
  // to 30.
  int x = 0;
  for (const auto& item : items) {
    const RECT pixels{x, 10, x + 30, 30};
    CWnd* control = vtui::CreateControlWindow(item, pixels, &dialog);
    ASSERT_NE(nullptr, control) << item.className;
    EXPECT_TRUE(vtui::IsStandardControlClass(item.className)) << item.className;
    EXPECT_EQ(control, dialog.GetDlgItem(item.id)) << item.className;
    EXPECT_EQ(item.id, control->GetDlgCtrlID()) << item.className;
    // The window's style is the template's, plus WS_CHILD, which the factory adds.
    EXPECT_EQ(item.style | WS_CHILD, control->GetStyle()) << item.className;
    EXPECT_EQ(item.className, ctltest::ClassOf(control));
    CRect at;
    control->GetWindowRect(&at);
    dialog.ScreenToClient(&at);
    EXPECT_EQ(CRect(pixels), at) << item.className;
    x += 30;
  }
  // Each window's object is of its class, so the program's casts of GetDlgItem hold.
  EXPECT_NE(nullptr, dynamic_cast<CButton*>(dialog.GetDlgItem(1)));
  EXPECT_NE(nullptr, dynamic_cast<CButton*>(dialog.GetDlgItem(1057)));
  EXPECT_NE(nullptr, dynamic_cast<CEdit*>(dialog.GetDlgItem(1019)));
  EXPECT_NE(nullptr, dynamic_cast<CStatic*>(dialog.GetDlgItem(0xFFFF)));
  EXPECT_NE(nullptr, dynamic_cast<CComboBox*>(dialog.GetDlgItem(1030)));
  EXPECT_NE(nullptr, dynamic_cast<CListBox*>(dialog.GetDlgItem(1031)));
  EXPECT_NE(nullptr, dynamic_cast<CSpinButtonCtrl*>(dialog.GetDlgItem(1026)));
  EXPECT_NE(nullptr, dynamic_cast<CSliderCtrl*>(dialog.GetDlgItem(1040)));
  EXPECT_NE(nullptr, dynamic_cast<CProgressCtrl*>(dialog.GetDlgItem(1041)));
  EXPECT_NE(nullptr, dynamic_cast<CTabCtrl*>(dialog.GetDlgItem(1042)));
  EXPECT_EQ("&OK", ctltest::TextOf(dialog.GetDlgItem(1)));
  EXPECT_EQ("Begin X:", ctltest::TextOf(dialog.GetDlgItem(0xFFFF)));
  // The dialog's windows go with it, their objects too (the sanitizers see a leak otherwise).
  dialog.DestroyWindow();
  // A class outside the standard set is not claimed.
  EXPECT_FALSE(vtui::IsStandardControlClass("RichEdit20A"));
}

TEST(ControlFactory, AnUnknownClassGivesAPlainChildAndNoDialogGivesNothing) {
  ParentWnd dialog;
  ASSERT_TRUE(dialog.Make());
  // An unknown class still gives a child window, under the class name the template gave.
  CWnd* plain = vtui::CreateControlWindow(Item("x", 7, "SomethingElse", WS_VISIBLE), RECT{0, 0, 5, 5}, &dialog);
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ("SomethingElse", ctltest::ClassOf(plain));
  // Without a parent nothing is created, and the result is null.
  EXPECT_EQ(nullptr, vtui::CreateControlWindow(Item("x", 7, "Button", 0), RECT{0, 0, 5, 5}, nullptr));
}

class Controls : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(parent.Make()); }
  ParentWnd parent;
};

TEST_F(Controls, ButtonsAnswerTheirMessages) {
  CButton check;
  ASSERT_TRUE(check.Create("Check", WS_VISIBLE | BS_CHECKBOX, CRect(5, 5, 100, 25), &parent, 10));
  // Each case sends one message and asks BM_GETCHECK or BM_GETSTATE; BST_FOCUS is masked from the
  // answer, so only the check and push bits count.
  const struct {
    UINT message;
    WPARAM wParam;
    LRESULT expected;  // the answer of BM_GETCHECK / BM_GETSTATE after the message
    UINT asked;
  } cases[] = {
      {BM_SETCHECK, BST_CHECKED, BST_CHECKED, BM_GETCHECK},
      {BM_SETCHECK, BST_INDETERMINATE, BST_INDETERMINATE, BM_GETCHECK},
      {BM_SETCHECK, BST_UNCHECKED, BST_UNCHECKED, BM_GETCHECK},
      {BM_SETSTATE, TRUE, BST_PUSHED, BM_GETSTATE},
      {BM_SETSTATE, FALSE, 0, BM_GETSTATE},
  };
  for (const auto& c : cases) {
    check.SendMessage(c.message, c.wParam);
    EXPECT_EQ(c.expected, check.SendMessage(c.asked) & ~static_cast<LRESULT>(BST_FOCUS)) << c.message << " " << c.wParam;
  }
  check.SetWindowText("Renamed");
  EXPECT_EQ("Renamed", ctltest::TextOf(&check));
  EXPECT_EQ("Renamed", check.GetWindowText());
  // 7 is the length of "Renamed".
  EXPECT_EQ(7, check.SendMessage(WM_GETTEXTLENGTH));
  EXPECT_EQ(0, parent.Count(BN_CLICKED)) << "setting a check tells nobody";
}

TEST_F(Controls, ClickingAButtonTellsTheParentOnceAndChecksByItsKind) {
  // Only the automatic kinds change their check on a click: an automatic check box toggles,
  // BS_AUTO3STATE goes from checked to indeterminate, and an automatic radio is checked and stays
  // checked; plain check boxes, radios and push buttons are left as they were.
  const struct {
    DWORD style;
    UINT before;
    UINT after;
  } cases[] = {
      {BS_PUSHBUTTON, BST_UNCHECKED, BST_UNCHECKED},  {BS_CHECKBOX, BST_UNCHECKED, BST_UNCHECKED},
      {BS_AUTOCHECKBOX, BST_UNCHECKED, BST_CHECKED},  {BS_AUTOCHECKBOX, BST_CHECKED, BST_UNCHECKED},
      {BS_AUTO3STATE, BST_CHECKED, BST_INDETERMINATE}, {BS_RADIOBUTTON, BST_UNCHECKED, BST_UNCHECKED},
      {BS_AUTORADIOBUTTON, BST_UNCHECKED, BST_CHECKED}, {BS_AUTORADIOBUTTON, BST_CHECKED, BST_CHECKED},
  };
  for (const auto& c : cases) {
    // Notes are cleared so each kind is counted alone, and each button is made afresh with id 11
    // and destroyed at the end of the pass.
    parent.notes.clear();
    CButton button;
    ASSERT_TRUE(button.Create("b", WS_VISIBLE | c.style, CRect(5, 5, 100, 25), &parent, 11));
    button.SetCheck(static_cast<int>(c.before));
    // A real click of the toolkit's button, and BM_CLICK.
    ctltest::Click(ctltest::InnerOf(&button), QPoint(10, 10));
    // A real click through the toolkit widget gives exactly one BN_CLICKED.
    EXPECT_EQ(1, parent.Count(BN_CLICKED)) << c.style;
    EXPECT_EQ(c.after, static_cast<UINT>(button.GetCheck())) << c.style;
    // The check is reset first, so BM_CLICK starts from the same state and must give the same
    // result as the real click.
    button.SetCheck(static_cast<int>(c.before));
    button.SendMessage(BM_CLICK);
    EXPECT_EQ(2, parent.Count(BN_CLICKED)) << c.style;
    EXPECT_EQ(c.after, static_cast<UINT>(button.GetCheck())) << c.style;
    // The last note names the button by its id and handle.
    EXPECT_EQ(11u, parent.notes.back().id);
    EXPECT_EQ(button.m_hWnd, parent.notes.back().from);
  }
}

TEST_F(Controls, AControlMadeDisabledTakesInputOnceEnabled) {
  // As a sheet's Apply button or a template's disabled control: made with WS_DISABLED, enabled
  // later, then clicked or typed into for real.
  CButton button;
  ASSERT_TRUE(
      button.Create("Apply", WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON, CRect(5, 5, 100, 25), &parent, 12));
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER | WS_DISABLED, CRect(5, 40, 200, 65), &parent, 21));
  // Input while disabled, sent to the toolkit widgets themselves.
  ctltest::Click(ctltest::InnerOf(&button), QPoint(10, 10));
  ctltest::TypeText(&edit, "ab");
  EXPECT_EQ(0, parent.Count(BN_CLICKED)) << "disabled";
  EXPECT_EQ("", edit.GetWindowText()) << "disabled";
  button.EnableWindow(TRUE);
  edit.EnableWindow(TRUE);
  // Enabling the window must reach the toolkit widget inside it.
  EXPECT_TRUE(ctltest::InnerOf(&button)->isEnabled());
  ctltest::Click(ctltest::InnerOf(&button), QPoint(10, 10));
  EXPECT_EQ(1, parent.Count(BN_CLICKED));
  ctltest::TypeText(&edit, "ab");
  EXPECT_EQ("ab", edit.GetWindowText());
  // Disabled again, it takes nothing again.
  button.EnableWindow(FALSE);
  ctltest::Click(ctltest::InnerOf(&button), QPoint(10, 10));
  EXPECT_EQ(1, parent.Count(BN_CLICKED));
}

TEST_F(Controls, AnAutomaticRadioButtonUnchecksTheOthersOfItsGroupOnly) {
  CButton a, b, c, d;
  // a starts a group holding a, b and c; d's WS_GROUP starts another.
  ASSERT_TRUE(a.Create("a", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(0, 0, 50, 20), &parent, 1));
  ASSERT_TRUE(b.Create("b", WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(0, 20, 50, 40), &parent, 2));
  ASSERT_TRUE(c.Create("c", WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(0, 40, 50, 60), &parent, 3));
  ASSERT_TRUE(d.Create("d", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(0, 60, 50, 80), &parent, 4));
  a.SetCheck(1);
  d.SetCheck(1);
  // Clicking c clears a, the checked one of its own group, and leaves d alone.
  c.SendMessage(BM_CLICK);
  EXPECT_EQ(0, a.GetCheck());
  EXPECT_EQ(0, b.GetCheck());
  EXPECT_EQ(1, c.GetCheck());
  EXPECT_EQ(1, d.GetCheck()) << "another group";
}

TEST_F(Controls, EditsAnswerTheirMessages) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER, CRect(5, 5, 200, 30), &parent, 20));
  edit.SetWindowText("123456");
  EXPECT_EQ("123456", ctltest::TextOf(&edit));
  // Characters 1 to 4 of "123456"; the packed form below has start in the low word and end in the
  // high word.
  edit.SetSel(1, 4);
  int start = -1, end = -1;
  edit.GetSel(start, end);
  EXPECT_EQ(1, start);
  EXPECT_EQ(4, end);
  EXPECT_EQ(MAKELRESULT(1, 4), static_cast<LRESULT>(edit.GetSel()));
  edit.SetSel(0, -1);
  edit.GetSel(start, end);
  EXPECT_EQ(0, start);
  EXPECT_EQ(6, end) << "-1 runs to the end";
  // With the whole text selected, the replacement becomes the whole text.
  edit.ReplaceSel("ab");
  EXPECT_EQ("ab", edit.GetWindowText());
  // The limit only has to read back; the text already there is not cut.
  edit.LimitText(3);
  EXPECT_EQ(3u, edit.GetLimitText());
  EXPECT_FALSE(edit.GetStyle() & ES_READONLY);
  edit.SetReadOnly(TRUE);
  EXPECT_TRUE(edit.GetStyle() & ES_READONLY);
  edit.SetReadOnly(FALSE);
  // The character at the left edge is the first; far right is past the last.
  EXPECT_EQ(0, LOWORD(edit.CharFromPos(CPoint(0, 5))));
  EXPECT_EQ(2, LOWORD(edit.CharFromPos(CPoint(190, 5))));
  EXPECT_LT(edit.PosFromChar(0).x, edit.PosFromChar(2).x);
  EXPECT_EQ(1, edit.GetLineCount());
}

TEST_F(Controls, StaticsKeepTheirTextAndPicture) {
  CStatic label;
  ASSERT_TRUE(label.Create("Width:", WS_VISIBLE | SS_RIGHT, CRect(5, 5, 80, 20), &parent));
  // A static created without an id has 0xFFFF.
  EXPECT_EQ(0xFFFF, label.GetDlgCtrlID());
  EXPECT_EQ("Width:", ctltest::TextOf(&label));
  label.SetWindowText("Height:");
  EXPECT_EQ("Height:", label.GetWindowText());
  CStatic picture;
  ASSERT_TRUE(picture.Create("", WS_VISIBLE | SS_BITMAP, CRect(5, 25, 40, 60), &parent));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateBitmap(4, 4, 1, 32, nullptr));
  // SetBitmap answers the previous bitmap, none the first time, and GetBitmap gives back the same
  // handle.
  EXPECT_EQ(nullptr, picture.SetBitmap(static_cast<HBITMAP>(bitmap.GetSafeHandle())));
  EXPECT_EQ(bitmap.GetSafeHandle(), picture.GetBitmap());
}

TEST_F(Controls, ComboBoxesAnswerTheirMessages) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(5, 5, 200, 120), &parent, 30));
  EXPECT_EQ(CB_ERR, combo.GetCurSel()) << "empty";
  // AddString answers the new index; inserting HuffYUV at 1 moves Motion JPEG to 2 and FFV1 to 3.
  EXPECT_EQ(0, combo.AddString("MPEG-4 part 2"));
  EXPECT_EQ(1, combo.AddString("Motion JPEG"));
  EXPECT_EQ(2, combo.AddString("FFV1"));
  EXPECT_EQ(1, combo.InsertString(1, "HuffYUV"));
  EXPECT_EQ(4, combo.GetCount());
  EXPECT_EQ(CB_ERR, combo.GetCurSel()) << "adding selects nothing";
  // A null string is refused and adds no item.
  EXPECT_EQ(CB_ERR, combo.AddString(nullptr));
  // FindString matches a prefix without regard to case, starting after index start and wrapping;
  // -1 searches from the top. From 2, "m" tries FFV1, then wraps to MPEG-4 part 2 at 0, and a
  // start of 99 still finds 0. FindStringExact needs the whole text.
  const struct {
    int start;
    const char* text;
    int found;
    int exact;
  } finds[] = {
      {-1, "motion", 2, CB_ERR}, {-1, "HUFFYUV", 1, 1}, {-1, "ffv", 3, CB_ERR},
      {2, "m", 0, CB_ERR},      {-1, "none", CB_ERR, CB_ERR}, {99, "mpeg", 0, CB_ERR},
  };
  for (const auto& f : finds) {
    EXPECT_EQ(f.found, combo.FindString(f.start, f.text)) << f.text;
    EXPECT_EQ(f.exact, combo.FindStringExact(f.start, f.text)) << f.text;
  }
  EXPECT_EQ(2, combo.SetCurSel(2));
  EXPECT_EQ(2, combo.GetCurSel());
  // Index 2 is Motion JPEG after the insert, and a drop-down list's window text follows its
  // selection.
  EXPECT_EQ("Motion JPEG", combo.GetWindowText()) << "a drop-down list's text is its selection";
  std::string text;
  combo.GetLBText(1, text);
  EXPECT_EQ("HuffYUV", text);
  // "HuffYUV" has 7 characters; index 9 is out of range.
  EXPECT_EQ(7, combo.GetLBTextLen(1));
  EXPECT_EQ(CB_ERR, combo.GetLBTextLen(9));
  EXPECT_EQ(CB_OKAY, combo.SetItemData(3, 0xBEEF));
  EXPECT_EQ(0xBEEFu, combo.GetItemData(3));
  // Selecting out of range fails and also clears the selection.
  EXPECT_EQ(CB_ERR, combo.SetCurSel(9));
  EXPECT_EQ(CB_ERR, combo.GetCurSel()) << "an index out of range clears the selection";
  // SelectString finds "ff" as a prefix of FFV1 at 3 and selects it.
  EXPECT_EQ(3, combo.SelectString(-1, "ff"));
  EXPECT_EQ(3, combo.GetCurSel());
  // DeleteString answers the count left: 4 less 1.
  EXPECT_EQ(3, combo.DeleteString(0));
  combo.ResetContent();
  EXPECT_EQ(0, combo.GetCount());
  // None of the program's calls above made the combo box send a notification.
  EXPECT_EQ(0, parent.Count(CBN_SELCHANGE)) << "the program's changes tell nobody";

  CComboBox sorted;
  ASSERT_TRUE(sorted.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, CRect(5, 5, 200, 120), &parent, 31));
  for (const char* name : {"b", "C", "a", "B"}) sorted.AddString(name);
  // Letters compare without regard to case, and "B", added after "b", stays after it.
  const char* order[] = {"a", "b", "B", "C"};
  for (int i = 0; i < 4; ++i) {
    sorted.GetLBText(i, text);
    EXPECT_EQ(order[i], text) << i;
  }
}

TEST_F(Controls, ListBoxesAnswerTheirMessages) {
  CListBox list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_NOTIFY, CRect(5, 5, 200, 120), &parent, 40));
  for (const char* name : {"one", "two", "three"}) list.AddString(name);
  EXPECT_EQ(3, list.GetCount());
  EXPECT_EQ(LB_ERR, list.GetCurSel());
  EXPECT_EQ(1, list.SetCurSel(1));
  EXPECT_EQ(1, list.GetCurSel());
  // GetSel answers whether one index is selected.
  EXPECT_EQ(1, list.GetSel(1));
  EXPECT_EQ(0, list.GetSel(0));
  std::string text;
  list.GetText(2, text);
  EXPECT_EQ("three", text);
  EXPECT_EQ(5, list.GetTextLen(2));
  EXPECT_EQ(2, list.FindString(-1, "th"));
  EXPECT_EQ(LB_ERR, list.FindStringExact(-1, "th"));
  list.SetItemData(0, 77);
  EXPECT_EQ(77u, list.GetItemData(0));
  // A single-selection list has no selection count.
  EXPECT_EQ(LB_ERR, list.GetSelCount()) << "a single-selection list";
  // Deleting the first of three answers the 2 left, and the selection moves from 1 to 0 with its
  // item.
  EXPECT_EQ(2, list.DeleteString(0));
  EXPECT_EQ(0, list.GetCurSel()) << "the selected item moved up";
  EXPECT_EQ(0, parent.Count(LBN_SELCHANGE));

  CListBox many;
  ASSERT_TRUE(many.Create(WS_VISIBLE | LBS_MULTIPLESEL, CRect(5, 5, 200, 120), &parent, 41));
  for (const char* name : {"a", "b", "c", "d"}) many.AddString(name);
  // SetSel with an index alone selects it.
  many.SetSel(1);
  many.SetSel(3);
  EXPECT_EQ(2, many.GetSelCount());
  int items[4] = {};
  // The selected indices come back in ascending order, and the answer is how many were written.
  EXPECT_EQ(2, many.GetSelItems(4, items));
  EXPECT_EQ(1, items[0]);
  EXPECT_EQ(3, items[1]);
  // Index -1 applies the change to every item.
  many.SetSel(-1, FALSE);
  EXPECT_EQ(0, many.GetSelCount());
}

TEST_F(Controls, UpDownsAnswerTheirMessages) {
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_VISIBLE, CRect(5, 5, 20, 30), &parent, 50));
  int lower = 0, upper = 0;
  spin.GetRange(lower, upper);
  // The default range runs from 100 down to 0; the packed form holds the upper bound, 0, in the
  // low word and the lower bound, 100, in the high word.
  EXPECT_EQ(100, lower) << "Windows' default range runs from 100";
  EXPECT_EQ(0, upper) << "down to 0";
  EXPECT_EQ(MAKELRESULT(0, 100), static_cast<LRESULT>(spin.GetRange()));
  spin.SetRange(0, 99);
  // SetPos answers the previous position.
  EXPECT_EQ(0, spin.SetPos(40));
  EXPECT_EQ(40, LOWORD(spin.GetPos()));
  // 150 lies past 99, so the stored position is clamped to 99, while the answer is still the
  // previous 40.
  EXPECT_EQ(40, spin.SetPos(150));
  EXPECT_EQ(99, spin.GetPos32()) << "kept inside the range";
  // A new range clamps the current 99 to its upper end, 5.
  spin.SetRange32(-5, 5);
  EXPECT_EQ(5, spin.GetPos32());
  // SetBase answers the previous base, 10; a base other than 10 or 16 is refused with 0.
  EXPECT_EQ(10, spin.SetBase(16));
  EXPECT_EQ(16u, spin.GetBase());
  EXPECT_EQ(0, spin.SetBase(8)) << "only 10 and 16";
}

TEST_F(Controls, UpDownsShowTheirPositionInTheirBuddy) {
  CEdit buddy;
  ASSERT_TRUE(buddy.Create(WS_VISIBLE | WS_BORDER, CRect(5, 5, 105, 30), &parent, 51));
  CSpinButtonCtrl spin;
  // UDS_ALIGNRIGHT puts the arrows at the buddy's right edge, and UDS_SETBUDDYINT keeps the
  // position shown as the buddy's text.
  ASSERT_TRUE(spin.Create(WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, CRect(0, 0, 16, 10), &parent, 52));
  EXPECT_EQ(nullptr, spin.SetBuddy(&buddy));
  EXPECT_EQ(&buddy, spin.GetBuddy());
  CRect edit, arrows;
  buddy.GetWindowRect(&edit);
  spin.GetWindowRect(&arrows);
  // The buddy was 100 wide and gives the 16 of the arrows, leaving 84, with the arrows taking its
  // height.
  EXPECT_EQ(84, edit.Width()) << "the buddy gives up the arrows' width";
  EXPECT_EQ(edit.right, arrows.left);
  EXPECT_EQ(edit.Height(), arrows.Height());
  spin.SetRange32(0, 5000);
  spin.SetPos(1234);
  // The position is shown with a thousands separator.
  EXPECT_EQ("1,234", buddy.GetWindowText());
  buddy.SetWindowText("17");
  EXPECT_EQ(17, spin.GetPos32()) << "the buddy's number is read back";
  // Text that is no number makes GetPos32 set its error flag and GetPos put a nonzero value in its
  // high word.
  buddy.SetWindowText("x");
  BOOL error = FALSE;
  spin.GetPos32(&error);
  EXPECT_TRUE(error);
  EXPECT_NE(0, HIWORD(spin.GetPos()));
}

TEST_F(Controls, TrackbarsAnswerTheirMessages) {
  CSliderCtrl slider;
  ASSERT_TRUE(slider.Create(WS_VISIBLE, CRect(5, 5, 200, 30), &parent, 60));
  // The default range is 0 to 100.
  EXPECT_EQ(0, slider.GetRangeMin());
  EXPECT_EQ(100, slider.GetRangeMax());
  slider.SetRange(10, 20);
  int low = 0, high = 0;
  slider.GetRange(low, high);
  EXPECT_EQ(10, low);
  EXPECT_EQ(20, high);
  // 25 lies past 20, so the position is clamped to 20.
  slider.SetPos(25);
  EXPECT_EQ(20, slider.GetPos()) << "kept inside the range";
  slider.SetPos(12);
  EXPECT_EQ(12, slider.GetPos());
  // TBM_SETRANGE packs min in the low word and max in the high word, read back as signed: -3 and
  // 3.
  slider.SendMessage(TBM_SETRANGE, TRUE, MAKELPARAM(-3, 3));
  EXPECT_EQ(-3, slider.GetRangeMin());
  EXPECT_EQ(3, slider.GetRangeMax());
  slider.SetPageSize(2);
  EXPECT_EQ(2, slider.GetPageSize());
  slider.SetLineSize(1);
  EXPECT_EQ(1, slider.GetLineSize());
  // None of these calls sent WM_HSCROLL or WM_VSCROLL to the parent.
  EXPECT_TRUE(parent.scrolls.empty()) << "the program's moves tell nobody";
}

TEST_F(Controls, ProgressBarsAnswerTheirMessages) {
  CProgressCtrl progress;
  ASSERT_TRUE(progress.Create(WS_VISIBLE, CRect(5, 5, 200, 25), &parent, 70));
  // Each case is a message, its answer and the position afterwards. Ranges answer the old range
  // packed as low and high words, positions answer the old position, and SETSTEP answers the old
  // step of 10. Positions are clamped: 500 to 200, then 200 to 40 by the new range, and 5 to 10.
  // The first STEPIT goes from 10 to 40; the next passes 40 and starts again at the lower bound,
  // 10.
  const struct {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT answer;
    int position;  // PBM_GETPOS afterwards
  } cases[] = {
      {PBM_SETRANGE, 0, MAKELPARAM(0, 200), MAKELRESULT(0, 100), 0},
      {PBM_SETPOS, 50, 0, 0, 50},
      {PBM_DELTAPOS, 25, 0, 50, 75},
      {PBM_SETPOS, 500, 0, 75, 200},
      {PBM_SETSTEP, 30, 0, 10, 200},
      {PBM_SETRANGE32, 10, 40, MAKELRESULT(0, 200), 40},
      {PBM_SETPOS, 5, 0, 40, 10},
      {PBM_STEPIT, 0, 0, 10, 40},
      {PBM_STEPIT, 0, 0, 40, 10},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.answer, progress.SendMessage(c.message, c.wParam, c.lParam)) << c.message;
    EXPECT_EQ(c.position, progress.GetPos()) << c.message;
  }
  int lower = 0, upper = 0;
  progress.GetRange(lower, upper);
  EXPECT_EQ(10, lower);
  EXPECT_EQ(40, upper);
  PBRANGE range{};
  // With FALSE, PBM_GETRANGE answers the upper bound and fills the whole range into the struct.
  EXPECT_EQ(40, progress.SendMessage(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range)));
  EXPECT_EQ(10, range.iLow);
}

TEST_F(Controls, TabControlsAnswerTheirMessages) {
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_VISIBLE, CRect(5, 5, 300, 150), &parent, 80));
  EXPECT_EQ(-1, tabs.GetCurSel());
  EXPECT_EQ(0, tabs.InsertItem(0, "General"));
  // Index 5 lies past the end, so the tab is appended at 1.
  EXPECT_EQ(1, tabs.InsertItem(5, "Output"));
  TCITEM item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = const_cast<LPSTR>("Filter");
  item.lParam = 42;
  // Inserting at 1 gives General, Filter, Output; the first tab inserted became the selection.
  EXPECT_EQ(1, tabs.InsertItem(1, &item));
  EXPECT_EQ(3, tabs.GetItemCount());
  EXPECT_EQ(0, tabs.GetCurSel());
  // SetCurSel answers the previous selection.
  EXPECT_EQ(0, tabs.SetCurSel(2));
  EXPECT_EQ(2, tabs.GetCurSel());
  char text[16] = {};
  TCITEM asked{};
  asked.mask = TCIF_TEXT | TCIF_PARAM;
  asked.pszText = text;
  asked.cchTextMax = sizeof text;
  // GetItem copies the text into the caller's buffer and returns the stored lParam.
  EXPECT_TRUE(tabs.GetItem(1, &asked));
  EXPECT_STREQ("Filter", text);
  EXPECT_EQ(42, asked.lParam);
  CRect area(0, 0, 295, 145);
  // FALSE turns a window rectangle into the display area below the tabs, and TRUE turns it back
  // exactly.
  tabs.AdjustRect(FALSE, &area);
  EXPECT_GT(area.top, 10) << "the display area lies below the tabs";
  tabs.AdjustRect(TRUE, &area);
  EXPECT_EQ(CRect(0, 0, 295, 145), area);
  EXPECT_TRUE(tabs.DeleteItem(0));
  EXPECT_TRUE(tabs.DeleteAllItems());
  EXPECT_EQ(0, tabs.GetItemCount());
  // Deleting and selecting from the program sent no TCN_SELCHANGE.
  EXPECT_EQ(0, parent.Count(static_cast<UINT>(TCN_SELCHANGE), WM_NOTIFY));
}

TEST_F(Controls, TheTabStripTakesItsHeightWhateverTheOrderOfCreatingShowingAndInserting) {
  // Three orders of showing the control against inserting its tabs: hidden until after the
  // inserts, visible from creation, or shown, hidden again, then filled.
  enum Order { kHiddenThenShown, kShownAtFinalSize, kHiddenAfterShowing };
  for (const Order order : {kHiddenThenShown, kShownAtFinalSize, kHiddenAfterShowing}) {
    SCOPED_TRACE(order);
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(order == kShownAtFinalSize ? WS_VISIBLE : 0, CRect(5, 5, 300, 150), &parent, 81));
    if (order == kHiddenAfterShowing) {
      tabs.ShowWindow(SW_SHOW);
      // Pump lets the toolkit handle the show before it is undone.
      uitest::Pump(20);
      tabs.ShowWindow(SW_HIDE);
    }
    EXPECT_EQ(0, tabs.InsertItem(0, "General"));
    EXPECT_EQ(1, tabs.InsertItem(1, "Output"));
    uitest::Pump(20);
    tabs.ShowWindow(SW_SHOW);
    uitest::Pump(20);
    CRect first;
    ASSERT_TRUE(tabs.GetItemRect(0, &first));
    EXPECT_GT(first.Height(), 10) << "a tab the user can see and click";
    EXPECT_GT(first.Width(), 10);
    // The toolkit's bar shows the same height as the rectangle the control reports.
    QWidget* bar = ctltest::InnerOf(&tabs);
    // The toolkit's bar is at least as tall as the tab rectangle the control reports.
    EXPECT_GE(bar->height(), first.Height());
  }
}

TEST_F(Controls, ClassNamesAreTheWin32Ones) {
  CButton button;
  CSpinButtonCtrl spin;
  CTabCtrl tabs;
  // Each control is made by its class's own Create, not through the factory.
  ASSERT_TRUE(button.Create("x", WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 1));
  ASSERT_TRUE(spin.Create(WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 2));
  ASSERT_TRUE(tabs.Create(WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 3));
  EXPECT_EQ("Button", ctltest::ClassOf(&button));
  EXPECT_EQ("msctls_updown32", ctltest::ClassOf(&spin));
  EXPECT_EQ("SysTabControl32", ctltest::ClassOf(&tabs));
}

}  // namespace

namespace {

TEST_F(Controls, AToolkitControlWritesInItsWindowsFont) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE, CRect(5, 5, 200, 30), &parent, 26));
  LOGFONT logFont{};
  // A negative height asks for a character height of 11 pixels, and weight 700 is bold.
  logFont.lfHeight = -11;
  logFont.lfWeight = 700;
  std::strcpy(logFont.lfFaceName, "MS Shell Dlg");
  CFont font;
  ASSERT_TRUE(font.CreateFontIndirect(&logFont));
  edit.SetFont(&font);
  // GetFont gives back the same CFont object passed to SetFont.
  EXPECT_EQ(&font, edit.GetFont());
  const QFont shown = ctltest::InnerOf(&edit)->font();
  // The face named in the LOGFONT is shown as DejaVu Sans, at the pixel size and weight it asked
  // for.
  EXPECT_EQ("DejaVu Sans", shown.family().toStdString());
  EXPECT_EQ(11, shown.pixelSize());
  EXPECT_TRUE(shown.bold());
}

}  // namespace
