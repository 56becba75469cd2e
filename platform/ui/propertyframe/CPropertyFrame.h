#pragma once
// The property frame: a modal dialog that shows property pages in a tab control, with OK,
// Cancel and Apply. Apply is enabled while a page has changes; OK applies every page with
// changes and closes unless one refuses; Cancel closes without applying.

#include <string>
#include <vector>

#include "CPropertyPageSite.h"
#include "PropertyPageInterfaces.h"

class CPropertyFrame {
 public:
  /// Control ids of the frame's dialog.
  static constexpr int kTabControl = 0x3020;
  static constexpr int kApplyButton = 0x3021;

  /// A frame titled caption, placed at (x, y) on owner (the screen's top left without one).
  CPropertyFrame(HWND owner, int x, int y, const std::string& caption, LCID locale);
  ~CPropertyFrame();
  CPropertyFrame(const CPropertyFrame&) = delete;
  CPropertyFrame& operator=(const CPropertyFrame&) = delete;

  /// Creates the page of class clsid through the object model, gives it a site and connects
  /// the objects; the page's failure code when it cannot be created or refuses the objects.
  HRESULT AddPage(REFCLSID clsid, ULONG objectCount, IUnknown** objects);
  /// Adds a page made elsewhere (one reference is taken).
  HRESULT AddPage(IPropertyPage* page, ULONG objectCount, IUnknown** objects);
  /// Shows the frame and runs its loop until OK or Cancel: IDOK or IDCANCEL, or -1 when the
  /// window could not be made (no pages, no window system).
  INT_PTR DoModal();

  // ---- While the frame is shown (tests drive it through these) ----
  /// The frame's dialog; null when not shown.
  HWND Window() const { return m_hwnd; }
  ULONG PageCount() const { return static_cast<ULONG>(m_pages.size()); }
  /// The page at index (no reference added); null outside the range.
  IPropertyPage* Page(ULONG index) const;
  /// The title a page gave in its page information.
  std::string PageTitle(ULONG index) const;
  /// The shown page's index.
  ULONG ActivePage() const { return m_active; }
  /// The shown page's own window (its dialog); null when none.
  HWND ActivePageWindow() const { return m_activeWindow; }
  /// Shows page index as the tab control does when its tab is chosen.
  BOOL SelectPage(ULONG index);
  BOOL IsApplyEnabled() const;
  /// The buttons, as a click on them does.
  void PressOk();
  void PressCancel();
  void PressApply();

  /// The layer's own: a page's site reports its status.
  void OnPageStatusChange(DWORD flags);

 private:
  struct PageEntry {
    IPropertyPage* page = nullptr;
    CPropertyPageSite* site = nullptr;
    std::string title;
    SIZE size{0, 0};
  };

  static INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog();
  /// One tab per page, the shown page's chosen.
  void AddTabs();
  void ActivatePage(ULONG index);
  void DeactivatePage();
  /// Applies every page with changes; false (and that page shown) when one refuses.
  bool ApplyAll();
  void UpdateApplyButton();
  void ReleasePages();

  HWND m_owner;
  int m_x, m_y;
  std::string m_caption;
  LCID m_locale;
  std::vector<PageEntry> m_pages;
  HWND m_hwnd = nullptr;
  HWND m_activeWindow = nullptr;
  ULONG m_active = 0;
  bool m_pageShown = false;
  /// Where a page's window goes, in the frame's client pixels.
  RECT m_pageRect{0, 0, 0, 0};
};
