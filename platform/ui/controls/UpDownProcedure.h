#pragma once
// The up-down class's procedure ("msctls_updown32"): two arrows painted through the device
// context. A step asks the parent first (UDN_DELTAPOS, which may refuse it), then moves the
// position, shows it in the buddy (UDS_SETBUDDYINT) and tells the parent with WM_VSCROLL
// (WM_HSCROLL with UDS_HORZ). Seen by the layer's sources only.

#include <memory>

#include "ControlProcedure.h"

class QObject;

namespace vtui {

class UpDownProcedure : public ControlProcedure {
public:
  UpDownProcedure(CWnd* window, DWORD style);
  bool Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
  /// One step towards the upper end (up) or the lower end.
  void Step(bool up);
  /// Reads the buddy's number into the position (UDS_SETBUDDYINT); false when it is none.
  bool ReadBuddy();
  void WriteBuddy();
  int Clamped(int position) const;
  void SetBuddy(HWND buddy);
  /// With UDS_ARROWKEYS, the buddy's Up and Down keys step the arrows.
  void WatchBuddyKeys(CWnd* buddy);
  void Paint(CWnd* window);
  /// Whether a client point lies on the up (or right) arrow.
  bool OnUpArrow(CWnd* window, CPoint point) const;

  DWORD m_style;
  int m_lower = 100;  // Windows' default range runs from 100 down to 0
  int m_upper = 0;
  int m_position = 0;
  int m_base = 10;
  HWND m_buddy = nullptr;
  /// The arrow held down: 0 none, 1 up, -1 down.
  int m_held = 0;
  /// Catches the buddy's arrow keys before the buddy's window sees them.
  std::unique_ptr<QObject> m_buddyKeys;
};

}  // namespace vtui
