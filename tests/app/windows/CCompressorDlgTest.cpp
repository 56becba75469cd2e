// The compressor dialogs and the AVI options page: the list search, the clamps of the
// quality and key-frame fields, the kilobit conversion, what each OK changes (and what
// Cancel leaves), and the dialog's keys kept from the main window's key table, which is on
// again once the dialog has gone.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "CAVIOptionsPage.h"
#include "CCompressorDlg.h"
#include "CCompressorFavoriteDlg.h"
#include "DialogTestHooks.h"
#include "DialogTestSupport.h"
#include "MainWindowTestSupport.h"
#include "PlayerTestSupport.h"

using namespace compressor_controls;
using dlgtest::Text;
using dlgtest::Type;

namespace {

// Each case is multiplied by 1000 and rounded half up (1.0015 gives 1001.5, so 1002; 0.0005 gives
// 0.5, so 1; 0.0004 gives 0). Results at or above 2147483647 bits (2147483.647 kilobits) all give
// INT_MAX, as does HUGE_VAL. Negative inputs and NaN give 0.
TEST(CCompressorDlg, KilobitsBecomeBitsRoundedAndHeldInsideTheIntRange) {
  const struct {
    double kilobits;
    int bits;
  } cases[] = {
      {1000, 1000000},
      {2.5, 2500},
      {0.0004, 0},
      {0.0005, 1},
      {0, 0},
      {1.0015, 1002},
      {2147483.647, INT_MAX},
      {2147483.6474, INT_MAX},
      {2147483.648, INT_MAX},
      {1e12, INT_MAX},
      {1e300, INT_MAX},
      {HUGE_VAL, INT_MAX},
      {-1, 0},
      {-1e300, 0},
      {NAN, 0},
  };
  // The kilobit value is streamed into each failure so the failing case can be told apart.
  // BitsToKilobits is checked once, on the reverse of the 1000-kilobit case.
  for (const auto& c : cases) EXPECT_EQ(c.bits, CCompressorDlg::KilobitsToBits(c.kilobits)) << c.kilobits;
  EXPECT_DOUBLE_EQ(1000.0, CCompressorDlg::BitsToKilobits(1000000));
}

// The dialog picks its list entry from the job's compressor name when it is created. The
// comparison ignores case. A name that matches no entry fully or by prefix leaves "<Uncompressed>"
// chosen, and FillCompressorList then answers false.
TEST(CCompressorDlg, TheListSearchPrefersAnExactNameToAPrefix) {
  dlgtest::AppFixture f;
  const struct {
    std::string name;
    std::string chosen;
    bool found;
  } cases[] = {
      {"Motion JPEG", "Motion JPEG", true},  // not "Motion JPEG 2000", which stands first
      {"motion jpeg", "Motion JPEG", true},
      {"Motion", "Motion JPEG 2000", true},  // a prefix alone: the first that begins with it
      {"MPEG-4", "MPEG-4 Part 2", true},
      {"H.264 (x264)", "<Uncompressed>", false},
  };
  // The job's name is set before each Create because the dialog reads it while opening. A fresh
  // dialog per case keeps one choice from carrying into the next.
  for (const auto& c : cases) {
    f.Job().compressorName = c.name;
    CCompressorDlg dialog;
    ASSERT_TRUE(dialog.Create(CCompressorDlg::IDD)) << c.name;
    EXPECT_EQ(c.chosen, dlgtest::Chosen(dialog, kList)) << c.name;
    auto* box = static_cast<CComboBox*>(dialog.GetDlgItem(kList));
    // Refilling the same box by hand must reach the same entry the dialog chose on opening, and
    // must report whether the name was found.
    EXPECT_EQ(c.found, CCompressorDlg::FillCompressorList(*box, f.app->GetCompressors(), c.name)) << c.name;
    EXPECT_EQ(c.chosen, dlgtest::Chosen(dialog, kList)) << c.name;
    dialog.DestroyWindow();
  }
}

// Quality is held to 0..100 and the key-frame interval to 0..99. Empty or non-numeric text shows
// 0. "1e3" shows 100, so it is read as a value above the range rather than as 1.
TEST(CCompressorDlg, QualityAndKeyFrameFieldsAreHeldInRangeAsTheyAreTyped) {
  dlgtest::AppFixture f;
  CCompressorDlg dialog;
  ASSERT_TRUE(dialog.Create(CCompressorDlg::IDD));
  const struct {
    int id;
    const char* typed;
    const char* shown;
  } cases[] = {
      {kQuality, "150", "100"}, {kQuality, "100", "100"}, {kQuality, "42", "42"},  {kQuality, "1e3", "100"},
      {kQuality, "-5", "0"},    {kQuality, "", "0"},      {kQuality, "abc", "0"},  {kKeyFrame, "-5", "0"},
      {kKeyFrame, "99", "99"},  {kKeyFrame, "100", "99"}, {kKeyFrame, "12", "12"},
  };
  // One dialog serves all cases; each Type replaces the field's whole text, and the shown text is
  // read back at once.
  for (const auto& c : cases) {
    Type(dialog, c.id, c.typed);
    EXPECT_EQ(c.shown, Text(dialog, c.id)) << c.id << " " << c.typed;
  }
  dialog.DestroyWindow();
}

// The job's bit rate is kept in bits and shown in kilobits, so 2500 shows "2.5". The valid flags
// decide which fields start enabled: keyframe_valid 1 enables the key-frame field, bitrate_valid 0
// disables the bit-rate field.
TEST(CCompressorDlg, OpensWithTheJobsValuesAndItsChecksEnableTheFields) {
  dlgtest::AppFixture f;
  CStabilizationJob& job = f.Job();
  job.compressorName = "MPEG-4 Part 2";
  job.quality = 60;
  job.keyframe = 12;
  job.keyframe_valid = 1;
  job.bitrate = 2500;
  job.bitrate_valid = 0;
  CCompressorDlg dialog;
  ASSERT_TRUE(dialog.Create(CCompressorDlg::IDD));
  EXPECT_EQ("MPEG-4 Part 2", dlgtest::Chosen(dialog, kList));
  dialog.ShowWindow(SW_SHOW);
  EXPECT_FALSE(dialog.GetDlgItem(kInputCompressor)->IsWindowVisible());  // kept, never shown
  EXPECT_EQ("60", Text(dialog, kQuality));
  EXPECT_EQ("12", Text(dialog, kKeyFrame));
  EXPECT_EQ("2.5", Text(dialog, kBitRate));
  EXPECT_TRUE(dialog.GetDlgItem(kKeyFrame)->IsWindowEnabled());
  EXPECT_FALSE(dialog.GetDlgItem(kBitRate)->IsWindowEnabled());
  dlgtest::Check(dialog, kBitRateCheck, true);
  EXPECT_TRUE(dialog.GetDlgItem(kBitRate)->IsWindowEnabled());
  dlgtest::Check(dialog, kKeyFrameCheck, false);
  EXPECT_FALSE(dialog.GetDlgItem(kKeyFrame)->IsWindowEnabled());
  // The bit-rate spin has no buddy: its up arrow adds a kilobit per second, never below 0.
  dlgtest::Spin(dialog, kBitRateSpin, true);
  // Up from 2.5 adds one kilobit, giving 3.5. Five steps down would reach -1.5, but the value
  // stops at 0.
  EXPECT_EQ("3.5", Text(dialog, kBitRate));
  for (int i = 0; i < 5; ++i) dlgtest::Spin(dialog, kBitRateSpin, false);
  EXPECT_EQ("0", Text(dialog, kBitRate));
  dialog.DestroyWindow();
}

// The entry's stored setting is filled in when it is chosen in the list. Its bits, 4000000, show
// as 4000 kilobits, and both checks come on, so both fields are enabled.
TEST(CCompressorDlg, ChoosingACompressorShowsItsStoredValues) {
  dlgtest::AppFixture f;
  CTesselineCompressors& list = f.app->GetCompressors();
  ASSERT_TRUE(list.Select("Motion JPEG"));
  list.GetCurrent()->SetSetting(CCompressorSetting(4000000, 1, 33, 1, 5, 1));
  CCompressorDlg dialog;
  ASSERT_TRUE(dialog.Create(CCompressorDlg::IDD));
  // Index 2 is "Motion JPEG", the entry whose setting was stored above.
  dlgtest::Choose(dialog, kList, 2);
  EXPECT_EQ("Motion JPEG", dlgtest::Chosen(dialog, kList));
  EXPECT_EQ("33", Text(dialog, kQuality));
  EXPECT_EQ("5", Text(dialog, kKeyFrame));
  EXPECT_EQ("4000", Text(dialog, kBitRate));
  EXPECT_TRUE(dialog.GetDlgItem(kBitRate)->IsWindowEnabled());
  EXPECT_TRUE(dialog.GetDlgItem(kKeyFrame)->IsWindowEnabled());
  dialog.DestroyWindow();
}

// The same edits run under Cancel and then under OK, so any difference in the job comes only from
// the button pressed. Quality 75 is the fixture's job value, which Cancel leaves as it was.
TEST(CCompressorDlg, OkWritesTheJobAndTheChosenEntryCancelLeavesBoth) {
  dlgtest::AppFixture f;
  CStabilizationJob& job = f.Job();
  job.compressorName = "<Uncompressed>";
  job.quality_valid = 0;
  const auto edit = [](CCompressorDlg& dialog) {
    dlgtest::Choose(dialog, kList, 3);  // MPEG-4 Part 2
    Type(dialog, kQuality, "150");
    Type(dialog, kKeyFrame, "15");
    dlgtest::Check(dialog, kKeyFrameCheck, true);
    dlgtest::Check(dialog, kBitRateCheck, true);
    Type(dialog, kBitRate, "1000");
  };
  {
    CCompressorDlg dialog;
    ASSERT_TRUE(dialog.Create(CCompressorDlg::IDD));
    edit(dialog);
    dlgtest::Press(dialog, IDCANCEL);
    dialog.DestroyWindow();
  }
  EXPECT_EQ("<Uncompressed>", job.compressorName);
  EXPECT_EQ(75, job.quality);
  EXPECT_EQ(0, job.bitrate_valid);
  // GetCurrent reads the selected entry, so the entry is selected before its changed mark is read.
  ASSERT_TRUE(f.app->GetCompressors().Select("MPEG-4 Part 2"));
  EXPECT_EQ(0, f.app->GetCompressors().GetCurrent()->IsChanged());
  {
    CCompressorDlg dialog;
    ASSERT_TRUE(dialog.Create(CCompressorDlg::IDD));
    edit(dialog);
    dlgtest::Press(dialog, IDOK);
    dialog.DestroyWindow();
  }
  EXPECT_EQ("MPEG-4 Part 2", job.compressorName);
  // The typed 150 was clamped to 100 as it was typed, and 1000 kilobits is stored as 1000000 bits.
  EXPECT_EQ(100, job.quality);
  EXPECT_EQ(0, job.quality_valid);  // the job's switch is not the dialog's
  EXPECT_EQ(15, job.keyframe);
  EXPECT_EQ(1, job.keyframe_valid);
  EXPECT_EQ(1000000, job.bitrate);
  EXPECT_EQ(1, job.bitrate_valid);
  CTesselineCompressors& list = f.app->GetCompressors();
  ASSERT_TRUE(list.Select("MPEG-4 Part 2"));
  // The entry's stored setting gets the same values written to the job, and the entry is marked
  // changed. The favourite stays unset.
  EXPECT_EQ(CCompressorSetting(1000000, 1, 100, 1, 15, 1), list.GetCurrent()->GetSetting());
  EXPECT_EQ(1, list.GetCurrent()->IsChanged());
  EXPECT_EQ(nullptr, f.app->GetFavorite());
}

TEST(CCompressorDlg, AHugeBitRateIsStoredAsTheLargestRate) {
  dlgtest::AppFixture f;
  CCompressorDlg dialog;
  ASSERT_TRUE(dialog.Create(CCompressorDlg::IDD));
  dlgtest::Check(dialog, kBitRateCheck, true);
  // 5000000 kilobits is 5e9 bits, beyond INT_MAX, so KilobitsToBits stores the largest rate.
  Type(dialog, kBitRate, "5000000");  // 5 Gbit/s: wrapped negative before
  dlgtest::Press(dialog, IDOK);
  EXPECT_EQ(INT_MAX, f.Job().bitrate);
  dialog.DestroyWindow();
}

// Keys here go through the window layer's event loop, not through direct calls, so the main
// window's key table has a chance to catch them first.
TEST(CCompressorDlg, ItsKeysAreItsOwnWithTheMainWindowBehindIt) {
  // Real keys through the window layer's loop, with the main window behind the dialog, whose
  // key table has Space, Home, End and Left for the player and Alt+4 for the media pane.
  mainwnd::MainWindow main;
  ASSERT_TRUE(main.started);
  CStabilizationJob& job = main.app->GetJob();
  job.bitrate = 2500;
  job.bitrate_valid = 0;
  CCompressorDlg dialog;
  ASSERT_TRUE(dialog.Create(CCompressorDlg::IDD));
  dialog.ShowWindow(SW_SHOW);
  auto* check = static_cast<CButton*>(dialog.GetDlgItem(kBitRateCheck));
  auto* edit = static_cast<CEdit*>(dialog.GetDlgItem(kBitRate));
  // Space on "Use Bit Rate" checks it, which lets the bit rate be typed.
  check->SetFocus();
  mainwnd::Press(*check, Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(BST_CHECKED, check->GetCheck());
  EXPECT_TRUE(edit->IsWindowEnabled());
  ASSERT_EQ("2.5", Text(dialog, kBitRate));
  edit->SetFocus();
  const struct {
    int key;
    int caret;
  } moves[] = {{Qt::Key_Home, 0}, {Qt::Key_End, 3}, {Qt::Key_Left, 2}, {Qt::Key_Home, 0}};
  for (const auto& m : moves) {
    mainwnd::Press(*edit, m.key);
    int start = -1, end = -1;
    edit->GetSel(start, end);
    EXPECT_EQ(m.caret, start) << m.key;
    EXPECT_EQ(m.caret, end) << m.key;
  }
  // A key of the table that the dialog has no use for runs nothing behind it.
  mainwnd::Press(*edit, Qt::Key_4, Qt::AltModifier, "4");
  // The media pane is still shown and the field text is unchanged. So Alt+4 neither reached the
  // main window's table nor typed into the field.
  EXPECT_TRUE(main.frame->IsPaneShown(CMainFrame::kMedia));
  EXPECT_EQ("2.5", Text(dialog, kBitRate));
  dialog.DestroyWindow();
  // Without the dialog the key is the main window's again.
  mainwnd::Press(*main.frame, Qt::Key_4, Qt::AltModifier, "4");
  EXPECT_FALSE(main.frame->IsPaneShown(CMainFrame::kMedia));
}

TEST(CCompressorDlg, ClosedWithEnterInTheQualityFieldItLeavesTheMainWindowItsKeys) {
  // The number field switches the main window's key table off while it has the focus; the
  // dialog going with the focus in it must switch it on again.
  mainwnd::MainWindow main;
  ASSERT_TRUE(main.started);
  bool off = false;
  // WhenShown runs this once the modal dialog appears. DoModal stays blocked until Return in the
  // quality field presses OK.
  const mainwnd::WhenShown<CCompressorDlg> shown([&](CCompressorDlg& dialog) {
    CWnd* quality = dialog.GetDlgItem(kQuality);
    dialog.Widget()->window()->activateWindow();
    quality->SetFocus();
    // The wait confirms the table really went off while the quality field had the focus before
    // Return is pressed. Without it, the later check could pass without the table ever having been
    // switched off.
    off = kittest::DeliverUntil([&] { return !main.frame->AreAcceleratorsEnabled(); });
    mainwnd::Press(*quality, Qt::Key_Return, Qt::NoModifier, "\r");
  });
  CCompressorDlg dialog;
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_TRUE(shown.Found());
  EXPECT_TRUE(off);
  // After the dialog has gone, the table is on and Alt+4 works on the main window again.
  EXPECT_TRUE(main.frame->AreAcceleratorsEnabled());
  mainwnd::Press(*main.frame, Qt::Key_4, Qt::AltModifier, "4");
  EXPECT_FALSE(main.frame->IsPaneShown(CMainFrame::kMedia));
}

// The favourite's setting, not the job's, fills the dialog: 3000000 bits shows 3000 and quality
// 20. The key-frame flag 0 leaves that field disabled. OK replaces the favourite with MPEG-4 Part
// 2 at quality 55; the job and every list entry stay unchanged.
TEST(CCompressorFavoriteDlg, OpensOnTheFavouriteAndOkMakesTheChoiceTheFavouriteOnly) {
  dlgtest::AppFixture f;
  f.app->SetFavoriteCompressor("Motion JPEG", CCompressorSetting(3000000, 1, 20, 1, 7, 0));
  CStabilizationJob& job = f.Job();
  job.compressorName = "<Uncompressed>";
  CCompressorFavoriteDlg dialog;
  ASSERT_TRUE(dialog.Create(CCompressorFavoriteDlg::IDD));
  EXPECT_EQ("Define Favorite Compressor Settings", dialog.GetWindowText());
  EXPECT_EQ("Motion JPEG", dlgtest::Chosen(dialog, kList));
  EXPECT_EQ("20", Text(dialog, kQuality));
  EXPECT_EQ("3000", Text(dialog, kBitRate));
  EXPECT_FALSE(dialog.GetDlgItem(kKeyFrame)->IsWindowEnabled());
  dlgtest::Choose(dialog, kList, 3);
  Type(dialog, kQuality, "55");
  dlgtest::Press(dialog, IDOK);
  dialog.DestroyWindow();
  ASSERT_NE(nullptr, f.app->GetFavorite());
  EXPECT_EQ("MPEG-4 Part 2", f.app->GetFavorite()->GetName());
  EXPECT_EQ(55, f.app->GetFavorite()->GetSetting().quality);
  EXPECT_EQ("<Uncompressed>", job.compressorName);
  EXPECT_EQ(75, job.quality);
  for (size_t i = 0; i < f.app->GetCompressors().GetCount(); ++i)
    EXPECT_EQ(0, f.app->GetCompressors().GetAt(i)->IsChanged()) << i;
}

/// The AVI page as a child of a window, as the options sheet holds it.
struct Page {
  // The page is created as a child of a shown top-level window, as inside the options sheet. The
  // destructor destroys the page before its parent.
  Page() {
    EXPECT_TRUE(parent.CreateEx(0, nullptr, "Sheet", WS_OVERLAPPEDWINDOW, 0, 0, 520, 420, nullptr, nullptr));
    parent.ShowWindow(SW_SHOW);
  }
  ~Page() {
    page.DestroyWindow();
    parent.DestroyWindow();
  }
  bool Open() { return page.Create(CAVIOptionsPage::IDD, &parent) != FALSE; }
  CWnd parent;
  CAVIOptionsPage page;
};

// The mapping is mode 0 to radio 2, mode 1 to radio 0 and mode 2 to radio 1, checked in both
// directions. Radio -1, none checked, maps to mode 0.
TEST(CAVIOptionsPage, CompressorModesAndRadioButtonsMapBothWays) {
  const struct {
    int mode;
    int radio;
  } cases[] = {{0, 2}, {1, 0}, {2, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.radio, CAVIOptionsPage::RadioOfMode(c.mode)) << c.mode;
    EXPECT_EQ(c.mode, CAVIOptionsPage::ModeOfRadio(c.radio)) << c.radio;
  }
  EXPECT_EQ(0, CAVIOptionsPage::ModeOfRadio(-1));  // none checked asks
}

TEST(CAVIOptionsPage, HoldsQualityAndKeyFrameInRangeAsTheDialogDoes) {
  dlgtest::AppFixture f;
  Page w;
  ASSERT_TRUE(w.Open());
  Type(w.page, kQuality, "150");
  EXPECT_EQ("100", Text(w.page, kQuality));
  Type(w.page, kKeyFrame, "-5");
  EXPECT_EQ("0", Text(w.page, kKeyFrame));
  Type(w.page, kKeyFrame, "120");
  EXPECT_EQ("99", Text(w.page, kKeyFrame));
  // OK writes the clamped field values to the job, not the typed ones.
  w.page.OnOK();
  EXPECT_EQ(100, f.Job().quality);
  EXPECT_EQ(99, f.Job().keyframe);
}

// Opening in mode 2 checks radio 1033 and sets the job's compressor to "<Same as Input>". After
// switching to radio 1029, OK stores mode 0 and writes the job, the favourite and the changed mark
// on the chosen entry.
TEST(CAVIOptionsPage, OpensOnTheModeAndOkChangesTheJobTheEntryTheFavouriteAndTheMode) {
  dlgtest::AppFixture f;
  f.app->GetSettings().SetCompressorMode(2);
  Page w;
  ASSERT_TRUE(w.Open());
  auto* same = static_cast<CButton*>(w.page.GetDlgItem(1033));
  auto* ask = static_cast<CButton*>(w.page.GetDlgItem(1029));
  EXPECT_EQ(BST_CHECKED, same->GetCheck());
  EXPECT_EQ("<Same as Input>", f.Job().compressorName);
  same->SetCheck(BST_UNCHECKED);
  ask->SetCheck(BST_CHECKED);
  dlgtest::Choose(w.page, kList, 2);  // Motion JPEG
  Type(w.page, kQuality, "40");
  w.page.OnOK();
  EXPECT_EQ(0, f.app->GetSettings().GetCompressorMode());
  EXPECT_EQ("Motion JPEG", f.Job().compressorName);
  EXPECT_EQ(40, f.Job().quality);
  ASSERT_NE(nullptr, f.app->GetFavorite());
  EXPECT_EQ("Motion JPEG", f.app->GetFavorite()->GetName());
  EXPECT_EQ(40, f.app->GetFavorite()->GetSetting().quality);
  ASSERT_TRUE(f.app->GetCompressors().Select("Motion JPEG"));
  EXPECT_EQ(1, f.app->GetCompressors().GetCurrent()->IsChanged());
}

// A bit rate that is not a number shows a message box, and OK then writes nothing at all: the
// typed quality 40 never reaches the job, which keeps 75, and no favourite is made.
TEST(CAVIOptionsPage, ABitRateThatIsNoNumberWritesNothing) {
  dlgtest::AppFixture f;
  Page w;
  ASSERT_TRUE(w.Open());
  std::string shown;
  vtui::SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT) {
    shown = text;
    return IDOK;
  });
  Type(w.page, kQuality, "40");
  Type(w.page, kBitRate, "fast");
  w.page.OnOK();
  vtui::SetMessageBoxHook(nullptr);
  EXPECT_FALSE(shown.empty());
  EXPECT_EQ(75, f.Job().quality);
  EXPECT_EQ(nullptr, f.app->GetFavorite());
}

// With the favourite removed from the list, the page falls back to the job's compressor and
// quality.
TEST(CAVIOptionsPage, AFavouriteNoLongerListedShowsTheJobsValues) {
  dlgtest::AppFixture f;
  f.app->SetFavoriteCompressor("MPEG-4 Part 2", CCompressorSetting(3000000, 1, 20, 1, 7, 1));
  f.app->GetCompressors().Remove("MPEG-4 Part 2");
  f.Job().compressorName = "Motion JPEG";
  f.Job().quality = 64;
  Page w;
  ASSERT_TRUE(w.Open());
  EXPECT_EQ("Motion JPEG", dlgtest::Chosen(w.page, kList));
  EXPECT_EQ("64", Text(w.page, kQuality));
}

TEST(CCompressorDlg, SnapshotsForReview) {
  dlgtest::AppFixture f;
  f.Job().compressorName = "MPEG-4 Part 2";
  // bitrate_valid 1 makes the bit-rate field appear enabled in the snapshot.
  f.Job().bitrate_valid = 1;
  {
    CCompressorDlg dialog;
    ASSERT_TRUE(dialog.Create(CCompressorDlg::IDD));
    EXPECT_TRUE(dlgtest::Snapshot(dialog, "app_compressor_dialog.png"));
    dialog.DestroyWindow();
  }
  Page w;
  ASSERT_TRUE(w.Open());
  w.page.EnableWindow(TRUE);  // as the sheet shows its current page
  EXPECT_TRUE(dlgtest::Snapshot(w.page, "app_avi_options_page.png"));
}

}  // namespace
