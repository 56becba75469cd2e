// Dialogs of the window layer: templates made into windows at the pixels their dialog units
// give, the modal loop with its idle messages, the dialog manager's keys, centring and
// placement.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "CBrush.h"
#include "CDialog.h"
#include "CGdiObject.h"
#include "CWinApp.h"
#include "DialogTestHooks.h"
#include "DialogUnits.h"
#include "ModuleResources.h"
#include "SystemMetrics.h"
#include "UiTestSupport.h"
#include "WindowWidget.h"

// Template 3301 is a captioned dialog placed at 10,20 in dialog units with two edits, Apply, OK
// and Cancel. 3302 becomes a child window in its own font. 3303 is centred on its owner, and 3304
// has a single static for the brush test.
VT_MODULE_RESOURCES(g_dialogTestResources, R"(DIALOG 3301 10 20 186 95
STYLE 0x80C80080
FONT 8 "MS Shell Dlg"
CAPTION "Measure"
CONTROL "Name:" -1 "Static" 0x50000000 7 7 40 8
CONTROL "" 1001 "Edit" 0x50810080 50 5 100 12
CONTROL "" 1002 "Edit" 0x50810080 50 21 100 12
CONTROL "&Apply" 1003 "Button" 0x50010000 7 50 50 14
CONTROL "OK" 1 "Button" 0x50010001 75 74 50 14
CONTROL "Cancel" 2 "Button" 0x50010000 129 74 50 14
END
DIALOG 3302 0 0 100 40
STYLE 0x40000000
FONT 9 "MS Sans Serif"
CONTROL "" 1001 "Edit" 0x50810080 4 4 60 12
END
DIALOG 3303 0 0 80 30
STYLE 0x80C80880
CAPTION "Centred"
CONTROL "OK" 1 "Button" 0x50010001 4 4 40 14
END
DIALOG 3304 0 0 100 40
STYLE 0x80C80080
CAPTION "Coloured"
CONTROL "" 1010 "Static" 0x50000000 4 4 60 12
END
)");

namespace {

// A private message that RecordingDialog and the test procedure take as a request to end the
// dialog.
constexpr UINT kEndWith = WM_USER + 40;

/// The key press of the toolkit on the window's widget, as a user's key reaches the layer.
void PressKey(CWnd* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // Return and Escape go with their control-character text, as a real press carries it; other
  // keys, Tab among them, go with empty text.
  const QString text = key == Qt::Key_Return ? "\r" : key == Qt::Key_Escape ? QString(QChar(0x1B)) : QString();
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(window->Widget(), &press);
}

/// Dialog units to pixels as the dialog manager converts a template item: position and size
/// each on its own, x * base width / 4 and y * base height / 8, rounded.
CRect Pixels(SIZE base, int x, int y, int cx, int cy) {
  // Position and size are converted separately, so right is left plus the converted width. With
  // base width 6, x 1 and cx 1 give left MulDiv(1,6,4) = 2 and width 2, so right is 4, whereas
  // converting x + cx = 2 would give 3.
  const int left = MulDiv(x, base.cx, 4), top = MulDiv(y, base.cy, 8);
  return CRect(left, top, left + MulDiv(cx, base.cx, 4), top + MulDiv(cy, base.cy, 8));
}

/// A rectangle of a child in its dialog's client coordinates.
CRect ChildRect(CWnd* dialog, int id) {
  CRect r;
  // The window rectangle comes in screen coordinates; ScreenToClient maps both of its corners into
  // the dialog's client area.
  dialog->GetDlgItem(id)->GetWindowRect(&r);
  dialog->ScreenToClient(&r);
  return r;
}

/// A dialog that records what reaches it and can be told to end itself through a posted message.
class RecordingDialog : public CDialog {
public:
  explicit RecordingDialog(UINT id, CWnd* parent = nullptr) : CDialog(id, parent) {}

  BOOL OnInitDialog() override {
    initCalls++;
    // This is -1 without a parent, otherwise the parent's enabled state during initialisation; the
    // starting -2 shows that OnInitDialog never ran.
    ownerEnabledDuringInit = m_pParentWnd ? m_pParentWnd->IsWindowEnabled() : -1;
    // The messages are posted, not sent, so they arrive after initialisation, once the modal loop
    // is pumping.
    for (UINT message : postOnInit) PostMessage(message, 0, 0);
    return CDialog::OnInitDialog();
  }
  void OnOK() override {
    commands.push_back(IDOK);
    CDialog::OnOK();
  }
  void OnCancel() override {
    commands.push_back(IDCANCEL);
    CDialog::OnCancel();
  }

  int initCalls = 0;
  int ownerEnabledDuringInit = -2;
  std::vector<UINT> postOnInit;
  std::vector<int> commands;
  std::vector<std::pair<WPARAM, LPARAM>> kicks;
  /// Ends the dialog with endValue once WM_KICKIDLE's idle count reaches this.
  LPARAM endAtIdleCount = 0;
  int endValue = 0;

protected:
  DECLARE_MESSAGE_MAP()
  LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam) {
    kicks.emplace_back(wParam, lParam);
    // With endValue at zero the idle count never ends the dialog, whatever the count reaches.
    if (lParam >= endAtIdleCount && endValue) EndDialog(endValue);
    // More idle work until the count is reached, as an idle handler with work left asks.
    return lParam < endAtIdleCount;
  }
  LRESULT OnEndWith(WPARAM wParam, LPARAM) {
    // A wParam of 0 becomes 42, so a bare kEndWith post ends DoModal with 42.
    EndDialog(static_cast<int>(wParam ? wParam : 42));
    return 0;
  }
  // Apply only records its id and never ends the dialog.
  void OnApply() { commands.push_back(1003); }
};

BEGIN_MESSAGE_MAP(RecordingDialog, CDialog)
  ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
  ON_MESSAGE(kEndWith, OnEndWith)
  ON_BN_CLICKED(1003, OnApply)
END_MESSAGE_MAP()

/// A top-level owner window.
class Owner : public CWnd {
public:
  // The constructor creates a visible overlapped top-level window at 100,80, 400 by 300 pixels.
  Owner() { CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 400, 300, nullptr, nullptr); }
};

}  // namespace

TEST(Dialog, TemplateBecomesAWindowWithControlsAtTheirDialogUnitPixels) {
  Owner owner;
  RecordingDialog dialog(3301, &owner);
  ASSERT_TRUE(dialog.Create(3301, &owner));
  // Create runs OnInitDialog exactly once.
  EXPECT_EQ(1, dialog.initCalls);
  const SIZE base = vtui::DialogBaseUnits(8, "MS Shell Dlg");
  CRect client;
  dialog.GetClientRect(&client);
  // The template's cx and cy give the client size, not the window size, because the caption and
  // frame lie outside the client area.
  const CRect expectedDialog = Pixels(base, 10, 20, 186, 95);
  EXPECT_EQ(expectedDialog.Width(), client.Width());
  EXPECT_EQ(expectedDialog.Height(), client.Height());
  // The position counts from the owner's client area.
  POINT origin{expectedDialog.left, expectedDialog.top};
  owner.ClientToScreen(&origin);
  POINT dialogOrigin{0, 0};
  dialog.ClientToScreen(&dialogOrigin);
  EXPECT_EQ(origin.x, dialogOrigin.x);
  EXPECT_EQ(origin.y, dialogOrigin.y);

  const struct {
    int id;
    int x, y, cx, cy;
  } cases[] = {{1001, 50, 5, 100, 12}, {1002, 50, 21, 100, 12}, {1003, 7, 50, 50, 14},
               {IDOK, 75, 74, 50, 14}, {IDCANCEL, 129, 74, 50, 14}};
  for (const auto& c : cases) {
    ASSERT_NE(nullptr, dialog.GetDlgItem(c.id)) << c.id;
    EXPECT_EQ(Pixels(base, c.x, c.y, c.cx, c.cy), ChildRect(&dialog, c.id)) << c.id;
    char name[32];
    GetClassName(dialog.GetDlgItem(c.id)->m_hWnd, name, sizeof name);
    // The template's class names give the real window classes: two edits, the rest buttons.
    EXPECT_STREQ(c.id == 1001 || c.id == 1002 ? "Edit" : "Button", name) << c.id;
  }
  char name[32];
  GetClassName(dialog.m_hWnd, name, sizeof name);
  // "#32770" is the class name of dialog windows in Win32.
  EXPECT_STREQ("#32770", name);
  EXPECT_EQ("Measure", dialog.GetWindowText());
  EXPECT_TRUE(dialog.GetStyle() & WS_CAPTION);
  EXPECT_EQ(&owner, dialog.GetOwner());
  // The dialog as it looks, with its controls, for review.
  dialog.ShowWindow(SW_SHOW);
  dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // Its background is the button face, the brush WM_CTLCOLORDLG answers by default.
  {
    const auto surface = dialog.BackingSurface();
    ASSERT_GT(surface->width, 2);
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    // Pixel 1,1 lies inside any border. COLORREF keeps red in its low byte, so the face colour is
    // repacked as 0x00RRGGBB to match the surface.
    EXPECT_EQ((GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face), surface->Row(1)[1] & 0xFFFFFF);
  }
  // Queued layout and paint events first, so the picture shows the controls laid out.
  QApplication::processEvents();
  QDir().mkpath(VT_SNAPSHOT_DIR);
  dialog.Widget()->Outer()->grab().save(QString(VT_SNAPSHOT_DIR) + "/dialog_from_template.png");
  // The template's font goes to the dialog and its controls.
  ASSERT_NE(nullptr, dialog.GetFont());
  // The dialog and its control share the same font object.
  EXPECT_EQ(dialog.GetFont(), dialog.GetDlgItem(1001)->GetFont());
  dialog.DestroyWindow();
}

TEST(Dialog, ChildTemplatesBecomeChildWindowsInTheirOwnFontsUnits) {
  Owner owner;
  CDialog page;
  ASSERT_TRUE(page.Create(3302, &owner));
  EXPECT_TRUE(page.GetStyle() & WS_CHILD);
  EXPECT_EQ(&owner, page.GetParent());
  const SIZE base = vtui::DialogBaseUnits(9, "MS Sans Serif");
  // Child templates convert through the base units of their own font, 9 point here.
  EXPECT_EQ(Pixels(base, 4, 4, 60, 12), ChildRect(&page, 1001));
  // MapDialogRect converts each coordinate on its own: right 64 becomes MulDiv(64, base.cx, 4),
  // not left plus a converted width.
  RECT mapped{4, 4, 64, 16};
  page.MapDialogRect(&mapped);
  EXPECT_EQ(CRect(MulDiv(4, base.cx, 4), MulDiv(4, base.cy, 8), MulDiv(64, base.cx, 4), MulDiv(16, base.cy, 8)),
            CRect(mapped));
}

TEST(Dialog, MissingTemplatesFailAsWin32Does) {
  // Template 3399 exists nowhere, so each entry point fails the way its Win32 counterpart reports
  // failure.
  EXPECT_EQ(-1, DialogBoxParam(nullptr, MAKEINTRESOURCE(3399), nullptr, nullptr, 0));
  EXPECT_EQ(nullptr, CreateDialogParam(nullptr, MAKEINTRESOURCE(3399), nullptr, nullptr, 0));
  CDialog dialog(3399);
  EXPECT_EQ(-1, dialog.DoModal());
  EXPECT_FALSE(dialog.Create(3399));
}

namespace {

// The procedures are plain functions with no context, so they record into this global, which each
// test resets first. ownerEnabled stays -1 when the dialog has no owner.
struct ProcRecord {
  LPARAM initParam = 0;
  HWND initFocus = nullptr;
  int ownerEnabled = -1;
  std::vector<UINT> commands;
};
ProcRecord g_proc;

// WM_INITDIALOG records its lParam and the focus handle offered in wParam, and posts kEndWith so
// that the loop later ends with 77. Returning FALSE for other messages leaves them to the default
// dialog handling.
INT_PTR CALLBACK_TestProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      g_proc.initParam = lParam;
      g_proc.initFocus = reinterpret_cast<HWND>(wParam);
      if (CWnd* owner = CWnd::FromHandle(dialog)->GetOwner()) g_proc.ownerEnabled = owner->IsWindowEnabled();
      SetDlgItemText(dialog, 1001, "  -17 ");
      PostMessage(dialog, kEndWith, 0, 0);
      return TRUE;
    case kEndWith:
      EndDialog(dialog, 77);
      return TRUE;
    case WM_COMMAND:
      g_proc.commands.push_back(LOWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

// Records the creation parameter and answers TRUE only to WM_INITDIALOG.
INT_PTR CALLBACK_ModelessProc(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) g_proc.initParam = lParam;
  return message == WM_INITDIALOG;
}

}  // namespace

TEST(Dialog, DialogBoxParamRunsTheProcedureAndAnswersTheEndDialogValue) {
  g_proc = ProcRecord{};
  Owner owner;
  const INT_PTR result = DialogBoxParam(nullptr, MAKEINTRESOURCE(3301), owner.m_hWnd, &CALLBACK_TestProc, 1234);
  EXPECT_EQ(77, result);
  EXPECT_EQ(1234, g_proc.initParam);
  // The owner was disabled while the dialog initialised and is enabled again once DoModal returns.
  EXPECT_EQ(0, g_proc.ownerEnabled);
  EXPECT_TRUE(owner.IsWindowEnabled());
  // The first tab stop is the one WM_INITDIALOG offers the focus to.
  ASSERT_NE(nullptr, g_proc.initFocus);
}

TEST(Dialog, ModelessDialogsOfTheWin32CallsTakeTheirItemCalls) {
  g_proc = ProcRecord{};
  Owner owner;
  const HWND dialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(3301), owner.m_hWnd, &CALLBACK_ModelessProc, 99);
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(99, g_proc.initParam);
  EXPECT_TRUE(SetDlgItemText(dialog, 1001, "hello"));
  char text[16];
  EXPECT_EQ(5u, GetDlgItemText(dialog, 1001, text, sizeof text));
  EXPECT_STREQ("hello", text);
  // A buffer of 3 holds two characters and the terminator, so the text is cut to "he" and the
  // count is 2.
  EXPECT_EQ(2u, GetDlgItemText(dialog, 1001, text, 3));
  EXPECT_STREQ("he", text);

  const struct {
    const char* text;
    BOOL isSigned;
    UINT value;
    BOOL translated;
  } cases[] = {{" 42 ", FALSE, 42, TRUE},          {"-17", TRUE, static_cast<UINT>(-17), TRUE},
               {"-17", FALSE, 0, FALSE},           {"4x", TRUE, 0, FALSE},
               {"", TRUE, 0, FALSE},               {"4294967295", FALSE, 4294967295u, TRUE},
               {"4294967296", FALSE, 0, FALSE},    {"2147483648", TRUE, 0, FALSE},
               {"+8", TRUE, 8, TRUE}};
  for (const auto& c : cases) {
    SetDlgItemText(dialog, 1002, c.text);
    // Starting at -1 shows that every call writes translated.
    BOOL translated = -1;
    EXPECT_EQ(c.value, GetDlgItemInt(dialog, 1002, &translated, c.isSigned)) << c.text;
    EXPECT_EQ(c.translated, translated) << c.text;
  }
  EXPECT_TRUE(SetDlgItemInt(dialog, 1002, static_cast<UINT>(-5), TRUE));
  EXPECT_EQ("-5", vtui::DialogItemText(dialog, 1002));
  EXPECT_TRUE(SetDlgItemInt(dialog, 1002, static_cast<UINT>(-5), FALSE));
  // The same bits written unsigned read as 2^32 - 5.
  EXPECT_EQ("4294967291", vtui::DialogItemText(dialog, 1002));
  EXPECT_EQ(GetDlgItem(dialog, 1002), CWnd::FromHandle(dialog)->GetDlgItem(1002)->m_hWnd);
  EXPECT_EQ(nullptr, GetDlgItem(dialog, 4242));
  EXPECT_FALSE(SetDlgItemText(dialog, 4242, "x"));
  EXPECT_EQ(1002, GetDlgCtrlID(GetDlgItem(dialog, 1002)));
  EXPECT_EQ(5, SendDlgItemMessage(dialog, 1001, WM_GETTEXTLENGTH, 0, 0));

  // The dialog goes with its window.
  EXPECT_TRUE(CWnd::FromHandle(dialog)->DestroyWindow());
  EXPECT_FALSE(IsWindow(dialog));
}

TEST(Dialog, DoModalAnswersTheEndDialogValueAndGivesTheOwnerBackItsInput) {
  Owner owner;
  RecordingDialog dialog(3301, &owner);
  dialog.postOnInit = {kEndWith};
  // The kEndWith posted during initialisation ends the loop with 42. m_hWnd is cleared afterwards,
  // which lets the same object run DoModal again and initialise a second time.
  EXPECT_EQ(42, dialog.DoModal());
  EXPECT_EQ(0, dialog.ownerEnabledDuringInit);
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_EQ(nullptr, dialog.m_hWnd);
  // The same object runs again.
  EXPECT_EQ(42, dialog.DoModal());
  EXPECT_EQ(2, dialog.initCalls);
}

TEST(Dialog, AnOwnerDisabledBeforehandStaysDisabled) {
  Owner owner;
  owner.EnableWindow(FALSE);
  RecordingDialog dialog(3301, &owner);
  dialog.postOnInit = {kEndWith};
  EXPECT_EQ(42, dialog.DoModal());
  // DoModal does not enable an owner it found disabled.
  EXPECT_FALSE(owner.IsWindowEnabled());
}

TEST(Dialog, TheModalLoopSendsKickIdleWhenItsQueueRunsEmpty) {
  RecordingDialog dialog(3301);
  // The handler asks for more idle while the count is below 2 and ends the dialog with 9 once the
  // count reaches 2, so the kicks run at least 0, 1, 2.
  dialog.endValue = 9;
  dialog.endAtIdleCount = 2;
  EXPECT_EQ(9, dialog.DoModal());
  ASSERT_GE(dialog.kicks.size(), 3u);
  EXPECT_EQ(0, dialog.kicks[0].second);
  // A handler asking for more idle gets the next pass with the count one up; input or a
  // message in between starts the count again.
  for (size_t i = 0; i < dialog.kicks.size(); ++i) {
    EXPECT_EQ(MSGF_DIALOGBOX, dialog.kicks[i].first);
    if (i > 0 && dialog.kicks[i].second != 0) {
      EXPECT_EQ(dialog.kicks[i - 1].second + 1, dialog.kicks[i].second);
    }
  }
  EXPECT_EQ(2, dialog.kicks.back().second);
}

TEST(Dialog, EnterPressesTheDefaultButtonAndEscapeCancels) {
  const struct {
    int key;
    int focusId;
    INT_PTR result;
    std::vector<int> commands;
  } cases[] = {
      {Qt::Key_Escape, 1001, IDCANCEL, {IDCANCEL}},
      {Qt::Key_Return, 1001, IDOK, {IDOK}},
      // Enter on another push button presses that one; the dialog stays until Escape.
      {Qt::Key_Return, 1003, IDCANCEL, {1003, IDCANCEL}},
  };
  for (const auto& c : cases) {
    RecordingDialog dialog(3301);
    // endValue 0 keeps idle passes from ending the dialog, so only the keys decide the result.
    dialog.endValue = 0;
    bool pressed = false;
    // The timer fires inside the modal loop. If the key left the dialog running, as Enter on Apply
    // does, Escape then ends it with IDCANCEL.
    QTimer::singleShot(0, [&] {
      CWnd* focus = dialog.GetDlgItem(c.focusId);
      PressKey(focus, c.key);
      pressed = true;
      if (dialog.ContinueModal()) PressKey(dialog.GetDlgItem(1001), Qt::Key_Escape);
    });
    EXPECT_EQ(c.result, dialog.DoModal()) << c.key;
    EXPECT_TRUE(pressed);
    EXPECT_EQ(c.commands, dialog.commands) << c.key;
  }
}

TEST(Dialog, TabMovesTheFocusAlongTheTabStopsBothWays) {
  Owner owner;
  CDialog dialog;
  ASSERT_TRUE(dialog.Create(3301, &owner));
  dialog.ShowWindow(SW_SHOW);
  // A null start asks for the first tab stop.
  const HWND first = GetNextDlgTabItem(dialog.m_hWnd, nullptr, FALSE);
  EXPECT_EQ(dialog.GetDlgItem(1001)->m_hWnd, first);
  const struct {
    int from;
    BOOL previous;
    int to;
  } cases[] = {{1001, FALSE, 1002}, {1002, FALSE, 1003}, {IDCANCEL, FALSE, 1001},
               {1001, TRUE, IDCANCEL}, {1003, TRUE, 1002}};
  for (const auto& c : cases)
    EXPECT_EQ(dialog.GetDlgItem(c.to)->m_hWnd, GetNextDlgTabItem(dialog.m_hWnd, dialog.GetDlgItem(c.from)->m_hWnd, c.previous))
        << c.from;
  // A disabled control is passed over.
  dialog.GetDlgItem(1002)->EnableWindow(FALSE);
  EXPECT_EQ(dialog.GetDlgItem(1003)->m_hWnd, GetNextDlgTabItem(dialog.m_hWnd, dialog.GetDlgItem(1001)->m_hWnd, FALSE));
  dialog.GetDlgItem(1002)->EnableWindow(TRUE);

  // The key itself, through the layer's key path.
  dialog.SetForegroundWindow();
  dialog.GetDlgItem(1001)->SetFocus();
  PressKey(dialog.GetDlgItem(1001), Qt::Key_Tab);
  EXPECT_TRUE(uitest::WaitUntil([&] { return CWnd::GetFocus() == dialog.GetDlgItem(1002); }));
  // The toolkit reports Shift+Tab as Backtab with the Shift modifier.
  PressKey(dialog.GetDlgItem(1002), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(uitest::WaitUntil([&] { return CWnd::GetFocus() == dialog.GetDlgItem(1001); }));
}

namespace {

/// A dialog that answers its statics' WM_CTLCOLORSTATIC with a brush handle no wrapper owns.
class BrushDialog : public CDialog {
public:
  explicit BrushDialog(HBRUSH brush) : CDialog(3304), m_brush(brush) {}

protected:
  DECLARE_MESSAGE_MAP()
  HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
    if (kind != CTLCOLOR_STATIC) return CDialog::OnCtlColor(dc, window, kind);
    // The raw handle is returned as it is; neither the dialog nor any wrapper deletes it, which is
    // why the test deletes the solid brush itself once every dialog is gone.
    return m_brush;
  }

private:
  HBRUSH m_brush;
};

BEGIN_MESSAGE_MAP(BrushDialog, CDialog)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

}  // namespace

TEST(Dialog, AStaticPaintsInTheBrushHandleItsDialogAnswers) {
  HBRUSH solid = CreateSolidBrush(RGB(0, 128, 255));
  const struct {
    const char* what;
    HBRUSH brush;
    COLORREF colour;
  } cases[] = {{"system colour brush", GetSysColorBrush(COLOR_3DFACE), GetSysColor(COLOR_3DFACE)},
               {"solid brush", solid, RGB(0, 128, 255)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BrushDialog dialog(c.brush);
    ASSERT_TRUE(dialog.Create(3304));
    dialog.ShowWindow(SW_SHOW);
    CWnd* label = dialog.GetDlgItem(1010);
    ASSERT_NE(nullptr, label);
    // Invalidate followed by UpdateWindow paints the label now, before its pixels are read.
    label->Invalidate();
    label->UpdateWindow();
    const uint32_t expected = static_cast<uint32_t>(GetRValue(c.colour)) << 16 |
                              static_cast<uint32_t>(GetGValue(c.colour)) << 8 | GetBValue(c.colour);
    CRect client;
    label->GetClientRect(&client);
    const auto surface = label->BackingSurface();
    // Both corners and a point on the top row's middle must carry the brush colour.
    for (const POINT p : {POINT{0, 0}, POINT{client.right - 1, client.bottom - 1}, POINT{client.right / 2, 1}})
      EXPECT_EQ(expected, surface->Row(p.y)[p.x] & 0xFFFFFF) << p.x << "," << p.y;
    dialog.DestroyWindow();
  }
  DeleteObject(solid);
}

TEST(Dialog, ATopLevelWindowMovedToItsOwnWindowRectStaysWhereItIs) {
  const struct {
    const char* what;
    DWORD style;
  } cases[] = {{"popup with a caption", WS_POPUP | WS_CAPTION | WS_SYSMENU},
               {"popup without", WS_POPUP},
               {"overlapped window, framed by the window system", WS_OVERLAPPEDWINDOW}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, "Still", c.style, CRect(150, 120, 450, 320), nullptr, 0));
    window.ShowWindow(SW_SHOW);
    // Pumping lets the window system finish framing and placing the window before its starting
    // rectangle is read.
    uitest::Pump(20);
    CRect start;
    window.GetWindowRect(&start);
    const struct {
      const char* how;
      std::function<void(const CRect&)> move;
    } moves[] = {
        {"MoveWindow", [&](const CRect& r) { window.MoveWindow(&r); }},
        {"SetWindowPos", [&](const CRect& r) { window.SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER); }},
        {"SetWindowPos without size", [&](const CRect& r) { window.SetWindowPos(nullptr, r.left, r.top, 0, 0, SWP_NOZORDER | SWP_NOSIZE); }},
        {"SetWindowPlacement",
         [&](const CRect&) {
           WINDOWPLACEMENT placement{};
           window.GetWindowPlacement(&placement);
           window.SetWindowPlacement(&placement);
         }},
    };
    for (const auto& m : moves) {
      // Three rounds in a row let any drift add up, so that even a one-pixel shift per move would
      // show.
      for (int round = 0; round < 3; ++round) {
        CRect here;
        window.GetWindowRect(&here);
        m.move(here);
        uitest::Pump(5);
      }
      CRect after;
      window.GetWindowRect(&after);
      EXPECT_EQ(start, after) << m.how;
    }
    // A rectangle given to MoveWindow is the one GetWindowRect reports afterwards.
    window.MoveWindow(60, 70, 320, 240);
    uitest::Pump(5);
    CRect placed;
    window.GetWindowRect(&placed);
    // The width and height 320 and 240 from 60,70 give a right of 380 and a bottom of 310.
    EXPECT_EQ(CRect(60, 70, 380, 310), placed);
    window.DestroyWindow();
  }
}

TEST(Dialog, CenterWindowCentresOnTheOwnerOrTheScreen) {
  Owner owner;
  owner.MoveWindow(200, 100, 500, 400);
  const auto expectCentred = [](CWnd* window, const CRect& area, const char* what) {
    CRect rect;
    window->GetWindowRect(&rect);
    // Centred means the left edge is the area's left plus half the spare width, in integer
    // division, and likewise for the top.
    EXPECT_EQ(area.left + (area.Width() - rect.Width()) / 2, rect.left) << what;
    EXPECT_EQ(area.top + (area.Height() - rect.Height()) / 2, rect.top) << what;
  };
  // The template's DS_CENTER centres it on its owner when it is made.
  CDialog dialog;
  ASSERT_TRUE(dialog.Create(3303, &owner));
  CRect ownerRect;
  owner.GetWindowRect(&ownerRect);
  expectCentred(&dialog, ownerRect, "DS_CENTER");
  owner.MoveWindow(60, 40, 700, 500);
  owner.GetWindowRect(&ownerRect);
  // CenterWindow centres again on the owner at its new place.
  dialog.CenterWindow();
  expectCentred(&dialog, ownerRect, "owner");

  CDialog alone;
  ASSERT_TRUE(alone.CreateIndirect(vtui::FindDialogTemplate(nullptr, 3301), nullptr));
  // Without an owner the window is centred on the primary screen's available area.
  alone.CenterWindow();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  expectCentred(&alone, CRect(screen.left(), screen.top(), screen.left() + screen.width(), screen.top() + screen.height()),
                "screen");
}

TEST(Dialog, PlacementRoundTripsWithUnknownMinimisedAndMaximisedPositions) {
  Owner owner;
  owner.MoveWindow(120, 90, 330, 210);
  WINDOWPLACEMENT placement{};
  ASSERT_TRUE(owner.GetWindowPlacement(&placement));
  EXPECT_EQ(sizeof placement, placement.length);
  EXPECT_EQ(static_cast<UINT>(SW_SHOWNORMAL), placement.showCmd);
  // Minimised and maximised positions that were never set read as -1,-1.
  EXPECT_EQ(-1, placement.ptMinPosition.x);
  EXPECT_EQ(-1, placement.ptMinPosition.y);
  EXPECT_EQ(-1, placement.ptMaxPosition.x);
  EXPECT_EQ(-1, placement.ptMaxPosition.y);
  CRect frame;
  owner.GetWindowRect(&frame);
  // For a normally shown window the normal position equals the window rectangle, here 120,90 to
  // 450,300.
  EXPECT_EQ(frame, CRect(placement.rcNormalPosition));

  WINDOWPLACEMENT moved = placement;
  moved.rcNormalPosition = RECT{40, 50, 340, 270};
  ASSERT_TRUE(owner.SetWindowPlacement(&moved));
  WINDOWPLACEMENT back{};
  ASSERT_TRUE(owner.GetWindowPlacement(&back));
  EXPECT_EQ(CRect(40, 50, 340, 270), CRect(back.rcNormalPosition));
  EXPECT_EQ(static_cast<UINT>(SW_SHOWNORMAL), back.showCmd);

  // A hidden window still reads as shown normally, so a stored placement never hides it.
  owner.ShowWindow(SW_HIDE);
  ASSERT_TRUE(owner.GetWindowPlacement(&back));
  EXPECT_EQ(static_cast<UINT>(SW_SHOWNORMAL), back.showCmd);
}
