#pragma once
// The options sheet's DV page: the DV AVI file type, the DV encoder's video format and the
// size DV sources are decoded at, each a radio group over one stored setting. A stored value
// the page does not know checks no radio and stays as it was when the sheet is confirmed.

#include "CPropertyPage.h"

class CImgStabAppSettings;

class CDVOptionsPage : public CPropertyPage {
 public:
  /// The page over the settings (the application's when null).
  explicit CDVOptionsPage(CImgStabAppSettings* settings = nullptr);
  ~CDVOptionsPage() override = default;

  BOOL OnInitDialog() override;
  /// The controls' values into the settings; the sheet's OK and Apply both come here.
  void OnOK() override;

  /// Each choice from its stored value; an unknown value leaves the choice as it is.
  void LoadFromSettings();
  /// Each choice that is one of the page's into its setting; -1 leaves the setting.
  void SaveToSettings();

  int m_dvAviFileType = -1;
  int m_videoFormat = -1;
  int m_resolution = -1;

 protected:
  void DoDataExchange(CDataExchange* exchange) override;

 private:
  CImgStabAppSettings* m_settings;
};
