#pragma once
// A progress bar ("msctls_progress32"): a bar filled to its position within its range.

#include "CWnd.h"
#include "ControlMessages.h"

class CProgressCtrl : public CWnd {
public:
  CProgressCtrl() = default;
  ~CProgressCtrl() override = default;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  int GetPos() const;
  /// Answers the previous position.
  int SetPos(int position);
  int OffsetPos(int delta);
  int SetStep(int step);
  int StepIt();
};
