#pragma once
// Helpers of the standard controls' tests: a parent window that records what its controls
// tell it, and real toolkit input sent to a control's inner widget.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <string>
#include <vector>

#include "CWnd.h"
#include "ControlMessages.h"
#include "WindowWidget.h"

namespace ctltest {

/// A WM_COMMAND or WM_NOTIFY a parent received.
struct Note {
  UINT message;
  UINT id;
  UINT code;
  HWND from;
};

/// A shown top-level window that records its controls' notifications and may answer them.
class ParentWnd : public CWnd {
public:
  std::vector<Note> notes;
  /// The answer to UDN_DELTAPOS and TCN_SELCHANGING (nonzero refuses).
  LRESULT refuse = 0;
  /// The last UDN_DELTAPOS record seen.
  NMUPDOWN lastDelta{};
  std::vector<std::pair<UINT, WPARAM>> scrolls;

  BOOL Make(int width = 320, int height = 200) {
    if (!CreateEx(0, nullptr, "controls", WS_POPUP, CRect(0, 0, width, height), nullptr, 0)) return FALSE;
    ShowWindow(SW_SHOW);
    Widget()->window()->activateWindow();
    return TRUE;
  }
  /// The count of notes with this code (and message).
  int Count(UINT code, UINT message = WM_COMMAND) const {
    int n = 0;
    for (const Note& note : notes)
      if (note.code == code && note.message == message) ++n;
    return n;
  }

  /// Commands and notifications as the parent's map sees them: after the control's own map
  /// had them (reflection).
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
    if (info || code == CN_UPDATE_COMMAND_UI) return CWnd::OnCmdMsg(id, code, extra, info);
    if ((static_cast<UINT>(code) >> 16) == WM_NOTIFY) {
      auto* notify = static_cast<AFX_NOTIFY*>(extra);
      NMHDR* header = notify->pNMHDR;
      notes.push_back(Note{WM_NOTIFY, static_cast<UINT>(header->idFrom), header->code, header->hwndFrom});
      if (header->code == static_cast<UINT>(UDN_DELTAPOS)) {
        lastDelta = *reinterpret_cast<NMUPDOWN*>(header);
        *notify->pResult = refuse;
        return TRUE;
      }
      if (header->code == static_cast<UINT>(TCN_SELCHANGING)) {
        *notify->pResult = refuse;
        return TRUE;
      }
    } else if (const MSG* m = GetCurrentMessage(); m && m->message == WM_COMMAND && m->lParam) {
      notes.push_back(Note{WM_COMMAND, id, static_cast<UINT>(code), reinterpret_cast<HWND>(m->lParam)});
    }
    return CWnd::OnCmdMsg(id, code, extra, info);
  }

protected:
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == WM_HSCROLL || message == WM_VSCROLL) scrolls.emplace_back(message, wParam);
    return CWnd::OnWndMsg(message, wParam, lParam, result);
  }
};

/// The toolkit widget inside a control (its input widget), or the window's own widget.
inline QWidget* InnerOf(CWnd* control) {
  QWidget* outer = control->Widget();
  return outer && outer->focusProxy() ? outer->focusProxy() : outer;
}

/// A real key press and release on the control's widget.
inline void PressKey(CWnd* control, int key, const QString& text = QString(),
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* w = InnerOf(control);
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(w, &release);
}

/// Types each character as a real key.
inline void TypeText(CWnd* control, const std::string& text) {
  for (char c : text) {
    const int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : c;
    PressKey(control, key, QString(QChar(c)));
  }
}

/// A real left click at a point of the control's widget.
inline void Click(QWidget* w, QPoint at) {
  const QPointF p(at);
  QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

/// The window's text through WM_GETTEXT.
inline std::string TextOf(CWnd* control) {
  char buffer[256] = {};
  control->SendMessage(WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

/// The window class name.
inline std::string ClassOf(CWnd* control) {
  char name[64] = {};
  GetClassName(control->m_hWnd, name, sizeof name);
  return name;
}

}  // namespace ctltest
