#include "MessageQueue.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "CWinApp.h"
#include "CWnd.h"
#include "MessageSink.h"
#include "VirtualKeys.h"
#include "WindowWidget.h"

namespace vtui {

namespace {

const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::registerEventType());

struct PostedMessageEvent : QEvent {
  PostedMessageEvent(const MSG& m) : QEvent(kPostedMessage), message(m) {}
  MSG message;
};

/// Lives on the window thread and hands posted messages to their windows.
class Dispatcher : public QObject {
public:
  bool event(QEvent* e) override {
    if (e->type() != kPostedMessage) return QObject::event(e);
    MSG m = static_cast<PostedMessageEvent*>(e)->message;
    CWinApp::NoteActivity();
    if (m.message == WM_QUIT) {
      // Only a running loop has anything to end. Outside one (a main window destroyed while
      // events are merely processed) the toolkit would keep the request and end the next
      // loop at once, a popup menu's or a modal dialog's included.
      if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(static_cast<int>(m.wParam));
      return true;
    }
    CWnd* window = CWnd::FromHandle(m.hwnd);
    if (!window) return true;  // the window went before its message came
    if (PreTranslate(&m)) return true;
    if (CWnd::FromHandle(m.hwnd)) window->DeliverFromWidget(m.message, m.wParam, m.lParam);
    return true;
  }
};

std::mutex g_dispatcherLock;
Dispatcher* g_dispatcher = nullptr;

/// The dispatcher goes with the application object, as everything the toolkit made does.
void DeleteDispatcher() {
  std::lock_guard<std::mutex> guard(g_dispatcherLock);
  delete g_dispatcher;
  g_dispatcher = nullptr;
}

Dispatcher* TheDispatcher() {
  std::lock_guard<std::mutex> guard(g_dispatcherLock);
  if (!g_dispatcher) {
    g_dispatcher = new Dispatcher;
    if (QCoreApplication::instance()) g_dispatcher->moveToThread(QCoreApplication::instance()->thread());
    qAddPostRoutine(DeleteDispatcher);
  }
  return g_dispatcher;
}

/// The window a toolkit object belongs to: its own or its nearest ancestor's.
CWnd* WindowOfObject(QObject* object) {
  // A top-level window gets the keys itself while no widget in it has the focus (a disabled
  // pane or an ended modal dialog leaves none), as a Windows window that is active without
  // a focus does: they are the window's.
  if (CWnd* window = WindowOfFrame(object)) return window;
  for (; object; object = object->parent())
    if (auto* widget = dynamic_cast<WindowWidget*>(object)) return widget->Owner();
  return nullptr;
}

class KeyFilter : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // The press before a release has been delivered.
    if (e->type() == QEvent::KeyRelease) m_last = nullptr;
    if (e->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    // An event a widget ignored comes again for its parent: translate it once. A new press may
    // lie where the one before it lay (the window system's events live on its stack), so only
    // the same event passed on from a child to its parent counts as that.
    const bool passedOn = e == m_last && m_lastReceiver && watched == m_lastReceiver->parent();
    m_last = e;
    m_lastReceiver = watched;
    if (!passedOn) m_translated = false;
    if (m_translated) return false;
    CWnd* window = WindowOfObject(watched);
    if (!window) return false;
    m_translated = true;
    const Qt::KeyboardModifiers mods = key->modifiers();
    SetKeyEventModifiers(((mods & Qt::ShiftModifier) ? MK_SHIFT : 0) |
                         ((mods & Qt::ControlModifier) ? MK_CONTROL : 0) |
                         ((mods & Qt::AltModifier) ? 0x20 : 0));
    bool used = false;
    const UINT vk = VirtualKeyFromToolkitKey(key->key());
    const bool alt = mods & Qt::AltModifier;
    MSG m{window->m_hWnd, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1 | (alt ? (1 << 29) : 0), 0, {0, 0}};
    if (vk) used = PreTranslate(&m);
    if (!used && !key->text().isEmpty() && CWnd::FromHandle(m.hwnd)) {
      m.message = alt ? WM_SYSCHAR : WM_CHAR;
      m.wParam = key->text().at(0).unicode();
      used = PreTranslate(&m);
    }
    SetKeyEventModifiers(-1);
    CWinApp::NoteActivity();
    return used;
  }

private:
  QEvent* m_last = nullptr;
  QPointer<QObject> m_lastReceiver;
  bool m_translated = false;
};

}  // namespace

bool OnWindowThread() {
  return !QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread();
}

void PostWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  QCoreApplication::postEvent(TheDispatcher(),
                              new PostedMessageEvent(MSG{window, message, wParam, lParam, 0, {0, 0}}));
}

namespace {

/// Calls readable on the window thread whenever fd has bytes, which are read and dropped.
/// Once wanted says no, the bytes are left for whoever reads the descriptor now (its number
/// may be another pipe's by then) and nothing more is watched.
void WhenReadable(int fd, const std::function<void()>& readable,
                  const std::function<bool()>& wanted = [] { return true; }) {
  if (fd < 0 || !QCoreApplication::instance()) return;
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, TheDispatcher());
  QObject::connect(notifier, &QSocketNotifier::activated, [=] {
    if (!wanted()) {
      notifier->setEnabled(false);
      notifier->deleteLater();
      return;
    }
    char bytes[64];
    if (read(fd, bytes, sizeof bytes) > 0) {
      readable();
    } else {
      notifier->setEnabled(false);  // closed: nothing more comes
    }
  });
}

/// A close asked for while modal loops run: it waits for the loops to unwind. The close
/// itself comes from the outermost loop, never from inside a dialog's loop, whose owner (and
/// the handler that runs the dialog) would go under it.
class CloseRequest : public QObject {
public:
  explicit CloseRequest(HWND window) : QObject(TheDispatcher()), m_window(window) {}
  void Request() {
    EndModalLoops();
    if (m_waiting) return;
    // The loops end when control comes back to them: the close waits until the thread is about
    // to wait for events with none running.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
    if (!dispatcher) return;
    m_waiting = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
      if (ModalLoopRuns()) return;
      QObject::disconnect(m_waiting);
      m_waiting = {};
      QMetaObject::invokeMethod(this, [this] { Close(); }, Qt::QueuedConnection);
    });
    dispatcher->wakeUp();
  }

private:
  void Close() {
    // A dialog opened meanwhile is ended as well before the window is closed.
    if (ModalLoopRuns()) {
      Request();
      return;
    }
    CWnd* window = CWnd::FromHandle(m_window);
    if (window) window->SendMessage(WM_CLOSE);
  }

  HWND m_window;
  QMetaObject::Connection m_waiting;
};

std::vector<HWND> g_modalWindows;  // window thread only; the innermost loop's last

}  // namespace

void PostWhenReadable(int fd, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WhenReadable(fd, [=] { PostWindowMessage(window, message, wParam, lParam); });
}

void CloseWhenReadable(int fd, HWND window) {
  if (fd < 0 || !QCoreApplication::instance()) return;
  auto* request = new CloseRequest(window);
  WhenReadable(fd, [request] { request->Request(); }, [window] { return CWnd::FromHandle(window) != nullptr; });
}

void EndModalLoops() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    // A popup menu closed without a choice chooses nothing.
    for (QWidget* popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget()) {
      popup->close();
      if (QApplication::activePopupWidget() == popup) break;
    }
    // A box rejected answers Cancel where it has one; a file dialog chooses nothing.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->reject();
  }
  const std::vector<HWND> windows = g_modalWindows;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    CWnd* window = CWnd::FromHandle(*it);
    if (!window || !window->ContinueModal()) continue;
    window->SendMessage(WM_CLOSE);
    if (CWnd::FromHandle(*it) == window && window->ContinueModal()) window->EndModalLoop(IDCANCEL);
  }
}

bool ModalLoopRuns() {
  if (!g_modalWindows.empty()) return true;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return true;
  // Past the application's own loop, a toolkit dialog's or menu's loop has yet to return.
  return QThread::currentThread()->loopLevel() > 1;
}

void PostQuit(int code) {
  PostWindowMessage(nullptr, WM_QUIT, static_cast<WPARAM>(code), 0);
}

void RunOnWindowThread(const std::function<void()>& call) {
  if (OnWindowThread()) {
    call();
    return;
  }
  QMetaObject::invokeMethod(TheDispatcher(), call, Qt::BlockingQueuedConnection);
}

void PostToWindowThread(const std::function<void()>& call) {
  if (!QCoreApplication::instance()) {
    call();
    return;
  }
  QMetaObject::invokeMethod(TheDispatcher(), call, Qt::QueuedConnection);
}

void InstallKeyFilter() {
  static bool installed = false;
  if (installed || !QCoreApplication::instance()) return;
  installed = true;
  TheDispatcher();
  // The filter is the application's child and goes with it.
  auto* filter = new KeyFilter;
  filter->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}

namespace {
std::atomic<unsigned long> g_activity{0};
}  // namespace

unsigned long ActivitySerial() {
  return g_activity.load();
}
void NoteActivitySerial() {
  ++g_activity;
}
ModalLoopScope::ModalLoopScope(HWND window) {
  g_modalWindows.push_back(window);
}
ModalLoopScope::~ModalLoopScope() {
  g_modalWindows.pop_back();
}
bool ModalLoopScope::Active() {
  return !g_modalWindows.empty();
}

bool PreTranslate(MSG* message) {
  if (CWinApp* app = AfxGetApp()) return app->PreTranslateMessage(message);
  for (CWnd* w = CWnd::FromHandle(message->hwnd); w; w = w->GetParent()) {
    const HWND handle = w->m_hWnd;
    if (w->PreTranslateMessage(message)) return true;
    if (!CWnd::FromHandle(handle)) return true;  // destroyed while translating
  }
  return false;
}

}  // namespace vtui
