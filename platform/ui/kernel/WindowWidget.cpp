/*
 * Turns the toolkit's widget events into Windows messages for the CWnd that owns each widget, and
 * shows that window's backing pixels. A top-level window's widget sits in a TopLevelFrame that
 * carries the menu bar and turns a close request into a posted WM_CLOSE. Mouse events go to the
 * capture window when one exists, passing WM_NCHITTEST and WM_SETCURSOR on their way to a client
 * or non-client message. A delivered message may destroy the window, so handlers recheck the
 * handle with IsWindow before going on.
 */
#include "WindowWidget.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <string>
#include <vector>

#include "CWnd.h"
#include "DropFiles.h"
#include "MessageQueue.h"
#include "VirtualKeys.h"
#include "WindowState.h"

namespace vtui {

namespace {

/// The top-level frame of a window: the menu bar over the client widget. Closing it asks
/// the window (WM_CLOSE), which decides.
class TopLevelFrame : public QWidget {
public:
  explicit TopLevelFrame(WindowWidget* client) : m_client(client) {}
  WindowWidget* Client() const { return m_client; }

protected:
  // Ignoring the event keeps the toolkit from closing the frame. The posted WM_CLOSE is handled
  // later from the queue.
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    if (m_client && m_client->Owner()) m_client->Owner()->PostMessage(WM_CLOSE);
  }

private:
  WindowWidget* m_client;
};

LPARAM Pack(POINT p) {
  return MAKELPARAM(p.x, p.y);
}

// Alt has no MK_ bit and is left out. For example, the left button with Ctrl gives MK_LBUTTON |
// MK_CONTROL = 0x0009.
UINT MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  return ((buttons & Qt::LeftButton) ? MK_LBUTTON : 0) | ((buttons & Qt::RightButton) ? MK_RBUTTON : 0) |
         ((buttons & Qt::MiddleButton) ? MK_MBUTTON : 0) | ((modifiers & Qt::ShiftModifier) ? MK_SHIFT : 0) |
         ((modifiers & Qt::ControlModifier) ? MK_CONTROL : 0);
}

/// The local files a drag carries, in its order; none for anything else (web addresses, text).
std::vector<std::string> DroppedFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  return files;
}

}  // namespace

// The widget starts without a parent, then either joins the given parent or is laid into a new
// frame, which becomes its parent. Mouse tracking delivers moves with no button held, which
// WM_MOUSEMOVE and hover need.
WindowWidget::WindowWidget(CWnd* owner, QWidget* parent, bool popup) : QWidget(nullptr), m_owner(owner) {
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (parent) {
    setParent(parent);
  } else {
    m_frame = new TopLevelFrame(this);
    if (popup) m_frame->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(m_frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(this);
  }
  m_hover.setSingleShot(true);
  m_hover.callOnTimeout([this] {
    // The flag and mouseInside are checked when the timer fires, not when it starts, since
    // tracking may have ended or the mouse left in between; clearing TME_HOVER gives one
    // WM_MOUSEHOVER per request.
    if (!m_owner || !(m_owner->State().trackFlags & TME_HOVER) || !m_owner->State().mouseInside) return;
    m_owner->State().trackFlags &= ~TME_HOVER;
    const QPoint p = mapFromGlobal(QCursor::pos());
    m_owner->PostMessage(WM_MOUSEHOVER, 0, MAKELPARAM(p.x(), p.y()));
  });
}

// A top-level window's frame owns this widget and deletes it; the window deletes the frame.
WindowWidget::~WindowWidget() = default;

CWnd* WindowOfFrame(const QObject* object) {
  const auto* frame = dynamic_cast<const TopLevelFrame*>(object);
  return frame && frame->Client() ? frame->Client()->Owner() : nullptr;
}

QWidget* WindowWidget::Outer() {
  return m_frame ? m_frame : this;
}

// Only a top-level window, which has a frame, gets a bar, and a non-native bar stays inside the
// frame. Each call shows an existing bar, so MenuBar(false) brings back one that HideMenuBar
// emptied and hid.
QMenuBar* WindowWidget::MenuBar(bool create) {
  if (!m_menuBar && create && m_frame) {
    m_menuBar = new QMenuBar(m_frame);
    m_menuBar->setNativeMenuBar(false);
    static_cast<QVBoxLayout*>(m_frame->layout())->setMenuBar(m_menuBar);
  }
  if (m_menuBar) m_menuBar->show();
  return m_menuBar;
}

QMenuBar* WindowWidget::ShownMenuBar() const {
  return m_menuBar && m_menuBar->isVisible() ? m_menuBar : nullptr;
}

void WindowWidget::HideMenuBar() {
  if (m_menuBar) {
    m_menuBar->clear();
    m_menuBar->hide();
  }
}

// start restarts a running timer, so each client mouse move pushes WM_MOUSEHOVER back until the
// mouse rests for the hover time.
void WindowWidget::StartHover(int ms) {
  m_hover.start(ms);
}

void WindowWidget::paintEvent(QPaintEvent*) {
  if (!m_owner) return;
  m_owner->PaintPending();
  if (!m_owner) return;  // destroyed while painting
  // Holding a shared copy of the pointer keeps these pixels alive while they are drawn, even if
  // the state gets a new surface.
  const auto surface = m_owner->BackingSurface();
  QPainter painter(this);
  if (surface->width > 0 && surface->height > 0) {
    // Surface pixels are 0x00RRGGBB, top-down: the toolkit's RGB32 as it stands.
    const QImage image(reinterpret_cast<const uchar*>(surface->pixels.data()), surface->width,
                       surface->height, surface->width * 4, QImage::Format_RGB32);
    // The image only wraps the vector's memory, 4 bytes a pixel with rows width * 4 apart; it is
    // drawn at once, before the surface can change.
    painter.drawImage(0, 0, image);
  }
}

// Brings the pixel buffer to the widget's size, then sends WM_SIZE only when the size differs from
// the one last told. sentSize starts at -1 by -1, so the first call always sends it. For example,
// going from 100x50 to 80x60 copies 80 pixels of each of rows 0 to 49 and leaves rows 50 to 59
// white.
void SyncClientSize(CWnd* window) {
  WindowWidget* widget = window->Widget();
  if (!widget) return;
  WindowState& state = window->State();
  auto& surface = *state.surface;
  const int w = widget->width(), h = widget->height();
  if (surface.width != w || surface.height != h) {
    // Keep what was drawn where it still fits; the rest is painted anew.
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFFFFFF);
    for (int y = 0; y < std::min(h, surface.height); ++y)
      std::copy_n(surface.Row(y), std::min(w, surface.width), pixels.data() + static_cast<size_t>(y) * w);
    surface.width = w;
    surface.height = h;
    surface.pixels.swap(pixels);
  }
  if (state.sentSize.cx == w && state.sentSize.cy == h) return;
  state.sentSize = SIZE{w, h};
  window->Invalidate(TRUE);
  const UINT kind = widget->window()->isMaximized()   ? SIZE_MAXIMIZED
                    : widget->window()->isMinimized() ? SIZE_MINIMIZED
                                                      : SIZE_RESTORED;
  window->DeliverFromWidget(WM_SIZE, kind, MAKELPARAM(w, h));
}

void WindowWidget::resizeEvent(QResizeEvent*) {
  if (m_owner) SyncClientSize(m_owner);
}

void WindowWidget::moveEvent(QMoveEvent*) {
  if (!m_owner) return;
  const QPoint p = m_frame ? m_frame->pos() : pos();
  m_owner->DeliverFromWidget(WM_MOVE, 0, MAKELPARAM(p.x(), p.y()));
}

// The capture window takes every mouse event, even outside it. Without capture, or when the
// capture window has no widget, this widget's own window takes them. Client coordinates are
// relative to the target's widget and may be negative.
CWnd* WindowWidget::MouseTarget(QMouseEvent* event, POINT* client, POINT* screen) {
  const QPoint global = event->globalPosition().toPoint();
  *screen = POINT{global.x(), global.y()};
  CWnd* target = CWnd::GetCapture();
  if (!target || !target->Widget()) target = m_owner;
  const QPoint local = target->Widget()->mapFromGlobal(global);
  *client = POINT{local.x(), local.y()};
  return target;
}

bool DeliverMouseMessage(CWnd* target, UINT message, WPARAM keys, POINT client, POINT screen) {
  const HWND handle = target->m_hWnd;
  MSG m{handle, message, keys, Pack(client), 0, screen};
  // A message that PreTranslate uses up is not delivered, and neither is one for a window
  // destroyed meanwhile; both cases return false.
  if (PreTranslate(&m) || !IsWindow(handle)) return false;
  target->DeliverFromWidget(message, keys, Pack(client));
  return true;
}

// A nonClientMessage of 0 means the button has no non-client form, so it always arrives as the
// client message.
void WindowWidget::MouseButton(QMouseEvent* event, UINT clientMessage, UINT nonClientMessage) {
  if (!m_owner) return;
  POINT client, screen;
  CWnd* target = MouseTarget(event, &client, &screen);
  const HWND handle = target->m_hWnd;
  const UINT keys = MouseKeys(event->buttons(), event->modifiers());
  LRESULT hit = HTCLIENT;
  // Under capture no hit test runs and hit stays HTCLIENT. Otherwise WM_SETCURSOR gets the hit in
  // the low word and the button message in the high word: a left press in the client gives
  // MAKELPARAM(1, 0x0201) = 0x02010001.
  if (CWnd::GetCapture() != target) {
    hit = target->DeliverFromWidget(WM_NCHITTEST, 0, Pack(screen));
    if (!IsWindow(handle)) return;
    target->DeliverFromWidget(WM_SETCURSOR, reinterpret_cast<WPARAM>(handle),
                              MAKELPARAM(static_cast<int>(hit), clientMessage));
    if (!IsWindow(handle)) return;
  }
  if (hit == HTCLIENT || nonClientMessage == 0)
    DeliverMouseMessage(target, clientMessage, keys, client, screen);
  else
    target->DeliverFromWidget(nonClientMessage, static_cast<WPARAM>(hit), Pack(screen));
}

void WindowWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    MouseButton(event, WM_LBUTTONDOWN, WM_NCLBUTTONDOWN);
  else if (event->button() == Qt::RightButton)
    MouseButton(event, WM_RBUTTONDOWN, 0);
  else if (event->button() == Qt::MiddleButton)
    MouseButton(event, WM_MBUTTONDOWN, 0);
}

void WindowWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_owner) return;
  POINT client, screen;
  CWnd* target = MouseTarget(event, &client, &screen);
  const UINT keys = MouseKeys(event->buttons(), event->modifiers());
  // Every button other than left and right ends as WM_MBUTTONUP. A release gets no hit test and no
  // non-client form.
  const UINT message = event->button() == Qt::LeftButton    ? WM_LBUTTONUP
                       : event->button() == Qt::RightButton ? WM_RBUTTONUP
                                                            : WM_MBUTTONUP;
  DeliverMouseMessage(target, message, keys, client, screen);
}

void WindowWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    MouseButton(event, WM_LBUTTONDBLCLK, 0);
  else if (event->button() == Qt::RightButton)
    MouseButton(event, WM_RBUTTONDBLCLK, 0);
}

void WindowWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!m_owner) return;
  m_owner->State().mouseInside = rect().contains(event->position().toPoint());
  POINT client, screen;
  CWnd* target = MouseTarget(event, &client, &screen);
  const HWND handle = target->m_hWnd;
  if (CWnd::GetCapture() != target) {
    const LRESULT hit = target->DeliverFromWidget(WM_NCHITTEST, 0, Pack(screen));
    if (!IsWindow(handle)) return;
    target->DeliverFromWidget(WM_SETCURSOR, reinterpret_cast<WPARAM>(handle),
                              MAKELPARAM(static_cast<int>(hit), WM_MOUSEMOVE));
    if (!IsWindow(handle)) return;
    // A non-client move goes out as WM_NCMOUSEMOVE alone and does not restart the hover timer.
    if (hit != HTCLIENT) {
      target->DeliverFromWidget(WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), Pack(screen));
      return;
    }
  }
  if (target->State().trackFlags & TME_HOVER)
    target->Widget()->StartHover(static_cast<int>(target->State().hoverTime));
  DeliverMouseMessage(target, WM_MOUSEMOVE, MouseKeys(event->buttons(), event->modifiers()), client, screen);
}

void WindowWidget::wheelEvent(QWheelEvent* event) {
  if (!m_owner) return;
  const QPoint global = event->globalPosition().toPoint();
  const UINT keys = MouseKeys(event->buttons(), event->modifiers());
  // The wheel goes to this widget's window whatever holds capture. wParam holds the keys low and
  // the vertical delta high, and lParam holds the screen position. For example, keys 0 with delta
  // -120 give wParam 0xFF880000.
  m_owner->DeliverFromWidget(WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(keys), event->angleDelta().y()),
                             MAKELPARAM(global.x(), global.y()));
}

void WindowWidget::enterEvent(QEnterEvent*) {
  if (m_owner) m_owner->State().mouseInside = true;
}

void WindowWidget::leaveEvent(QEvent*) {
  if (!m_owner) return;
  WindowState& state = m_owner->State();
  state.mouseInside = false;
  m_hover.stop();
  if (state.trackFlags & TME_LEAVE) {
    // Clearing every flag ends hover tracking too, so WM_MOUSELEAVE goes out once per tracking
    // request.
    state.trackFlags = 0;
    m_owner->PostMessage(WM_MOUSELEAVE);
  }
}

void WindowWidget::keyPressEvent(QKeyEvent* event) {
  if (!m_owner) return;
  const UINT key = VirtualKeyFromToolkitKey(event->key());
  const bool alt = event->modifiers() & Qt::AltModifier;
  const HWND handle = m_owner->m_hWnd;
  // lParam: repeat count 1, bit 29 with Alt, bit 30 when the key was already down.
  const LPARAM flags = 1 | (alt ? (1 << 29) : 0) | (event->isAutoRepeat() ? (1 << 30) : 0);
  // A key with no virtual code sends no key-down, yet its text still goes out as characters. For
  // example, Alt+F sends WM_SYSKEYDOWN with 0x46 and lParam 0x20000001; an auto-repeat without Alt
  // has lParam 0x40000001.
  if (key) m_owner->DeliverFromWidget(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, flags);
  if (!IsWindow(handle)) return;
  const QString text = event->text();
  for (QChar c : text) {
    if (!IsWindow(handle)) return;
    m_owner->DeliverFromWidget(alt ? WM_SYSCHAR : WM_CHAR, c.unicode(), flags);
  }
}

void WindowWidget::keyReleaseEvent(QKeyEvent* event) {
  if (!m_owner) return;
  const UINT key = VirtualKeyFromToolkitKey(event->key());
  const bool alt = event->modifiers() & Qt::AltModifier;
  // The lParam is a repeat count of 1 with bits 30 and 31 set, 0xC0000001; 1u keeps the shift into
  // bit 31 unsigned. No character message follows a release.
  if (key) m_owner->DeliverFromWidget(alt ? WM_SYSKEYUP : WM_KEYUP, key, 1 | (1 << 30) | (1u << 31));
}

void WindowWidget::focusInEvent(QFocusEvent*) {
  if (m_owner) m_owner->DeliverFromWidget(WM_SETFOCUS, 0, 0);
}

void WindowWidget::focusOutEvent(QFocusEvent*) {
  if (m_owner) m_owner->DeliverFromWidget(WM_KILLFOCUS, 0, 0);
}

void WindowWidget::timerEvent(QTimerEvent* event) {
  if (!m_owner) return;
  WindowState& state = m_owner->State();
  // Searches the map for the user id whose toolkit id fired; a toolkit id not in the map is
  // ignored.
  for (const auto& [id, timer] : state.timers) {
    if (timer != event->timerId()) continue;
    auto proc = state.timerProcs.find(id);
    // A timer with its own procedure calls it directly with time 0, and the window gets no
    // WM_TIMER. Returning right after means a handler that sets or kills timers never resumes the
    // loop on a changed map.
    if (proc != state.timerProcs.end() && proc->second)
      proc->second(m_owner->m_hWnd, WM_TIMER, id, 0);
    else
      m_owner->DeliverFromWidget(WM_TIMER, id, 0);
    return;
  }
}

void WindowWidget::contextMenuEvent(QContextMenuEvent* event) {
  if (!m_owner) return;
  const QPoint global = event->globalPos();
  m_owner->DeliverFromWidget(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_owner->m_hWnd),
                             MAKELPARAM(global.x(), global.y()));
}

void WindowWidget::dragEnterEvent(QDragEnterEvent* event) {
  // The drag is accepted only by a window with WS_EX_ACCEPTFILES, and only when it holds at least
  // one local file; moves then check just the style, and the drop checks both again.
  if (m_owner && (m_owner->GetExStyle() & WS_EX_ACCEPTFILES) && !DroppedFiles(event->mimeData()).empty())
    event->acceptProposedAction();
  else
    event->ignore();
}

void WindowWidget::dragMoveEvent(QDragMoveEvent* event) {
  if (m_owner && (m_owner->GetExStyle() & WS_EX_ACCEPTFILES))
    event->acceptProposedAction();
  else
    event->ignore();
}

void WindowWidget::dropEvent(QDropEvent* event) {
  const std::vector<std::string> files = DroppedFiles(event->mimeData());
  if (!m_owner || !(m_owner->GetExStyle() & WS_EX_ACCEPTFILES) || files.empty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  const QPoint at = event->position().toPoint();
  const HDROP drop = MakeDrop(files, POINT{at.x(), at.y()});
  m_owner->DeliverFromWidget(WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  // The window frees it with DragFinish; one that does not loses nothing either.
  DragFinish(drop);
}

}  // namespace vtui
