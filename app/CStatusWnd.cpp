/*
 * Shows a run's progress in a pane. Progress messages set the bar through ProgressPosition and
 * switch its colours at the start and end of a run, while SetOutcome writes the caption.
 */
#include "CStatusWnd.h"

#include "CImgStabApp.h"

namespace {
constexpr UINT kViewStatusCommand = 32775;
constexpr WPARAM kCompleted = 10000;
}  // namespace

BEGIN_MESSAGE_MAP(CStatusWnd, CImgBaseFrameWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_MESSAGE(WM_PROCESS_PROGRESS, OnProcessProgress)
END_MESSAGE_MAP()

CStatusWnd::CStatusWnd() {
  m_border = true;
  m_caption = true;
  if (CImgStabApp* app = GetImgStabApp()) m_backgroundImage = &app->GetDialogBackground();
}

void CStatusWnd::OnCaptionToggled() { PostViewCommand(kViewStatusCommand); }

void CStatusWnd::SetOutcome(const std::string& text) {
  // An unchanged outcome costs no repaint; before the window exists only the title is kept.
  if (text == m_title) return;
  SetTitle(text);
  if (GetSafeHwnd() != nullptr) Invalidate();
}

int CStatusWnd::ProgressPosition(WPARAM hundredths) {
  if (hundredths == 0) return 0;
  if (hundredths >= kCompleted) return 100;
  // Under one percent still shows that the run has begun.
  if (hundredths < 100) return 1;
  return static_cast<int>(hundredths / 100);
}

int CStatusWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CImgBaseFrameWnd::OnCreate(cs) == -1) return -1;
  if (!m_progress.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 0)) return -1;
  // The bar counts whole percent, the scale ProgressPosition returns; e.g. 2599 hundredths shows
  // 25, and 50 shows 1.
  m_progress.SetRange(0, 100);
  return 0;
}

void CStatusWnd::OnSize(UINT type, int cx, int cy) {
  CImgBaseFrameWnd::OnSize(type, cx, cy);
  // The bar fills the lower half less a two-pixel margin: a 200 by 40 pane puts it at (2, 22), 196
  // by 16.
  if (m_progress.GetSafeHwnd() != nullptr) m_progress.MoveWindow(2, cy / 2 + 2, cx - 4, cy / 2 - 4, TRUE);
}

LRESULT CStatusWnd::OnProcessProgress(WPARAM hundredths, LPARAM /*frames*/) {
  // Colours change only at exactly 10000 and 0; anything above 10000 still shows 100 without the
  // completion colours.
  if (hundredths == kCompleted) {
    m_progress.SetCompleteColors();
  } else if (hundredths == 0) {
    m_progress.SetNormalColors();
  }
  m_progress.SetPos(ProgressPosition(hundredths));
  return 1;
}
