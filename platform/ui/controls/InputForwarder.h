#pragma once
// The toolkit widget inside a standard control hands its input to the control's window
// procedure first (WM_KEYDOWN, WM_CHAR, mouse messages, focus); only the class's default
// processing gives it back to the widget. So a handler that swallows a WM_CHAR keeps the
// character out, as on Windows. Seen by the layer's sources only.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "CWnd.h"
#include "VirtualKeys.h"
#include "WindowWidget.h"

namespace vtui {

/// What a control's procedure asks of its inner widget.
class InputForwarder {
public:
  virtual ~InputForwarder() = default;
  /// Default processing of an input message: the toolkit event being delivered, or one made
  /// from the message, goes to the widget. False for messages that are no input.
  virtual bool DefaultInput(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual QWidget* Widget() = 0;
};

/// The character a key event types (WM_CHAR), 0 for none: printable text, and the control
/// characters Windows gives (Backspace, Tab, Enter, Escape, Ctrl+letter).
UINT CharacterOfKey(const QKeyEvent& event);
/// A key press the widget understands for a virtual key (navigation and editing keys).
int ToolkitKeyOfVirtualKey(UINT key);

/// A toolkit widget W whose input becomes its control's messages.
template <class W>
class Forwarding : public W, public InputForwarder {
public:
  /// typesCharacters: keys that type a character reach the widget through WM_CHAR (edits);
  /// otherwise every key reaches it through WM_KEYDOWN and WM_KEYUP (buttons, lists).
  explicit Forwarding(bool typesCharacters) : m_typesCharacters(typesCharacters) { W::setMouseTracking(true); }

  QWidget* Widget() override { return this; }

  bool DefaultInput(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN: {
        // Keys that type a character wait for their WM_CHAR.
        if (m_key && m_key->type() == QEvent::KeyPress && VirtualKeyFromToolkitKey(m_key->key()) == wParam) {
          if (!m_typesCharacters || !CharacterOfKey(*m_key)) W::keyPressEvent(m_key);
          return true;
        }
        const int key = ToolkitKeyOfVirtualKey(static_cast<UINT>(wParam));
        if (key == Qt::Key_Space && m_typesCharacters) return true;
        if (key) {
          QKeyEvent made(QEvent::KeyPress, key, QApplication::keyboardModifiers());
          W::keyPressEvent(&made);
        }
        return true;
      }
      case WM_KEYUP:
      case WM_SYSKEYUP:
        if (m_key && m_key->type() == QEvent::KeyRelease) W::keyReleaseEvent(m_key);
        return true;
      case WM_CHAR: {
        if (!m_typesCharacters) return true;
        const UINT c = static_cast<UINT>(wParam);
        QKeyEvent made = MadeKey(c);
        W::keyPressEvent(&made);
        return true;
      }
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
        PassMouse(QEvent::MouseButtonPress, message == WM_LBUTTONDOWN ? Qt::LeftButton : Qt::RightButton, wParam,
                  lParam);
        return true;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
        PassMouse(QEvent::MouseButtonRelease, message == WM_LBUTTONUP ? Qt::LeftButton : Qt::RightButton, wParam,
                  lParam);
        return true;
      case WM_LBUTTONDBLCLK:
        PassMouse(QEvent::MouseButtonDblClick, Qt::LeftButton, wParam, lParam);
        return true;
      case WM_MOUSEMOVE:
        PassMouse(QEvent::MouseMove, Qt::NoButton, wParam, lParam);
        return true;
      default:
        return false;
    }
  }

protected:
  void keyPressEvent(QKeyEvent* event) override {
    CWnd* owner = Owner();
    if (!owner) return W::keyPressEvent(event);
    const HWND handle = owner->m_hWnd;
    QKeyEvent* previous = m_key;
    m_key = event;
    const UINT vk = VirtualKeyFromToolkitKey(event->key());
    const bool alt = event->modifiers() & Qt::AltModifier;
    const LPARAM flags = 1 | (alt ? (1 << 29) : 0) | (event->isAutoRepeat() ? (1 << 30) : 0);
    if (vk) owner->DeliverFromWidget(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, flags);
    const UINT c = CharacterOfKey(*event);
    if (c && IsWindow(handle)) CWnd::FromHandle(handle)->DeliverFromWidget(alt ? WM_SYSCHAR : WM_CHAR, c, flags);
    m_key = previous;
    event->accept();
  }

  void keyReleaseEvent(QKeyEvent* event) override {
    CWnd* owner = Owner();
    if (!owner) return W::keyReleaseEvent(event);
    QKeyEvent* previous = m_key;
    m_key = event;
    const UINT vk = VirtualKeyFromToolkitKey(event->key());
    if (vk) owner->DeliverFromWidget(WM_KEYUP, vk, 1 | (1 << 30) | (1u << 31));
    m_key = previous;
    event->accept();
  }

  void mousePressEvent(QMouseEvent* event) override { Mouse(event); }
  void mouseReleaseEvent(QMouseEvent* event) override { Mouse(event); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { Mouse(event); }
  void mouseMoveEvent(QMouseEvent* event) override { Mouse(event); }

  void focusInEvent(QFocusEvent* event) override {
    W::focusInEvent(event);
    if (CWnd* owner = Owner()) owner->DeliverFromWidget(WM_SETFOCUS, 0, 0);
  }
  void focusOutEvent(QFocusEvent* event) override {
    W::focusOutEvent(event);
    if (CWnd* owner = Owner()) owner->DeliverFromWidget(WM_KILLFOCUS, 0, 0);
  }

private:
  CWnd* Owner() const {
    // The nearest window up the toolkit's parents (a combo box's line edit sits in the combo).
    for (QWidget* w = W::parentWidget(); w; w = w->parentWidget())
      if (auto* window = dynamic_cast<WindowWidget*>(w)) return window->Owner();
    return nullptr;
  }

  static QKeyEvent MadeKey(UINT c) {
    switch (c) {
      case 0x08:
        return QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(0x08)));
      case 0x0D:
        return QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(QChar(0x0D)));
      case 0x09:
        return QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QString(QChar(0x09)));
      case 0x1B:
        return QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1B)));
      default:
        break;
    }
    if (c >= 1 && c <= 26)  // Ctrl+letter: the widget's own shortcut (copy, paste, undo ...)
      return QKeyEvent(QEvent::KeyPress, Qt::Key_A + static_cast<int>(c) - 1, Qt::ControlModifier,
                       QString(QChar(static_cast<char16_t>(c))));
    return QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(static_cast<char16_t>(c))));
  }

  void PassMouse(QEvent::Type type, Qt::MouseButton button, WPARAM keys, LPARAM lParam) {
    if (m_mouse && m_mouse->type() == type) {
      switch (type) {
        case QEvent::MouseButtonPress:
          return W::mousePressEvent(m_mouse);
        case QEvent::MouseButtonRelease:
          return W::mouseReleaseEvent(m_mouse);
        case QEvent::MouseButtonDblClick:
          return W::mouseDoubleClickEvent(m_mouse);
        default:
          return W::mouseMoveEvent(m_mouse);
      }
    }
    const QPointF at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    Qt::MouseButtons held = Qt::NoButton;
    if (keys & MK_LBUTTON) held |= Qt::LeftButton;
    if (keys & MK_RBUTTON) held |= Qt::RightButton;
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) held |= button;
    QMouseEvent made(type, at, W::mapToGlobal(at), button, held, QApplication::keyboardModifiers());
    switch (type) {
      case QEvent::MouseButtonPress:
        return W::mousePressEvent(&made);
      case QEvent::MouseButtonRelease:
        return W::mouseReleaseEvent(&made);
      case QEvent::MouseButtonDblClick:
        return W::mouseDoubleClickEvent(&made);
      default:
        return W::mouseMoveEvent(&made);
    }
  }

  void Mouse(QMouseEvent* event) {
    CWnd* owner = Owner();
    if (!owner) return;
    UINT message = WM_MOUSEMOVE;
    const bool left = event->button() == Qt::LeftButton;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        message = left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
        break;
      case QEvent::MouseButtonRelease:
        message = left ? WM_LBUTTONUP : WM_RBUTTONUP;
        break;
      case QEvent::MouseButtonDblClick:
        message = left ? WM_LBUTTONDBLCLK : WM_RBUTTONDOWN;
        break;
      default:
        break;
    }
    if (event->type() != QEvent::MouseMove && !left && event->button() != Qt::RightButton) return;
    // The widget fills its window, so the widget's point is the window's client point.
    const QPoint at = event->position().toPoint();
    const Qt::MouseButtons b = event->buttons();
    const Qt::KeyboardModifiers m = event->modifiers();
    const WPARAM keys = ((b & Qt::LeftButton) ? MK_LBUTTON : 0) | ((b & Qt::RightButton) ? MK_RBUTTON : 0) |
                        ((m & Qt::ShiftModifier) ? MK_SHIFT : 0) | ((m & Qt::ControlModifier) ? MK_CONTROL : 0);
    const QPoint screen = event->globalPosition().toPoint();
    QMouseEvent* previous = m_mouse;
    m_mouse = event;
    DeliverMouseMessage(owner, message, keys, POINT{at.x(), at.y()}, POINT{screen.x(), screen.y()});
    m_mouse = previous;
  }

  bool m_typesCharacters;
  QKeyEvent* m_key = nullptr;
  QMouseEvent* m_mouse = nullptr;
};

}  // namespace vtui
