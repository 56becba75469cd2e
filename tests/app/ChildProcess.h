#pragma once
// The program vantaglide run as a child process with its standard output and error in
// pipes, for the tests that run the program itself; the error pipe's reader may go away early.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace apptest {

/// The program running with its standard output and error in pipes.
class Child {
 public:
  /// How the child's standard error is set up.
  enum class ErrorOutput { kPipe, kClosed };

  explicit Child(const std::vector<std::string>& args, ErrorOutput error) : Child(args, {}, error) {}
  /// environment: "NAME=value" entries that replace or add to the test's own (which is passed
  /// on without its display variables).
  explicit Child(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
                 ErrorOutput error = ErrorOutput::kPipe) {
    int out[2], err[2];
    // Closed on exec, so that another child started meanwhile holds no end of these pipes.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (error == ErrorOutput::kPipe)
      posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    else
      posix_spawn_file_actions_addclose(&actions, 2);
    std::vector<char*> argv{const_cast<char*>(VANTAGLIDE_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      // A start without a job opens the window where a display is found: the children run
      // without one unless a test names it.
      bool replaced = entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
                      entry.rfind("QT_QPA_PLATFORM=", 0) == 0;
      for (const std::string& v : environment)
        if (entry.compare(0, v.find('=') + 1, v, 0, v.find('=') + 1) == 0) replaced = true;
      if (!replaced) variables.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    if (posix_spawn(&m_pid, VANTAGLIDE_PATH, &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    m_out = out[0];
    m_err = err[0];
    if (error == ErrorOutput::kClosed) CloseError();
  }
  ~Child() {
    if (m_pid > 0) Wait();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  /// Reads until the error output holds text, or the time is up; true when it does.
  bool WaitForError(const std::string& text, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_err >= 0 && m_stderr.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) Pump(50);
    return m_stderr.find(text) != std::string::npos;
  }
  /// The reader of the error output goes away: the child's next write there finds no reader.
  void CloseError() {
    if (m_err >= 0) close(m_err);
    m_err = -1;
  }
  void Signal(int number) {
    if (m_pid > 0) kill(m_pid, number);
  }
  pid_t Pid() const { return m_pid; }
  /// The exit status, or 128 + the signal that ended it.
  int Wait() {
    while (m_out >= 0 || m_err >= 0) Pump(1000);
    int status = 0;
    if (m_pid > 0) waitpid(m_pid, &status, 0);
    m_pid = -1;
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return m_status;
  }
  const std::string& Out() const { return m_stdout; }
  const std::string& Err() const { return m_stderr; }

 private:
  void Pump(int timeoutMs) {
    pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) return;
    int* ends[2] = {&m_out, &m_err};
    std::string* texts[2] = {&m_stdout, &m_stderr};
    for (int i = 0; i < 2; ++i) {
      if (*ends[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = read(*ends[i], buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(*ends[i]);
        *ends[i] = -1;
      }
    }
  }

  pid_t m_pid = -1;
  int m_out = -1, m_err = -1, m_status = -1;
  std::string m_stdout, m_stderr;
};

}  // namespace apptest
