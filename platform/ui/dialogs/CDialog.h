#pragma once
// A dialog window of the framework: built from a DIALOG template, modal through DoModal (its
// own loop, the owner disabled meanwhile) or modeless through Create. OnInitDialog fills the
// controls, OK and Cancel end it, and the dialog manager's keys (Tab, Enter, Escape) work.

#include <memory>

#include "CWnd.h"
#include "DialogManager.h"

namespace vtui {
struct DialogState;
}  // namespace vtui

class CDialog : public CWnd {
public:
  CDialog();
  /// A dialog of template id of the resource module, owned by parent (null: the main window).
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  explicit CDialog(LPCSTR templateName, CWnd* parent = nullptr);
  ~CDialog() override;

  /// Modeless: the window of template id, shown when the template says WS_VISIBLE. FALSE when
  /// the template is missing or OnInitDialog's window went.
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  BOOL Create(LPCSTR templateName, CWnd* parent = nullptr);
  /// Modeless from a template in memory.
  virtual BOOL CreateIndirect(LPCDLGTEMPLATE dialogTemplate, CWnd* parent = nullptr);
  /// DoModal will use this template in memory in place of a resource.
  BOOL InitModalIndirect(LPCDLGTEMPLATE dialogTemplate, CWnd* parent = nullptr);

  /// Modal: runs the dialog until EndDialog; its value (IDOK, IDCANCEL ...), or -1 when the
  /// dialog could not be made.
  virtual INT_PTR DoModal();
  /// Ends the modal loop with result; a modeless dialog is only hidden.
  void EndDialog(int result);

  /// WM_INITDIALOG: fills the controls from the members (UpdateData(FALSE)). TRUE lets the
  /// dialog put the focus on its first tab stop.
  virtual BOOL OnInitDialog();
  /// IDOK: UpdateData(TRUE) and, when that succeeds, EndDialog(IDOK).
  virtual void OnOK();
  /// IDCANCEL: EndDialog(IDCANCEL).
  virtual void OnCancel();
  /// Runs the dialog manager's keys before the control sees them.
  BOOL PreTranslateMessage(MSG* message) override;

  /// The default push button's id (DM_GETDEFID) and its change.
  DWORD GetDefID();
  void SetDefID(UINT id);
  /// Moves the focus to the next, previous or given control, as Tab does.
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* control);
  /// Dialog units of this dialog's font to pixels.
  void MapDialogRect(LPRECT rect) const;

  /// The template of the resource module, or its name; null with a template in memory.
  LPCSTR m_lpszTemplateName = nullptr;
  UINT m_nIDHelp = 0;
  LPCDLGTEMPLATE m_lpDialogTemplate = nullptr;
  CWnd* m_pParentWnd = nullptr;

  /// The dialog manager's default processing (DefDlgProc): the background, the default
  /// button, WM_CLOSE as IDCANCEL.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  /// The layer's own: the dialog's font and base units, its default button and modal state.
  vtui::DialogState& Dialog() const { return *m_dialog; }

protected:
  DECLARE_MESSAGE_MAP()

  /// Makes the window from the template (resource or memory) with its controls and sends
  /// WM_INITDIALOG with initParam; parent owns a top-level dialog and holds a child one.
  BOOL CreateFromTemplate(LPCDLGTEMPLATE dialogTemplate, CWnd* parent, LPARAM initParam);
  /// The window that owns a modal dialog: the parent's top-level window, else the main window.
  CWnd* ModalOwner() const;

  friend INT_PTR DialogBoxIndirectParamA(HINSTANCE, LPCDLGTEMPLATE, HWND, DLGPROC, LPARAM);
  friend HWND CreateDialogIndirectParamA(HINSTANCE, LPCDLGTEMPLATE, HWND, DLGPROC, LPARAM);
  /// The template DoModal and Create use: in memory, or found in the resource module.
  LPCDLGTEMPLATE FindTemplate() const;
  LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  /// A dialog of the Win32 calls asks its procedure before anything else.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  /// A dialog of the Win32 calls deletes itself with its window.
  void PostNcDestroy() override;

private:
  std::unique_ptr<vtui::DialogState> m_dialog;
};
