// The main window: the pane layout for every combination of shown panes, the stored window
// placement, the start command's decisions with the texts it shows, the batch, the progress
// in the title and the status pane, the command update rules, and real runs through the
// frame (a completed file, a stop, a failure, a batch of three, a batch stopped, options
// changed during a run, closing during a run and during its failure), the language switch,
// the pane toggles and the splitters, with a snapshot for review.

#include <fnmatch.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Automation.h"
#include "StandInPrograms.h"
#include "CAboutBoxDlg.h"
#include "CCompressorDlg.h"
#include "CCustomMotionProfileDlg.h"
#include "CImgStabApp.h"
#include "CInfoFiltergraph.h"
#include "CMainFrame.h"
#include "CMainToolbarWnd.h"
#include "CMediaViewWnd.h"
#include "CMenu.h"
#include "CPropertySheet.h"
#include "CRQRegistry.h"
#include "CSettingsCalcFormView.h"
#include "CSettingsCalcView.h"
#include "CSettingsFormView.h"
#include "CSettingsView.h"
#include "CStatusWnd.h"
#include "CToolBarButtonInfo.h"
#include "CWinApp.h"
#include "ClipMaker.h"
#include "DialogTestHooks.h"
#include "KitControlsTestSupport.h"
#include "KitTestLoop.h"
#include "MainWindowTestSupport.h"
#include "MessageQueue.h"
#include "Module.h"
#include "PlayerTestSupport.h"
#include "RecordingCmdUI.h"
#include "RectPrinting.h"
#include "SystemMetrics.h"
#include "WindowPlacementText.h"
#include "WindowWidget.h"

namespace {

constexpr UINT kOpenSource = 32771;
constexpr UINT kStart = 32772;
constexpr UINT kStop = 32787;
constexpr UINT kSetDestination = 32783;
constexpr UINT kToggleMedia = 32779;
constexpr UINT kToggleFileSettings = 32785;
constexpr UINT kToggleCalcSettings = 32795;
constexpr UINT kToggleButtonBar = 32774;
constexpr UINT kToggleStatus = 32775;
constexpr UINT kEnglish = 32799;
constexpr UINT kGerman = 32800;
constexpr UINT kCompressorAsk = 32791;
constexpr UINT kCompressorSame = 32792;
constexpr UINT kCompressorFavorite = 32793;
constexpr UINT kToggleWorkDir = 32797;

const char* const kSizesDiffer =
    "Sizes of the Videos are not equal! Aborting. Please select only videos with same image size!";
const char* const kCropWithDv =
    "Cropping the borders of a video changes the video size.\nThis can lead to strange results in "
    "combination "
    "with\ninterlaced DV material.";
const char* const kSameFile = "The destination is the source file itself. Please choose another destination.";
const char* const kStillProcessing = "The Application is currently processing.\nDo You really want to exit?";

using Layout = CMainFrame::Layout;

// ---------------------------------------------------------------------------------------
// The layout as a table

Layout MakeLayout(UINT shown, bool timeLine = false) {
  Layout l;
  l.width = 1000;
  l.height = 700;
  l.columnWidth = 300;
  l.fileHeight = 250;
  l.buttonBar = shown & CMainFrame::kButtonBar;
  l.fileSettings = shown & CMainFrame::kFileSettings;
  l.calcSettings = shown & CMainFrame::kCalcSettings;
  l.media = shown & CMainFrame::kMedia;
  l.status = shown & CMainFrame::kStatus;
  l.timeLine = timeLine;
  return l;
}

struct LayoutCase {
  const char* what;
  UINT shown;
  bool timeLine;
  // Rectangles of the codes 1, 2, 4, 8, 16, 32, 64, 128.
  CRect bar, file, calc, media, status, vertical, horizontal, timeline;
};

// A client area of 1000 x 700, a column 300 wide, a file settings pane 250 high.
const LayoutCase kLayoutCases[] = {
    {"all shown",
     31,
     false,
     {0, 0, 1000, 68},
     {0, 68, 296, 318},
     {0, 322, 296, 660},
     {300, 68, 1000, 660},
     {0, 660, 1000, 700},
     {296, 68, 300, 660},
     {0, 318, 296, 322},
     {0, 68, 0, 68}},
    {"file settings hidden: the stabilization settings take the column",
     31 & ~2u,
     false,
     {0, 0, 1000, 68},
     {0, 68, 300, 68},
     {0, 68, 300, 660},
     {300, 68, 1000, 660},
     {0, 660, 1000, 700},
     {300, 68, 300, 660},
     {0, 68, 300, 68},
     {0, 68, 0, 68}},
    {"both settings hidden: the media pane takes the width",
     1 | 8 | 16,
     false,
     {0, 0, 1000, 68},
     {0, 68, 0, 68},
     {0, 68, 0, 68},
     {0, 68, 1000, 660},
     {0, 660, 1000, 700},
     {0, 68, 0, 660},
     {0, 68, 0, 68},
     {0, 68, 0, 68}},
    {"media hidden: the column takes the width, no vertical strip",
     31 & ~8u,
     false,
     {0, 0, 1000, 68},
     {0, 68, 1000, 318},
     {0, 322, 1000, 660},
     {1000, 68, 1000, 660},
     {0, 660, 1000, 700},
     {1000, 68, 1000, 660},
     {0, 318, 1000, 322},
     {0, 68, 0, 68}},
    {"stabilization settings hidden: the file settings take the column",
     31 & ~4u,
     false,
     {0, 0, 1000, 68},
     {0, 68, 296, 660},
     {0, 660, 296, 660},
     {300, 68, 1000, 660},
     {0, 660, 1000, 700},
     {296, 68, 300, 660},
     {0, 660, 296, 660},
     {0, 68, 0, 68}},
    {"bar and status hidden",
     2 | 4 | 8,
     false,
     {0, 0, 0, 0},
     {0, 0, 296, 250},
     {0, 254, 296, 700},
     {300, 0, 1000, 700},
     {0, 700, 1000, 700},
     {296, 0, 300, 700},
     {0, 250, 296, 254},
     {0, 0, 0, 0}},
    {"nothing shown",
     0,
     false,
     {0, 0, 0, 0},
     {0, 0, 0, 0},
     {0, 0, 0, 0},
     {0, 0, 0, 700},
     {0, 700, 1000, 700},
     {0, 0, 0, 700},
     {0, 0, 0, 0},
     {0, 0, 0, 0}},
    {"timeline shown (no command shows it)",
     31,
     true,
     {0, 0, 1000, 68},
     {0, 196, 296, 446},
     {0, 450, 296, 660},
     {300, 196, 1000, 660},
     {0, 660, 1000, 700},
     {296, 196, 300, 660},
     {0, 446, 296, 450},
     {0, 68, 1000, 196}},
};

TEST(CMainFrameLayout, KeyCombinationsGiveTheseRectangles) {
  for (const LayoutCase& c : kLayoutCases) {
    SCOPED_TRACE(c.what);
    const Layout l = MakeLayout(c.shown, c.timeLine);
    EXPECT_EQ(c.bar, CMainFrame::PaneRect(1, l));
    EXPECT_EQ(c.file, CMainFrame::PaneRect(2, l));
    EXPECT_EQ(c.calc, CMainFrame::PaneRect(4, l));
    EXPECT_EQ(c.media, CMainFrame::PaneRect(8, l));
    EXPECT_EQ(c.status, CMainFrame::PaneRect(16, l));
    EXPECT_EQ(c.vertical, CMainFrame::PaneRect(32, l));
    EXPECT_EQ(c.horizontal, CMainFrame::PaneRect(64, l));
    EXPECT_EQ(c.timeline, CMainFrame::PaneRect(128, l));
  }
}

TEST(CMainFrameLayout, EveryCombinationKeepsHiddenPanesEmptyAndShownPanesApartInsideTheClient) {
  const CRect client(0, 0, 1000, 700);
  const UINT codes[] = {1, 2, 4, 8, 16};
  for (UINT shown = 0; shown < 32; ++shown) {
    SCOPED_TRACE("shown " + std::to_string(shown));
    const Layout l = MakeLayout(shown);
    for (UINT code : codes) {
      const CRect r = CMainFrame::PaneRect(code, l);
      if (!(shown & code)) {
        EXPECT_TRUE(r.Width() == 0 || r.Height() == 0) << code << " " << r;
        continue;
      }
      EXPECT_GT(r.Width(), 0) << code;
      EXPECT_GT(r.Height(), 0) << code;
      CRect inside;
      inside.IntersectRect(&r, &client);
      EXPECT_EQ(r, inside) << code;
      for (UINT other : codes) {
        if (other == code || !(shown & other)) continue;
        CRect overlap;
        EXPECT_FALSE(overlap.IntersectRect(&r, CMainFrame::PaneRect(other, l))) << code << " and " << other;
      }
    }
    // The strips never cover a shown pane.
    for (UINT strip : {32u, 64u}) {
      const CRect s = CMainFrame::PaneRect(strip, l);
      for (UINT code : codes) {
        CRect overlap;
        if (shown & code) {
          EXPECT_FALSE(overlap.IntersectRect(&s, CMainFrame::PaneRect(code, l))) << strip << " " << code;
        }
      }
    }
  }
}

TEST(CMainFrameLayout, AnyOtherCodeGivesAnEmptyRectangle) {
  const Layout l = MakeLayout(31);
  for (UINT code : {0u, 3u, 31u, 256u, 0xFFFFFFFFu})
    EXPECT_EQ(CRect(0, 0, 0, 0), CMainFrame::PaneRect(code, l)) << code;
}

TEST(CMainFrameTexts, TheProgressTitleShowsHundredthsOfAPercent) {
  const struct {
    WPARAM hundredths;
    const char* title;
  } cases[] = {{0, "0.00% Completed of clip.avi - Vantaglide"},
               {1, "0.01% Completed of clip.avi - Vantaglide"},
               {3333, "33.33% Completed of clip.avi - Vantaglide"},
               {5000, "50.00% Completed of clip.avi - Vantaglide"},
               {10000, "100.00% Completed of clip.avi - Vantaglide"}};
  for (const auto& c : cases)
    EXPECT_EQ(c.title, CMainFrame::ProgressTitle("%.2f%% Completed of ", c.hundredths, "/videos/clip.avi",
                                                 "Vantaglide"));
  // A format without a number, as a language module might carry, is written as it stands.
  EXPECT_EQ("Done: clip - X", CMainFrame::ProgressTitle("Done: ", 5000, "clip", "X"));
}

TEST(CMainFrameTexts, AFailedMultiFileDialogSaysWhatWentWrong) {
  const char needs[2] = {0x10, 0x27};  // 10000 as the dialog writes it
  EXPECT_EQ("Filename buffer too small. It needs to be 10000 characters in size.",
            CMainFrame::FileDialogErrorText(12291, needs));
  EXPECT_EQ("Common dialog error! (ffff)", CMainFrame::FileDialogErrorText(0xFFFF, needs));
  EXPECT_EQ("Common dialog error! (3002)", CMainFrame::FileDialogErrorText(0x3002, nullptr));
}

// ---------------------------------------------------------------------------------------
// The real frame

struct Box {
  std::string text;
  std::string caption;
  UINT type;
};

/// The module registered in the current store, as an installation leaves it; the module
/// stays loaded, as objects made from it keep it.
void RegisterModule(HMODULE module) {
  ASSERT_NE(nullptr, module);
  auto entry = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"));
  ASSERT_NE(nullptr, entry);
  ASSERT_EQ(S_OK, entry());
}

void RegisterFilterModule() {
  static HMODULE module = LoadLibraryA(BELVANTIS_PATH);
  RegisterModule(module);
}

/// Registers in place of the filter module the test module whose filter holds its first frame
/// until the graph stops: a run stopped from the window cannot have ended before the stop,
/// however fast the machine.
void HoldFramesUntilTheStop() {
  static HMODULE module = LoadLibraryA(HELD_FRAMES_MODULE_PATH);
  setenv("VG_TEST_HOLD_FRAMES", "1", 0);
  RegisterModule(module);
}

/// The application started as the program starts it (beside the test language modules),
/// jobs written as AVI like the source, message boxes recorded and answered, and the main
/// frame made and shown as the start-up makes it.
class Frame {
public:
  explicit Frame(bool create = true, const std::string& winpos = "") : winApp("vantaglide") {
    char pattern[] = "/tmp/vgframeXXXXXX";
    dir = mkdtemp(pattern) ? pattern : "/tmp";
    RegisterFilterModule();
    app = std::make_unique<CImgStabApp>();
    app->SetProgramPath(std::string(VT_TEST_LANGUAGE_DIR) + "/vantaglide");
    const char* argv[] = {"vantaglide"};
    HRESULT result = S_OK;
    EXPECT_EQ(CImgStabApp::Outcome::kNoJob, app->InitInstance(1, argv, &result));
    Settings().outputMode = 0;
    Settings().SetCompressorMode(2);
    Settings().job.interlaced = 0;
    if (!winpos.empty()) {
      theRegistry.SetSection("Settings");
      theRegistry.WriteString("winpos", winpos.c_str());
    }
    vtui::SetMessageBoxHook([this](HWND, const std::string& text, const std::string& caption, UINT type) {
      std::lock_guard<std::mutex> hold(lock);
      boxes.push_back(Box{text, caption, type});
      return boxAnswer;
    });
    if (create) Create();
  }
  ~Frame() {
    Destroy();
    vtui::SetMessageBoxHook(nullptr);
    vtui::SetFileDialogHook(nullptr);
    app.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  void Create() {
    frame = new CMainFrame;
    winApp.m_pMainWnd = frame;
    ASSERT_TRUE(frame->LoadFrame(128, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    frame->TrimLanguageMenu();
    frame->RestoreWindowPlacement(SW_SHOWNORMAL);
    kittest::DeliverPosted();
  }
  /// Closes the frame as the window system does (it deletes itself).
  void Destroy() {
    // The main window's end would post WM_QUIT, which ends every later loop of the test
    // program (menus, modal dialogs): the frame goes as an ordinary window.
    winApp.m_pMainWnd = nullptr;
    if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
    frame = nullptr;
  }
  CImgStabAppSettings& Settings() { return app->GetSettings(); }
  CStabilizationJob& Job() { return app->GetJob(); }
  std::string Clip(const std::string& name, int width = 160, int height = 120, int frames = 24) {
    cliptest::ClipSpec spec;
    spec.width = width;
    spec.height = height;
    spec.frames = frames;
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(cliptest::MakeClip(path, spec)) << path;
    return path;
  }
  void Command(UINT id) { frame->SendMessage(WM_COMMAND, id, 0); }
  RecordingCmdUI Update(UINT id) {
    RecordingCmdUI ui;
    ui.m_nID = id;
    ui.DoUpdate(frame, FALSE);
    return ui;
  }
  /// Delivers messages until no job runs; false when one still runs after a long while.
  bool WaitUntilIdle() {
    return kittest::DeliverUntil([&] { return app->IsProcessing() == 0; }, 180.0);
  }
  std::vector<std::string> BoxTexts() {
    std::lock_guard<std::mutex> hold(lock);
    std::vector<std::string> texts;
    for (const Box& b : boxes) texts.push_back(b.text);
    return texts;
  }
  int StatusPosition() { return frame->GetStatusWnd()->GetProgressBar().GetPos(); }

  kittest::ScopedStore store;  // first made, last gone
  CWinApp winApp;
  std::string dir;
  std::unique_ptr<CImgStabApp> app;
  CMainFrame* frame = nullptr;
  std::mutex lock;
  std::vector<Box> boxes;
  int boxAnswer = IDOK;
};

bool Exists(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// Whether a file of the folder is a run's temporary output.
bool HasTemporary(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".part") return true;
  return false;
}

/// Ends the test program when the scope is not left after a long while: a window thread that
/// waits for ever cannot fail its test otherwise.
class Watchdog {
public:
  explicit Watchdog(std::string what) : m_what(std::move(what)), m_thread([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_left = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }

private:
  void Watch() {
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_wake.wait_for(hold, std::chrono::minutes(5), [this] { return m_left; })) return;
    std::fprintf(stderr, "FAILED: %s\n", m_what.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }

  std::string m_what;
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_left = false;
  std::thread m_thread;
};

/// What the program writes to standard error while it lives.
class StandardErrorCapture {
public:
  StandardErrorCapture() {
    char pattern[] = "/tmp/vgstderrXXXXXX";
    const int fd = mkstemp(pattern);
    m_path = pattern;
    std::fflush(stderr);
    m_saved = dup(2);
    dup2(fd, 2);
    close(fd);
  }
  ~StandardErrorCapture() {
    Restore();
    unlink(m_path.c_str());
  }
  std::string Text() {
    std::fflush(stderr);
    return ReadText(m_path);
  }
  void Restore() {
    if (m_saved < 0) return;
    std::fflush(stderr);
    dup2(m_saved, 2);
    close(m_saved);
    m_saved = -1;
  }

private:
  std::string m_path;
  int m_saved = -1;
};

/// A file of bytes no decoder reads: a run on it fails while its graph is built.
std::string BrokenClip(Frame& f) {
  const std::string path = f.dir + "/broken.avi";
  WriteText(path, "no video in these bytes");
  return path;
}

/// A run that will fail chosen (overwrite on: nothing asks at the start), and the frame no
/// longer the main window, so that it can be closed; its handle.
HWND PrepareARunThatFailsAndAClose(Frame& f) {
  f.frame->SetSourceVideo(BrokenClip(f));
  f.Settings().overwrite = 1;
  f.winApp.m_pMainWnd = nullptr;  // see Frame::Destroy
  return f.frame->GetSafeHwnd();
}

/// Starts the run and delivers messages until the window is gone; the test program ends,
/// saying what, when that never comes.
void StartAndDeliverUntilClosed(Frame& f, HWND window, const std::string& what) {
  Watchdog watchdog(what);
  f.Command(kStart);
  ASSERT_EQ(1, f.app->IsProcessing());
  EXPECT_TRUE(kittest::DeliverUntil([&] { return !IsWindow(window); }, 300.0));
  f.frame = nullptr;
  EXPECT_EQ(0, f.app->IsProcessing());
}

/// The duration of a file as the program's information graph reads it (0: unreadable).
LONGLONG PlayableDuration(const std::string& path) {
  CInfoFiltergraph graph;
  const std::u16string wide = vt::Utf8ToUtf16(path);
  if (graph.Open(reinterpret_cast<LPCWSTR>(wide.c_str())) < 0) return 0;
  LONGLONG duration = 0;
  graph.GetDuration(&duration);
  return duration;
}

/// The window of that class that shows now (a modal dialog or sheet); null when none.
template <class Window>
Window* RunningWindow() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* widget : widgets)
      if (auto* shown = dynamic_cast<vtui::WindowWidget*>(widget))
        if (auto* window = dynamic_cast<Window*>(shown->Owner()))
          if (window->m_hWnd != nullptr && window->IsWindowVisible()) return window;
  }
  return nullptr;
}

/// The compressor dialog that runs modally now; null when none.
CCompressorDlg* RunningCompressorDialog() { return RunningWindow<CCompressorDlg>(); }

TEST(CMainFrame, AStoredPlacementOfFewerThanTenNumbersGivesACentredWindowOf800By600) {
  for (const char* winpos : {"", "0,1,0,0", "0,1,0,0,0,0,10,20,30", "0,1,0,0,0,0,10,20,30,40,50", "a,b,c"}) {
    SCOPED_TRACE(winpos);
    Frame f(true, winpos);
    WINDOWPLACEMENT placement{};
    EXPECT_FALSE(f.frame->LoadWindowPlacement(&placement));
    CRect window;
    f.frame->GetWindowRect(&window);
    const int left = GetSystemMetrics(SM_CXSCREEN) / 2 - 400;
    const int top = GetSystemMetrics(SM_CYSCREEN) / 2 - 300;
    EXPECT_EQ(CRect(left, top, left + 800, top + 600), window);
    EXPECT_TRUE(f.frame->IsWindowVisible());
  }
}

TEST(CMainFrame, TenStoredNumbersRestoreThePlacementAndTheFrameSavesItsOwnWhenDestroyed) {
  {
    Frame f(true, "0,3,0,0,0,0,40,50,740,590");
    WINDOWPLACEMENT placement{};
    ASSERT_TRUE(f.frame->LoadWindowPlacement(&placement));
    EXPECT_EQ(static_cast<UINT>(SW_RESTORE), placement.showCmd);  // the stored show command is not used
    EXPECT_EQ(CRect(40, 50, 740, 590), CRect(placement.rcNormalPosition));
    WINDOWPLACEMENT now{};
    now.length = sizeof now;
    f.frame->GetWindowPlacement(&now);
    EXPECT_EQ(CRect(40, 50, 740, 590), CRect(now.rcNormalPosition));
    EXPECT_TRUE(f.frame->IsWindowVisible());
    f.frame->MoveWindow(60, 70, 700, 500, TRUE);
    f.Destroy();
    char text[CRQRegistry::kMaxText] = "";
    theRegistry.SetSection("Settings");
    ASSERT_EQ(S_OK, theRegistry.ReadString("winpos", text));
    WINDOWPLACEMENT saved{};
    ASSERT_TRUE(ParseWindowPlacement(text, &saved)) << text;
    EXPECT_EQ(CRect(60, 70, 760, 570), CRect(saved.rcNormalPosition)) << text;
    EXPECT_EQ(0u, saved.flags);
  }
}

TEST(CMainFrame, EveryPaneSitsInItsRectangleAndTheViewCommandsHideAndShowThem) {
  Frame f;
  for (UINT code : {1u, 2u, 4u, 8u, 16u, 128u}) ASSERT_NE(nullptr, f.frame->GetPane(code)) << code;
  auto paneRect = [&](CWnd* pane) {
    CRect r;
    pane->GetWindowRect(&r);
    f.frame->ScreenToClient(&r);
    return r;
  };
  const struct {
    UINT command;
    UINT code;
    CWnd* pane;
  } panes[] = {{kToggleButtonBar, 1, f.frame->GetPane(1)},
               {kToggleFileSettings, 2, f.frame->GetPane(2)},
               {kToggleCalcSettings, 4, f.frame->GetPane(4)},
               {kToggleMedia, 8, f.frame->GetPane(8)},
               {kToggleStatus, 16, f.frame->GetPane(16)}};
  for (const auto& p : panes) {
    SCOPED_TRACE(p.code);
    EXPECT_EQ(f.frame->GetPaneRect(p.code), paneRect(p.pane));
    EXPECT_GT(paneRect(p.pane).Width(), 0);
    EXPECT_EQ(1, f.Update(p.command).checked);
    f.Command(p.command);
    EXPECT_FALSE(f.frame->IsPaneShown(p.code));
    EXPECT_EQ(0, f.Update(p.command).checked);
    const CRect hidden = paneRect(p.pane);
    EXPECT_TRUE(hidden.Width() == 0 || hidden.Height() == 0) << hidden;
    // The others moved to the new layout.
    for (const auto& q : panes) EXPECT_EQ(f.frame->GetPaneRect(q.code), paneRect(q.pane)) << q.code;
    f.Command(p.command);
    EXPECT_EQ(f.frame->GetPaneRect(p.code), paneRect(p.pane));
  }
  // The timeline is made but has no room.
  EXPECT_EQ(0, paneRect(f.frame->GetPane(128)).Width());
  // The flags go back into "viswin" when the frame goes.
  f.Command(kToggleMedia);
  f.Destroy();
  EXPECT_EQ(31 & ~8, f.Settings().visiblePanes);
}

TEST(CMainFrame, TheKeyTableRunsCommandsWhileTheAcceleratorsAreOn) {
  Frame f;
  auto press = [&](WPARAM key) {
    MSG message{};
    message.hwnd = f.frame->GetSafeHwnd();
    message.message = WM_SYSKEYDOWN;  // with Alt
    message.wParam = key;
    const BOOL used = f.frame->PreTranslateMessage(&message);
    kittest::DeliverPosted();
    return used;
  };
  EXPECT_TRUE(press('4'));
  EXPECT_FALSE(f.frame->IsPaneShown(CMainFrame::kMedia));
  EXPECT_TRUE(press('1'));
  EXPECT_FALSE(f.frame->IsPaneShown(CMainFrame::kButtonBar));
  // A field of a form that has the focus switches them off: the keys are the field's.
  f.frame->EnableAccelerators(false);
  EXPECT_FALSE(press('4'));
  EXPECT_FALSE(f.frame->IsPaneShown(CMainFrame::kMedia));
  f.frame->EnableAccelerators(true);
  EXPECT_TRUE(press('4'));
  EXPECT_TRUE(f.frame->IsPaneShown(CMainFrame::kMedia));
}

TEST(CMainFrame, DraggingTheSplittersSetsTheColumnWidthAndTheFileSettingsHeight) {
  Frame f;
  const CRect vertical = f.frame->GetPaneRect(CMainFrame::kVerticalSplitter);
  ASSERT_GT(vertical.Width(), 0);
  const CPoint grip(vertical.left + 1, vertical.top + 20);
  f.frame->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grip.x, grip.y));
  EXPECT_EQ(f.frame, CWnd::GetCapture());
  f.frame->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(350, grip.y));
  f.frame->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(350, grip.y));
  EXPECT_EQ(nullptr, CWnd::GetCapture());
  EXPECT_EQ(350, f.frame->GetColumnWidth());
  CRect media;
  f.frame->GetMediaView()->GetWindowRect(&media);
  f.frame->ScreenToClient(&media);
  EXPECT_EQ(350, media.left);
  EXPECT_EQ(346, f.frame->GetPaneRect(CMainFrame::kFileSettings).right);

  const CRect horizontal = f.frame->GetPaneRect(CMainFrame::kHorizontalSplitter);
  ASSERT_GT(horizontal.Height(), 0);
  f.frame->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, horizontal.top + 1));
  f.frame->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 200));
  f.frame->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 200));
  // The file settings pane starts below the button bar.
  EXPECT_EQ(200 - 68, f.frame->GetFileSettingsHeight());
  CRect file;
  f.frame->GetPane(2)->GetWindowRect(&file);
  f.frame->ScreenToClient(&file);
  EXPECT_EQ(CRect(0, 68, 346, 200), file);

  // A move without the button held changes nothing.
  f.frame->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(500, 300));
  EXPECT_EQ(350, f.frame->GetColumnWidth());
}

TEST(CMainFrame, TheCommandsFollowTheProcessingStateAndTheBatchMode) {
  Frame f;
  const std::string clip = f.Clip("rules.avi");
  const struct {
    bool processing;
    bool batch;
    bool source;
    int open, destination, start, stop, languages;
  } cases[] = {
      {false, false, true, 1, 1, 1, 0, 1}, {false, false, false, 1, 1, 0, 0, 1},
      {true, false, true, 0, 0, 0, 1, 0},  {false, true, true, 1, 0, 1, 0, 1},
      {true, true, true, 0, 0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.processing) + std::to_string(c.batch) + std::to_string(c.source));
    f.app->SetProcessing(c.processing);
    f.Settings().batchMode = c.batch;
    f.Job().source = c.source ? clip : "";
    EXPECT_EQ(c.open, f.Update(kOpenSource).enabled);
    EXPECT_EQ(c.destination, f.Update(kSetDestination).enabled);
    EXPECT_EQ(c.start, f.Update(kStart).enabled);
    EXPECT_EQ(c.stop, f.Update(kStop).enabled);
    EXPECT_EQ(c.languages, f.Update(kEnglish).enabled);
    EXPECT_EQ(c.languages, f.Update(kGerman).enabled);
    EXPECT_EQ(1, f.Update(kEnglish).checked);
    EXPECT_EQ(0, f.Update(kGerman).checked);
    // The bar's buttons and the panes follow UpdateControls.
    f.frame->UpdateControls();
    auto state = [&](int command) { return f.frame->GetButtonBar()->FindButton(command)->m_state; };
    EXPECT_EQ(c.open == 1, state(kOpenSource) != CToolBarButtonInfo::kDisabled);
    EXPECT_EQ(c.start == 1, state(kStart) != CToolBarButtonInfo::kDisabled);
    EXPECT_EQ(c.stop == 1, state(kStop) != CToolBarButtonInfo::kDisabled);
    EXPECT_EQ(!c.processing, f.frame->GetMediaView()->IsWindowEnabled() != 0);
    EXPECT_EQ(!c.processing, f.frame->GetPane(2)->IsWindowEnabled() != 0);
    EXPECT_TRUE(f.frame->GetStatusWnd()->IsWindowEnabled());
  }
  f.app->SetProcessing(0);
  // The compressor modes: the favourite one only with a favourite, else set back to "ask".
  f.Settings().compressorMode = 2;
  EXPECT_EQ(1, f.Update(kCompressorSame).checked);
  EXPECT_EQ(0, f.Update(kCompressorAsk).checked);
  f.Command(kCompressorAsk);
  EXPECT_EQ(0, f.Settings().compressorMode);
  f.Settings().compressorMode = 1;
  ASSERT_EQ(nullptr, f.app->GetFavorite());
  EXPECT_EQ(0, f.Update(kCompressorFavorite).enabled);
  EXPECT_EQ(0, f.Settings().compressorMode);
  // The working folder switch needs a folder.
  f.Settings().workDir.clear();
  EXPECT_EQ(0, f.Update(kToggleWorkDir).enabled);
  f.Settings().workDir = f.dir + "/";
  f.Settings().useWorkDir = 0;
  EXPECT_EQ(1, f.Update(kToggleWorkDir).enabled);
  EXPECT_EQ(0, f.Update(kToggleWorkDir).checked);
  f.Command(kToggleWorkDir);
  EXPECT_EQ(1, f.Update(kToggleWorkDir).checked);
}

/// One row of the start command's decisions.
struct StartCase {
  const char* what;
  int outputMode;
  int compressorMode;
  int dialogAnswer;  // the compressor dialog's button (0: no dialog expected)
  int cropMode;
  bool pal;  // a DV-sized source
  int overwrite;
  bool destinationExists;
  int boxAnswer;
  bool starts;
  std::vector<std::string> texts;
};

const char* const kReplace = "The File start_vantal.avi already exists.\nDo you want to replace it?";

TEST(CMainFrame, StartDecidesByOutputModeCompressorModeCropAndOverwrite) {
  const StartCase cases[] = {
      {"AVI with a chosen compressor mode", 0, 2, 0, 0, false, 1, false, IDOK, true, {}},
      {"AVI asking, dialog confirmed", 0, 0, IDOK, 0, false, 1, false, IDOK, true, {}},
      {"AVI asking, dialog cancelled", 0, 0, IDCANCEL, 0, false, 1, false, IDOK, false, {}},
      {"DV cropping warns and starts", 1, 2, 0, 1, true, 1, false, IDOK, true, {kCropWithDv}},
      {"DV without cropping", 1, 2, 0, 0, true, 1, false, IDOK, true, {}},
      {"another output mode starts nothing", 2, 2, 0, 0, false, 1, false, IDOK, false, {}},
      {"existing destination replaced", 0, 2, 0, 0, false, 0, true, IDOK, true, {kReplace}},
      {"existing destination kept", 0, 2, 0, 0, false, 0, true, IDCANCEL, false, {kReplace}},
      {"existing destination, overwrite on", 0, 2, 0, 0, false, 1, true, IDOK, true, {}},
      {"no destination yet, overwrite off", 0, 2, 0, 0, false, 0, false, IDCANCEL, true, {}},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f;
    const std::string source = c.pal ? f.Clip("start.avi", 720, 576, 6) : f.Clip("start.avi");
    f.frame->SetSourceVideo(source);
    const std::string destination = f.Job().destination;
    ASSERT_EQ(f.dir + "/start_vantal.avi", destination);
    if (c.destinationExists) {
      FILE* file = std::fopen(destination.c_str(), "w");
      ASSERT_NE(nullptr, file);
      std::fputs("an older result", file);
      std::fclose(file);
    }
    f.Settings().outputMode = c.outputMode;
    f.Settings().SetCompressorMode(c.compressorMode);
    f.Settings().overwrite = c.overwrite;
    f.Job().cropMode = c.cropMode;
    f.boxAnswer = c.boxAnswer;
    bool dialogShown = false;
    if (c.dialogAnswer != 0) {
      QTimer::singleShot(0, [&] {
        CCompressorDlg* dialog = RunningCompressorDialog();
        dialogShown = dialog != nullptr;
        if (dialog) dialog->SendMessage(WM_COMMAND, MAKEWPARAM(c.dialogAnswer, BN_CLICKED), 0);
      });
    }
    f.Command(kStart);
    EXPECT_EQ(c.dialogAnswer != 0, dialogShown);
    EXPECT_EQ(c.starts, f.app->IsProcessing() != 0);
    std::vector<std::string> expected;
    for (const std::string& t : c.texts) {
      std::string text = t;
      for (size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, "\n");
      expected.push_back(text);
    }
    EXPECT_EQ(expected, f.BoxTexts());
    {
      std::lock_guard<std::mutex> hold(f.lock);
      for (const Box& b : f.boxes) {
        if (b.text.rfind("The File", 0) != 0) continue;
        EXPECT_EQ(static_cast<UINT>(MB_ICONQUESTION | MB_OKCANCEL), b.type);
        EXPECT_EQ("Vantaglide", b.caption);
      }
    }
    ASSERT_TRUE(f.WaitUntilIdle());
    kittest::DeliverPosted();
    if (c.starts) {
      EXPECT_GT(PlayableDuration(destination), 0) << "the run wrote a playable file";
      EXPECT_EQ(100, f.StatusPosition());
    } else {
      // Nothing started: the older file is as it was and the status pane shows nothing.
      EXPECT_EQ(c.destinationExists, Exists(destination));
      EXPECT_EQ(0, f.StatusPosition());
    }
  }
}

TEST(CMainFrame, StartRefusesADestinationThatIsTheSourceItselfBeforeDeletingAnything) {
  const struct {
    const char* what;
    int link;  // 0 the same path, 1 a symbolic link, 2 a hard link
  } cases[] = {{"the same path", 0}, {"a symbolic link", 1}, {"a hard link", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f;
    const std::string source = f.Clip("same.avi");
    f.frame->SetSourceVideo(source);
    std::string destination = source;
    if (c.link == 1) {
      destination = f.dir + "/link.avi";
      ASSERT_EQ(0, symlink(source.c_str(), destination.c_str()));
    } else if (c.link == 2) {
      destination = f.dir + "/hard.avi";
      ASSERT_EQ(0, link(source.c_str(), destination.c_str()));
    }
    f.frame->SetDestinationVideo(destination);
    f.Settings().overwrite = 0;
    const LONGLONG before = PlayableDuration(source);
    ASSERT_GT(before, 0);
    f.Command(kStart);
    EXPECT_EQ(0, f.app->IsProcessing());
    EXPECT_EQ(std::vector<std::string>{kSameFile}, f.BoxTexts()) << "no replace question first";
    EXPECT_EQ(before, PlayableDuration(source));
    EXPECT_EQ(0, f.StatusPosition());
  }
}

TEST(CMainFrame, TheDoneMessageFillsTheStatusPaneAndABatchStartsTheNextFileRightAfter) {
  const struct {
    bool batch;
    WPARAM outcome;
    int position;
    bool complete;
    const char* title;  // how the title begins
    const char* caption;  // how the status pane's caption begins
  } cases[] = {{false, 0, 100, true, "Vantaglide", "100.00% Completed of "},
               {false, 1, 0, false, "Failed: ", "Failed: "},
               {true, 0, 0, false, "Vantaglide", "100.00% Completed of "},
               {true, 1, 0, false, "Failed: ", "Failed: "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.batch) + " " + std::to_string(c.outcome));
    Frame f;
    f.Settings().batchMode = c.batch;
    f.app->SetProcessing(1);
    f.frame->SetWindowText("running");
    EXPECT_EQ(1, f.frame->SendMessage(WM_PROCESS_DONE, c.outcome, 0));
    kittest::DeliverPosted();
    EXPECT_EQ(0, f.app->IsProcessing());
    EXPECT_EQ(c.position, f.StatusPosition());
    EXPECT_EQ(c.complete, f.frame->GetStatusWnd()->GetProgressBar().IsComplete());
    EXPECT_EQ(0u, f.frame->GetWindowText().rfind(c.title, 0)) << f.frame->GetWindowText();
    // A batch whose list ran out shows its last run's outcome, as a single run does.
    EXPECT_EQ(0u, f.frame->GetStatusWnd()->GetOutcome().rfind(c.caption, 0))
        << f.frame->GetStatusWnd()->GetOutcome();
    // A batch whose list ran out begins at its head the next time (so does a new frame).
    EXPECT_TRUE(f.frame->GetBatchRestart());
  }
}

/// Passes a run's progress on to the frame at once and holds its end back until released, so
/// that the test sees the progress the frame showed last.
class HoldingObserver : public CProcessObserver {
public:
  /// Takes the application's messages until it goes, when the run has ended.
  explicit HoldingObserver(CImgStabApp& app) : m_app(app), m_next(app.GetSettings().notifyWindow) {
    app.GetSettings().notifyWindow = this;
  }
  ~HoldingObserver() override {
    m_app.JoinProcessing();
    m_app.GetSettings().notifyWindow = m_next;
  }
  void PostMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    std::lock_guard<std::mutex> hold(m_lock);
    if (message == WM_PROCESS_DONE) {
      m_done = true;
      m_outcome = wparam;
      m_frames = lparam;
      return;
    }
    m_progress.push_back(wparam);
    m_next->PostMessage(message, wparam, lparam);
  }
  bool Done() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_done;
  }
  std::vector<WPARAM> Progress() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_progress;
  }
  WPARAM Outcome() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_outcome;
  }
  void Release() { m_next->PostMessage(WM_PROCESS_DONE, m_outcome, m_frames); }

private:
  CImgStabApp& m_app;
  CProcessObserver* m_next;
  std::mutex m_lock;
  bool m_done = false;
  WPARAM m_outcome = 0;
  LPARAM m_frames = 0;
  std::vector<WPARAM> m_progress;
};

TEST(CMainFrame, ARunFromTheFrameShowsItsProgressAndWritesAPlayableFile) {
  Frame f;
  const std::string source = f.Clip("run.avi", 160, 120, 48);
  f.frame->SetSourceVideo(source);
  EXPECT_EQ(source, f.Job().source);
  EXPECT_EQ(f.dir + "/run_vantal.avi", f.Job().destination);
  EXPECT_EQ(160, f.Settings().sourceFormat.biWidth);
  ASSERT_NE(nullptr, f.Settings().notifyWindow) << "the frame receives the run's messages";
  HoldingObserver holding(*f.app);
  f.Command(kStart);
  ASSERT_EQ(1, f.app->IsProcessing());
  EXPECT_EQ(0, f.Update(kStart).enabled);
  EXPECT_EQ(1, f.Update(kStop).enabled);
  ASSERT_TRUE(kittest::DeliverUntil([&] { return holding.Done(); }, 180.0));
  kittest::DeliverPosted();
  const std::vector<WPARAM> progress = holding.Progress();
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(0u, holding.Outcome());
  // The last progress is in the title and the status pane.
  EXPECT_EQ(CMainFrame::ProgressTitle("%.2f%% Completed of ", progress.back(), source, "Vantaglide"),
            f.frame->GetWindowText());
  EXPECT_EQ(CStatusWnd::ProgressPosition(progress.back()), f.StatusPosition());
  EXPECT_EQ(1, f.app->IsProcessing());
  holding.Release();
  ASSERT_TRUE(f.WaitUntilIdle());
  kittest::DeliverPosted();
  EXPECT_EQ("Vantaglide", f.frame->GetWindowText());
  EXPECT_EQ(100, f.StatusPosition());
  EXPECT_TRUE(f.frame->GetStatusWnd()->GetProgressBar().IsComplete());
  EXPECT_EQ("100.00% Completed of run.avi", f.frame->GetStatusWnd()->GetOutcome());
  EXPECT_GT(PlayableDuration(f.Job().destination), 0);
  EXPECT_EQ(1, f.Update(kStart).enabled);
  EXPECT_TRUE(f.BoxTexts().empty());
}

/// Passes a run's messages on to the frame, notes the source of each run that ends (read on
/// the run's thread as it posts its end, when the job is still that run's), and can hold the
/// run at its first progress before the end until the test lets it go.
class GateObserver : public CProcessObserver {
public:
  /// Takes the application's messages until it goes, when the run has been let go and ended.
  GateObserver(CImgStabApp& app, bool holdFirst)
      : m_app(app), m_next(app.GetSettings().notifyWindow), m_job(app.GetJob()), m_hold(holdFirst) {
    app.GetSettings().notifyWindow = this;
  }
  ~GateObserver() override {
    Open();
    m_app.JoinProcessing();
    m_app.GetSettings().notifyWindow = m_next;
  }
  void PostMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    std::unique_lock<std::mutex> hold(m_lock);
    if (message == WM_PROCESS_DONE) m_ended.push_back(m_job.source);
    // Held at a progress before the end, while the graph still runs.
    if (message == WM_PROCESS_PROGRESS && m_hold && wparam < 10000) {
      m_hold = false;
      m_waiting = true;
      m_open.wait(hold, [&] { return !m_waiting; });
    }
    m_next->PostMessage(message, wparam, lparam);
  }
  bool Waiting() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_waiting;
  }
  void Open() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_waiting = false;
    m_open.notify_all();
  }
  std::vector<std::string> Ended() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_ended;
  }

private:
  CImgStabApp& m_app;
  CProcessObserver* m_next;
  const CStabilizationJob& m_job;
  bool m_hold;
  bool m_waiting = false;
  std::mutex m_lock;
  std::condition_variable m_open;
  std::vector<std::string> m_ended;
};

/// A long clip of that name chosen and started, the run held by gate at its first progress;
/// false when the run never got there.
bool StartAHeldRun(Frame& f, GateObserver& gate, const std::string& name) {
  f.frame->SetSourceVideo(f.Clip(name, 320, 240, 300));
  f.Command(kStart);
  return kittest::DeliverUntil([&] { return gate.Waiting(); }, 120.0);
}

TEST(CMainFrame, ProgressGoesToTheTitleAndTheStatusPane) {
  Frame f;
  GateObserver gate(*f.app, true);
  ASSERT_TRUE(StartAHeldRun(f, gate, "clip.avi"));
  EXPECT_EQ(1, f.frame->SendMessage(WM_PROCESS_PROGRESS, 2550, 7));
  kittest::DeliverPosted();
  EXPECT_EQ("25.50% Completed of clip.avi - Vantaglide", f.frame->GetWindowText());
  EXPECT_EQ(25, f.StatusPosition());
  f.Command(kStop);
  gate.Open();
  ASSERT_TRUE(f.WaitUntilIdle());
}

TEST(CMainFrame, AStopInTheMiddleWritesNothingKeepsAnOlderDestinationAndSaysSo) {
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "an older destination" : "no destination yet");
    Frame f;
    HoldFramesUntilTheStop();
    const std::string source = f.Clip("long.avi", 320, 240, 300);
    f.frame->SetSourceVideo(source);
    const std::string destination = f.Job().destination;
    if (older) WriteText(destination, "an older result");
    // With overwrite on nothing asks before the run starts.
    f.Settings().overwrite = 1;
    GateObserver gate(*f.app, true);
    f.Command(kStart);
    ASSERT_EQ(1, f.app->IsProcessing());
    // The run is held at its first progress while the user stops it.
    EXPECT_TRUE(kittest::DeliverUntil([&] { return gate.Waiting(); }, 120.0));
    EXPECT_EQ(older, Exists(destination)) << "the start deleted nothing";
    f.Command(kStop);
    gate.Open();
    ASSERT_TRUE(f.WaitUntilIdle());
    kittest::DeliverPosted();
    EXPECT_EQ(older, Exists(destination));
    if (older) {
      EXPECT_EQ("an older result", ReadText(destination));
    }
    EXPECT_FALSE(HasTemporary(f.dir));
    // A stop is no completion: an empty bar in its usual colours, and both say so.
    EXPECT_EQ(0, f.StatusPosition());
    EXPECT_FALSE(f.frame->GetStatusWnd()->GetProgressBar().IsComplete());
    EXPECT_EQ("Stopped: long.avi", f.frame->GetStatusWnd()->GetOutcome());
    EXPECT_EQ("Stopped: long.avi - Vantaglide", f.frame->GetWindowText());
    EXPECT_TRUE(f.BoxTexts().empty());
    EXPECT_EQ(1, f.Update(kStart).enabled);
    // The next start clears the outcome.
    f.Settings().overwrite = 1;
    GateObserver next(*f.app, true);
    f.Command(kStart);
    EXPECT_EQ("", f.frame->GetStatusWnd()->GetOutcome());
    ASSERT_TRUE(kittest::DeliverUntil([&] { return next.Waiting(); }, 120.0));
    f.Command(kStop);
    next.Open();
    ASSERT_TRUE(f.WaitUntilIdle());
  }
}

/// A key as the window system hands it to the program: to the top-level window of widget,
/// which gives it to the widget that has the focus there, or keeps it when none has.
void KeyToWindow(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWindow* window = widget->window()->windowHandle();
  ASSERT_NE(nullptr, window);
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(window, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(window, &release);
  kittest::DeliverPosted();
}

void KeyToMainWindow(Frame& f, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  KeyToWindow(f.frame->Widget(), key, modifiers);
}

/// A left click at a client point of a pane, as the window system gives it.
void ClickPane(CWnd& pane, CPoint at) {
  QWidget* widget = pane.Widget();
  const QPointF local(at.x, at.y);
  QMouseEvent press(QEvent::MouseButtonPress, local, widget->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, widget->mapToGlobal(local), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
  kittest::DeliverPosted();
}

/// A point of the media pane's content where no control, player or display box lies.
CPoint EmptyPartOfTheMediaPane(CMediaViewWnd& pane) {
  const CRect content = pane.GetContentRect();
  const CPoint point(content.left + 2, content.top + 2);
  EXPECT_FALSE(pane.GetDisplayRect(0).PtInRect(point));
  EXPECT_FALSE(pane.GetDisplayRect(1).PtInRect(point));
  return point;
}

TEST(CMainFrame, EveryKeyWhoseCommandARunLeavesEnabledReachesTheFrameWhicheverPaneHadTheFocus) {
  const struct {
    const char* what;
    bool ask;  // the compressor dialog comes and is answered
    std::function<void(Frame&)> before;
    std::function<void(Frame&, CCompressorDlg&)> answer;
    bool byMenu = false;  // Edit > Start, else Ctrl+T
  } cases[] = {
      {"Ctrl+T after a click on an empty part of the media pane", false,
       [](Frame& f) { ClickPane(*f.frame->GetMediaView(), EmptyPartOfTheMediaPane(*f.frame->GetMediaView())); },
       nullptr},
      {"Ctrl+T after a click on an empty part of the stabilization settings pane", false,
       [](Frame& f) {
         CWnd* pane = f.frame->GetPane(CMainFrame::kCalcSettings);
         CRect client;
         pane->GetClientRect(&client);
         ClickPane(*pane, CPoint(client.right - 3, client.bottom - 3));
       },
       nullptr},
      {"Ctrl+T after a click on an empty part of the button bar", false,
       [](Frame& f) {
         CRect client;
         f.frame->GetButtonBar()->GetClientRect(&client);
         ClickPane(*f.frame->GetButtonBar(), CPoint(client.right / 2 + 20, 3));
       },
       nullptr},
      {"Ctrl+T after a click on an empty part of the media pane, the compressor dialog answered with Enter", true,
       [](Frame& f) { ClickPane(*f.frame->GetMediaView(), EmptyPartOfTheMediaPane(*f.frame->GetMediaView())); },
       [](Frame&, CCompressorDlg& dialog) { KeyToWindow(dialog.Widget(), Qt::Key_Return); }},
      {"Ctrl+T, the compressor dialog answered with a click on OK", true, nullptr,
       [](Frame&, CCompressorDlg& dialog) { mainwnd::ClickMiddle(*dialog.GetDlgItem(IDOK)); }},
      // The field's keys are its own while it has the focus; the run takes the focus from it.
      {"Edit > Start while the source field has the focus", false,
       [](Frame& f) {
         // A click on the field gives it the focus (a click made here is no window system's).
         CWnd* field = f.frame->GetSettingsView()->GetForm()->GetDlgItem(CSettingsFormView::kSourceEdit);
         mainwnd::ClickMiddle(*field);
         field->SetFocus();
         kittest::DeliverPosted();
         EXPECT_FALSE(f.frame->AreAcceleratorsEnabled());
       },
       nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f;
    HoldFramesUntilTheStop();
    StandInPrograms programs(f.dir + "/bin", -1);  // F1's guide opens nowhere: its box says so
    const std::string source = f.Clip("long.avi", 320, 240, 300);
    f.frame->SetSourceVideo(source);
    const std::string destination = f.Job().destination;
    WriteText(destination, "an older result");
    f.Settings().overwrite = 1;
    f.Settings().SetCompressorMode(c.ask ? 0 : 2);
    // The user gives the window the focus.
    QWidget* window = f.frame->Widget()->window();
    window->activateWindow();
    ASSERT_TRUE(kittest::DeliverUntil([&] { return QApplication::activeWindow() == window; }, 60.0));
    if (c.before) c.before(f);
    GateObserver gate(*f.app, true);
    bool asked = false;
    QTimer answer;
    if (c.ask) {
      answer.setSingleShot(true);
      QObject::connect(&answer, &QTimer::timeout, [&] {
        CCompressorDlg* dialog = RunningCompressorDialog();
        asked = dialog != nullptr;
        if (dialog) c.answer(f, *dialog);
      });
      answer.start(0);
    }
    if (c.byMenu)
      f.Command(kStart);
    else
      KeyToMainWindow(f, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(c.ask, asked);
    ASSERT_EQ(1, f.app->IsProcessing());
    ASSERT_TRUE(kittest::DeliverUntil([&] { return gate.Waiting(); }, 120.0));
    // Alt+5 hides and shows the status pane.
    KeyToMainWindow(f, Qt::Key_5, Qt::AltModifier);
    EXPECT_FALSE(f.frame->IsPaneShown(CMainFrame::kStatus));
    KeyToMainWindow(f, Qt::Key_5, Qt::AltModifier);
    EXPECT_TRUE(f.frame->IsPaneShown(CMainFrame::kStatus));
    // F1 asks for the guide, Ctrl+Alt+D shows the job's settings.
    size_t before = f.BoxTexts().size();
    KeyToMainWindow(f, Qt::Key_F1);
    EXPECT_TRUE(kittest::DeliverUntil([&] { return f.BoxTexts().size() > before; }, 60.0));
    if (f.BoxTexts().size() > before) {
      EXPECT_EQ(0u, f.BoxTexts()[before].rfind("The help guide ", 0));
    }
    before = f.BoxTexts().size();
    KeyToMainWindow(f, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(before + 1, f.BoxTexts().size());
    if (f.BoxTexts().size() > before) {
      EXPECT_EQ(0u, f.BoxTexts()[before].rfind("Input File:             " + source + "\n", 0));
    }
    // Ctrl+P stops the run, which writes nothing and keeps the older file.
    KeyToMainWindow(f, Qt::Key_P, Qt::ControlModifier);
    gate.Open();
    ASSERT_TRUE(f.WaitUntilIdle());
    kittest::DeliverPosted();
    EXPECT_EQ("Stopped: long.avi", f.frame->GetStatusWnd()->GetOutcome());
    EXPECT_EQ("an older result", ReadText(destination));
    EXPECT_FALSE(HasTemporary(f.dir));
  }
}

TEST(CMainFrame, AFailedRunKeepsWhatStoodAtTheDestinationAndSaysSo) {
  const struct {
    const char* what;
    bool brokenSource;  // bytes no decoder reads, else a good clip
    bool folder;        // the destination is an empty folder, else an older file
  } cases[] = {{"a source that cannot be read, an older destination file", true, false},
               {"a destination that is a folder", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f;
    f.frame->SetSourceVideo(c.brokenSource ? BrokenClip(f) : f.Clip("good.avi"));
    const std::string destination = f.dir + "/result.avi";
    if (c.folder)
      ASSERT_TRUE(std::filesystem::create_directory(destination));
    else
      WriteText(destination, "an older result");
    f.frame->SetDestinationVideo(destination);
    f.Settings().overwrite = 1;
    {
      // What choosing the source said is not the run's.
      std::lock_guard<std::mutex> hold(f.lock);
      f.boxes.clear();
    }
    f.Command(kStart);
    ASSERT_EQ(1, f.app->IsProcessing());
    ASSERT_TRUE(f.WaitUntilIdle());
    kittest::DeliverPosted();
    if (c.folder)
      EXPECT_TRUE(std::filesystem::is_directory(destination));
    else
      EXPECT_EQ("an older result", ReadText(destination));
    EXPECT_FALSE(HasTemporary(f.dir));
    // The failure's message was shown, then the status pane and the title say so.
    const std::vector<std::string> texts = f.BoxTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(std::string::npos, texts[0].find("(Error ")) << texts[0];
    EXPECT_EQ(0, f.StatusPosition());
    EXPECT_FALSE(f.frame->GetStatusWnd()->GetProgressBar().IsComplete());
    const std::string name = c.brokenSource ? "broken.avi" : "good.avi";
    EXPECT_EQ("Failed: " + name, f.frame->GetStatusWnd()->GetOutcome());
    EXPECT_EQ("Failed: " + name + " - Vantaglide", f.frame->GetWindowText());
  }
}

TEST(CMainFrame, AFailureThatTheOutputSettingsCanMendPointsToTheOptionsNotToTheCommandLine) {
  // The window keeps its settings and writes them at exit: a command that changes the store
  // meanwhile, or an option of the command line, would not reach its next Start.
  const struct {
    const char* what;
    DWORD outputMode;
    int compressorMode;
    cliptest::ClipSpec clip;
    std::vector<std::string> advice;
  } cases[] = {
      {"DV output of a source of another size", 1, 2,
       [] {
         cliptest::ClipSpec park;  // the size of the park clip
         park.width = 480;
         park.height = 360;
         park.frames = 6;
         return park;
       }(),
       {"DV takes only the frame sizes 720x576", "the source is 480x360",
        "To write it through a compressor instead, open Settings \u25B8 Options, choose AVI Mode on the "
        "Options page and the compressor on the AVI Mode Options page, and press OK; OK empties the source "
        "and the destination, so choose the source again before Start.\nCompressor problem. Please select "
        "another compressor."}},
      {"the source's compressor for a codec no compressor writes", 0, 2,
       [] {
         cliptest::ClipSpec mpeg2;
         mpeg2.format = "matroska";
         mpeg2.video = AV_CODEC_ID_MPEG2VIDEO;
         mpeg2.frames = 6;
         return mpeg2;
       }(),
       {"\"<Same as Input>\" keeps the source's codec, MPEG-2 video",
        "open Settings \u25B8 Options and on the AVI Mode Options page choose a compressor (one of ",
        "\"MPEG-4 Part 2\"",
        ") with \"Always Use Favorite Compressor Settings\", or \"Always Ask for Compressor Settings\" to "
        "choose it at each Start, and press OK; OK empties the source and the destination"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f;
    f.Settings().outputMode = static_cast<int>(c.outputMode);
    f.Settings().SetCompressorMode(c.compressorMode);
    const std::string source = f.dir + "/park" + (c.clip.format == "avi" ? ".avi" : ".mkv");
    ASSERT_TRUE(cliptest::MakeClip(source, c.clip));
    // File > Open Source Video, then Start, each through the window's message loop.
    vtui::SetFileDialogHook([&](bool, std::vector<std::string>* chosen) {
      *chosen = {source};
      return true;
    });
    f.frame->PostMessage(WM_COMMAND, kOpenSource, 0);
    kittest::DeliverPosted();
    ASSERT_EQ(source, f.Job().source);
    {
      std::lock_guard<std::mutex> hold(f.lock);
      f.boxes.clear();
    }
    // The run may fail before the posted messages are all delivered: its end is waited for.
    f.frame->PostMessage(WM_COMMAND, kStart, 0);
    ASSERT_TRUE(kittest::DeliverUntil([&] { return !f.BoxTexts().empty() && f.app->IsProcessing() == 0; }, 180.0));
    const std::string text = f.BoxTexts()[0];
    size_t at = 0;
    for (const std::string& part : c.advice) {
      at = text.find(part, at);
      ASSERT_NE(std::string::npos, at) << part << "\n" << text;
    }
    for (const char* commandLine : {"reg add", " add \"HKCU", "REG_DWORD", "-compr", "vantaglide -?"})
      EXPECT_EQ(std::string::npos, text.find(commandLine)) << commandLine << "\n" << text;
    // The failure's own message and code follow the advice, as they do on the command line.
    EXPECT_NE(std::string::npos, text.find("\n(Error e10", at)) << text;
    EXPECT_EQ("Failed: " + source.substr(source.rfind('/') + 1), f.frame->GetStatusWnd()->GetOutcome());
  }
}

TEST(CMainFrame, ABatchRunsTheChosenFilesLastChosenFirstAndEndsWithTheListEmptied) {
  Frame f;
  const std::string a = f.Clip("a.avi");
  const std::string b = f.Clip("b.avi");
  const std::string c = f.Clip("c.avi");
  f.Settings().SetBatchMode(1);
  vtui::SetFileDialogHook([&](bool open, std::vector<std::string>* chosen) {
    EXPECT_TRUE(open);
    *chosen = {a, b, c};
    return true;
  });
  f.Command(kOpenSource);
  EXPECT_EQ((std::vector<std::string>{c, b, a}), f.Settings().batchList);
  EXPECT_EQ(c, f.Job().source);
  GateObserver gate(*f.app, false);
  f.Command(kStart);
  ASSERT_TRUE(
      kittest::DeliverUntil([&] { return f.Settings().batchList.empty() && !f.app->IsProcessing(); }, 300.0));
  kittest::DeliverPosted();
  EXPECT_EQ((std::vector<std::string>{c, b, a}), gate.Ended());
  for (const char* clip : {"a", "b", "c"})
    EXPECT_GT(PlayableDuration(f.dir + "/" + clip + "_vantal.avi"), 0) << clip;
  EXPECT_TRUE(f.Settings().batchList.empty());
  EXPECT_TRUE(f.Job().source.empty());
  EXPECT_TRUE(f.Job().destination.empty());
  EXPECT_TRUE(f.frame->GetBatchRestart());
  EXPECT_TRUE(f.BoxTexts().empty());
  // The batch's end says how its last run ended, as a single run's end does; the start that
  // found the list run out has emptied the bar.
  EXPECT_EQ("100.00% Completed of a.avi", f.frame->GetStatusWnd()->GetOutcome());
  EXPECT_EQ("Vantaglide", f.frame->GetWindowText());
  EXPECT_EQ(0, f.StatusPosition());
}

TEST(CMainFrame, ABatchStopsAtAFileOfAnotherSizeWithSourceAndDestinationEmptied) {
  Frame f;
  const std::string small = f.Clip("small.avi");
  const std::string large = f.Clip("large.avi", 176, 144);
  f.Settings().SetBatchMode(1);
  vtui::SetFileDialogHook([&](bool, std::vector<std::string>* chosen) {
    *chosen = {large, small};
    return true;
  });
  f.Command(kOpenSource);
  f.Command(kStart);
  ASSERT_TRUE(kittest::DeliverUntil([&] { return !f.BoxTexts().empty(); }, 180.0));
  ASSERT_TRUE(f.WaitUntilIdle());
  EXPECT_EQ(std::vector<std::string>{kSizesDiffer}, f.BoxTexts());
  EXPECT_GT(PlayableDuration(f.dir + "/small_vantal.avi"), 0);
  EXPECT_FALSE(Exists(f.dir + "/large_vantal.avi"));
  EXPECT_TRUE(f.Job().source.empty());
  EXPECT_TRUE(f.Job().destination.empty());
  EXPECT_TRUE(f.Settings().batchList.empty());
  EXPECT_TRUE(f.frame->GetBatchRestart());
  kittest::DeliverPosted();
  EXPECT_EQ(0, f.StatusPosition());
}

TEST(CMainFrame, StopEndsTheWholeBatch) {
  Frame f;
  HoldFramesUntilTheStop();
  const std::string a = f.Clip("a.avi", 320, 240);
  const std::string b = f.Clip("b.avi", 320, 240);
  const std::string c = f.Clip("c.avi", 320, 240, 300);
  f.Settings().SetBatchMode(1);
  vtui::SetFileDialogHook([&](bool, std::vector<std::string>* chosen) {
    *chosen = {a, b, c};
    return true;
  });
  f.Command(kOpenSource);
  GateObserver gate(*f.app, true);
  f.Command(kStart);
  ASSERT_TRUE(kittest::DeliverUntil([&] { return gate.Waiting(); }, 120.0));
  f.Command(kStop);
  gate.Open();
  ASSERT_TRUE(f.WaitUntilIdle());
  kittest::DeliverPosted();
  // The batch's first file was stopped, and nothing ran after it.
  EXPECT_EQ(std::vector<std::string>{c}, gate.Ended());
  EXPECT_FALSE(Exists(f.dir + "/b_vantal.avi"));
  EXPECT_FALSE(Exists(f.dir + "/a_vantal.avi"));
  EXPECT_TRUE(f.Settings().batchList.empty());
  EXPECT_TRUE(f.frame->GetBatchRestart());
  EXPECT_EQ("Stopped: c.avi", f.frame->GetStatusWnd()->GetOutcome());
  EXPECT_EQ("Stopped: c.avi - Vantaglide", f.frame->GetWindowText());
  EXPECT_EQ(0, f.StatusPosition());
}

TEST(CMainFrame, ABatchChosenAfterASingleRunStartsAtTheHeadOfTheChosenFiles) {
  // A single run before batch mode, and what the batch's Start then runs.
  const struct {
    const char* what;
    bool destinationExists;  // the single run's replace question is answered with Cancel
  } cases[] = {{"the single run completed", false}, {"the single run cancelled at the replace question", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f;
    const std::string single = f.Clip("single.avi");
    const std::string a = f.Clip("a.avi");
    const std::string b = f.Clip("b.avi");
    vtui::SetFileDialogHook([&](bool, std::vector<std::string>* chosen) {
      *chosen = {single};
      return true;
    });
    f.Command(kOpenSource);
    ASSERT_EQ(single, f.Job().source);
    if (c.destinationExists) {
      WriteText(f.Job().destination, "an older result");
      f.Settings().overwrite = 0;
      f.boxAnswer = IDCANCEL;
    }
    f.Command(kStart);
    ASSERT_TRUE(f.WaitUntilIdle());
    kittest::DeliverPosted();
    EXPECT_EQ(!c.destinationExists, PlayableDuration(f.dir + "/single_vantal.avi") > 0);

    f.Settings().SetBatchMode(1);
    f.boxAnswer = IDOK;
    {
      std::lock_guard<std::mutex> hold(f.lock);
      f.boxes.clear();
    }
    vtui::SetFileDialogHook([&](bool, std::vector<std::string>* chosen) {
      *chosen = {a, b};
      return true;
    });
    f.Command(kOpenSource);
    GateObserver gate(*f.app, false);
    f.Command(kStart);
    ASSERT_TRUE(
        kittest::DeliverUntil([&] { return f.Settings().batchList.empty() && !f.app->IsProcessing(); }, 300.0));
    kittest::DeliverPosted();
    EXPECT_EQ((std::vector<std::string>{b, a}), gate.Ended());
    for (const char* clip : {"a", "b"})
      EXPECT_GT(PlayableDuration(f.dir + "/" + clip + "_vantal.avi"), 0) << clip;
    EXPECT_TRUE(f.BoxTexts().empty());
    EXPECT_EQ("100.00% Completed of a.avi", f.frame->GetStatusWnd()->GetOutcome());
  }
}

TEST(CMainFrame, OpeningASourceFillsTheJobAndASingleOpenKeepsNoList) {
  Frame f;
  const std::string clip = f.Clip("open.avi");
  vtui::SetFileDialogHook([&](bool open, std::vector<std::string>* chosen) {
    EXPECT_TRUE(open);
    *chosen = {clip};
    return true;
  });
  f.Job().targetWidth = 50;
  f.Command(kOpenSource);
  EXPECT_EQ(clip, f.Job().source);
  EXPECT_EQ(f.dir + "/open_vantal.avi", f.Job().destination);
  EXPECT_EQ(160, f.Job().inputWidth);
  // The target window starts again from the "Normal" correction of the new source's size.
  CStabilizationJob normal;
  normal.inputWidth = 160;
  normal.inputHeight = 120;
  normal.ApplyNormalPreset();
  EXPECT_EQ(normal.targetWidth, f.Job().targetWidth);
  EXPECT_EQ(normal.targetLeft, f.Job().targetLeft);
  EXPECT_TRUE(f.Settings().batchList.empty());
  // The destination dialog names another file.
  vtui::SetFileDialogHook([&](bool open, std::vector<std::string>* chosen) {
    EXPECT_FALSE(open);
    *chosen = {f.dir + "/elsewhere.avi"};
    return true;
  });
  f.Command(kSetDestination);
  EXPECT_EQ(f.dir + "/elsewhere.avi", f.Job().destination);
  // A cancelled dialog changes nothing.
  vtui::SetFileDialogHook([](bool, std::vector<std::string>*) { return false; });
  f.Command(kOpenSource);
  EXPECT_EQ(clip, f.Job().source);
}

/// Whether a file of that name shows under the file type.
bool Shows(const vtui::FileFilter& type, const std::string& name) {
  for (const std::string& pattern : type.patterns)
    if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return true;
  return false;
}

TEST(CMainFrame, TheOpenDialogsShowEveryVideoTheProgramReadsFirstAndKeepTheAviType) {
  Frame f;
  const struct {
    const char* what;
    int batchMode;
    UINT command;
  } dialogs[] = {{"open source", 0, kOpenSource}, {"open a batch", 1, kOpenSource}, {"preview a video", 0, 347}};
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.what);
    f.Settings().SetBatchMode(d.batchMode);
    std::vector<vtui::FileFilter> offered;
    vtui::SetFileDialogHook([&](bool open, std::vector<std::string>*) {
      EXPECT_TRUE(open);
      offered = vtui::FileDialogFilters();
      return false;
    });
    f.Command(d.command);
    ASSERT_FALSE(offered.empty());
    for (const char* name : {"trip.avi", "trip.mp4", "trip.mov", "trip.mkv", "trip.mpg", "trip.dv"})
      EXPECT_TRUE(Shows(offered[0], name)) << name << " under " << offered[0].description;
    EXPECT_FALSE(Shows(offered[0], "notes.txt"));
    bool avi = false;
    for (const vtui::FileFilter& type : offered)
      avi = avi || (type.description == "AVI Files (*.avi)" && type.patterns == std::vector<std::string>{"*.avi"});
    EXPECT_TRUE(avi);
  }
  EXPECT_TRUE(f.BoxTexts().empty());
}

TEST(CMainFrame, ABatchOpenWhoseDialogCannotBeShownSaysWhyAndACancelSaysNothing) {
  if (QGuiApplication::platformName() != "offscreen") GTEST_SKIP() << "a display shows the real dialog";
  Frame f;
  f.Settings().SetBatchMode(1);
  vtui::SetFileDialogHook([](bool, std::vector<std::string>*) { return false; });
  f.Command(kOpenSource);
  EXPECT_TRUE(f.BoxTexts().empty());
  // Without the hook the dialog needs a display, which the offscreen platform has not.
  vtui::SetFileDialogHook(nullptr);
  f.Command(kOpenSource);
  EXPECT_EQ(std::vector<std::string>{"Common dialog error! (ffff)"}, f.BoxTexts());
  EXPECT_TRUE(f.Settings().batchList.empty());
}

TEST(CMainFrame, ASourceThatIsNoVideoIsNamedWhenChosenInItsPreviewAndFirstWhenItsRunFails) {
  Frame f;
  const std::string notes = f.dir + "/notes.avi";
  std::ofstream(notes) << "a shopping list, not a video\n";
  const std::string cause = "the source " + notes + " is not a video file FFmpeg reads";
  vtui::SetFileDialogHook([&](bool, std::vector<std::string>* chosen) {
    *chosen = {notes};
    return true;
  });
  f.Command(kOpenSource);
  // Said when it is chosen; it stays the source, as the user may know better.
  ASSERT_EQ(1u, f.BoxTexts().size());
  EXPECT_EQ(0u, f.BoxTexts()[0].find(cause)) << f.BoxTexts()[0];
  EXPECT_EQ(notes, f.Job().source);
  // Its preview, from a click on the source's box: the cause, then the player's text.
  CMediaViewWnd* media = f.frame->GetMediaView();
  const CPoint box = media->GetDisplayRect(0).CenterPoint();
  kittest::Click(*media, box.x, box.y);
  ASSERT_TRUE(kittest::DeliverUntil([&] { return f.BoxTexts().size() >= 2; }, 60.0));
  const std::string preview = f.BoxTexts()[1];
  EXPECT_EQ(0u, preview.find(cause)) << preview;
  EXPECT_NE(std::string::npos, preview.find("\nDirectShow problem: Could not playback video file!")) << preview;
  // Start: the run fails, and the cause leads its message; the system's text and code follow.
  f.Command(kStart);
  ASSERT_TRUE(f.WaitUntilIdle());
  ASSERT_TRUE(kittest::DeliverUntil([&] { return f.BoxTexts().size() >= 3; }, 60.0));
  const std::string failure = f.BoxTexts()[2];
  EXPECT_EQ(0u, failure.find(cause)) << failure;
  EXPECT_NE(std::string::npos, failure.find("\nDirectShow problem. DirectShow probably not installed!\n(Error e10"))
      << failure;
}

/// The numbers (from 0) of a text's lines that are FFmpeg's: in its own form, "[mov,mp4,m4a,
/// 3gp,3g2,mj2 @ 0x55d0c8a2e4c0] moov atom not found", or as the program adds one, "FFmpeg
/// (mov,mp4,m4a,3gp,3g2,mj2): moov atom not found".
std::vector<size_t> FfmpegLines(const std::string& text) {
  static const std::regex own(R"(^\[[^\]]+ @ 0x[0-9a-fA-F]+\] )");
  std::vector<size_t> found;
  std::istringstream in(text);
  size_t i = 0;
  for (std::string line; std::getline(in, line); ++i)
    if (std::regex_search(line, own) || line.rfind("FFmpeg (", 0) == 0) found.push_back(i);
  return found;
}

TEST(CMainFrame, ACutMp4SourceLeavesTheTerminalQuietAndFfmpegsReasonFollowsTheCauseInItsBoxes) {
  Frame f;
  // An MP4 file keeps its index at its end: cut, FFmpeg reads none of it.
  cliptest::ClipSpec spec;
  spec.format = "mp4";
  spec.width = 160;
  spec.height = 120;
  spec.frames = 24;
  const std::string cut = f.dir + "/cut.mp4";
  ASSERT_TRUE(cliptest::MakeClip(cut, spec));
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
  const std::string cause = "the source " + cut + " is not a video file FFmpeg reads";
  StandardErrorCapture err;
  vtui::SetFileDialogHook([&](bool, std::vector<std::string>* chosen) {
    *chosen = {cut};
    return true;
  });
  // Chosen, previewed, run: each time the source is opened, and each box names the cause.
  f.Command(kOpenSource);
  ASSERT_EQ(1u, f.BoxTexts().size());
  CMediaViewWnd* media = f.frame->GetMediaView();
  const CPoint box = media->GetDisplayRect(0).CenterPoint();
  kittest::Click(*media, box.x, box.y);
  ASSERT_TRUE(kittest::DeliverUntil([&] { return f.BoxTexts().size() >= 2; }, 60.0));
  f.Command(kStart);
  ASSERT_TRUE(f.WaitUntilIdle());
  ASSERT_TRUE(kittest::DeliverUntil([&] { return f.BoxTexts().size() >= 3; }, 60.0));
  err.Restore();
  // The terminal the window was started from has none of FFmpeg's lines.
  EXPECT_TRUE(FfmpegLines(err.Text()).empty()) << err.Text();
  for (const std::string& text : f.BoxTexts()) {
    SCOPED_TRACE(text);
    EXPECT_EQ(0u, text.find(cause));
    // FFmpeg's reason once, on the line after the cause.
    EXPECT_EQ(std::vector<size_t>{1}, FfmpegLines(text));
    EXPECT_NE(std::string::npos, text.find("\nFFmpeg (mov,mp4,m4a,3gp,3g2,mj2): moov atom not found"));
  }
  EXPECT_NE(std::string::npos, f.BoxTexts()[2].find("\nDirectShow problem. DirectShow probably not installed!\n(Error e10"));
}

TEST(CMainFrame, TheButtonBarsMessagesRunTheirCommandsAndExitClosesTheFrame) {
  Frame f;
  EXPECT_EQ(1, f.frame->SendMessage(WM_TOOLBAR_BUTTON, 12345, 0));  // ignored
  EXPECT_TRUE(f.frame->IsWindowVisible());
  f.Settings().batchMode = 0;
  bool asked = false;
  vtui::SetFileDialogHook([&](bool, std::vector<std::string>*) {
    asked = true;
    return false;
  });
  EXPECT_EQ(1, f.frame->SendMessage(WM_TOOLBAR_BUTTON, kOpenSource, 0));
  EXPECT_TRUE(asked);
  const HWND window = f.frame->GetSafeHwnd();
  f.winApp.m_pMainWnd = nullptr;  // see Frame::Destroy
  EXPECT_EQ(1, f.frame->SendMessage(WM_TOOLBAR_BUTTON, 57665, 0));
  kittest::DeliverPosted();
  EXPECT_FALSE(IsWindow(window));
  f.frame = nullptr;
  f.winApp.m_pMainWnd = nullptr;
}

/// Closes the next about box that shows and notes its title. The box runs modally inside the
/// command that opens it: it is looked for from the box's own loop.
class AboutBoxWatch {
public:
  AboutBoxWatch() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      CAboutBoxDlg* box = RunningWindow<CAboutBoxDlg>();
      if (!box) return;
      m_timer.stop();
      m_title = box->GetWindowText();
      m_seen = true;
      box->EndDialog(IDOK);
    });
    m_timer.start(10);
  }
  bool Seen() const { return m_seen; }
  const std::string& Title() const { return m_title; }

private:
  QTimer m_timer;
  bool m_seen = false;
  std::string m_title;
};

/// The popup of the frame's menu bar item at position, opened as a click on the item opens it
/// (the frame updates the items first); null when it does not open.
QMenu* OpenMenu(CMainFrame* frame, int position) {
  auto* bar = static_cast<QWidget*>(frame->Widget())->window()->findChild<QMenuBar*>();
  if (!bar || position >= bar->actions().size()) return nullptr;
  QMenu* menu = bar->actions()[position]->menu();
  if (!menu) return nullptr;
  menu->popup(QPoint(10, 10));
  return kittest::DeliverUntil([&] { return menu->isVisible(); }, 60.0) ? menu : nullptr;
}

/// The action of an open popup's item at that position of its menu; null when none.
QAction* ItemAt(QMenu* menu, int position) {
  for (QAction* action : menu->actions())
    if (action->data().toInt() == position) return action;
  return nullptr;
}

/// Chooses the item at position of the menu bar's popup at menu, as a click does.
bool ChooseMenuItem(CMainFrame* frame, int menu, int position) {
  QMenu* popup = OpenMenu(frame, menu);
  QAction* item = popup ? ItemAt(popup, position) : nullptr;
  if (!item) return false;
  popup->hide();
  item->trigger();
  return true;
}

TEST(CMainFrame, HelpAboutAndAClickOnTheLogoOpenTheAboutBoxAlsoWhileAJobRuns) {
  Frame f;
  f.app->SetProcessing(1);
  QMenu* help = OpenMenu(f.frame, 5);
  ASSERT_NE(nullptr, help);
  QAction* about = ItemAt(help, 4);
  ASSERT_NE(nullptr, about);
  EXPECT_TRUE(about->isEnabled()) << "Help > About is offered";
  {
    AboutBoxWatch watch;
    about->trigger();
    help->hide();
    EXPECT_TRUE(kittest::DeliverUntil([&] { return watch.Seen(); }, 60.0));
    EXPECT_EQ("About Vantaglide", watch.Title());
  }
  CMainToolbarWnd* bar = f.frame->GetButtonBar();
  bar->UpdateWindow();
  const CPoint logo = bar->GetLogoRect().CenterPoint();
  ASSERT_FALSE(bar->GetLogoRect().IsRectEmpty());
  {
    AboutBoxWatch watch;
    kittest::Click(*bar, logo.x, logo.y);
    EXPECT_TRUE(kittest::DeliverUntil([&] { return watch.Seen(); }, 60.0));
    EXPECT_EQ("About Vantaglide", watch.Title());
  }
  f.app->SetProcessing(0);
}


TEST(CMainFrame, HelpThatCannotShowTheGuideSaysWhereItIsFromTheKeyTheMenuAndTheButton) {
  Frame f(false);
  const std::string folder = f.dir + "/program";
  std::filesystem::create_directory(folder);
  const std::string guide = folder + "/vantaglide.html";
  WriteText(guide, "<html></html>\n");
  f.app->SetProgramPath(folder + "/vantaglide");
  f.app->FindLanguageModules();
  ASSERT_EQ(1, f.app->SetLanguage(1033));
  f.Create();
  const std::pair<const char*, std::function<void()>> asks[] = {
      {"F1", [&] { kittest::Key(*f.frame, Qt::Key_F1); }},
      {"Help > Help",
       [&] {
         QMenu* help = OpenMenu(f.frame, 5);
         ASSERT_NE(nullptr, help);
         QAction* item = ItemAt(help, 0);
         ASSERT_NE(nullptr, item);
         item->trigger();
         help->hide();
       }},
      {"the Help button",
       [&] {
         CMainToolbarWnd* bar = f.frame->GetButtonBar();
         bar->UpdateWindow();
         for (const CToolBarButtonInfo* button : bar->GetButtons()) {
           if (button->m_command != 32773) continue;
           const CPoint middle = button->m_rect.CenterPoint();
           kittest::Click(*bar, middle.x, middle.y);
         }
       }},
  };
  const struct {
    const char* what;
    int status;
    const char* reason;
  } browsers[] = {
      {"no xdg-open", -1, "xdg-open could not be started (No such file or directory)"},
      {"an xdg-open that fails", 1, "xdg-open ended with status 1 (an error in its command line)"},
  };
  for (const auto& browser : browsers) {
    for (const auto& ask : asks) {
      SCOPED_TRACE(std::string(browser.what) + ", " + ask.first);
      StandInPrograms programs(f.dir + "/bin", browser.status);
      const size_t before = f.BoxTexts().size();
      ask.second();
      ASSERT_TRUE(kittest::DeliverUntil([&] { return f.BoxTexts().size() > before; }, 60.0));
      EXPECT_EQ("The help guide " + guide + " could not be shown: " + browser.reason +
                    ". Open it in a browser yourself.",
                f.BoxTexts()[before]);
    }
  }
  // Without the guide the box names the file that is missing.
  std::filesystem::remove(guide);
  const size_t before = f.BoxTexts().size();
  kittest::Key(*f.frame, Qt::Key_F1);
  ASSERT_TRUE(kittest::DeliverUntil([&] { return f.BoxTexts().size() > before; }, 60.0));
  EXPECT_EQ("The help guide could not be shown: there is no file " + guide + ".", f.BoxTexts()[before]);
}

TEST(CMainFrame, KorvaneOnTheWebThatCannotOpenItsPageSaysWhichAndWhy) {
  const struct {
    const char* what;
    int status;
    int region;
    const char* address;
    const char* reason;
  } cases[] = {
      {"no xdg-open", -1, 1, "https://www.korvane.example/vantaglide",
       "xdg-open could not be started (No such file or directory)"},
      {"an xdg-open that fails, the regional page", 3, 2, "https://www.korvane.example/de/vantaglide",
       "xdg-open ended with status 3 (a required tool could not be found)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f;
    f.Settings().region = c.region;
    StandInPrograms programs(f.dir + "/bin", c.status);
    ASSERT_TRUE(ChooseMenuItem(f.frame, 5, 2));
    ASSERT_TRUE(kittest::DeliverUntil([&] { return !f.BoxTexts().empty(); }, 60.0));
    EXPECT_EQ(std::string("The web page ") + c.address + " could not be opened: " + c.reason +
                  ". Open it in a browser yourself.",
              f.BoxTexts()[0]);
  }
}

TEST(CMainFrame, ClosingWhileAJobRunsAsksFirst) {
  Frame f;
  GateObserver gate(*f.app, true);
  ASSERT_TRUE(StartAHeldRun(f, gate, "long.avi"));
  const std::string destination = f.Job().destination;
  f.boxAnswer = IDCANCEL;
  const HWND window = f.frame->GetSafeHwnd();
  f.winApp.m_pMainWnd = nullptr;  // see Frame::Destroy
  f.frame->SendMessage(WM_CLOSE);
  ASSERT_TRUE(IsWindow(window));
  ASSERT_EQ(1u, f.boxes.size());
  EXPECT_EQ(kStillProcessing, f.boxes[0].text);
  EXPECT_EQ("Vantaglide", f.boxes[0].caption);
  EXPECT_EQ(static_cast<UINT>(MB_ICONQUESTION | MB_OKCANCEL), f.boxes[0].type);
  EXPECT_EQ(1, f.app->IsProcessing());
  // The run goes on; its end has not reached the window when the user closes it.
  gate.Open();
  f.boxAnswer = IDOK;
  f.frame->SendMessage(WM_CLOSE);
  EXPECT_FALSE(IsWindow(window));
  f.frame = nullptr;
  f.winApp.m_pMainWnd = nullptr;
  EXPECT_EQ(2u, f.BoxTexts().size());
  // The window went only after the run had ended: it wrote a whole file or none.
  EXPECT_EQ(0, f.app->IsProcessing());
  EXPECT_FALSE(HasTemporary(f.dir));
  if (Exists(destination)) {
    EXPECT_GT(PlayableDuration(destination), 0);
  }
  // Without a job the frame closes at once.
  Frame g;
  const HWND other = g.frame->GetSafeHwnd();
  g.winApp.m_pMainWnd = nullptr;
  g.frame->SendMessage(WM_CLOSE);
  EXPECT_FALSE(IsWindow(other));
  EXPECT_TRUE(g.boxes.empty());
  g.frame = nullptr;
  g.winApp.m_pMainWnd = nullptr;
}

TEST(CMainFrame, AStopSignalWhileARunsFailureIsShownClosesTheWindow) {
  Frame f;
  const HWND window = PrepareARunThatFailsAndAClose(f);
  // Boxes as a display shows them: on the window thread, for which a box asked from another
  // thread waits. While the run's failure is shown a stop signal closes the window (a close
  // message, as the signal's pipe posts it), and the question is answered with OK.
  std::mutex lock;
  std::vector<std::string> texts;
  bool closed = false;
  vtui::SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT) {
    bool first = false;
    {
      std::lock_guard<std::mutex> hold(lock);
      texts.push_back(text);
      first = text != kStillProcessing && !closed;
      if (first) closed = true;
    }
    if (first) {
      vtui::RunOnWindowThread([&] {
        ::PostMessage(window, WM_CLOSE, 0, 0);
        kittest::DeliverUntil([&] { return !IsWindow(window); }, 300.0);
      });
    }
    return IDOK;
  });
  StartAndDeliverUntilClosed(f, window,
                             "closing the main window while a run's failure was shown never ended");
  std::lock_guard<std::mutex> hold(lock);
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(std::string::npos, texts[0].find("(Error ")) << texts[0];
}

/// Passes a run's messages on, and closes the window when the run has a failure to tell:
/// the run waits until the window has asked whether to exit, and tells it then.
class ClosingObserver : public CProcessObserver {
public:
  ClosingObserver(CImgStabApp& app, HWND window)
      : m_app(app), m_next(app.GetSettings().notifyWindow), m_window(window) {
    app.GetSettings().notifyWindow = this;
  }
  ~ClosingObserver() override {
    Asked();
    m_app.JoinProcessing();
    // The window's receiver went with the window.
    if (m_app.GetSettings().notifyWindow == this)
      m_app.GetSettings().notifyWindow = IsWindow(m_window) ? m_next : nullptr;
  }
  void PostMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    m_next->PostMessage(message, wparam, lparam);
  }
  void ShowMessage(const std::string& text, UINT type) override {
    std::unique_lock<std::mutex> hold(m_lock);
    if (!m_closing) {
      m_closing = true;
      ::PostMessage(m_window, WM_CLOSE, 0, 0);
      m_wake.wait_for(hold, std::chrono::minutes(5), [this] { return m_asked; });
    }
    m_next->ShowMessage(text, type);
  }
  /// The window asked: the run goes on.
  void Asked() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_asked = true;
    m_wake.notify_all();
  }

private:
  CImgStabApp& m_app;
  CProcessObserver* m_next;
  HWND m_window;
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_closing = false;
  bool m_asked = false;
};

TEST(CMainFrame, ClosingWhileTheGraphBuildFailsEndsAndTheFailureGoesToStandardError) {
  Frame f;
  const HWND window = PrepareARunThatFailsAndAClose(f);
  std::atomic<int> questions{0};
  ClosingObserver closing(*f.app, window);
  vtui::SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT) {
    if (text == kStillProcessing) {
      ++questions;
      closing.Asked();
    }
    return IDOK;
  });
  StandardErrorCapture err;
  StartAndDeliverUntilClosed(f, window, "closing the main window while the graph build failed never ended");
  err.Restore();
  EXPECT_EQ(1, questions.load());
  // No box can be shown once the window is gone: the failure is said on standard error.
  EXPECT_NE(std::string::npos, err.Text().find("(Error ")) << err.Text();
}

/// The property sheet that runs modally now; null when none.
CPropertySheet* RunningSheet() { return RunningWindow<CPropertySheet>(); }

TEST(CMainFrame, ARunWorksOnTheJobAsItWasStartedWhileTheOptionsChangeIt) {
  Frame f;
  GateObserver gate(*f.app, true);
  ASSERT_TRUE(StartAHeldRun(f, gate, "long.avi"));
  const std::string destination = f.Job().destination;
  // The options confirmed with batch mode switched on empty the job's source and destination.
  bool confirmed = false;
  QTimer::singleShot(0, [&] {
    CPropertySheet* sheet = RunningSheet();
    if (!sheet) {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      return;
    }
    CPropertyPage* general = sheet->GetPage(0);
    auto* batch = static_cast<CButton*>(general->GetDlgItem(1035));
    batch->SetCheck(batch->GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    general->SendMessage(WM_COMMAND, MAKEWPARAM(1035, BN_CLICKED), reinterpret_cast<LPARAM>(batch->m_hWnd));
    confirmed = sheet->PressButton(PSBTN_OK) != FALSE;
  });
  f.Command(32809);
  ASSERT_TRUE(confirmed);
  ASSERT_EQ("", f.Job().source);
  // The run goes on with the file it was started on, and the title names it.
  gate.Open();
  ASSERT_TRUE(kittest::DeliverUntil([&] { return f.frame->GetWindowText() != "Vantaglide"; }, 120.0));
  const std::string title = f.frame->GetWindowText();
  EXPECT_NE(std::string::npos, title.find("Completed of long.avi - Vantaglide")) << title;
  ASSERT_TRUE(f.WaitUntilIdle());
  EXPECT_GT(PlayableDuration(destination), 0);
  EXPECT_TRUE(f.BoxTexts().empty());
}

TEST(CMainFrame, TheSettingsCommandsOpenTheirWindows) {
  Frame f;
  // Options: the sheet "Vantaglide DV" with the general, DV and AVI pages.
  int pages = 0;
  std::string title;
  QTimer::singleShot(0, [&] {
    CPropertySheet* sheet = RunningSheet();
    if (!sheet) {
      // Not found: the test fails, but does not wait for a person.
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      return;
    }
    pages = sheet->GetPageCount();
    title = sheet->GetWindowText();
    sheet->EndDialog(IDCANCEL);
  });
  f.Command(32809);
  EXPECT_EQ(3, pages);
  EXPECT_EQ("Vantaglide DV", title);

  // The maker's page: the regional one for region 2.
  std::vector<std::string> opened;
  vtui::SetShellOpenHook([&](const std::string& target) {
    opened.push_back(target);
    return 42;
  });
  f.Settings().region = 1;
  f.Command(32805);
  f.Settings().region = 2;
  f.Command(32805);
  vtui::SetShellOpenHook(nullptr);
  EXPECT_EQ((std::vector<std::string>{"https://www.korvane.example/vantaglide",
                                      "https://www.korvane.example/de/vantaglide"}),
            opened);

  // The working folder: chosen with the folder browser, kept with its separator, in use.
  std::string browserTitle;
  UINT flags = 0;
  vtui::SetFolderDialogHook([&](const BROWSEINFO& info, std::string* chosen) {
    browserTitle = info.lpszTitle ? info.lpszTitle : "";
    flags = info.ulFlags;
    *chosen = f.dir;
    return true;
  });
  f.Settings().workDir.clear();
  f.Settings().useWorkDir = 0;
  f.Command(32798);
  vtui::SetFolderDialogHook(nullptr);
  EXPECT_EQ("Please select a directory...", browserTitle);
  EXPECT_EQ(5u, flags);
  EXPECT_EQ(f.dir + "/", f.Settings().workDir);
  EXPECT_EQ(1, f.Settings().useWorkDir);

  // The settings report is a box of the application's.
  f.Command(32790);
  EXPECT_EQ(1u, f.BoxTexts().size());
}

TEST(CMainFrame, SwitchingBatchModeShowsTheEmptiedJob) {
  Frame f;
  const std::string clip = f.Clip("batch.avi");
  f.frame->SetSourceVideo(clip);
  CSettingsFormView* form = f.frame->GetSettingsView()->GetForm();
  ASSERT_NE(nullptr, form);
  ASSERT_EQ(clip, form->GetDlgItem(CSettingsFormView::kSourceEdit)->GetWindowText());
  ASSERT_NE(CToolBarButtonInfo::kDisabled, f.frame->GetButtonBar()->FindButton(kStart)->m_state);
  f.Settings().SetBatchMode(1);
  EXPECT_EQ("", form->GetDlgItem(CSettingsFormView::kSourceEdit)->GetWindowText());
  EXPECT_EQ("", form->GetDlgItem(CSettingsFormView::kDestinationEdit)->GetWindowText());
  EXPECT_EQ(CToolBarButtonInfo::kDisabled, f.frame->GetButtonBar()->FindButton(kStart)->m_state);
}

std::string MenuText(CMenu* menu, UINT position) {
  std::string text;
  menu->GetMenuString(position, text, MF_BYPOSITION);
  return text;
}

/// The texts of a menu's items ("-" for a separator), a popup's own items after it in brackets.
std::string MenuOutline(CMenu* menu) {
  std::string outline;
  for (int i = 0; menu && i < menu->GetMenuItemCount(); ++i) {
    if (!outline.empty()) outline += " ";
    if (menu->GetMenuItemID(i) == 0) {
      outline += "-";
      continue;
    }
    outline += MenuText(menu, static_cast<UINT>(i));
    if (CMenu* popup = menu->GetSubMenu(i)) outline += " [" + MenuOutline(popup) + "]";
  }
  return outline;
}

TEST(CMainFrame, SwitchingTheLanguageReloadsTheMenuAndMakesThePanesAnew) {
  Frame f;
  const std::string clip = f.Clip("language.avi");
  f.frame->SetSourceVideo(clip);
  ASSERT_EQ(3u, f.app->GetLanguageCount());
  EXPECT_EQ("&File", MenuText(f.frame->GetMenu(), 0));
  const HWND oldMedia = f.frame->GetMediaView()->GetSafeHwnd();
  f.Command(kGerman);
  EXPECT_EQ(1031, f.Settings().language);
  EXPECT_EQ(1, f.Update(kGerman).checked);
  EXPECT_EQ(0, f.Update(kEnglish).checked);
  ASSERT_NE(nullptr, f.frame->GetMenu());
  EXPECT_EQ("&Datei", MenuText(f.frame->GetMenu(), 0));
  EXPECT_FALSE(IsWindow(oldMedia));
  ASSERT_NE(nullptr, f.frame->GetMediaView());
  EXPECT_TRUE(IsWindow(f.frame->GetMediaView()->GetSafeHwnd()));
  EXPECT_EQ(f.frame->GetPaneRect(8), [&] {
    CRect r;
    f.frame->GetMediaView()->GetWindowRect(&r);
    f.frame->ScreenToClient(&r);
    return r;
  }());
  // The job is as it was; the new file settings form shows it.
  EXPECT_EQ(clip, f.Job().source);
  CSettingsFormView* form = f.frame->GetSettingsView()->GetForm();
  ASSERT_NE(nullptr, form);
  EXPECT_EQ(clip, form->GetDlgItem(CSettingsFormView::kSourceEdit)->GetWindowText());
  EXPECT_EQ(f.Job().destination, form->GetDlgItem(CSettingsFormView::kDestinationEdit)->GetWindowText());
  f.Command(kEnglish);
  EXPECT_EQ(1033, f.Settings().language);
  EXPECT_EQ("&File", MenuText(f.frame->GetMenu(), 0));
}

TEST(CMainFrame, WithOneLanguageTheTwoItemsAboveTheWorkingFolderSwitchGo) {
  Frame f;
  CMenu* settings = f.frame->GetMenu()->GetSubMenu(3);
  ASSERT_NE(nullptr, settings);
  // A language module's menu: the switch at position 5, below two items to take out.
  settings->AppendMenu(MF_STRING, 32901, "first");
  settings->AppendMenu(MF_STRING, 32902, "second");
  settings->AppendMenu(MF_STRING, kToggleWorkDir, "switch");
  const int count = settings->GetMenuItemCount();
  ASSERT_EQ(6, count);
  f.frame->TrimLanguageMenu();  // three languages: nothing changes
  EXPECT_EQ(count, settings->GetMenuItemCount());
  // The program alone knows one language: the two items go, and so do the language popup
  // (English alone is no choice) and its separator.
  f.app->SetProgramPath(f.dir + "/vantaglide");
  f.app->FindLanguageModules();
  ASSERT_EQ(1u, f.app->GetLanguageCount());
  f.frame->TrimLanguageMenu();
  EXPECT_EQ("&Options switch", MenuOutline(settings));
  // At position 4 or above nothing is taken.
  f.frame->TrimLanguageMenu();
  EXPECT_EQ("&Options switch", MenuOutline(settings));
}

TEST(CMainFrame, TheLanguageMenuOffersOnlyTheLanguagesWhoseModuleIsThere) {
  const struct {
    const char* what;
    std::vector<std::string> modules;
    const char* settings;
  } cases[] = {
      {"no language module: no language menu", {}, "&Options"},
      {"a French module only: no German to offer", {"VaFrench.dll"}, "&Options"},
      {"a German module", {"VaGerman.dll"}, "&Language [&English &German] - &Options"},
      {"both", {"VaFrench.dll", "VaGerman.dll"}, "&Language [&English &German] - &Options"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f(false);
    const std::string folder = f.dir + "/program";
    std::filesystem::create_directory(folder);
    for (const std::string& module : c.modules)
      std::filesystem::create_symlink(std::string(VT_TEST_LANGUAGE_DIR) + "/" + module, folder + "/" + module);
    f.app->SetProgramPath(folder + "/vantaglide");
    f.app->FindLanguageModules();
    f.Create();  // as the start-up makes the frame, its menu trimmed
    EXPECT_EQ(c.settings, MenuOutline(f.frame->GetMenu()->GetSubMenu(3)));
  }
}

/// Makes the frame as the start-up does, with a copy of the German module beside the program
/// (a file the test may remove or replace); its path.
std::string StartWithACopyOfTheGermanModule(Frame& f) {
  const std::string folder = f.dir + "/program";
  std::filesystem::create_directory(folder);
  const std::string module = folder + "/VaGerman.dll";
  std::filesystem::copy_file(std::string(VT_TEST_LANGUAGE_DIR) + "/VaGerman.dll", module);
  f.app->SetProgramPath(folder + "/vantaglide");
  f.app->FindLanguageModules();
  f.Create();
  return module;
}

TEST(CMainFrame, ALanguageWhoseModuleCannotBeLoadedSaysWhichAndWhyAndKeepsTheInterface) {
  Frame f(false);
  const std::string module = StartWithACopyOfTheGermanModule(f);
  // Damaged after the start found it: a new file in its place.
  std::filesystem::remove(module);
  std::ofstream(module) << "not a module\n";
  f.Command(kGerman);
  ASSERT_EQ(1u, f.BoxTexts().size());
  const std::string text = f.BoxTexts()[0];
  EXPECT_EQ(0u, text.find("the language module " + module + " could not be loaded (")) << text;
  EXPECT_NE(std::string::npos, text.find("): the interface stays in English")) << text;
  EXPECT_EQ(1033, f.Settings().language);
  EXPECT_EQ("&File", MenuText(f.frame->GetMenu(), 0));
}

/// What a user sees of the interface: the menu bar's first title, each label the button bar
/// draws, the file settings form's source edit and the stabilization settings form's first two
/// radio buttons ("" for each one missing).
std::vector<std::string> InterfaceTexts(Frame& f) {
  std::vector<std::string> texts = {f.frame->GetMenu() ? MenuText(f.frame->GetMenu(), 0) : ""};
  for (const CToolBarButtonInfo* button : f.frame->GetButtonBar()->GetButtons()) {
    if (button->m_textId == 0) continue;
    char text[256] = {};
    LoadString(AfxGetResourceHandle(), button->m_textId, text, sizeof text);
    texts.push_back(text);
  }
  CSettingsFormView* file = f.frame->GetSettingsView()->GetForm();
  texts.push_back(file && file->GetDlgItem(CSettingsFormView::kSourceEdit) ? "source edit" : "");
  CSettingsCalcFormView* calc = f.frame->GetSettingsCalcView()->GetForm();
  for (int id : {CSettingsCalcFormView::kNormal, CSettingsCalcFormView::kZoomToFill}) {
    CWnd* radio = calc ? calc->GetDlgItem(id) : nullptr;
    texts.push_back(radio ? radio->GetWindowText() : "");
  }
  return texts;
}

TEST(CMainFrame, ALanguageWhoseModuleWentAfterARoundTripIsTakenAgainWhole) {
  Frame f(false);
  const std::string module = StartWithACopyOfTheGermanModule(f);
  // German, then English: the German module stays loaded, as it does after a switch back.
  f.Command(kGerman);
  const std::vector<std::string> german = InterfaceTexts(f);
  f.Command(kEnglish);
  ASSERT_TRUE(f.BoxTexts().empty());
  ASSERT_EQ(1033, f.Settings().language);
  // Removed while the program runs: the module still loaded keeps what its file held.
  std::filesystem::remove(module);
  f.Command(kGerman);
  EXPECT_TRUE(f.BoxTexts().empty());
  EXPECT_EQ(german, InterfaceTexts(f));
  for (const std::string& text : InterfaceTexts(f)) EXPECT_FALSE(text.empty());
  EXPECT_EQ("&Datei", MenuText(f.frame->GetMenu(), 0));
  EXPECT_EQ(1031, f.Settings().language);
  EXPECT_EQ(1, f.Update(kGerman).checked);
}

/// Runs use when a window of class Window shows, from inside the modal loop that the caller
/// starts next; a window left open is cancelled. Seen says whether it showed.
template <class Window>
class ShownWatch {
public:
  explicit ShownWatch(std::function<void(Window&)> use = nullptr) : m_use(std::move(use)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      Window* window = RunningWindow<Window>();
      if (!window) return;
      m_timer.stop();
      m_seen = true;
      if (m_use) m_use(*window);
      if (window->m_hWnd && window->IsWindowVisible()) window->EndDialog(IDCANCEL);
    });
    m_timer.start(10);
  }
  bool Seen() const { return m_seen; }

private:
  std::function<void(Window&)> m_use;
  QTimer m_timer;
  bool m_seen = false;
};

/// The stabilization settings form's radio button of that id.
CButton* CalcRadio(Frame& f, int id) {
  CSettingsCalcFormView* form = f.frame->GetSettingsCalcView()->GetForm();
  return form ? static_cast<CButton*>(form->GetDlgItem(id)) : nullptr;
}

/// A click of the mouse on a radio button.
void ClickRadio(CButton& radio) {
  kittest::Click(radio, 5, 5);
  kittest::DeliverPosted();
}

TEST(CMainFrame, ALanguageModuleRemovedWhileItsLanguageIsShownKeepsTheWindowWhole) {
  Frame f(false);
  const std::string module = StartWithACopyOfTheGermanModule(f);
  f.frame->SetSourceVideo(f.Clip("german.avi"));
  // Settings > Language > German, through the window's message loop; then the file goes.
  f.frame->PostMessage(WM_COMMAND, kGerman, 0);
  kittest::DeliverPosted();
  ASSERT_EQ(1031, f.Settings().language);
  std::filesystem::remove(module);
  // The button bar's labels, the menu and the forms, in German.
  const std::vector<std::string> texts = InterfaceTexts(f);
  for (const std::string& text : texts) EXPECT_FALSE(text.empty());
  EXPECT_EQ("&Datei", texts[0]);
  f.frame->GetButtonBar()->RedrawWindow();
  kittest::DeliverPosted();
  EXPECT_EQ(texts, InterfaceTexts(f));
  // Einstellungen > Optionen: the sheet with its three pages, each of which shows.
  int pagesShown = 0;
  {
    ShownWatch<CPropertySheet> watch([&](CPropertySheet& sheet) {
      for (int i = 0; i < sheet.GetPageCount(); ++i)
        if (sheet.SetActivePage(i) && sheet.GetPage(i)->m_hWnd && sheet.GetPage(i)->IsWindowVisible())
          ++pagesShown;
    });
    ASSERT_TRUE(ChooseMenuItem(f.frame, 3, 2));
    EXPECT_TRUE(kittest::DeliverUntil([&] { return watch.Seen(); }, 60.0));
  }
  EXPECT_EQ(3, pagesShown);
  // Hilfe > Über Vantaglide.
  {
    ShownWatch<CAboutBoxDlg> watch;
    ASSERT_TRUE(ChooseMenuItem(f.frame, 5, 4));
    EXPECT_TRUE(kittest::DeliverUntil([&] { return watch.Seen(); }, 60.0));
  }
  // "Eigene Einstellungen": the custom motion profile dialog opens.
  CButton* custom = CalcRadio(f, CSettingsCalcFormView::kCustom);
  ASSERT_NE(nullptr, custom);
  {
    ShownWatch<CCustomMotionProfileDlg> watch;
    ClickRadio(*custom);
    EXPECT_TRUE(kittest::DeliverUntil([&] { return watch.Seen(); }, 60.0));
  }
  EXPECT_EQ(BST_CHECKED, custom->GetCheck());
  EXPECT_TRUE(f.BoxTexts().empty()) << f.BoxTexts()[0];
}

TEST(CMainFrame, ADialogTheLanguageModuleLacksIsNamedWithTheModuleAndNothingStandsForIt) {
  Frame f(false);
  const std::string folder = f.dir + "/program";
  std::filesystem::create_directory(folder);
  const std::string module = folder + "/VaGerman.dll";
  std::filesystem::copy_file(VT_TEST_PARTIAL_LANGUAGE_PATH, module);
  f.app->SetProgramPath(folder + "/vantaglide");
  f.app->FindLanguageModules();
  f.Create();
  f.frame->SetSourceVideo(f.Clip("partial.avi"));
  f.frame->PostMessage(WM_COMMAND, kGerman, 0);
  kittest::DeliverPosted();
  ASSERT_EQ(1031, f.Settings().language);
  ASSERT_TRUE(f.BoxTexts().empty());
  const std::string lacks =
      ": the language module " + std::filesystem::canonical(module).string() + " has no dialog ";
  // Hilfe > Über Vantaglide, Einstellungen > Optionen (its AVI page is missing).
  ShownWatch<CAboutBoxDlg> about;
  ShownWatch<CPropertySheet> sheet;
  ASSERT_TRUE(ChooseMenuItem(f.frame, 5, 4));
  ASSERT_TRUE(kittest::DeliverUntil([&] { return f.BoxTexts().size() >= 1; }, 60.0));
  ASSERT_TRUE(ChooseMenuItem(f.frame, 3, 2));
  ASSERT_TRUE(kittest::DeliverUntil([&] { return f.BoxTexts().size() >= 2; }, 60.0));
  // "Eigene Einstellungen": the radio goes back to the choice before it.
  CButton* custom = CalcRadio(f, CSettingsCalcFormView::kCustom);
  CButton* normal = CalcRadio(f, CSettingsCalcFormView::kNormal);
  ASSERT_NE(nullptr, custom);
  ASSERT_NE(nullptr, normal);
  ASSERT_EQ(BST_CHECKED, normal->GetCheck());
  ClickRadio(*custom);
  ASSERT_TRUE(kittest::DeliverUntil([&] { return f.BoxTexts().size() >= 3; }, 60.0));
  EXPECT_EQ(BST_UNCHECKED, custom->GetCheck());
  EXPECT_EQ(BST_CHECKED, normal->GetCheck());
  EXPECT_EQ(CSettingsCalcFormView::kMotionNormal,
            f.frame->GetSettingsCalcView()->GetForm()->GetMotionCorrection());
  // Start in AVI mode that asks for the compressor: nothing starts.
  f.Settings().outputMode = 0;
  f.Settings().SetCompressorMode(0);
  f.frame->PostMessage(WM_COMMAND, kStart, 0);
  ASSERT_TRUE(kittest::DeliverUntil([&] { return f.BoxTexts().size() >= 4; }, 60.0));
  EXPECT_EQ(0, f.app->IsProcessing());
  EXPECT_EQ((std::vector<std::string>{"the about box could not be made" + lacks + "100",
                                      "the options sheet could not be made" + lacks + "181",
                                      "the custom motion profile dialog could not be made" + lacks + "154",
                                      "the compressor dialog could not be made" + lacks + "151"}),
            f.BoxTexts());
  EXPECT_FALSE(about.Seen());
  EXPECT_FALSE(sheet.Seen());
}

TEST(CMainFrame, SnapshotWithAClipLoaded) {
  Frame f(true, "0,1,0,0,0,0,0,0,900,640");
  const std::string clip = f.Clip("snapshot.avi");
  f.frame->SetSourceVideo(clip);
  f.frame->GetMediaView()->PlayVideo(0);
  kittest::DeliverFor(1.0);
  f.frame->RedrawWindow();
  kittest::DeliverPosted();
  QWidget* window = static_cast<QWidget*>(f.frame->Widget())->window();
  const QImage picture = window->grab().toImage();
  std::error_code ignored;
  std::filesystem::create_directories(VT_SNAPSHOT_DIR, ignored);
  EXPECT_TRUE(picture.save(QString::fromStdString(std::string(VT_SNAPSHOT_DIR) + "/main_frame.png")));
  // The whole window, the source's box framed red and green as the current video, the video
  // drawn in it, and the slider's thumb.
  EXPECT_EQ(window->size(), picture.size());
  CMediaViewWnd* media = f.frame->GetMediaView();
  CRect frame = media->GetDisplayRect(0);
  frame.InflateRect(2, 2);
  media->ClientToScreen(&frame);
  const QPoint topLeft = window->mapFromGlobal(QPoint(frame.left, frame.top));
  const QPoint bottomRight = window->mapFromGlobal(QPoint(frame.right - 1, frame.bottom - 1));
  EXPECT_EQ(qRgb(0xFF, 0, 0), picture.pixel(topLeft) | 0xFF000000u) << "red top-left";
  EXPECT_EQ(qRgb(0, 0xFF, 0), picture.pixel(bottomRight) | 0xFF000000u) << "green bottom-right";
  std::set<QRgb> video;
  for (int y = topLeft.y() + 4; y < bottomRight.y() - 3; y += 3)
    for (int x = topLeft.x() + 4; x < bottomRight.x() - 3; x += 3) video.insert(picture.pixel(x, y));
  EXPECT_GT(video.size(), 20u) << "the box shows a picture, not a plain fill";
  CRect slider;
  media->GetSlider().GetWindowRect(&slider);
  const QPoint sliderAt = window->mapFromGlobal(QPoint(slider.left, slider.top));
  int thumb = 0;
  for (int y = 0; y < slider.Height(); ++y)
    for (int x = 0; x < slider.Width(); ++x)
      thumb += (picture.pixel(sliderAt.x() + x, sliderAt.y() + y) & 0xFFFFFF) == 0xF0AA00 ? 1 : 0;
  EXPECT_GT(thumb, 10) << "the slider's thumb";
}

}  // namespace
