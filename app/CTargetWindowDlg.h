#pragma once
// "Target Window" (dialog 159): the part of the source frame that must stay visible, edited
// on a field of one pixel per video pixel (CVideoWindowStatic) and in four number fields
// (left, top, width, height), both kept in step. OK writes the window into the job.

#include "CQXDialog.h"
#include "CQXHoverButton.h"
#include "CQXNumberEdit.h"
#include "CVideoWindowStatic.h"

class CImgStabApp;

class CTargetWindowDlg : public CQXDialog {
public:
  enum { IDD = 159 };
  enum {
    kLeft = 1066,
    kTop = 1068,
    kWidth = 1074,
    kHeight = 1076,
    kLeftSpin = 1070,
    kTopSpin = 1072,
    kWidthSpin = 1078,
    kHeightSpin = 1080,
    kAspectButton = 3,
    kOptimalButton = 4
  };
  /// Where the video field's outer top-left corner lies in the dialog.
  static constexpr int kFieldLeft = 50;
  static constexpr int kFieldTop = 40;

  /// The dialog for the application object's job and source format.
  explicit CTargetWindowDlg(CWnd* parent = nullptr);
  ~CTargetWindowDlg() override = default;

  BOOL OnInitDialog() override;
  /// Only the hover buttons: the dialog keeps no position and is not centred.
  void SetupDialog() override;
  /// Writes x, y, w, h into the job, then closes.
  void OnOK() override;

  /// The source frame's size; a bottom-up frame's negative height counts by its size.
  static CSize FrameSizeOf(const BITMAPINFOHEADER& format);

  /// Sets the tracker from x, y, w, h (clipped there, shown back in the edits).
  void ApplyEditsToTracker();
  CVideoWindowStatic& GetVideoField() { return m_VideoField; }
  CRect GetEditedRect() const { return CRect(m_X, m_Y, m_X + m_W, m_Y + m_H); }
  CSize GetFrameSize() const { return CSize(m_FrameWidth, m_FrameHeight); }

protected:
  DECLARE_MESSAGE_MAP()

  void DoDataExchange(CDataExchange* exchange) override;
  int OnCreate(LPCREATESTRUCT cs);
  void OnSize(UINT type, int cx, int cy);
  void OnPaint();
  void OnSpin(UINT id, NMHDR* header, LRESULT* result);
  void OnEditChange(UINT id);
  void OnAspectRatio();
  LRESULT OnTargetRectChanged(WPARAM wParam, LPARAM lParam);

  /// Makes the video field (once), its client area exactly the frame's size.
  void CreateVideoField();
  /// Moves the template's controls right of the video field (once).
  void MoveControlsBesideField();
  int* ValueOf(int id);

  int m_FrameWidth = 0;
  int m_FrameHeight = 0;
  CVideoWindowStatic m_VideoField;
  CQXNumberEdit m_HeightEdit;
  CQXNumberEdit m_TopEdit;
  CQXNumberEdit m_LeftEdit;
  CQXNumberEdit m_WidthEdit;
  CQXHoverButton m_OptimalButton;
  CQXHoverButton m_AspectButton;
  int m_X = 0;
  int m_Y = 0;
  int m_W = 0;
  int m_H = 0;

private:
  CImgStabApp* m_App;
  /// The edits are being filled from the field: their changes are not taken back.
  bool m_Showing = false;
  bool m_ControlsMoved = false;
  bool m_Initialized = false;
};
