#pragma once
// The media pane: previews the job's source and destination videos, one at a time or side
// by side, in kit player windows it makes on demand, with a position slider and the
// play-control bar under them. When both videos are open and their durations agree within
// 0.1 s, play, pause and every seek act on both, so the result is watched in step with the
// source; otherwise a seek moves the other video to the same fraction of its duration.

#include <string>

#include "CCmdUI.h"
#include "CImgBaseFrameWnd.h"
#include "CMediaViewControlWnd.h"
#include "CQXAbstractMediaPlayerListener.h"
#include "CQXDirectShowPlayer.h"
#include "CQXSliderCtrl.h"

class CMediaViewWnd : public CImgBaseFrameWnd, public CQXAbstractMediaPlayerListener {
 public:
  /// Child ids: the slider, and the players 5000 + index (the destination's equals the
  /// slider's; nothing looks a child up by its id).
  static constexpr UINT kSliderId = 5001;
  static constexpr UINT kPlayerIdBase = 5000;
  static constexpr UINT_PTR kTimerId = 529;

  CMediaViewWnd();
  ~CMediaViewWnd() override;

  /// Closes that video's player: no player, not loaded, no path, position 0. With no player
  /// left the slider and the bar are reset.
  void CloseVideo(int index);
  /// Closes both videos (before a job starts, and when a new source is chosen).
  void CloseAllVideos();
  /// Plays the job's source (0) or destination (1) from its start, loading it first when
  /// another file is open there.
  void PlayVideo(int index);
  /// Opens path as video index in its player (made when missing); the video becomes current.
  /// FALSE when the player could not be made or the file not opened.
  BOOL LoadVideo(const std::string& path, int index);
  /// Makes video index current when it is loaded.
  void SelectVideo(int index);
  /// Loads the job's video of that index when another (or none) is shown, else closes it.
  void ToggleVideo(int index);
  /// Both players exist and both paths name existing files.
  bool BothVideosOpen() const;
  /// Both videos are open and their durations differ by less than 0.1 s.
  bool DurationsMatch() const;
  /// Moves both videos to the same fraction of their durations: t in the current video.
  void SeekBothProportional(double t);
  /// Follows the current player's position with the bar, time code and slider.
  void OnTimerTick();
  /// Sizes the display boxes to the pane keeping the current video's aspect (128 x 96 when
  /// none is loaded) and moves the players there.
  void UpdateDisplaySize();
  /// The display box of video index in client coordinates.
  CRect GetDisplayRect(int index) const;
  void PositionPlayers();

  /// The current video is loaded and has a player.
  bool IsCurrentOpen() const;
  int GetCurrentVideo() const { return m_current; }
  bool IsLoaded(int index) const { return m_loaded[index]; }
  const std::string& GetPath(int index) const { return m_paths[index]; }
  double GetStoredPosition(int index) const { return m_positions[index]; }
  CQXDirectShowPlayer* GetPlayer(int index) const { return m_players[index]; }
  CQXSliderCtrl& GetSlider() { return m_slider; }
  CMediaViewControlWnd* GetControlBar() const { return m_controlBar; }
  int GetDisplayWidth() const { return m_displayWidth; }
  int GetDisplayHeight() const { return m_displayHeight; }
  const std::string& GetTitle() const { return m_title; }

  /// Hides the pane through the main window's View command.
  void OnCaptionToggled() override;
  /// The frame's enabling, except that the slider stays disabled while no video is loaded.
  void EnableFrame(bool disable) override;
  /// How far above its box a video's label begins (6 pixels over the label font's height).
  int LabelRoom();

  // The players' reports.
  void OnPlayerMouse(UINT kind, UINT flags, int x, int y) override;
  void OnPlayerClicked(UINT kind, UINT flags, int x, int y) override;
  void OnPlayerWarning(LPCSTR text) override;
  void OnPlayerError(LPCSTR text) override;
  void OnVideoOpened() override;
  void OnPlaybackStopped() override;
  void OnPlaybackStarted() override;
  void OnPlayerIdle() override {}

  // Commands (also reached from the main window and the play-control bar).
  void OnPlay();
  void OnPause();
  void OnMediaStart();
  void OnFrameBack();
  void OnFrameForward();
  void OnMediaEnd();
  void OnSourceDisplayed() { ToggleVideo(0); }
  void OnDestinationDisplayed() { ToggleVideo(1); }
  void OnShowBoth();
  /// Previews an AVI file the user chooses as the source video.
  void OnBrowse();

 protected:
  DECLARE_MESSAGE_MAP()

  /// The job's source (0) or destination (1); empty without an application.
  static std::string JobPath(int index);
  static bool JobProcessing();

  int OnCreate(LPCREATESTRUCT cs);
  void OnSize(UINT type, int cx, int cy);
  void OnShowWindow(BOOL show, UINT status);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnDestroy();
  void OnPaint();
  void OnTimer(UINT_PTR id);
  LRESULT OnToolbarButton(WPARAM command, LPARAM);
  LRESULT OnSliderChanged(WPARAM, LPARAM);

  void OnUpdatePlay(CCmdUI* cmdUI);
  void OnUpdatePause(CCmdUI* cmdUI);
  void OnUpdateSourceDisplayed(CCmdUI* cmdUI);
  void OnUpdateDestinationDisplayed(CCmdUI* cmdUI);
  void OnUpdateShowBoth(CCmdUI* cmdUI);
  void OnUpdateBrowse(CCmdUI* cmdUI) { cmdUI->Enable(TRUE); }

  /// After a seek or step of the current video: the other one follows.
  void SynchronizeOther();
  CQXDirectShowPlayer* CurrentPlayer() const { return m_players[m_current]; }
  CQXDirectShowPlayer* OtherPlayer() const { return m_players[1 - m_current]; }

  CQXSliderCtrl m_slider;
  CMediaViewControlWnd* m_controlBar = nullptr;
  int m_displayWidth = 128;
  int m_displayHeight = 96;
  bool m_loaded[2] = {false, false};
  std::string m_paths[2];
  CQXDirectShowPlayer* m_players[2] = {nullptr, nullptr};
  int m_current = 0;
  double m_positions[2] = {0.0, 0.0};
  /// The file a player is opening (its failures name it), else empty.
  std::string m_opening;
};
