#include "CPropertyPage.h"

#include "CPropertySheet.h"
#include "CWinApp.h"
#include "DialogState.h"
#include "DialogUnits.h"
#include "SystemMetrics.h"

CPropertyPage::CPropertyPage() {
  m_psp.dwSize = sizeof m_psp;
}

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId) {
  m_psp.dwSize = sizeof m_psp;
  m_psp.pszTemplate = MAKEINTRESOURCE(templateId);
  m_nIDCaption = captionId;
}

CPropertyPage::CPropertyPage(LPCSTR templateName, UINT captionId) : CDialog(templateName) {
  m_psp.dwSize = sizeof m_psp;
  m_psp.pszTemplate = templateName;
  m_nIDCaption = captionId;
}

CPropertyPage::~CPropertyPage() {
  if (m_pSheet) m_pSheet->RemovePage(this);
}

std::string CPropertyPage::GetTitle() const {
  std::string title;
  if (m_nIDCaption && vt::LoadModuleString(AfxGetResourceHandle(), m_nIDCaption, &title)) return title;
  if ((m_psp.dwFlags & PSP_USETITLE) && m_psp.pszTitle) return m_psp.pszTitle;
  const LPCDLGTEMPLATE t = FindTemplate();
  return t ? t->caption : std::string();
}

SIZE CPropertyPage::TemplateSize() const {
  const LPCDLGTEMPLATE t = FindTemplate();
  if (!t) return SIZE{0, 0};
  const SIZE base = vtui::DialogBaseUnits(t->pointSize, t->faceName);
  return SIZE{MulDiv(t->cx, base.cx, 4), MulDiv(t->cy, base.cy, 8)};
}

BOOL CPropertyPage::CreatePage(CWnd* sheet, const RECT& rect) {
  const LPCDLGTEMPLATE t = FindTemplate();
  if (!t || !sheet || m_hWnd) return FALSE;
  // A page is a child of the sheet whatever its template says: no caption or frame of its own.
  m_childTemplate = std::make_unique<vt::DialogTemplate>(*t);
  m_childTemplate->style = (t->style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE |
                                         DS_MODALFRAME | DS_CENTER | DS_ABSALIGN)) |
                           WS_CHILD | DS_CONTROL;
  m_childTemplate->x = 0;
  m_childTemplate->y = 0;
  m_bFirstSetActive = TRUE;
  m_pParentWnd = sheet;
  Dialog().modal = false;
  if (!CreateFromTemplate(m_childTemplate.get(), sheet, 0)) return FALSE;
  MoveWindow(&rect, FALSE);
  return m_hWnd != nullptr;
}

BOOL CPropertyPage::OnSetActive() {
  if (m_bFirstSetActive)
    m_bFirstSetActive = FALSE;
  else
    UpdateData(FALSE);
  return TRUE;
}

BOOL CPropertyPage::OnKillActive() {
  return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

void CPropertyPage::OnReset() {
  OnCancel();
}

BOOL CPropertyPage::OnQueryCancel() {
  return TRUE;
}

void CPropertyPage::SetModified(BOOL changed) {
  m_bModified = changed ? TRUE : FALSE;
  if (m_pSheet) m_pSheet->PageModified(this, m_bModified);
}

void CPropertyPage::CancelToClose() {
  if (m_pSheet && m_pSheet->m_hWnd) m_pSheet->SendMessage(PSM_CANCELTOCLOSE);
}
