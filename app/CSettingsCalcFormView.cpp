/*
 * Binds two radio groups to the application's job. Each edge treatment click writes the zoom, crop
 * and related fields at once. Each motion correction click applies a preset or opens the custom
 * profile dialog. ChooseMotionCorrection keeps m_motionCorrection in step with what could actually
 * be applied, and DoDataExchange carries both choices between the radios and the members.
 */
#include "CSettingsCalcFormView.h"

#include "CCustomMotionProfileDlg.h"
#include "CImgStabApp.h"
#include "DataExchange.h"

namespace {
// The estimation mode that every edge treatment writes into the job.
constexpr int kDefaultEstimationMode = 3;
}  // namespace

BEGIN_MESSAGE_MAP(CSettingsCalcFormView, CImgBaseFormView)
  ON_BN_CLICKED(kZoomToFill, OnZoomToFill)
  ON_BN_CLICKED(kCropBorders, OnCropBorders)
  ON_BN_CLICKED(kNoEdgeCorrection, OnNoEdgeCorrection)
  ON_BN_CLICKED(kNormal, OnNormal)
  ON_BN_CLICKED(kStrong, OnStrong)
  ON_BN_CLICKED(kCustom, OnCustom)
END_MESSAGE_MAP()

CSettingsCalcFormView::CSettingsCalcFormView() : CImgBaseFormView(IDD) {
  // This runs before the form has a window, so the job is written directly with the defaults the
  // radios show first.
  if (CImgStabApp* app = GetImgStabApp()) SetBackgroundImage(&app->GetDialogBackground());
  ApplyEdgeTreatment(kEdgeZoom);
  if (CStabilizationJob* job = Job()) job->ApplyNormalPreset();
}

CStabilizationJob* CSettingsCalcFormView::Job() {
  CImgStabApp* app = GetImgStabApp();
  return app != nullptr ? &app->GetJob() : nullptr;
}

void CSettingsCalcFormView::DoDataExchange(CDataExchange* exchange) {
  CImgBaseFormView::DoDataExchange(exchange);
  // Each member holds the index of the checked radio within its group, which matches the kMotion
  // and kEdge values.
  DDX_Radio(exchange, kNormal, m_motionCorrection);
  DDX_Radio(exchange, kZoomToFill, m_edgeTreatment);
}

void CSettingsCalcFormView::ApplyEdgeTreatment(int choice) {
  CStabilizationJob* job = Job();
  if (job == nullptr) return;
  job->zoomMode = choice == kEdgeZoom ? 1 : 0;
  job->cropMode = choice == kEdgeCrop ? 1 : 0;
  // Every edge treatment clears fillEdges and resets the estimation mode to 3, so switching
  // treatments discards any earlier value of either.
  job->fillEdges = 0;
  job->motionEstimationMode = kDefaultEstimationMode;
}

bool CSettingsCalcFormView::ApplyMotionCorrection(int choice) {
  CStabilizationJob* job = Job();
  if (choice == kMotionNormal) {
    if (job != nullptr) job->ApplyNormalPreset();
  } else if (choice == kMotionStrong) {
    if (job != nullptr) job->ApplyStrongPreset();
  } else if (choice == kMotionCustom) {
    // Its answer does not matter: OK has written the job, Cancel left it as it was.
    CCustomMotionProfileDlg dialog;
    // -1 means the dialog could not be shown, which is different from OK or Cancel.
    if (dialog.DoModal() == -1) {
      if (CImgStabApp* app = GetImgStabApp())
        app->ShowDialogFailure("the custom motion profile dialog", CCustomMotionProfileDlg::IDD);
      return false;
    }
  }
  return true;
}

void CSettingsCalcFormView::ChooseMotionCorrection(int choice) {
  const int previous = m_motionCorrection;
  m_motionCorrection = choice;
  if (ApplyMotionCorrection(choice)) return;
  // Restoring the earlier index and writing it back to the radios unchecks the Custom radio that
  // the click had checked.
  m_motionCorrection = previous;
  if (GetSafeHwnd() != nullptr) UpdateData(FALSE);
}

// The clicks write the job at once; the choice is kept as well, so that the form shows it
// again when the main window has it redisplay its values.
void CSettingsCalcFormView::OnZoomToFill() {
  m_edgeTreatment = kEdgeZoom;
  ApplyEdgeTreatment(kEdgeZoom);
}

void CSettingsCalcFormView::OnCropBorders() {
  m_edgeTreatment = kEdgeCrop;
  ApplyEdgeTreatment(kEdgeCrop);
}

void CSettingsCalcFormView::OnNoEdgeCorrection() {
  m_edgeTreatment = kEdgeNone;
  ApplyEdgeTreatment(kEdgeNone);
}

void CSettingsCalcFormView::OnNormal() {
  ChooseMotionCorrection(kMotionNormal);
}

void CSettingsCalcFormView::OnStrong() {
  ChooseMotionCorrection(kMotionStrong);
}

void CSettingsCalcFormView::OnCustom() {
  ChooseMotionCorrection(kMotionCustom);
}

void CSettingsCalcFormView::SetMotionCorrection(int choice) {
  // Reads the radios first, so the edge treatment member is current before UpdateData(FALSE)
  // writes both groups back. If that read fails, nothing changes.
  if (GetSafeHwnd() != nullptr && !UpdateData(TRUE)) return;
  ChooseMotionCorrection(choice);
  if (GetSafeHwnd() != nullptr) UpdateData(FALSE);
}
