#pragma once
// A program of the tests run as a child process: its own environment additions, its standard
// output and error collected, and a kill after a generous time, so a child that hangs fails
// its test instead of holding up the whole run.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace platformtest {

class ChildProcess {
 public:
  /// What an ended child left: its exit status (-1 when a signal ended it) and its output.
  struct Result {
    int status = -1;
    bool timedOut = false;
    std::string out;
    std::string err;
  };

  using Environment = std::vector<std::pair<std::string, std::string>>;

  ChildProcess() = default;
  ~ChildProcess() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    CloseFds();
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /// Starts args[0] with args; false when the pipes or the fork fail.
  bool Start(const std::vector<std::string>& args, const Environment& env = {}) {
    int out[2], err[2];
    if (args.empty() || pipe2(out, O_CLOEXEC) != 0) return false;
    if (pipe2(err, O_CLOEXEC) != 0) {
      close(out[0]);
      close(out[1]);
      return false;
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    m_out = out[0];
    m_err = err[0];
    if (m_pid < 0) {
      CloseFds();
      return false;
    }
    return true;
  }

  /// Collects the output until the child ends; kills it after timeoutSeconds.
  Result Wait(int timeoutSeconds = 120) {
    Result r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (m_out >= 0 || m_err >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        r.timedOut = true;
        break;
      }
      pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
      if (poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
      Drain(fds[0], &m_out, &r.out);
      Drain(fds[1], &m_err, &r.err);
    }
    if (r.timedOut) kill(m_pid, SIGKILL);
    int status = 0;
    if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    m_pid = -1;
    CloseFds();
    return r;
  }

  /// Starts and waits for one child.
  static Result Run(const std::vector<std::string>& args, const Environment& env = {}, int timeoutSeconds = 120) {
    ChildProcess child;
    if (!child.Start(args, env)) return {};
    return child.Wait(timeoutSeconds);
  }

 private:
  static void Drain(const pollfd& p, int* fd, std::string* text) {
    if (*fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) return;
    char buffer[4096];
    const ssize_t n = read(*fd, buffer, sizeof buffer);
    if (n > 0) {
      text->append(buffer, size_t(n));
    } else {
      close(*fd);
      *fd = -1;
    }
  }
  void CloseFds() {
    for (int* fd : {&m_out, &m_err})
      if (*fd >= 0) {
        close(*fd);
        *fd = -1;
      }
  }

  pid_t m_pid = -1;
  int m_out = -1;
  int m_err = -1;
};

}  // namespace platformtest
