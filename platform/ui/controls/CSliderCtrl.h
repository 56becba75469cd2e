#pragma once
// A trackbar ("msctls_trackbar32"): a thumb on a track; the user's moves go to the parent as
// WM_HSCROLL (WM_VSCROLL with TBS_VERT).

#include "CWnd.h"
#include "ControlMessages.h"

class CSliderCtrl : public CWnd {
public:
  CSliderCtrl() = default;
  ~CSliderCtrl() override = default;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetRangeMin() const;
  int GetRangeMax() const;
  void GetRange(int& minimum, int& maximum) const;
  void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
  void SetRangeMin(int minimum, BOOL redraw = FALSE);
  void SetRangeMax(int maximum, BOOL redraw = FALSE);
  int GetPos() const;
  void SetPos(int position);
  BOOL SetTicFreq(int frequency);
  void ClearTics(BOOL redraw = FALSE);
  int GetPageSize() const;
  int SetPageSize(int size);
  int GetLineSize() const;
  int SetLineSize(int size);
};
