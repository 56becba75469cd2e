#pragma once
// The file settings pane ("File Settings", string 261): a pane frame with a caption that holds
// the form of the source and destination paths (CSettingsFormView), sized to its content.

#include "CImgBaseFrameWnd.h"

class CSettingsFormView;

class CSettingsView : public CImgBaseFrameWnd {
 public:
  CSettingsView();
  ~CSettingsView() override;

  /// The base's; a sunken edge, no border, and a class with the arrow and the window colour.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  /// Hides the pane through the main window's View command.
  void OnCaptionToggled() override;
  /// The form shows the job's source and destination again (the main window calls it).
  void ReloadFromJob();

  /// The form; null when it could not be made.
  CSettingsFormView* GetForm() const { return m_form; }

 protected:
  DECLARE_MESSAGE_MAP()

  /// Makes the form; 1 (the pane is still made) when it could not be made.
  int OnCreate(LPCREATESTRUCT cs);
  void OnSize(UINT type, int cx, int cy);
  void DeleteForm();

  CSettingsFormView* m_form = nullptr;
};
