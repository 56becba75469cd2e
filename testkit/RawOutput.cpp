#include "RawOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

#include "ToolOptions.h"

namespace rawvideo {

namespace {

// Temporary files an interrupting signal removes. The handler may only read plain memory and
// call async-signal-safe functions, so the paths sit in fixed buffers; an entry's path is
// written before the entry is marked in use.
constexpr int kMaxTemporaries = 16;
constexpr size_t kMaxTemporaryPath = PATH_MAX;
char g_temporaries[kMaxTemporaries][kMaxTemporaryPath];
volatile sig_atomic_t g_inUse[kMaxTemporaries];
std::mutex g_registryLock;
// Symbolic links followed before a path counts as a loop, as the kernel does.
constexpr int kMaxLinks = 40;

extern "C" void RemoveTemporariesAndStop(int sig) {
  for (int i = 0; i < kMaxTemporaries; ++i)
    if (g_inUse[i]) unlink(g_temporaries[i]);
  // Ended by the same signal, so the caller sees how the run ended.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void InstallHandlersOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
      struct sigaction old {};
      if (sigaction(sig, nullptr, &old) != 0) continue;
      // A signal the caller ignores (nohup, a shell's background job) stays ignored.
      if (old.sa_handler == SIG_IGN) continue;
      struct sigaction sa {};
      sa.sa_handler = RemoveTemporariesAndStop;
      sigemptyset(&sa.sa_mask);
      sigaction(sig, &sa, nullptr);
    }
  });
}

/// Enters path among the files removed on a signal; the entry's index, or -1 when the path
/// is too long to be a file name at all.
int Register(const std::string& path) {
  InstallHandlersOnce();
  if (path.size() + 1 > kMaxTemporaryPath) return -1;
  std::lock_guard<std::mutex> lock(g_registryLock);
  for (int i = 0; i < kMaxTemporaries; ++i) {
    if (g_inUse[i]) continue;
    std::memcpy(g_temporaries[i], path.c_str(), path.size() + 1);
    g_inUse[i] = 1;
    return i;
  }
  throw UsageError("more than " + std::to_string(kMaxTemporaries) + " outputs at once");
}

void Unregister(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_registryLock);
  for (int i = 0; i < kMaxTemporaries; ++i)
    if (g_inUse[i] && path == g_temporaries[i]) g_inUse[i] = 0;
}

std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

std::string Reason() {
  return std::strerror(errno);
}

bool InGroup(gid_t group) {
  if (group == getegid()) return true;
  const int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  const int got = getgroups(n, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<size_t>(i)] == group) return true;
  return false;
}

}  // namespace

bool PermissionsAllowWriting(mode_t mode, uid_t owner, gid_t group) {
  if (owner == geteuid()) return (mode & S_IWUSR) != 0;
  if (InGroup(group)) return (mode & S_IWGRP) != 0;
  return (mode & S_IWOTH) != 0;
}

std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st {};
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = readlink(current.c_str(), buffer.data(), buffer.size() - 1);
    if (n < 0) return current;  // vanished meanwhile: the open that follows reports it
    const std::string link(buffer.data(), static_cast<size_t>(n));
    if (!link.empty() && link[0] == '/') {
      current = link;
    } else {
      // Relative to the directory that holds the link.
      const size_t slash = current.rfind('/');
      current = slash == std::string::npos ? link : current.substr(0, slash + 1) + link;
    }
  }
  throw UsageError("cannot write " + Quoted(path) + ": too many levels of symbolic links");
}

RawOutput::RawOutput(const std::string& path) : m_path(path) {
  if (path == "-") {
    m_kind = Kind::Stdout;
    m_file = stdout;
    return;
  }
  if (path.empty()) throw UsageError("an output path must not be empty");
  m_target = FollowLinks(path);
  struct stat st {};
  if (stat(m_target.c_str(), &st) != 0) {
    if (errno != ENOENT) throw UsageError("cannot write " + Quoted(path) + ": " + Reason());
    m_kind = Kind::Replace;
    OpenTemporary(m_target, false, 0, 0, 0);
    return;
  }
  if (S_ISDIR(st.st_mode)) throw UsageError("cannot write " + Quoted(path) + ": it is a directory");
  if (!S_ISREG(st.st_mode)) {
    // A device, a FIFO or a terminal: written where it is, never replaced by a file.
    m_kind = Kind::Direct;
    const int fd = open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw UsageError("cannot open " + Quoted(path) + " for writing: " + Reason());
    m_file = fdopen(fd, "wb");
    if (m_file == nullptr) {
      const std::string why = Reason();
      close(fd);
      throw UsageError("cannot open " + Quoted(path) + " for writing: " + why);
    }
    return;
  }
  if (!PermissionsAllowWriting(st.st_mode, st.st_uid, st.st_gid))
    throw UsageError("will not replace " + Quoted(path) +
                     ": its permissions do not allow writing it; make it writable or choose another name");
  m_kind = Kind::Replace;
  OpenTemporary(m_target, true, st.st_mode, st.st_uid, st.st_gid);
}

void RawOutput::OpenTemporary(const std::string& target, bool exists, mode_t mode, uid_t owner, gid_t group) {
  const std::string base = target + ".partial." + std::to_string(static_cast<long>(getpid()));
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    m_temp = attempt == 0 ? base : base + "." + std::to_string(attempt);
    Register(m_temp);
    fd = open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      const int err = errno;
      Unregister(m_temp);
      errno = err;
      if (err != EEXIST) break;
    }
  }
  if (fd < 0) {
    const std::string why = Reason();
    m_temp.clear();
    throw UsageError("cannot create " + Quoted(m_path) + ": " + why);
  }
  const auto fail = [&](const std::string& text) {
    close(fd);
    unlink(m_temp.c_str());
    Unregister(m_temp);
    m_temp.clear();
    throw UsageError(text);
  };
  if (exists) {
    // The replacement keeps what the user set on the file.
    if (fchmod(fd, mode & 07777) != 0)
      fail("cannot give " + Quoted(m_path) + " its permissions back: " + Reason());
    if ((owner != geteuid() || group != getegid()) && fchown(fd, owner, group) != 0) {
      if (owner != geteuid())
        fail("will not replace " + Quoted(m_path) +
             ": it belongs to another user and the new file could not keep that owner; remove it or choose "
             "another name");
      // Only the group could not be kept; the file stays the caller's own.
    }
  }
  m_file = fdopen(fd, "wb");
  if (m_file == nullptr) fail("cannot create " + Quoted(m_path) + ": " + Reason());
}

RawOutput::~RawOutput() {
  if (m_kind == Kind::Stdout || m_done) return;
  if (m_file != nullptr) std::fclose(m_file);
  if (!m_temp.empty()) {
    unlink(m_temp.c_str());
    Unregister(m_temp);
  }
}

void RawOutput::Write(const void* data, size_t bytes) {
  if (m_done) throw UsageError("writing " + Name() + " after it was finished");
  if (std::fwrite(data, 1, bytes, m_file) != bytes)
    throw UsageError("writing " + Name() + " failed: " + Reason());
}

void RawOutput::Commit() {
  if (m_done) return;
  if (m_kind == Kind::Stdout) {
    if (std::fflush(m_file) != 0) throw UsageError("writing " + Name() + " failed: " + Reason());
    return;
  }
  const int closed = std::fclose(m_file);
  m_file = nullptr;
  m_done = true;  // the handle is gone either way
  const std::string why = Reason();
  if (m_kind == Kind::Direct) {
    if (closed != 0) throw UsageError("writing " + Name() + " failed: " + why);
    return;
  }
  const auto removeTemporary = [this] {
    unlink(m_temp.c_str());
    Unregister(m_temp);
  };
  if (closed != 0) {
    removeTemporary();
    throw UsageError("writing " + Name() + " failed: " + why);
  }
  if (std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
    const std::string renameWhy = Reason();
    removeTemporary();
    throw UsageError("cannot write " + Name() + ": " + renameWhy);
  }
  Unregister(m_temp);
}

std::string RawOutput::Name() const {
  return m_kind == Kind::Stdout ? std::string("standard output") : Quoted(m_path);
}

}  // namespace rawvideo
