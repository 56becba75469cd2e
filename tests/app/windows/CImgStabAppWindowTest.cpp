// The application's start with a window on the offscreen platform: measuring dialog
// templates, and the main frame made, shown with the source the command line named, and
// closed by a stop signal's byte in a pipe, after which the settings are written back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "CImgStabApp.h"
#include "CMainFrame.h"
#include "ClipMaker.h"
#include "KitControlsTestSupport.h"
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

}  // namespace
