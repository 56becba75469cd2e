#pragma once
// The window thread's queue: posted messages, calls from other threads, and the key events
// that PreTranslateMessage sees before their window does.

#include <functional>

#include "WindowMessages.h"

namespace vtui {

/// Queues the message for the window's thread; it arrives after those posted before it, once,
/// and is dropped when the window is gone by then.
void PostWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// Posts message to window whenever fd has bytes to read, which are read and dropped: how a
/// signal handler, which may only write to a pipe, reaches a window. On the window thread.
void PostWhenReadable(int fd, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// Closes window as its close box does whenever fd has bytes to read (read and dropped), also
/// while a modal dialog disables it: every modal loop ends first as if cancelled, and WM_CLOSE
/// comes once none runs. How a stop signal closes the main window. On the window thread.
void CloseWhenReadable(int fd, HWND window);
/// Ends every modal loop of the window thread as if cancelled, the innermost first: the
/// toolkit's popup menus and dialogs (boxes, file dialogs) without a choice, the layer's
/// dialogs and sheets as their close box closes them (IDCANCEL should one refuse).
void EndModalLoops();
/// True while a modal loop runs, or a toolkit dialog's or popup's loop still unwinds.
bool ModalLoopRuns();
/// Queues WM_QUIT: the loop ends with code when it comes to it.
void PostQuit(int code);
/// Runs call on the window thread and waits for it (now, when called there).
void RunOnWindowThread(const std::function<void()>& call);
/// Queues call for the window thread without waiting for it (run now, where there is no
/// toolkit to run a loop): a thread that must not wait for a box still has it shown.
void PostToWindowThread(const std::function<void()>& call);
/// True on the thread that runs the windows.
bool OnWindowThread();
/// Routes key events through PreTranslateMessage; installed with the first window.
void InstallKeyFilter();
/// The message's trip through PreTranslateMessage: the application's when there is one,
/// else the window's and its parents'. True when it was used up.
bool PreTranslate(MSG* message);

/// Counts messages and input as they arrive: a modal loop's idle starts again when it moves.
unsigned long ActivitySerial();
void NoteActivitySerial();
/// While a modal loop runs, the application's own idle processing waits; EndModalLoops finds
/// the window whose loop it is.
class ModalLoopScope {
public:
  explicit ModalLoopScope(HWND window);
  ~ModalLoopScope();
  ModalLoopScope(const ModalLoopScope&) = delete;
  ModalLoopScope& operator=(const ModalLoopScope&) = delete;
  /// True while any modal loop runs.
  static bool Active();
};

}  // namespace vtui
