/*
 * Gives the standard controls one base: it finds the window by handle, sends WM_COMMAND and
 * WM_NOTIFY to the parent, asks the parent for paint colours, and embeds a toolkit widget that
 * fills the window. HandleCommon is the shared first step of a control's procedure: forwarded
 * input, enabling, fonts and text.
 */
#include "ControlProcedure.h"

#include <QApplication>
#include <QFont>
#include <QObject>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "CBrush.h"
#include "CDC.h"
#include "CFont.h"
#include "GdiText.h"
#include "CWnd.h"
#include "GdiObjectData.h"
#include "InputForwarder.h"
#include "SystemMetrics.h"
#include "WindowState.h"
#include "WindowWidget.h"

namespace vtui {

// Only the handle is kept, and Window() looks the object up each time, so an object that later
// subclasses the window is the one found.
ControlProcedure::ControlProcedure(CWnd* window) : m_hwnd(window->m_hWnd), m_guard(std::make_unique<QObject>()) {}

ControlProcedure::~ControlProcedure() = default;

CWnd* ControlProcedure::Window() const {
  return CWnd::FromHandle(m_hwnd);
}

// 0 when the window is gone.
UINT ControlProcedure::Id() const {
  CWnd* w = Window();
  return w ? static_cast<UINT>(w->GetDlgCtrlID()) : 0;
}

void ControlProcedure::NotifyParent(UINT code) {
  CWnd* w = Window();
  CWnd* parent = w ? w->GetParent() : nullptr;
  // The low word of wParam is the id and the high word the code; lParam is the control's handle.
  // Without a parent nothing is sent.
  if (parent)
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<int>(Id()), static_cast<int>(code)),
                        reinterpret_cast<LPARAM>(m_hwnd));
}

// The header is filled only when there is a parent; otherwise the answer is 0 and the header stays
// untouched.
LRESULT ControlProcedure::NotifyParent(NMHDR* header, int code) {
  CWnd* w = Window();
  CWnd* parent = w ? w->GetParent() : nullptr;
  if (!parent) return 0;
  header->hwndFrom = m_hwnd;
  header->idFrom = Id();
  header->code = static_cast<UINT>(code);
  return parent->SendMessage(WM_NOTIFY, Id(), reinterpret_cast<LPARAM>(header));
}

HBRUSH ControlProcedure::AskColours(CDC& dc, UINT message) {
  // Edit and list-box colour requests get the window colour; every other request gets the 3D face
  // colour.
  const bool window = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
  const int face = window ? COLOR_WINDOW : COLOR_3DFACE;
  dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  dc.SetBkColor(GetSysColor(face));
  dc.SetBkMode(OPAQUE);
  CWnd* w = Window();
  CWnd* parent = w ? w->GetParent() : nullptr;
  HBRUSH brush = nullptr;
  if (parent)
    brush = reinterpret_cast<HBRUSH>(parent->SendMessage(message, reinterpret_cast<WPARAM>(&dc),
                                                         reinterpret_cast<LPARAM>(m_hwnd)));
  // A null answer from the parent, or no parent at all, falls back to the system brush of the same
  // colour as the background just set.
  return brush ? brush : GetSysColorBrush(face);
}

void ControlProcedure::PaintBackground(CDC& dc, HBRUSH brush) {
  CWnd* w = Window();
  if (!w) return;
  CRect client;
  w->GetClientRect(&client);
  // Any brush that isn't hollow, null included, is handed to FillRect.
  if (!brush || !brush->hollow) {
    dc.FillRect(&client, CBrush::FromHandle(brush));
    return;
  }
  // See-through: the parent's pixels under the control become the control's background.
  CWnd* parent = w->GetParent();
  if (!parent || !w->Widget()) return;
  const auto from = parent->BackingSurface();
  const auto to = w->BackingSurface();
  const QPoint at = w->Widget()->pos();
  // Surfaces are walked row by row, and parent pixels outside its surface are skipped. With the
  // widget at x = -3, control columns 0..2 are left as they were and column 3 takes the parent's
  // column 0.
  for (int y = 0; y < to->height; ++y) {
    const int py = at.y() + y;
    if (py < 0 || py >= from->height) continue;
    for (int x = 0; x < to->width; ++x) {
      const int px = at.x() + x;
      if (px < 0 || px >= from->width) continue;
      to->Row(y)[x] = from->Row(py)[px];
    }
  }
}

void ControlProcedure::Embed(InputForwarder* inner) {
  CWnd* w = Window();
  // m_input is set even when there is no widget to embed it in, so forwarded input still works.
  m_input = inner;
  if (!w || !w->Widget()) return;
  WindowWidget* outer = w->Widget();
  auto* layout = new QVBoxLayout(outer);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(inner->Widget());
  // A control made disabled has a disabled window already, which the toolkit's widget follows;
  // disabling the widget itself would keep it so after EnableWindow.
  outer->setFocusProxy(inner->Widget());
}

QWidget* ControlProcedure::Inner() const {
  return m_input ? m_input->Widget() : nullptr;
}

bool ControlProcedure::HandleCommon(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Input the forwarder takes ends processing here with result 0, before any message-specific
  // case.
  if (m_input && m_input->DefaultInput(message, wParam, lParam)) {
    *result = 0;
    return true;
  }
  switch (message) {
    case WM_ENABLE:
      // Returning false lets the control's own handling and default processing run after the
      // repaint is queued.
      window->Invalidate(FALSE);
      return false;
    case WM_SETFONT: {
      // The toolkit widget writes in the window's font too; the window keeps it as well.
      CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(wParam));
      LOGFONT logFont{};
      if (Inner() && font && font->GetLogFont(&logFont)) {
        QFont toolkit(QString::fromStdString(GdiText::FamilyFor(logFont.lfFaceName)));
        // A negative height is the characters' own, a positive one the cell's.
        const int height = logFont.lfHeight < 0 ? -logFont.lfHeight : logFont.lfHeight * 7 / 8;
        if (height > 0) toolkit.setPixelSize(height);
        // Weights of 600 and above count as bold; lighter weights leave the font's own boldness as
        // it was.
        if (logFont.lfWeight >= 600) toolkit.setBold(true);
        toolkit.setItalic(logFont.lfItalic != 0);
        Inner()->setFont(toolkit);
      }
      return false;
    }
    case WM_GETTEXT:
      *result = CopyText(window->State().text, reinterpret_cast<char*>(lParam), wParam);
      return true;
    default:
      return false;
  }
}

LRESULT CopyText(const std::string& text, char* buffer, size_t size) {
  // A null buffer or zero size copies nothing and returns 0.
  if (!buffer || size == 0) return 0;
  // One character is kept for the terminator: "hello" into size 4 copies "hel", ends it with '\0'
  // and returns 3.
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

}  // namespace vtui
