/*
 * Shows the job's four correction ranges as whole milliseconds at the source's frame time, and
 * writes them back to the job as frames on OK. OnInitDialog ties the controls to their members,
 * fixes the allowed span from 0 to the length of kMaxFrames frames, and fills the edits through
 * ShowJobRanges. OnSpin steps an edit's text, and each EN_CHANGE of the four edits reaches
 * OnRangeChange, which pulls an out-of-span value back to the nearer limit. The static conversions
 * hold the arithmetic: frame times are in 100 ns units, so one frame lasts T / 10000 ms.
 */
#include "CCustomMotionProfileDlg.h"

#include <climits>
#include <cmath>
#include <string>

#include "CImgStabApp.h"
#include "CTargetWindowDlg.h"
#include "ControlMessages.h"
#include "DataExchange.h"

namespace {

constexpr UINT kButtonBackground = 143;
// Given to each hover button as the third image of SetImages; the other three are 0.
constexpr UINT kHoverImage = 153;

/// Rounds half up and holds the result inside the int range (a huge frame time would wrap).
int RoundToInt(double value) {
  // Adding 0.5 before floor rounds halves upward, negatives too: 2.5 gives 3 and -2.5 gives -2.
  const double rounded = std::floor(value + 0.5);
  // The negated test also catches NaN, for which every comparison is false; NaN is not above 0, so
  // it yields INT_MIN.
  if (!(rounded > INT_MIN)) return rounded > 0 ? INT_MAX : INT_MIN;  // NaN and below
  // Out-of-range values clamp here because casting them to int would be undefined.
  if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(rounded);
}

}  // namespace

BEGIN_MESSAGE_MAP(CCustomMotionProfileDlg, CQXDialog)
  ON_NOTIFY_RANGE(UDN_DELTAPOS, CCustomMotionProfileDlg::kVerticalSpin, CCustomMotionProfileDlg::kRotationSpin, OnSpin)
  ON_CONTROL_RANGE(EN_CHANGE, CCustomMotionProfileDlg::kVerticalPan, CCustomMotionProfileDlg::kRotation, OnRangeChange)
  ON_BN_CLICKED(CCustomMotionProfileDlg::kResetButton, OnReset)
  ON_BN_CLICKED(CCustomMotionProfileDlg::kTargetButton, OnTargetWindow)
END_MESSAGE_MAP()

CCustomMotionProfileDlg::CCustomMotionProfileDlg(CWnd* parent)
    : CQXDialog(IDD, parent), m_App(GetImgStabApp()) {}

int64_t CCustomMotionProfileDlg::EffectiveFrameTime(int64_t frameTime) {
  // A zero or negative frame time falls back to the default, which also keeps MillisecondsToFrames
  // from dividing by zero.
  return frameTime > 0 ? frameTime : kDefaultFrameTime;
}

int CCustomMotionProfileDlg::FramesToMilliseconds(int frames, int64_t frameTime) {
  // Multiplying by 0.0001 turns 100 ns units into milliseconds: 10 frames at 400000 give 10 x
  // 400000 x 0.0001 = 400 ms.
  return RoundToInt(static_cast<double>(frames) * static_cast<double>(EffectiveFrameTime(frameTime)) *
                    0.0001);
}

int CCustomMotionProfileDlg::MillisecondsToFrames(double milliseconds, int64_t frameTime) {
  // The milliseconds are first rounded to whole ones, the numbers the edits show: 12.6 ms becomes
  // 13.
  const double whole = std::floor(milliseconds + 0.5);
  // Frames are ms x 10000 / T, rounded: 400 ms at 400000 gives 10, and 13 ms gives 0.325, so 0.
  return RoundToInt(whole * 10000.0 / static_cast<double>(EffectiveFrameTime(frameTime)));
}

int CCustomMotionProfileDlg::MaximumMilliseconds(int64_t frameTime) {
  // At the default frame time 400000 x 0.0001 x 40 = 1600 ms; at 333667 it is 1334.668, so 1335.
  return RoundToInt(static_cast<double>(EffectiveFrameTime(frameTime)) * 0.0001 * kMaxFrames);
}

int64_t CCustomMotionProfileDlg::FrameTime() const {
  // Without an application object the frame time is 0, which the conversions turn into the
  // default.
  return m_App != nullptr ? m_App->GetSettings().frameTime : 0;
}

void CCustomMotionProfileDlg::DoDataExchange(CDataExchange* exchange) {
  CQXDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kZoom, m_ZoomEdit);
  DDX_Control(exchange, kRotation, m_RotationEdit);
  DDX_Control(exchange, kVerticalPan, m_VerticalPanEdit);
  DDX_Control(exchange, kHorizontalPan, m_HorizontalPanEdit);
  DDX_Control(exchange, kTargetButton, m_TargetButton);
  DDX_Control(exchange, kResetButton, m_ResetButton);
}

// An edit's id and its spin's id give the same edit, so OnSpin and OnRangeChange share one lookup;
// any other id, such as 1059 or 1060 inside the spin range, gives null.
CQXNumberEdit* CCustomMotionProfileDlg::EditOf(int id) {
  switch (id) {
    case kHorizontalPan:
    case kHorizontalSpin:
      return &m_HorizontalPanEdit;
    case kVerticalPan:
    case kVerticalSpin:
      return &m_VerticalPanEdit;
    case kZoom:
    case kZoomSpin:
      return &m_ZoomEdit;
    case kRotation:
    case kRotationSpin:
      return &m_RotationEdit;
    default:
      return nullptr;
  }
}

void CCustomMotionProfileDlg::ShowJobRanges() {
  if (m_App == nullptr) return;
  const CStabilizationJob& job = m_App->GetJob();
  const int64_t t = FrameTime();
  // Each edit is paired with the job's stored frames, so all four convert with the same frame time
  // t.
  const std::pair<CQXNumberEdit*, int> shown[] = {{&m_HorizontalPanEdit, job.rangeHorizontalPan},
                                                  {&m_VerticalPanEdit, job.rangeVerticalPan},
                                                  {&m_ZoomEdit, job.rangeZoom},
                                                  {&m_RotationEdit, job.rangeRotation}};
  // Whole numbers as digits: "%G" would show 1000000 as 1E+06.
  for (const auto& [edit, frames] : shown)
    edit->SetWindowText(std::to_string(FramesToMilliseconds(frames, t)).c_str());
}

BOOL CCustomMotionProfileDlg::OnInitDialog() {
  CQXDialog::OnInitDialog();
  UpdateData(FALSE);  // attaches the edits and buttons before they are filled
  // The span is fixed once per opening from the frame time at that moment; OnRangeChange and OnOK
  // both clamp against it.
  m_Maximum = MaximumMilliseconds(FrameTime());
  m_Minimum = 0;
  ShowJobRanges();
  if (m_App != nullptr) {
    SetBackgroundImage(&m_App->GetDialogBackground());
    for (CQXHoverButton* button : {&m_OkButton, &m_CancelButton, &m_ResetButton, &m_TargetButton}) {
      // A button not tied to a control has no window and is skipped.
      if (button->m_hWnd == nullptr) continue;
      button->SetBackground(&m_App->GetButtonBackground(), true);
      button->SetImages(0, 0, kHoverImage, 0);
    }
    const CStabilizationJob& job = m_App->GetJob();
    const bool edges = job.cropMode != 0 || job.zoomMode != 0;
    const bool sized = job.inputWidth != 0 || job.inputHeight != 0;
    // The target window editor is offered only when the job crops or zooms and knows its input
    // size.
    if (CWnd* button = GetDlgItem(kTargetButton)) button->EnableWindow(edges && sized);
  }
  // Hidden in the template; the window layer would show it with the dialog.
  if (CWnd* reset = GetDlgItem(kResetButton)) reset->ShowWindow(SW_HIDE);
  UpdateData(FALSE);
  return TRUE;
}

void CCustomMotionProfileDlg::OnSpin(UINT id, NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
  CQXNumberEdit* edit = EditOf(static_cast<int>(id));
  if (edit != nullptr && edit->m_hWnd != nullptr) {
    const int value = RoundToInt(edit->GetValue());
    // The current value, rounded, has the spin's delta subtracted; widening to int64_t keeps that
    // subtraction from overflowing at the int limits.
    edit->SetWindowText(std::to_string(static_cast<int64_t>(value) - change->iDelta).c_str());
  }
  // The step is taken here: the spin would write its own position (held in 0..100) over it.
  *result = 1;
}

void CCustomMotionProfileDlg::OnRangeChange(UINT id) {
  CQXNumberEdit* edit = EditOf(static_cast<int>(id));
  if (edit == nullptr || edit->m_hWnd == nullptr) return;
  const double value = edit->GetValue();
  // Only out-of-span text is rewritten, to the nearer limit; text inside the span is left as
  // typed.
  if (value > m_Maximum)
    edit->SetWindowText(std::to_string(m_Maximum).c_str());
  else if (value < m_Minimum)
    edit->SetWindowText(std::to_string(m_Minimum).c_str());
}

void CCustomMotionProfileDlg::OnReset() {
  if (m_App == nullptr) return;
  // The job's ranges change at once, before OK is pressed.
  m_App->GetJob().ApplyNormalPreset();
  ShowJobRanges();
  UpdateData(FALSE);
}

void CCustomMotionProfileDlg::OnTargetWindow() {
  CTargetWindowDlg dialog;
  // A result of -1 means the target window dialog could not be created, which is then reported
  // through the application.
  if (dialog.DoModal() == -1 && m_App != nullptr)
    m_App->ShowDialogFailure("the target window dialog", CTargetWindowDlg::IDD);
}

void CCustomMotionProfileDlg::OnOK() {
  // A failed exchange keeps the dialog open and the job unchanged.
  if (!UpdateData(TRUE)) return;
  if (m_App != nullptr) {
    CStabilizationJob& job = m_App->GetJob();
    const int64_t t = FrameTime();
    // Held in range here too: a value pasted past the checks stays within the filter's 40.
    const auto frames = [&](const CQXNumberEdit& edit) {
      double ms = edit.GetValue();
      // At the default frame time, 2000 ms becomes 1600 and then 40 frames; the negated test sends
      // NaN to the minimum.
      if (!(ms >= m_Minimum)) ms = m_Minimum;
      if (ms > m_Maximum) ms = m_Maximum;
      return MillisecondsToFrames(ms, t);
    };
    job.rangeHorizontalPan = frames(m_HorizontalPanEdit);
    job.rangeVerticalPan = frames(m_VerticalPanEdit);
    job.rangeZoom = frames(m_ZoomEdit);
    job.rangeRotation = frames(m_RotationEdit);
  }
  EndDialog(IDOK);
}
