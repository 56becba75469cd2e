/*
 * Hosts property pages in a modal dialog with a tab control and OK, Cancel and Apply buttons.
 * AddPage gives each page a site, reads its title and size, and hands it the objects. DoModal
 * builds a dialog template sized to the largest page and runs it. The static DialogProc finds the
 * frame through a locked map from dialog handle to frame, which is filled at WM_INITDIALOG and
 * emptied at WM_NCDESTROY, then passes each message to OnMessage. ActivatePage deactivates the
 * shown page before activating another, and m_pageShown keeps Deactivate from running twice.
 */
#include "CPropertyFrame.h"

#include <QApplication>
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "Automation.h"
#include "CWnd.h"
#include "Com.h"
#include "ControlMessages.h"
#include "DialogManager.h"
#include "DialogUnits.h"
#include "PropertyFrameTestHooks.h"

namespace {

// The frame of each shown dialog: the dialog procedure is a plain function.
std::mutex g_framesLock;
std::unordered_map<HWND, CPropertyFrame*>& FramesByDialog() {
  // The map is created on first use and never destroyed, so it stays valid however late a dialog
  // procedure runs.
  static auto* frames = new std::unordered_map<HWND, CPropertyFrame*>;
  return *frames;
}

/// Posted once the frame is shown, so the test hook runs inside the modal loop.
constexpr UINT kFrameShown = WM_USER + 0x210;

// Layout in dialog units of the frame's font.
constexpr int kMargin = 7;
constexpr int kTabHeader = 14;
constexpr int kTabInset = 4;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;

constexpr UINT kFirstChild = 5;
constexpr UINT kNextSibling = 2;

/// Pixels to dialog units of the frame's font, rounded up so that a page always fits.
int ToUnits(LONG pixels, LONG baseUnit, int unitsPerBase) {
  if (baseUnit <= 0) return static_cast<int>(pixels);
  // This rounds up: 100 px with a base of 7 and 4 units per base gives (400 + 6) / 7 = 58, where
  // truncating would give 57.
  return static_cast<int>((static_cast<long long>(pixels) * unitsPerBase + baseUnit - 1) / baseUnit);
}

}  // namespace

CPropertyFrame::CPropertyFrame(HWND owner, int x, int y, const std::string& caption, LCID locale)
    : m_owner(owner), m_x(x), m_y(y), m_caption(caption), m_locale(locale) {}

CPropertyFrame::~CPropertyFrame() { ReleasePages(); }

// The local reference is dropped either way; on success, the reference the other AddPage took
// keeps the page alive.
HRESULT CPropertyFrame::AddPage(REFCLSID clsid, ULONG objectCount, IUnknown** objects) {
  IPropertyPage* page = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                reinterpret_cast<void**>(&page));
  if (FAILED(hr)) return hr;
  // A success code that comes back with no interface still counts as failure.
  if (!page) return E_NOINTERFACE;
  hr = AddPage(page, objectCount, objects);
  page->Release();
  return hr;
}

HRESULT CPropertyFrame::AddPage(IPropertyPage* page, ULONG objectCount, IUnknown** objects) {
  if (!page) return E_POINTER;
  PageEntry entry;
  entry.page = page;
  // The frame keeps its own reference, which is released either in ReleasePages or on the failure
  // path below.
  page->AddRef();
  entry.site = new CPropertyPageSite(this, m_locale);
  HRESULT hr = page->SetPageSite(entry.site);
  if (SUCCEEDED(hr)) {
    PROPPAGEINFO info{};
    info.cb = sizeof info;
    hr = page->GetPageInfo(&info);
    if (SUCCEEDED(hr)) {
      entry.title = info.pszTitle ? vt::Utf16ToUtf8(vt::WideString(info.pszTitle)) : std::string();
      entry.size = info.size;
      // The frame frees all three strings the page returned and keeps only its copy of the title.
      CoTaskMemFree(info.pszTitle);
      CoTaskMemFree(info.pszDocString);
      CoTaskMemFree(info.pszHelpFile);
      hr = page->SetObjects(objectCount, objects);
      // A page that refused the objects may still hold some of them.
      if (FAILED(hr)) page->SetObjects(0, nullptr);
    }
    // Any failure after the site was set takes it back from the page before the site is released.
    if (FAILED(hr)) page->SetPageSite(nullptr);
  }
  if (FAILED(hr)) {
    // The site is detached before its reference is dropped, the same order ReleasePages uses.
    entry.site->Detach();
    entry.site->Release();
    page->Release();
    return hr;
  }
  m_pages.push_back(entry);
  return S_OK;
}

IPropertyPage* CPropertyFrame::Page(ULONG index) const {
  return index < m_pages.size() ? m_pages[index].page : nullptr;
}

std::string CPropertyFrame::PageTitle(ULONG index) const {
  return index < m_pages.size() ? m_pages[index].title : std::string();
}

INT_PTR CPropertyFrame::DoModal() {
  // Returns -1 when there are no pages, no toolkit application, or when the frame is already
  // showing.
  if (m_pages.empty() || !QApplication::instance() || m_hwnd) return -1;
  // The frame's template: a tab control as large as the largest page, the buttons beneath.
  const SIZE base = vtui::DialogBaseUnits(8, "MS Shell Dlg");
  int pageWidth = 0, pageHeight = 0;
  for (const PageEntry& entry : m_pages) {
    // Horizontal dialog units are quarters of base.cx and vertical ones eighths of base.cy, hence
    // the 4 and the 8.
    pageWidth = std::max(pageWidth, ToUnits(entry.size.cx, base.cx, 4));
    pageHeight = std::max(pageHeight, ToUnits(entry.size.cy, base.cy, 8));
  }
  // For a largest page of 200 × 120 units, the tab is 208 × 142, the dialog is 222 wide, the
  // buttons sit at 7 + 142 + 7 = 156, and the height is 156 + 14 + 7 = 177.
  const int tabWidth = pageWidth + 2 * kTabInset;
  const int tabHeight = pageHeight + kTabHeader + 2 * kTabInset;
  const int width = tabWidth + 2 * kMargin;
  const int buttonTop = kMargin + tabHeight + kMargin;
  const int height = buttonTop + kButtonHeight + kMargin;

  vt::DialogTemplate frame;
  frame.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  frame.cx = static_cast<short>(width);
  frame.cy = static_cast<short>(height);
  frame.caption = m_caption;
  frame.pointSize = 8;
  frame.faceName = "MS Shell Dlg";
  auto control = [&](const char* text, int id, const char* className, DWORD style, int x, int y, int cx, int cy) {
    vt::DialogControlTemplate item;
    item.text = text;
    item.id = static_cast<WORD>(id);
    item.className = className;
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = static_cast<short>(x);
    item.y = static_cast<short>(y);
    item.cx = static_cast<short>(cx);
    item.cy = static_cast<short>(cy);
    frame.controls.push_back(item);
  };
  control("", kTabControl, "SysTabControl32", WS_TABSTOP, kMargin, kMargin, tabWidth, tabHeight);
  // The buttons line up leftward from the right margin; with a width of 222, Apply is at 165,
  // Cancel at 111 and OK at 57.
  const int applyLeft = width - kMargin - kButtonWidth;
  const int cancelLeft = applyLeft - kButtonGap - kButtonWidth;
  const int okLeft = cancelLeft - kButtonGap - kButtonWidth;
  control("OK", IDOK, "Button", WS_TABSTOP | BS_DEFPUSHBUTTON, okLeft, buttonTop, kButtonWidth, kButtonHeight);
  control("Cancel", IDCANCEL, "Button", WS_TABSTOP, cancelLeft, buttonTop, kButtonWidth, kButtonHeight);
  // Apply starts disabled and is enabled once a page reports itself dirty.
  control("&Apply", kApplyButton, "Button", WS_TABSTOP | WS_DISABLED, applyLeft, buttonTop, kButtonWidth,
          kButtonHeight);
  // Only the corner is placed here, in units converted to pixels; OnInitDialog sets right and
  // bottom from the pages' own pixel sizes.
  m_pageRect = RECT{kMargin + kTabInset, kMargin + kTabHeader + kTabInset, 0, 0};
  vtui::DialogUnitsToPixels(base, &m_pageRect);

  // DialogProc picks up the frame pointer at WM_INITDIALOG, and the call returns once EndDialog
  // ends the modal loop.
  const INT_PTR result = DialogBoxIndirectParam(nullptr, &frame, m_owner, &CPropertyFrame::DialogProc,
                                                reinterpret_cast<LPARAM>(this));
  // Clearing the dialog state lets DoModal run again and stops the frame from referring to the
  // destroyed dialog.
  m_hwnd = nullptr;
  m_activeWindow = nullptr;
  m_pageShown = false;
  return result;
}

INT_PTR CPropertyFrame::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CPropertyFrame* frame = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_framesLock);
    auto& frames = FramesByDialog();
    // Messages that arrive before WM_INITDIALOG find no frame and get FALSE.
    if (message == WM_INITDIALOG) {
      frame = reinterpret_cast<CPropertyFrame*>(lParam);
      if (frame) {
        frames[hwnd] = frame;
        frame->m_hwnd = hwnd;
      }
    } else {
      auto found = frames.find(hwnd);
      if (found != frames.end()) frame = found->second;
      // The frame has already been read from the entry, so it still handles WM_NCDESTROY after the
      // entry is erased.
      if (message == WM_NCDESTROY && found != frames.end()) frames.erase(found);
    }
  }
  // The lock is released before dispatch, so a message sent from inside a handler, which re-enters
  // this procedure, does not block on the non-recursive mutex.
  if (!frame) return FALSE;
  return frame->OnMessage(message, wParam, lParam);
}

INT_PTR CPropertyFrame::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;
    case kFrameShown:
      // Posted from OnInitDialog, this arrives once the modal loop is running, so a hook can drive
      // the shown frame.
      if (const auto& hook = vtui::PropertyFrameHook()) hook(*this);
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->idFrom == static_cast<UINT_PTR>(kTabControl) && header->code == static_cast<UINT>(TCN_SELCHANGE)) {
        const LRESULT chosen = SendDlgItemMessage(m_hwnd, kTabControl, TCM_GETCURSEL, 0, 0);
        // A negative selection, or the page already active, is ignored.
        if (chosen >= 0 && static_cast<ULONG>(chosen) != m_active) ActivatePage(static_cast<ULONG>(chosen));
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // The dialog closes only when every dirty page has applied; otherwise it stays open on
          // the page that refused.
          if (ApplyAll()) {
            DeactivatePage();
            EndDialog(m_hwnd, IDOK);
          }
          return TRUE;
        case IDCANCEL:
          DeactivatePage();
          EndDialog(m_hwnd, IDCANCEL);
          return TRUE;
        case kApplyButton:
          ApplyAll();
          return TRUE;
        default:
          return FALSE;
      }
    case WM_DESTROY:
      // Covers a dialog destroyed without OK or Cancel; DeactivatePage does nothing when no page
      // is shown.
      DeactivatePage();
      return FALSE;
    default:
      return FALSE;
  }
}

void CPropertyFrame::AddTabs() {
  // Tabs are inserted only once, and a control that already has items is left as it is.
  if (SendDlgItemMessage(m_hwnd, kTabControl, TCM_GETITEMCOUNT, 0, 0) > 0) return;
  for (const PageEntry& entry : m_pages) {
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPSTR>(entry.title.c_str());
    // Each tab is inserted at the current count, so tab i is page i, which the TCN_SELCHANGE
    // handler relies on.
    SendDlgItemMessage(m_hwnd, kTabControl, TCM_INSERTITEM, SendDlgItemMessage(m_hwnd, kTabControl, TCM_GETITEMCOUNT, 0, 0),
                       reinterpret_cast<LPARAM>(&item));
  }
  SendDlgItemMessage(m_hwnd, kTabControl, TCM_SETCURSEL, m_active, 0);
}

void CPropertyFrame::OnInitDialog() {
  // The page area: the largest page's size at its place inside the tab control.
  LONG pageWidth = 0, pageHeight = 0;
  for (const PageEntry& entry : m_pages) {
    pageWidth = std::max(pageWidth, entry.size.cx);
    pageHeight = std::max(pageHeight, entry.size.cy);
  }
  // For example, a corner of (16, 41) and a largest page of 300 × 180 pixels give {16, 41, 316,
  // 221}.
  m_pageRect.right = m_pageRect.left + pageWidth;
  m_pageRect.bottom = m_pageRect.top + pageHeight;
  if (CWnd* window = CWnd::FromHandle(m_hwnd)) {
    POINT at{m_x, m_y};
    // m_x and m_y are in the owner's client coordinates; with no owner, they are used as screen
    // coordinates directly.
    if (CWnd* owner = m_owner ? CWnd::FromHandle(m_owner) : nullptr) owner->ClientToScreen(&at);
    RECT frame{};
    window->GetWindowRect(&frame);
    window->MoveWindow(at.x, at.y, frame.right - frame.left, frame.bottom - frame.top, FALSE);
  }
  AddTabs();
  ActivatePage(0);
  // Posted rather than sent, so the hook runs only after initialisation has returned.
  PostMessage(m_hwnd, kFrameShown, 0, 0);
}

void CPropertyFrame::ActivatePage(ULONG index) {
  if (index >= m_pages.size()) return;
  // Deactivating first keeps at most one page shown at a time.
  DeactivatePage();
  m_active = index;
  SendDlgItemMessage(m_hwnd, kTabControl, TCM_SETCURSEL, index, 0);
  CWnd* frame = CWnd::FromHandle(m_hwnd);
  if (!frame) return;
  // If Activate fails, m_pageShown stays false even though m_active already names the new index.
  if (FAILED(m_pages[index].page->Activate(m_hwnd, &m_pageRect, TRUE))) return;
  m_pageShown = true;
  // The page's dialog is the frame's newest child.
  m_activeWindow = nullptr;
  // The walk keeps the last child in sibling order, and stays null when there are no children.
  for (CWnd* child = frame->GetWindow(kFirstChild); child; child = child->GetWindow(kNextSibling))
    m_activeWindow = child->GetSafeHwnd();
  UpdateApplyButton();
}

void CPropertyFrame::DeactivatePage() {
  if (!m_pageShown) return;
  m_pageShown = false;
  m_activeWindow = nullptr;
  // This uses m_active, so m_active must still name the shown page; ActivatePage changes it only
  // after calling here.
  m_pages[m_active].page->Deactivate();
}

BOOL CPropertyFrame::SelectPage(ULONG index) {
  if (!m_hwnd || index >= m_pages.size()) return FALSE;
  // This reactivates even the same index when no page is shown, and then reports whether a page is
  // showing.
  if (index != m_active || !m_pageShown) ActivatePage(index);
  return m_pageShown ? TRUE : FALSE;
}

bool CPropertyFrame::ApplyAll() {
  // Pages apply in order and the loop stops at the first failure: earlier pages stay applied, and
  // later ones are not tried.
  for (ULONG i = 0; i < m_pages.size(); ++i) {
    IPropertyPage* page = m_pages[i].page;
    // Only exactly S_OK counts as dirty; S_FALSE and failure codes count as clean.
    if (page->IsPageDirty() != S_OK) continue;
    if (FAILED(page->Apply())) {
      // The refusing page's own box has said why; show the page so its values can be mended.
      if (i != m_active) ActivatePage(i);
      UpdateApplyButton();
      return false;
    }
  }
  UpdateApplyButton();
  return true;
}

void CPropertyFrame::UpdateApplyButton() {
  if (!m_hwnd) return;
  bool dirty = false;
  // The || stops asking pages once one is found dirty.
  for (const PageEntry& entry : m_pages) dirty = dirty || entry.page->IsPageDirty() == S_OK;
  if (HWND apply = GetDlgItem(m_hwnd, kApplyButton))
    if (CWnd* button = CWnd::FromHandle(apply)) button->EnableWindow(dirty ? TRUE : FALSE);
}

BOOL CPropertyFrame::IsApplyEnabled() const {
  HWND apply = m_hwnd ? GetDlgItem(m_hwnd, kApplyButton) : nullptr;
  CWnd* button = apply ? CWnd::FromHandle(apply) : nullptr;
  return button && button->IsWindowEnabled() ? TRUE : FALSE;
}

void CPropertyFrame::OnPageStatusChange(DWORD flags) {
  // A status change can only enable Apply; disabling it happens in UpdateApplyButton.
  if (!m_hwnd || !(flags & PROPPAGESTATUS_DIRTY)) return;
  if (HWND apply = GetDlgItem(m_hwnd, kApplyButton))
    if (CWnd* button = CWnd::FromHandle(apply)) button->EnableWindow(TRUE);
}

namespace {

/// As a click does: the button takes the focus first (an edit that loses it reads its
/// number), then the command goes to the frame.
void Press(HWND frame, int id) {
  if (!frame) return;
  HWND button = GetDlgItem(frame, id);
  if (CWnd* control = button ? CWnd::FromHandle(button) : nullptr) control->SetFocus();
  // The message is sent, so the frame has handled the command by the time Press returns.
  SendMessage(frame, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

}  // namespace

void CPropertyFrame::PressOk() { Press(m_hwnd, IDOK); }
void CPropertyFrame::PressCancel() { Press(m_hwnd, IDCANCEL); }
void CPropertyFrame::PressApply() {
  // While Apply is disabled, pressing it does nothing, as with a real button.
  if (IsApplyEnabled()) Press(m_hwnd, kApplyButton);
}

void CPropertyFrame::ReleasePages() {
  for (PageEntry& entry : m_pages) {
    // Each page gives up its objects and its site before the frame drops its references, undoing
    // AddPage.
    entry.page->SetObjects(0, nullptr);
    entry.page->SetPageSite(nullptr);
    entry.site->Detach();
    entry.site->Release();
    entry.page->Release();
  }
  // After this, Page returns null and PageTitle returns an empty string for every index.
  m_pages.clear();
}
