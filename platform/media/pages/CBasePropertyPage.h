#pragma once
// The base of a filter's property page: a COM object of the filter module that shows a
// dialog of the module's resources inside a property frame. The frame drives it through
// IPropertyPage; a page overrides the On... steps and keeps m_bDirty as its edits go.

#include <string>

#include "CUnknown.h"
#include "PropertyPageInterfaces.h"

class CBasePropertyPage : public IPropertyPage, public CUnknown {
 public:
  /// dialogId and titleId name the page's dialog template and title string in its module.
  CBasePropertyPage(const char* name, IUnknown* outer, int dialogId, int titleId);
  ~CBasePropertyPage() override;
  CBasePropertyPage(const CBasePropertyPage&) = delete;
  CBasePropertyPage& operator=(const CBasePropertyPage&) = delete;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  // ---- What a page overrides ----
  /// The object to edit was given: take its interfaces.
  virtual HRESULT OnConnect(IUnknown* object);
  /// The object goes: release its interfaces.
  virtual HRESULT OnDisconnect();
  /// The dialog exists: fill it.
  virtual HRESULT OnActivate();
  /// The dialog is about to go.
  virtual HRESULT OnDeactivate();
  /// Write the page's values to the object; the page stays dirty when this fails.
  virtual HRESULT OnApplyChanges();
  /// A message of the page's dialog; nonzero when handled.
  virtual INT_PTR OnReceiveMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  // ---- IPropertyPage ----
  HRESULT SetPageSite(IPropertyPageSite* site) override;
  HRESULT Activate(HWND parent, LPCRECT rect, BOOL modal) override;
  HRESULT Deactivate() override;
  HRESULT GetPageInfo(PROPPAGEINFO* info) override;
  HRESULT SetObjects(ULONG count, IUnknown** objects) override;
  HRESULT Show(UINT command) override;
  HRESULT Move(LPCRECT rect) override;
  HRESULT IsPageDirty() override;
  HRESULT Apply() override;
  HRESULT Help(LPCOLESTR helpDir) override;
  HRESULT TranslateAccelerator(MSG* message) override;

 protected:
  /// The page's window: the dialog made from the template while the page is active.
  HWND m_hwnd = nullptr;
  /// The same dialog as its procedure first saw it (set on WM_INITDIALOG).
  HWND m_Dlg = nullptr;
  IPropertyPageSite* m_pPageSite = nullptr;
  BOOL m_bDirty = FALSE;
  int m_DialogId;
  int m_TitleId;
  BOOL m_bObjectSet = FALSE;

  /// The module whose resources hold the page's dialog and title.
  HINSTANCE ResourceModule() const;
  /// The page's title from the string table (empty when missing).
  std::string Title() const;
  /// Marks the page dirty and tells the frame, which enables its Apply button.
  void SetDirty();

 private:
  static INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};
