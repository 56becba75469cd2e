/*
 * Shows the layer's message boxes as modal Qt boxes and hooks them into the message sink at load.
 * LayerMessageBox tries an installed hook first, then needs a display, and runs ShowBox on the
 * window thread only when the program has a window; otherwise it answers 0. ShowBox maps the MB_
 * type to a row of buttons and their result ids. AfxMessageBox adds the application's caption and
 * its main window as owner.
 */
#include "MessageBoxes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "CWinApp.h"
#include "CWnd.h"
#include "DialogHooks.h"
#include "MessageQueue.h"
#include "ModuleResources.h"
#include "WindowWidget.h"

namespace vtui {

bool HasDisplay() {
  // A display needs a widget application on a platform plugin that draws to a screen.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  const QString platform = QGuiApplication::platformName();
  return platform != "offscreen" && platform != "minimal";
}

namespace {

bool ProgramHasWindow(HWND owner) {
  if (CWnd::FromHandle(owner) || AfxGetMainWnd()) return true;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible()) return true;
  return false;
}

QMessageBox::Icon IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

int ShowBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  CWnd* window = CWnd::FromHandle(owner);
  QWidget* parent = window && window->Widget() ? window->Widget()->window() : nullptr;
  QMessageBox box(IconOf(type), QString::fromStdString(caption.empty() ? vt::ProgramName() : caption),
                  QString::fromStdString(text), QMessageBox::NoButton, parent);
  struct Choice {
    QMessageBox::StandardButton button;
    int result;
  };
  // The rows are indexed by the MB_ type: OK, OK/Cancel, Abort/Retry/Ignore, Yes/No/Cancel, Yes/No
  // and Retry/Cancel. Their results are the ID values, IDOK 1 through IDNO 7.
  static const std::vector<Choice> kChoices[] = {
      {{QMessageBox::Ok, 1}},
      {{QMessageBox::Ok, 1}, {QMessageBox::Cancel, 2}},
      {{QMessageBox::Abort, 3}, {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}},
      {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}, {QMessageBox::Cancel, 2}},
      {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}},
      {{QMessageBox::Retry, 4}, {QMessageBox::Cancel, 2}},
  };
  const UINT kind = (type & MB_TYPEMASK) < 6 ? (type & MB_TYPEMASK) : 0;
  const std::vector<Choice>& choices = kChoices[kind];
  for (const Choice& c : choices) box.addButton(c.button);
  // The default-button field counts from 0, so MB_DEFBUTTON2 (0x100) gives 1, the second button; a
  // field past the row's end falls back to the first button.
  const size_t defaultIndex = (type & MB_DEFMASK) >> 8;
  box.setDefaultButton(choices[defaultIndex < choices.size() ? defaultIndex : 0].button);
  // The box is modal to the whole program, as a box of the original is to its owner.
  box.setWindowModality(Qt::ApplicationModal);
  const int pressed = box.exec();
  for (const Choice& c : choices)
    if (c.button == pressed) return c.result;
  // Closed without a button: Cancel where there is one, else the only choice.
  for (const Choice& c : choices)
    if (c.result == 2) return 2;
  return vt::DefaultButtonResult(type);
}

int LayerMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  if (auto hook = MessageBoxHook()) return hook(owner, text, caption, type);
  if (!HasDisplay()) return 0;
  int result = 0;
  RunOnWindowThread([&] {
    // With no window yet, no box is shown and the answer stays 0.
    if (ProgramHasWindow(owner)) result = ShowBox(owner, text, caption, type);
  });
  return result;
}

}  // namespace

void InstallMessageBoxes() {
  // The static makes installation happen once, whether it comes from kInstalled at load or from a
  // later call.
  static const bool installed = (vt::SetMessageBoxWindow(&LayerMessageBox), true);
  (void)installed;
}

namespace {
// The layer shows boxes from the moment it is loaded.
const bool kInstalled = (InstallMessageBoxes(), true);
}  // namespace

}  // namespace vtui

int AfxMessageBox(LPCSTR text, UINT type, UINT) {
  CWinApp* app = AfxGetApp();
  // The caption is the application's name, or the program's name when there is no app or its name
  // is empty.
  const std::string caption = app && !app->m_pszAppName.empty() ? app->m_pszAppName : vt::ProgramName();
  CWnd* owner = AfxGetMainWnd();
  return MessageBoxA(owner ? owner->m_hWnd : nullptr, text, caption.c_str(), type);
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId) {
  std::string text;
  vt::LoadModuleString(AfxGetResourceHandle(), promptId, &text);
  return AfxMessageBox(text.c_str(), type, helpId);
}

BOOL MessageBeep(UINT) {
  // Beeps only from the window thread of a widget application; TRUE either way.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) && vtui::OnWindowThread()) QApplication::beep();
  return TRUE;
}
