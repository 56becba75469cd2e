/*
 * Runs a horizontal bar of owned button objects. Derived classes add buttons in CreateButtons, and
 * LayoutButtons measures and places them left to right and re-registers one tooltip per button.
 * Painting draws each button through its own Draw. Mouse moves, and a timer that replays the
 * cursor position, track a single hot button that is drawn as hover. A left-button press on an
 * enabled button calls OnButtonClicked and posts WM_TOOLBAR_COMMAND to the parent.
 */
#include "CToolBarWnd.h"

#include <algorithm>

#include "CDC.h"
#include "CWinApp.h"
#include "ModuleResources.h"

BEGIN_MESSAGE_MAP(CToolBarWnd, CMediaFrameBaseWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_DESTROY()
  ON_WM_LBUTTONUP()
  ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {

std::string ButtonText(UINT textId) {
  char text[256] = {};
  if (textId == 0 || LoadString(AfxGetResourceHandle(), textId, text, sizeof text) <= 0) return {};
  return text;
}

}  // namespace

CToolBarWnd::CToolBarWnd() {
  m_contextMenuId = 0;
  m_contextToolBarId = 0;
  m_border = false;
}

CToolBarWnd::~CToolBarWnd() {
  // The bar owns every button that AddButton and AddSeparator created, so pointers from FindButton
  // or GetButtons dangle after this.
  for (CToolBarButtonInfo* button : m_buttons) delete button;
}

BOOL CToolBarWnd::PreTranslateMessage(MSG* message) {
  if (m_barToolTip.IsCreated()) m_barToolTip.RelayEvent(message);
  return CMediaFrameBaseWnd::PreTranslateMessage(message);
}

CToolBarButtonInfo* CToolBarWnd::AddButton(UINT textId, int commandId, UINT normalBitmap, UINT hoverBitmap,
                                           UINT disabledBitmap, UINT checkedBitmap) {
  auto* button = new CToolBarButtonInfo;
  button->m_textId = textId;
  button->m_command = commandId;
  // A missing bitmap leaves that image empty: the button is drawn without it.
  if (normalBitmap != 0) button->m_normal.LoadBitmapResource(normalBitmap);
  if (hoverBitmap != 0) button->m_hover.LoadBitmapResource(hoverBitmap);
  if (disabledBitmap != 0) button->m_disabled.LoadBitmapResource(disabledBitmap);
  if (checkedBitmap != 0) button->m_checked.LoadBitmapResource(checkedBitmap);
  m_buttons.push_back(button);
  return button;
}

void CToolBarWnd::AddSeparator() {
  auto* button = new CToolBarButtonInfo;
  button->m_state = CToolBarButtonInfo::kSeparator;
  m_buttons.push_back(button);
}

CToolBarButtonInfo* CToolBarWnd::FindButton(int commandId) const {
  for (CToolBarButtonInfo* button : m_buttons)
    if (button->m_command == commandId) return button;
  return nullptr;
}

void CToolBarWnd::EnableButton(int commandId, bool enable, bool repaint) {
  CToolBarButtonInfo* button = FindButton(commandId);
  if (button == nullptr) return;
  // The state is overwritten outright, so enabling a checked button leaves it normal, and
  // SetButtonChecked likewise replaces a disabled state. The hot pointer is dropped because
  // DrawButtons would otherwise keep drawing a disabled button as hover.
  button->m_state = enable ? CToolBarButtonInfo::kNormal : CToolBarButtonInfo::kDisabled;
  if (!enable && m_hot == button) m_hot = nullptr;
  if (repaint && m_hWnd != nullptr) Invalidate();
}

void CToolBarWnd::SetButtonChecked(int commandId, bool checked, bool repaint) {
  CToolBarButtonInfo* button = FindButton(commandId);
  if (button == nullptr) return;
  button->m_state = checked ? CToolBarButtonInfo::kChecked : CToolBarButtonInfo::kNormal;
  if (repaint && m_hWnd != nullptr) Invalidate();
}

void CToolBarWnd::LayoutButtons() {
  CDC screen;
  screen.CreateCompatibleDC(nullptr);
  // Widths are measured with the bar's GUI font selected into a screen-compatible memory DC, so
  // they match the drawn text.
  CFont* oldFont = screen.SelectObject(&m_guiSet.GetFont());
  // Tips from the previous layout carry ids 1 to m_registeredTips and are removed before the new
  // ids are counted up again from 1.
  for (int id = 1; id <= m_registeredTips; ++id) m_barToolTip.DelTool(this, static_cast<UINT_PTR>(id));
  m_registeredTips = 0;
  int x = 0;
  for (CToolBarButtonInfo* button : m_buttons) {
    button->m_textPlacement = !m_showText ? CToolBarButtonInfo::kNoText
                              : m_textBeside ? CToolBarButtonInfo::kTextBeside
                                             : CToolBarButtonInfo::kTextBelow;
    int width = m_buttonWidth;
    if (button->m_state == CToolBarButtonInfo::kSeparator) {
      width = 10;
    } else if (!m_fixedWidth) {
      const int text = static_cast<int>(screen.GetTextExtent(ButtonText(button->m_textId)).cx);
      // Example: button width 32 and text 50 pixels wide give 50, or 50 + 32 + 8 = 90 with text
      // beside, which leaves room for the image.
      width = std::max(text, m_buttonWidth);
      if (m_textBeside) width += m_buttonWidth + 8;
    }
    button->m_rect = CRect(x, 0, x + width, m_buttonHeight);
    x += width;
  }
  // Every button, separators included, gets a tool id in list order. The tooltip stores its own
  // copy of each rectangle, so it only sees new positions after another layout.
  if (m_toolTips) {
    for (CToolBarButtonInfo* button : m_buttons)
      m_barToolTip.AddTool(this, ButtonText(button->m_textId), &button->m_rect, static_cast<UINT_PTR>(++m_registeredTips));
  }
  screen.SelectObject(oldFont);
}

void CToolBarWnd::DrawButtons(CDC* dc) {
  for (CToolBarButtonInfo* button : m_buttons)
    button->Draw(dc, button == m_hot ? CToolBarButtonInfo::kHover : button->m_state);
}

int CToolBarWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CMediaFrameBaseWnd::OnCreate(cs) == -1) return -1;
  ModifyStyle(WS_BORDER, 0);
  ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
  // Child controls of a bar show their tips, which the pane frame answers.
  EnableToolTips(TRUE);
  // A failed tooltip creation aborts window creation. Buttons are created before the layout, which
  // places them.
  if (!m_barToolTip.Create(this)) return -1;
  m_barToolTip.SetDelayTime(TTDT_AUTOMATIC, 100);
  CreateButtons();
  LayoutButtons();
  return 0;
}

void CToolBarWnd::OnPaint() { PaintPane(true); }

void CToolBarWnd::OnSize(UINT type, int cx, int cy) { CMediaFrameBaseWnd::OnSize(type, cx, cy); }

CToolBarButtonInfo* CToolBarWnd::ButtonAt(POINT point) const {
  for (CToolBarButtonInfo* button : m_buttons) {
    // Checked buttons stay clickable; disabled ones and separators never become hot or clicked.
    if (button->m_state == CToolBarButtonInfo::kSeparator || button->m_state == CToolBarButtonInfo::kDisabled) continue;
    if (button->HitTest(point)) return button;
  }
  return nullptr;
}

void CToolBarWnd::SetHot(CToolBarButtonInfo* button) {
  m_hot = button;
  Invalidate();
  // UpdateWindow paints at once instead of waiting for the queued paint.
  UpdateWindow();
}

void CToolBarWnd::OnMouseMove(UINT flags, CPoint point) {
  CWnd::OnMouseMove(flags, point);
  CToolBarButtonInfo* button = ButtonAt(point);
  // Only a move that stays on the current hot button skips the repaint.
  if (button != nullptr && button == m_hot) return;
  SetHot(button);
}

void CToolBarWnd::OnLButtonDown(UINT flags, CPoint point) {
  CMediaFrameBaseWnd::OnLButtonDown(flags, point);
  if (CToolBarButtonInfo* button = ButtonAt(point)) {
    // The click acts on the press. The virtual hook runs first, the command is posted so the
    // parent handles it after this returns, and the hover highlight is cleared.
    OnButtonClicked(button);
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_TOOLBAR_COMMAND, static_cast<WPARAM>(button->m_command), 0);
    SetHot(nullptr);
    return;
  }
  Invalidate();
}

void CToolBarWnd::OnLButtonUp(UINT flags, CPoint point) {
  CMediaFrameBaseWnd::OnLButtonUp(flags, point);
  Invalidate();
}

void CToolBarWnd::OnTimer(UINT_PTR id) {
  // For the timer whose id equals m_timerId, the cursor position is replayed as a mouse move while
  // it is over the client area, so hover follows the cursor even when no mouse message arrives.
  // Once the cursor has left, the hot button is cleared.
  if (id == m_timerId && m_timerId != 0) {
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(cursor)) {
      SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
    } else if (m_hot != nullptr) {
      SetHot(nullptr);
    }
  }
  // The bar does no menu bar hot tracking.
  CWnd::OnTimer(id);
}

void CToolBarWnd::OnDestroy() {
  // Tips are removed and the tooltip torn down before the base window's own destroy handling runs.
  for (int id = 1; id <= m_registeredTips; ++id) m_barToolTip.DelTool(this, static_cast<UINT_PTR>(id));
  m_registeredTips = 0;
  m_barToolTip.DestroyWindow();
  CSpawnFrameWnd::OnDestroy();
}
