#include "WindowSystem.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include <QApplication>

namespace vtui {

namespace {

bool IsSocket(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

/// Whether a server listens on the abstract socket of that name, where X servers on Linux
/// listen beside their socket file and where the X library connects first. The file may be
/// gone while the server runs (another server that exited on the same display number removed
/// it, or /tmp is not shared). The kernel's list of sockets tells without connecting: a server
/// whose last client goes resets, and drops the clients that came meanwhile.
bool AbstractSocketListens(const std::string& name) {
  constexpr unsigned long kListening = 0x10000;  // __SO_ACCEPTCON
  std::ifstream sockets("/proc/net/unix");
  std::string line;
  std::getline(sockets, line);  // the column names
  while (std::getline(sockets, line)) {
    // Num RefCount Protocol Flags Type St Inode Path
    std::istringstream fields(line);
    std::string num, references, protocol, flags, type, state, inode, path;
    if (!(fields >> num >> references >> protocol >> flags >> type >> state >> inode >> path)) continue;
    if (path == "@" + name && (std::strtoul(flags.c_str(), nullptr, 16) & kListening) != 0) return true;
  }
  return false;
}

/// Standard error set aside while the X library may be refused: it writes the server's reason
/// straight there, and the caller's one line says it. What comes meanwhile is kept apart, then
/// passed on or dropped.
class StandardErrorAside {
public:
  StandardErrorAside() : m_file(std::tmpfile()) {
    std::fflush(stderr);
    if (m_file) m_saved = dup(STDERR_FILENO);
    if (m_saved >= 0 && dup2(fileno(m_file), STDERR_FILENO) < 0) {
      close(m_saved);
      m_saved = -1;
    }
  }
  ~StandardErrorAside() { Restore(false); }
  StandardErrorAside(const StandardErrorAside&) = delete;
  StandardErrorAside& operator=(const StandardErrorAside&) = delete;

  /// Standard error back, with what was written meanwhile when pass.
  void Restore(bool pass) {
    if (m_saved >= 0) {
      std::fflush(stderr);
      dup2(m_saved, STDERR_FILENO);
      close(m_saved);
      m_saved = -1;
      if (pass && std::fseek(m_file, 0, SEEK_SET) == 0) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0) std::fwrite(buffer, 1, n, stderr);
        std::fflush(stderr);
      }
    }
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
  }

private:
  FILE* m_file;
  int m_saved = -1;
};

/// A connection of the X library's to a display: whether the X server takes this program's
/// connection (it may refuse one without the user's authorisation). It is kept open until the
/// toolkit has made its own, because a server whose last client goes resets and drops the
/// connections that come meanwhile: on a server of the program's own (xvfb-run) this probe
/// would be that last client, and the toolkit's connection would be refused. When the X
/// library cannot be loaded, the toolkit finds out for itself.
class XServerProbe {
public:
  explicit XServerProbe(const std::string& display) {
    m_library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!m_library) return;
    using Connect = void* (*)(const char* name, int* screen);
    using HasError = int (*)(void* connection);
    auto connect = reinterpret_cast<Connect>(dlsym(m_library, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(m_library, "xcb_connection_has_error"));
    m_disconnect = reinterpret_cast<Disconnect>(dlsym(m_library, "xcb_disconnect"));
    if (!connect || !hasError || !m_disconnect) return;
    StandardErrorAside aside;
    m_connection = connect(display.c_str(), nullptr);
    m_accepted = m_connection && hasError(m_connection) == 0;
  }
  ~XServerProbe() {
    if (m_connection) m_disconnect(m_connection);
    if (m_library) dlclose(m_library);
  }
  XServerProbe(const XServerProbe&) = delete;
  XServerProbe& operator=(const XServerProbe&) = delete;

  bool Accepted() const { return m_accepted; }

private:
  using Disconnect = void (*)(void* connection);
  void* m_library = nullptr;
  void* m_connection = nullptr;
  Disconnect m_disconnect = nullptr;
  bool m_accepted = true;
};

/// Whether the toolkit runs on X11: no platform chosen, or xcb.
bool X11Chosen() {
  const char* platform = getenv("QT_QPA_PLATFORM");
  return !platform || !*platform || std::string(platform) == "xcb";
}

std::string Refused(const char* display) {
  return std::string("the X display ") + display + " refused the connection (not running, or this user may not use it)";
}

/// Whether a display is there to connect to: the toolkit ends the process when it is not. An X
/// server's probe is handed to the caller, to be kept until the toolkit has connected.
bool DisplayReachable(std::string* why, std::unique_ptr<XServerProbe>* probe) {
  if (!X11Chosen()) return true;  // a platform the user chose
  const char* display = getenv("DISPLAY");
  if (display && *display) {
    // A local display ":N" has its server's socket: the file, or the abstract one of its name.
    if (display[0] == ':') {
      const std::string number = std::string(display + 1).substr(0, std::string(display + 1).find('.'));
      const std::string path = "/tmp/.X11-unix/X" + number;
      if (!IsSocket(path) && !AbstractSocketListens(path)) {
        *why = std::string("the X display ") + display + " is not running";
        return false;
      }
    }
    *probe = std::make_unique<XServerProbe>(display);
    if (!(*probe)->Accepted()) {
      *why = Refused(display);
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

StandardErrorAside* g_aside = nullptr;
QtMessageHandler g_messages = nullptr;

/// The toolkit ends the process after a fatal message: it reaches standard error itself.
void PassOnMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg && g_aside) g_aside->Restore(true);
  g_messages(type, context, text);
}

/// Starts the application on X11; false when the server refused the toolkit's connection
/// although it took the probe's (it went away or was replaced in between). The toolkit would
/// abort the process then, so it is given the offscreen platform to fall back on, and that
/// application is deleted again. Standard error is set aside meanwhile: a start that fails says
/// its one line alone, one that succeeds passes on what was written.
bool StartOnX11(int& argc, char** argv) {
  const char* chosen = getenv("QT_QPA_PLATFORM");
  const std::string platform = chosen ? chosen : "";
  setenv("QT_QPA_PLATFORM", "xcb;offscreen", 1);
  StandardErrorAside aside;
  g_aside = &aside;
  g_messages = qInstallMessageHandler(PassOnMessage);
  auto* application = new QApplication(argc, argv);
  qInstallMessageHandler(g_messages);
  g_aside = nullptr;
  if (chosen) {
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  } else {
    unsetenv("QT_QPA_PLATFORM");
  }
  const bool started = QGuiApplication::platformName() == QLatin1String("xcb");
  aside.Restore(started);
  if (!started) delete application;
  return started;
}

}  // namespace

bool StartWindowSystem(int& argc, char** argv, std::string* why) {
  std::string reason;
  if (QApplication::instance()) return true;
  std::unique_ptr<XServerProbe> probe;
  if (!DisplayReachable(&reason, &probe)) {
    if (why) *why = reason;
    return false;
  }
  // The application lives as long as the program.
  if (!X11Chosen()) {
    new QApplication(argc, argv);
  } else if (!StartOnX11(argc, argv)) {
    if (why) *why = Refused(getenv("DISPLAY"));
    return false;
  }
  return true;
}

}  // namespace vtui
