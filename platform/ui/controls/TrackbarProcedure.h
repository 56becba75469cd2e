#pragma once
// The trackbar class's procedure ("msctls_trackbar32"): a toolkit slider whose user moves go
// to the parent as WM_HSCROLL (WM_VSCROLL with TBS_VERT) with the TB_* codes. Seen by the
// layer's sources only.

#include "ControlProcedure.h"

class QSlider;

namespace vtui {

class TrackbarProcedure : public ControlProcedure {
public:
  TrackbarProcedure(CWnd* window, DWORD style);
  bool Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
  QSlider* Slider() const;
  void Scrolled(UINT code);
  void Paint(CWnd* window);

  DWORD m_style;
  /// The code of the user's action whose value change is on its way, or -1.
  int m_pending = -1;
};

}  // namespace vtui
