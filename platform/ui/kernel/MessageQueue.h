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
/// Queues WM_QUIT: the loop ends with code when it comes to it.
void PostQuit(int code);
/// Runs call on the window thread and waits for it (now, when called there).
void RunOnWindowThread(const std::function<void()>& call);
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
/// While a modal loop runs, the application's own idle processing waits.
class ModalLoopScope {
public:
  ModalLoopScope();
  ~ModalLoopScope();
  ModalLoopScope(const ModalLoopScope&) = delete;
  ModalLoopScope& operator=(const ModalLoopScope&) = delete;
  /// True while any modal loop runs.
  static bool Active();
};

}  // namespace vtui
