#pragma once
// The progress class's procedure ("msctls_progress32"): range, position and step, and a bar
// painted through the device context. Seen by the layer's sources only.

#include "ControlProcedure.h"

namespace vtui {

class ProgressProcedure : public ControlProcedure {
public:
  explicit ProgressProcedure(CWnd* window);
  bool Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
  int Clamped(int position) const;
  /// Sets the position (kept in the range) and repaints; the previous one.
  int Move(CWnd* window, int position);
  void Paint(CWnd* window);

  int m_low = 0;
  int m_high = 100;
  int m_position = 0;
  int m_step = 10;
  COLORREF m_bar;
  COLORREF m_background;
};

}  // namespace vtui
