/*
 * Edits the job's AVI compressor and its bit rate, quality and key-frame values. It also supplies
 * static helpers, shared with the options page and the favourite dialog, that convert bit rates,
 * fill the list, clamp and read number edits and write the job. InitFromJob fills the list on the
 * job's compressor and shows the job's values, and choosing another entry shows that entry's
 * stored setting. OK builds one setting from the controls and writes it to the job and the chosen
 * list entry. The bit rate is shown in kilobits but kept in bits.
 */
#include "CCompressorDlg.h"

#include <strings.h>

#include <climits>
#include <cmath>
#include <cstdlib>

#include "CButton.h"
#include "CImgStabApp.h"
#include "CSpinButtonCtrl.h"
#include "ControlMessages.h"
#include "DataExchange.h"

using namespace compressor_controls;

namespace {
constexpr UINT kHoverImage = 153;
}  // namespace

BEGIN_MESSAGE_MAP(CCompressorDlg, CQXDialog)
  ON_BN_CLICKED(kKeyFrameCheck, OnKeyFrameClicked)
  ON_BN_CLICKED(kBitRateCheck, OnBitRateClicked)
  ON_EN_CHANGE(kQuality, OnQualityChange)
  ON_EN_CHANGE(kKeyFrame, OnKeyFrameChange)
  ON_NOTIFY(UDN_DELTAPOS, kBitRateSpin, OnBitRateSpin)
  ON_CBN_SELCHANGE(kList, OnCompressorChange)
END_MESSAGE_MAP()

CCompressorDlg::CCompressorDlg(CWnd* parent) : CQXDialog(IDD, parent), m_App(GetImgStabApp()) {}

int CCompressorDlg::KilobitsToBits(double kilobits) {
  // Rounds half up: 1.5 gives 1500 bits and 0.0004 gives 0, while 3e6 kilobits (3e9 bits) is held
  // at INT_MAX.
  const double bits = std::floor(kilobits * 1000.0 + 0.5);
  if (!(bits > 0)) return 0;  // negative, or not a number
  if (bits >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(bits);
}

bool CCompressorDlg::FillCompressorList(CComboBox& box, const CTesselineCompressors& list,
                                        const std::string& name) {
  box.ResetContent();
  for (size_t i = 0; i < list.GetCount(); ++i) box.AddString(list.GetAt(i)->GetName().c_str());
  // Entry 0 stays chosen when the name is not found, and the return is then false.
  box.SetCurSel(0);
  // An exact name first: a prefix search alone finds "Motion JPEG 2000" for "Motion JPEG"
  // when it stands earlier in the list.
  int found = box.FindStringExact(-1, name.c_str());
  if (found < 0) found = box.FindString(-1, name.c_str());
  if (found < 0) return false;
  box.SetCurSel(found);
  return true;
}

void CCompressorDlg::ClampNumberEdit(CQXNumberEdit& edit, int maximum) {
  if (edit.m_hWnd == nullptr) return;
  const std::string text = edit.GetWindowText();
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  const char* replacement = nullptr;
  std::string bound;
  // Text with no parsed digits (empty text included), or a negative or NaN value, becomes "0". A
  // value above the maximum becomes the maximum, e.g. "150" with 100 gives "100".
  if (end == text.c_str() || !(value >= 0)) {
    replacement = "0";
  } else if (value > maximum) {
    bound = std::to_string(maximum);
    replacement = bound.c_str();
  }
  // Comparing first leaves an in-range text alone. A replaced text is in range, so if the new text
  // raises the change handler again, nothing more changes.
  if (replacement != nullptr && text != replacement) edit.SetWindowText(replacement);
}

int CCompressorDlg::NumberEditValue(const CQXNumberEdit& edit, int maximum) {
  const double value = edit.GetValue();
  // Truncates: 42.7 gives 42, 150 with maximum 100 gives 100, and NaN or negative values give 0.
  if (!(value > 0)) return 0;
  if (value >= maximum) return maximum;
  return static_cast<int>(value);
}

void CCompressorDlg::WriteJob(CStabilizationJob& job, const CCompressorSetting& setting) {
  job.keyframe_valid = setting.keyframe_valid;
  job.quality = setting.quality;
  job.keyframe = setting.keyframe;
  job.bitrate = setting.bitrate;
  job.bitrate_valid = setting.bitrate_valid;
}

void CCompressorDlg::DoDataExchange(CDataExchange* exchange) {
  CQXDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_CompressorList);
  DDX_Control(exchange, kQuality, m_QualityEdit);
  DDX_Control(exchange, kKeyFrame, m_KeyFrameEdit);
  DDX_Check(exchange, kKeyFrameCheck, m_KeyFrameValid);
  DDX_Check(exchange, kBitRateCheck, m_BitRateValid);
  DDX_Text(exchange, kBitRate, m_BitRateKbits);
}

void CCompressorDlg::InitFromJob() {
  if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(kKeyFrameSpin))) spin->SetRange(0, kMaxKeyFrame);
  if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(kQualitySpin))) spin->SetRange(0, kMaxQuality);
  UpdateData(FALSE);  // attaches the list and the number edits
  // The input compressor's text is kept but never shown; hidden here too, as the window
  // layer shows a template's hidden control with its dialog.
  if (CWnd* input = GetDlgItem(kInputCompressor)) {
    input->SetWindowText("XXXXXXX");
    input->ShowWindow(SW_HIDE);
  }
  if (m_App == nullptr) return;
  const CStabilizationJob& job = m_App->GetJob();
  // The list and edits show the job's values whatever the favourite is; the favourite dialog
  // overrides them afterwards.
  FillCompressorList(m_CompressorList, m_App->GetCompressors(), job.compressorName);
  ShowSetting(CCompressorSetting(job.bitrate, job.bitrate_valid, job.quality, job.quality_valid, job.keyframe,
                                 job.keyframe_valid));
  SetBackgroundImage(&m_App->GetDialogBackground());
  for (CQXHoverButton* button : {&m_OkButton, &m_CancelButton}) {
    button->SetBackground(&m_App->GetButtonBackground(), true);
    button->SetImages(0, 0, kHoverImage, 0);
  }
}

BOOL CCompressorDlg::OnInitDialog() {
  CQXDialog::OnInitDialog();
  InitFromJob();
  // Pushes the members once more after InitFromJob, also when it returned early without an
  // application object.
  UpdateData(FALSE);
  return TRUE;
}

void CCompressorDlg::ShowSetting(const CCompressorSetting& setting) {
  m_QualityEdit.SetValue(setting.quality);
  m_KeyFrameEdit.SetValue(setting.keyframe);
  m_KeyFrameValid = setting.keyframe_valid;
  m_BitRateValid = setting.bitrate_valid;
  m_BitRateKbits = BitsToKilobits(setting.bitrate);
  UpdateData(FALSE);
  EnableByCheck(kBitRate, m_BitRateValid);
  EnableByCheck(kKeyFrame, m_KeyFrameValid);
}

CCompressorSetting CCompressorDlg::TakeSetting() const {
  // Quality is always marked applied (1); only bit rate and key frame follow their check boxes.
  return CCompressorSetting(KilobitsToBits(m_BitRateKbits), m_BitRateValid,
                            NumberEditValue(m_QualityEdit, kMaxQuality), 1,
                            NumberEditValue(m_KeyFrameEdit, kMaxKeyFrame), m_KeyFrameValid);
}

std::string CCompressorDlg::ChosenName() const {
  const int chosen = m_CompressorList.GetCurSel();
  if (chosen < 0) return std::string();
  std::string name;
  m_CompressorList.GetLBText(chosen, name);
  return name;
}

void CCompressorDlg::EnableByCheck(int editId, int checked) {
  CWnd* edit = GetDlgItem(editId);
  if (edit == nullptr) return;
  edit->EnableWindow(checked != 0);
  CRect place;
  edit->GetWindowRect(&place);
  // Converts the edit's screen rectangle to dialog client coordinates, so only that area of the
  // dialog is redrawn.
  ScreenToClient(&place);
  InvalidateRect(&place);
}

void CCompressorDlg::OnKeyFrameClicked() {
  UpdateData(TRUE);
  EnableByCheck(kKeyFrame, m_KeyFrameValid);
}

void CCompressorDlg::OnBitRateClicked() {
  UpdateData(TRUE);
  EnableByCheck(kBitRate, m_BitRateValid);
}

void CCompressorDlg::OnQualityChange() {
  ClampNumberEdit(m_QualityEdit, kMaxQuality);
}

void CCompressorDlg::OnKeyFrameChange() {
  ClampNumberEdit(m_KeyFrameEdit, kMaxKeyFrame);
}

void CCompressorDlg::OnBitRateSpin(NMHDR* header, LRESULT* result) {
  *result = 0;
  if (!UpdateData(TRUE)) return;
  // The spin has no buddy and its default range, so its up arrow reports -1.
  const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
  // With 128 shown, up gives 129 and down gives 127, and down at 0 stays 0. A text that is not a
  // number stops at the exchange above.
  m_BitRateKbits = std::max(0.0, m_BitRateKbits - change->iDelta);
  UpdateData(FALSE);
}

void CCompressorDlg::OnCompressorChange() {
  if (m_App == nullptr) return;
  CTesselineCompressors& list = m_App->GetCompressors();
  // The stored setting of the new entry replaces whatever was typed. An entry the list cannot
  // select leaves the controls as they are.
  if (!list.Select(ChosenName()) || list.GetCurrent() == nullptr) return;
  ShowSetting(list.GetCurrent()->GetSetting());
}

void CCompressorDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (m_App != nullptr) {
    const CCompressorSetting setting = TakeSetting();
    CStabilizationJob& job = m_App->GetJob();
    // The job takes the values even when no entry is chosen; its compressor name and the list
    // entry change only for a chosen entry that the list can select.
    WriteJob(job, setting);
    const std::string name = ChosenName();
    CTesselineCompressors& list = m_App->GetCompressors();
    if (!name.empty() && list.Select(name) && list.GetCurrent() != nullptr) {
      list.GetCurrent()->SetSetting(setting);
      list.GetCurrent()->SetChanged(1);
      job.compressorName = name;
    }
  }
  // The values were written before EndDialog, and a failed exchange above keeps the dialog open.
  EndDialog(IDOK);
}
