// The application's start with a window on the offscreen platform: measuring dialog
// templates, and the main frame made, shown with the source the command line named, and
// closed by a stop signal's byte in a pipe, after which the settings are written back
// without undoing what the reg program changed while the window was open.

#include <gtest/gtest.h>
#include <spawn.h>
#include <QElapsedTimer>
#include <QTimer>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "CImgStabApp.h"
#include "CButton.h"
#include "CMainFrame.h"
#include "CPropertyPage.h"
#include "CPropertySheet.h"
#include "ClipMaker.h"
#include "KitControlsTestSupport.h"
#include "MainWindowTestSupport.h"
#include "Registry.h"

namespace {

TEST(CImgStabAppWindow, DialogTemplatesAreMeasuredUnseen) {
  CImgStabApp app;
  int width = -1, height = -1;
  ASSERT_EQ(1, app.MeasureDialogTemplate(145, nullptr, 0, &width, &height));
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  // The same template measured again gives the same size: nothing of the first is left.
  int again = 0, againHeight = 0;
  ASSERT_EQ(1, app.MeasureDialogTemplate(145, nullptr, 0, &again, &againHeight));
  EXPECT_EQ(width, again);
  EXPECT_EQ(height, againHeight);
  // A dialog of its own (compressor settings) as well as a form.
  int dialogWidth = 0, dialogHeight = 0;
  ASSERT_EQ(1, app.MeasureDialogTemplate(151, nullptr, 0, &dialogWidth, &dialogHeight));
  EXPECT_GT(dialogWidth, 0);
  EXPECT_GT(dialogHeight, 0);
  width = height = -1;
  EXPECT_EQ(0, app.MeasureDialogTemplate(4711, nullptr, 0, &width, &height));
  EXPECT_EQ(-1, width);
  EXPECT_EQ(-1, height);
}

TEST(CImgStabAppWindow, TheFrameOpensWithTheSourceAndAStopSignalClosesIt) {
  kittest::ScopedStore store;
  char folder[] = "/tmp/vgwindowXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  const std::string source = std::string(folder) + "/clip.avi";
  cliptest::ClipSpec spec;
  spec.width = 160;
  spec.height = 120;
  spec.frames = 12;
  ASSERT_TRUE(cliptest::MakeClip(source, spec));
  {
    CImgStabApp app;
    const char* argv[] = {"vantaglide", "-in", source.c_str()};
    ASSERT_EQ(CImgStabApp::Outcome::kNoJob, app.InitInstance(3, argv, nullptr));
    ASSERT_EQ(1, app.InitMainWindow());
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(nullptr, frame);
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_EQ(source, app.GetJob().source);
    EXPECT_EQ(std::string(folder) + "/clip_vantal.avi", app.GetJob().destination);
    EXPECT_EQ(160, app.GetJob().inputWidth);
    // "<Same as Input>" is no choice once the window is open.
    for (size_t i = 0; i < app.GetCompressors().GetCount(); ++i)
      EXPECT_NE("<Same as Input>", app.GetCompressors().GetAt(i)->GetName());

    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    app.CloseMainWindowWhenReadable(fds[0]);
    ASSERT_EQ(1, write(fds[1], "x", 1));
    // The program's own loop, which ends when the frame is gone.
    EXPECT_EQ(0, app.Run());
    EXPECT_EQ(nullptr, app.GetMainFrame());
    close(fds[1]);
    close(fds[0]);
    EXPECT_EQ(0, app.ExitInstance());
  }
  // The frame kept its placement and the shut-down wrote the settings.
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Korvane\\Vantaglide Application\\Settings", 0,
                                         KEY_READ, &key));
  DWORD type = 0, size = 0;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "winpos", nullptr, &type, nullptr, &size));
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "viswin", nullptr, &type, nullptr, &size));
  RegCloseKey(key);
  unlink(source.c_str());
  rmdir(folder);
}

TEST(CImgStabAppWindow, AStopSignalWhileTheOptionsAreOpenCancelsThemAndClosesTheWindow) {
  kittest::ScopedStore store;
  CImgStabApp app;
  const char* argv[] = {"vantaglide"};
  ASSERT_EQ(CImgStabApp::Outcome::kNoJob, app.InitInstance(1, argv, nullptr));
  ASSERT_EQ(1, app.InitMainWindow());
  CMainFrame* frame = app.GetMainFrame();
  ASSERT_NE(nullptr, frame);
  ASSERT_EQ(0, app.GetSettings().batchMode);
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  app.CloseMainWindowWhenReadable(fds[0]);
  // Settings > Options chosen as the menu chooses it: the sheet's loop runs inside the
  // program's own. Once it shows, batch mode is ticked without confirming, and the signal's
  // byte comes.
  ::PostMessage(frame->GetSafeHwnd(), WM_COMMAND, 32809, 0);
  HWND sheetWindow = nullptr;
  bool gaveUp = false;
  QElapsedTimer elapsed;
  elapsed.start();
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    CPropertySheet* sheet = mainwnd::ShownWindow<CPropertySheet>();
    if (!sheetWindow && sheet) {
      sheetWindow = sheet->GetSafeHwnd();
      CPropertyPage* general = sheet->GetPage(0);
      auto* batch = static_cast<CButton*>(general->GetDlgItem(1035));
      batch->SetCheck(BST_CHECKED);
      general->SendMessage(WM_COMMAND, MAKEWPARAM(1035, BN_CLICKED), reinterpret_cast<LPARAM>(batch->m_hWnd));
      EXPECT_EQ(1, write(fds[1], "x", 1));
    } else if (elapsed.elapsed() > 300000) {
      // The signal never ended the sheet: it is cancelled here so that the test ends.
      gaveUp = true;
      watch.stop();
      if (sheet) sheet->EndDialog(IDCANCEL);
      if (CMainFrame* still = app.GetMainFrame()) ::PostMessage(still->GetSafeHwnd(), WM_CLOSE, 0, 0);
    }
  });
  watch.start(5);
  EXPECT_EQ(0, app.Run());
  watch.stop();
  EXPECT_FALSE(gaveUp) << "the stop signal left the options sheet open";
  ASSERT_NE(nullptr, sheetWindow) << "Settings > Options showed no sheet";
  EXPECT_FALSE(IsWindow(sheetWindow));
  EXPECT_EQ(nullptr, app.GetMainFrame());
  // The sheet was cancelled: what it showed unconfirmed changed nothing.
  EXPECT_EQ(0, app.GetSettings().batchMode);
  close(fds[1]);
  close(fds[0]);
  EXPECT_EQ(0, app.ExitInstance());
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Korvane\\Vantaglide Application\\Settings", 0,
                                         KEY_READ, &key));
  DWORD type = 0, size = 0;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "winpos", nullptr, &type, nullptr, &size));
  RegCloseKey(key);
}

constexpr const char* kSettingsKey = "Software\\Korvane\\Vantaglide Application\\Settings";
constexpr const char* kFavoriteKey = "Software\\Korvane\\Vantaglide Application\\Favorite";

/// Runs the reg program with these arguments in the same store; its exit status.
int Reg(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {VT_REG_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, VT_REG_PATH, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int RegAddNumber(const std::string& key, const char* name, DWORD value) {
  return Reg({"add", "HKCU\\" + key, "/v", name, "/t", "REG_DWORD", "/d", std::to_string(value), "/f"});
}

DWORD ReadNumber(const char* key, const char* name) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return 0xFFFFFFFF;
  DWORD type = 0, value = 0, size = sizeof value;
  const LONG read = RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(handle);
  return read == ERROR_SUCCESS && type == REG_DWORD ? value : 0xFFFFFFFF;
}

void WriteNumber(const char* key, const char* name, DWORD value) {
  HKEY handle = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &handle, nullptr));
  RegSetValueExA(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(handle);
}

TEST(CImgStabAppWindow, SettingsChangedWithRegWhileTheWindowIsOpenStayWhenItCloses) {
  kittest::ScopedStore store;
  WriteNumber(kSettingsKey, "dvinterlace", 1);
  // A favourite as the favourite dialog leaves it.
  {
    HKEY handle = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kFavoriteKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &handle, nullptr));
    const char name[] = "Motion JPEG";
    RegSetValueExA(handle, "name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof name);
    RegCloseKey(handle);
  }
  WriteNumber(kFavoriteKey, "quality", 60);
  {
    CImgStabApp app;
    const char* argv[] = {"vantaglide"};
    ASSERT_EQ(CImgStabApp::Outcome::kNoJob, app.InitInstance(1, argv, nullptr));
    ASSERT_EQ(1, app.InitMainWindow());
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, app.GetFavorite());
    // The window changes one setting (the media pane hidden)...
    frame->SendMessage(WM_COMMAND, 32779, 0);
    // ... and the README's recipe changes others while it is open: one stored before, one
    // the store did not have, one of the favourite.
    ASSERT_EQ(0, RegAddNumber(kSettingsKey, "dvinterlace", 0));
    ASSERT_EQ(0, RegAddNumber(kSettingsKey, "output mode", 0));
    ASSERT_EQ(0, RegAddNumber(kFavoriteKey, "quality", 42));
    // Closed as its close box closes it; the program's own loop ends when the frame is gone.
    ::PostMessage(frame->GetSafeHwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(0, app.Run());
    EXPECT_EQ(0, app.ExitInstance());
  }
  EXPECT_EQ(0u, ReadNumber(kSettingsKey, "dvinterlace"));
  EXPECT_EQ(0u, ReadNumber(kSettingsKey, "output mode"));
  EXPECT_EQ(42u, ReadNumber(kFavoriteKey, "quality"));
  // What the window changed, and what the store lacked, went back.
  EXPECT_EQ(31u & ~8u, ReadNumber(kSettingsKey, "viswin"));
  EXPECT_EQ(1000000u, ReadNumber(kFavoriteKey, "bitrate"));
}

}  // namespace
