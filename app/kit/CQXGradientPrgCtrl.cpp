/*
 * Paints a progress control itself. Position and bounds are kept in the object as well as sent to
 * the window, and each paint draws the face, a gradient bar and optional text into an off-screen
 * DC. SetRange and SetNormalColors restore the normal gradient colours, and SetCompleteColors
 * switches to the finished ones.
 */
#include "CQXGradientPrgCtrl.h"

#include "CPaintDC.h"
#include "CQXMemDC.h"
#include "ProgressBarLayout.h"
#include "SystemMetrics.h"

BEGIN_MESSAGE_MAP(CQXGradientPrgCtrl, CProgressCtrl)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CQXGradientPrgCtrl::CQXGradientPrgCtrl() : m_Shade(0x6A51FD, 0x50FAFE) { m_Shade.SetHorizontal(true); }

void CQXGradientPrgCtrl::UseColours(COLORREF start, COLORREF end) {
  m_Shade.SetStartColor(start);
  m_Shade.SetEndColor(end);
}

void CQXGradientPrgCtrl::SetRange(int lower, int upper) {
  UseColours(m_NormalStart, m_NormalEnd);
  m_Lower = lower;
  m_Upper = upper;
  m_Position = lower;
  m_Complete = false;
  // Sent only once the window exists, so the range can be set before creation and the stored
  // values still drive painting.
  if (m_hWnd != nullptr) SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper));
}

int CQXGradientPrgCtrl::SetPos(int position) {
  const int previous = m_Position;
  m_Position = position;
  if (m_hWnd != nullptr) SendMessage(PBM_SETPOS, static_cast<WPARAM>(position), 0);
  return previous;
}

void CQXGradientPrgCtrl::SetCompleteColors() {
  m_Complete = true;
  UseColours(m_CompleteStart, m_CompleteEnd);
  if (m_hWnd != nullptr) RedrawWindow();
}

void CQXGradientPrgCtrl::SetNormalColors() {
  m_Complete = false;
  UseColours(m_NormalStart, m_NormalEnd);
  if (m_hWnd != nullptr) RedrawWindow();
}

// Skips erasing; OnPaint fills the whole client rectangle itself, so erasing first would only add
// flicker.
BOOL CQXGradientPrgCtrl::OnEraseBkgnd(CDC* /*dc*/) { return TRUE; }

void CQXGradientPrgCtrl::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  // Declared after the paint DC so it is destroyed first, copying the off-screen picture while the
  // paint DC is still valid.
  CQXMemDC dc(&paint, client);
  CFont* oldFont = dc.SelectObject(&m_Font);
  dc.SetTextColor(m_TextColour);
  dc.SetBkMode(TRANSPARENT);
  dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  if (ProgressShowsPosition(m_Position, m_Lower, m_Upper)) {
    const int bar = ProgressBarWidth(m_Position, m_Upper, client.Width());
    m_Shade.Paint(&dc, client.left, client.top, client.left + bar, client.bottom);
    if (m_ShowText) {
      CRect text = client;
      dc.DrawText(ProgressText(m_Position, m_Upper, m_ShowCount), &text,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  // The old font goes back before the memory DC is destroyed at the end of the scope.
  dc.SelectObject(oldFont);
}
