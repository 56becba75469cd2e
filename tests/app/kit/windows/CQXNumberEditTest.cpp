// The kit's edits: a number edit takes real keystrokes through its edit field and lets only
// a decimal number through (Ctrl+V and other control characters refused), reads a comma as
// the decimal point; a kit edit switches the main window's accelerators off while it has
// the focus.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <string>

#include "CMediaFrameBaseWnd.h"
#include "CQXNumberEdit.h"
#include "CWinApp.h"
#include "KitControlsTestSupport.h"
#include "UiTestSupport.h"

namespace {

/// An edit of the given class in a parent window.
template <class Edit>
struct EditIn {
  EditIn() { EXPECT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 150, 32), &parent, 1074)); }
  ~EditIn() { edit.DestroyWindow(); }
  /// The toolkit's line inside the edit, where key events go.
  QLineEdit* Line() { return static_cast<QWidget*>(edit.Widget())->findChild<QLineEdit*>(); }
  /// Types each character as a key press with its text.
  void Type(const std::string& keys) {
    for (char c : keys) {
      const int key = c == '\b' ? Qt::Key_Backspace : QKeySequence(QString(QChar(c)))[0].key();
      kittest::Key(Line(), key, QString(QChar(c)));
    }
  }
  kittest::RecordingParent parent;
  Edit edit;
};

TEST(CQXNumberEdit, TypedKeysLetOnlyADecimalNumberThrough) {
  const struct {
    const char* typed;
    const char* text;
  } cases[] = {
      {"1.5e3", "1.5e3"},     // in order
      {"1.5.2", "1.52"},      // a second point
      {"-12", "12"},          // a minus sign
      {"e5", "5"},            // an exponent first
      {"1e3.5", "1e35"},      // a point after the exponent
      {"1e5e", "1e5"},        // a second exponent
      {"1,5,2", "1,52"},      // a second comma
      {"12a b+", "12"},       // letters, blanks, signs
      {"12\b3", "13"},        // backspace edits
  };
  for (const auto& c : cases) {
    EditIn<CQXNumberEdit> e;
    ASSERT_NE(nullptr, e.Line());
    e.Type(c.typed);
    EXPECT_EQ(c.text, e.edit.GetWindowText()) << c.typed;
  }
}

TEST(CQXNumberEdit, CtrlVIsRefusedWhereAPlainEditPastes) {
  QGuiApplication::clipboard()->setText("789");
  EditIn<CQXEdit> plain;
  kittest::Key(plain.Line(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
  ASSERT_EQ("789", plain.edit.GetWindowText());  // the clipboard works here
  EditIn<CQXNumberEdit> number;
  number.Type("12");
  kittest::Key(number.Line(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
  EXPECT_EQ("12", number.edit.GetWindowText());
}

TEST(CQXNumberEdit, ValueReadsACommaAsThePointAndIsShownWithG) {
  EditIn<CQXNumberEdit> e;
  e.Type("2,5");
  EXPECT_DOUBLE_EQ(2.5, e.edit.GetValue());
  e.edit.SetValue(1500.0);
  EXPECT_EQ("1500", e.edit.GetWindowText());
  e.edit.SetValue(0.000012);
  EXPECT_EQ("1.2E-05", e.edit.GetWindowText());
  EXPECT_DOUBLE_EQ(0.000012, e.edit.GetValue());
  e.edit.SetWindowText("3.25kg");
  EXPECT_DOUBLE_EQ(3.25, e.edit.GetValue());
}

TEST(CQXEdit, TheMainWindowsAcceleratorsAreOffWhileTheEditHasTheFocus) {
  CWinApp app("kit");
  auto* main = new CMediaFrameBaseWnd;  // a frame deletes itself with its window
  ASSERT_TRUE(main->CreateEx(0, nullptr, "Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, 0));
  app.m_pMainWnd = main;
  main->ShowWindow(SW_SHOW);
  main->EnableAccelerators(true);
  CQXEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 150, 32), main, 1059));
  edit.SetFocus();
  EXPECT_TRUE(uitest::WaitUntil([&] { return !main->AreAcceleratorsEnabled(); }));
  main->SetFocus();
  EXPECT_TRUE(uitest::WaitUntil([&] { return main->AreAcceleratorsEnabled(); }));
  app.m_pMainWnd = nullptr;
  edit.DestroyWindow();
  main->DestroyWindow();
}

TEST(CQXEdit, WithoutAPaneFrameAsMainWindowNothingHappens) {
  EditIn<CQXEdit> e;  // no application, no main window
  e.edit.SetFocus();
  uitest::Pump(20);
  EXPECT_EQ(nullptr, GetMediaMainFrame());
}

}  // namespace
