// A dialog's data exchange: members to controls and back, and the checks that fail with the
// standard message, the focus back on the control at fault and UpdateData answering FALSE.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDialog.h"
#include "CEdit.h"
#include "DataExchange.h"
#include "DialogTestHooks.h"
#include "ModuleResources.h"
#include "UiTestSupport.h"

// Dialog 3310 holds three edits (1001 to 1003), a check box 1004, a radio group that DDX_Radio
// reads from 1005 through 1007, a static and an OK button; every test here creates the dialog by
// that number.
VT_MODULE_RESOURCES(g_exchangeTestResources, R"(DIALOG 3310 0 0 200 120
STYLE 0x80C80080
FONT 8 "MS Shell Dlg"
CAPTION "Exchange"
CONTROL "" 1001 "Edit" 0x50810080 5 5 60 12
CONTROL "" 1002 "Edit" 0x50810080 5 20 60 12
CONTROL "" 1003 "Edit" 0x50810080 5 35 60 12
CONTROL "Check" 1004 "Button" 0x50010003 5 50 60 10
CONTROL "One" 1005 "Button" 0x50030009 5 62 60 10
CONTROL "Two" 1006 "Button" 0x50000009 5 74 60 10
CONTROL "Three" 1007 "Button" 0x50000009 5 86 60 10
CONTROL "End" 1008 "Static" 0x50020000 5 100 60 8
CONTROL "OK" 1 "Button" 0x50010001 140 100 50 14
END
)");

namespace {

// Its members' starting values are what the controls show once it is created, and what a stopped
// exchange leaves behind.
class ExchangeDialog : public CDialog {
public:
  ExchangeDialog() : CDialog(3310) {}

  // number must stay within 1..10, ratio within 0..1 and name within 8 characters, or their checks
  // fail.
  int number = 5;
  double ratio = 0.25;
  std::string name = "clip";
  int check = 1;
  // radio is the index of the checked button within the group, so 2 checks 1007, the third.
  int radio = 2;
  CEdit edit;

protected:
  // The calls run in this order, and each check follows the exchange of its own member, so a
  // failing check stops the exchange before check and radio are read, with the focus on the
  // control just exchanged. DDX_Control comes first, so edit is attached to 1003 before that
  // control's text is exchanged.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, 1003, edit);
    DDX_Text(dx, 1001, number);
    DDV_MinMaxInt(dx, number, 1, 10);
    DDX_Text(dx, 1002, ratio);
    DDV_MinMaxDouble(dx, ratio, 0.0, 1.0);
    DDX_Text(dx, 1003, name);
    DDV_MaxChars(dx, name, 8);
    DDX_Check(dx, 1004, check);
    DDX_Radio(dx, 1005, radio);
  }
};

/// Records the boxes the exchange shows.
struct Boxes {
  // The hook answers IDOK at once, so no box waits for a user. It records only boxes shown after
  // construction; the destructor removes the hook so that later code gets no recorder.
  Boxes() {
    vtui::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT type) {
      texts.push_back(text);
      types.push_back(type);
      return IDOK;
    });
  }
  ~Boxes() { vtui::SetMessageBoxHook(nullptr); }
  std::vector<std::string> texts;
  std::vector<UINT> types;
};

}  // namespace

TEST(DataExchange, MembersFillTheEditsAndComeBackFromThem) {
  ExchangeDialog dialog;
  ASSERT_TRUE(dialog.Create(3310));
  const HWND h = dialog.m_hWnd;
  // OnInitDialog filled the controls.
  EXPECT_EQ("5", vtui::DialogItemText(h, 1001));
  EXPECT_EQ("0.25", vtui::DialogItemText(h, 1002));
  EXPECT_EQ("clip", vtui::DialogItemText(h, 1003));
  // DDX_Control attached the member to the dialog's control.
  EXPECT_EQ(&dialog.edit, dialog.GetDlgItem(1003));

  // The spaces around "10" still parse, 10 is the inclusive upper bound, and "1e-1" reads as 0.1,
  // so every check passes and no box is shown.
  SetDlgItemText(h, 1001, " 10 ");
  SetDlgItemText(h, 1002, "1e-1");
  SetDlgItemText(h, 1003, "steady");
  Boxes boxes;
  ASSERT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_TRUE(boxes.texts.empty());
  EXPECT_EQ(10, dialog.number);
  EXPECT_DOUBLE_EQ(0.1, dialog.ratio);
  EXPECT_EQ("steady", dialog.name);
}

TEST(DataExchange, CheckBoxesAndRadioGroupsExchangeTheirStates) {
  ExchangeDialog dialog;
  ASSERT_TRUE(dialog.Create(3310));
  const HWND h = dialog.m_hWnd;
  // check 1 shows as checked; radio 2 checks 1007 and leaves 1005 and 1006 clear.
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(h, 1004));
  EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(h, 1005));
  EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(h, 1006));
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(h, 1007));

  CheckDlgButton(h, 1004, BST_UNCHECKED);
  // Checking 1006, the second button, reads back as index 1.
  CheckRadioButton(h, 1005, 1007, 1006);
  ASSERT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(0, dialog.check);
  EXPECT_EQ(1, dialog.radio);

  // No radio checked saves -1; -1 filled checks none.
  CheckRadioButton(h, 1005, 1007, 0);
  ASSERT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(-1, dialog.radio);
  // Index 0 checks the first button of the group, 1005.
  dialog.radio = 0;
  ASSERT_TRUE(dialog.UpdateData(FALSE));
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(h, 1005));
  dialog.radio = -1;
  ASSERT_TRUE(dialog.UpdateData(FALSE));
  EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(h, 1005));
}

// "4 2" has an inner space and "99999999999" is beyond an int, so both fail the parse with the
// plain message; only text that parses reaches the range check, which 11 and 0 fail by one.
TEST(DataExchange, AFailedCheckShowsTheMessageAndPutsTheFocusBack) {
  const struct {
    int id;
    const char* text;
    const char* message;
  } cases[] = {
      {1001, "x", "Please enter an integer."},
      {1001, "4 2", "Please enter an integer."},
      {1001, "99999999999", "Please enter an integer."},
      {1001, "11", "Please enter an integer between 1 and 10."},
      {1001, "0", "Please enter an integer between 1 and 10."},
      {1002, "abc", "Please enter a number."},
      {1002, "0.5x", "Please enter a number."},
      {1002, "1.5", "Please enter a number between 0 and 1."},
      {1003, "much too long", "Please enter no more than 8 characters."},
  };
  for (const auto& c : cases) {
    ExchangeDialog dialog;
    ASSERT_TRUE(dialog.Create(3310));
    dialog.ShowWindow(SW_SHOW);
    dialog.SetForegroundWindow();
    // The focus starts on OK, so finding it on c.id afterwards shows that the failed exchange
    // moved it there.
    dialog.GetDlgItem(1)->SetFocus();
    SetDlgItemText(dialog.m_hWnd, c.id, c.text);
    // A completed exchange would read this as check 0, so check staying 1 shows that the exchange
    // stopped before DDX_Check.
    CheckDlgButton(dialog.m_hWnd, 1004, BST_UNCHECKED);
    Boxes boxes;
    EXPECT_FALSE(dialog.UpdateData(TRUE)) << c.text;
    ASSERT_EQ(1u, boxes.texts.size()) << c.text;
    EXPECT_EQ(c.message, boxes.texts[0]) << c.text;
    // Only the icon bits of the box type are compared.
    EXPECT_EQ(MB_ICONEXCLAMATION, boxes.types[0] & MB_ICONMASK) << c.text;
    EXPECT_TRUE(uitest::WaitUntil([&] { return CWnd::GetFocus() == dialog.GetDlgItem(c.id); })) << c.text;
    // The exchange stopped at the fault: what follows kept its value.
    EXPECT_EQ(1, dialog.check) << c.text;
    dialog.DestroyWindow();
  }
}

// The timer runs once the modal loop is going. The first OK, with 12, fails its range check, shows
// one box and leaves the dialog running; the second, with 3, ends it with IDOK. So exactly one box
// is recorded and number ends as 3.
TEST(DataExchange, OkEndsTheDialogOnlyWhenTheExchangeSucceeds) {
  ExchangeDialog dialog;
  bool typedBad = false;
  Boxes boxes;
  QTimer::singleShot(0, [&] {
    SetDlgItemText(dialog.m_hWnd, 1001, "12");
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    typedBad = dialog.ContinueModal() != FALSE;
    SetDlgItemText(dialog.m_hWnd, 1001, "3");
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_TRUE(typedBad);
  EXPECT_EQ(1u, boxes.texts.size());
  EXPECT_EQ(3, dialog.number);
}
