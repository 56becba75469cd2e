#pragma once
// The stabilization settings pane ("Vantal Settings", string 260): a pane frame with a caption
// that holds the form of the edge treatment and the motion correction (CSettingsCalcFormView).

#include "CImgBaseFrameWnd.h"

class CSettingsCalcFormView;

class CSettingsCalcView : public CImgBaseFrameWnd {
 public:
  CSettingsCalcView();
  ~CSettingsCalcView() override;

  /// Hides the pane through the main window's View command.
  void OnCaptionToggled() override;
  /// The form's motion correction (0 Normal, 1 Strong, 2 Custom Settings), applied to the
  /// job; nothing without a form.
  void SetMotionCorrection(int choice);
  /// The form shows its choices again.
  void RedisplayValues();

  /// The form; null when it could not be made.
  CSettingsCalcFormView* GetForm() const { return m_form; }

 protected:
  DECLARE_MESSAGE_MAP()

  /// Makes the form; 1 (the pane is still made) when it could not be made.
  int OnCreate(LPCREATESTRUCT cs);
  void OnSize(UINT type, int cx, int cy);
  void DeleteForm();

  CSettingsCalcFormView* m_form = nullptr;
};
