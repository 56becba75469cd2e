#pragma once
// The main window's status pane: a caption bar over a progress bar that shows the running
// job's progress; the caption bar says how the last run ended.

#include "CImgBaseFrameWnd.h"
#include "CQXGradientPrgCtrl.h"
#include "ProcessMessages.h"

class CStatusWnd : public CImgBaseFrameWnd {
 public:
  CStatusWnd();
  ~CStatusWnd() override = default;

  /// Hides the pane through the main window's View command.
  void OnCaptionToggled() override;
  /// The bar position a progress in hundredths of a percent shows: any progress at all shows
  /// at least 1, and nothing beyond 100.
  static int ProgressPosition(WPARAM hundredths);

  CQXGradientPrgCtrl& GetProgressBar() { return m_progress; }
  /// The caption bar's text: how the last run ended; empty before and during a run.
  void SetOutcome(const std::string& text);
  const std::string& GetOutcome() const { return m_title; }

 protected:
  DECLARE_MESSAGE_MAP()

  int OnCreate(LPCREATESTRUCT cs);
  void OnSize(UINT type, int cx, int cy);
  /// 10000 finished (completion colours), 0 a new run (normal colours), else the position.
  LRESULT OnProcessProgress(WPARAM hundredths, LPARAM frames);

  CQXGradientPrgCtrl m_progress;
};
