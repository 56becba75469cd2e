// The folder chooser on the folder dialog's test hook: the chosen folder with exactly one
// trailing separator, the initial selection and the status texts it shows, a cancel and an
// item without a file-system path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CSBDestination.h"
#include "DialogTestHooks.h"

namespace {

/// Removes the hook when the test ends.
struct FolderHookFixture : public testing::Test {
  ~FolderHookFixture() override { vtui::SetFolderDialogHook(nullptr); }
};

/// A hook that chooses path (false: cancels).
void Choose(bool confirm, const std::string& path) {
  vtui::SetFolderDialogHook([confirm, path](const BROWSEINFO&, std::string* chosen) {
    *chosen = path;
    return confirm;
  });
}

TEST_F(FolderHookFixture, TheChosenFolderEndsInExactlyOneSeparator) {
  const struct {
    const char* chosen;
    const char* folder;
  } cases[] = {
      {"/home/me/Video", "/home/me/Video/"},
      {"/home/me/Video/", "/home/me/Video/"},
      {"/home/me/Video//", "/home/me/Video/"},
      {"/", "/"},
      {"//", "/"},
      {"relative", "relative/"},
  };
  for (const auto& c : cases) {
    CSBDestination chooser;
    Choose(true, c.chosen);
    ASSERT_TRUE(chooser.SelectFolder()) << c.chosen;
    EXPECT_EQ(c.folder, chooser.GetSelectedFolder()) << c.chosen;
    EXPECT_FALSE(chooser.IsDialogOpen());
  }
}

TEST_F(FolderHookFixture, ACancelOrAnItemWithoutAPathKeepsTheChosenFolder) {
  CSBDestination chooser;
  EXPECT_EQ("", chooser.GetSelectedFolder());  // nothing chosen yet: no folder, not the root
  Choose(true, "/data/clips");
  ASSERT_TRUE(chooser.SelectFolder());
  Choose(false, "/elsewhere");
  EXPECT_FALSE(chooser.SelectFolder());
  EXPECT_EQ("/data/clips/", chooser.GetSelectedFolder());
  Choose(true, "");  // a virtual item such as the computer
  EXPECT_FALSE(chooser.SelectFolder());
  EXPECT_EQ("/data/clips/", chooser.GetSelectedFolder());
}

TEST_F(FolderHookFixture, OpensAtTheInitialFolderAndShowsTheSelectionAsStatusText) {
  CSBDestination chooser(nullptr, 603);
  chooser.SetFlags(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT);
  chooser.SetInitialSelection("/srv/video/");
  struct Seen {
    std::string title;
    UINT flags = 0;
    bool openDuring = false;
    std::string selection, statusAfterInit;
    std::vector<std::string> statusTexts;
  } seen;
  vtui::SetFolderDialogHook([&](const BROWSEINFO& info, std::string* chosen) {
    seen.title = info.lpszTitle != nullptr ? info.lpszTitle : "<none>";
    seen.flags = info.ulFlags;
    const HWND window = vtui::FolderDialogWindow();
    info.lpfn(window, BFFM_INITIALIZED, 0, info.lParam);
    seen.openDuring = chooser.IsDialogOpen();
    seen.selection = vtui::FolderDialogSelection();
    seen.statusAfterInit = vtui::FolderDialogStatusText();
    for (const char* path : {"/srv/video/day1", ""}) {
      LPITEMIDLIST item = ILCreateFromPath(path);
      info.lpfn(window, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(item), info.lParam);
      ILFree(item);
      seen.statusTexts.push_back(vtui::FolderDialogStatusText());
    }
    // Setters wait while the dialog is open.
    chooser.SetFlags(0);
    chooser.SetTitle("changed");
    *chosen = "/srv/video/day1";
    return true;
  });
  ASSERT_TRUE(chooser.SelectFolder());
  EXPECT_EQ("Please select a directory...", seen.title);
  EXPECT_EQ(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT, seen.flags);
  EXPECT_TRUE(seen.openDuring);
  EXPECT_EQ("/srv/video/", seen.selection);
  EXPECT_EQ("/srv/video/", seen.statusAfterInit);
  EXPECT_EQ((std::vector<std::string>{"/srv/video/day1", ""}), seen.statusTexts);
  EXPECT_EQ(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT, chooser.GetFlags());
  EXPECT_STREQ("Please select a directory...", chooser.GetTitle());
  EXPECT_FALSE(chooser.IsDialogOpen());
  EXPECT_EQ("/srv/video/day1/", chooser.GetSelectedFolder());
}

TEST_F(FolderHookFixture, ATitleIdOfZeroOrAMissingStringLeavesNoTitle) {
  for (int id : {0, -4, 699}) {
    CSBDestination chooser(nullptr, id);
    EXPECT_EQ(nullptr, chooser.GetTitle()) << id;
  }
}

}  // namespace
