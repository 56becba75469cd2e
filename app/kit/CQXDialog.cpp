#include "CQXDialog.h"

#include <stdio.h>

#include <cstring>
#include <string>

#include "CPaintDC.h"
#include "CQXMemDC.h"
#include "CRQRegistry.h"
#include "CWinApp.h"
#include "ModuleResources.h"
#include "ToolTipText.h"
#include "WindowPlacementText.h"

namespace {

constexpr COLORREF kControlBackground = 0xC9C0C0;
constexpr const char* kSection = "Settings";
constexpr const char* kTrackbarClass = "msctls_trackbar32";

std::string PlacementValueName(UINT templateId) {
  char name[16];
  snprintf(name, sizeof name, "%d", static_cast<int>(templateId));
  return name;
}

}  // namespace

BEGIN_MESSAGE_MAP(CQXDialog, CDialog)
  ON_WM_DESTROY()
  ON_WM_CTLCOLOR()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_WM_LBUTTONDOWN()
  ON_WM_ERASEBKGND()
  ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CQXDialog::CQXDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {
  m_nIDHelp = templateId;
  m_HollowBrush = CBrush::FromHandle(static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  m_SolidBrush.CreateSolidBrush(kControlBackground);
}

CQXDialog::~CQXDialog() = default;

BOOL CQXDialog::ContinueModal() {
  if (m_DlgToolBar.m_hWnd != nullptr) m_DlgToolBar.SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
  return CDialog::ContinueModal();
}

BOOL CQXDialog::PreTranslateMessage(MSG* message) {
  if (m_ToolTip.m_hWnd != nullptr) m_ToolTip.RelayEvent(message);
  return CDialog::PreTranslateMessage(message);
}

BOOL CQXDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetupDialog();
  return TRUE;
}

void CQXDialog::SetupDialog() {
  if (m_hWnd == nullptr) return;
  if (GetDlgItem(IDCANCEL) != nullptr && m_CancelButton.m_hWnd == nullptr) {
    m_CancelButton.SubclassDlgItem(IDCANCEL, this);
    m_CancelButton.SetBackground(nullptr, true);
  }
  if (GetDlgItem(IDOK) != nullptr && m_OkButton.m_hWnd == nullptr) {
    m_OkButton.SubclassDlgItem(IDOK, this);
    m_OkButton.SetBackground(nullptr, true);
  }
  WINDOWPLACEMENT placement{};
  const RECT& normal = placement.rcNormalPosition;
  // An all-zero rectangle is no position: it would put the dialog into the screen's corner.
  if (LoadWindowPlacement(&placement) && (normal.left != 0 || normal.right != 0) &&
      (normal.top != 0 || normal.bottom != 0)) {
    // The stored rectangle is the frame, as GetWindowPlacement gave it; the placement call
    // puts the frame (not the client area) there, so a dialog reopens where it closed.
    // Shown first: the window system's frame is known only then.
    ShowWindow(SW_SHOWNORMAL);
    CRect frame;
    GetWindowRect(&frame);
    WINDOWPLACEMENT at = placement;
    at.rcNormalPosition = CRect(normal.left, normal.top, normal.left + frame.Width(), normal.top + frame.Height());
    at.showCmd = SW_SHOWNORMAL;
    SetWindowPlacement(&at);
  } else {
    CenterWindow();
  }
}

BOOL CQXDialog::SetBackgroundImage(CQXImage* image) {
  m_BackgroundImage = image;
  return TRUE;
}

BOOL CQXDialog::LoadWindowPlacement(WINDOWPLACEMENT* placement) {
  if (!m_RememberPosition || placement == nullptr) return FALSE;
  theRegistry.SetSection(kSection);
  char text[CRQRegistry::kMaxText] = {};
  if (theRegistry.ReadString(PlacementValueName(m_nIDHelp).c_str(), text) != S_OK || text[0] == '\0') return FALSE;
  WINDOWPLACEMENT stored = *placement;
  if (!ParseWindowPlacement(text, &stored)) return FALSE;
  stored.showCmd = SW_RESTORE;
  stored.length = sizeof(WINDOWPLACEMENT);
  *placement = stored;
  return TRUE;
}

void CQXDialog::SaveWindowPlacement() {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(&placement)) return;
  placement.flags = IsZoomed() ? WPF_RESTORETOMAXIMIZED : 0;
  theRegistry.SetSection(kSection);
  theRegistry.WriteString(PlacementValueName(m_nIDHelp).c_str(), FormatWindowPlacement(placement).c_str());
}

void CQXDialog::DrawBackground(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  if (m_BackgroundImage != nullptr && m_BackgroundImage->GetWidth() > 0 && m_BackgroundImage->GetHeight() > 0) {
    const int w = static_cast<int>(m_BackgroundImage->GetWidth());
    const int h = static_cast<int>(m_BackgroundImage->GetHeight());
    for (int top = client.top; top < client.bottom; top += h)
      for (int left = client.left; left < client.right; left += w) m_BackgroundImage->Draw(dc, left, top);
  } else {
    dc->FillSolidRect(&client, m_GuiSet.GetDialogBkColor());
  }
}

void CQXDialog::OnPaint() {
  // A minimised dialog is drawn by the window system here; the icon is only kept for it.
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  CQXMemDC dc(&paint, client);
  dc.SetBkMode(TRANSPARENT);
  CFont* oldFont = dc.SelectObject(&m_GuiSet.GetFont());
  DrawBackground(&dc);
  dc.SelectObject(oldFont);
}

BOOL CQXDialog::OnEraseBkgnd(CDC* /*dc*/) { return TRUE; }

HBRUSH CQXDialog::OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
  // A control that colours itself (a reflected WM_CTLCOLOR, as the hyperlink) answers first,
  // as the framework's default colour handling lets it; else the dialog's default colours.
  LRESULT reflected = 0;
  const HBRUSH standard = window != nullptr && window->SendChildNotifyLastMsg(&reflected)
                              ? reinterpret_cast<HBRUSH>(reflected)
                              : CDialog::OnCtlColor(dc, window, kind);
  const HBRUSH hollow = m_HollowBrush != nullptr ? static_cast<HBRUSH>(m_HollowBrush->GetSafeHandle())
                                                 : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  switch (kind) {
    case CTLCOLOR_BTN:
      dc->SetBkMode(TRANSPARENT);
      return hollow;
    case CTLCOLOR_STATIC: {
      char className[64] = {};
      if (window != nullptr && GetClassName(window->m_hWnd, className, static_cast<int>(sizeof className)) > 0 &&
          std::strcmp(className, kTrackbarClass) == 0)
        return standard;
      dc->SetBkMode(TRANSPARENT);
      return hollow;
    }
    default:
      dc->SetTextColor(0);
      dc->SetBkMode(TRANSPARENT);
      return static_cast<HBRUSH>(m_SolidBrush.GetSafeHandle());
  }
}

void CQXDialog::OnLButtonDown(UINT flags, CPoint point) {
  CDialog::OnLButtonDown(flags, point);
  PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

HCURSOR CQXDialog::OnQueryDragIcon() { return m_Icon; }

LRESULT CQXDialog::OnKickIdle(WPARAM /*wParam*/, LPARAM /*lParam*/) {
  UpdateDialogControls(this, FALSE);
  return 0;
}

BOOL CQXDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // A tool named by its window carries the window's handle as its id, which lies outside
  // every id range of the map: its tip is answered here.
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (IsToolTipRequestByWindow(header) && OnToolTipText(0, header, result)) return TRUE;
  return CDialog::OnNotify(wParam, lParam, result);
}

BOOL CQXDialog::OnToolTipText(UINT /*id*/, NMHDR* header, LRESULT* result) {
  return AnswerToolTipText(this, header, result);
}

void CQXDialog::OnDestroy() {
  // Written on every close, so a dialog that starts remembering finds where it stood.
  SaveWindowPlacement();
  CDialog::OnDestroy();
}
