/*
 * Wraps a progress bar window: each method sends one PBM_ message to the control and casts its
 * answer, so the range, position and step live in the control itself and no state is kept here.
 */
#include "CProgressCtrl.h"

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("msctls_progress32", nullptr, style, rect, parent, id);
}

void CProgressCtrl::SetRange(short lower, short upper) {
  // MAKELPARAM puts lower in the low word and upper in the high word, so both ends are limited to
  // 16 bits; SetRange32 carries full ints.
  SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper));
}

void CProgressCtrl::SetRange32(int lower, int upper) {
  // The lower end is widened through intptr_t so a negative value keeps its sign in WPARAM; the
  // upper end goes in LPARAM.
  SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(static_cast<intptr_t>(lower)), upper);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
  PBRANGE range{0, 0};
  // SendMessage is not const, hence the cast; the control fills both ends of the zeroed range
  // struct.
  const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  lower = range.iLow;
  upper = range.iHigh;
}

int CProgressCtrl::GetPos() const {
  return static_cast<int>(const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETPOS));
}

int CProgressCtrl::SetPos(int position) {
  return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(static_cast<intptr_t>(position))));
}

int CProgressCtrl::OffsetPos(int delta) {
  return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(static_cast<intptr_t>(delta))));
}

int CProgressCtrl::SetStep(int step) {
  return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(static_cast<intptr_t>(step))));
}

int CProgressCtrl::StepIt() {
  return static_cast<int>(SendMessage(PBM_STEPIT));
}
