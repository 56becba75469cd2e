#pragma once
// "Compressor Settings" (dialog 151): the AVI compressor of the job and its bit rate, quality
// and key-frame interval. OK writes the job and the chosen entry of the application's
// compressor list (stored at exit); Cancel leaves both as they were.

#include <string>

#include "CComboBox.h"
#include "CCompressorSetting.h"
#include "CQXDialog.h"
#include "CQXNumberEdit.h"

class CImgStabApp;
class CStabilizationJob;
class CTesselineCompressors;

/// Control ids shared by dialog 151 and page 181.
namespace compressor_controls {
constexpr int kList = 1087;
constexpr int kQuality = 1088;
constexpr int kQualitySpin = 1092;
constexpr int kKeyFrameCheck = 1089;
constexpr int kKeyFrame = 1090;
constexpr int kKeyFrameSpin = 1091;
constexpr int kBitRateCheck = 1095;
constexpr int kBitRate = 1093;
constexpr int kBitRateSpin = 1044;
constexpr int kInputCompressor = 1094;
constexpr int kMaxQuality = 100;
constexpr int kMaxKeyFrame = 99;
}  // namespace compressor_controls

class CCompressorDlg : public CQXDialog {
public:
  enum { IDD = 151 };

  /// The dialog for the application object's job and compressor list.
  explicit CCompressorDlg(CWnd* parent = nullptr);
  ~CCompressorDlg() override = default;

  BOOL OnInitDialog() override;
  /// Writes the job and the chosen list entry, then closes.
  void OnOK() override;

  /// The shown kilobits per second as bits per second, rounded half up and held inside
  /// 0..INT_MAX (a huge or negative rate would wrap).
  static int KilobitsToBits(double kilobits);
  static double BitsToKilobits(int bits) { return bits * 0.001; }
  /// Fills box with the list's names in order and selects the entry of name: one equal to
  /// it (any case) before one that merely begins with it, else the first. True when found.
  static bool FillCompressorList(CComboBox& box, const CTesselineCompressors& list, const std::string& name);
  /// Holds the number edit's value inside 0..maximum (not a number: 0), changing the text
  /// only when it is out of range.
  static void ClampNumberEdit(CQXNumberEdit& edit, int maximum);
  /// The number edit's value truncated to an integer inside 0..maximum.
  static int NumberEditValue(const CQXNumberEdit& edit, int maximum);
  /// The job's compressor values from a setting; the job's quality switch stays.
  static void WriteJob(CStabilizationJob& job, const CCompressorSetting& setting);

protected:
  DECLARE_MESSAGE_MAP()

  void DoDataExchange(CDataExchange* exchange) override;
  void OnKeyFrameClicked();
  void OnBitRateClicked();
  void OnQualityChange();
  void OnKeyFrameChange();
  void OnBitRateSpin(NMHDR* header, LRESULT* result);
  void OnCompressorChange();

  /// Shows a setting's values and checks, enabling the edits by the checks.
  void ShowSetting(const CCompressorSetting& setting);
  /// The setting the controls hold (after UpdateData(TRUE)); quality applied.
  CCompressorSetting TakeSetting() const;
  /// The chosen entry's name; empty when none is chosen.
  std::string ChosenName() const;
  /// Enables the edit by its check and repaints its place on the dialog.
  void EnableByCheck(int editId, int checked);
  /// The first part of the set-up shared with the favourite dialog: list and job's values.
  void InitFromJob();

  CImgStabApp* m_App;
  CComboBox m_CompressorList;
  CQXNumberEdit m_QualityEdit;
  CQXNumberEdit m_KeyFrameEdit;
  int m_KeyFrameValid = 0;
  int m_BitRateValid = 0;
  double m_BitRateKbits = 0;
};
