#pragma once
// Helpers of the dialog tests that need the program's main window behind the dialog: the
// application started and its main frame made as the start-up makes them (with the frame's
// key table), real keys and clicks through the window layer's loop as a user gives them, and
// the window of a class that runs modally now, handed to the test inside its loop.

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CImgStabApp.h"
#include "CMainFrame.h"
#include "CWinApp.h"
#include "DialogTestHooks.h"
#include "KitControlsTestSupport.h"
#include "KitTestLoop.h"
#include "WindowWidget.h"

namespace mainwnd {

/// The application after its start without a job, its main frame shown; message boxes are
/// answered with OK and kept. A program path makes the language modules beside it the ones
/// the start finds.
struct MainWindow {
  explicit MainWindow(const std::string& programPath = std::string()) {
    vtui::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return IDOK;
    });
    app = std::make_unique<CImgStabApp>();
    if (!programPath.empty()) app->SetProgramPath(programPath);
    const char* argv[] = {"vantaglide"};
    started =
        app->InitInstance(1, argv, nullptr) == CImgStabApp::Outcome::kNoJob && app->InitMainWindow() == 1;
    frame = app->GetMainFrame();
    kittest::DeliverPosted();
  }
  ~MainWindow() {
    // The main window's end would post WM_QUIT, which ends every later loop of the test
    // program: the frame goes as an ordinary window.
    if (CWinApp* winApp = AfxGetApp()) winApp->m_pMainWnd = nullptr;
    if (frame != nullptr && frame->GetSafeHwnd() != nullptr) frame->DestroyWindow();
    app.reset();
    vtui::SetMessageBoxHook(nullptr);
  }
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  kittest::ScopedStore store;  // first made, last gone
  std::unique_ptr<CImgStabApp> app;
  CMainFrame* frame = nullptr;
  bool started = false;
  std::vector<std::string> boxes;
};

/// The widget a control's input reaches: a standard control's toolkit widget, or the
/// window's own.
inline QWidget* InputWidget(CWnd& control) {
  QWidget* outer = control.Widget();
  return outer->focusProxy() != nullptr ? outer->focusProxy() : outer;
}

/// A key pressed and released on the control, as the window layer's loop hands a user's key
/// to the window that has the focus (the key table and the dialog manager see it first).
inline void Press(CWnd& control, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  const QString& text = QString()) {
  kittest::Key(InputWidget(control), key, text, modifiers);
  kittest::DeliverPosted();
}

/// A left click at a point of the control's input widget.
inline void ClickAt(CWnd& control, const QPointF& at) {
  QWidget* widget = InputWidget(control);
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
  kittest::DeliverPosted();
}

/// A left click in the middle of a push button.
inline void ClickMiddle(CWnd& button) {
  const QWidget* widget = InputWidget(button);
  ClickAt(button, QPointF(widget->width() / 2.0, widget->height() / 2.0));
}

/// A left click on the box of a check box or radio button (at its left, halfway down).
inline void ClickBox(CWnd& button) {
  const QWidget* widget = InputWidget(button);
  ClickAt(button, QPointF(widget->height() / 2.0, widget->height() / 2.0));
}

/// The shown window of class T; null when none.
template <class T>
T* ShownWindow() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* widget : widgets)
      if (auto* window = dynamic_cast<vtui::WindowWidget*>(widget))
        if (auto* found = dynamic_cast<T*>(window->Owner()))
          if (found->m_hWnd != nullptr && found->IsWindowVisible()) return found;
  }
  return nullptr;
}

/// Hands the shown window of class T to use once the modal loop that the caller starts next
/// shows it. A window not found fails the test, and the loop is ended rather than left waiting
/// for a person, as it is when use leaves the window open. Nothing is left queued after it.
template <class T>
class WhenShown {
public:
  explicit WhenShown(std::function<void(T&)> use) : m_use(std::move(use)) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Run(); });
    m_timer.start(0);
  }
  /// Whether the window was there.
  bool Found() const { return m_found; }

private:
  void Run() {
    T* window = ShownWindow<T>();
    if (window == nullptr) {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      return;
    }
    m_found = true;
    m_use(*window);
    if (window->m_hWnd != nullptr && window->ContinueModal()) window->EndDialog(IDCANCEL);
  }

  std::function<void(T&)> m_use;
  QTimer m_timer;
  bool m_found = false;
};

}  // namespace mainwnd
