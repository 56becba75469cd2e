// Frames: command routing, accelerators before delivery (for the main window's own windows
// only), the command-UI pass over a popup and idle processing of the application.

#include <gtest/gtest.h>

#include <QKeyEvent>

#include "AcceleratorTable.h"
#include "CCmdUI.h"
#include "CDialog.h"
#include "CEdit.h"
#include "CFrameWnd.h"
#include "CMenu.h"
#include "CWinApp.h"
#include "ControlTestSupport.h"
#include "UiTestSupport.h"
#include "WindowWidget.h"

namespace {

// Command ids: kNoHandler has a handler in neither map, and kFromApp has one only in the
// application's map, so it has to travel past the frame to run.
constexpr UINT kOpen = 32771;
constexpr UINT kStart = 32772;
constexpr UINT kStop = 32787;
constexpr UINT kNoHandler = 32790;
constexpr UINT kFromApp = 32800;

// Counts each command it receives, and its update handlers follow the processing flag: Start is
// enabled only while not processing, and Stop is enabled and checked only while processing.
// Auto-delete is off so that destroying the window leaves the stack object alone.
class TestFrame : public CFrameWnd {
public:
  TestFrame() { m_bAutoDelete = FALSE; }
  int opened = 0;
  int started = 0;
  int stopped = 0;
  int idleUpdates = 0;
  // Tests flip this between sends; the update handlers read it each time a command is checked.
  bool processing = false;

  // A top-level overlapped frame with no parent; every test asserts that it was created before
  // using it.
  BOOL Make() { return Create(nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)); }

protected:
  DECLARE_MESSAGE_MAP()
  void OnOpen() { ++opened; }
  void OnStart() { ++started; }
  void OnStop() { ++stopped; }
  void OnUpdateStart(CCmdUI* ui) { ui->Enable(!processing); }
  void OnUpdateStop(CCmdUI* ui) {
    ui->Enable(processing);
    ui->SetCheck(processing ? 1 : 0);
  }
  // Counts each WM_IDLEUPDATECMDUI, which the idle test expects to reach the main window once the
  // queue is empty.
  LRESULT OnIdleUpdate(WPARAM, LPARAM) {
    ++idleUpdates;
    return 0;
  }
};

// Open has only a command handler, Start and Stop have both, and kNoHandler has neither, which is
// why the update pass grays it.
BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
ON_COMMAND(kOpen, OnOpen)
ON_COMMAND(kStart, OnStart)
ON_UPDATE_COMMAND_UI(kStart, OnUpdateStart)
ON_COMMAND(kStop, OnStop)
ON_UPDATE_COMMAND_UI(kStop, OnUpdateStop)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
END_MESSAGE_MAP()

class TestApp : public CWinApp {
public:
  // Raised only when a command that the frame's map lacks falls through to the application.
  int fromApp = 0;

protected:
  DECLARE_MESSAGE_MAP()
  void OnFromApp() { ++fromApp; }
};

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
ON_COMMAND(kFromApp, OnFromApp)
END_MESSAGE_MAP()

void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text = QString()) {
  // The key press is sent straight to the widget, so it has been handled by the time Key returns
  // and the counters can be checked at once.
  QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

TEST(Frame, CommandsRouteToTheFrameThenTheApplication) {
  TestApp app;
  TestFrame frame;
  ASSERT_TRUE(frame.Make());
  frame.SendMessage(WM_COMMAND, kOpen, 0);
  EXPECT_EQ(1, frame.opened);
  frame.SendMessage(WM_COMMAND, kFromApp, 0);
  EXPECT_EQ(1, app.fromApp);
  // A command its update handler disables does not run.
  frame.processing = true;
  frame.SendMessage(WM_COMMAND, kStart, 0);
  EXPECT_EQ(0, frame.started);
  frame.processing = false;
  frame.SendMessage(WM_COMMAND, kStart, 0);
  EXPECT_EQ(1, frame.started);
}

TEST(Frame, AnAcceleratorReachesItsCommandBeforeTheWindow) {
  TestFrame frame;
  ASSERT_TRUE(frame.Make());
  const ACCEL table[] = {
      {FVIRTKEY | FCONTROL, 'O', kOpen}, {FVIRTKEY, VK_F1, kStart}, {FVIRTKEY | FALT, '1', kStop}};
  // Ctrl+O opens, F1 starts and Alt+1 stops.
  frame.m_hAccelTable = CreateAcceleratorTable(table, 3);
  frame.ShowWindow(SW_SHOW);
  QWidget* client = frame.Widget();
  // The text is the control character that Ctrl+O types (O with the upper bits cleared).
  Key(client, Qt::Key_O, Qt::ControlModifier, QString(QChar(0x0F)));
  EXPECT_EQ(1, frame.opened);
  Key(client, Qt::Key_O, Qt::NoModifier, "o");  // without Ctrl: no command
  EXPECT_EQ(1, frame.opened);
  Key(client, Qt::Key_F1, Qt::NoModifier);
  EXPECT_EQ(1, frame.started);
  frame.processing = true;
  Key(client, Qt::Key_1, Qt::AltModifier, "1");
  EXPECT_EQ(1, frame.stopped);
  // F1 still maps to Start, but its update handler disables it while processing, so the count
  // stays 1.
  Key(client, Qt::Key_F1, Qt::NoModifier);  // disabled while processing
  EXPECT_EQ(1, frame.started);
  // With an application the walk from the window up to the main window translates it too.
  TestApp app;
  app.m_pMainWnd = &frame;
  frame.processing = false;
  // The count rises from 1 to 2, not 3: the key is translated once, even though both the frame and
  // the main-window walk could translate it.
  Key(client, Qt::Key_F1, Qt::NoModifier);
  EXPECT_EQ(2, frame.started);
  app.m_pMainWnd = nullptr;
}

TEST(Frame, TheMainWindowsAcceleratorsApplyToItsOwnWindowsOnly) {
  TestApp app;
  TestFrame frame;
  ASSERT_TRUE(frame.Make());
  const ACCEL table[] = {
      {FVIRTKEY, VK_LEFT, kOpen}, {FVIRTKEY, VK_SPACE, kOpen}, {FVIRTKEY | FALT, '1', kOpen}};
  frame.m_hAccelTable = CreateAcceleratorTable(table, 3);
  app.m_pMainWnd = &frame;
  frame.ShowWindow(SW_SHOW);
  // A field in the main window: its keys go through the table.
  CEdit inside;
  ASSERT_TRUE(inside.Create(WS_VISIBLE | WS_BORDER, CRect(5, 5, 200, 30), &frame, 10));
  // The inner widget is the one that receives keys. Left is an accelerator of the main window, so
  // it opens instead of moving the caret.
  Key(ctltest::InnerOf(&inside), Qt::Key_Left, Qt::NoModifier);
  EXPECT_EQ(1, frame.opened);
  // A dialog of its own and another top-level window keep their keys: the field gets them.
  vt::DialogTemplate form;
  form.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
  form.cx = 120;
  form.cy = 40;
  form.pointSize = 8;
  form.faceName = "MS Shell Dlg";
  vt::DialogControlTemplate field;
  field.id = 1001;
  field.className = "Edit";
  field.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP;
  field.x = field.y = 7;
  field.cx = 100;
  field.cy = 12;
  form.controls.push_back(field);
  CDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&form, &frame));
  dialog.ShowWindow(SW_SHOW);
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_POPUP | WS_VISIBLE, CRect(0, 0, 220, 60), &frame, 0));
  CEdit otherField;
  ASSERT_TRUE(otherField.Create(WS_VISIBLE | WS_BORDER, CRect(5, 5, 200, 30), &other, 11));
  // In both fields, Left moves the caret from 3 to 2, Space inserts " " there to give "ab c", and
  // Alt+1 runs no command, so opened stays at the 1 from the main window's own field.
  for (CEdit* edit : {static_cast<CEdit*>(dialog.GetDlgItem(1001)), &otherField}) {
    edit->SetWindowText("abc");
    edit->SetSel(3, 3);
    Key(ctltest::InnerOf(edit), Qt::Key_Left, Qt::NoModifier);
    int start = -1, end = -1;
    edit->GetSel(start, end);
    EXPECT_EQ(2, start);
    Key(ctltest::InnerOf(edit), Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ("ab c", edit->GetWindowText());
    Key(ctltest::InnerOf(edit), Qt::Key_1, Qt::AltModifier, "1");
    EXPECT_EQ(1, frame.opened) << "no command of the main window";
  }
  other.DestroyWindow();
  dialog.DestroyWindow();
  app.m_pMainWnd = nullptr;
}

TEST(Frame, TheUpdatePassEnablesAndChecksAPopupsItems) {
  TestFrame frame;
  ASSERT_TRUE(frame.Make());
  CMenu bar, popup;
  ASSERT_TRUE(bar.CreateMenu());
  ASSERT_TRUE(popup.CreatePopupMenu());
  popup.AppendMenu(MF_STRING, kOpen, "&Open");
  popup.AppendMenu(MF_SEPARATOR);
  popup.AppendMenu(MF_STRING | MF_GRAYED, kStart, "S&tart");
  popup.AppendMenu(MF_STRING, kStop, "Sto&p");
  popup.AppendMenu(MF_STRING, kNoHandler, "&Report");
  // Detach hands the popup's handle to the bar, and GetSubMenu(0) returns a wrapper for it again.
  bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), "&Edit");
  CMenu* edit = bar.GetSubMenu(0);
  frame.processing = true;
  // lParam gives index 0 and FALSE for "not the system menu"; the pass runs each item's update
  // handler against the processing flag.
  frame.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit->m_hMenu), MAKELPARAM(0, FALSE));
  // Open has no update handler, but it has a command handler, so the pass leaves it enabled.
  EXPECT_EQ(MF_ENABLED, edit->GetMenuState(kOpen, MF_BYCOMMAND) & MF_GRAYED);  // a handler, no update
  EXPECT_EQ(MF_GRAYED, edit->GetMenuState(kStart, MF_BYCOMMAND) & MF_GRAYED);
  // The mask keeps check and gray together: while processing, Stop must be checked and not grayed.
  EXPECT_EQ(MF_CHECKED, edit->GetMenuState(kStop, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED));
  EXPECT_EQ(MF_GRAYED, edit->GetMenuState(kNoHandler, MF_BYCOMMAND) & MF_GRAYED);  // no handler
  frame.processing = false;
  frame.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit->m_hMenu), MAKELPARAM(0, FALSE));
  EXPECT_EQ(MF_ENABLED, edit->GetMenuState(kStart, MF_BYCOMMAND) & MF_GRAYED);
  // No longer processing: Stop is now both unchecked and grayed.
  EXPECT_EQ(MF_GRAYED, edit->GetMenuState(kStop, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED));
}

TEST(Frame, IdleProcessingUpdatesTheMainWindowWhenTheQueueRunsEmpty) {
  TestApp app;
  TestFrame frame;
  ASSERT_TRUE(frame.Make());
  app.m_pMainWnd = &frame;
  // NoteActivity marks the application busy, so idle processing runs once the queue drains.
  // WaitUntil polls until that happens.
  CWinApp::NoteActivity();
  ASSERT_TRUE(uitest::WaitUntil([&] { return frame.idleUpdates >= 1; }));
  // Activity makes it run again.
  const int before = frame.idleUpdates;
  // A posted message counts as activity, so another idle pass must follow it.
  frame.PostMessage(WM_NULL);
  ASSERT_TRUE(uitest::WaitUntil([&] { return frame.idleUpdates > before; }));
  app.m_pMainWnd = nullptr;
}

TEST(Frame, ClosingTheMainWindowEndsTheLoop) {
  TestApp app;
  // This frame is on the heap with auto-delete on, because closing it destroys and deletes it. Run
  // returns 0 only after that and clears m_pMainWnd.
  auto* frame = new TestFrame;
  frame->m_bAutoDelete = TRUE;
  ASSERT_TRUE(frame->Make());
  app.m_pMainWnd = frame;
  frame->PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
  EXPECT_EQ(0, app.Run());  // returns once the frame is gone
  EXPECT_EQ(nullptr, app.m_pMainWnd);
}

namespace {

/// A pane: a frame created as a child of the main frame.
class PaneFrame : public CFrameWnd {
 public:
  PaneFrame() { m_bAutoDelete = FALSE; }
};

}  // namespace

TEST(Frame, AFrameMayBeAChildAndFindsItsFrames) {
  TestFrame main;
  ASSERT_TRUE(main.Make());
  PaneFrame pane;
  ASSERT_TRUE(pane.Create(nullptr, "pane", WS_CHILD | WS_VISIBLE, CRect(5, 6, 105, 56), &main));
  EXPECT_TRUE(pane.GetStyle() & WS_CHILD);
  EXPECT_EQ(&main, pane.GetParent());
  EXPECT_EQ(&main, pane.GetParentFrame());
  EXPECT_EQ(&main, pane.GetTopLevelFrame());
  EXPECT_EQ(&main, main.GetTopLevelFrame());
  EXPECT_EQ(nullptr, main.GetParentFrame());
  CRect client;
  pane.GetClientRect(&client);
  // The pane has no border or caption, so its 100x50 rectangle is all client area, with its origin
  // at 0,0.
  EXPECT_EQ(CRect(0, 0, 100, 50), client);
}

TEST(Frame, DialogControlsFollowTheirUpdateHandlers) {
  TestFrame frame;
  ASSERT_TRUE(frame.Make());
  CWnd start, open, other, label;
  ASSERT_TRUE(start.Create(nullptr, "start", WS_VISIBLE, CRect(0, 0, 10, 10), &frame, kStart));
  ASSERT_TRUE(open.Create(nullptr, "open", WS_VISIBLE, CRect(0, 0, 10, 10), &frame, kOpen));
  ASSERT_TRUE(other.Create(nullptr, "other", WS_VISIBLE, CRect(0, 0, 10, 10), &frame, kNoHandler));
  // A control whose id has no entry in either map, like other, but which stays enabled even when
  // disabling of controls without handlers is requested.
  ASSERT_TRUE(label.Create(nullptr, "label", WS_VISIBLE, CRect(0, 0, 10, 10), &frame, 0xFFFF));
  frame.processing = true;
  // With FALSE only controls that have handlers change: Start follows its update handler, and
  // Open, which has a command handler, stays enabled.
  frame.UpdateDialogControls(&frame, FALSE);
  EXPECT_FALSE(start.IsWindowEnabled());
  EXPECT_TRUE(open.IsWindowEnabled());
  EXPECT_TRUE(other.IsWindowEnabled());  // no handler, not asked to disable
  // With TRUE, controls whose ids have no handler are disabled as well.
  frame.UpdateDialogControls(&frame, TRUE);
  EXPECT_FALSE(other.IsWindowEnabled());
  EXPECT_TRUE(label.IsWindowEnabled());
  frame.processing = false;
  frame.UpdateDialogControls(&frame, FALSE);
  EXPECT_TRUE(start.IsWindowEnabled());
}
