#pragma once
// "AVI Mode Options" (page 181 of the options sheet): the favourite compressor with its
// values and the compressor mode (ask, favourite, same as the source). OK writes the job,
// the chosen list entry and the favourite, then the mode.

#include <string>

#include "CComboBox.h"
#include "CCompressorSetting.h"
#include "CPropertyPage.h"
#include "CQXNumberEdit.h"

class CImgStabApp;

class CAVIOptionsPage : public CPropertyPage {
public:
  enum { IDD = 181 };

  /// The page for the application object's job, compressor list and favourite.
  CAVIOptionsPage();
  ~CAVIOptionsPage() override = default;

  BOOL OnInitDialog() override;
  /// Writes the job, the chosen entry, the favourite and the compressor mode.
  void OnOK() override;

  /// The radio index (0 favourite, 1 same as the source, 2 ask) of a compressor mode.
  static int RadioOfMode(int mode);
  /// The compressor mode of a radio index; none checked (-1) asks.
  static int ModeOfRadio(int radio);

protected:
  DECLARE_MESSAGE_MAP()

  void DoDataExchange(CDataExchange* exchange) override;
  void OnKeyFrameClicked();
  void OnBitRateClicked();
  void OnQualityChange();
  void OnKeyFrameChange();
  void OnBitRateSpin(NMHDR* header, LRESULT* result);

  void ShowSetting(const CCompressorSetting& setting);
  std::string ChosenName() const;

  CImgStabApp* m_App;
  CComboBox m_CompressorList;
  CQXNumberEdit m_QualityEdit;
  CQXNumberEdit m_KeyFrameEdit;
  int m_KeyFrameValid = 0;
  int m_BitRateValid = 0;
  double m_BitRateKbits = 0;
  int m_Mode = -1;
};
