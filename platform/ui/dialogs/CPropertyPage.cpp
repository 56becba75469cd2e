/*
 * Implements a property page as a child dialog built from its template and tied to a sheet through
 * m_pSheet. The sheet calls TemplateSize to size its page area and CreatePage to make the window.
 * As tabs change and buttons are pressed, it calls OnSetActive, OnKillActive and OnApply.
 * OnCommand and OnNotify let the page's own handlers run first, then mark the page changed through
 * SetModified, which reports to the sheet so it can update Apply.
 */
#include "CPropertyPage.h"

#include <strings.h>

#include "CPropertySheet.h"
#include "CWinApp.h"
#include "DialogState.h"
#include "DialogUnits.h"
#include "SystemMetrics.h"

namespace {

/// A notification that tells of a value the user changed: a click on a check box or radio
/// button, text typed into an edit (filling it from the page's members is none), a list choice.
bool IsUsersChange(UINT code, HWND control) {
  // Only controls known to the framework count; a handle with no CWnd is never a user's change.
  CWnd* window = CWnd::FromHandle(control);
  if (!window) return false;
  char name[32] = {};
  GetClassName(control, name, sizeof name);
  // Class names are compared without regard to case.
  if (strcasecmp(name, "Button") == 0) {
    // The button kind decides: a push button's click is not a change of value.
    const DWORD kind = window->GetStyle() & BS_TYPEMASK;
    return code == BN_CLICKED &&
           (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE ||
            kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON);
  }
  // EN_CHANGE also comes when the text is set by the program; the edit's modify flag tells typing
  // apart.
  if (strcasecmp(name, "Edit") == 0) return code == EN_CHANGE && window->SendMessage(EM_GETMODIFY) != 0;
  if (strcasecmp(name, "ComboBox") == 0) return code == CBN_SELCHANGE;
  if (strcasecmp(name, "ListBox") == 0) return code == LBN_SELCHANGE;
  return false;
}

}  // namespace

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
  // Removing itself from the sheet keeps the sheet from holding a pointer to a deleted page.
  if (m_pSheet) m_pSheet->RemovePage(this);
}

std::string CPropertyPage::GetTitle() const {
  std::string title;
  // A caption id whose string does not load falls through to the PSP_USETITLE title, then to the
  // template's caption.
  if (m_nIDCaption && vt::LoadModuleString(AfxGetResourceHandle(), m_nIDCaption, &title)) return title;
  if ((m_psp.dwFlags & PSP_USETITLE) && m_psp.pszTitle) return m_psp.pszTitle;
  const LPCDLGTEMPLATE t = FindTemplate();
  return t ? t->caption : std::string();
}

SIZE CPropertyPage::TemplateSize() const {
  const LPCDLGTEMPLATE t = FindTemplate();
  if (!t) return SIZE{0, 0};
  const SIZE base = vtui::DialogBaseUnits(t->pointSize, t->faceName);
  // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
  // base height: cx 200 with base width 8 gives 400 pixels, cy 100 with base height 16 gives 200.
  return SIZE{MulDiv(t->cx, base.cx, 4), MulDiv(t->cy, base.cy, 8)};
}

BOOL CPropertyPage::CreatePage(CWnd* sheet, const RECT& rect) {
  const LPCDLGTEMPLATE t = FindTemplate();
  // The window is made once; a second call while it exists fails.
  if (!t || !sheet || m_hWnd) return FALSE;
  // A page is a child of the sheet whatever its template says: no caption or frame of its own.
  // Page templates are usually disabled (WS_DISABLED); the sheet shows its pages enabled.
  m_childTemplate = std::make_unique<vt::DialogTemplate>(*t);
  m_childTemplate->style = (t->style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE |
                                         WS_DISABLED | DS_MODALFRAME | DS_CENTER | DS_ABSALIGN)) |
                           WS_CHILD | DS_CONTROL;
  // Position zero, since MoveWindow below places the page at rect.
  m_childTemplate->x = 0;
  m_childTemplate->y = 0;
  // The first OnSetActive after creation then skips UpdateData(FALSE), as OnInitDialog has just
  // filled the controls.
  m_bFirstSetActive = TRUE;
  m_pParentWnd = sheet;
  Dialog().modal = false;
  if (!CreateFromTemplate(m_childTemplate.get(), sheet, 0)) return FALSE;
  MoveWindow(&rect, FALSE);
  // The window may already be gone if a WM_INITDIALOG handler destroyed it.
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

BOOL CPropertyPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The handle is kept because a handler may destroy the page; the change is marked only if the
  // window still exists.
  const HWND handle = m_hWnd;
  const BOOL handled = CDialog::OnCommand(wParam, lParam);
  if (IsWindow(handle) && IsUsersChange(HIWORD(wParam), reinterpret_cast<HWND>(lParam))) SetModified(TRUE);
  return handled;
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // The notification code is read before the handlers run.
  const bool step = header && header->code == static_cast<UINT>(UDN_DELTAPOS);
  const HWND handle = m_hWnd;
  const BOOL handled = CDialog::OnNotify(wParam, lParam, result);
  if (step && IsWindow(handle)) SetModified(TRUE);
  return handled;
}

void CPropertyPage::SetModified(BOOL changed) {
  m_bModified = changed ? TRUE : FALSE;
  // The sheet recomputes its Apply button from all its pages.
  if (m_pSheet) m_pSheet->PageModified(this, m_bModified);
}

void CPropertyPage::CancelToClose() {
  // Goes through the sheet's message map to its frame, which relabels OK and disables Cancel.
  if (m_pSheet && m_pSheet->m_hWnd) m_pSheet->SendMessage(PSM_CANCELTOCLOSE);
}
