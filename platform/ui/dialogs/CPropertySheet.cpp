/*
 * Implements a property sheet: a top-level dialog window holding a SheetFrame (the tabs, page area
 * and buttons) and a list of pages it does not delete. DoModal and Create both go through
 * CreateSheet, which sizes the page area to the largest template, adds a tab per page and shows
 * the start page; a page's window is made only when it is first shown. While the window exists,
 * m_active is the shown page's index; before that, m_nStartPage takes its place. Changes of page
 * pass through the current page's OnKillActive and ShowPage. OK and Apply go through ApplyPages,
 * Cancel through OnQueryCancel and OnReset.
 */
#include "CPropertySheet.h"

#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "CWinApp.h"
#include "DialogManager.h"
#include "SheetFrame.h"
#include "WindowWidget.h"

namespace {

// The style DoModal uses, and Create's when given -1; it has no WS_VISIBLE, as the sheet is shown
// after it is filled.
constexpr DWORD kSheetStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK;

}  // namespace

// The frame's buttons arrive as commands and its tab control's notifications under kTabId; the
// PSM_ messages let pages and other code drive the sheet.
BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
  ON_COMMAND(ID_APPLY_NOW, OnApplyNow)
  ON_WM_CLOSE()
  ON_NOTIFY(TCN_SELCHANGING, vtui::SheetFrame::kTabId, OnTabChanging)
  ON_NOTIFY(TCN_SELCHANGE, vtui::SheetFrame::kTabId, OnTabChanged)
  ON_MESSAGE(PSM_CHANGED, OnChanged)
  ON_MESSAGE(PSM_UNCHANGED, OnUnchanged)
  ON_MESSAGE(PSM_SETCURSEL, OnSetCurSel)
  ON_MESSAGE(PSM_PRESSBUTTON, OnPressButton)
  ON_MESSAGE(PSM_CANCELTOCLOSE, OnCancelToClose)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet() : m_frame(std::make_unique<vtui::SheetFrame>()) {
  m_psh.dwSize = sizeof m_psh;
}

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage) : CPropertySheet() {
  vt::LoadModuleString(AfxGetResourceHandle(), captionId, &m_strCaption);
  m_pParentWnd = parent;
  m_nStartPage = selectPage;
}

CPropertySheet::CPropertySheet(LPCSTR caption, CWnd* parent, UINT selectPage) : CPropertySheet() {
  m_strCaption = caption ? caption : "";
  m_pParentWnd = parent;
  m_nStartPage = selectPage;
}

CPropertySheet::~CPropertySheet() {
  // Each page is detached so its destructor no longer calls RemovePage on this sheet.
  if (m_hWnd) DestroyWindow();
  for (CPropertyPage* page : m_pages) page->AttachToSheet(nullptr);
}

void CPropertySheet::AddPage(CPropertyPage* page) {
  // A null page or one already added is ignored, so each page appears once.
  if (!page || std::find(m_pages.begin(), m_pages.end(), page) != m_pages.end()) return;
  m_pages.push_back(page);
  page->AttachToSheet(this);
  // Without a window only the list changes; CreateSheet adds the tabs then. The page's own window
  // waits for ShowPage.
  if (m_hWnd) m_frame->AddTab(page->GetTitle());
}

void CPropertySheet::RemovePage(CPropertyPage* page) {
  const int index = GetPageIndex(page);
  if (index >= 0) RemovePage(index);
}

void CPropertySheet::RemovePage(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  CPropertyPage* page = m_pages[static_cast<size_t>(index)];
  // With pages 0 to 3 and page 2 shown, removing page 1 makes m_active 1. Removing page 2 shows
  // the page that moves into index 2. Removing the shown page 3 shows min(3, 2) = 2.
  const bool wasActive = index == m_active;
  m_pages.erase(m_pages.begin() + index);
  page->AttachToSheet(nullptr);
  if (m_hWnd) {
    m_frame->RemoveTab(index);
    // A page's window is a child of the sheet and goes with its tab.
    if (page->m_hWnd) page->DestroyWindow();
    if (index < m_active) --m_active;
    if (wasActive) {
      // Reset before ShowPage, so ShowPage does not hide the page that now holds the removed
      // index.
      m_active = -1;
      if (!m_pages.empty()) ShowPage(std::min(index, GetPageCount() - 1));
    }
    UpdateApply();
  } else if (index < m_active || wasActive) {
    m_active = -1;
  }
}

int CPropertySheet::GetPageCount() const {
  return static_cast<int>(m_pages.size());
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
  const auto it = std::find(m_pages.begin(), m_pages.end(), page);
  return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

CPropertyPage* CPropertySheet::GetActivePage() const {
  // Before the window exists, the start page stands for the active one.
  return GetPage(m_hWnd ? m_active : static_cast<int>(m_nStartPage));
}

int CPropertySheet::GetActiveIndex() const {
  return m_hWnd ? m_active : static_cast<int>(m_nStartPage);
}

BOOL CPropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return FALSE;
  if (!m_hWnd) {
    // Without a window this only chooses the page CreateSheet will show first.
    m_nStartPage = static_cast<UINT>(index);
    return TRUE;
  }
  if (index == m_active) return TRUE;
  CPropertyPage* current = GetPage(m_active);
  // The current page must accept its values before it is left; a refusal keeps it.
  if (current && current->m_hWnd && !current->OnKillActive()) return FALSE;
  return ShowPage(index);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) {
  return SetActivePage(GetPageIndex(page));
}

void CPropertySheet::SetTitle(LPCSTR title, UINT) {
  m_strCaption = title ? title : "";
  if (m_hWnd) SetWindowText(m_strCaption.c_str());
}

CTabCtrl* CPropertySheet::GetTabControl() const {
  // Null until the frame has made its tab control.
  return m_frame->Tabs().m_hWnd ? &m_frame->Tabs() : nullptr;
}

BOOL CPropertySheet::ShowPage(int index) {
  CPropertyPage* page = GetPage(index);
  if (!page || !m_hWnd) return FALSE;
  const HWND handle = m_hWnd;
  // The page's window is made at its first showing, in the frame's page area. Its WM_INITDIALOG
  // handlers can destroy the sheet, hence the check after.
  if (!page->m_hWnd && !page->CreatePage(this, m_frame->PageRect())) return FALSE;
  if (!IsWindow(handle)) return FALSE;
  CPropertyPage* previous = GetPage(m_active);
  if (previous && previous != page && previous->m_hWnd) previous->ShowWindow(SW_HIDE);
  m_active = index;
  m_frame->SelectTab(index);
  page->ShowWindow(SW_SHOW);
  // Called after the page is shown, so its controls are refreshed from its members.
  page->OnSetActive();
  return TRUE;
}

BOOL CPropertySheet::CreateSheet(CWnd* owner, DWORD style, DWORD exStyle) {
  // A sheet needs a window-less state and at least one page.
  if (m_hWnd || m_pages.empty()) return FALSE;
  SIZE pageSize{0, 0};
  for (CPropertyPage* page : m_pages) {
    // The page area takes the widest and the tallest template separately: pages of 400x200 and
    // 300x250 give 400x250.
    const SIZE s = page->TemplateSize();
    pageSize.cx = std::max(pageSize.cx, s.cx);
    pageSize.cy = std::max(pageSize.cy, s.cy);
  }
  const SIZE client = vtui::SheetFrame::FrameSize(pageSize);
  // Made hidden with the dialog class; the caller shows it once the pages are in.
  if (!CreateEx(exStyle | WS_EX_CONTROLPARENT, "#32770", m_strCaption.c_str(), style & ~WS_VISIBLE, 0, 0,
                client.cx, client.cy, owner ? owner->m_hWnd : nullptr, nullptr))
    return FALSE;
  QWidget* outer = Widget()->Outer();
  if (style & WS_CAPTION) outer->setWindowFlags(Qt::Dialog);
  if (owner && owner->m_hWnd) {
    QWidget* ownerOuter = owner->GetTopLevelParent()->Widget()->Outer();
    // winId makes both native windows, so their windowHandles exist and the sheet can be kept
    // above its owner.
    outer->winId();
    ownerOuter->winId();
    if (outer->windowHandle() && ownerOuter->windowHandle())
      outer->windowHandle()->setTransientParent(ownerOuter->windowHandle());
  }
  const HWND handle = m_hWnd;
  // The Apply button is made unless PSH_NOAPPLYNOW is set.
  if (!m_frame->Create(this, pageSize, !(m_psh.dwFlags & PSH_NOAPPLYNOW))) {
    DestroyWindow();
    return FALSE;
  }
  for (CPropertyPage* page : m_pages) m_frame->AddTab(page->GetTitle());
  // No page is shown yet, so ShowPage hides nothing.
  m_active = -1;
  // A start page out of range falls back to the first.
  const int start = m_nStartPage < m_pages.size() ? static_cast<int>(m_nStartPage) : 0;
  if (!ShowPage(start) && IsWindow(handle)) {
    DestroyWindow();
    return FALSE;
  }
  // ShowPage may have failed because a page's handler destroyed the sheet; then there is nothing
  // left to destroy.
  if (!IsWindow(handle)) return FALSE;
  UpdateApply();
  CenterWindow();
  return TRUE;
}

INT_PTR CPropertySheet::DoModal() {
  // A sheet that already has a window cannot run modally; -1 as when it cannot be made.
  if (m_hWnd) return -1;
  CWnd* owner = m_pParentWnd && m_pParentWnd->m_hWnd ? m_pParentWnd->GetTopLevelParent() : AfxGetMainWnd();
  const HWND ownerHandle = owner ? owner->m_hWnd : nullptr;
  // Only an owner that was enabled is disabled, so re-enabling it afterwards restores just what
  // was changed here.
  const bool disableOwner = owner && owner->IsWindowEnabled();
  if (disableOwner) owner->EnableWindow(FALSE);
  // m_modal makes EndDialog end the loop rather than destroy the window.
  m_modal = true;
  INT_PTR result = -1;
  if (CreateSheet(owner, kSheetStyle, 0)) {
    const HWND handle = m_hWnd;
    ShowWindow(SW_SHOWNORMAL);
    if (IsWindow(handle)) Widget()->window()->activateWindow();
    // RunModalLoop answers the value given to EndModalLoop, for example IDOK from OnOK.
    if (IsWindow(handle)) result = RunModalLoop(0);
    if (IsWindow(handle)) {
      ShowWindow(SW_HIDE);
      DestroyWindow();
    }
  }
  m_modal = false;
  // The owner may have been destroyed meanwhile, so it is checked by its handle.
  if (disableOwner && IsWindow(ownerHandle)) {
    owner->EnableWindow(TRUE);
    owner->SetForegroundWindow();
  }
  return result;
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle) {
  if (style == static_cast<DWORD>(-1)) style = kSheetStyle | WS_VISIBLE;
  if (parent) m_pParentWnd = parent;
  CWnd* owner = m_pParentWnd && m_pParentWnd->m_hWnd ? m_pParentWnd->GetTopLevelParent() : AfxGetMainWnd();
  m_modal = false;
  if (!CreateSheet(owner, style, exStyle)) return FALSE;
  if (style & WS_VISIBLE) ShowWindow(SW_SHOWNORMAL);
  return m_hWnd != nullptr;
}

void CPropertySheet::EndDialog(int result) {
  if (!m_hWnd) return;
  // A modal sheet only leaves its loop; DoModal then hides and destroys it.
  if (m_modal)
    EndModalLoop(result);
  else
    DestroyWindow();
}

BOOL CPropertySheet::PressButton(int button) {
  if (!m_hWnd) return FALSE;
  switch (button) {
    case PSBTN_OK:
      OnOK();
      return TRUE;
    case PSBTN_APPLYNOW:
      OnApplyNow();
      return TRUE;
    case PSBTN_CANCEL:
      OnCancel();
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CPropertySheet::PreTranslateMessage(MSG* message) {
  // Only keyboard messages, from WM_KEYDOWN to WM_SYSCHAR, go to the dialog manager, which handles
  // Tab, Enter and Escape.
  if (!m_hWnd || !message || message->message < WM_KEYDOWN || message->message > WM_SYSCHAR) return FALSE;
  return IsDialogMessageA(m_hWnd, message);
}

LRESULT CPropertySheet::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (vtui::DialogColourMessage(this, message, wParam, lParam, &result)) return result;
  return CWnd::DefWindowProc(message, wParam, lParam);
}

void CPropertySheet::PageModified(CPropertyPage*, BOOL) {
  // The arguments are not needed: Apply is recomputed from every page.
  UpdateApply();
}

void CPropertySheet::UpdateApply() {
  if (!m_hWnd) return;
  bool any = false;
  for (CPropertyPage* page : m_pages) any = any || page->IsModified();
  m_frame->EnableApply(any);
}

bool CPropertySheet::ApplyPages(bool confirming) {
  const HWND handle = m_hWnd;
  // The guard clears m_confirming on every return path, the early ones included.
  struct Confirming {
    bool& flag;
    ~Confirming() { flag = false; }
  } confirmingUntilReturn{m_confirming};
  m_confirming = confirming;
  CPropertyPage* current = GetPage(m_active);
  // The current page checks what the user typed before anything is applied.
  if (current && current->m_hWnd && !current->OnKillActive()) return false;
  if (!IsWindow(handle)) return false;
  // Every page that has been shown applies, changed or not: a page's values are its own
  // and only it knows whether they differ from what is stored.
  const std::vector<CPropertyPage*> pages = m_pages;
  for (size_t i = 0; i < pages.size(); ++i) {
    CPropertyPage* page = pages[i];
    if (!page->m_hWnd) continue;
    if (!page->OnApply()) {
      // The page that refused is brought to front so the user sees why.
      if (IsWindow(handle) && static_cast<int>(i) != m_active) ShowPage(static_cast<int>(i));
      return false;
    }
    if (!IsWindow(handle)) return false;
  }
  // Pages are unmarked only after all have applied, and SetModified then lets the sheet disable
  // Apply.
  for (CPropertyPage* page : pages) page->SetModified(FALSE);
  return true;
}

void CPropertySheet::OnOK() {
  if (ApplyPages(true) && m_hWnd) EndDialog(IDOK);
}

void CPropertySheet::OnApplyNow() {
  // A disabled Apply does nothing, also when pressed through PressButton(PSBTN_APPLYNOW).
  if (!m_frame->IsApplyEnabled()) return;
  ApplyPages(false);
}

void CPropertySheet::OnCancel() {
  const HWND handle = m_hWnd;
  const std::vector<CPropertyPage*> pages = m_pages;
  // Every shown page is asked before any is reset; one refusal keeps the sheet open.
  for (CPropertyPage* page : pages)
    if (page->m_hWnd && !page->OnQueryCancel()) return;
  for (CPropertyPage* page : pages)
    if (page->m_hWnd && IsWindow(handle)) page->OnReset();
  if (IsWindow(handle)) EndDialog(IDCANCEL);
}

void CPropertySheet::OnClose() {
  OnCancel();
}

void CPropertySheet::OnTabChanging(NMHDR*, LRESULT* result) {
  CPropertyPage* current = GetPage(m_active);
  // A page whose values do not pass keeps its tab.
  *result = current && current->m_hWnd && !current->OnKillActive() ? TRUE : FALSE;
}

void CPropertySheet::OnTabChanged(NMHDR*, LRESULT* result) {
  ShowPage(m_frame->SelectedTab());
  *result = 0;
}

LRESULT CPropertySheet::OnChanged(WPARAM, LPARAM) {
  // Enables Apply at once, whatever the pages' flags; PSM_UNCHANGED instead recomputes it from
  // them.
  m_frame->EnableApply(true);
  return 0;
}

LRESULT CPropertySheet::OnUnchanged(WPARAM, LPARAM) {
  UpdateApply();
  return 0;
}

LRESULT CPropertySheet::OnSetCurSel(WPARAM wParam, LPARAM lParam) {
  CPropertyPage* page = nullptr;
  for (CPropertyPage* p : m_pages)
    if (lParam && p->m_hWnd == reinterpret_cast<HWND>(lParam)) page = p;
  return page ? SetActivePage(page) : SetActivePage(static_cast<int>(wParam));
}

LRESULT CPropertySheet::OnPressButton(WPARAM wParam, LPARAM) {
  return PressButton(static_cast<int>(wParam));
}

LRESULT CPropertySheet::OnCancelToClose(WPARAM, LPARAM) {
  m_frame->CancelToClose();
  return 0;
}
