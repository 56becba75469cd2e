// The file settings pane and its form: the job's paths shown and written back, the Play
// buttons shown only for existing files, batch mode hiding what the batch list decides, a
// source that is no file clearing the job's source, dropped files (the first, whole), the
// edit commands reaching the focused edit, and a snapshot for review.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CMainFrame.h"
#include "CMediaViewWnd.h"
#include "CSettingsCalcFormView.h"
#include "CSettingsCalcView.h"
#include "CSettingsFormView.h"
#include "CSettingsView.h"
#include "CWinApp.h"
#include "ClipMaker.h"
#include "DialogTestHooks.h"
#include "DialogTestSupport.h"
#include "DropFiles.h"
#include "KitTestLoop.h"
#include "PlayerTestSupport.h"
#include "RectPrinting.h"
#include "WindowWidget.h"

using Form = CSettingsFormView;

namespace {

/// A short clip made once per run, and a folder of the test's own.
struct FileSettingsFiles {
  // The folder sits under the test framework's temporary directory and takes the process id into
  // its name, so two runs of this binary at once never share or delete each other's files; for
  // process 4321 it ends in "vgsettings_4321".
  std::string folder;
  std::string clip;
  FileSettingsFiles() {
    folder = ::testing::TempDir() + "vgsettings_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    // The space in the name means every test that types, reloads or drops this path carries a
    // space through the edits and through the file URLs of a drop.
    clip = folder + "/source clip.avi";
    // Ten frames at the kit's clip size; the main-frame test later compares the job's input width
    // with kittest::kClipWidth, so the size written here is what reading the source must report.
    cliptest::ClipSpec spec;
    spec.width = kittest::kClipWidth;
    spec.height = kittest::kClipHeight;
    spec.frames = 10;
    // EXPECT rather than ASSERT: a clip that could not be made is reported, the constructor goes
    // on, and each test that needs the file then fails on its own checks.
    EXPECT_TRUE(cliptest::MakeClip(clip, spec));
  }
  ~FileSettingsFiles() {
    // The error_code overload of remove_all reports failure through the code instead of throwing,
    // so a folder that cannot be removed cannot throw out of a destructor run at program exit.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

// The function-local static makes the folder and clip on the first test that asks for them, once
// per process, and removes them when statics are destroyed at exit.
const FileSettingsFiles& Files() {
  static FileSettingsFiles files;
  return files;
}

/// The file settings pane in a shown window, over an application of the test's own.
struct FilePane {
  // Members are built in declaration order, so the fixture's application exists before the parent
  // window and pane are made here.
  FilePane() {
    EXPECT_TRUE(parent.CreateEx(0, nullptr, "Main", WS_OVERLAPPEDWINDOW, 0, 0, 420, 300, nullptr, nullptr));
    parent.ShowWindow(SW_SHOW);
    pane = new CSettingsView;
    EXPECT_TRUE(pane->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 260), &parent, 2));
    form = pane->GetForm();
    // Each message box is recorded and answered with IDOK, so none blocks the test; tests check
    // boxes is empty to show that nothing was reported. The hook captures this, so a FilePane must
    // stay where it was built.
    vtui::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return IDOK;
    });
  }
  ~FilePane() {
    // The windows are destroyed before the hook is cleared, so a box raised while they close is
    // still recorded rather than shown.
    parent.DestroyWindow();
    vtui::SetMessageBoxHook(nullptr);
  }
  CStabilizationJob& Job() { return f.Job(); }
  // IsWindowVisible and IsWindowEnabled return a BOOL; comparing with FALSE turns any non-zero
  // value into true.
  bool Shown(int id) const { return form->GetDlgItem(id)->IsWindowVisible() != FALSE; }
  bool Enabled(int id) const { return form->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  std::string Text(int id) const { return form->GetDlgItem(id)->GetWindowText(); }

  dlgtest::AppFixture f;
  CWnd parent;
  CSettingsView* pane = nullptr;
  Form* form = nullptr;
  // The text of every message box raised while the pane lives, in the order raised.
  std::vector<std::string> boxes;
};

/// Drags the files over a point of the form and drops them, as the window system delivers a
/// drag and drop; whether the drop was taken.
/// With onSourceEdit, over the source edit, and the paths as text too (as the desktop drags them).
bool DropOnForm(Form* form, const std::vector<std::string>& files, bool onSourceEdit = false) {
  QList<QUrl> urls;
  // fromLocalFile turns each path into a file URL; a form that reads the URLs back as local paths
  // receives each path whole, however long and with its spaces.
  for (const std::string& file : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)));
  QMimeData data;
  data.setUrls(urls);
  QWidget* widget = form->Widget();
  // Over the source edit the event goes to the QLineEdit inside it, and the text carries the first
  // URL's string form, not the bare path; a test expecting the bare path in the edit therefore
  // shows that the form handled the drop rather than the line edit inserting the text.
  if (onSourceEdit) {
    data.setText(urls.front().toString());
    widget = form->GetDlgItem(Form::kSourceEdit)->Widget()->findChild<QLineEdit*>();
    // Without a line edit there is nowhere to deliver the drop, so it counts as not taken and the
    // caller's ASSERT fails.
    if (widget == nullptr) return false;
  }
  // Qt delivers a drop only to a widget that accepted the drag enter, so a refused enter ends here
  // as false before any drop is sent.
  QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(4, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &drop);
  return drop.isAccepted();
}

// The form fills the pane's content rectangle, both as created and after the pane is resized to
// 300 by 200, and the form carries WS_EX_ACCEPTFILES so that dropped files can reach it.
TEST(CSettingsView, ThePaneHoldsItsFormBelowTheCaption) {
  FilePane w;
  ASSERT_NE(nullptr, w.form);
  EXPECT_TRUE(w.pane->HasCaption());
  EXPECT_EQ(w.pane, w.form->GetParent());
  EXPECT_EQ(Form::IDD, w.form->GetDlgCtrlID());
  EXPECT_EQ(w.form, w.pane->GetActiveView());
  CRect place;
  w.form->GetWindowRect(&place);
  w.pane->ScreenToClient(&place);
  EXPECT_EQ(w.pane->GetContentRect(), place);
  w.pane->MoveWindow(0, 0, 300, 200);
  w.form->GetWindowRect(&place);
  w.pane->ScreenToClient(&place);
  EXPECT_EQ(w.pane->GetContentRect(), place);
  EXPECT_NE(0u, w.form->GetExStyle() & WS_EX_ACCEPTFILES);
}

// A Play button and its label follow their path: shown for an existing file, hidden for a path not
// yet written or for a folder.
TEST(CSettingsView, ReloadFromJobShowsThePathsAndPlayButtonsOnlyForExistingFiles) {
  FilePane w;
  w.Job().source = Files().clip;
  w.Job().destination = Files().folder + "/not there yet.avi";
  w.pane->ReloadFromJob();
  EXPECT_EQ(Files().clip, w.Text(Form::kSourceEdit));
  EXPECT_EQ(Files().folder + "/not there yet.avi", w.Text(Form::kDestinationEdit));
  EXPECT_TRUE(w.Shown(Form::kSourcePlay));
  EXPECT_TRUE(w.Shown(Form::kSourcePlayLabel));
  EXPECT_FALSE(w.Shown(Form::kDestinationPlay));
  EXPECT_FALSE(w.Shown(Form::kDestinationPlayLabel));
  // Filling the edits is not the user's typing: the job stays as it was.
  EXPECT_EQ(Files().clip, w.Job().source);
  EXPECT_EQ(Files().folder + "/not there yet.avi", w.Job().destination);
  // A folder is no video to play.
  w.Job().destination = Files().folder;
  w.pane->ReloadFromJob();
  EXPECT_FALSE(w.Shown(Form::kDestinationPlay));
  w.Job().destination = Files().clip;
  w.pane->ReloadFromJob();
  EXPECT_TRUE(w.Shown(Form::kDestinationPlay));
  EXPECT_TRUE(w.Shown(Form::kDestinationPlayLabel));
  EXPECT_TRUE(w.boxes.empty());
}

// Whether missing, a folder or empty, the typed source leaves the job's source empty, while the
// edit keeps exactly what was typed and the destination is untouched.
TEST(CSettingsView, ASourceThatIsNoFileClearsTheJobsSourceAndKeepsTheDestination) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"missing", Files().folder + "/missing.avi"},
      {"folder", Files().folder},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    FilePane w;
    w.Job().source = Files().clip;
    w.Job().destination = "/videos/kept.avi";
    w.pane->ReloadFromJob();
    // Typing goes through the edit as the user's input, so the change reaches the job, which a
    // plain reload does not do.
    dlgtest::Type(*w.form, Form::kSourceEdit, c.text.c_str());
    EXPECT_EQ("", w.Job().source) << c.name;
    EXPECT_EQ("/videos/kept.avi", w.Job().destination) << c.name;
    EXPECT_EQ(c.text, w.Text(Form::kSourceEdit)) << c.name;
    EXPECT_FALSE(w.Shown(Form::kSourcePlay)) << c.name;
    EXPECT_TRUE(w.boxes.empty()) << c.name;
  }
}

TEST(CSettingsView, TypingADestinationWritesItIntoTheJob) {
  FilePane w;
  // The destination is typed as the existing clip, so its Play button appears at once without a
  // reload.
  dlgtest::Type(*w.form, Form::kDestinationEdit, Files().clip.c_str());
  EXPECT_EQ(Files().clip, w.Job().destination);
  EXPECT_TRUE(w.Shown(Form::kDestinationPlay));
}

// In batch mode only the source's Browse stays shown and both edits are disabled; leaving batch
// mode and reloading brings every control and both edits back.
TEST(CSettingsView, BatchModeHidesTheDestinationsBrowseAndBothPlayButtonsAndDisablesTheEdits) {
  FilePane w;
  w.Job().source = Files().clip;
  w.Job().destination = Files().clip;
  w.f.app->GetSettings().batchMode = 1;
  w.pane->ReloadFromJob();
  for (int id : {Form::kDestinationBrowse, Form::kDestinationBrowseLabel, Form::kSourcePlay, Form::kSourcePlayLabel,
                 Form::kDestinationPlay, Form::kDestinationPlayLabel})
    EXPECT_FALSE(w.Shown(id)) << id;
  EXPECT_TRUE(w.Shown(Form::kSourceBrowse));
  EXPECT_FALSE(w.Enabled(Form::kSourceEdit));
  EXPECT_FALSE(w.Enabled(Form::kDestinationEdit));
  // Disabled while a job runs and enabled again after it: batch mode still holds.
  w.pane->EnableFrame(true);
  w.pane->EnableFrame(false);
  for (int id : {Form::kDestinationBrowse, Form::kDestinationBrowseLabel, Form::kSourcePlay, Form::kDestinationPlay})
    EXPECT_FALSE(w.Shown(id)) << id;
  EXPECT_FALSE(w.Enabled(Form::kSourceEdit));
  EXPECT_FALSE(w.Enabled(Form::kDestinationEdit));
  // Out of batch mode everything is back.
  w.f.app->GetSettings().batchMode = 0;
  w.pane->ReloadFromJob();
  for (int id : {Form::kDestinationBrowse, Form::kDestinationBrowseLabel, Form::kSourcePlay, Form::kSourcePlayLabel,
                 Form::kDestinationPlay, Form::kDestinationPlayLabel})
    EXPECT_TRUE(w.Shown(id)) << id;
  EXPECT_TRUE(w.Enabled(Form::kSourceEdit));
  EXPECT_TRUE(w.Enabled(Form::kDestinationEdit));
}

// While the frame is disabled, a reload shows none of these controls even though both paths exist;
// re-enabling then shows the Play buttons the reload decided on.
TEST(CSettingsView, ADisabledFormShowsNoControlsWhateverIsReloaded) {
  FilePane w;
  w.pane->EnableFrame(true);
  w.Job().source = Files().clip;
  w.Job().destination = Files().clip;
  w.pane->ReloadFromJob();
  for (int id : {Form::kSourcePlay, Form::kSourcePlayLabel, Form::kDestinationPlay, Form::kDestinationBrowse,
                 Form::kDestinationBrowseLabel, Form::kSourceEdit})
    EXPECT_FALSE(w.Shown(id)) << id;
  w.pane->EnableFrame(false);
  EXPECT_TRUE(w.Shown(Form::kSourcePlay));
  EXPECT_TRUE(w.Shown(Form::kDestinationPlay));
}

TEST(CSettingsView, ADropTakesTheFirstFileWhole) {
  // A path longer than the 260 characters of a Windows path buffer.
  const std::string deep = Files().folder + "/" + std::string(120, 'd') + "/" + std::string(120, 'e');
  std::filesystem::create_directories(deep);
  const std::string longPath = deep + "/clip with a long path.avi";
  std::filesystem::copy_file(Files().clip, longPath, std::filesystem::copy_options::overwrite_existing);
  // The test means nothing unless the path is longer than 260 characters, so it stops here if the
  // folder names came out shorter.
  ASSERT_GT(longPath.size(), 260u);
  const struct {
    const char* name;
    std::vector<std::string> files;
  } cases[] = {
      {"several", {Files().clip, longPath, Files().folder + "/third.avi"}},
      {"long", {longPath, Files().clip}},
  };
  for (const auto& c : cases) {
    FilePane w;
    w.Job().destination = "/videos/kept.avi";
    ASSERT_TRUE(DropOnForm(w.form, c.files)) << c.name;
    EXPECT_EQ(c.files[0], w.Text(Form::kSourceEdit)) << c.name;
    EXPECT_EQ(c.files[0], w.Job().source) << c.name;
    EXPECT_TRUE(w.Shown(Form::kSourcePlay)) << c.name;
  }
  // Dropped on the source edit: the form takes it, not the edit.
  {
    FilePane w;
    w.Job().source = Files().clip;
    w.pane->ReloadFromJob();
    ASSERT_TRUE(DropOnForm(w.form, {longPath}, true));
    EXPECT_EQ(longPath, w.Text(Form::kSourceEdit));
    EXPECT_EQ(longPath, w.Job().source);
  }
  // A dropped folder is no source.
  FilePane w;
  w.Job().source = Files().clip;
  w.Job().destination = "/videos/kept.avi";
  ASSERT_TRUE(DropOnForm(w.form, {Files().folder, Files().clip}));
  EXPECT_EQ(Files().folder, w.Text(Form::kSourceEdit));
  EXPECT_EQ("", w.Job().source);
  EXPECT_EQ("/videos/kept.avi", w.Job().destination);
}

TEST(CSettingsView, EditCommandsGoToTheFocusedEdit) {
  FilePane w;
  w.Job().destination = "/videos/typed.avi";
  w.pane->ReloadFromJob();
  CEdit* destination = static_cast<CEdit*>(w.form->GetDlgItem(Form::kDestinationEdit));
  destination->SetFocus();
  // Focus changes arrive through the event loop, so the loop is run until the edit has focus
  // before any command is sent.
  ASSERT_TRUE(kittest::DeliverUntil([&] { return CWnd::GetFocus() == destination; }));
  // Selecting from 0 to -1 selects all the text, so the cut that follows empties the edit and,
  // through the edit's change, the job's destination.
  destination->SetSel(0, -1);
  // Routed as the main window routes them: through the pane to its form.
  w.pane->SendMessage(WM_COMMAND, 57635, 0);  // cut
  EXPECT_EQ("", w.Text(Form::kDestinationEdit));
  EXPECT_EQ("", w.Job().destination);
  w.pane->SendMessage(WM_COMMAND, 57643, 0);  // undo
  EXPECT_EQ("/videos/typed.avi", w.Text(Form::kDestinationEdit));
  destination->SetSel(0, -1);
  // The copied text is the restored destination, which the paste then puts into the source edit.
  w.pane->SendMessage(WM_COMMAND, 57634, 0);  // copy
  CEdit* source = static_cast<CEdit*>(w.form->GetDlgItem(Form::kSourceEdit));
  source->SetFocus();
  ASSERT_TRUE(kittest::DeliverUntil([&] { return CWnd::GetFocus() == source; }));
  w.pane->SendMessage(WM_COMMAND, 57637, 0);  // paste
  EXPECT_EQ("/videos/typed.avi", w.Text(Form::kSourceEdit));
  // The pasted path names no file: the job has no source.
  EXPECT_EQ("", w.Job().source);
}

/// The program's main frame with its panes, over an application of the test's own.
struct MainFrame {
  // The fixture's application is made before the CWinApp and the frame, since members are built in
  // declaration order.
  MainFrame() : winApp("settings") {
    vtui::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return IDOK;
    });
    frame = new CMainFrame;  // deletes itself with its window
    EXPECT_TRUE(frame->LoadFrame(128, 0xCF8000));
    // The frame becomes the application's main window; the destructor clears this before
    // destroying the frame.
    winApp.m_pMainWnd = frame;
    frame->MoveWindow(0, 0, 900, 640);
    frame->ShowWindow(SW_SHOW);
    settings = frame->GetSettingsView();
    calc = frame->GetSettingsCalcView();
    // Missing panes leave null pointers instead of failing here, so each test can ASSERT on the
    // form it needs.
    form = settings != nullptr ? settings->GetForm() : nullptr;
    calcForm = calc != nullptr ? calc->GetForm() : nullptr;
  }
  ~MainFrame() {
    winApp.m_pMainWnd = nullptr;
    // The frame is destroyed only while it still has a window.
    if (frame->GetSafeHwnd() != nullptr) frame->DestroyWindow();
    vtui::SetMessageBoxHook(nullptr);
  }
  CStabilizationJob& Job() { return f.Job(); }
  bool Checked(int id) const { return static_cast<CButton*>(calcForm->GetDlgItem(id))->GetCheck() == BST_CHECKED; }

  dlgtest::AppFixture f;
  CWinApp winApp;
  CMainFrame* frame = nullptr;
  CSettingsView* settings = nullptr;
  CSettingsCalcView* calc = nullptr;
  Form* form = nullptr;
  CSettingsCalcFormView* calcForm = nullptr;
  std::vector<std::string> boxes;
};

// Removing the last three characters leaves ".../source clip." which names no file, so the job
// gets no source and keeps the earlier destination; the complete path then sets the source, reads
// its width and replaces the destination with the derived name.
TEST(CSettingsViewInTheMainFrame, TypingAnExistingFilesPathFillsInTheDerivedDestination) {
  MainFrame m;
  ASSERT_NE(nullptr, m.form);
  m.Job().destination = "/videos/chosen before.avi";
  const std::string expected = m.f.app->MakeDestinationName(Files().clip);
  // If the derived name equalled the source, the checks below could not tell a derived destination
  // from the source copied across.
  ASSERT_NE(Files().clip, expected);
  // Typed letter by letter: the path names no file until it is complete.
  const std::string partial = Files().clip.substr(0, Files().clip.size() - 3);
  dlgtest::Type(*m.form, Form::kSourceEdit, partial.c_str());
  EXPECT_EQ("", m.Job().source);
  EXPECT_EQ("/videos/chosen before.avi", m.Job().destination);
  dlgtest::Type(*m.form, Form::kSourceEdit, Files().clip.c_str());
  EXPECT_EQ(Files().clip, m.Job().source);
  EXPECT_EQ(expected, m.Job().destination);
  EXPECT_EQ(expected, m.form->GetDlgItem(Form::kDestinationEdit)->GetWindowText());
  EXPECT_EQ(Files().clip, m.form->GetDlgItem(Form::kSourceEdit)->GetWindowText());
  EXPECT_EQ(kittest::kClipWidth, m.Job().inputWidth);
  EXPECT_TRUE(m.form->GetDlgItem(Form::kSourcePlay)->IsWindowVisible());
  // The derived destination has not been written yet, so its Play button stays hidden.
  EXPECT_FALSE(m.form->GetDlgItem(Form::kDestinationPlay)->IsWindowVisible());
  EXPECT_TRUE(m.boxes.empty());
}

TEST(CSettingsViewInTheMainFrame, ANewSourceResetsMotionCorrectionToNormalAndKeepsTheEdgeTreatment) {
  MainFrame m;
  ASSERT_NE(nullptr, m.calcForm);
  kittest::Click(*m.calcForm->GetDlgItem(CSettingsCalcFormView::kCropBorders), 5, 5);
  kittest::Click(*m.calcForm->GetDlgItem(CSettingsCalcFormView::kStrong), 5, 5);
  EXPECT_EQ(40, m.Job().rangeZoom);
  dlgtest::Type(*m.form, Form::kSourceEdit, Files().clip.c_str());
  // The expected job is copied after the new source was read, so the preset it applies works on
  // the new source's size, as the reset does.
  CStabilizationJob expected = m.Job();
  expected.ApplyNormalPreset();
  EXPECT_EQ(expected.targetWidth, m.Job().targetWidth);
  EXPECT_EQ(20, m.Job().rangeZoom);
  EXPECT_TRUE(m.Checked(CSettingsCalcFormView::kNormal));
  EXPECT_FALSE(m.Checked(CSettingsCalcFormView::kStrong));
  EXPECT_TRUE(m.Checked(CSettingsCalcFormView::kCropBorders));
  EXPECT_EQ(1, m.Job().cropMode);
  EXPECT_EQ(0, m.Job().zoomMode);
}

TEST(CSettingsViewInTheMainFrame, ASourceTheJobGetsFromElsewhereIsShownWithoutBeingChosenAgain) {
  // A batch puts its next file into the job and has the panes show it: that is no new
  // choice of the user's, so the motion correction and the target window stay.
  MainFrame m;
  kittest::Click(*m.calcForm->GetDlgItem(CSettingsCalcFormView::kStrong), 5, 5);
  m.Job().source = Files().clip;
  m.Job().destination = "/videos/batch result.avi";
  m.Job().targetLeft = 11;
  // The target window's left edge of 11 is a value the Normal preset would overwrite; finding it
  // unchanged shows the refresh applied no preset.
  m.frame->RefreshSettingsPanes();
  EXPECT_EQ(Files().clip, m.form->GetDlgItem(Form::kSourceEdit)->GetWindowText());
  EXPECT_EQ("/videos/batch result.avi", m.form->GetDlgItem(Form::kDestinationEdit)->GetWindowText());
  EXPECT_EQ("/videos/batch result.avi", m.Job().destination);
  EXPECT_EQ(40, m.Job().rangeZoom);
  EXPECT_EQ(11, m.Job().targetLeft);
  EXPECT_TRUE(m.Checked(CSettingsCalcFormView::kStrong));
}

TEST(CSettingsViewInTheMainFrame, ADroppedFileBecomesTheSourceWithItsDestination) {
  MainFrame m;
  // The second file does not exist and is ignored; the first becomes the source, and its
  // destination is derived just as for a typed path.
  ASSERT_TRUE(DropOnForm(m.form, {Files().clip, Files().folder + "/second.avi"}));
  EXPECT_EQ(Files().clip, m.Job().source);
  EXPECT_EQ(m.f.app->MakeDestinationName(Files().clip), m.Job().destination);
  EXPECT_EQ(m.Job().destination, m.form->GetDlgItem(Form::kDestinationEdit)->GetWindowText());
}

TEST(CSettingsViewInTheMainFrame, TheMainFramesEditCommandsReachTheFocusedEdit) {
  MainFrame m;
  m.Job().destination = "/videos/typed.avi";
  m.frame->RefreshSettingsPanes();
  CEdit* destination = static_cast<CEdit*>(m.form->GetDlgItem(Form::kDestinationEdit));
  destination->SetFocus();
  ASSERT_TRUE(kittest::DeliverUntil([&] { return CWnd::GetFocus() == destination; }));
  destination->SetSel(0, -1);
  m.frame->SendMessage(WM_COMMAND, 57635, 0);  // cut, as Ctrl+X sends it
  EXPECT_EQ("", destination->GetWindowText());
  m.frame->SendMessage(WM_COMMAND, 57643, 0);  // undo
  EXPECT_EQ("/videos/typed.avi", destination->GetWindowText());
  // After the undo the job's destination matches the edit again, so the undo's change also reached
  // the job.
  EXPECT_EQ("/videos/typed.avi", m.Job().destination);
}

// Both paths are typed as the existing clip so that both Play buttons show; the source plays into
// the media pane's first slot and the destination into its second.
TEST(CSettingsViewInTheMainFrame, ThePlayButtonsPlayTheJobsVideosInTheMediaPane) {
  MainFrame m;
  dlgtest::Type(*m.form, Form::kSourceEdit, Files().clip.c_str());
  dlgtest::Type(*m.form, Form::kDestinationEdit, Files().clip.c_str());
  ASSERT_TRUE(m.form->GetDlgItem(Form::kDestinationPlay)->IsWindowVisible());
  dlgtest::Press(*m.form, Form::kSourcePlay);
  EXPECT_EQ(Files().clip, m.frame->GetMediaView()->GetPath(0));
  dlgtest::Press(*m.form, Form::kDestinationPlay);
  EXPECT_EQ(Files().clip, m.frame->GetMediaView()->GetPath(1));
  EXPECT_TRUE(m.boxes.empty());
}

TEST(CSettingsView, SnapshotForReview) {
  FilePane w;
  w.Job().source = Files().clip;
  // The destination does not exist, so the picture shows the source's Play button and not the
  // destination's.
  w.Job().destination = Files().folder + "/source clip_vantal.avi";
  w.pane->ReloadFromJob();
  EXPECT_TRUE(dlgtest::SnapshotPane(*w.pane, *w.form, "app_file_settings_pane.png"));
}

}  // namespace
