#include "WindowSystem.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <QApplication>

namespace vtui {

namespace {

bool IsSocket(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

/// Whether a display is there to connect to: the toolkit ends the process when it is not.
bool DisplayReachable(std::string* why) {
  const char* platform = getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  const char* display = getenv("DISPLAY");
  if (display && *display) {
    // A local display ":N" has its server's socket; a remote one is trusted.
    if (display[0] == ':') {
      const std::string number = std::string(display + 1).substr(0, std::string(display + 1).find('.'));
      if (IsSocket("/tmp/.X11-unix/X" + number)) return true;
      *why = std::string("the X display ") + display + " is not running";
      return false;
    }
    return true;
  }
  const char* wayland = getenv("WAYLAND_DISPLAY");
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (wayland && *wayland && runtime && *runtime) {
    const std::string socket = wayland[0] == '/' ? wayland : std::string(runtime) + "/" + wayland;
    if (IsSocket(socket)) {
      // Windows place themselves: the program asks for X11 through XWayland.
      setenv("QT_QPA_PLATFORM", "xcb", 0);
      return true;
    }
  }
  *why = "no display is available (DISPLAY is not set)";
  return false;
}

}  // namespace

bool StartWindowSystem(int& argc, char** argv, std::string* why) {
  std::string reason;
  if (QApplication::instance()) return true;
  if (!DisplayReachable(&reason)) {
    if (why) *why = reason;
    return false;
  }
  // The application lives as long as the program.
  new QApplication(argc, argv);
  return true;
}

}  // namespace vtui
