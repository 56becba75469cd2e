/*
 * Builds dialog windows from templates and runs them modally or modelessly. CreateFromTemplate
 * does the shared work: dialog units to pixels, the template's font, a hidden window of the dialog
 * class, one control per template item, then WM_INITDIALOG and the first focus. DoModal disables
 * the owner, creates with modal set so the window stays hidden, runs the modal loop and destroys
 * the window. EndDialog records the result in the shared DialogState and either ends that loop or
 * hides a modeless dialog. WindowProc goes through a Win32-style procedure when one is set, and
 * DefWindowProc supplies colours, Close-as-Cancel and the default button id.
 */
#include "CDialog.h"

#include <QWidget>
#include <QWindow>

#include "CBrush.h"
#include "CDC.h"
#include "CWinApp.h"
#include "DialogState.h"
#include "DialogUnits.h"
#include "ControlFactory.h"
#include "SystemMetrics.h"
#include "WindowState.h"
#include "WindowWidget.h"

namespace {

/// WS_EX_CONTROLPARENT: a window whose child dialogs' controls take part in its navigation.
constexpr DWORD kControlParent = 0x00010000;

/// The dialog manager's window class name.
constexpr char kDialogClass[] = "#32770";

/// Makes one control of a template at its pixel rectangle; null when it cannot be made.
CWnd* CreateControl(CWnd* dialog, const vt::DialogControlTemplate& item, const RECT& pixels) {
  return vtui::CreateControlWindow(item, pixels, dialog, AfxGetResourceHandle());
}

/// A template rectangle in pixels: position and size are converted each on its own, as the
/// dialog manager does, so a size never changes with the position's rounding.
RECT TemplatePixels(SIZE base, int x, int y, int cx, int cy) {
  // The size travels in right and bottom through the conversion, then is added to the converted
  // origin to give the pixel edges.
  RECT units{x, y, cx, cy};
  vtui::DialogUnitsToPixels(base, &units);
  return RECT{units.left, units.top, units.left + units.right, units.top + units.bottom};
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() : m_dialog(std::make_unique<vtui::DialogState>()) {}

// A numeric template id also serves as the help id.
CDialog::CDialog(UINT templateId, CWnd* parent) : CDialog() {
  m_lpszTemplateName = MAKEINTRESOURCE(templateId);
  m_nIDHelp = templateId;
  m_pParentWnd = parent;
}

CDialog::CDialog(LPCSTR templateName, CWnd* parent) : CDialog() {
  m_lpszTemplateName = templateName;
  m_pParentWnd = parent;
}

// A dialog object deleted while its window is open takes the window with it.
CDialog::~CDialog() {
  if (m_hWnd) DestroyWindow();
}

// A template given by InitModalIndirect wins over any name. Numeric ids go through the layer's
// lookup and string names through the resource functions, and either can answer null.
LPCDLGTEMPLATE CDialog::FindTemplate() const {
  if (m_lpDialogTemplate) return m_lpDialogTemplate;
  if (!m_lpszTemplateName) return nullptr;
  const HINSTANCE module = AfxGetResourceHandle();
  if (IS_INTRESOURCE(m_lpszTemplateName))
    return vtui::FindDialogTemplate(module, static_cast<UINT>(reinterpret_cast<uintptr_t>(m_lpszTemplateName)));
  HRSRC found = FindResourceA(module, m_lpszTemplateName, RT_DIALOG);
  return found ? static_cast<LPCDLGTEMPLATE>(LockResource(LoadResource(module, found))) : nullptr;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  return Create(MAKEINTRESOURCE(templateId), parent);
}

BOOL CDialog::Create(LPCSTR templateName, CWnd* parent) {
  m_lpszTemplateName = templateName;
  if (IS_INTRESOURCE(templateName)) m_nIDHelp = static_cast<UINT>(reinterpret_cast<uintptr_t>(templateName));
  const LPCDLGTEMPLATE found = FindTemplate();
  if (!found) return FALSE;
  return CreateIndirect(found, parent);
}

// A second window on the same object is refused. The parent falls back to the one given earlier,
// then, for a non-child template, to the main window. Clearing modal lets CreateFromTemplate show
// the dialog itself when the template has WS_VISIBLE.
BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE dialogTemplate, CWnd* parent) {
  if (!dialogTemplate || m_hWnd) return FALSE;
  if (!parent) parent = m_pParentWnd;
  if (!parent && !(dialogTemplate->style & WS_CHILD)) parent = AfxGetMainWnd();
  m_pParentWnd = parent;
  Dialog().modal = false;
  return CreateFromTemplate(dialogTemplate, parent, 0);
}

// Only records the template and parent for DoModal, which does the creating; the answer says
// whether a template was given.
BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE dialogTemplate, CWnd* parent) {
  m_lpDialogTemplate = dialogTemplate;
  if (parent) m_pParentWnd = parent;
  return dialogTemplate != nullptr;
}

// The owner is the parent's top-level window, or the main window when there is no live parent. It
// is null rather than the dialog itself or a window without a handle.
CWnd* CDialog::ModalOwner() const {
  CWnd* owner = m_pParentWnd && m_pParentWnd->m_hWnd ? m_pParentWnd->GetTopLevelParent() : AfxGetMainWnd();
  return owner && owner->m_hWnd && owner != this ? owner : nullptr;
}

// A child template needs a parent with a window. The font height turns points into pixels at 96
// per inch: 8 points gives -MulDiv(8, 96, 72) = -11, and the negative sign asks for character
// height.
BOOL CDialog::CreateFromTemplate(LPCDLGTEMPLATE t, CWnd* parent, LPARAM initParam) {
  vtui::DialogState& d = Dialog();
  const bool child = t->style & WS_CHILD;
  if (child && (!parent || !parent->m_hWnd)) return FALSE;
  d.baseUnits = vtui::DialogBaseUnits(t->pointSize, t->faceName);
  d.font.reset();
  if (t->pointSize > 0) {
    LOGFONT lf{};
    lf.lfHeight = -MulDiv(t->pointSize, 96, 72);
    lf.lfWeight = FW_NORMAL;
    // The copy stops one short of LF_FACESIZE into a zeroed structure, so the face name always
    // ends in a terminator.
    t->faceName.copy(lf.lfFaceName, LF_FACESIZE - 1);
    d.font = std::make_unique<CFont>();
    if (!d.font->CreateFontIndirect(&lf)) d.font.reset();
  }
  // State from an earlier run is reset so a reused object starts fresh, with IDOK as the default
  // button.
  d.ended = false;
  d.result = 0;
  d.defId = IDOK;

  const RECT r = TemplatePixels(d.baseUnits, t->x, t->y, t->cx, t->cy);
  int x = r.left;
  int y = r.top;
  if (!child && parent && parent->m_hWnd && !(t->style & DS_ABSALIGN)) {
    // A top-level dialog's position counts from its owner's client area.
    POINT at{x, y};
    parent->ClientToScreen(&at);
    x = at.x;
    y = at.y;
  }
  // WS_VISIBLE is removed so the dialog stays hidden while its controls are made and WM_INITDIALOG
  // runs; the template's bit is checked again at the end.
  const DWORD style = t->style & ~WS_VISIBLE;
  if (!CreateEx(t->exStyle, kDialogClass, t->caption.c_str(), style, x, y, r.right - r.left, r.bottom - r.top,
                parent ? parent->m_hWnd : nullptr, nullptr, nullptr))
    return FALSE;
  // Making a control or handling WM_INITDIALOG can destroy the dialog, so the handle is kept and
  // checked with IsWindow at each of those points.
  const HWND handle = m_hWnd;
  if (!child) {
    // A captioned dialog has the window system's title bar; it stays above its owner.
    QWidget* outer = Widget()->Outer();
    if (t->style & WS_CAPTION) outer->setWindowFlags(Qt::Dialog);
    if (parent && parent->m_hWnd) {
      QWidget* ownerOuter = parent->GetTopLevelParent()->Widget()->Outer();
      // winId makes both widgets create their native windows, which windowHandle needs before the
      // transient parent can be set.
      outer->winId();
      ownerOuter->winId();
      if (outer->windowHandle() && ownerOuter->windowHandle())
        outer->windowHandle()->setTransientParent(ownerOuter->windowHandle());
    }
  }
  if (d.font) SetFont(d.font.get(), FALSE);

  for (const vt::DialogControlTemplate& item : t->controls) {
    const RECT pixels = TemplatePixels(d.baseUnits, item.x, item.y, item.cx, item.cy);
    // A control that cannot be made is skipped and the rest are still created; only controls that
    // exist get the template font.
    CWnd* control = CreateControl(this, item, pixels);
    if (!IsWindow(handle)) return FALSE;
    if (control && d.font) control->SetFont(d.font.get(), FALSE);
  }
  if (t->style & DS_CENTER) CenterWindow();

  // WM_INITDIALOG gets the first tab stop in wParam. A nonzero answer asks for the focus to go
  // there, while zero leaves the focus where the handler put it.
  const HWND first = GetNextDlgTabItem(handle, nullptr, FALSE);
  const LRESULT focus = SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
  if (!IsWindow(handle)) return FALSE;
  if (focus && first && IsWindow(first)) GotoDlgCtrl(CWnd::FromHandle(first));
  // Only a modeless dialog that was not ended during WM_INITDIALOG shows itself here; DoModal
  // shows modal ones.
  if ((t->style & WS_VISIBLE) && !d.modal && !d.ended) ShowWindow(SW_SHOWNORMAL);
  return TRUE;
}

// Answers -1 when no template is found or the object already has a window.
INT_PTR CDialog::DoModal() {
  const LPCDLGTEMPLATE t = FindTemplate();
  if (!t || m_hWnd) return -1;
  CWnd* owner = ModalOwner();
  const HWND ownerHandle = owner ? owner->m_hWnd : nullptr;
  // The owner is re-enabled later only if this call disabled it, so an owner that was already
  // disabled stays that way.
  const bool disableOwner = owner && owner->IsWindowEnabled();
  if (disableOwner) owner->EnableWindow(FALSE);
  vtui::DialogState& d = Dialog();
  d.modal = true;
  INT_PTR result = -1;
  if (CreateFromTemplate(t, owner, d.initParam)) {
    const HWND handle = m_hWnd;
    // EndDialog called during WM_INITDIALOG leaves ended set; the window is then never shown, the
    // loop is skipped and the recorded result is used.
    if (!d.ended) {
      ShowWindow(SW_SHOWNORMAL);
      if (IsWindow(handle)) Widget()->window()->activateWindow();
      DWORD flags = MLF_SHOWONIDLE;
      if (GetStyle() & DS_NOIDLEMSG) flags |= MLF_NOKICKIDLE;
      if (IsWindow(handle)) {
        const int loopResult = RunModalLoop(flags);
        // A result set by EndDialog takes precedence over the loop's own return value.
        result = d.ended ? d.result : loopResult;
      }
    } else {
      result = d.result;
    }
    // The window is hidden and then destroyed, unless something destroyed it while the loop ran.
    if (IsWindow(handle)) {
      ShowWindow(SW_HIDE);
      DestroyWindow();
    }
  }
  d.modal = false;
  // The owner takes input again, and the activation, once the dialog is gone.
  if (disableOwner && IsWindow(ownerHandle)) {
    owner->EnableWindow(TRUE);
    owner->SetForegroundWindow();
  }
  return result;
}

// The result is recorded before the handle check, so a call made before the window exists or
// during WM_INITDIALOG still counts. A modeless dialog is only hidden, not destroyed.
void CDialog::EndDialog(int result) {
  vtui::DialogState& d = Dialog();
  d.ended = true;
  d.result = result;
  if (!m_hWnd) return;
  if (d.modal) {
    EndModalLoop(result);
  } else {
    ShowWindow(SW_HIDE);
  }
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
  return OnInitDialog();
}

// UpdateData(FALSE) fills the controls from the members. Answering TRUE asks CreateFromTemplate to
// focus the first tab stop.
BOOL CDialog::OnInitDialog() {
  // A failed exchange has shown its message already; the dialog still opens.
  UpdateData(FALSE);
  return TRUE;
}

// When the controls fail validation, the dialog stays open.
void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() {
  EndDialog(IDCANCEL);
}

// Only keyboard messages from WM_KEYDOWN to WM_SYSCHAR go to IsDialogMessageA, which gives the
// keys their dialog navigation meaning.
BOOL CDialog::PreTranslateMessage(MSG* message) {
  if (!m_hWnd || !message) return FALSE;
  if (message->message < WM_KEYDOWN || message->message > WM_SYSCHAR) return FALSE;
  // A child dialog (a property page) leaves its keys to the dialog or sheet that holds it.
  CWnd* parent = GetParent();
  if ((GetStyle() & WS_CHILD) && parent && (dynamic_cast<CDialog*>(parent) || (parent->GetExStyle() & kControlParent)))
    return FALSE;
  return IsDialogMessageA(m_hWnd, message);
}

// With no procedure set, the class's own handling applies. When the procedure handles a message,
// those listed below answer its value and all others answer 0. An unhandled WM_INITDIALOG answers
// FALSE, so CreateFromTemplate moves no focus.
LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  vtui::DialogState& d = Dialog();
  if (!d.proc) return CWnd::WindowProc(message, wParam, lParam);
  const HWND handle = m_hWnd;
  const INT_PTR handled = d.proc(handle, message, wParam, lParam);
  // These messages answer with the procedure's value itself.
  const bool valueAnswer = message == WM_INITDIALOG || message == WM_QUERYDRAGICON ||
                           (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
  if (handled) return valueAnswer ? handled : 0;
  // The procedure may have destroyed the window, in which case no default handling runs.
  if (!IsWindow(handle)) return 0;
  return message == WM_INITDIALOG ? FALSE : DefWindowProc(message, wParam, lParam);
}

void CDialog::PostNcDestroy() {
  // Only modeless dialogs the Win32 calls made delete themselves.
  if (Dialog().autoDelete) delete this;
}

DWORD CDialog::GetDefID() {
  return static_cast<DWORD>(SendMessage(DM_GETDEFID));
}

void CDialog::SetDefID(UINT id) {
  SendMessage(DM_SETDEFID, id);
}

void CDialog::NextDlgCtrl() const {
  const HWND next = GetNextDlgTabItem(m_hWnd, GetFocus() ? GetFocus()->m_hWnd : nullptr, FALSE);
  if (next) CWnd::FromHandle(next)->SetFocus();
}

void CDialog::PrevDlgCtrl() const {
  const HWND previous = GetNextDlgTabItem(m_hWnd, GetFocus() ? GetFocus()->m_hWnd : nullptr, TRUE);
  if (previous) CWnd::FromHandle(previous)->SetFocus();
}

void CDialog::GotoDlgCtrl(CWnd* control) {
  if (!control || !control->m_hWnd) return;
  control->SetFocus();
}

void CDialog::MapDialogRect(LPRECT rect) const {
  vtui::DialogUnitsToPixels(Dialog().baseUnits, rect);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  vtui::DialogState& d = Dialog();
  switch (message) {
    // The background brush is asked for through WM_CTLCOLORDLG, so a handler answering it colours
    // the whole dialog; a null answer falls back to the 3D face colour.
    case WM_ERASEBKGND: {
      // The dialog's colour is the brush its WM_CTLCOLORDLG answers.
      CDC* dc = vtui::DcOf(wParam);
      if (!dc) return 0;
      auto brush = reinterpret_cast<HBRUSH>(SendMessage(WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(m_hWnd)));
      // The WM_CTLCOLORDLG handler may have destroyed the window, so the handle is checked before
      // painting.
      if (!m_hWnd) return 1;
      if (!brush) brush = GetSysColorBrush(COLOR_3DFACE);
      CRect client;
      GetClientRect(&client);
      // A handle no wrapper owns (CreateSolidBrush, the system colours') is lent to one.
      CBrush lent;
      CBrush* wrapper = CBrush::FromHandle(brush);
      // Detaching after the fill hands the handle back, so the temporary wrapper's destruction
      // leaves a brush it never owned alone.
      if (!wrapper && lent.Attach(brush)) wrapper = &lent;
      dc->FillRect(&client, wrapper);
      if (wrapper == &lent) lent.Detach();
      return 1;
    }
    // Dialogs, static text and buttons get the face colour as background; edits and list boxes
    // below get the window colour instead.
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      if (CDC* dc = vtui::DcOf(wParam)) {
        dc->SetBkColor(GetSysColor(COLOR_3DFACE));
        dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
      }
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      if (CDC* dc = vtui::DcOf(wParam)) {
        dc->SetBkColor(GetSysColor(COLOR_WINDOW));
        dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
      }
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    // lParam names the Cancel button when the dialog has one, so the command looks like a click on
    // it.
    case WM_CLOSE: {
      // Closing a dialog is its Cancel.
      CWnd* cancel = GetDlgItem(IDCANCEL);
      SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                  reinterpret_cast<LPARAM>(cancel ? cancel->m_hWnd : nullptr));
      return 0;
    }
    // DC_HASDEFID in the high word marks the low word as a valid id.
    case DM_GETDEFID:
      return MAKELRESULT(static_cast<int>(d.defId), DC_HASDEFID);
    case DM_SETDEFID:
      d.defId = static_cast<UINT>(wParam);
      return TRUE;
    // A nonzero LOWORD(lParam) means wParam is the target's handle. Otherwise wParam picks the
    // direction from the focus: nonzero goes backwards, zero forwards. A target that is not a
    // child of this dialog is ignored.
    case WM_NEXTDLGCTL: {
      CWnd* target = nullptr;
      if (LOWORD(lParam)) {
        target = CWnd::FromHandle(reinterpret_cast<HWND>(wParam));
      } else {
        CWnd* focus = GetFocus();
        target = CWnd::FromHandle(GetNextDlgTabItem(m_hWnd, focus ? focus->m_hWnd : nullptr, wParam != 0));
      }
      if (target && IsChild(target)) GotoDlgCtrl(target);
      return 0;
    }
    default:
      return CWnd::DefWindowProc(message, wParam, lParam);
  }
}
