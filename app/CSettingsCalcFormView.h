#pragma once
// The stabilization settings form (dialog 167): the video edge treatment ("Zoom to Fill",
// "Crop Borders", "No Edge Correction") and the motion correction ("Normal", "Strong",
// "Custom Settings"), each click written straight into the application's job.

#include "CImgBaseFormView.h"

class CStabilizationJob;

class CSettingsCalcFormView : public CImgBaseFormView {
 public:
  enum { IDD = 167 };
  /// Radio buttons of template 167.
  enum {
    kNormal = 1030,
    kStrong = 1033,
    kCustom = 1035,
    kZoomToFill = 1037,
    kNoEdgeCorrection = 1042,
    kCropBorders = 1043
  };
  /// Motion correction choices, in the order of their radio group.
  enum { kMotionNormal = 0, kMotionStrong = 1, kMotionCustom = 2 };
  /// Edge treatment choices, in the order of their radio group.
  enum { kEdgeZoom = 0, kEdgeCrop = 1, kEdgeNone = 2 };

  /// Puts "Zoom to Fill" and the "Normal" preset in the job, as the radios first show them.
  CSettingsCalcFormView();
  ~CSettingsCalcFormView() override = default;

  /// Chooses the motion correction and applies it: the Normal or Strong preset, or the
  /// custom motion profile dialog.
  void SetMotionCorrection(int choice);

  int GetMotionCorrection() const { return m_motionCorrection; }
  int GetEdgeTreatment() const { return m_edgeTreatment; }

 protected:
  DECLARE_MESSAGE_MAP()

  void DoDataExchange(CDataExchange* exchange) override;
  void OnZoomToFill();
  void OnCropBorders();
  void OnNoEdgeCorrection();
  void OnNormal();
  void OnStrong();
  void OnCustom();

  /// The job the form writes, null without an application.
  static CStabilizationJob* Job();
  /// The edge treatment into the job: zoom, crop or neither, never filled edges, and the
  /// default interpolation mode.
  static void ApplyEdgeTreatment(int choice);
  /// The motion correction into the job (the dialog for the custom one); false when the
  /// dialog could not be made, which a box has said.
  static bool ApplyMotionCorrection(int choice);
  /// Makes choice the motion correction; one that could not be applied gives the radios back
  /// the choice before it, so that no radio stands for a dialog that never opened.
  void ChooseMotionCorrection(int choice);

  int m_motionCorrection = kMotionNormal;
  int m_edgeTreatment = kEdgeZoom;
};
