/*
 * Wraps a trackbar window: each method sends one TBM_ message and casts the answer, and const
 * getters go through Ask so they can send from a const object. Range, position, tics, line size
 * and page size all live in the control.
 */
#include "CSliderCtrl.h"

namespace {

// SendMessage is not const, so every const getter calls through this helper, which lifts const and
// passes the message unchanged.
LRESULT Ask(const CSliderCtrl* slider, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return const_cast<CSliderCtrl*>(slider)->SendMessage(message, wParam, lParam);
}

}  // namespace

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("msctls_trackbar32", nullptr, style, rect, parent, id);
}

int CSliderCtrl::GetRangeMin() const {
  return static_cast<int>(Ask(this, TBM_GETRANGEMIN));
}

int CSliderCtrl::GetRangeMax() const {
  return static_cast<int>(Ask(this, TBM_GETRANGEMAX));
}

void CSliderCtrl::GetRange(int& minimum, int& maximum) const {
  minimum = GetRangeMin();
  maximum = GetRangeMax();
}

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL redraw) {
  // The minimum is set without redraw and the maximum with the caller's flag, so the control
  // repaints at most once for the pair.
  SendMessage(TBM_SETRANGEMIN, FALSE, minimum);
  SendMessage(TBM_SETRANGEMAX, redraw, maximum);
}

void CSliderCtrl::SetRangeMin(int minimum, BOOL redraw) {
  SendMessage(TBM_SETRANGEMIN, redraw, minimum);
}

void CSliderCtrl::SetRangeMax(int maximum, BOOL redraw) {
  SendMessage(TBM_SETRANGEMAX, redraw, maximum);
}

int CSliderCtrl::GetPos() const {
  return static_cast<int>(Ask(this, TBM_GETPOS));
}

void CSliderCtrl::SetPos(int position) {
  // TRUE asks the control to redraw the thumb at its new position at once.
  SendMessage(TBM_SETPOS, TRUE, position);
}

BOOL CSliderCtrl::SetTicFreq(int frequency) {
  return static_cast<BOOL>(SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(frequency)));
}

void CSliderCtrl::ClearTics(BOOL redraw) {
  SendMessage(TBM_CLEARTICS, redraw);
}

int CSliderCtrl::GetPageSize() const {
  return static_cast<int>(Ask(this, TBM_GETPAGESIZE));
}

int CSliderCtrl::SetPageSize(int size) {
  // The size goes in LPARAM; the answer is the previous page size.
  return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size));
}

int CSliderCtrl::GetLineSize() const {
  return static_cast<int>(Ask(this, TBM_GETLINESIZE));
}

int CSliderCtrl::SetLineSize(int size) {
  // As with the page size, the new value travels in LPARAM and the previous one comes back.
  return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size));
}
