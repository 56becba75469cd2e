/*
 * Builds and paints the main window's button bar. The constructor loads the logo and sets 68 by 68
 * buttons, and CreateButtons adds five buttons, each followed by a separator. OnPaint draws the
 * background, logo, buttons and border into a memory context and stores the logo's rectangle,
 * which OnLButtonDown then tests before the base class handles the click.
 */
#include "CMainToolbarWnd.h"

#include "CImgStabApp.h"
#include "CPaintDC.h"
#include "CQXMemDC.h"
#include "CWinApp.h"
#include "SystemMetrics.h"

namespace {
constexpr COLORREF kWhite = 0xFFFFFF;
}  // namespace

BEGIN_MESSAGE_MAP(CMainToolbarWnd, CToolBarWnd)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CMainToolbarWnd::CMainToolbarWnd() {
  m_logo.LoadBitmapResource(144);
  m_border = true;
  m_lastClicked = nullptr;
  m_toolTips = false;
  SetButtonSize(68, 68);
  m_fixedWidth = false;
  // The background image is set only when the application object exists.
  if (CImgStabApp* app = GetImgStabApp()) m_backgroundImage = &app->GetDialogBackground();
}

void CMainToolbarWnd::CreateButtons() {
  AddButton(129, 32771, 130, 132, 131, 0);
  AddSeparator();
  AddButton(130, 32772, 134, 135, 133, 136);
  AddSeparator();
  AddButton(142, 32787, 158, 157, 156, 0);
  AddSeparator();
  AddButton(131, 57665, 138, 139, 0, 0);
  AddSeparator();
  AddButton(132, 32773, 140, 141, 0, 0);
  AddSeparator();
}

void CMainToolbarWnd::DrawButtons(CDC* dc) {
  for (CToolBarButtonInfo* button : m_buttons) {
    // A disabled button keeps its disabled look even under the mouse.
    const bool hover = button == m_hot && button->m_state != CToolBarButtonInfo::kDisabled;
    button->Draw(dc, hover ? CToolBarButtonInfo::kHover : button->m_state);
  }
}

void CMainToolbarWnd::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  CQXMemDC dc(&paint, client);
  dc.SetBkMode(TRANSPARENT);
  CFont* oldFont = dc.SelectObject(&m_guiSet.GetFont());
  DrawBackground(&dc);
  const int logoWidth = static_cast<int>(m_logo.GetWidth());
  const int logoHeight = static_cast<int>(m_logo.GetHeight());
  // The logo sits 8 pixels from the right edge; a 100-wide logo in a 600-wide client gives left
  // 492 and right 592, spanning the full height.
  m_logoRect = CRect(client.right - logoWidth - 8, client.top, client.right - 8, client.bottom);
  m_logo.Draw(&dc, m_logoRect.left, (client.top + client.bottom) / 2 - logoHeight / 2);
  DrawButtons(&dc);
  if (m_border) dc.Draw3dRect(&client, kWhite, GetSysColor(COLOR_BTNSHADOW));
  dc.SelectObject(oldFont);
}

void CMainToolbarWnd::OnLButtonDown(UINT flags, CPoint point) {
  // The application's About command, also while a job runs.
  if (m_logoRect.PtInRect(point)) {
    // SendMessage waits for the About command to finish before the base class sees the click.
    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
  }
  CToolBarWnd::OnLButtonDown(flags, point);
}
