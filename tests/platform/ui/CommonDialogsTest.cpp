// The common dialogs and boxes through their test hooks, and the boxes on standard error when
// there is no display: the file dialog's one, several and saved files, its type list as the
// toolkit's dialog shows it, the folder dialog's callback and item lists, and the boxes' results.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CFileDialog.h"
#include "DialogTestHooks.h"
#include "FileFilter.h"
#include "FolderBrowser.h"
#include "MessageBoxes.h"

namespace {

/// Restores the real dialogs when a test ends, whatever it set.
struct HookGuard {
  // Each test holds a guard. A failing ASSERT returns early and still runs this destructor, so no
  // hook leaks into later tests.
  ~HookGuard() {
    vtui::SetMessageBoxHook(nullptr);
    vtui::SetFolderDialogHook(nullptr);
    vtui::SetFileDialogHook(nullptr);
    vtui::SetShellOpenHook(nullptr);
  }
};

}  // namespace

TEST(FileDialog, OpensOneFileAndNamesItsParts) {
  HookGuard guard;
  bool askedOpen = false;
  std::vector<vtui::FileFilter> offered;
  // The hook plays the dialog. It is told whether the dialog opens or saves and fills in the
  // chosen paths; returning true stands for OK.
  vtui::SetFileDialogHook([&](bool open, std::vector<std::string>* chosen) {
    askedOpen = open;
    // The filters are read while the dialog is running, which is the only time FileDialogFilters
    // reflects it.
    offered = vtui::FileDialogFilters();
    *chosen = {"/videos/holiday/shaky.clip.mp4"};
    return true;
  });
  // Descriptions and patterns alternate, split by '|', and "||" ends the list.
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, "Video Files (*.mp4;*.avi)|*.mp4;*.avi|All Files|*.*||");
  ASSERT_EQ(IDOK, dialog.DoModal());
  EXPECT_TRUE(askedOpen);
  // The running dialog's file types, as a test sees them.
  ASSERT_EQ(2u, offered.size());
  EXPECT_EQ("Video Files (*.mp4;*.avi)", offered[0].description);
  EXPECT_EQ((std::vector<std::string>{"*.mp4", "*.avi"}), offered[0].patterns);
  EXPECT_EQ("All Files", offered[1].description);
  // A dialog that succeeded leaves no extended error.
  EXPECT_EQ(0u, CommDlgExtendedError());
  EXPECT_EQ("/videos/holiday/shaky.clip.mp4", dialog.GetPathName());
  // The name is taken after the last '/' and the extension after the last '.'. The title drops
  // only that last extension, so "shaky.clip" keeps its inner dot.
  EXPECT_EQ("shaky.clip.mp4", dialog.GetFileName());
  EXPECT_EQ("mp4", dialog.GetFileExt());
  EXPECT_EQ("shaky.clip", dialog.GetFileTitle());
  // The folder is given without a trailing slash.
  EXPECT_EQ("/videos/holiday", dialog.GetFolderPath());
  EXPECT_STREQ("/videos/holiday/shaky.clip.mp4", dialog.m_ofn.lpstrFile);
  // The filter as the system's dialog takes it: NUL-separated pairs, two NULs at the end.
  const char* f = dialog.m_ofn.lpstrFilter;
  ASSERT_NE(nullptr, f);
  EXPECT_STREQ("Video Files (*.mp4;*.avi)", f);
  // Each step skips a string and its terminating NUL.
  f += std::strlen(f) + 1;
  EXPECT_STREQ("*.mp4;*.avi", f);
  f += std::strlen(f) + 1;
  EXPECT_STREQ("All Files", f);
  f += std::strlen(f) + 1;
  EXPECT_STREQ("*.*", f);
  f += std::strlen(f) + 1;
  // The empty string after the last pattern is the list's end mark.
  EXPECT_EQ('\0', *f);
}

TEST(FileDialog, OpensSeveralFilesWalkedInOrder) {
  HookGuard guard;
  const std::vector<std::string> files = {"/a/one.avi", "/a/two.avi", "/a/three.avi"};
  vtui::SetFileDialogHook([&](bool, std::vector<std::string>* chosen) {
    *chosen = files;
    return true;
  });
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, "AVI|*.avi||");
  // The caller's 4096-byte buffer replaces the dialog's own, and nMaxFile tells its size.
  std::vector<char> buffer(4096, '\0');
  dialog.m_ofn.lpstrFile = buffer.data();
  dialog.m_ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ASSERT_EQ(IDOK, dialog.DoModal());
  std::vector<std::string> walked;
  // GetStartPosition is null when nothing was chosen. GetNextPathName returns one path, moves pos
  // on, and sets it null after the last.
  for (POSITION pos = dialog.GetStartPosition(); pos;) walked.push_back(dialog.GetNextPathName(pos));
  EXPECT_EQ(files, walked);
  // The buffer in the explorer form: the folder, then the names.
  EXPECT_EQ(std::string("/a\0one.avi\0two.avi\0three.avi\0\0", 29), std::string(buffer.data(), 29));

  // A buffer too small for all keeps the first file; the walk still gives every one.
  CFileDialog small(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT, "AVI|*.avi||");
  // Sixteen bytes cannot hold the 29-byte list, but "/a/one.avi" and its NUL, 11 bytes, do fit.
  char tiny[16] = "";
  small.m_ofn.lpstrFile = tiny;
  small.m_ofn.nMaxFile = sizeof tiny;
  ASSERT_EQ(IDOK, small.DoModal());
  EXPECT_STREQ("/a/one.avi", tiny);
  walked.clear();
  for (POSITION pos = small.GetStartPosition(); pos;) walked.push_back(small.GetNextPathName(pos));
  EXPECT_EQ(files, walked);

  // Without OFN_ALLOWMULTISELECT only the first counts.
  CFileDialog single(TRUE);
  ASSERT_EQ(IDOK, single.DoModal());
  walked.clear();
  for (POSITION pos = single.GetStartPosition(); pos;) walked.push_back(single.GetNextPathName(pos));
  EXPECT_EQ(std::vector<std::string>{"/a/one.avi"}, walked);
}

TEST(FileDialog, SaveAddsTheDefaultExtensionAndCancelChoosesNothing) {
  HookGuard guard;
  std::string answer = "/out/steady";
  bool askedOpen = true;
  vtui::SetFileDialogHook([&](bool open, std::vector<std::string>* chosen) {
    askedOpen = open;
    // An empty answer makes the hook return false, which stands for the user's Cancel.
    if (answer.empty()) return false;
    *chosen = {answer};
    return true;
  });
  // The default extension "avi" and initial name "steady" are given to a save dialog.
  CFileDialog save(FALSE, "avi", "steady", OFN_OVERWRITEPROMPT, "AVI Files|*.avi||");
  ASSERT_EQ(IDOK, save.DoModal());
  EXPECT_FALSE(askedOpen);
  // "/out/steady" has no extension, so ".avi" is added. The later "/out/steady.mov" already has
  // one and is kept as it is.
  EXPECT_EQ("/out/steady.avi", save.GetPathName());
  answer = "/out/steady.mov";
  ASSERT_EQ(IDOK, save.DoModal());
  EXPECT_EQ("/out/steady.mov", save.GetPathName());
  answer.clear();
  EXPECT_EQ(IDCANCEL, save.DoModal());
  EXPECT_EQ(0u, CommDlgExtendedError()) << "a cancel is no failure";
  // A cancel clears the previous result: the path is empty and there is nothing to walk.
  EXPECT_EQ("", save.GetPathName());
  EXPECT_EQ(nullptr, save.GetStartPosition());
}

TEST(FileDialog, WithoutAHookOrADisplayTheDialogIsCancelledAsOneThatFailed) {
  HookGuard guard;
  CFileDialog dialog(TRUE);
  // No hook is set and no display is open here. The dialog ends as a cancel, and
  // CDERR_DIALOGFAILURE tells it apart from a user's one.
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_EQ(CDERR_DIALOGFAILURE, CommDlgExtendedError());
}

TEST(FileDialog, TheTypeListShowsEachPatternOnceAndStaysNarrowWhileTheTypesMatchEveryPattern) {
  // The program's source dialog: every video kind first, then one kind each.
  const std::string videos =
      "*.avi;*.mp4;*.m4v;*.mov;*.mkv;*.webm;*.mpg;*.mpeg;*.m1v;*.m2v;*.vob;*.ts;*.mts;*.m2ts;*.dv;*.dif;*.wmv;"
      "*.asf;*.flv;*.3gp;*.ogv;*.mxf";
  const std::string filter = "Video Files (" + videos + ")|" + videos +
                             "|AVI Files (*.avi)|*.avi|MPEG Files (*.mpg;*.mpeg;*.m1v)|*.mpg;*.m1v;*.mpeg|"
                             "All Files (*.*)|*.*||";
  const struct {
    DWORD filterIndex;
    int shownType;
    std::vector<std::string> patterns;
  } cases[] = {
      {0, 0, vtui::ParseFileFilter("Videos|" + videos)[0].patterns},
      {3, 2, {"*.mpg", "*.m1v", "*.mpeg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filterIndex);
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter.c_str());
    dialog.m_ofn.nFilterIndex = c.filterIndex;
    QFileDialog shown;
    // The toolkit dialog is filled without being run, so its type combo and file model can be
    // inspected.
    dialog.PrepareToolkitDialog(shown);
    auto* types = shown.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(nullptr, types);
    std::vector<std::string> names;
    for (int i = 0; i < types->count(); ++i) names.push_back(types->itemText(i).toStdString());
    // The long list is cut at a pattern, and no pattern shows twice.
    EXPECT_EQ((std::vector<std::string>{"Video Files (*.avi;*.mp4;*.m4v;*.mov;*.mkv;\u2026)", "AVI Files (*.avi)",
                                        "MPEG Files (*.mpg;*.mpeg;*.m1v)", "All Files (*.*)"}),
              names);
    // Shown and its list opened, the list is no wider than the closed list and that is narrow,
    // far from a screen's width.
    shown.show();
    types->showPopup();
    // The opened popup must not be wider than the closed combo.
    EXPECT_LE(types->view()->window()->width(), types->width());
    types->hidePopup();
    EXPECT_LE(types->sizeHint().width(), 480);
    EXPECT_EQ(c.shownType, types->currentIndex());
    // The chosen type still matches each of its patterns.
    auto* files = shown.findChild<QFileSystemModel*>();
    ASSERT_NE(nullptr, files);
    std::vector<std::string> patterns;
    for (const QString& pattern : files->nameFilters()) patterns.push_back(pattern.toStdString());
    EXPECT_EQ(c.patterns, patterns);
  }
  // A long name without patterns is cut at the end.
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST,
                     "Clips the camera on the left of the stage recorded last night|*.clip||");
  QFileDialog shown;
  dialog.PrepareToolkitDialog(shown);
  auto* types = shown.findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(nullptr, types);
  // The text is cut to 47 characters plus an ellipsis.
  EXPECT_EQ("Clips the camera on the left of the stage recor\u2026", types->itemText(0).toStdString());
}

TEST(FileFilter, TextsSplitIntoDescriptionsAndPatterns) {
  const struct {
    const char* text;
    std::vector<std::pair<std::string, std::vector<std::string>>> filters;
  } cases[] = {
      {"Text (*.txt)|*.txt|All|*.*||", {{"Text (*.txt)", {"*.txt"}}, {"All", {"*.*"}}}},
      {"Video|*.mp4; *.avi ;*.mov|", {{"Video", {"*.mp4", "*.avi", "*.mov"}}}},
      {"Only a name", {{"Only a name", {"*"}}}},
      {"A|*.a||B|*.b|", {{"A", {"*.a"}}}},
      {"", {}},
      {"||", {}},
      {"|*.x|", {}},
  };
  for (const auto& c : cases) {
    const std::vector<vtui::FileFilter> got = vtui::ParseFileFilter(c.text);
    ASSERT_EQ(c.filters.size(), got.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(c.filters[i].first, got[i].description) << c.text;
      EXPECT_EQ(c.filters[i].second, got[i].patterns) << c.text;
    }
  }
}

namespace {

struct FolderCallbackLog {
  std::vector<UINT> messages;
  std::vector<std::string> selectedPaths;
  HWND window = nullptr;
};

/// Answers as a folder chooser does: opens at its folder, shows the selection as status text.
int CALLBACK_Folder(HWND window, UINT message, LPARAM lParam, LPARAM data) {
  // The lParam the caller put in BROWSEINFO comes back here as data.
  auto* log = reinterpret_cast<FolderCallbackLog*>(data);
  log->messages.push_back(message);
  log->window = window;
  if (message == BFFM_INITIALIZED) {
    // A wParam of TRUE marks lParam as a path string rather than an item list.
    SendMessage(window, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>("/start/here"));
    SendMessage(window, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>("/start/here"));
  } else if (message == BFFM_SELCHANGED) {
    char path[MAX_PATH] = "";
    const bool has = SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(lParam), path);
    log->selectedPaths.push_back(has ? path : "<none>");
    SendMessage(window, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(has ? path : ""));
  }
  return 0;
}

}  // namespace

TEST(FolderDialog, TheCallbackTalksToTheDialogAndTheItemGivesItsPath) {
  HookGuard guard;
  std::string selectionSeen, statusSeen;
  vtui::SetFolderDialogHook([&](const BROWSEINFO& info, std::string* chosen) {
    // While the hook runs, the dialog has a window that the callback can send to.
    const HWND window = vtui::FolderDialogWindow();
    EXPECT_NE(nullptr, window);
    info.lpfn(window, BFFM_INITIALIZED, 0, info.lParam);
    selectionSeen = vtui::FolderDialogSelection();
    // The hook frees each item right after the callback returns, so the callback may only use it
    // during the call.
    LPITEMIDLIST item = ILCreateFromPath("/chosen/folder");
    info.lpfn(window, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(item), info.lParam);
    ILFree(item);
    LPITEMIDLIST virtualItem = ILCreateFromPath("");
    info.lpfn(window, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(virtualItem), info.lParam);
    ILFree(virtualItem);
    statusSeen = vtui::FolderDialogStatusText();
    *chosen = "/chosen/folder";
    return true;
  });
  FolderCallbackLog log;
  // The name starts as "x" so the test shows it being overwritten with "folder", the last part of
  // the chosen path.
  char name[MAX_PATH] = "x";
  BROWSEINFO info{};
  info.pszDisplayName = name;
  info.lpszTitle = "Please select a directory...";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  info.lpfn = &CALLBACK_Folder;
  info.lParam = reinterpret_cast<LPARAM>(&log);
  LPITEMIDLIST item = SHBrowseForFolder(&info);
  ASSERT_NE(nullptr, item);
  EXPECT_EQ((std::vector<UINT>{BFFM_INITIALIZED, BFFM_SELCHANGED, BFFM_SELCHANGED}), log.messages);
  EXPECT_EQ("/start/here", selectionSeen);
  EXPECT_EQ((std::vector<std::string>{"/chosen/folder", "<none>"}), log.selectedPaths);
  EXPECT_EQ("", statusSeen);
  // This is the display name of "/chosen/folder".
  EXPECT_STREQ("folder", name);
  char path[MAX_PATH] = "";
  EXPECT_TRUE(SHGetPathFromIDList(item, path));
  EXPECT_STREQ("/chosen/folder", path);
  // The item goes back to the shell's allocator.
  IMalloc* allocator = nullptr;
  ASSERT_EQ(S_OK, SHGetMalloc(&allocator));
  allocator->Free(item);
  allocator->Release();
  // The dialog's window went with the dialog.
  EXPECT_FALSE(IsWindow(log.window));
  EXPECT_EQ(nullptr, vtui::FolderDialogWindow());
}

TEST(FolderDialog, CancelAndItemsWithoutAPathChooseNoFolder) {
  HookGuard guard;
  std::string answer;
  bool accept = false;
  vtui::SetFolderDialogHook([&](const BROWSEINFO&, std::string* chosen) {
    *chosen = answer;
    return accept;
  });
  BROWSEINFO info{};
  // An all-zero BROWSEINFO and a hook that declines give a null item, as a cancel does.
  EXPECT_EQ(nullptr, SHBrowseForFolder(&info));
  accept = true;  // an item of the name space that is no folder on disk
  LPITEMIDLIST item = SHBrowseForFolder(&info);
  ASSERT_NE(nullptr, item);
  char path[MAX_PATH] = "left over";
  EXPECT_FALSE(SHGetPathFromIDList(item, path));
  // On failure the caller's buffer is set to an empty string, not left holding its old text.
  EXPECT_STREQ("", path);
  CoTaskMemFree(item);
  // A path longer than the caller's buffer is refused, not cut.
  answer = "/" + std::string(MAX_PATH + 10, 'd');
  // The answer is MAX_PATH + 11 characters, longer than the path buffer.
  item = SHBrowseForFolder(&info);
  ASSERT_NE(nullptr, item);
  EXPECT_FALSE(SHGetPathFromIDList(item, path));
  CoTaskMemFree(item);
  EXPECT_FALSE(SHGetPathFromIDList(nullptr, path));
  // A null BROWSEINFO gives a null item.
  EXPECT_EQ(nullptr, SHBrowseForFolder(nullptr));
}

TEST(MessageBox, TheHookAnswersForTheBox) {
  HookGuard guard;
  std::string seenText, seenCaption;
  UINT seenType = 0;
  // The hook receives the owner, the text, the caption and the type, and its return value becomes
  // the box's answer.
  vtui::SetMessageBoxHook([&](HWND, const std::string& text, const std::string& caption, UINT type) {
    seenText = text;
    seenCaption = caption;
    seenType = type;
    return IDNO;
  });
  EXPECT_EQ(IDNO, MessageBox(nullptr, "Overwrite?", "Vantaglide", MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ("Overwrite?", seenText);
  EXPECT_EQ("Vantaglide", seenCaption);
  EXPECT_EQ(MB_YESNO | MB_ICONQUESTION, seenType);
  EXPECT_EQ(IDNO, AfxMessageBox("Again?", MB_YESNOCANCEL));
  EXPECT_EQ("Again?", seenText);
  // AfxMessageBox supplies a caption of its own; the test checks only that it is not empty.
  EXPECT_FALSE(seenCaption.empty());
}

TEST(MessageBox, WithoutADisplayOneLineGoesToStandardErrorAndTheDefaultButtonAnswers) {
  HookGuard guard;
  const struct {
    UINT type;
    int result;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first
      {MB_RETRYCANCEL, 4},
  };
  for (const auto& c : cases) {
    // gtest's stderr capture collects everything the box writes.
    testing::internal::CaptureStderr();
    const int result = MessageBox(nullptr, "Line one", "Caption", c.type);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.result, result) << c.type;
    EXPECT_NE(std::string::npos, written.find("Caption: Line one\n")) << written;
    // Exactly one newline means the caption and text go out as a single line.
    EXPECT_EQ(1, std::count(written.begin(), written.end(), '\n')) << written;
  }
  EXPECT_TRUE(MessageBeep(MB_ICONWARNING));
}
