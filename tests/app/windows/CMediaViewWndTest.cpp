// The media pane: the display boxes' geometry, the job's source and destination opened in
// their players, two videos of the same duration played and sought in step, two of
// different durations sought proportionally, closing one making the other current, the
// command update rules, and a snapshot of both videos for review.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "CImgStabApp.h"
#include "CMediaViewWnd.h"
#include "ClipMaker.h"
#include "DialogTestHooks.h"
#include "KitTestLoop.h"
#include "MessageBoxes.h"
#include "PlayerTestSupport.h"
#include "RecordingCmdUI.h"
#include "RectPrinting.h"
#include "SurfaceSnapshot.h"

namespace {

// Exercises the media pane with real clips. PaneClipFiles writes three 25 fps clips the first time
// Clips() is called and removes them at program exit. MediaPane puts a pane in a shown parent
// window with its own CImgStabApp job, and installs a message-box hook that records each box's
// text and type and answers IDOK. Tests fill the job before sending display commands, drive the
// pane by WM_COMMAND, slider notices and mouse-ups, then read back players, positions, slider
// ranges and update states. The geometry tests load no clip.
constexpr UINT kPlay = 184;
constexpr UINT kPause = 183;
constexpr UINT kMediaStart = 194;
constexpr UINT kFrameForward = 181;
constexpr UINT kSourceDisplayed = 32786;
constexpr UINT kDestinationDisplayed = 32789;
constexpr UINT kShowBoth = 32825;
// GetWindow with this value reaches a player's first child, the window that WaitForFrame and the
// snapshot read frames and pixels from.
constexpr UINT GW_CHILD = 5;

/// Clips of 25 frames per second made once per run: 10 s, 10.04 s and 12 s.
struct PaneClips {
  std::string ten;
  // One frame longer than ten, so this pair is the one the tests expect DurationsMatch to accept,
  // while ten against twelve it rejects.
  std::string tenAndAFrame;
  std::string twelve;
};

// Owns the clip files: the constructor writes them and the destructor deletes them, so they live
// as long as the static in Clips().
struct PaneClipFiles {
  PaneClips clips;
  PaneClipFiles() {
    // The process id in the name keeps runs in parallel from writing the same files under TempDir.
    const std::string base = ::testing::TempDir() + "vgpane_" + std::to_string(getpid()) + "_";
    clips.ten = base + "ten.avi";
    clips.tenAndAFrame = base + "ten_and_a_frame.avi";
    clips.twelve = base + "twelve.avi";
    cliptest::ClipSpec spec;
    spec.width = kittest::kClipWidth;
    spec.height = kittest::kClipHeight;
    spec.shake = 0;
    spec.frameCode = true;
    // Only the frame count differs between the three clips: 250, 251 and 300 frames at 25 fps.
    spec.frames = 250;
    EXPECT_TRUE(cliptest::MakeClip(clips.ten, spec));
    spec.frames = 251;
    EXPECT_TRUE(cliptest::MakeClip(clips.tenAndAFrame, spec));
    spec.frames = 300;
    EXPECT_TRUE(cliptest::MakeClip(clips.twelve, spec));
  }
  // Runs at program exit for the static in Clips(); std::remove's result is ignored, so a file
  // that was never written causes no error here.
  ~PaneClipFiles() {
    for (const std::string* p : {&clips.ten, &clips.tenAndAFrame, &clips.twelve}) std::remove(p->c_str());
  }
};

// A function-local static is built on the first call only, so a run whose tests never ask for a
// clip writes none.
const PaneClips& Clips() {
  static PaneClipFiles files;
  return files.clips;
}

/// A media pane in a shown top-level window, with the application's job.
struct MediaPane {
  // The parent gets 20 pixels more width and 40 more height than rect around the pane, which is
  // its child with id 1.
  explicit MediaPane(const CRect& rect = CRect(0, 0, 640, 400)) {
    EXPECT_TRUE(parent.CreateEx(0, nullptr, "Main", WS_OVERLAPPEDWINDOW, 0, 0, rect.Width() + 20,
                                rect.Height() + 40, nullptr, nullptr));
    parent.ShowWindow(SW_SHOW);
    pane = new CMediaViewWnd;
    EXPECT_TRUE(pane->CreateEx(0, nullptr, "Media", WS_CHILD | WS_VISIBLE, rect, &parent, 1));
    // Each box is recorded and answered IDOK at once, so no test waits on a dialog; the lambda
    // captures this, which is why the destructor clears the hook.
    vtui::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT type) {
      boxes.push_back(text);
      boxTypes.push_back(type);
      return IDOK;
    });
  }
  // Destroying the parent destroys the child pane window too; the hook is cleared after, as it
  // still refers to this object's vectors.
  ~MediaPane() {
    parent.DestroyWindow();
    vtui::SetMessageBoxHook(nullptr);
  }
  void Job(const std::string& source, const std::string& destination) {
    app.GetJob().source = source;
    app.GetJob().destination = destination;
  }
  void Command(UINT id) { pane->SendMessage(WM_COMMAND, id, 0); }
  // Runs the pane's update handler for one command id into a RecordingCmdUI, whose enabled and
  // checked members the update test reads.
  RecordingCmdUI Update(UINT id) {
    RecordingCmdUI ui;
    ui.m_nID = id;
    ui.DoUpdate(pane, FALSE);
    return ui;
  }
  // Compared in seconds by the tests: at 25 fps, frame 125 is 5.0 s.
  double Position(int index) const { return pane->GetPlayer(index)->GetPosition(TRUE); }
  /// Waits until video index shows frame n; the frame it shows then (-1 unreadable).
  int WaitForFrame(int index, int n) const {
    // DeliverUntil pumps events until the video shows frame n or 10 s pass; on a timeout the frame
    // returned differs from n, which fails the caller's check.
    CWnd* video = pane->GetPlayer(index)->GetWindow(GW_CHILD);
    kittest::DeliverUntil([&] { return kittest::ShownFrame(video) == n; }, 10.0);
    return kittest::ShownFrame(video);
  }
  /// Moves the slider as the user would and tells the pane.
  void Slide(int frame) {
    // The pane reads the slider's position when WM_SLIDER_CHANGED arrives, so the position is set
    // first.
    pane->GetSlider().SetPos(frame);
    pane->SendMessage(WM_SLIDER_CHANGED, 0, 0);
  }

  // Members are built in declaration order, so the app and its job exist before the constructor
  // creates the windows.
  CImgStabApp app;
  CWnd parent;
  // Not deleted here; the destructor only destroys the parent window.
  CMediaViewWnd* pane = nullptr;
  std::vector<std::string> boxes;
  std::vector<UINT> boxTypes;
};

// --- geometry ----------------------------------------------------------------------------

TEST(CMediaViewWnd, DisplayBoxesAreCentredInTheirHalvesOfTheContentRectangle) {
  // Pane rectangle; content = client inset by 2 below the 20 pixel caption. The default
  // 128 x 96 fills its half less 8 pixels left and right and 17 above and below, the room of
  // a label (6 pixels over the 11 of the font); the boxes lie above the slider.
  const struct {
    const char* name;
    CRect pane;
    int width;
    int height;
    CRect box0;
    CRect box1;
  } cases[] = {
      // content (2, 22, 598, 398): 596 x 376, halves 298 wide, 326 above the slider
      {"wide", CRect(0, 0, 600, 400), 282, 211, CRect(10, 80, 292, 290), CRect(308, 80, 590, 290)},
      // content (2, 22, 298, 498): 296 x 476, halves (476 - 56) / 2 = 210 high, 176 of them
      // for the box
      {"tall", CRect(0, 0, 300, 500), 234, 176, CRect(33, 39, 267, 215), CRect(33, 249, 267, 425)},
      // content (2, 22, 398, 398): 396 x 376, wider than high by a little
      {"nearly square", CRect(0, 0, 400, 400), 182, 136, CRect(10, 117, 192, 253), CRect(208, 117, 390, 253)},
  };
  // Each case builds its own pane, so no size carries over to the next case.
  for (const auto& c : cases) {
    MediaPane w(c.pane);
    // Wide case: half 298 less 8 on each side gives 282, and 282 × 96 / 128 = 211.5, kept as 211;
    // box 1 starts at 2 + 298 + 8 = 308.
    EXPECT_EQ(c.width, w.pane->GetDisplayWidth()) << c.name;
    EXPECT_EQ(c.height, w.pane->GetDisplayHeight()) << c.name;
    EXPECT_EQ(c.box0, w.pane->GetDisplayRect(0)) << c.name;
    EXPECT_EQ(c.box1, w.pane->GetDisplayRect(1)) << c.name;
  }
}

// Nine widths (120 to 1000 by 110) times seven heights (120 to 1000 by 130) give 63 sizes, each
// checked for both boxes.
TEST(CMediaViewWnd, BoxesStayInsideTheContentAboveTheSliderAtEverySize) {
  for (int width = 120; width <= 1000; width += 110) {
    for (int height = 120; height <= 1000; height += 130) {
      MediaPane w(CRect(0, 0, width, height));
      const CRect content = w.pane->GetContentRect();
      for (int index = 0; index < 2; ++index) {
        const CRect box = w.pane->GetDisplayRect(index);
        const std::string where =
            std::to_string(width) + "x" + std::to_string(height) + " box " + std::to_string(index);
        EXPECT_GE(box.left, content.left) << where;
        EXPECT_GE(box.top, content.top) << where;
        EXPECT_LE(box.right, content.right) << where;
        EXPECT_LE(box.bottom, content.bottom - 50) << where;  // the slider's top
      }
      const CRect box0 = w.pane->GetDisplayRect(0);
      const CRect box1 = w.pane->GetDisplayRect(1);
      CRect overlap;
      // IntersectRect reports an intersection only when the rectangles share area, so boxes that
      // merely touch still pass.
      EXPECT_FALSE(overlap.IntersectRect(&box0, &box1)) << width << "x" << height;
    }
  }
}

// At 600 x 400 the slider is 18 pixels high and the bar 22, both spanning x 8 to 592, with the bar
// ending 6 pixels above the content's bottom at 398; nothing is loaded, so the slider is disabled.
TEST(CMediaViewWnd, SliderAndBarLieAlongTheBottomOfTheContent) {
  MediaPane w(CRect(0, 0, 600, 400));
  CRect slider;
  w.pane->GetSlider().GetWindowRect(&slider);
  w.pane->ScreenToClient(&slider);
  EXPECT_EQ(CRect(8, 348, 592, 366), slider);
  CRect bar;
  w.pane->GetControlBar()->GetWindowRect(&bar);
  w.pane->ScreenToClient(&bar);
  EXPECT_EQ(CRect(8, 370, 592, 392), bar);
  EXPECT_FALSE(w.pane->GetSlider().IsWindowEnabled());
}

// --- one video ---------------------------------------------------------------------------

TEST(CMediaViewWnd, TheSourceOpensInItsBoxKeepingItsAspectWithSoundAndTheDestinationSilently) {
  MediaPane w(CRect(0, 0, 600, 400));
  w.Job(Clips().ten, Clips().twelve);
  w.Command(kSourceDisplayed);
  ASSERT_NE(nullptr, w.pane->GetPlayer(0));
  EXPECT_TRUE(w.pane->IsLoaded(0));
  EXPECT_EQ(0, w.pane->GetCurrentVideo());
  EXPECT_EQ(Clips().ten, w.pane->GetPath(0));
  EXPECT_EQ(Clips().ten, w.pane->GetTitle());
  // 160 x 120 has the default's aspect: the same box.
  EXPECT_EQ(282, w.pane->GetDisplayWidth());
  EXPECT_EQ(211, w.pane->GetDisplayHeight());
  CRect player;
  w.pane->GetPlayer(0)->GetWindowRect(&player);
  w.pane->ScreenToClient(&player);
  EXPECT_EQ(w.pane->GetDisplayRect(0), player);
  EXPECT_TRUE(w.pane->GetSlider().IsWindowEnabled());
  // The slider's range is the clip's 250 frames.
  EXPECT_EQ(250, w.pane->GetSlider().GetRangeMax());
  EXPECT_TRUE(w.pane->GetPlayer(0)->IsAudioEnabled());

  // Opening the destination makes it current and silent; the source keeps its sound, and neither
  // load raised a box.
  w.Command(kDestinationDisplayed);
  ASSERT_NE(nullptr, w.pane->GetPlayer(1));
  EXPECT_EQ(1, w.pane->GetCurrentVideo());
  EXPECT_FALSE(w.pane->GetPlayer(1)->IsAudioEnabled());
  EXPECT_TRUE(w.pane->GetPlayer(0)->IsAudioEnabled());
  EXPECT_TRUE(w.boxes.empty());
}

TEST(CMediaViewWnd, AClickInAnEmptyBoxOpensItsVideoAndAClickOnTheCaptionDoesNot) {
  MediaPane w(CRect(0, 0, 600, 400));
  w.Job(Clips().ten, Clips().twelve);
  const CPoint inBox1 = w.pane->GetDisplayRect(1).CenterPoint();
  // A mouse-up inside box 1 opens only the job's destination.
  w.pane->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(inBox1.x, inBox1.y));
  ASSERT_TRUE(w.pane->IsLoaded(1));
  EXPECT_EQ(nullptr, w.pane->GetPlayer(0));
  // (40, 10) lies in the 20-pixel caption above the content, so nothing opens.
  w.pane->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(40, 10));
  EXPECT_EQ(nullptr, w.pane->GetPlayer(0));
  const CPoint inBox0 = w.pane->GetDisplayRect(0).CenterPoint();
  w.pane->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(inBox0.x, inBox0.y));
  ASSERT_TRUE(w.pane->IsLoaded(0));
  EXPECT_EQ(0, w.pane->GetCurrentVideo());
}

TEST(CMediaViewWnd, WithOnlyTheDestinationOpenEveryCommandActsOnIt) {
  MediaPane w;
  w.Job(Clips().ten, Clips().twelve);
  w.Command(kDestinationDisplayed);
  ASSERT_TRUE(w.pane->IsLoaded(1));
  EXPECT_EQ(nullptr, w.pane->GetPlayer(0));
  w.Command(kFrameForward);
  w.Command(kFrameForward);
  // Two frame steps at 25 fps: 2 × 0.04 = 0.08 s, and the slider follows to 2.
  EXPECT_NEAR(0.08, w.Position(1), 0.001);
  EXPECT_EQ(2, w.pane->GetSlider().GetPos());
  w.Command(kPlay);
  EXPECT_TRUE(w.pane->GetPlayer(1)->IsPlaying());
  w.Command(kPause);
  EXPECT_FALSE(w.pane->GetPlayer(1)->IsPlaying());
}

TEST(CMediaViewWnd, AFileThatDoesNotOpenLeavesTheOtherVideoCurrentAndIsReported) {
  MediaPane w;
  // A path never written, so opening the destination fails.
  w.Job(Clips().ten, ::testing::TempDir() + "vgpane_no_such_file.avi");
  w.Command(kSourceDisplayed);
  ASSERT_TRUE(w.pane->IsLoaded(0));
  w.Command(kDestinationDisplayed);
  EXPECT_FALSE(w.pane->IsLoaded(1));
  EXPECT_EQ("", w.pane->GetPath(1));
  // The failed load leaves the source current and raises a warning box that the hook records.
  EXPECT_EQ(0, w.pane->GetCurrentVideo());
  ASSERT_FALSE(w.boxes.empty());
  EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), w.boxTypes.back());
  EXPECT_FALSE(w.pane->BothVideosOpen());
}

TEST(CMediaViewWnd, AFileThatDoesNotOpenInPlaceOfAnotherLeavesOneVideoOpen) {
  MediaPane w;
  w.Job(Clips().ten, Clips().tenAndAFrame);
  w.Command(kShowBoth);
  ASSERT_TRUE(w.pane->DurationsMatch());
  // The source is made current first, so the failed reload must not move it.
  w.pane->SelectVideo(0);
  // The player closes its old video before it tries the new file.
  w.Job(Clips().ten, ::testing::TempDir() + "vgpane_no_such_file.avi");
  w.Command(kDestinationDisplayed);
  EXPECT_FALSE(w.pane->IsLoaded(1));
  EXPECT_EQ("", w.pane->GetPath(1));
  EXPECT_FALSE(w.pane->BothVideosOpen());
  EXPECT_FALSE(w.pane->DurationsMatch());
  EXPECT_EQ(0, w.pane->GetCurrentVideo());
  // The slider now drives the source alone: frame 100 at 25 fps is 4.0 s.
  w.Slide(100);
  EXPECT_NEAR(4.0, w.Position(0), 0.001);
}

TEST(CMediaViewWnd, BrowseOpensTheChosenAviFileAsTheSourceVideo) {
  MediaPane w;
  std::vector<bool> asked;
  // The first dialog is cancelled and opens nothing; the second returns the twelve-second clip.
  vtui::SetFileDialogHook([&](bool open, std::vector<std::string>* chosen) {
    asked.push_back(open);
    if (asked.size() == 1) return false;  // cancelled first
    chosen->push_back(Clips().twelve);
    return true;
  });
  w.Command(347);
  EXPECT_EQ(nullptr, w.pane->GetPlayer(0));
  w.Command(347);
  // Cleared before the ASSERTs, so a failure cannot leave the hook holding a reference to this
  // test's local vector.
  vtui::SetFileDialogHook(nullptr);
  EXPECT_EQ((std::vector<bool>{true, true}), asked);
  ASSERT_TRUE(w.pane->IsLoaded(0));
  EXPECT_EQ(Clips().twelve, w.pane->GetPath(0));
  EXPECT_EQ(0, w.pane->GetCurrentVideo());
}

// --- two videos --------------------------------------------------------------------------

TEST(CMediaViewWnd, DurationsWithinATenthOfASecondPlayPauseAndSeekInStep) {
  MediaPane w;
  w.Job(Clips().ten, Clips().tenAndAFrame);
  w.Command(kShowBoth);
  ASSERT_TRUE(w.pane->IsLoaded(0));
  ASSERT_TRUE(w.pane->IsLoaded(1));
  ASSERT_TRUE(w.pane->BothVideosOpen());
  EXPECT_TRUE(w.pane->DurationsMatch());
  // Makes the source current; with matching durations the commands below still reach both players.
  w.pane->SelectVideo(0);
  EXPECT_EQ(0, w.pane->GetCurrentVideo());

  w.Command(kPlay);
  EXPECT_TRUE(w.pane->GetPlayer(0)->IsPlaying());
  EXPECT_TRUE(w.pane->GetPlayer(1)->IsPlaying());
  w.Command(kPause);
  EXPECT_FALSE(w.pane->GetPlayer(0)->IsPlaying());
  EXPECT_FALSE(w.pane->GetPlayer(1)->IsPlaying());

  // Frame 125 at 25 fps is 5.0 s in both; WaitForFrame lets both show it before their stored
  // positions are read.
  w.Slide(125);
  EXPECT_NEAR(5.0, w.Position(0), 0.001);
  EXPECT_NEAR(5.0, w.Position(1), 0.001);
  EXPECT_EQ(125, w.WaitForFrame(0, 125));
  EXPECT_EQ(125, w.WaitForFrame(1, 125));
  EXPECT_NEAR(5.0, w.pane->GetStoredPosition(0), 0.001);
  EXPECT_NEAR(5.0, w.pane->GetStoredPosition(1), 0.001);

  // One frame step: 5.0 + 0.04 = 5.04 s in the source, and the destination follows.
  w.Command(kFrameForward);
  EXPECT_NEAR(5.04, w.Position(0), 0.001);
  EXPECT_NEAR(w.Position(0), w.Position(1), 0.001);
  w.Command(kMediaStart);
  EXPECT_NEAR(0.0, w.Position(0), 0.001);
  EXPECT_NEAR(0.0, w.Position(1), 0.001);
}

TEST(CMediaViewWnd, TenSecondsAgainstTwelveSeekProportionallyAndPlayOneAtATime) {
  MediaPane w;
  w.Job(Clips().ten, Clips().twelve);
  w.Command(kShowBoth);
  ASSERT_TRUE(w.pane->BothVideosOpen());
  EXPECT_FALSE(w.pane->DurationsMatch());

  w.pane->SelectVideo(0);
  w.Slide(125);  // 5 s of the source
  EXPECT_NEAR(5.0, w.Position(0), 0.001);
  // Proportional seek: 5 of 10 s is half, and half of 12 s is 6.0 s, frame 150 of the destination.
  EXPECT_NEAR(6.0, w.Position(1), 0.001);
  EXPECT_EQ(125, w.WaitForFrame(0, 125));
  EXPECT_EQ(150, w.WaitForFrame(1, 150));

  // With the destination current the slider takes its 300 frames; 9.6 / 12 = 0.8, and 0.8 × 10 s
  // puts the source at 8.0 s.
  w.pane->SelectVideo(1);
  EXPECT_EQ(300, w.pane->GetSlider().GetRangeMax());
  w.Slide(240);  // 9.6 s of the destination
  EXPECT_NEAR(8.0, w.Position(0), 0.001);
  EXPECT_NEAR(9.6, w.Position(1), 0.001);

  // With unequal durations only the current player plays.
  w.Command(kPlay);
  EXPECT_TRUE(w.pane->GetPlayer(1)->IsPlaying());
  EXPECT_FALSE(w.pane->GetPlayer(0)->IsPlaying());
  w.Command(kPause);
}

TEST(CMediaViewWnd, ClosingTheSourceMakesTheDestinationCurrent) {
  MediaPane w;
  w.Job(Clips().ten, Clips().twelve);
  w.Command(kShowBoth);
  w.pane->SelectVideo(0);
  ASSERT_EQ(0, w.pane->GetCurrentVideo());
  // The source's id sent as WM_TOOLBAR_COMMAND closes the open source, and the destination becomes
  // current.
  w.pane->SendMessage(WM_TOOLBAR_COMMAND, kSourceDisplayed, 0);
  EXPECT_EQ(nullptr, w.pane->GetPlayer(0));
  EXPECT_FALSE(w.pane->IsLoaded(0));
  EXPECT_EQ("", w.pane->GetPath(0));
  EXPECT_EQ(1, w.pane->GetCurrentVideo());
  EXPECT_EQ(300, w.pane->GetSlider().GetRangeMax());
  EXPECT_TRUE(w.pane->GetSlider().IsWindowEnabled());
  EXPECT_EQ(Clips().twelve, w.pane->GetTitle());
  // The last one closed: the slider and the bar have nothing left.
  w.Command(kDestinationDisplayed);
  EXPECT_EQ(nullptr, w.pane->GetPlayer(1));
  EXPECT_FALSE(w.pane->GetSlider().IsWindowEnabled());
  EXPECT_EQ(1, w.pane->GetSlider().GetRangeMax());
  EXPECT_EQ(0, w.pane->GetControlBar()->GetPlayState());
}

TEST(CMediaViewWnd, PlayVideoLoadsTheJobsFileAndPlaysItFromTheStart) {
  MediaPane w;
  w.Job(Clips().ten, Clips().twelve);
  w.pane->PlayVideo(1);
  ASSERT_TRUE(w.pane->IsLoaded(1));
  EXPECT_EQ(1, w.pane->GetCurrentVideo());
  EXPECT_TRUE(w.pane->GetPlayer(1)->IsPlaying());
  // DeliverUntil pumps events until the bar's play state equals the play command's id, and later
  // the pause command's id.
  EXPECT_TRUE(kittest::DeliverUntil([&] { return w.pane->GetControlBar()->GetPlayState() == kPlay; }));
  w.Command(kPause);
  EXPECT_TRUE(kittest::DeliverUntil([&] { return w.pane->GetControlBar()->GetPlayState() == kPause; }));
}

// --- update rules ------------------------------------------------------------------------

TEST(CMediaViewWnd, CommandsAreEnabledByTheVideosAndTheJob) {
  MediaPane w;
  // Nothing open, no job.
  EXPECT_EQ(0, w.Update(kPlay).enabled);
  EXPECT_EQ(0, w.Update(kPause).enabled);
  EXPECT_EQ(0, w.Update(kSourceDisplayed).enabled);
  EXPECT_EQ(0, w.Update(kSourceDisplayed).checked);
  EXPECT_EQ(0, w.Update(kShowBoth).enabled);
  // Command 347 is enabled with nothing open and no job.
  EXPECT_EQ(1, w.Update(347).enabled);

  // A source path alone enables only its display command; show-both needs both paths.
  w.Job(Clips().ten, "");
  EXPECT_EQ(1, w.Update(kSourceDisplayed).enabled);
  EXPECT_EQ(0, w.Update(kDestinationDisplayed).enabled);
  EXPECT_EQ(0, w.Update(kShowBoth).enabled);
  w.Job(Clips().ten, Clips().twelve);
  EXPECT_EQ(1, w.Update(kShowBoth).enabled);

  w.Command(kSourceDisplayed);
  EXPECT_EQ(1, w.Update(kSourceDisplayed).checked);
  EXPECT_EQ(0, w.Update(kDestinationDisplayed).checked);
  EXPECT_EQ(1, w.Update(kPlay).enabled);
  EXPECT_EQ(1, w.Update(kMediaStart).enabled);
  EXPECT_EQ(0, w.Update(kPause).enabled);
  // A running job keeps the video from playing.
  w.app.SetProcessing(1);
  EXPECT_EQ(0, w.Update(kPlay).enabled);
  EXPECT_EQ(0, w.Update(kFrameForward).enabled);
  w.app.SetProcessing(0);
  // While playing, play is disabled and pause enabled; the final pause stops the player before the
  // pane is destroyed.
  w.Command(kPlay);
  EXPECT_EQ(0, w.Update(kPlay).enabled);
  EXPECT_EQ(1, w.Update(kPause).enabled);
  w.Command(kPause);
}

// --- for review --------------------------------------------------------------------------

/// Copies a child's backing image into picture at the child's place in the pane.
void PaintChild(vtui::Surface* picture, CWnd* pane, CWnd* child) {
  // UpdateWindow first so the child's backing surface holds its current drawing; a child without a
  // surface is skipped.
  child->UpdateWindow();
  const std::shared_ptr<vtui::Surface> surface = child->BackingSurface();
  if (!surface) return;
  CRect rect;
  child->GetWindowRect(&rect);
  pane->ScreenToClient(&rect);
  for (int y = 0; y < surface->height; ++y) {
    for (int x = 0; x < surface->width; ++x) {
      const int px = rect.left + x;
      const int py = rect.top + y;
      // Each pixel lands at the child's offset in the pane's client coordinates; any pixel outside
      // picture is dropped.
      if (px >= 0 && py >= 0 && px < picture->width && py < picture->height)
        picture->Row(py)[px] = surface->Row(y)[x];
    }
  }
}

TEST(CMediaViewWnd, SnapshotOfBothVideosForReview) {
  MediaPane w(CRect(0, 0, 640, 360));
  w.Job(Clips().ten, Clips().twelve);
  w.Command(kShowBoth);
  w.pane->SelectVideo(0);
  w.Slide(50);
  // Gives the players 0.3 s to show frame 50 before the pane is redrawn.
  kittest::DeliverFor(0.3);
  w.pane->Invalidate();
  w.pane->UpdateWindow();
  // A copy of the pane's surface; the slider, bar and players are painted over it, each video
  // window after its player so it lies on top.
  vtui::Surface picture = *w.pane->BackingSurface();
  PaintChild(&picture, w.pane, &w.pane->GetSlider());
  PaintChild(&picture, w.pane, w.pane->GetControlBar());
  for (int index = 0; index < 2; ++index) {
    PaintChild(&picture, w.pane, w.pane->GetPlayer(index));
    if (CWnd* video = w.pane->GetPlayer(index)->GetWindow(GW_CHILD)) PaintChild(&picture, w.pane, video);
  }
  EXPECT_TRUE(vtui::SaveSurfacePng(picture, std::string(VT_SNAPSHOT_DIR) + "/app_media_pane.png"));
  // The pane's client area; the source's box framed red and green as the current video; both
  // boxes showing a picture; the slider's thumb.
  CRect client;
  w.pane->GetClientRect(&client);
  ASSERT_EQ(client.Width(), picture.width);
  ASSERT_EQ(client.Height(), picture.height);
  CRect frame = w.pane->GetDisplayRect(0);
  // The frame lies 2 pixels outside box 0; only the low 24 bits are compared below, so the alpha
  // byte is ignored.
  frame.InflateRect(2, 2);
  EXPECT_EQ(0xFF0000u, picture.Row(frame.top)[frame.left] & 0xFFFFFF) << "red top-left";
  EXPECT_EQ(0x00FF00u, picture.Row(frame.bottom - 1)[frame.right - 1] & 0xFFFFFF) << "green bottom-right";
  for (int index = 0; index < 2; ++index) {
    const CRect box = w.pane->GetDisplayRect(index);
    std::set<uint32_t> colours;
    // Every third pixel, 4 in from the box's edges; more than 20 distinct colours counts as a
    // picture rather than a flat fill.
    for (int y = box.top + 4; y < box.bottom - 4; y += 3)
      for (int x = box.left + 4; x < box.right - 4; x += 3) colours.insert(picture.Row(y)[x] & 0xFFFFFF);
    EXPECT_GT(colours.size(), 20u) << "box " << index << " shows a picture";
  }
  CRect slider;
  w.pane->GetSlider().GetWindowRect(&slider);
  w.pane->ScreenToClient(&slider);
  int thumb = 0;
  for (int y = slider.top; y < slider.bottom; ++y)
    for (int x = slider.left; x < slider.right; ++x) thumb += (picture.Row(y)[x] & 0xFFFFFF) == 0xF0AA00 ? 1 : 0;
  EXPECT_GT(thumb, 10) << "the slider's thumb";
}

}  // namespace
