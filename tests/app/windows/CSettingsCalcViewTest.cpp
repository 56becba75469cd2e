// The stabilization settings pane and its form: what each radio button writes into the job,
// the choices a new form puts there, the custom motion profile shown on every click, the
// motion correction set by the main window leaving the edge treatment alone, and a snapshot.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <string>

#include "CButton.h"
#include "CCustomMotionProfileDlg.h"
#include "CSettingsCalcFormView.h"
#include "CSettingsCalcView.h"
#include "DialogTestSupport.h"
#include "WindowWidget.h"

using Form = CSettingsCalcFormView;

namespace {

/// The stabilization settings pane in a shown window, over an application of the test's own
/// whose job has a PAL frame size.
struct CalcPane {
  CalcPane() {
    f.Job().inputWidth = 720;
    f.Job().inputHeight = 576;
    EXPECT_TRUE(parent.CreateEx(0, nullptr, "Main", WS_OVERLAPPEDWINDOW, 0, 0, 420, 320, nullptr, nullptr));
    parent.ShowWindow(SW_SHOW);
    pane = new CSettingsCalcView;
    EXPECT_TRUE(pane->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 280), &parent, 4));
    form = pane->GetForm();
  }
  ~CalcPane() { parent.DestroyWindow(); }
  bool Checked(int id) const {
    return static_cast<CButton*>(form->GetDlgItem(id))->GetCheck() == BST_CHECKED;
  }
  /// A click of the mouse on a radio button.
  void Click(int id) { kittest::Click(*form->GetDlgItem(id), 5, 5); }

  dlgtest::AppFixture f;
  CWnd parent;
  CSettingsCalcView* pane = nullptr;
  Form* form = nullptr;
};

/// A job whose every field the radios touch holds a value none of them writes.
void Scramble(CStabilizationJob& job) {
  job.zoomMode = 7;
  job.cropMode = 7;
  job.fillEdges = 7;
  job.motionEstimationMode = 6;
  job.targetLeft = job.targetTop = job.targetWidth = job.targetHeight = 1;
  job.rangeHorizontalPan = job.rangeVerticalPan = job.rangeZoom = job.rangeRotation = 3;
  job.useAspectRatio = 0;
}

/// The fields of the job the radios write, for comparing.
std::string Fields(const CStabilizationJob& job) {
  return "zoom " + std::to_string(job.zoomMode) + " crop " + std::to_string(job.cropMode) + " fill " +
         std::to_string(job.fillEdges) + " me " + std::to_string(job.motionEstimationMode) + " window " +
         std::to_string(job.targetLeft) + "," + std::to_string(job.targetTop) + "," +
         std::to_string(job.targetWidth) + "," + std::to_string(job.targetHeight) + " ranges " +
         std::to_string(job.rangeHorizontalPan) + "," + std::to_string(job.rangeVerticalPan) + "," +
         std::to_string(job.rangeZoom) + "," + std::to_string(job.rangeRotation) + " aspect " +
         std::to_string(job.useAspectRatio);
}

/// The custom motion profile dialog running modally now, found among the toolkit's windows.
CCustomMotionProfileDlg* RunningProfileDialog() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* widget : widgets)
      if (auto* window = dynamic_cast<vtui::WindowWidget*>(widget))
        if (auto* dialog = dynamic_cast<CCustomMotionProfileDlg*>(window->Owner()))
          if (dialog->m_hWnd != nullptr && dialog->IsWindowVisible()) return dialog;
  }
  return nullptr;
}

/// Answers the next custom motion profile dialog with button (IDOK or IDCANCEL), after
/// typing zoom into its zoom range when given; counts the dialogs answered.
void AnswerProfileDialog(int* answered, int button, const char* zoom = nullptr) {
  QTimer::singleShot(0, [=] {
    CCustomMotionProfileDlg* dialog = RunningProfileDialog();
    if (dialog == nullptr) return;
    ++*answered;
    if (zoom != nullptr) dlgtest::Type(*dialog, CCustomMotionProfileDlg::kZoom, zoom);
    dlgtest::Press(*dialog, button);
  });
}

TEST(CSettingsCalcView, EachRadioWritesItsFieldsIntoTheJob) {
  CStabilizationJob normal;
  normal.inputWidth = 720;
  normal.inputHeight = 576;
  CStabilizationJob strong = normal;
  normal.ApplyNormalPreset();
  strong.ApplyStrongPreset();
  const struct {
    const char* name;
    int id;
    // The edge fields (zoom, crop, fill, motion estimation) or -1 where the radio keeps them.
    int zoom, crop, fill, estimation;
    // The preset the radio applies, or null where it keeps the window and the ranges.
    const CStabilizationJob* preset;
  } cases[] = {
      {"Zoom to Fill", Form::kZoomToFill, 1, 0, 0, 3, nullptr},
      {"Crop Borders", Form::kCropBorders, 0, 1, 0, 3, nullptr},
      {"No Edge Correction", Form::kNoEdgeCorrection, 0, 0, 0, 3, nullptr},
      {"Normal", Form::kNormal, -1, -1, -1, -1, &normal},
      {"Strong", Form::kStrong, -1, -1, -1, -1, &strong},
  };
  for (const auto& c : cases) {
    CalcPane w;
    CStabilizationJob& job = w.f.Job();
    Scramble(job);
    CStabilizationJob expected = job;
    if (c.zoom >= 0) {
      expected.zoomMode = c.zoom;
      expected.cropMode = c.crop;
      expected.fillEdges = c.fill;
      expected.motionEstimationMode = c.estimation;
    }
    if (c.preset != nullptr) {
      expected.targetLeft = c.preset->targetLeft;
      expected.targetTop = c.preset->targetTop;
      expected.targetWidth = c.preset->targetWidth;
      expected.targetHeight = c.preset->targetHeight;
      expected.rangeHorizontalPan = c.preset->rangeHorizontalPan;
      expected.rangeVerticalPan = c.preset->rangeVerticalPan;
      expected.rangeZoom = c.preset->rangeZoom;
      expected.rangeRotation = c.preset->rangeRotation;
      expected.useAspectRatio = c.preset->useAspectRatio;
    }
    w.Click(c.id);
    EXPECT_EQ(Fields(expected), Fields(job)) << c.name;
    // Only the clicked radio of its group is checked.
    const bool edge = c.preset == nullptr;
    const int group[3] = {edge ? Form::kZoomToFill : Form::kNormal, edge ? Form::kCropBorders : Form::kStrong,
                          edge ? Form::kNoEdgeCorrection : Form::kCustom};
    for (int id : group) EXPECT_EQ(id == c.id, w.Checked(id)) << c.name << " " << id;
  }
}

TEST(CSettingsCalcView, ANewFormPutsZoomToFillAndTheNormalPresetInTheJob) {
  dlgtest::AppFixture f;
  CStabilizationJob& job = f.Job();
  job.inputWidth = 720;
  job.inputHeight = 576;
  Scramble(job);
  CStabilizationJob expected = job;
  expected.ApplyNormalPreset();
  expected.zoomMode = 1;
  expected.cropMode = 0;
  expected.fillEdges = 0;
  expected.motionEstimationMode = 3;
  Form form;
  EXPECT_EQ(Fields(expected), Fields(job));
  EXPECT_EQ(Form::kMotionNormal, form.GetMotionCorrection());
  EXPECT_EQ(Form::kEdgeZoom, form.GetEdgeTreatment());
}

TEST(CSettingsCalcView, ThePaneShowsTheFormsFirstChoices) {
  CalcPane w;
  ASSERT_NE(nullptr, w.form);
  EXPECT_EQ(Form::IDD, w.form->GetDlgCtrlID());
  EXPECT_TRUE(w.Checked(Form::kZoomToFill));
  EXPECT_TRUE(w.Checked(Form::kNormal));
  EXPECT_FALSE(w.Checked(Form::kCropBorders));
  EXPECT_FALSE(w.Checked(Form::kCustom));
  CRect place;
  w.form->GetWindowRect(&place);
  w.pane->ScreenToClient(&place);
  EXPECT_EQ(w.pane->GetContentRect(), place);
}

TEST(CSettingsCalcView, CustomSettingsShowsTheProfileDialogOnEveryClick) {
  CalcPane w;
  int answered = 0;
  AnswerProfileDialog(&answered, IDOK, "1200");
  w.Click(Form::kCustom);  // returns when the dialog has closed
  EXPECT_EQ(1, answered);
  EXPECT_EQ(30, w.f.Job().rangeZoom);  // 1200 ms at 25 frames a second
  // Clicked again while it is already the choice: the dialog comes again.
  AnswerProfileDialog(&answered, IDCANCEL, "400");
  w.Click(Form::kCustom);
  EXPECT_EQ(2, answered);
  EXPECT_EQ(30, w.f.Job().rangeZoom);
  EXPECT_TRUE(w.Checked(Form::kCustom));
}

TEST(CSettingsCalcView, ANewSourceResetsMotionCorrectionToNormalAndKeepsTheEdgeTreatment) {
  const int choices[] = {Form::kStrong, Form::kCustom};
  for (int choice : choices) {
    CalcPane w;
    w.Click(Form::kCropBorders);
    int answered = 0;
    if (choice == Form::kCustom) AnswerProfileDialog(&answered, IDOK, "1200");
    w.Click(choice);
    // The main window's SetSourceVideo, after the new source's size was read.
    w.f.Job().inputWidth = 1280;
    w.f.Job().inputHeight = 720;
    CStabilizationJob expected = w.f.Job();
    expected.ApplyNormalPreset();
    w.pane->SetMotionCorrection(Form::kMotionNormal);
    EXPECT_EQ(Fields(expected), Fields(w.f.Job())) << choice;
    EXPECT_TRUE(w.Checked(Form::kNormal)) << choice;
    EXPECT_FALSE(w.Checked(choice)) << choice;
    EXPECT_TRUE(w.Checked(Form::kCropBorders)) << choice;
    EXPECT_EQ(1, w.f.Job().cropMode) << choice;
    EXPECT_EQ(0, w.f.Job().zoomMode) << choice;
  }
}

TEST(CSettingsCalcView, RedisplayingTheValuesKeepsTheClickedChoices) {
  CalcPane w;
  w.Click(Form::kNoEdgeCorrection);
  w.Click(Form::kStrong);
  w.pane->RedisplayValues();
  EXPECT_TRUE(w.Checked(Form::kNoEdgeCorrection));
  EXPECT_TRUE(w.Checked(Form::kStrong));
  EXPECT_FALSE(w.Checked(Form::kZoomToFill));
  EXPECT_FALSE(w.Checked(Form::kNormal));
  EXPECT_EQ(Form::kEdgeNone, w.form->GetEdgeTreatment());
  EXPECT_EQ(Form::kMotionStrong, w.form->GetMotionCorrection());
}

TEST(CSettingsCalcView, SetMotionCorrectionWithoutAFormOrWindowChangesNothingBadly) {
  dlgtest::AppFixture f;
  f.Job().inputWidth = 720;
  f.Job().inputHeight = 576;
  CSettingsCalcView pane;  // never made: no form
  pane.SetMotionCorrection(1);
  pane.RedisplayValues();
  Form form;  // no window: the choice still reaches the job
  form.SetMotionCorrection(Form::kMotionStrong);
  CStabilizationJob strong = f.Job();
  strong.ApplyStrongPreset();
  EXPECT_EQ(Fields(strong), Fields(f.Job()));
  EXPECT_EQ(Form::kMotionStrong, form.GetMotionCorrection());
}

TEST(CSettingsCalcView, SnapshotForReview) {
  CalcPane w;
  w.Click(Form::kCropBorders);
  EXPECT_TRUE(dlgtest::SnapshotPane(*w.pane, *w.form, "app_stabilization_settings_pane.png"));
}

}  // namespace
