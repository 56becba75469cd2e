/*
 * Implements the "Button" window class, registered during static initialization with a factory
 * that builds a ButtonProcedure from the creation style. The constructor picks a toolkit widget by
 * the BS_ kind: a check box, a radio button or a push button. Group boxes and owner-drawn buttons
 * get no widget, so Handle paints them and follows the mouse for them. Toolkit clicks go through
 * Clicked, which sets m_check by the kind and then sends BN_CLICKED. The BM_ messages read and
 * write the same m_check, m_pushed and m_focus state, and owner-drawn buttons are drawn by sending
 * that state to the parent in WM_DRAWITEM.
 */
#include "ButtonProcedure.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "CBrush.h"
#include "CButton.h"
#include "CClientDC.h"
#include "CDC.h"
#include "CPaintDC.h"
#include "CWnd.h"
#include "GdiObjectData.h"
#include "InputForwarder.h"
#include "SystemMetrics.h"
#include "WindowState.h"

namespace vtui {

namespace {

// Only the style is read from the creation record; it selects which toolkit widget the constructor
// builds.
std::unique_ptr<ClassProcedure> MakeButton(CWnd* window, const CREATESTRUCT& cs) {
  return std::make_unique<ButtonProcedure>(window, static_cast<DWORD>(cs.style));
}

// Runs once when the library loads: it registers the class name with this factory and with a
// creator for the layer-owned CButton wrapper. The bool exists only to force the call.
const bool g_registered = [] {
  RegisterClassProcedure("Button", &MakeButton, [] { return static_cast<CWnd*>(new LayerOwned<CButton>); });
  return true;
}();

QString Text(CWnd* window) {
  // Windows marks mnemonics with '&', the toolkit too.
  return QString::fromUtf8(window->State().text.c_str());
}

// Without a font of its own, the window uses the stock GUI font, so the group box's caption is
// measured and drawn with a known font.
void SelectFont(CDC& dc, CWnd* window) {
  if (CFont* font = window->GetFont())
    dc.SelectObject(font);
  else
    dc.SelectStockObject(DEFAULT_GUI_FONT);
}

}  // namespace

ButtonProcedure::ButtonProcedure(CWnd* window, DWORD style) : ControlProcedure(window), m_style(style) {
  // Only the check, radio and plain push kinds get a widget; for BS_GROUPBOX and BS_OWNERDRAW,
  // button stays null and the constructor returns before any signal is connected.
  QAbstractButton* button = nullptr;
  const DWORD kind = style & BS_TYPEMASK;
  if (IsCheckKind()) {
    auto* box = new Forwarding<QCheckBox>(false);
    // Only the two 3-state kinds allow the partially checked state, which stands for
    // BST_INDETERMINATE.
    box->setTristate(kind == BS_3STATE || kind == BS_AUTO3STATE);
    Embed(box);
    button = box;
  } else if (IsRadioKind()) {
    auto* radio = new Forwarding<QRadioButton>(false);
    // The group rule is the dialog's (WS_GROUP), not the toolkit's siblings.
    radio->setAutoExclusive(false);
    Embed(radio);
    button = radio;
  } else if (kind != BS_GROUPBOX && kind != BS_OWNERDRAW) {
    auto* push = new Forwarding<QPushButton>(false);
    // BS_DEFPUSHBUTTON shows as the toolkit's default button. Auto-default is off, so focus alone
    // never makes another push button the default.
    push->setDefault(kind == BS_DEFPUSHBUTTON);
    push->setAutoDefault(false);
    Embed(push);
    button = push;
  }
  if (!button) return;
  button->setText(Text(window));
  // With Guard() as the context object, Qt drops these connections when that object is destroyed.
  // The pressed and released signals keep m_pushed in step for BM_GETSTATE and for owner drawing.
  QObject::connect(button, &QAbstractButton::clicked, Guard(), [this] { Clicked(); });
  QObject::connect(button, &QAbstractButton::pressed, Guard(), [this] { m_pushed = true; });
  QObject::connect(button, &QAbstractButton::released, Guard(), [this] { m_pushed = false; });
}

// Flags such as BS_NOTIFY lie outside the BS_TYPEMASK bits, so they never change the kind.
DWORD ButtonProcedure::Kind() const {
  return m_style & BS_TYPEMASK;
}

bool ButtonProcedure::IsCheckKind() const {
  const DWORD k = Kind();
  return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE;
}

bool ButtonProcedure::IsRadioKind() const {
  return Kind() == BS_RADIOBUTTON || Kind() == BS_AUTORADIOBUTTON;
}

// Automatic kinds change their own check. An auto check box toggles. An auto 3-state steps from
// unchecked to checked to indeterminate and back, since (m_check + 1) % 3 turns 2 into 0. An auto
// radio checks itself and unchecks the rest of its group. Manual check and radio kinds store
// m_check again, because the toolkit has already flipped its widget.
void ButtonProcedure::Clicked() {
  const DWORD k = Kind();
  if (k == BS_AUTOCHECKBOX)
    SetCheck(m_check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  else if (k == BS_AUTO3STATE)
    SetCheck((m_check + 1) % 3);
  else if (k == BS_AUTORADIOBUTTON) {
    SetCheck(BST_CHECKED);
    UncheckGroup();
  } else if (IsCheckKind() || IsRadioKind())
    SetCheck(m_check);  // the parent decides: the toolkit's own toggle is undone
  // BN_CLICKED is sent only while the procedure still has a window.
  if (Window()) NotifyParent(BN_CLICKED);
}

void ButtonProcedure::SetCheck(UINT check) {
  // Any value above BST_INDETERMINATE is stored as checked, so 7 becomes BST_CHECKED. The signal
  // blockers keep the widget update from emitting the toolkit's state signals.
  m_check = check > BST_INDETERMINATE ? BST_CHECKED : check;
  if (auto* box = qobject_cast<QCheckBox*>(Inner())) {
    const QSignalBlocker quiet(box);
    box->setCheckState(m_check == BST_CHECKED         ? Qt::Checked
                       : m_check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                      : Qt::Unchecked);
  } else if (auto* radio = qobject_cast<QRadioButton*>(Inner())) {
    const QSignalBlocker quiet(radio);
    radio->setChecked(m_check != BST_UNCHECKED);
  }
}

void ButtonProcedure::UncheckGroup() {
  CWnd* self = Window();
  CWnd* parent = self ? self->GetParent() : nullptr;
  if (!parent) return;
  // The group runs from the nearest WS_GROUP at or before this button to the next one.
  constexpr UINT kFirstChild = 5, kNext = 2;
  std::vector<CWnd*> siblings;
  // Collects the parent's children in order: the first through kFirstChild, then each next one
  // through kNext.
  for (CWnd* c = parent->GetWindow(kFirstChild); c; c = c->GetWindow(kNext)) siblings.push_back(c);
  auto it = std::find(siblings.begin(), siblings.end(), self);
  if (it == siblings.end()) return;
  // Walks back to the nearest sibling with WS_GROUP, or to the first child if none has it. For
  // siblings A (WS_GROUP), B, C (this button) and D (WS_GROUP), first goes from 2 to 0, and the
  // loop below visits A and B and stops at D.
  size_t first = static_cast<size_t>(it - siblings.begin());
  while (first > 0 && !(siblings[first]->GetStyle() & WS_GROUP)) --first;
  for (size_t i = first; i < siblings.size(); ++i) {
    CWnd* c = siblings[i];
    if (i > first && (c->GetStyle() & WS_GROUP)) break;
    if (c == self) continue;
    // Only other Button-class windows of kind BS_AUTORADIOBUTTON are unchecked. They are unchecked
    // through BM_SETCHECK, so their own procedure updates both the widget and m_check.
    char name[32] = {};
    GetClassName(c->m_hWnd, name, sizeof name);
    if (std::string(name) == "Button" && (c->GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
      c->SendMessage(BM_SETCHECK, BST_UNCHECKED);
  }
}

// Without a paint DC, the drawing goes through a client DC. The DRAWITEMSTRUCT lives on this
// stack, so the parent may use it only while it handles the message.
void ButtonProcedure::DrawOwner(UINT action, CDC* paintDc) {
  CWnd* w = Window();
  CWnd* parent = w ? w->GetParent() : nullptr;
  if (!parent) return;
  CClientDC own(w);
  CDC& dc = paintDc ? *paintDc : own;
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = Id();
  item.itemID = 0;
  item.itemAction = action;
  item.itemState = (m_pushed ? ODS_SELECTED : 0) | (m_focus ? ODS_FOCUS : 0) |
                   (w->IsWindowEnabled() ? 0 : ODS_DISABLED) | (m_check == BST_CHECKED ? ODS_CHECKED : 0);
  item.hwndItem = m_hwnd;
  item.hDC = &dc;
  w->GetClientRect(&item.rcItem);
  parent->SendMessage(WM_DRAWITEM, Id(), reinterpret_cast<LPARAM>(&item));
  // The parent's handler may destroy the button, so IsWindow is checked before the widget is asked
  // to repaint.
  if (IsWindow(m_hwnd) && w->Widget()) w->Widget()->update();
}

void ButtonProcedure::PaintGroupBox() {
  CWnd* w = Window();
  CPaintDC dc(w);
  SelectFont(dc, w);
  HBRUSH brush = AskColours(dc, WM_CTLCOLORSTATIC);
  PaintBackground(dc, brush);
  CRect client;
  w->GetClientRect(&client);
  const std::string text = w->State().text;
  // The caption is measured, or "X" when it is empty, to get a line height for placing the frame.
  const SIZE extent = dc.GetTextExtent(text.empty() ? std::string("X") : text);
  // The etched frame runs through the middle of the caption's line.
  CRect frame(client.left, client.top + extent.cy / 2, client.right, client.bottom);
  // Two rectangles one pixel apart, drawn with the shadow and highlight colours swapped, give the
  // etched look.
  dc.Draw3dRect(&frame, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
  frame.DeflateRect(1, 1);
  dc.Draw3dRect(&frame, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW));
  if (text.empty()) return;
  // The caption box starts 8 pixels in and is 4 pixels wider than the text: a 40x14 caption gives
  // 8..52 by 0..14. Unless the brush is hollow, the box is filled to blank the frame line beneath
  // it, and the text is drawn 2 pixels in.
  CRect caption(8, 0, 8 + extent.cx + 4, extent.cy);
  if (!brush || !brush->hollow) dc.FillRect(&caption, CBrush::FromHandle(brush));
  if (!w->IsWindowEnabled()) dc.SetTextColor(GetSysColor(COLOR_GRAYTEXT));
  caption.left += 2;
  dc.DrawText(text, &caption, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
}

// Only the background is painted here; the toolkit widget draws the button itself. Push buttons
// ask their parent with WM_CTLCOLORBTN, and check and radio buttons with WM_CTLCOLORSTATIC. Only
// check and radio buttons take their label colour from the answer.
void ButtonProcedure::PaintToolkitBackground() {
  CWnd* w = Window();
  CPaintDC dc(w);
  const bool push = !IsCheckKind() && !IsRadioKind();
  HBRUSH brush = AskColours(dc, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
  PaintBackground(dc, brush);
  if (push || !Inner()) return;
  // The label takes the parent's text colour in every state of the toolkit's: a window that a
  // modal dialog disables disables the toolkit widgets inside it too, which would otherwise draw
  // their labels in the toolkit's pale disabled colour. Only the button's own state greys it.
  QPalette palette = Inner()->palette();
  const COLORREF c = w->IsWindowEnabled() ? dc.GetTextColor() : GetSysColor(COLOR_GRAYTEXT);
  const QColor text(GetRValue(c), GetGValue(c), GetBValue(c));
  bool changed = false;
  // Each colour is compared first, so the palette is applied again only when one of them actually
  // differs.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText})
      if (palette.color(group, role) != text) {
        palette.setColor(group, role, text);
        changed = true;
      }
  if (changed) Inner()->setPalette(palette);
}

// Returning early when nothing changes keeps repeated mouse moves inside the client area from
// redrawing owner-drawn buttons. Blocking setDown keeps the pressed and released signals from
// feeding back into m_pushed.
void ButtonProcedure::SetPushed(bool pushed) {
  if (m_pushed == pushed) return;
  m_pushed = pushed;
  if (auto* button = qobject_cast<QAbstractButton*>(Inner())) {
    const QSignalBlocker quiet(button);
    button->setDown(pushed);
  }
  if (Kind() == BS_OWNERDRAW) DrawOwner(ODA_SELECT);
}

bool ButtonProcedure::Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const bool owner = Kind() == BS_OWNERDRAW;
  switch (message) {
    case BM_GETCHECK:
      *result = IsCheckKind() || IsRadioKind() ? m_check : BST_UNCHECKED;
      return true;
    case BM_SETCHECK:
      // Owner-drawn buttons store the check too, so DrawOwner can report ODS_CHECKED. Push buttons
      // ignore the value but are still invalidated.
      if (IsCheckKind() || IsRadioKind() || owner) SetCheck(static_cast<UINT>(wParam));
      window->Invalidate(FALSE);
      return true;
    case BM_GETSTATE:
      *result = (IsCheckKind() || IsRadioKind() ? m_check : 0) | (m_pushed ? BST_PUSHED : 0) | (m_focus ? BST_FOCUS : 0);
      return true;
    case BM_SETSTATE:
      SetPushed(wParam != 0);
      return true;
    case BM_SETSTYLE:
      // Only the low 16 style bits are replaced: m_style 0x50010000 with wParam 0x0001 gives
      // 0x50010001. The window's style is updated to match, and the low word of lParam is the
      // redraw flag.
      m_style = (m_style & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFF);
      window->ModifyStyle(0xFFFF, m_style & 0xFFFF);
      if (auto* push = qobject_cast<QPushButton*>(Inner())) push->setDefault(Kind() == BS_DEFPUSHBUTTON);
      if (LOWORD(lParam)) window->Invalidate(FALSE);
      return true;
    case BM_CLICK:
      // Disabled buttons ignore BM_CLICK. Toolkit buttons click through their widget, so Clicked
      // runs as it does for a mouse click. Owner-drawn buttons notify the parent directly, and
      // group boxes never notify.
      if (!window->IsWindowEnabled()) return true;
      if (auto* button = qobject_cast<QAbstractButton*>(Inner()))
        button->click();
      else if (Kind() != BS_GROUPBOX)
        NotifyParent(BN_CLICKED);
      return true;
    case WM_SETTEXT:
      // A null text clears the caption. The window state keeps the text for painting and for
      // Text().
      window->State().text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      if (auto* button = qobject_cast<QAbstractButton*>(Inner())) button->setText(Text(window));
      window->Invalidate(FALSE);
      *result = TRUE;
      return true;
    // Tells the dialog manager which kind this button is: BS_DEFPUSHBUTTON answers DLGC_BUTTON |
    // DLGC_DEFPUSHBUTTON, and owner-drawn buttons count as ordinary push buttons.
    case WM_GETDLGCODE:
      *result = DLGC_BUTTON | (Kind() == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : 0) |
                (Kind() == BS_PUSHBUTTON || owner ? DLGC_UNDEFPUSHBUTTON : 0) |
                (IsRadioKind() ? DLGC_RADIOBUTTON : 0) | (Kind() == BS_GROUPBOX ? DLGC_STATIC : 0);
      return true;
    case WM_PAINT:
      // Owner-drawn buttons reuse this paint DC, not a separate client DC.
      if (owner) {
        CPaintDC dc(window);
        DrawOwner(ODA_DRAWENTIRE, &dc);
      } else if (Kind() == BS_GROUPBOX)
        PaintGroupBox();
      else
        PaintToolkitBackground();
      return true;
    case WM_ERASEBKGND:
      *result = 1;  // painting covers it
      return true;
    case WM_SETFOCUS:
      m_focus = true;
      if (owner) DrawOwner(ODA_FOCUS);
      // The parent receives focus notifications only when the style has BS_NOTIFY.
      if (m_style & BS_NOTIFY) NotifyParent(BN_SETFOCUS);
      return true;
    case WM_KILLFOCUS:
      m_focus = false;
      if (owner) DrawOwner(ODA_FOCUS);
      if (m_style & BS_NOTIFY) NotifyParent(BN_KILLFOCUS);
      return true;
    case WM_ENABLE:
      if (owner) DrawOwner(ODA_DRAWENTIRE);
      window->Invalidate(FALSE);
      return true;
    default:
      break;
  }
  if (owner || Kind() == BS_GROUPBOX) {
    // Buttons without a toolkit widget follow the mouse themselves.
    switch (message) {
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // Group boxes swallow clicks. A focus handler may destroy the button during SetFocus, so
        // IsWindow is checked before the mouse is captured.
        if (Kind() == BS_GROUPBOX) return true;
        window->SetFocus();
        if (!IsWindow(m_hwnd)) return true;
        window->SetCapture();
        m_tracking = true;
        SetPushed(true);
        if (message == WM_LBUTTONDBLCLK && owner) NotifyParent(BN_DOUBLECLICKED);
        return true;
      case WM_MOUSEMOVE:
        if (m_tracking && (wParam & MK_LBUTTON)) {
          CRect client;
          window->GetClientRect(&client);
          // While the left button is held during tracking, the pushed look follows whether the
          // pointer, decoded from the signed words of lParam, lies inside the client rect.
          SetPushed(client.PtInRect(CPoint(lParam)) != FALSE);
        }
        return true;
      case WM_LBUTTONUP: {
        const bool wasTracking = m_tracking;
        m_tracking = false;
        if (CWnd::GetCapture() == window) ReleaseCapture();
        CRect client;
        window->GetClientRect(&client);
        // A click needs three things: the press began here, the button still shows pushed, and the
        // release is inside the client rect. SetPushed(false) runs before the notification, so the
        // parent sees the button up.
        const bool click = wasTracking && m_pushed && client.PtInRect(CPoint(lParam));
        SetPushed(false);
        if (click && IsWindow(m_hwnd)) NotifyParent(BN_CLICKED);
        return true;
      }
      case WM_CAPTURECHANGED:
        // Losing capture ends tracking, so a later button-up produces no click.
        m_tracking = false;
        return true;
      case WM_KEYDOWN:
        // The space key pushes only owner-drawn buttons. Its release sends BN_CLICKED only if the
        // button is still pushed.
        if (wParam == VK_SPACE && owner) SetPushed(true);
        return true;
      case WM_KEYUP:
        if (wParam == VK_SPACE && owner && m_pushed) {
          SetPushed(false);
          if (IsWindow(m_hwnd)) NotifyParent(BN_CLICKED);
        }
        return true;
      default:
        break;
    }
  }
  // Every message not handled above goes to the common control handling.
  return HandleCommon(window, message, wParam, lParam, result);
}

}  // namespace vtui
