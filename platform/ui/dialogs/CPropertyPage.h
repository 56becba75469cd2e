#pragma once
// A page of a property sheet: a child dialog from its template, shown in the sheet's page
// area while its tab is selected. The sheet asks it to check its values when it is left
// (OnKillActive) and to apply them on OK and Apply (OnApply); SetModified enables Apply.

#include <memory>
#include <string>

#include "CDialog.h"

class CPropertySheet;

/// What the framework keeps of a page beside its template.
struct PROPSHEETPAGE {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  LPCSTR pszTemplate;
  /// The tab's text with PSP_USETITLE, else the template's caption.
  LPCSTR pszTitle;
  LPARAM lParam;
};
constexpr DWORD PSP_DEFAULT = 0x0000;
constexpr DWORD PSP_USETITLE = 0x0008;
constexpr DWORD PSP_HASHELP = 0x0020;

class CPropertyPage : public CDialog {
public:
  CPropertyPage();
  /// The page of template id; captionId names a string for the tab (0: the template's caption).
  explicit CPropertyPage(UINT templateId, UINT captionId = 0);
  explicit CPropertyPage(LPCSTR templateName, UINT captionId = 0);
  ~CPropertyPage() override;

  /// The page became the sheet's current one: the controls show the members again (not the
  /// first time, when OnInitDialog just filled them). FALSE keeps it from showing.
  virtual BOOL OnSetActive();
  /// The page is being left or the sheet confirmed: UpdateData(TRUE); FALSE keeps it.
  virtual BOOL OnKillActive();
  /// OK or Apply: OnOK; FALSE keeps the sheet open on this page.
  virtual BOOL OnApply();
  /// The values are taken; nothing here (OnApply calls it).
  void OnOK() override;
  /// The sheet was cancelled; nothing here (OnReset calls it).
  void OnCancel() override;
  virtual void OnReset();
  /// Cancel asks every page first; FALSE keeps the sheet open.
  virtual BOOL OnQueryCancel();

  /// Marks the page changed (or not): the sheet's Apply is enabled while any page is. A value
  /// the user changes on the page's controls marks it too.
  void SetModified(BOOL changed = TRUE);
  BOOL IsModified() const { return m_bModified; }
  /// Changes can no longer be taken back: the sheet's OK reads Close, Cancel is disabled.
  void CancelToClose();

  /// The sheet the page is in; null before it is added.
  CPropertySheet* GetSheet() const { return m_pSheet; }
  /// The tab's text: the caption string, PSP_USETITLE's title or the template's caption.
  std::string GetTitle() const;

  PROPSHEETPAGE m_psp{};

  /// The layer's own: the sheet adds and removes the page.
  void AttachToSheet(CPropertySheet* sheet) { m_pSheet = sheet; }
  /// The layer's own: makes the page's window as a child of sheet at rect.
  BOOL CreatePage(CWnd* sheet, const RECT& rect);
  /// The layer's own: the page's size in pixels, from its template (0, 0 without one).
  SIZE TemplateSize() const;

protected:
  /// The page's own handlers first; then a click on a check box or radio button, text typed
  /// into an edit or a list choice marks the page changed.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  /// The same for a step of an up-down control.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  BOOL m_bFirstSetActive = TRUE;
  BOOL m_bModified = FALSE;
  UINT m_nIDCaption = 0;
  CPropertySheet* m_pSheet = nullptr;

private:
  /// The template as a child window of the sheet.
  std::unique_ptr<vt::DialogTemplate> m_childTemplate;
};
