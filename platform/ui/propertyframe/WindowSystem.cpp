#include "WindowSystem.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <QApplication>

namespace vtui {

namespace {

bool IsSocket(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

/// Whether the X server of display takes this program's connection (it may refuse one without
/// the user's authorisation). The toolkit's X library asks it; when the library cannot be
/// loaded, the toolkit finds out for itself.
bool XServerAccepts(const std::string& display) {
  void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!xcb) return true;
  using Connect = void* (*)(const char* name, int* screen);
  using HasError = int (*)(void* connection);
  using Disconnect = void (*)(void* connection);
  auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
  auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
  bool accepted = true;
  if (connect && hasError && disconnect) {
    // The library tells standard error why it was refused; the caller's one line says it.
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    void* connection = connect(display.c_str(), nullptr);
    accepted = connection && hasError(connection) == 0;
    if (connection) disconnect(connection);
    if (saved >= 0 && null >= 0) dup2(saved, STDERR_FILENO);
    if (null >= 0) close(null);
    if (saved >= 0) close(saved);
  }
  dlclose(xcb);
  return accepted;
}

/// Whether a display is there to connect to: the toolkit ends the process when it is not.
bool DisplayReachable(std::string* why) {
  const char* platform = getenv("QT_QPA_PLATFORM");
  const bool x11 = !platform || !*platform || std::string(platform) == "xcb";
  if (!x11) return true;  // a platform the user chose
  const char* display = getenv("DISPLAY");
  if (display && *display) {
    // A local display ":N" has its server's socket.
    if (display[0] == ':') {
      const std::string number = std::string(display + 1).substr(0, std::string(display + 1).find('.'));
      if (!IsSocket("/tmp/.X11-unix/X" + number)) {
        *why = std::string("the X display ") + display + " is not running";
        return false;
      }
    }
    if (!XServerAccepts(display)) {
      *why = std::string("the X display ") + display + " refused the connection (not running, or this user may not use it)";
      return false;
    }
    return true;
  }
  const char* wayland = getenv("WAYLAND_DISPLAY");
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (wayland && *wayland && runtime && *runtime) {
    const std::string socket = wayland[0] == '/' ? wayland : std::string(runtime) + "/" + wayland;
    // Windows place themselves through X11, which a Wayland session offers as XWayland
    // under DISPLAY: without it there is nothing the program can open.
    if (IsSocket(socket)) {
      *why = "the Wayland session offers no X server (XWayland: DISPLAY is not set)";
      return false;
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
