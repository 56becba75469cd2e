/*
 * Implements the media pane. It owns two player windows, 0 for the source and 1 for the
 * destination, which LoadVideo makes on demand, plus a slider and the control bar. m_current picks
 * the player that commands, slider, timer and bar follow. m_loaded is set by the player's
 * OnVideoOpened callback while Open runs; m_paths holds each opened file and m_positions each
 * stored time. Commands act on the current player, then SynchronizeOther moves the other one to
 * the same or a proportional time. A 250 ms timer, started when playback starts, refreshes bar and
 * slider; UpdateDisplaySize sizes the boxes and PositionPlayers moves the players into
 * GetDisplayRect.
 */
#include "CMediaViewWnd.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "CCmdUI.h"
#include "CFailureHint.h"
#include "CFileDialog.h"
#include "CImgStabApp.h"
#include "CPaintDC.h"
#include "CQXMemDC.h"
#include "CSourceProbe.h"
#include "CWinApp.h"
#include "MessageBoxes.h"
#include "ModuleResources.h"
#include "SystemMetrics.h"

namespace {

// Same values as the play-control bar's button commands, which OnToolbarButton compares against.
constexpr UINT kPlay = 184;
constexpr UINT kPause = 183;
constexpr UINT kMediaStart = 194;
constexpr UINT kFrameBack = 180;
constexpr UINT kFrameForward = 181;
constexpr UINT kMediaEnd = 193;
constexpr UINT kSourceDisplayed = 32786;
constexpr UINT kDestinationDisplayed = 32789;
constexpr UINT kShowBoth = 32825;
constexpr UINT kBrowse = 347;
constexpr UINT kViewMediaCommand = 32779;

// String resource ids read through LoadText.
constexpr UINT kNoVideoText = 118;
constexpr UINT kClickSourceText = 255;
constexpr UINT kClickDestinationText = 256;
constexpr UINT kSourceLabel = 265;
constexpr UINT kDestinationLabel = 266;

// Durations closer than 0.1 seconds count as equal: 10.00 and 10.05 match, 10.0 and 10.2 do not.
constexpr double kSameDuration = 0.1;
constexpr COLORREF kWhite = 0xFFFFFF;
// COLORREF stores blue-green-red, so 0x0000FF is pure red.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;

// Empty when the string is missing or empty; LoadString cuts longer strings to 511 characters.
std::string LoadText(UINT id) {
  char text[512] = {};
  if (LoadString(AfxGetResourceHandle(), id, text, sizeof text) <= 0) return {};
  return text;
}

bool FileExists(const std::string& path) {
  struct stat status {};
  // An empty path counts as missing without calling stat; any stat failure counts as missing too.
  return !path.empty() && stat(path.c_str(), &status) == 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMediaViewWnd, CImgBaseFrameWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_SHOWWINDOW()
  ON_WM_LBUTTONUP()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_TIMER()
  ON_MESSAGE(WM_TOOLBAR_COMMAND, OnToolbarButton)
  ON_MESSAGE(WM_SLIDER_CHANGED, OnSliderChanged)
  ON_COMMAND(kPlay, OnPlay)
  ON_COMMAND(kPause, OnPause)
  ON_COMMAND(kMediaStart, OnMediaStart)
  ON_COMMAND(kFrameBack, OnFrameBack)
  ON_COMMAND(kFrameForward, OnFrameForward)
  ON_COMMAND(kMediaEnd, OnMediaEnd)
  ON_COMMAND(kSourceDisplayed, OnSourceDisplayed)
  ON_COMMAND(kDestinationDisplayed, OnDestinationDisplayed)
  ON_COMMAND(kShowBoth, OnShowBoth)
  ON_COMMAND(kBrowse, OnBrowse)
  ON_UPDATE_COMMAND_UI(kPlay, OnUpdatePlay)
  ON_UPDATE_COMMAND_UI(kPause, OnUpdatePause)
  ON_UPDATE_COMMAND_UI(kMediaStart, OnUpdatePlay)
  ON_UPDATE_COMMAND_UI(kFrameBack, OnUpdatePlay)
  ON_UPDATE_COMMAND_UI(kFrameForward, OnUpdatePlay)
  ON_UPDATE_COMMAND_UI(kMediaEnd, OnUpdatePlay)
  ON_UPDATE_COMMAND_UI(kSourceDisplayed, OnUpdateSourceDisplayed)
  ON_UPDATE_COMMAND_UI(kDestinationDisplayed, OnUpdateDestinationDisplayed)
  ON_UPDATE_COMMAND_UI(kShowBoth, OnUpdateShowBoth)
  ON_UPDATE_COMMAND_UI(kBrowse, OnUpdateBrowse)
END_MESSAGE_MAP()

CMediaViewWnd::CMediaViewWnd() {
  SetContextMenu(148, 1064);
  m_caption = true;
  if (CImgStabApp* app = GetImgStabApp()) m_backgroundImage = &app->GetDialogBackground();
}

CMediaViewWnd::~CMediaViewWnd() {
  // Deletes both players; the second call finds no player left and resets slider and bar only if
  // their windows still exist.
  CloseVideo(0);
  CloseVideo(1);
}

std::string CMediaViewWnd::JobPath(int index) {
  CImgStabApp* app = GetImgStabApp();
  if (app == nullptr) return {};
  return index == 0 ? app->GetJob().source : app->GetJob().destination;
}

bool CMediaViewWnd::JobProcessing() {
  CImgStabApp* app = GetImgStabApp();
  return app != nullptr && app->IsProcessing() != 0;
}

// m_loaded alone is not enough: a failed LoadVideo leaves a player with m_loaded false, and
// CloseVideo deletes the player.
bool CMediaViewWnd::IsCurrentOpen() const { return CurrentPlayer() != nullptr && m_loaded[m_current]; }

// --- opening and closing -----------------------------------------------------------------

void CMediaViewWnd::CloseVideo(int index) {
  // The slot is cleared before the window is destroyed, so CurrentPlayer no longer returns this
  // player during destruction.
  if (CQXDirectShowPlayer* player = m_players[index]) {
    m_players[index] = nullptr;
    if (player->GetSafeHwnd() != nullptr) player->DestroyWindow();
    delete player;
  }
  m_loaded[index] = false;
  m_paths[index].clear();
  m_positions[index] = 0.0;
  // The slider, timer and bar are shared, so they are reset only when the other slot is empty too.
  if (m_players[1 - index] != nullptr) return;
  if (GetSafeHwnd() != nullptr && m_slider.GetSafeHwnd() != nullptr) {
    m_slider.SetRange(0, 1);
    m_slider.SetPos(0);
    m_slider.EnableWindow(FALSE);
    m_slider.Invalidate();
    if (m_controlBar != nullptr) m_controlBar->SetPlayState(0);
  }
  // Nothing plays any more: the position no longer needs following.
  if (GetSafeHwnd() != nullptr) KillTimer(kTimerId);
  if (m_controlBar != nullptr && m_controlBar->GetSafeHwnd() != nullptr) m_controlBar->UpdateButtons(nullptr);
}

void CMediaViewWnd::EnableFrame(bool disable) {
  CImgBaseFrameWnd::EnableFrame(disable);
  // The frame enables every child, but the slider has a position to show only while a video
  // is loaded: without one it stays as CloseVideo left it, whatever set the job meanwhile.
  const bool loaded = (m_players[0] != nullptr && m_loaded[0]) || (m_players[1] != nullptr && m_loaded[1]);
  if (!disable && !loaded && m_slider.GetSafeHwnd() != nullptr) m_slider.EnableWindow(FALSE);
}

void CMediaViewWnd::CloseAllVideos() {
  CloseVideo(0);
  CloseVideo(1);
  if (GetSafeHwnd() != nullptr) Invalidate();
}

BOOL CMediaViewWnd::LoadVideo(const std::string& path, int index) {
  if (m_players[index] == nullptr) {
    auto* player = new CQXDirectShowPlayer;
    // Made at zero size; OnVideoOpened calls UpdateDisplaySize, which gives it its box.
    if (!player->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, CRect(0, 0, 0, 0),
                        this, kPlayerIdBase + static_cast<UINT>(index))) {
      delete player;
      return FALSE;
    }
    player->ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    // The pane is the listener, so OnVideoOpened and OnPlayerError arrive here while Open runs.
    player->SetListener(this);
    m_players[index] = player;
  }
  // Only OnVideoOpened during Open sets this back, and it marks m_current, which is why m_current
  // is switched before Open.
  m_loaded[index] = false;
  const int previous = m_current;
  m_current = index;
  // The player reports the opened video (OnVideoOpened), or its failure, before Open returns.
  m_opening = path;
  const BOOL opened = m_players[index]->Open(path);
  // Cleared on either result, so later errors are charged to m_paths[m_current].
  m_opening.clear();
  if (!opened) {
    m_current = previous;
    // The player no longer shows the file it had: its path would make it count as open.
    m_paths[index].clear();
    return FALSE;
  }
  // The destination is only looked at: the source's sound would clash with it.
  if (index == 1) m_players[index]->EnableAudio(false);
  m_paths[index] = path;
  // OnPaint recomputes m_title from m_paths, so this lasts only until the next paint.
  m_title = path;
  return TRUE;
}

void CMediaViewWnd::SelectVideo(int index) {
  CQXDirectShowPlayer* player = m_players[index];
  if (player == nullptr || !m_loaded[index]) return;
  m_current = index;
  // With matching durations both stored positions are already equal; otherwise the newly current
  // one is read from its player.
  if (!DurationsMatch()) m_positions[index] = player->GetPosition(TRUE);
  if (m_controlBar != nullptr) {
    m_title = m_paths[index];
    // The range is in frames of the now current video, so one slider position means different
    // times in the two videos.
    if (m_slider.GetSafeHwnd() != nullptr) m_slider.SetRange(0, static_cast<int>(player->GetFrameCount()));
    player->SetPosition(m_positions[index], TRUE);
    // Updates bar, time code and slider at once rather than at the next timer tick.
    OnTimerTick();
  }
  if (GetSafeHwnd() != nullptr) {
    Invalidate();
    UpdateWindow();
  }
}

void CMediaViewWnd::PlayVideo(int index) {
  const std::string wanted = JobPath(index);
  // An empty job path equals an empty slot, so with no job and nothing loaded only SelectVideo
  // runs, and it returns.
  if (wanted == m_paths[index]) {
    SelectVideo(index);
    if (IsCurrentOpen()) {
      CurrentPlayer()->SetPosition(0.0, TRUE);
      CurrentPlayer()->Play();
      OnTimerTick();
    }
    // Set even when nothing is loaded, so later commands look at this index.
    m_current = index;
    return;
  }
  // After a successful load the paths agree, so the second call plays.
  if (LoadVideo(wanted, index)) {
    // Gives the new player its box before the nested call plays it.
    UpdateDisplaySize();
    if (m_paths[index] == wanted) PlayVideo(index);
  }
}

void CMediaViewWnd::ToggleVideo(int index) {
  const std::string wanted = JobPath(index);
  // A different job file is loaded, and the file already shown is closed, so repeated calls
  // alternate between showing and hiding it.
  if (wanted != m_paths[index]) {
    if (LoadVideo(wanted, index)) UpdateDisplaySize();
  } else {
    CloseVideo(index);
    // The other video becomes current while it is still loaded.
    if (m_loaded[1 - index]) SelectVideo(1 - index);
  }
  if (GetSafeHwnd() != nullptr) Invalidate();
}

// --- two videos --------------------------------------------------------------------------

bool CMediaViewWnd::BothVideosOpen() const {
  // Checks the files on disk, not m_loaded: a file removed after opening no longer counts, and
  // stat runs on every call.
  return m_players[0] != nullptr && m_players[1] != nullptr && FileExists(m_paths[0]) && FileExists(m_paths[1]);
}

bool CMediaViewWnd::DurationsMatch() const {
  if (!BothVideosOpen()) return false;
  return std::fabs(m_players[0]->GetDuration() - m_players[1]->GetDuration()) < kSameDuration;
}

void CMediaViewWnd::SeekBothProportional(double t) {
  if (m_players[0] == nullptr || m_players[1] == nullptr) return;
  const double source = m_players[0]->GetDuration();
  // ratio is destination duration over source duration: source 20 s and destination 10 s give 0.5,
  // so 8 s in the source puts the destination at 4 s. A zero source duration gives 1.
  const double ratio = source == 0.0 ? 1.0 : m_players[1]->GetDuration() / source;
  if (m_current == 0) {
    m_players[0]->SetPosition(t, TRUE);
    m_players[1]->SetPosition(ratio * t, TRUE);
  } else if (ratio != 0.0) {
    m_players[0]->SetPosition(t / ratio, TRUE);
    m_players[1]->SetPosition(t, TRUE);
  }
}

void CMediaViewWnd::SynchronizeOther() {
  if (DurationsMatch()) {
    // Same time in both when the durations match; otherwise the proportional seek, which also sets
    // the current one again at its own time.
    OtherPlayer()->SetPosition(CurrentPlayer()->GetPosition(TRUE), TRUE);
  } else if (BothVideosOpen()) {
    SeekBothProportional(CurrentPlayer()->GetPosition(TRUE));
  }
}

void CMediaViewWnd::OnTimerTick() {
  if (!IsCurrentOpen() || m_controlBar == nullptr) return;
  CQXDirectShowPlayer* player = CurrentPlayer();
  const double t = player->GetPosition(TRUE);
  // With matching durations both stored positions follow, so switching videos keeps the place;
  // otherwise only the current one is stored.
  if (DurationsMatch()) {
    m_positions[0] = m_positions[1] = t;
  } else {
    m_positions[m_current] = t;
  }
  m_controlBar->UpdateButtons(player);
  // Frames, through the player's conversion, to match the frame range set in OnVideoOpened and
  // SelectVideo.
  if (m_slider.GetSafeHwnd() != nullptr) m_slider.SetPos(static_cast<int>(player->FrameFromTime(t)));
}

// --- geometry ----------------------------------------------------------------------------

void CMediaViewWnd::UpdateDisplaySize() {
  if (CQXDirectShowPlayer* player = CurrentPlayer()) player->RefreshVideo();
  const CRect content = GetContentRect();
  const int w = content.Width();
  const int h = content.Height();
  // The room of one video, within the content rectangle: the left half beside the other
  // above the slider and the bar, or the upper half above it. Above and below each box stays
  // room for its label (the box is centred), so no label reaches the caption bar or the box
  // above it.
  const int margin = std::max(8, LabelRoom());
  // Side by side keeps 50 pixels for slider and bar; stacked halves each lose 28. With 800 x 500
  // and lfHeight -13, the margin is 19, so the room is 384 x 412.
  int availableWidth = w > h ? w / 2 : w;
  int availableHeight = w > h ? h - 50 : h / 2 - 28;
  availableWidth -= 16;
  availableHeight -= 2 * margin;
  // 4:3 default when nothing is loaded or the player reports no size.
  long videoWidth = 128;
  long videoHeight = 96;
  if (IsCurrentOpen() && CurrentPlayer()->GetVideoWidth() > 0 && CurrentPlayer()->GetVideoHeight() > 0) {
    videoWidth = CurrentPlayer()->GetVideoWidth();
    videoHeight = CurrentPlayer()->GetVideoHeight();
  }
  // A 640 x 480 video in 384 x 412 gives min(0.6, 0.858) = 0.6, so the box is 384 x 288.
  double scale = std::min(static_cast<double>(availableWidth) / static_cast<double>(videoWidth),
                          static_cast<double>(availableHeight) / static_cast<double>(videoHeight));
  // A pane smaller than its margins shows no box rather than a turned-over one.
  if (!(scale > 0.0)) scale = 0.0;
  m_displayWidth = static_cast<int>(static_cast<double>(videoWidth) * scale);
  m_displayHeight = static_cast<int>(static_cast<double>(videoHeight) * scale);
  PositionPlayers();
}

int CMediaViewWnd::LabelRoom() {
  LOGFONT font{};
  m_guiSet.GetFont().GetLogFont(&font);
  // lfHeight is negative for a character height, so -13 gives 19 pixels.
  return 6 - static_cast<int>(font.lfHeight);
}

CRect CMediaViewWnd::GetDisplayRect(int index) const {
  const CRect content = GetContentRect();
  const int l = content.left;
  const int t = content.top;
  const int w = content.Width();
  const int h = content.Height();
  const int dw = m_displayWidth;
  const int dh = m_displayHeight;
  // Each box is centred in its half of the content rectangle (above the slider and bar).
  if (w > h) {
    const int half = w / 2;
    const int cx = half / 2;
    const int cy = (h - 50) / 2;
    // dw/2 on both sides rounds an odd width down to even.
    CRect box(l + cx - dw / 2, t + cy - dh / 2, l + cx + dw / 2, t + cy + dh / 2);
    if (index == 1) box.OffsetRect(half, 0);
    return box;
  }
  // Each stacked half is (h - 56)/2, the h/2 - 28 UpdateDisplaySize used: h 600 gives 272, with
  // centres at y 136 and 408.
  const int half = (h - 56) / 2;
  const int cx = w / 2;
  const int cy = half / 2;
  CRect box(l + cx - dw / 2, t + cy - dh / 2, l + cx + dw / 2, t + cy + dh / 2);
  if (index == 1) box.OffsetRect(0, half);
  return box;
}

void CMediaViewWnd::PositionPlayers() {
  auto place = [this](int index) {
    const CRect box = GetDisplayRect(index);
    // Only reached for indices that BothVideosOpen or IsCurrentOpen checked, so the player exists.
    m_players[index]->MoveWindow(&box, TRUE);
    m_players[index]->ResizeVideo(box.Width(), box.Height());
  };
  // With one video open, the other player window, if any, stays where it was.
  if (BothVideosOpen()) {
    place(0);
    place(1);
  } else if (IsCurrentOpen()) {
    place(m_current);
  }
}

// --- the players' reports ----------------------------------------------------------------

void CMediaViewWnd::OnPlayerMouse(UINT kind, UINT /*flags*/, int /*x*/, int /*y*/) {
  // Only the low word of kind is compared; a value of 1 gives the pane focus.
  if ((kind & 0xFFFF) == 1) SetFocus();
}

void CMediaViewWnd::OnPlayerClicked(UINT /*kind*/, UINT /*flags*/, int /*x*/, int /*y*/) {
  if (!BothVideosOpen()) return;
  // Uses the cursor now, not x and y, in this window's client coordinates so it can be compared
  // with the display boxes.
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  for (int index = 0; index < 2; ++index) {
    if (GetDisplayRect(index).PtInRect(cursor)) {
      SelectVideo(index);
      return;
    }
  }
}

void CMediaViewWnd::OnPlayerWarning(LPCSTR text) { AfxMessageBox(text, MB_ICONWARNING); }

void CMediaViewWnd::OnPlayerError(LPCSTR text) {
  // The player's text names no file: what is wrong with the one it failed on comes first.
  const std::string& path = m_opening.empty() ? m_paths[m_current] : m_opening;
  // LoadVideo has already switched m_current to the index being opened, so this tells whether the
  // destination failed.
  const std::string cause = path.empty() ? std::string() : CFailureHint::ForVideo(path, m_current == 1);
  AfxMessageBox(CFailureHint::CauseFirst(cause, text ? text : "").c_str(), MB_ICONWARNING);
}

void CMediaViewWnd::OnVideoOpened() {
  // m_current was set by LoadVideo before Open, so this marks the video being opened.
  m_loaded[m_current] = true;
  if (CQXDirectShowPlayer* player = CurrentPlayer()) {
    // Opened videos start paused with the slider at 0; PlayVideo or OnPlay starts playback.
    player->Pause();
    player->ShowWindow(SW_SHOW);
    if (m_slider.GetSafeHwnd() != nullptr) {
      m_slider.SetRange(0, static_cast<int>(player->GetFrameCount()));
      m_slider.SetPos(0);
      m_slider.EnableWindow(TRUE);
      m_slider.Invalidate();
    }
    if (m_controlBar != nullptr) m_controlBar->UpdateButtons(player);
    UpdateDisplaySize();
  }
  if (GetSafeHwnd() != nullptr) Invalidate();
}

void CMediaViewWnd::OnPlaybackStopped() {
  if (m_controlBar != nullptr) {
    // Shows Pause pressed and stops the timer, so the slider stays where playback ended.
    m_controlBar->SetPlayState(kPause);
    m_controlBar->UpdateButtons(CurrentPlayer());
  }
  if (GetSafeHwnd() != nullptr) KillTimer(kTimerId);
}

void CMediaViewWnd::OnPlaybackStarted() {
  if (m_controlBar != nullptr) {
    m_controlBar->SetPlayState(kPlay);
    m_controlBar->UpdateButtons(CurrentPlayer());
  }
  // Polls the position every 250 ms through OnTimer; SetTimer with the same id replaces a running
  // timer.
  if (GetSafeHwnd() != nullptr) SetTimer(kTimerId, 250, nullptr);
}

// --- commands ----------------------------------------------------------------------------

void CMediaViewWnd::OnPlay() {
  if (!IsCurrentOpen()) return;
  CurrentPlayer()->Play();
  // The other video plays along only when durations match.
  if (DurationsMatch()) OtherPlayer()->Play();
  OnTimerTick();
}

void CMediaViewWnd::OnPause() {
  if (!IsCurrentOpen()) return;
  CurrentPlayer()->Pause();
  if (DurationsMatch()) OtherPlayer()->Pause();
  OnTimerTick();
}

void CMediaViewWnd::OnMediaStart() {
  if (!IsCurrentOpen()) return;
  // Each seek or step moves the current video, then SynchronizeOther moves the other one.
  CurrentPlayer()->SeekToStart();
  SynchronizeOther();
  OnTimerTick();
}

void CMediaViewWnd::OnFrameBack() {
  if (!IsCurrentOpen()) return;
  CurrentPlayer()->StepBackward();
  SynchronizeOther();
  OnTimerTick();
}

void CMediaViewWnd::OnFrameForward() {
  if (!IsCurrentOpen()) return;
  CurrentPlayer()->StepForward();
  SynchronizeOther();
  OnTimerTick();
}

void CMediaViewWnd::OnMediaEnd() {
  if (!IsCurrentOpen()) return;
  CurrentPlayer()->SeekToEnd();
  SynchronizeOther();
  OnTimerTick();
}

void CMediaViewWnd::OnShowBoth() {
  const std::string source = JobPath(0);
  const std::string destination = JobPath(1);
  // Each video loads only when its job path differs from the one shown; the last one loaded
  // successfully becomes current.
  if (source != m_paths[0]) LoadVideo(source, 0);
  if (destination != m_paths[1]) LoadVideo(destination, 1);
  UpdateDisplaySize();
}

void CMediaViewWnd::OnBrowse() {
  // Every video the program reads shows at first, not only AVI files.
  const std::string filter = CSourceProbe::VideoFileFilter() + "AVI Files (*.avi)|*.avi||";
  CFileDialog dialog(TRUE, "avi", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(), this);
  if (dialog.DoModal() != IDOK) return;
  // Opens into the source slot without changing JobPath(0), so a later source toggle sees a
  // different path and loads the job's file.
  LoadVideo(dialog.GetPathName(), 0);
}

void CMediaViewWnd::OnUpdatePlay(CCmdUI* cmdUI) {
  // Play and the seek commands are also greyed while the application is processing.
  cmdUI->Enable(IsCurrentOpen() && !CurrentPlayer()->IsPlaying() && !JobProcessing());
}

void CMediaViewWnd::OnUpdatePause(CCmdUI* cmdUI) { cmdUI->Enable(IsCurrentOpen() && CurrentPlayer()->IsPlaying()); }

void CMediaViewWnd::OnUpdateSourceDisplayed(CCmdUI* cmdUI) {
  cmdUI->Enable(!JobPath(0).empty());
  // Checked while the slot has a player, loaded or not.
  cmdUI->SetCheck(m_players[0] != nullptr ? 1 : 0);
}

void CMediaViewWnd::OnUpdateDestinationDisplayed(CCmdUI* cmdUI) {
  cmdUI->Enable(!JobPath(1).empty());
  cmdUI->SetCheck(m_players[1] != nullptr ? 1 : 0);
}

void CMediaViewWnd::OnUpdateShowBoth(CCmdUI* cmdUI) { cmdUI->Enable(!JobPath(0).empty() && !JobPath(1).empty()); }

void CMediaViewWnd::OnCaptionToggled() { PostViewCommand(kViewMediaCommand); }

// --- messages ----------------------------------------------------------------------------

LRESULT CMediaViewWnd::OnToolbarButton(WPARAM command, LPARAM) {
  // The toggles work with nothing open; the other commands need an open current video, and an
  // unlisted command plays.
  if (command == kSourceDisplayed) {
    ToggleVideo(0);
  } else if (command == kDestinationDisplayed) {
    ToggleVideo(1);
  } else if (IsCurrentOpen()) {
    switch (command) {
      case kFrameBack: OnFrameBack(); break;
      case kFrameForward: OnFrameForward(); break;
      case kPause: OnPause(); break;
      case kMediaEnd: OnMediaEnd(); break;
      case kMediaStart: OnMediaStart(); break;
      default: OnPlay(); break;
    }
  }
  return 1;
}

LRESULT CMediaViewWnd::OnSliderChanged(WPARAM, LPARAM) {
  if (!IsCurrentOpen() || m_controlBar == nullptr) return 1;
  CQXDirectShowPlayer* player = CurrentPlayer();
  // The slider position is a frame number of the current video, turned into its time.
  const double t = player->TimeFromFrame(m_slider.GetPos());
  player->SetPosition(t, TRUE);
  const bool same = DurationsMatch();
  if (same) {
    OtherPlayer()->SetPosition(t, TRUE);
    m_controlBar->UpdateButtons(player);
  } else if (BothVideosOpen()) {
    SeekBothProportional(t);
  }
  m_controlBar->UpdateButtons(player);
  if (same) {
    m_positions[0] = m_positions[1] = t;
  } else {
    m_positions[m_current] = t;
  }
  return 1;
}

void CMediaViewWnd::OnTimer(UINT_PTR id) {
  if (id == kTimerId) OnTimerTick();
  // Every id, this pane's included, also reaches the base class.
  CImgBaseFrameWnd::OnTimer(id);
}

int CMediaViewWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CImgBaseFrameWnd::OnCreate(cs) == -1) return -1;
  if (!m_slider.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kSliderId)) return -1;
  // Disabled at 0 of 0..1 until a video opens.
  m_slider.SetRange(0, 1);
  m_slider.SetPos(0);
  m_slider.EnableWindow(FALSE);
  m_controlBar = new CMediaViewControlWnd;
  if (!m_controlBar->CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                              CRect(0, 0, 0, 0), this, 0)) {
    m_controlBar = nullptr;
    return -1;
  }
  return 0;
}

void CMediaViewWnd::OnSize(UINT type, int cx, int cy) {
  CImgBaseFrameWnd::OnSize(type, cx, cy);
  if (GetSafeHwnd() == nullptr) return;
  const CRect content = GetContentRect();
  UpdateDisplaySize();
  // Slider 18 high at 50 from the bottom, bar 22 high at 28 from the bottom, both 6 in from each
  // side: the room the display code keeps below the videos.
  if (m_slider.GetSafeHwnd() != nullptr)
    m_slider.MoveWindow(content.left + 6, content.bottom - 50, content.Width() - 12, 18, TRUE);
  if (m_controlBar != nullptr)
    m_controlBar->MoveWindow(content.left + 6, content.bottom - 28, content.Width() - 12, 22, TRUE);
}

void CMediaViewWnd::OnShowWindow(BOOL show, UINT status) {
  CWnd::OnShowWindow(show, status);
  // Only the current player is shown or hidden with the pane.
  if (IsCurrentOpen()) CurrentPlayer()->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CMediaViewWnd::OnLButtonUp(UINT flags, CPoint point) {
  CImgBaseFrameWnd::OnLButtonUp(flags, point);
  // The source box is tested first, so it wins where the two boxes overlap.
  if (GetDisplayRect(0).PtInRect(point)) {
    ToggleVideo(0);
  } else if (GetDisplayRect(1).PtInRect(point)) {
    ToggleVideo(1);
  }
}

void CMediaViewWnd::OnDestroy() {
  // Killed before the base class destroys the window.
  KillTimer(kTimerId);
  // The bar is a frame that deletes itself with its window.
  m_controlBar = nullptr;
  CImgBaseFrameWnd::OnDestroy();
}

void CMediaViewWnd::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  CQXMemDC dc(&paint, client);
  dc.SetBkMode(TRANSPARENT);
  CFont* oldFont = dc.SelectObject(&m_guiSet.GetFont());
  // Recomputed on every paint from the current slot.
  m_title = m_loaded[m_current] ? m_paths[m_current] : LoadText(kNoVideoText);
  DrawBackground(&dc);
  if (IsWindowEnabled()) {
    // The label rectangle grows by LabelRoom above and below; without DT_VCENTER the text sits at
    // its top, above the box.
    const int grow = LabelRoom();
    for (int index = 0; index < 2; ++index) {
      const CRect box = GetDisplayRect(index);
      CRect label = box;
      label.InflateRect(0, grow);
      dc.DrawText(LoadText(index == 0 ? kSourceLabel : kDestinationLabel), &label, DT_CENTER | DT_EXPANDTABS);
      dc.Draw3dRect(&box, GetSysColor(COLOR_BTNSHADOW), kWhite);
      CRect hint = box;
      // The hint sits inside the box, 4 pixels in at the sides and 32 at top and bottom.
      hint.InflateRect(-4, -32);
      dc.DrawText(LoadText(index == 0 ? kClickSourceText : kClickDestinationText), &hint,
                  DT_CENTER | DT_VCENTER | DT_EXPANDTABS);
    }
    // The loaded current video gets a frame 2 pixels outside its box, red on top and left, green
    // on bottom and right.
    if (m_loaded[m_current]) {
      CRect frame = GetDisplayRect(m_current);
      frame.InflateRect(2, 2);
      dc.Draw3dRect(&frame, kRed, kGreen);
    }
  }
  dc.SelectObject(oldFont);
}
