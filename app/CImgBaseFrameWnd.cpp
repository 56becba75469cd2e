/*
 * Draws the kit pane's background, then redraws its caption button as a close button, pushed while
 * pressed.
 */
#include "CImgBaseFrameWnd.h"

#include "CWinApp.h"

BEGIN_MESSAGE_MAP(CImgBaseFrameWnd, CMediaFrameBaseWnd)
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

void CImgBaseFrameWnd::DrawBackground(CDC* dc) {
  CMediaFrameBaseWnd::DrawBackground(dc);
  if (!m_caption) return;
  CRect button = GetCaptionButtonRect();
  dc->DrawFrameControl(&button, DFC_CAPTION, IsCaptionButtonPressed() ? DFCS_PUSHED : DFCS_CAPTIONCLOSE);
}

void CImgBaseFrameWnd::OnLButtonDblClk(UINT flags, CPoint point) { CWnd::OnLButtonDblClk(flags, point); }

void CImgBaseFrameWnd::PostViewCommand(UINT command) {
  // Posted rather than sent, so the command runs after the current message; without a main window
  // nothing happens.
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, command, 0);
}
