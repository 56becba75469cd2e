/*
 * Implements the IPropertyPage side of a filter's property page. The frame sets a site, connects
 * one object through SetObjects, then calls Activate, which builds the dialog from the module's
 * template and passes the page as the creation parameter. A process-wide map, guarded by a mutex,
 * ties each dialog handle to its page so the static DialogProc can forward messages to
 * OnReceiveMessage. Entries are added on WM_INITDIALOG and removed on WM_NCDESTROY or in the
 * destructor. Apply writes through OnApplyChanges only when an object is connected, a site is set
 * and the page is dirty.
 */
#include "CBasePropertyPage.h"

#include <mutex>
#include <unordered_map>

#include "Automation.h"
#include "CFactoryTemplate.h"
#include "CWnd.h"
#include "Com.h"
#include "DialogManager.h"
#include "DialogUnits.h"
#include "ModuleResources.h"

namespace {

// The page of each live dialog: the dialog procedure is a plain function.
std::mutex g_pagesLock;
std::unordered_map<HWND, CBasePropertyPage*>& PagesByDialog() {
  // Allocated on first use and never deleted, so no destructor runs for the map at exit.
  static auto* pages = new std::unordered_map<HWND, CBasePropertyPage*>;
  return *pages;
}

/// A task-allocated copy of text as UTF-16, which the frame frees; null when out of memory.
LPOLESTR TaskString(const std::string& text) {
  const std::u16string wide = vt::Utf8ToUtf16(text);
  // One extra OLECHAR holds the terminator: "ab" takes 3 units, with the zero written after the
  // copy.
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
  if (!copy) return nullptr;
  wide.copy(copy, wide.size());
  copy[wide.size()] = 0;
  return copy;
}

}  // namespace

CBasePropertyPage::CBasePropertyPage(const char* name, IUnknown* outer, int dialogId, int titleId)
    : CUnknown(name, outer), m_DialogId(dialogId), m_TitleId(titleId) {}

CBasePropertyPage::~CBasePropertyPage() {
  // A frame that went away without deactivating must not leave the dialog calling us.
  if (m_hwnd) {
    {
      std::lock_guard<std::mutex> hold(g_pagesLock);
      // The entry goes before the dialog is destroyed, so messages sent during destruction find no
      // page and get FALSE instead of reaching a page being torn down.
      PagesByDialog().erase(m_hwnd);
    }
    if (CWnd* dialog = CWnd::FromHandle(m_hwnd)) dialog->DestroyWindow();
    m_hwnd = nullptr;
  }
  // Drops the reference SetPageSite took, if any.
  vt::SafeRelease(m_pPageSite);
}

HRESULT CBasePropertyPage::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IPropertyPage) return GetInterface(static_cast<IPropertyPage*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(riid, object);
}

// The default steps do nothing and succeed; with the default OnApplyChanges, Apply simply clears
// m_bDirty.
HRESULT CBasePropertyPage::OnConnect(IUnknown*) { return S_OK; }
HRESULT CBasePropertyPage::OnDisconnect() { return S_OK; }
HRESULT CBasePropertyPage::OnActivate() { return S_OK; }
HRESULT CBasePropertyPage::OnDeactivate() { return S_OK; }
HRESULT CBasePropertyPage::OnApplyChanges() { return S_OK; }

INT_PTR CBasePropertyPage::OnReceiveMessage(HWND, UINT message, WPARAM, LPARAM) {
  // Let the dialog manager put the focus on the first control.
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

INT_PTR CBasePropertyPage::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CBasePropertyPage* page = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_pagesLock);
    auto& pages = PagesByDialog();
    if (message == WM_INITDIALOG) {
      // lParam is the page pointer that Activate handed to CreateDialogParam, so the page is
      // registered before CreateDialogParam returns.
      page = reinterpret_cast<CBasePropertyPage*>(lParam);
      if (page) {
        pages[hwnd] = page;
        page->m_Dlg = hwnd;
      }
    } else {
      auto found = pages.find(hwnd);
      if (found != pages.end()) page = found->second;
      // WM_NCDESTROY is still forwarded to the page; only its map entry is dropped first.
      if (message == WM_NCDESTROY && found != pages.end()) pages.erase(found);
    }
  }
  // Messages before WM_INITDIALOG (the font, the creation) belong to no page yet.
  if (!page) return FALSE;
  // Called after the lock is released, so a handler whose work sends further dialog messages
  // re-enters DialogProc without blocking on the non-recursive mutex.
  return page->OnReceiveMessage(hwnd, message, wParam, lParam);
}

HINSTANCE CBasePropertyPage::ResourceModule() const {
  // The base classes are linked into each filter module, so this is the page's module.
  return vt::ThisModule();
}

std::string CBasePropertyPage::Title() const {
  std::string title;
  vt::LoadModuleString(ResourceModule(), static_cast<UINT>(m_TitleId), &title);
  return title;
}

void CBasePropertyPage::SetDirty() {
  m_bDirty = TRUE;
  // Without a site only the flag changes; the frame is not told.
  if (m_pPageSite) m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

HRESULT CBasePropertyPage::SetPageSite(IPropertyPageSite* site) {
  // A non-null site may be set only once and is AddRef'd; null releases it. Setting twice, or
  // clearing with none set, gives E_UNEXPECTED.
  if (site) {
    if (m_pPageSite) return E_UNEXPECTED;
    m_pPageSite = site;
    m_pPageSite->AddRef();
  } else {
    if (!m_pPageSite) return E_UNEXPECTED;
    vt::SafeRelease(m_pPageSite);
  }
  return S_OK;
}

HRESULT CBasePropertyPage::Activate(HWND parent, LPCRECT rect, BOOL) {
  if (!rect) return E_POINTER;
  // Only one dialog per page at a time; a second Activate without Deactivate is refused.
  if (m_hwnd) return E_UNEXPECTED;
  m_hwnd = CreateDialogParam(ResourceModule(), MAKEINTRESOURCE(static_cast<UINT>(m_DialogId)), parent,
                             &CBasePropertyPage::DialogProc, reinterpret_cast<LPARAM>(this));
  if (!m_hwnd) return E_FAIL;
  const HRESULT hr = OnActivate();
  if (FAILED(hr)) {
    // Deactivate runs OnDeactivate even though OnActivate failed, then destroys the dialog;
    // OnActivate's error is what the caller sees.
    Deactivate();
    return hr;
  }
  // Move's result is ignored; the result of showing the page is returned.
  Move(rect);
  return Show(SW_SHOWNORMAL);
}

HRESULT CBasePropertyPage::Deactivate() {
  if (!m_hwnd) return E_UNEXPECTED;
  // OnDeactivate runs while the dialog still exists; its failure is returned only after the dialog
  // is destroyed and both handles are cleared.
  const HRESULT hr = OnDeactivate();
  if (CWnd* dialog = CWnd::FromHandle(m_hwnd)) dialog->DestroyWindow();
  m_hwnd = nullptr;
  m_Dlg = nullptr;
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CBasePropertyPage::GetPageInfo(PROPPAGEINFO* info) {
  if (!info) return E_POINTER;
  // The page's size comes from the template, in dialog units, and is converted to pixels with the
  // base units of the template's own font.
  const vt::DialogTemplate* dialog = vtui::FindDialogTemplate(ResourceModule(), static_cast<UINT>(m_DialogId));
  if (!dialog) return E_FAIL;
  return vt::Guarded([&] {
    RECT size{0, 0, dialog->cx, dialog->cy};
    vtui::DialogUnitsToPixels(vtui::DialogBaseUnits(dialog->pointSize, dialog->faceName), &size);
    LPOLESTR title = TaskString(Title());
    // On out of memory, info is left untouched.
    if (!title) return E_OUTOFMEMORY;
    info->cb = sizeof(PROPPAGEINFO);
    info->pszTitle = title;
    // The rectangle starts at 0,0, so right and bottom are the width and height in pixels.
    info->size = SIZE{size.right, size.bottom};
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return S_OK;
  });
}

HRESULT CBasePropertyPage::SetObjects(ULONG count, IUnknown** objects) {
  // A count of 0 always disconnects, even when nothing was connected, and returns OnDisconnect's
  // result.
  if (count == 0) {
    m_bObjectSet = FALSE;
    return OnDisconnect();
  }
  // A page edits one filter.
  if (count != 1) return E_UNEXPECTED;
  if (!objects || !objects[0]) return E_POINTER;
  // A second connection replaces the first, whose interfaces would otherwise stay held.
  if (m_bObjectSet) {
    m_bObjectSet = FALSE;
    OnDisconnect();
  }
  const HRESULT hr = OnConnect(objects[0]);
  // m_bObjectSet turns true only after OnConnect succeeds, so a failed connection leaves the page
  // disconnected.
  if (SUCCEEDED(hr)) m_bObjectSet = TRUE;
  return hr;
}

HRESULT CBasePropertyPage::Show(UINT command) {
  if (!m_hwnd) return E_UNEXPECTED;
  // Only these three commands are accepted; any other gives E_INVALIDARG without touching the
  // window.
  if (command != SW_SHOW && command != SW_SHOWNORMAL && command != SW_HIDE) return E_INVALIDARG;
  CWnd* dialog = CWnd::FromHandle(m_hwnd);
  if (!dialog) return E_UNEXPECTED;
  dialog->ShowWindow(static_cast<int>(command));
  dialog->Invalidate(TRUE);
  return S_OK;
}

HRESULT CBasePropertyPage::Move(LPCRECT rect) {
  if (!rect) return E_POINTER;
  if (!m_hwnd) return E_UNEXPECTED;
  CWnd* dialog = CWnd::FromHandle(m_hwnd);
  if (!dialog) return E_UNEXPECTED;
  // The rectangle becomes position and size: {10, 20, 110, 220} moves the dialog to 10,20 at 100
  // by 200.
  dialog->MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
  return S_OK;
}

HRESULT CBasePropertyPage::IsPageDirty() { return m_bDirty ? S_OK : S_FALSE; }

HRESULT CBasePropertyPage::Apply() {
  // Apply needs both a connected object and a site.
  if (!m_bObjectSet || !m_pPageSite) return E_UNEXPECTED;
  // A clean page succeeds without calling OnApplyChanges.
  if (!m_bDirty) return S_OK;
  const HRESULT hr = OnApplyChanges();
  if (SUCCEEDED(hr)) m_bDirty = FALSE;
  return hr;
}

// Help is not supported.
HRESULT CBasePropertyPage::Help(LPCOLESTR) { return E_NOTIMPL; }

// The page translates no accelerators.
HRESULT CBasePropertyPage::TranslateAccelerator(MSG*) { return E_NOTIMPL; }
