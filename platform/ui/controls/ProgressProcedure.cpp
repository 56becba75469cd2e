/*
 * Draws and tracks a progress bar for windows of the "msctls_progress32" class. Handle keeps a
 * low, a high, a position and a step, and runs every position change through Move, which clamps it
 * and repaints only on a real change. The colour fields hold kDefaultColour until set, and Paint
 * then uses the system colours. Paint draws the filled part in proportion to the position within
 * the range, growing from the bottom when PBS_VERTICAL is set.
 */
#include "ProgressProcedure.h"

#include <algorithm>

#include "CPaintDC.h"
#include "CProgressCtrl.h"
#include "CWnd.h"
#include "SystemMetrics.h"

namespace vtui {

namespace {

std::unique_ptr<ClassProcedure> MakeProgress(CWnd* window, const CREATESTRUCT&) {
  return std::make_unique<ProgressProcedure>(window);
}

const bool g_registered = [] {
  RegisterClassProcedure("msctls_progress32", &MakeProgress,
                         [] { return static_cast<CWnd*>(new LayerOwned<CProgressCtrl>); });
  return true;
}();

/// PBM_SETBARCOLOR's and PBM_SETBKCOLOR's "the system's colour".
constexpr COLORREF kDefaultColour = 0xFF000000;

}  // namespace

ProgressProcedure::ProgressProcedure(CWnd* window)
    : ControlProcedure(window), m_bar(kDefaultColour), m_background(kDefaultColour) {}

// Works whichever bound is larger. Example: low 100, high 0, position 150 gives 100.
int ProgressProcedure::Clamped(int position) const {
  return std::min(std::max(position, std::min(m_low, m_high)), std::max(m_low, m_high));
}

// Returns the old position, which is what PBM_SETPOS, PBM_DELTAPOS and PBM_STEPIT answer.
int ProgressProcedure::Move(CWnd* window, int position) {
  const int previous = m_position;
  m_position = Clamped(position);
  if (m_position != previous) window->Invalidate(FALSE);
  return previous;
}

void ProgressProcedure::Paint(CWnd* window) {
  CPaintDC dc(window);
  CRect client;
  window->GetClientRect(&client);
  dc.FillSolidRect(&client, m_background == kDefaultColour ? GetSysColor(COLOR_3DFACE) : m_background);
  dc.Draw3dRect(&client, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
  CRect inside = client;
  inside.DeflateRect(1, 1);
  // 64-bit arithmetic keeps done * extent from overflowing for wide 32-bit ranges. A reversed or
  // empty range draws the frame but no bar.
  const long long span = static_cast<long long>(m_high) - m_low;
  if (span <= 0 || inside.IsRectEmpty()) return;
  const COLORREF bar = m_bar == kDefaultColour ? GetSysColor(COLOR_HIGHLIGHT) : m_bar;
  const long long done = static_cast<long long>(m_position) - m_low;
  if (window->GetStyle() & PBS_VERTICAL) {
    const int height = static_cast<int>(done * inside.Height() / span);
    dc.FillSolidRect(inside.left, inside.bottom - height, inside.Width(), height, bar);
  } else {
    // Example: range 0..200, position 50, inner width 100 gives 50 * 100 / 200 = 25 pixels.
    const int width = static_cast<int>(done * inside.Width() / span);
    dc.FillSolidRect(inside.left, inside.top, width, inside.Height(), bar);
  }
}

bool ProgressProcedure::Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      *result = MAKELRESULT(m_low, m_high);
      if (message == PBM_SETRANGE) {
        // The 16-bit form reads both bounds as unsigned words of lParam.
        m_low = LOWORD(lParam);
        m_high = HIWORD(lParam);
      } else {
        m_low = static_cast<int>(static_cast<intptr_t>(wParam));
        m_high = static_cast<int>(lParam);
      }
      // The position is clamped into the new range without a notification.
      m_position = Clamped(m_position);
      window->Invalidate(FALSE);
      return true;
    }
    case PBM_GETRANGE:
      if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{m_low, m_high};
      *result = wParam ? m_low : m_high;
      return true;
    case PBM_SETPOS:
      *result = Move(window, static_cast<int>(static_cast<intptr_t>(wParam)));
      return true;
    case PBM_DELTAPOS:
      *result = Move(window, m_position + static_cast<int>(static_cast<intptr_t>(wParam)));
      return true;
    case PBM_GETPOS:
      *result = m_position;
      return true;
    case PBM_SETSTEP:
      *result = m_step;
      m_step = static_cast<int>(static_cast<intptr_t>(wParam));
      return true;
    case PBM_STEPIT: {
      // Past the end it starts over from the beginning (a negative step: from the end).
      long long next = static_cast<long long>(m_position) + m_step;
      // Example: range 0..100, step 10, position 95 gives 105 and wraps to 0; position 5 with step
      // -10 gives -5 and wraps to 100.
      if (next > m_high) next = m_low;
      if (next < m_low) next = m_high;
      *result = Move(window, static_cast<int>(next));
      return true;
    }
    case PBM_SETBARCOLOR:
      *result = m_bar;
      // The old colour is returned; passing kDefaultColour restores the system colour.
      m_bar = static_cast<COLORREF>(lParam);
      window->Invalidate(FALSE);
      return true;
    case PBM_SETBKCOLOR:
      *result = m_background;
      m_background = static_cast<COLORREF>(lParam);
      window->Invalidate(FALSE);
      return true;
    case WM_PAINT:
      Paint(window);
      return true;
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    default:
      return HandleCommon(window, message, wParam, lParam, result);
  }
}

}  // namespace vtui
