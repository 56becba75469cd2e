// The options sheet's general and DV pages: the settings and the job shown when the sheet
// opens, stored back on OK (and Apply for the DV page), untouched on Cancel; the field order
// following the interlace check box, the working directory from the folder browser, and the
// pages of the main window's Options command taking the user's clicks, keys and mnemonics.

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <string>
#include <vector>

#include "CAVIOptionsPage.h"
#include "CAppOptionsPage.h"
#include "CButton.h"
#include "CDVOptionsPage.h"
#include "CImgStabApp.h"
#include "CPropertySheet.h"
#include "DialogTestHooks.h"
#include "KitControlsTestSupport.h"
#include "MainWindowTestSupport.h"
#include "PlayerTestSupport.h"
#include "SheetFrame.h"
#include "WindowWidget.h"

namespace {

// Tests the general and DV options pages in a sheet built like the Options command's. OptionsSheet
// owns a CImgStabApp under a kittest::ScopedStore, adds the general, DV and AVI pages to a
// CPropertySheet, and Open creates it modeless, optionally on another page. Tests set settings
// before Open, as the pages show them on opening, then read radios with Checked, change them by
// SetCheck or Click, and press OK, Apply or Cancel to see what is written back. UseOptionsSheet
// drives the sheet the main window's Options command shows with real clicks and keys, and the last
// test saves a picture of each page.
bool Checked(CWnd* page, int id) {
  return static_cast<CButton*>(page->GetDlgItem(id))->GetCheck() == BST_CHECKED;
}

void Click(CWnd* page, int id) {
  CButton* button = static_cast<CButton*>(page->GetDlgItem(id));
  // Only auto check boxes and auto radio buttons have their state flipped by hand before
  // BN_CLICKED is sent, so the page sees the state a user's click would leave.
  if (button->GetButtonStyle() == BS_AUTOCHECKBOX || button->GetButtonStyle() == BS_AUTORADIOBUTTON)
    button->SetCheck(button->GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  page->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button->m_hWnd));
}

/// The application's settings under the options sheet with its three pages, as the main
/// window's Options command makes it, opened modeless.
struct OptionsSheet {
  // The order of AddPage fixes the indices 0, 1 and 2 that Open and SetActivePage use.
  OptionsSheet() {
    sheet.AddPage(&general);
    sheet.AddPage(&dv);
    sheet.AddPage(&avi);
  }
  ~OptionsSheet() {
    if (sheet.m_hWnd) sheet.DestroyWindow();
  }
  // An ASSERT in this void helper returns only from Open; the calling test goes on, so a failed
  // Create also shows up as later failures.
  void Open(int page = 0) {
    ASSERT_TRUE(sheet.Create());
    if (page != 0) {
      ASSERT_TRUE(sheet.SetActivePage(page));
    }
  }
  // Declared first, so it is built before app and destroyed after it.
  kittest::ScopedStore store;
  CImgStabApp app;
  // Bound to app, which is declared and so built before it.
  CImgStabAppSettings& settings = app.GetSettings();
  CAppOptionsPage general;
  CDVOptionsPage dv;
  CAVIOptionsPage avi;
  // Built last, after app, because its title is loaded through app.
  CPropertySheet sheet{app.LoadAppString(57344).c_str()};
};

TEST(CDVOptionsPage, StoredValuesCheckTheirRadios) {
  const struct {
    int fileType, videoFormat, resolution;
    int fileChoice, formatChoice, resolutionChoice;
  } cases[] = {
      {1, 2001, 2012, 0, 0, 0}, {2, 2000, 2013, 1, 1, 1}, {2, 2001, 2014, 1, 0, 2}, {1, 2000, 2015, 0, 1, 3},
      // Values the page does not know check nothing.
      {0, 1999, 2016, -1, -1, -1}, {3, 2002, 2011, -1, -1, -1},
  };
  for (const auto& c : cases) {
    OptionsSheet w;
    w.settings.dvAviFileType = c.fileType;
    w.settings.dvVideoFormat = c.videoFormat;
    w.settings.dvResolution = c.resolution;
    w.Open(1);
    // Each choice is an index into its group, -1 when no radio matches: file type 1 or 2 gives 0
    // or 1, format 2001 gives 0 and 2000 gives 1, resolutions 2012 to 2015 give 0 to 3.
    EXPECT_EQ(c.fileChoice, w.dv.m_dvAviFileType) << c.fileType;
    EXPECT_EQ(c.formatChoice, w.dv.m_videoFormat) << c.videoFormat;
    EXPECT_EQ(c.resolutionChoice, w.dv.m_resolution) << c.resolution;
    // Radio ids in the order of their choice index, so choice i means only radio i is checked.
    const int fileRadios[] = {1019, 1027}, formatRadios[] = {1029, 1032}, resolutionRadios[] = {1000, 1001, 1002, 1003};
    for (int i = 0; i < 2; ++i) EXPECT_EQ(i == c.fileChoice, Checked(&w.dv, fileRadios[i])) << c.fileType;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(i == c.formatChoice, Checked(&w.dv, formatRadios[i])) << c.videoFormat;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(i == c.resolutionChoice, Checked(&w.dv, resolutionRadios[i])) << c.resolution;
  }
}

TEST(CDVOptionsPage, OkStoresTheCheckedRadiosAndLeavesUncheckedGroups) {
  const struct {
    int fileRadio, formatRadio, resolutionRadio;  // 0: none clicked
    int fileType, videoFormat, resolution;
  } cases[] = {
      {1019, 1029, 1000, 1, 2001, 2012}, {1027, 1032, 1001, 2, 2000, 2013}, {0, 0, 1002, 7, 1234, 2014},
      {0, 1032, 1003, 7, 2000, 2015}, {1019, 0, 0, 1, 1234, 42},
  };
  for (const auto& c : cases) {
    OptionsSheet w;
    // Unknown values: no radio checked until the test clicks one.
    w.settings.dvAviFileType = 7;
    w.settings.dvVideoFormat = 1234;
    w.settings.dvResolution = 42;
    w.Open(1);
    // Radios are checked without a click notice; OK still stores them, and a group with none
    // checked keeps its stored value, as in 7, 1234, 2014 for the third case.
    for (int id : {c.fileRadio, c.formatRadio, c.resolutionRadio})
      if (id != 0) static_cast<CButton*>(w.dv.GetDlgItem(id))->SetCheck(BST_CHECKED);
    w.sheet.PressButton(PSBTN_OK);
    // OK ends the sheet, which leaves m_hWnd null.
    EXPECT_EQ(nullptr, w.sheet.m_hWnd);
    EXPECT_EQ(c.fileType, w.settings.dvAviFileType) << c.fileRadio;
    EXPECT_EQ(c.videoFormat, w.settings.dvVideoFormat) << c.formatRadio;
    EXPECT_EQ(c.resolution, w.settings.dvResolution) << c.resolutionRadio;
  }
}

TEST(CDVOptionsPage, ApplyStoresAndCancelTakesNothing) {
  OptionsSheet w;
  w.Open(1);
  // Both file radios are cleared before 1019 is checked, so exactly one is checked.
  static_cast<CButton*>(w.dv.GetDlgItem(1019))->SetCheck(BST_UNCHECKED);
  static_cast<CButton*>(w.dv.GetDlgItem(1027))->SetCheck(BST_UNCHECKED);
  static_cast<CButton*>(w.dv.GetDlgItem(1019))->SetCheck(BST_CHECKED);
  // Apply is enabled once a page says it changed.
  w.dv.SetModified(TRUE);
  // Apply stores file type 1 and keeps the sheet open; Cancel then drops the switch to 1027, so
  // the stored 1 stands.
  w.sheet.PressButton(PSBTN_APPLYNOW);
  EXPECT_NE(nullptr, w.sheet.m_hWnd);
  EXPECT_EQ(1, w.settings.dvAviFileType);
  static_cast<CButton*>(w.dv.GetDlgItem(1019))->SetCheck(BST_UNCHECKED);
  static_cast<CButton*>(w.dv.GetDlgItem(1027))->SetCheck(BST_CHECKED);
  w.sheet.PressButton(PSBTN_CANCEL);
  EXPECT_EQ(1, w.settings.dvAviFileType);
}

TEST(CAppOptionsPage, SettingsAndJobShownWhenTheSheetOpens) {
  const struct {
    int outputMode, interlaced, fieldOrder, batch, overwrite, useWorkDir;
    int outputChoice, fieldChoice;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1},
      // An output mode the page does not know checks neither radio; any field order but 1 is
      // the lower field.
      {2, 1, 5, 0, 1, 0, -1, 0}, {-1, 0, -1, 1, 0, 1, -1, 0},
  };
  for (const auto& c : cases) {
    OptionsSheet w;
    w.settings.outputMode = c.outputMode;
    w.settings.job.interlaced = c.interlaced;
    w.settings.job.fieldOrder = c.fieldOrder;
    w.settings.batchMode = c.batch;
    w.settings.overwrite = c.overwrite;
    w.settings.useWorkDir = c.useWorkDir;
    w.settings.workDir = "/srv/out/";
    w.Open();
    EXPECT_EQ(c.outputChoice, w.general.m_outputMode) << c.outputMode;
    // m_outputMode 0 checks 1019 and 1 checks 1027; -1 checks neither.
    EXPECT_EQ(c.outputChoice == 0, Checked(&w.general, 1019));
    EXPECT_EQ(c.outputChoice == 1, Checked(&w.general, 1027));
    EXPECT_EQ(c.fieldChoice == 0, Checked(&w.general, 1036));
    EXPECT_EQ(c.fieldChoice == 1, Checked(&w.general, 1038));
    EXPECT_EQ(c.interlaced != 0, Checked(&w.general, 1034));
    EXPECT_EQ(c.batch != 0, Checked(&w.general, 1035));
    EXPECT_EQ(c.overwrite != 0, Checked(&w.general, 1028));
    EXPECT_EQ(c.useWorkDir != 0, Checked(&w.general, 1029));
    // The stored directory is shown as it is, and control 1030 is enabled in every case, whatever
    // useWorkDir holds.
    EXPECT_EQ("/srv/out/", w.general.GetDlgItem(1031)->GetWindowText());
    EXPECT_TRUE(w.general.GetDlgItem(1030)->IsWindowEnabled());
    // The field order is offered only with interlace support.
    EXPECT_EQ(c.interlaced != 0, w.general.GetDlgItem(1036)->IsWindowEnabled() != FALSE);
    EXPECT_EQ(c.interlaced != 0, w.general.GetDlgItem(1038)->IsWindowEnabled() != FALSE);
  }
}

TEST(CAppOptionsPage, OkStoresEveryValueAndStartsTheJobAfresh) {
  OptionsSheet w;
  w.settings.outputMode = 1;
  w.settings.job.interlaced = 1;
  w.settings.job.fieldOrder = 0;
  w.settings.job.source = "/clips/a.mp4";
  w.settings.job.destination = "/clips/a_vantal.avi";
  w.settings.batchList = {"/clips/b.mp4"};
  w.Open();
  // The click turns output mode from 1 to 0; the field order moves from the first radio to the
  // second, so 1 is stored.
  Click(&w.general, 1019);
  static_cast<CButton*>(w.general.GetDlgItem(1027))->SetCheck(BST_UNCHECKED);
  static_cast<CButton*>(w.general.GetDlgItem(1036))->SetCheck(BST_UNCHECKED);
  static_cast<CButton*>(w.general.GetDlgItem(1038))->SetCheck(BST_CHECKED);
  Click(&w.general, 1028);
  // Batch mode turned on; after OK the batch list and the job's source and destination are empty.
  Click(&w.general, 1035);
  // Interlace support off: the field order radios are disabled, their value still stored.
  Click(&w.general, 1034);
  EXPECT_FALSE(w.general.GetDlgItem(1038)->IsWindowEnabled());
  w.sheet.PressButton(PSBTN_OK);
  EXPECT_EQ(nullptr, w.sheet.m_hWnd);
  EXPECT_EQ(0, w.settings.outputMode);
  EXPECT_EQ(0, w.settings.job.interlaced);
  EXPECT_EQ(1, w.settings.job.fieldOrder);
  EXPECT_EQ(1, w.settings.overwrite);
  EXPECT_EQ(1, w.settings.batchMode);
  EXPECT_TRUE(w.settings.batchList.empty());
  EXPECT_EQ("", w.settings.job.source);
  EXPECT_EQ("", w.settings.job.destination);
}

TEST(CAppOptionsPage, OkWithoutAChangeStillEmptiesTheJobsSourceAndDestination) {
  OptionsSheet w;
  w.settings.job.source = "/clips/a.mp4";
  w.settings.job.destination = "/clips/a_vantal.avi";
  w.settings.workDir = "/srv/out/";
  w.settings.useWorkDir = 1;
  w.Open();
  // OK with nothing changed still empties the source and destination, while the directory, its
  // flag and output mode 1 stay.
  w.sheet.PressButton(PSBTN_OK);
  EXPECT_EQ("", w.settings.job.source);
  EXPECT_EQ("", w.settings.job.destination);
  EXPECT_EQ("/srv/out/", w.settings.workDir);
  EXPECT_EQ(1, w.settings.useWorkDir);
  EXPECT_EQ(1, w.settings.outputMode);
}

TEST(CAppOptionsPage, CancelChangesNothing) {
  OptionsSheet w;
  w.settings.job.source = "/clips/a.mp4";
  w.Open();
  // Clicks change only the page's controls; Cancel writes none back, so the source, batch mode 0
  // and output mode 1 stay.
  Click(&w.general, 1035);
  Click(&w.general, 1019);
  w.sheet.PressButton(PSBTN_CANCEL);
  EXPECT_EQ("/clips/a.mp4", w.settings.job.source);
  EXPECT_EQ(0, w.settings.batchMode);
  EXPECT_EQ(1, w.settings.outputMode);
}

TEST(CAppOptionsPage, TheChosenFolderBecomesTheWorkingDirectoryInUse) {
  OptionsSheet w;
  w.settings.workDir = "/srv/old/";
  w.Open();
  std::string opened, title;
  UINT flags = 0;
  // The hook records the title and flags the page passes, runs the page's callback with
  // BFFM_INITIALIZED as on opening, reads the folder it selects, and returns /srv/new.
  vtui::SetFolderDialogHook([&](const BROWSEINFO& info, std::string* chosen) {
    title = info.lpszTitle ? info.lpszTitle : "";
    flags = info.ulFlags;
    // The chooser selects its initial folder when it opens.
    if (info.lpfn) info.lpfn(vtui::FolderDialogWindow(), BFFM_INITIALIZED, 0, info.lParam);
    opened = vtui::FolderDialogSelection();
    *chosen = "/srv/new";
    return true;
  });
  EXPECT_FALSE(w.sheet.Frame().IsApplyEnabled());
  mainwnd::ClickMiddle(*w.general.GetDlgItem(1030));
  vtui::SetFolderDialogHook(nullptr);
  EXPECT_EQ("Please select a directory...", title);
  EXPECT_EQ(5u, flags);
  EXPECT_EQ("/srv/old/", opened);
  // The chosen "/srv/new" comes back with a trailing slash, the 1029 box is checked, and the page
  // marks itself changed.
  EXPECT_EQ("/srv/new/", w.general.GetDlgItem(1031)->GetWindowText());
  EXPECT_TRUE(Checked(&w.general, 1029));
  EXPECT_TRUE(w.sheet.Frame().IsApplyEnabled()) << "the page changed";
  w.sheet.PressButton(PSBTN_OK);
  EXPECT_EQ("/srv/new/", w.settings.workDir);
  EXPECT_EQ(1, w.settings.useWorkDir);
}

TEST(CAppOptionsPage, ACancelledFolderBrowserKeepsTheWorkingDirectory) {
  OptionsSheet w;
  w.settings.workDir = "/srv/old/";
  w.Open();
  // Returning false is a cancel: the text, the 1029 box and Apply stay as they were.
  vtui::SetFolderDialogHook([](const BROWSEINFO&, std::string*) { return false; });
  mainwnd::ClickMiddle(*w.general.GetDlgItem(1030));
  vtui::SetFolderDialogHook(nullptr);
  EXPECT_EQ("/srv/old/", w.general.GetDlgItem(1031)->GetWindowText());
  EXPECT_FALSE(Checked(&w.general, 1029));
  EXPECT_FALSE(w.sheet.Frame().IsApplyEnabled()) << "nothing changed";
}

TEST(COptionsPages, TheSheetHoldsTheGeneralDvAndAviPagesInThatOrder) {
  OptionsSheet w;
  w.Open();
  EXPECT_EQ("Vantaglide DV", w.sheet.GetWindowText());
  // Open with no page argument leaves index 0 active.
  ASSERT_EQ(3, w.sheet.GetPageCount());
  EXPECT_EQ("&Options", w.sheet.GetPage(0)->GetTitle());
  EXPECT_EQ("&DV Mode Options", w.sheet.GetPage(1)->GetTitle());
  EXPECT_EQ("AVI Mode Options", w.sheet.GetPage(2)->GetTitle());
  EXPECT_EQ(0, w.sheet.GetActiveIndex());
}

/// The user on the running options sheet: a click on a radio button and a check box of the
/// general page, a mnemonic and Apply on the DV page, typing on the AVI page, then OK.
void UseOptionsSheet(CPropertySheet& sheet, const CImgStabAppSettings& settings) {
  const vtui::SheetFrame& frame = sheet.Frame();
  CPropertyPage* general = sheet.GetActivePage();
  ASSERT_NE(nullptr, general);
  EXPECT_TRUE(general->IsWindowEnabled());
  // Apply starts disabled; the first click on the general page enables it.
  EXPECT_FALSE(frame.IsApplyEnabled());
  mainwnd::ClickBox(*general->GetDlgItem(1027));  // "D&V Mode"
  EXPECT_TRUE(Checked(general, 1027));
  EXPECT_FALSE(Checked(general, 1019));
  EXPECT_TRUE(frame.IsApplyEnabled());
  mainwnd::ClickBox(*general->GetDlgItem(1035));  // "Batch Mode"
  EXPECT_TRUE(Checked(general, 1035));

  ASSERT_TRUE(sheet.SetActivePage(1));
  CPropertyPage* dv = sheet.GetActivePage();
  EXPECT_TRUE(dv->IsWindowEnabled());
  // Alt+N checks radio 1032 through the page's mnemonic; DeliverUntil pumps events until the key
  // has been handled.
  mainwnd::Press(*dv, Qt::Key_N, Qt::AltModifier, "n");  // "&NTSC"
  EXPECT_TRUE(kittest::DeliverUntil([&] { return Checked(dv, 1032); }));
  EXPECT_FALSE(Checked(dv, 1029));
  // Apply stores the DV page and keeps the sheet; the general page waits for OK, since
  // setting batch mode empties the job.
  mainwnd::ClickMiddle(*sheet.GetDlgItem(ID_APPLY_NOW));
  EXPECT_EQ(2000, settings.dvVideoFormat);
  // Apply stored only the DV format 2000; output mode and batch mode still hold 0, and Apply is
  // disabled again.
  EXPECT_EQ(0, settings.outputMode);
  EXPECT_EQ(0, settings.batchMode);
  EXPECT_FALSE(frame.IsApplyEnabled());

  ASSERT_TRUE(sheet.SetActivePage(2));
  CPropertyPage* avi = sheet.GetActivePage();
  EXPECT_TRUE(avi->IsWindowEnabled());
  EXPECT_FALSE(frame.IsApplyEnabled()) << "showing a page changes nothing";
  auto* quality = static_cast<CEdit*>(avi->GetDlgItem(1088));
  quality->SetFocus();
  // All text is selected first so the two keys replace it with 75.
  quality->SetSel(0, -1);
  mainwnd::Press(*quality, Qt::Key_7, Qt::NoModifier, "7");
  mainwnd::Press(*quality, Qt::Key_5, Qt::NoModifier, "5");
  EXPECT_EQ("75", quality->GetWindowText());
  EXPECT_TRUE(frame.IsApplyEnabled());
  // OK stores the remaining pages and ends the sheet, so the test's checks run on the stored
  // settings.
  mainwnd::ClickMiddle(*sheet.GetDlgItem(IDOK));
}

TEST(COptionsPages, ThePagesOfTheOptionsCommandTakeClicksKeysAndMnemonicsAndTheirChangesEnableApply) {
  mainwnd::MainWindow main;
  ASSERT_TRUE(main.started);
  CImgStabAppSettings& settings = main.app->GetSettings();
  settings.outputMode = 0;
  settings.batchMode = 0;
  settings.dvVideoFormat = 2001;
  // Known starting values, so each change made in UseOptionsSheet can be seen in its setting after
  // OK.
  settings.SetCompressorMode(0);
  // WhenShown passes the sheet the Options command shows to UseOptionsSheet; Found reports whether
  // it was seen.
  const mainwnd::WhenShown<CPropertySheet> shown(
      [&](CPropertySheet& sheet) { UseOptionsSheet(sheet, settings); });
  main.frame->SendMessage(WM_COMMAND, 32809);
  EXPECT_TRUE(shown.Found());
  EXPECT_EQ(1, settings.outputMode);
  EXPECT_EQ(1, settings.batchMode);
  EXPECT_EQ(2000, settings.dvVideoFormat);
  // The 75 typed on the AVI page reaches the job's quality.
  EXPECT_EQ(75, main.app->GetJob().quality);
}

TEST(COptionsPages, SnapshotsForReview) {
  OptionsSheet w;
  w.settings.workDir = "/home/user/videos/steady/";
  w.Open();
  // Creates the snapshot directory before the first save.
  QDir().mkpath(VT_SNAPSHOT_DIR);
  const char* names[] = {"options_page_general.png", "options_page_dv.png", "options_page_avi.png"};
  for (int page = 0; page < 3; ++page) {
    ASSERT_TRUE(w.sheet.SetActivePage(page));
    w.sheet.ShowWindow(SW_SHOW);
    // Redrawn with every child so the grab holds the page just made active.
    w.sheet.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    QWidget* sheet = w.sheet.Widget()->Outer();
    const QImage picture = sheet->grab().toImage();
    EXPECT_TRUE(picture.save(QString(VT_SNAPSHOT_DIR) + "/" + names[page]));
    // The whole sheet, and on it the page with every one of its shown controls drawn.
    EXPECT_EQ(sheet->size(), picture.size()) << names[page];
    CPropertyPage* shown = w.sheet.GetPage(page);
    const QImage pagePicture = static_cast<QWidget*>(shown->Widget())->grab().toImage();
    // An empty list means every shown control on the page drew something.
    EXPECT_EQ(std::vector<int>(), kittest::ControlsThatDrewNothing(pagePicture, *shown)) << names[page];
  }
}

}  // namespace
