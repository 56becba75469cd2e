#pragma once
// The play-control bar under the media pane: Play, Pause, To Begin, Frame Backwards, Frame
// Forward and To End as 24 x 24 buttons with tooltips, and the player's time code at the
// right end. Its clicks go to the media pane, its parent.

#include "CQXTimeCode.h"
#include "CQXTransBmp.h"
#include "CToolBarWnd.h"

class CQXAbstractMediaPlayer;

class CMediaViewControlWnd : public CToolBarWnd {
 public:
  CMediaViewControlWnd();
  ~CMediaViewControlWnd() override = default;

  /// The six buttons, all disabled until a player is given.
  void CreateButtons() override;
  /// Play or Pause pressed while it is the play state, else hover or the button's own state;
  /// a disabled bar shows its plain colour. The time code box follows in both cases.
  void DrawButtons(CDC* dc) override;
  /// Remembers the button and toggles it between checked and normal.
  void OnButtonClicked(CToolBarButtonInfo* button) override;

  /// Shows command (183 or 184, 0 none) as the pressed one; repaints when it changed.
  void SetPlayState(int command);
  int GetPlayState() const { return m_playState; }
  /// Takes the player's time code and enables the buttons by its state; without a player
  /// every button is disabled and the last time code stays.
  void UpdateButtons(CQXAbstractMediaPlayer* player);
  void SetTimeCode(const CQXTimeCode& timeCode) { m_timeCode = timeCode; }
  const CQXTimeCode& GetTimeCode() const { return m_timeCode; }
  /// The box the time code is drawn in.
  CRect GetTimeCodeRect() const;

 protected:
  DECLARE_MESSAGE_MAP()

  int OnCreate(LPCREATESTRUCT cs);

  CQXTimeCode m_timeCode;
  CQXTransBmp m_clock;
  int m_playState = 0;
};
