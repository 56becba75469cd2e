#pragma once
// A property sheet: pages under tabs above OK, Cancel and Apply. OK lets the current page
// check its values and then applies every page that has been shown and closes; Apply does
// the same and stays; Cancel asks the pages and closes. Modal (DoModal) or modeless (Create).

#include <memory>
#include <string>
#include <vector>

#include "CPropertyPage.h"

class CTabCtrl;

namespace vtui {
class SheetFrame;
}  // namespace vtui

/// What the framework keeps of a sheet.
struct PROPSHEETHEADER {
  DWORD dwSize;
  /// PSH_NOAPPLYNOW leaves out the Apply button.
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  LPCSTR pszCaption;
  UINT nPages;
  UINT nStartPage;
};
constexpr DWORD PSH_DEFAULT = 0x0000;
constexpr DWORD PSH_PROPTITLE = 0x0001;
constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
constexpr DWORD PSH_HASHELP = 0x0200;
constexpr DWORD PSH_MODELESS = 0x0400;

// Messages a page sends its sheet.
constexpr UINT PSM_SETCURSEL = WM_USER + 101;
constexpr UINT PSM_CHANGED = WM_USER + 104;
constexpr UINT PSM_CANCELTOCLOSE = WM_USER + 107;
constexpr UINT PSM_UNCHANGED = WM_USER + 109;
constexpr UINT PSM_APPLY = WM_USER + 110;
constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
// PressButton's buttons.
constexpr int PSBTN_OK = 3;
constexpr int PSBTN_APPLYNOW = 4;
constexpr int PSBTN_CANCEL = 5;
/// The Apply button's command id.
constexpr UINT ID_APPLY_NOW = 0x3021;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;

class CPropertySheet : public CWnd {
public:
  CPropertySheet();
  /// A sheet titled with string captionId (or caption), owned by parent, opening at page
  /// selectPage.
  explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
  explicit CPropertySheet(LPCSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
  ~CPropertySheet() override;

  /// Adds a page (the caller keeps it); a sheet with a window shows its tab at once.
  void AddPage(CPropertyPage* page);
  void RemovePage(CPropertyPage* page);
  void RemovePage(int index);
  int GetPageCount() const;
  CPropertyPage* GetPage(int index) const;
  int GetPageIndex(CPropertyPage* page) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  /// Leaves the current page (its OnKillActive may refuse) and shows page index.
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage* page);
  void SetTitle(LPCSTR title, UINT style = 0);
  CTabCtrl* GetTabControl() const;

  /// Modal: IDOK or IDCANCEL; -1 when the sheet could not be made (no pages).
  virtual INT_PTR DoModal();
  /// Modeless: the sheet's window, shown. FALSE without pages.
  virtual BOOL Create(CWnd* parent = nullptr, DWORD style = static_cast<DWORD>(-1), DWORD exStyle = 0);
  /// Ends a modal sheet with result; a modeless sheet's window goes.
  void EndDialog(int result);
  /// Presses PSBTN_OK, PSBTN_APPLYNOW or PSBTN_CANCEL as the user would.
  BOOL PressButton(int button);
  /// Tab, Enter and Escape as in a dialog.
  BOOL PreTranslateMessage(MSG* message) override;
  /// The dialog's background and control colours, as a dialog's.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  PROPSHEETHEADER m_psh{};

  /// The layer's own: a page's changed state (SetModified) enables Apply.
  void PageModified(CPropertyPage* page, BOOL changed);
  /// The layer's own: the frame with the tab control and the buttons.
  vtui::SheetFrame& Frame() const { return *m_frame; }
  /// True while OK applies the pages, false while Apply does: a page whose values take effect
  /// only when the sheet is confirmed leaves an Apply alone.
  bool IsConfirming() const { return m_confirming; }

protected:
  DECLARE_MESSAGE_MAP()

  void OnOK();
  void OnCancel();
  void OnApplyNow();
  void OnClose();
  void OnTabChanging(NMHDR* header, LRESULT* result);
  void OnTabChanged(NMHDR* header, LRESULT* result);
  LRESULT OnChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnUnchanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetCurSel(WPARAM wParam, LPARAM lParam);
  LRESULT OnPressButton(WPARAM wParam, LPARAM lParam);
  LRESULT OnCancelToClose(WPARAM wParam, LPARAM lParam);

private:
  /// Makes the window, the frame, the tabs and the start page; owner owns it.
  BOOL CreateSheet(CWnd* owner, DWORD style, DWORD exStyle);
  /// Shows page index (made when first shown) after the current one was left.
  BOOL ShowPage(int index);
  /// Every page that has a window applies its values; false when one refused (it is shown).
  /// confirming: OK rather than Apply.
  bool ApplyPages(bool confirming);
  void UpdateApply();

  std::vector<CPropertyPage*> m_pages;
  int m_active = -1;
  bool m_confirming = false;
  UINT m_nStartPage = 0;
  std::string m_strCaption;
  CWnd* m_pParentWnd = nullptr;
  bool m_modal = false;
  std::unique_ptr<vtui::SheetFrame> m_frame;
};
