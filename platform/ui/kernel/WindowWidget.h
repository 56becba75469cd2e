#pragma once
// The toolkit widget under a CWnd: it shows the window's backing pixels and turns what the
// window system does into the window's messages. Seen only by the layer's sources.

#include <QTimer>
#include <QWidget>

#include "UiTypes.h"

class CWnd;
class QMenuBar;

namespace vtui {

class WindowWidget : public QWidget {
public:
  /// A child widget inside parent, or (parent null) a top-level window: then a frame widget
  /// holds the menu bar above this client widget.
  WindowWidget(CWnd* owner, QWidget* parent, bool popup);
  ~WindowWidget() override;

  /// Forgets the window: no message goes out any more.
  void Detach() { m_owner = nullptr; }
  /// Hands the widget to the object that subclassed its window.
  void Attach(CWnd* owner) { m_owner = owner; }
  CWnd* Owner() const { return m_owner; }
  /// The widget that is moved and shown: the frame for a top-level window, else this.
  QWidget* Outer();
  QMenuBar* MenuBar(bool create);
  void HideMenuBar();
  /// The menu bar while it is shown, else null; never creates or shows it.
  QMenuBar* ShownMenuBar() const;
  /// Restarts the hover countdown of TrackMouseEvent.
  void StartHover(int ms);
  void StopHover() { m_hover.stop(); }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  /// Files dragged over a window that accepts them (WS_EX_ACCEPTFILES) may be dropped there;
  /// the drop arrives as WM_DROPFILES.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  /// Mouse button messages: hit test first; the client's message or the non-client one.
  void MouseButton(QMouseEvent* event, UINT clientMessage, UINT nonClientMessage);
  /// The window that takes a mouse event: the capture's, else this one's.
  CWnd* MouseTarget(QMouseEvent* event, POINT* client, POINT* screen);

  CWnd* m_owner;
  QWidget* m_frame = nullptr;
  QMenuBar* m_menuBar = nullptr;
  QTimer m_hover;
};

/// The window whose top-level frame object is (the frame holds its menu bar and client
/// widget); null for any other object.
CWnd* WindowOfFrame(const QObject* object);

/// A mouse message of target's client area: it passes PreTranslateMessage first (tooltips
/// watch the mouse there), as every message of a Windows loop does, then goes to target. False
/// when a window used it up or target went meanwhile.
bool DeliverMouseMessage(CWnd* target, UINT message, WPARAM keys, POINT client, POINT screen);

}  // namespace vtui
