/*
 * Implements the play-control bar: six command buttons on the CToolBarWnd base and a time code box
 * at the right end. OnCreate loads the clock bitmap for that box. CreateButtons adds the buttons
 * and ends with UpdateButtons(nullptr), so every button starts disabled. UpdateButtons copies the
 * player's time code and enables buttons from its open and playing state. SetPlayState records
 * which of Play or Pause DrawButtons shows pressed. Both repaint only once the window exists.
 */
#include "CMediaViewControlWnd.h"

#include "BitmapResource.h"
#include "CImgStabApp.h"
#include "CWinApp.h"
#include "ModuleResources.h"
#include "CQXAbstractMediaPlayer.h"
#include "SystemMetrics.h"

namespace {
// Command ids shared with the media pane's map; only kPlay and kPause can show pressed, by
// matching m_playState.
constexpr int kPlay = 184;
constexpr int kPause = 183;
constexpr int kToStart = 194;
constexpr int kFrameBack = 180;
constexpr int kFrameForward = 181;
constexpr int kToEnd = 193;
constexpr COLORREF kTimeCodeBox = 0xC9C0C0;
constexpr COLORREF kWhite = 0xFFFFFF;
}  // namespace

BEGIN_MESSAGE_MAP(CMediaViewControlWnd, CToolBarWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

CMediaViewControlWnd::CMediaViewControlWnd() {
  SetContextMenu(148, 1064);
  m_toolTips = true;
  m_showText = false;
  SetButtonSize(24, 24);
  // Set only when an application object exists; otherwise m_backgroundImage stays as the base
  // class left it.
  if (CImgStabApp* app = GetImgStabApp()) m_backgroundImage = &app->GetDialogBackground();
}

int CMediaViewControlWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CToolBarWnd::OnCreate(cs) == -1) return -1;
  // The time code's clock; without it the box shows the text alone.
  if (HBITMAP clock = LoadBitmap(nullptr, MAKEINTRESOURCE(227))) m_clock.Attach(clock);
  // White pixels of the clock are left out when it is drawn over the box.
  m_clock.SetTransparentColor(kWhite);
  return 0;
}

void CMediaViewControlWnd::CreateButtons() {
  AddButton(136, kPlay, 1065, 1067, 232, 1069);
  AddButton(137, kPause, 1075, 1071, 233, 1073);
  AddButton(138, kToStart, 1081, 1079, 234, 0);
  AddButton(139, kFrameBack, 137, 1085, 235, 0);
  AddButton(140, kFrameForward, 1083, 1082, 231, 0);
  AddButton(141, kToEnd, 1077, 145, 230, 0);
  // With no player every button starts disabled; this also repaints once the window exists.
  UpdateButtons(nullptr);
}

CRect CMediaViewControlWnd::GetTimeCodeRect() const {
  CRect box;
  GetClientRect(&box);
  // One pixel inside the client edge and 100 wide at the right end: client 0..400 insets to
  // 1..399, so left becomes 299.
  box.InflateRect(-1, -1);
  box.left = box.right - 100;
  return box;
}

void CMediaViewControlWnd::DrawButtons(CDC* dc) {
  if (IsWindowEnabled()) {
    for (CToolBarButtonInfo* button : m_buttons) {
      // Only Play or Pause can be pressed, and only the one equal to m_playState; with m_playState
      // 0 neither is.
      const bool pressed = (button->m_command == kPlay || button->m_command == kPause) && button->m_command == m_playState;
      if (pressed) {
        button->Draw(dc, 3);
      } else if (button == m_hot && button->m_state != CToolBarButtonInfo::kDisabled) {
        button->Draw(dc, CToolBarButtonInfo::kHover);
      } else {
        button->Draw(dc, button->m_state);
      }
    }
  } else {
    CRect client;
    GetClientRect(&client);
    // A disabled bar draws no buttons, only the window colour; the time code box is still drawn
    // after this.
    dc->FillSolidRect(&client, m_guiSet.GetWindowBkColor());
  }
  CRect box = GetTimeCodeRect();
  dc->FillSolidRect(&box, kTimeCodeBox);
  dc->Draw3dRect(&box, GetSysColor(COLOR_BTNSHADOW), kWhite);
  if (m_clock.GetSafeHandle() != nullptr) m_clock.DrawTransparent(dc, box.left, box.top);
  CRect text = box;
  // Text starts 2 pixels right of the clock, or 2 pixels in without one; a box left of 299 and a
  // 16-pixel clock give 317.
  text.left = box.left + (m_clock.GetSafeHandle() != nullptr ? m_clock.GetWidth() : 0) + 2;
  text.right = box.right - 4;
  dc->DrawText(m_timeCode.Format(0), &text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
}

void CMediaViewControlWnd::OnButtonClicked(CToolBarButtonInfo* button) {
  // Checked becomes normal; any other state, disabled included, becomes checked.
  m_lastClicked = button;
  button->m_state =
      button->m_state == CToolBarButtonInfo::kChecked ? CToolBarButtonInfo::kNormal : CToolBarButtonInfo::kChecked;
}

void CMediaViewControlWnd::SetPlayState(int command) {
  // A repeated state repaints nothing.
  if (command == m_playState) return;
  m_playState = command;
  // The state is kept before the window exists and shows at its first paint.
  if (GetSafeHwnd() == nullptr) return;
  Invalidate();
  UpdateWindow();
}

void CMediaViewControlWnd::UpdateButtons(CQXAbstractMediaPlayer* player) {
  if (player != nullptr) {
    // Copied before the repaint below, so the box shows the new time.
    m_timeCode = player->GetTimeCode();
    const bool open = player->IsOpen() != FALSE;
    const bool playing = open && player->IsPlaying() != FALSE;
    // While a file is open exactly one of Play and Pause is enabled; the seek buttons follow Play.
    EnableButton(kPlay, open && !playing, false);
    EnableButton(kPause, open && playing, false);
    for (int command : {kToStart, kFrameBack, kFrameForward, kToEnd}) EnableButton(command, open && !playing, false);
  } else {
    for (int command : {kPlay, kPause, kToStart, kFrameBack, kFrameForward, kToEnd}) EnableButton(command, false, false);
  }
  // Without a window the enables are still recorded, but nothing is painted.
  if (GetSafeHwnd() == nullptr) return;
  Invalidate();
  UpdateWindow();
}
