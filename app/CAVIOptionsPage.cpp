/*
 * Edits the favourite compressor and the compressor mode on one options-sheet page, reusing the
 * compressor dialog's static helpers and control ids. OnInitDialog fills the list from the
 * application's compressors and shows the favourite's values, or the job's when there is no
 * favourite or its name is not in the list. The check, edit and spin handlers keep the edits
 * enabled and in range while the page is open. OnOK writes the job, the chosen list entry and the
 * favourite from one setting, then stores the mode from the radio group.
 */
#include "CAVIOptionsPage.h"

#include <algorithm>

#include "CCompressorDlg.h"
#include "CImgStabApp.h"
#include "CSpinButtonCtrl.h"
#include "ControlMessages.h"
#include "DataExchange.h"

using namespace compressor_controls;

namespace {
// First control of the radio group that DDX_Radio reads into m_Mode as a zero-based index.
constexpr int kFavoriteRadio = 1032;
}  // namespace

BEGIN_MESSAGE_MAP(CAVIOptionsPage, CPropertyPage)
  ON_BN_CLICKED(kKeyFrameCheck, OnKeyFrameClicked)
  ON_BN_CLICKED(kBitRateCheck, OnBitRateClicked)
  ON_EN_CHANGE(kQuality, OnQualityChange)
  ON_EN_CHANGE(kKeyFrame, OnKeyFrameChange)
  ON_NOTIFY(UDN_DELTAPOS, kBitRateSpin, OnBitRateSpin)
END_MESSAGE_MAP()

CAVIOptionsPage::CAVIOptionsPage() : CPropertyPage(IDD), m_App(GetImgStabApp()) {}

// Modes 1 and 2 map to radios 0 and 1, and every other mode, 0 included, maps to radio 2. Since
// ModeOfRadio(2) gives 0, mode 0 survives a round trip, while mode 5 comes back as 0.
int CAVIOptionsPage::RadioOfMode(int mode) {
  switch (mode) {
    case 1:
      return 0;
    case 2:
      return 1;
    default:
      return 2;
  }
}

// -1 (no radio checked) and 2 both fall to the default and give mode 0.
int CAVIOptionsPage::ModeOfRadio(int radio) {
  switch (radio) {
    case 0:
      return 1;
    case 1:
      return 2;
    default:
      return 0;
  }
}

void CAVIOptionsPage::DoDataExchange(CDataExchange* exchange) {
  CPropertyPage::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_CompressorList);
  DDX_Control(exchange, kQuality, m_QualityEdit);
  DDX_Control(exchange, kKeyFrame, m_KeyFrameEdit);
  DDX_Check(exchange, kKeyFrameCheck, m_KeyFrameValid);
  DDX_Check(exchange, kBitRateCheck, m_BitRateValid);
  DDX_Text(exchange, kBitRate, m_BitRateKbits);
  DDX_Radio(exchange, kFavoriteRadio, m_Mode);
}

BOOL CAVIOptionsPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(kKeyFrameSpin))) spin->SetRange(0, kMaxKeyFrame);
  if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(kQualitySpin))) spin->SetRange(0, kMaxQuality);
  // This first exchange attaches the list and number edits through DDX_Control, so the fill and
  // ShowSetting below can use them.
  UpdateData(FALSE);
  if (m_App != nullptr) {
    const CStabilizationJob& job = m_App->GetJob();
    const CTesselineCompressor* favorite = m_App->GetFavorite();
    // A favourite the list no longer holds shows the job's values rather than none.
    if (favorite != nullptr &&
        CCompressorDlg::FillCompressorList(m_CompressorList, m_App->GetCompressors(), favorite->GetName())) {
      ShowSetting(favorite->GetSetting());
    } else {
      // Refilling on the job's name also leaves entry 0 chosen when that name is not found either.
      CCompressorDlg::FillCompressorList(m_CompressorList, m_App->GetCompressors(), job.compressorName);
      ShowSetting(CCompressorSetting(job.bitrate, job.bitrate_valid, job.quality, job.quality_valid,
                                     job.keyframe, job.keyframe_valid));
    }
    m_Mode = RadioOfMode(m_App->GetSettings().GetCompressorMode());
  }
  // Pushes the mapped m_Mode to the radios; the exchange inside ShowSetting ran before m_Mode was
  // set here.
  UpdateData(FALSE);
  return TRUE;
}

void CAVIOptionsPage::ShowSetting(const CCompressorSetting& setting) {
  m_QualityEdit.SetValue(setting.quality);
  m_KeyFrameEdit.SetValue(setting.keyframe);
  m_KeyFrameValid = setting.keyframe_valid;
  m_BitRateValid = setting.bitrate_valid;
  m_BitRateKbits = CCompressorDlg::BitsToKilobits(setting.bitrate);
  UpdateData(FALSE);
  // Each value edit is enabled only while its member check is set; the value stays in the edit
  // either way.
  if (CWnd* edit = GetDlgItem(kBitRate)) edit->EnableWindow(m_BitRateValid != 0);
  if (CWnd* edit = GetDlgItem(kKeyFrame)) edit->EnableWindow(m_KeyFrameValid != 0);
}

std::string CAVIOptionsPage::ChosenName() const {
  const int chosen = m_CompressorList.GetCurSel();
  // GetCurSel gives a negative index when nothing is chosen, and OnOK then skips the list entry
  // and the favourite.
  if (chosen < 0) return std::string();
  std::string name;
  m_CompressorList.GetLBText(chosen, name);
  return name;
}

void CAVIOptionsPage::OnKeyFrameClicked() {
  UpdateData(TRUE);
  if (CWnd* edit = GetDlgItem(kKeyFrame)) edit->EnableWindow(m_KeyFrameValid != 0);
}

void CAVIOptionsPage::OnBitRateClicked() {
  UpdateData(TRUE);
  if (CWnd* edit = GetDlgItem(kBitRate)) edit->EnableWindow(m_BitRateValid != 0);
}

// The page holds its numbers in range as the dialog does: a quality of 150 would reach the
// compressor as 1.5.
void CAVIOptionsPage::OnQualityChange() {
  CCompressorDlg::ClampNumberEdit(m_QualityEdit, kMaxQuality);
}

void CAVIOptionsPage::OnKeyFrameChange() {
  CCompressorDlg::ClampNumberEdit(m_KeyFrameEdit, kMaxKeyFrame);
}

void CAVIOptionsPage::OnBitRateSpin(NMHDR* header, LRESULT* result) {
  *result = 0;
  // A bit-rate text that is not a number fails the exchange and leaves the value untouched.
  // Otherwise the arrow's delta is subtracted: at 128, up (delta -1) gives 129 and down gives 127;
  // at 0, down stays 0.
  if (!UpdateData(TRUE)) return;
  const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
  m_BitRateKbits = std::max(0.0, m_BitRateKbits - change->iDelta);
  UpdateData(FALSE);
}

void CAVIOptionsPage::OnOK() {
  // A bit rate that is no number was refused with its message; nothing half-taken is written.
  if (!UpdateData(TRUE)) return;
  if (m_App != nullptr) {
    // Quality is always marked applied (1), while bit rate and key frame keep their checks. The
    // edits' values are truncated into range, e.g. 42.7 gives quality 42.
    const CCompressorSetting setting(CCompressorDlg::KilobitsToBits(m_BitRateKbits), m_BitRateValid,
                                     CCompressorDlg::NumberEditValue(m_QualityEdit, kMaxQuality), 1,
                                     CCompressorDlg::NumberEditValue(m_KeyFrameEdit, kMaxKeyFrame),
                                     m_KeyFrameValid);
    CStabilizationJob& job = m_App->GetJob();
    CCompressorDlg::WriteJob(job, setting);
    const std::string name = ChosenName();
    CTesselineCompressors& list = m_App->GetCompressors();
    if (!name.empty() && list.Select(name) && list.GetCurrent() != nullptr) {
      list.GetCurrent()->SetSetting(setting);
      list.GetCurrent()->SetChanged(1);
      job.compressorName = name;
      // Only a chosen entry that the list can select updates that entry, the job's compressor name
      // and the favourite. The job's values and the mode are written regardless.
      m_App->SetFavoriteCompressor(name, setting);
    }
    m_App->GetSettings().SetCompressorMode(ModeOfRadio(m_Mode));
  }
  CPropertyPage::OnOK();
}
