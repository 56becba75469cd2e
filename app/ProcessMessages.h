#pragma once
// The messages the processing run posts to the window that started it, and the receiver
// that stands in for that window: the main frame with a window system, the terminal's
// progress line without one.

#include <cstdint>
#include <string>

#include "MessageSink.h"
#include "WinTypes.h"

using WPARAM = uintptr_t;
using LPARAM = intptr_t;

/// Progress in hundredths of a percent, 0 to 10000 (10000 once the graph has completed);
/// lparam: the frames the stabilization filter has delivered so far.
constexpr UINT WM_PROCESS_PROGRESS = 1840;
/// 0 the graph was built and ran, 1 building, starting or running failed.
constexpr UINT WM_PROCESS_DONE = 1841;

/// Receives the posted messages, on the processing thread: it must only pass them on.
class CProcessObserver {
 public:
  virtual ~CProcessObserver() = default;
  virtual void PostMessage(UINT message, WPARAM wparam, LPARAM lparam) = 0;
  /// A message of the run for the user (a failure and its cause), before its
  /// WM_PROCESS_DONE. Shown at once here; a window's receiver keeps it for the window's
  /// thread, so that the run never waits for that thread.
  virtual void ShowMessage(const std::string& text, UINT type) {
    MessageBoxA(nullptr, text.c_str(), nullptr, type);
  }
  /// True when the messages are shown in the program's window: what they advise is then done
  /// in its menus and dialogs, not with options of the command line or the settings store,
  /// which the window overwrites with its own at exit.
  virtual bool ShowsInWindow() const { return false; }
};
