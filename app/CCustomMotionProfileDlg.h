#pragma once
// "Custom Motion Profile" (dialog 154): the job's four correction ranges, kept in frames,
// shown and taken in milliseconds at the source's frame time (40 ms a frame when unknown),
// each held between 0 and the duration of 40 frames. Leads on to the target window editor.

#include <cstdint>

#include "CQXDialog.h"
#include "CQXHoverButton.h"
#include "CQXNumberEdit.h"

class CImgStabApp;

class CCustomMotionProfileDlg : public CQXDialog {
public:
  enum { IDD = 154 };
  /// Edits, their spins and the buttons of template 154.
  enum {
    kVerticalPan = 1054,
    kHorizontalPan = 1055,
    kZoom = 1056,
    kRotation = 1057,
    kVerticalSpin = 1058,
    kHorizontalSpin = 1061,
    kZoomSpin = 1062,
    kRotationSpin = 1063,
    kResetButton = 1021,
    kTargetButton = 1024
  };
  /// The frame time (100 ns units) taken when the source's is unknown: 25 frames a second.
  static constexpr int64_t kDefaultFrameTime = 400000;
  /// The longest range the filter takes, in frames.
  static constexpr int kMaxFrames = 40;

  /// The dialog for the application object's job.
  explicit CCustomMotionProfileDlg(CWnd* parent = nullptr);
  ~CCustomMotionProfileDlg() override = default;

  BOOL OnInitDialog() override;
  /// Stores the four ranges in frames, then closes.
  void OnOK() override;

  /// The frame time the dialog converts with: the given one, or 40 ms when it is not positive.
  static int64_t EffectiveFrameTime(int64_t frameTime);
  /// frames x T x 0.0001 rounded half up, within the int range.
  static int FramesToMilliseconds(int frames, int64_t frameTime);
  /// round(round(ms) x 10000 / T), within the int range.
  static int MillisecondsToFrames(double milliseconds, int64_t frameTime);
  /// The duration of 40 frames in milliseconds, rounded half up.
  static int MaximumMilliseconds(int64_t frameTime);

  int GetMaximum() const { return m_Maximum; }
  int GetMinimum() const { return m_Minimum; }

protected:
  DECLARE_MESSAGE_MAP()

  void DoDataExchange(CDataExchange* exchange) override;
  void OnSpin(UINT id, NMHDR* header, LRESULT* result);
  void OnRangeChange(UINT id);
  void OnReset();
  void OnTargetWindow();

  /// The edits show the job's ranges in milliseconds.
  void ShowJobRanges();
  CQXNumberEdit* EditOf(int id);
  int64_t FrameTime() const;

  CImgStabApp* m_App;
  CQXNumberEdit m_ZoomEdit;
  CQXNumberEdit m_RotationEdit;
  CQXNumberEdit m_VerticalPanEdit;
  CQXNumberEdit m_HorizontalPanEdit;
  CQXHoverButton m_TargetButton;
  CQXHoverButton m_ResetButton;
  int m_Maximum = 0;
  int m_Minimum = 0;
};
