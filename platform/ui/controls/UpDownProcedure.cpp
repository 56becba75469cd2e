/*
 * Drives an up-down control. Each click, held-button timer tick or arrow key becomes a Step. A
 * Step reads the buddy's text into the position, lets the parent refuse the move through
 * UDN_DELTAPOS, and wraps or clamps within the range. It then writes the number back to the buddy
 * and sends WM_VSCROLL or WM_HSCROLL. Handle answers the UDM_ range, position, base and buddy
 * messages from the same fields, so with UDS_SETBUDDYINT a later Step starts from whatever the
 * buddy shows. The registration run at static initialisation ties the class name to this procedure
 * and a CSpinButtonCtrl wrapper.
 */
#include "UpDownProcedure.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "CPaintDC.h"
#include "CSpinButtonCtrl.h"
#include "CWnd.h"
#include "SystemMetrics.h"
#include "WindowState.h"
#include "WindowWidget.h"

namespace vtui {

namespace {

// Only the style is taken from the create structure; range, position and base start from the
// member defaults.
std::unique_ptr<ClassProcedure> MakeUpDown(CWnd* window, const CREATESTRUCT& cs) {
  return std::make_unique<UpDownProcedure>(window, static_cast<DWORD>(cs.style));
}

// Registration runs while statics are initialised, before any window of the class can be made; the
// flag only gives the lambda a place to run.
const bool g_registered = [] {
  RegisterClassProcedure("msctls_updown32", &MakeUpDown,
                         [] { return static_cast<CWnd*>(new LayerOwned<CSpinButtonCtrl>); });
  return true;
}();

// Holding an arrow repeats the step; the timer id keeps clear of the Parts' own.
constexpr UINT_PTR kRepeatTimer = 0x7F5E;
// Milliseconds: the first repeat waits 500, and the WM_TIMER handler re-arms with kRepeat so later
// ones come every 100.
constexpr UINT kFirstRepeat = 500;
constexpr UINT kRepeat = 100;

// Hex shows only the low 16 bits as four digits after "0x", so -1 becomes "0xFFFF". Decimal groups
// from the right and skips a leading minus: "-1234567" gets commas inserted at 5 and then 2,
// giving "-1,234,567", while "-123" gets none.
std::string Formatted(int value, int base, bool thousands) {
  char text[32];
  if (base == 16) {
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value) & 0xFFFFu);
    return text;
  }
  std::snprintf(text, sizeof text, "%d", value);
  std::string digits = text;
  if (!thousands) return digits;
  const size_t first = digits[0] == '-' ? 1 : 0;
  for (size_t at = digits.size(); at > first + 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

/// Hands the buddy's Up and Down keys to the up-down, as its subclass of the buddy does on
/// Windows: the buddy's own window never sees them.
class BuddyKeys : public QObject {
public:
  explicit BuddyKeys(std::function<void(bool)> step) : m_step(std::move(step)) {}

protected:
  // Returning true consumes the key so the buddy never handles it; every other event and key
  // passes on untouched.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
    m_step(key == Qt::Key_Up);
    return true;
  }

private:
  std::function<void(bool)> m_step;
};

}  // namespace

UpDownProcedure::UpDownProcedure(CWnd* window, DWORD style) : ControlProcedure(window), m_style(style) {}

// The range may run either way (the default runs 100 down to 0), so the bounds are ordered before
// clamping: with lower 100 and upper 0, a position of 150 becomes 100 and -5 becomes 0.
int UpDownProcedure::Clamped(int position) const {
  const int low = std::min(m_lower, m_upper), high = std::max(m_lower, m_upper);
  return std::min(std::max(position, low), high);
}

// With no buddy or no UDS_SETBUDDYINT, nothing is read and the answer is true. Commas are removed
// so the grouping Formatted writes reads back, and base 16 accepts the "0x" prefix. Empty text or
// any character strtol leaves unconsumed, such as a trailing space, answers false and keeps the
// old position.
bool UpDownProcedure::ReadBuddy() {
  CWnd* buddy = CWnd::FromHandle(m_buddy);
  if (!buddy || !(m_style & UDS_SETBUDDYINT)) return true;
  std::string text = buddy->GetWindowText();
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  if (text.empty()) return false;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, m_base == 16 ? 16 : 10);
  if (!end || *end != '\0') return false;
  m_position = Clamped(static_cast<int>(value));
  return true;
}

// SetWindowText is skipped when the buddy already shows this text, avoiding a needless update.
void UpDownProcedure::WriteBuddy() {
  CWnd* buddy = CWnd::FromHandle(m_buddy);
  if (!buddy || !(m_style & UDS_SETBUDDYINT)) return;
  const std::string text = Formatted(m_position, m_base, !(m_style & UDS_NOTHOUSANDS));
  if (buddy->GetWindowText() != text) buddy->SetWindowText(text.c_str());
}

// The old filter is destroyed first, which also detaches it, so a change of buddy never leaves two
// listening. The filter goes on the focus proxy when there is one, because that widget receives
// the key presses. The lambda captures this, which is why the filter is owned by a member.
void UpDownProcedure::WatchBuddyKeys(CWnd* buddy) {
  m_buddyKeys.reset();
  if (!buddy || !buddy->Widget() || !(m_style & UDS_ARROWKEYS)) return;
  QWidget* target = buddy->Widget()->focusProxy() ? buddy->Widget()->focusProxy() : buddy->Widget();
  m_buddyKeys = std::make_unique<BuddyKeys>([this](bool up) { Step(up); });
  target->installEventFilter(m_buddyKeys.get());
}

void UpDownProcedure::SetBuddy(HWND handle) {
  m_buddy = handle;
  CWnd* buddy = CWnd::FromHandle(handle);
  WatchBuddyKeys(buddy);
  CWnd* self = Window();
  if (!buddy || !self || !(m_style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  // The arrows take the buddy's edge, and the buddy gives up their width.
  CRect mine, theirs;
  self->GetWindowRect(&mine);
  buddy->GetWindowRect(&theirs);
  // Both rectangles are brought into the parent's client coordinates, the space in which
  // MoveWindow places child windows.
  if (CWnd* parent = self->GetParent()) {
    parent->ScreenToClient(&mine);
    parent->ScreenToClient(&theirs);
  }
  const int width = mine.Width();
  if (m_style & UDS_ALIGNRIGHT) {
    buddy->MoveWindow(theirs.left, theirs.top, std::max(theirs.Width() - width, 0), theirs.Height());
    self->MoveWindow(theirs.right - width, theirs.top, width, theirs.Height());
  } else {
    buddy->MoveWindow(theirs.left + width, theirs.top, std::max(theirs.Width() - width, 0), theirs.Height());
    self->MoveWindow(theirs.left, theirs.top, width, theirs.Height());
  }
}

// Disabled controls ignore steps, and the buddy is read first so typed text becomes the start. The
// delta is +1 towards m_upper, so with the default range (lower 100, upper 0) the up arrow sends
// iDelta -1.
void UpDownProcedure::Step(bool up) {
  CWnd* self = Window();
  if (!self || !self->IsWindowEnabled()) return;
  ReadBuddy();
  const int towardsUpper = m_upper >= m_lower ? 1 : -1;
  NMUPDOWN change{};
  change.iPos = m_position;
  change.iDelta = up ? towardsUpper : -towardsUpper;
  // The parent sees the step before it happens and may refuse it.
  if (NotifyParent(&change.hdr, UDN_DELTAPOS) != 0 || !IsWindow(m_hwnd)) return;
  // The step uses change.iDelta as it stands after the notification, not the value computed before
  // it.
  int next = m_position + change.iDelta;
  const int low = std::min(m_lower, m_upper), high = std::max(m_lower, m_upper);
  // Wrapping happens only when the step leaves the range: in 0..10, a step up from 10 lands on 0.
  // Without UDS_WRAP the clamp below holds it at 10.
  if (m_style & UDS_WRAP) {
    if (next > high) next = low;
    if (next < low) next = high;
  }
  next = Clamped(next);
  // A step that does not move sends nothing, so pressing at an end without UDS_WRAP is silent.
  if (next == m_position) return;
  m_position = next;
  WriteBuddy();
  // Writing the buddy can run other windows' handlers that may destroy this control, so the handle
  // is checked before the parent is told.
  if (!IsWindow(m_hwnd)) return;
  if (CWnd* parent = self->GetParent())
    parent->SendMessage((m_style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, m_position),
                        reinterpret_cast<LPARAM>(m_hwnd));
}

// Vertically the top half is up; horizontally the right half counts as up, so in a 16-wide control
// a click at x 8 steps up and at x 7 steps down.
bool UpDownProcedure::OnUpArrow(CWnd* window, CPoint point) const {
  CRect client;
  window->GetClientRect(&client);
  if (m_style & UDS_HORZ) return point.x >= client.Width() / 2;
  return point.y < client.Height() / 2;
}

// Splits the client area into two push buttons and draws a triangle in each from 1-pixel strips
// that widen by 2 each row or column. The pressed look follows m_held: 1 presses the top or right
// half, -1 the bottom or left, matching OnUpArrow.
void UpDownProcedure::Paint(CWnd* window) {
  CPaintDC dc(window);
  CRect client;
  window->GetClientRect(&client);
  const bool horizontal = (m_style & UDS_HORZ) != 0;
  CRect first = client, second = client;
  if (horizontal)
    first.right = second.left = client.Width() / 2;
  else
    first.bottom = second.top = client.Height() / 2;
  const bool enabled = window->IsWindowEnabled() != FALSE;
  const COLORREF arrow = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  // first: the up (vertical) or left (horizontal) arrow.
  for (int i = 0; i < 2; ++i) {
    CRect r = i == 0 ? first : second;
    const bool pressed = (i == 0 && m_held == (horizontal ? -1 : 1)) || (i == 1 && m_held == (horizontal ? 1 : -1));
    dc.DrawFrameControl(&r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    const CPoint c = r.CenterPoint();
    // A quarter of the shorter side, at least 1: a half measuring 16 by 10 gets a triangle 2
    // strips deep.
    const int size = std::max(1, std::min(r.Width(), r.Height()) / 4);
    for (int k = 0; k < size; ++k) {
      if (horizontal) {
        // Strip k is 2k+1 long, and the first arrow's strips move away from the tip as k grows, so
        // it points left; the second arrow's run the other way and point right.
        const int x = i == 0 ? c.x - size / 2 + k : c.x + size / 2 - k;
        dc.FillSolidRect(x, c.y - k, 1, 2 * k + 1, arrow);
      } else {
        const int y = i == 0 ? c.y - size / 2 + k : c.y + size / 2 - k;
        dc.FillSolidRect(c.x - k, y, 2 * k + 1, 1, arrow);
      }
    }
  }
}

// Messages not listed fall to HandleCommon; WM_CREATE answers false so the common creation
// handling still runs after the buddy is picked.
bool UpDownProcedure::Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_CREATE:
      if (m_style & UDS_AUTOBUDDY) {
        // The window kPrevious names relative to this control becomes the buddy, as SetBuddy would
        // make it.
        constexpr UINT kPrevious = 3;
        if (CWnd* before = window->GetWindow(kPrevious)) SetBuddy(before->m_hWnd);
      }
      return false;
    // The 16-bit form packs upper in the low word and lower in the high word, each sign-extended
    // through short. The position is re-clamped so it lies inside the new range.
    case UDM_SETRANGE:
      m_upper = static_cast<short>(LOWORD(lParam));
      m_lower = static_cast<short>(HIWORD(lParam));
      m_position = Clamped(m_position);
      return true;
    // The 32-bit form takes lower from wParam and upper from lParam, the reverse of the packed
    // order above.
    case UDM_SETRANGE32:
      m_lower = static_cast<int>(static_cast<intptr_t>(wParam));
      m_upper = static_cast<int>(lParam);
      m_position = Clamped(m_position);
      return true;
    // MAKELRESULT cuts each end to 16 bits; UDM_GETRANGE32 gives the full values.
    case UDM_GETRANGE:
      *result = MAKELRESULT(m_upper, m_lower);
      return true;
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = m_lower;
      if (lParam) *reinterpret_cast<int*>(lParam) = m_upper;
      return true;
    // The answer is the previous position, and the asked one is clamped: with range 0..10,
    // UDM_SETPOS32 with 15 stores 10 and shows it in the buddy.
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      const int asked = message == UDM_SETPOS ? static_cast<short>(LOWORD(lParam)) : static_cast<int>(lParam);
      *result = m_position;
      m_position = Clamped(asked);
      WriteBuddy();
      return true;
    }
    // The high word is 1 when the buddy's text did not parse; the low word still carries the last
    // good position, cut to 16 bits.
    case UDM_GETPOS: {
      const bool ok = ReadBuddy();
      *result = MAKELRESULT(m_position, ok ? 0 : 1);
      return true;
    }
    // Parse failure is reported as TRUE through the BOOL that lParam points to, when lParam is
    // given.
    case UDM_GETPOS32: {
      const bool ok = ReadBuddy();
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = ok ? FALSE : TRUE;
      *result = m_position;
      return true;
    }
    case UDM_SETBUDDY:
      *result = reinterpret_cast<LRESULT>(m_buddy);
      SetBuddy(reinterpret_cast<HWND>(wParam));
      return true;
    case UDM_GETBUDDY:
      *result = reinterpret_cast<LRESULT>(m_buddy);
      return true;
    // A base other than 10 or 16 changes nothing and does not set *result.
    case UDM_SETBASE:
      if (wParam != 10 && wParam != 16) return true;
      *result = m_base;
      m_base = static_cast<int>(wParam);
      return true;
    case UDM_GETBASE:
      *result = m_base;
      return true;
    // A press steps once straight away and then arms the slower first repeat. Capture keeps the
    // button-up coming here even when released off the control. The handle check covers a parent
    // that destroyed the control while handling the step.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const bool up = OnUpArrow(window, CPoint(lParam));
      m_held = up ? 1 : -1;
      window->SetCapture();
      window->Invalidate(FALSE);
      Step(up);
      if (IsWindow(m_hwnd)) window->SetTimer(kRepeatTimer, kFirstRepeat, nullptr);
      return true;
    }
    // Each tick re-arms at the faster rate, so the 500 ms delay applies only before the first
    // repeat. A tick arriving after release just kills the timer.
    case WM_TIMER:
      if (wParam != kRepeatTimer) return false;
      if (m_held == 0) {
        window->KillTimer(kRepeatTimer);
        return true;
      }
      window->SetTimer(kRepeatTimer, kRepeat, nullptr);
      Step(m_held > 0);
      return true;
    // Losing capture stops the repeat without telling the parent. Only a real button-up after a
    // press sends SB_ENDSCROLL with the final position.
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
      const bool wasHeld = m_held != 0;
      m_held = 0;
      window->KillTimer(kRepeatTimer);
      if (message == WM_LBUTTONUP && CWnd::GetCapture() == window) ReleaseCapture();
      window->Invalidate(FALSE);
      if (wasHeld && message == WM_LBUTTONUP && IsWindow(m_hwnd))
        if (CWnd* parent = window->GetParent())
          parent->SendMessage((m_style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, m_position),
                              reinterpret_cast<LPARAM>(m_hwnd));
      return true;
    }
    // Right and left step as well as up and down. Without UDS_ARROWKEYS the keys are still marked
    // handled.
    case WM_KEYDOWN:
      if (m_style & UDS_ARROWKEYS) {
        if (wParam == VK_UP || wParam == VK_RIGHT) Step(true);
        if (wParam == VK_DOWN || wParam == VK_LEFT) Step(false);
      }
      return true;
    case WM_PAINT:
      Paint(window);
      return true;
    // Paint covers the whole client area with its two buttons, so erasing first would only
    // flicker.
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    case WM_ENABLE:
      window->Invalidate(FALSE);
      return true;
    default:
      return HandleCommon(window, message, wParam, lParam, result);
  }
}

}  // namespace vtui
