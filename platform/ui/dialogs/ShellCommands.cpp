#include "ShellCommands.h"

#include <errno.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "CommandLine.h"
#include "DialogHooks.h"
#include "MessageQueue.h"

extern char** environ;

namespace {

constexpr int kShellSuccess = 42;

/// Starts argv[0] (looked up in PATH) with argv; errno's value on failure, 0 on success. The
/// child is waited for on a thread of its own, so it never stays a zombie and nothing here
/// waits for a handler that may run as long as the user keeps its window; ended, when given,
/// gets its wait status there.
int Spawn(const std::vector<std::string>& words, const std::string& directory,
          const std::function<void(int status)>& ended = nullptr) {
  if (words.empty() || words[0].empty()) return ENOENT;
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
#else
  (void)directory;
#endif
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return error;
  std::thread([pid, ended] {
    int status = 0;
    pid_t waited = 0;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (ended && waited == pid) ended(status);
  }).detach();
  return 0;
}

/// An address the desktop opens: a scheme of letters, digits, '+', '-' or '.' before ':'
/// (longer than one letter, so "C:" stays a drive).
bool IsAddress(const std::string& target) {
  const size_t colon = target.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = target[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return false;
  }
  return true;
}

/// Why ShellExecute's result failed, when nothing more is known (a hook's answer).
std::string ResultReason(int code) {
  switch (code) {
    case SE_ERR_FNF: return "the file was not found";
    case SE_ERR_PNF: return "the folder was not found";
    case SE_ERR_ACCESSDENIED: return "access was denied";
    case SE_ERR_OOM: return "there was not enough memory";
    case SE_ERR_NOASSOC: return "no program is set up to open it";
    default: return "error " + std::to_string(code);
  }
}

/// What the desktop's handler's wait status says of its failure; empty for success, and for an
/// end by a signal (the program's own stop reaches it too).
std::string HandlerEndReason(int status) {
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 0) return {};
  // xdg-open's own exit codes.
  static const char* const kMeanings[] = {"", "an error in its command line", "the file did not exist",
                                          "a required tool could not be found", "the action failed"};
  const int code = WEXITSTATUS(status);
  std::string reason = "xdg-open ended with status " + std::to_string(code);
  if (code < static_cast<int>(std::size(kMeanings))) reason += std::string(" (") + kMeanings[code] + ")";
  return reason;
}

}  // namespace

namespace vtui {

int OpenWithDesktop(const std::string& target, const std::string& directory, std::string* reason,
                    const std::function<void(const std::string& reason)>& failedLater) {
  const auto failed = [&](int code, const std::string& why) {
    if (reason) *reason = why;
    return code;
  };
  if (target.empty()) return failed(SE_ERR_FNF, ResultReason(SE_ERR_FNF));
  if (auto hook = ShellOpenHook()) {
    const int code = hook(target);
    return code > 32 ? code : failed(code, ResultReason(code));
  }
  if (!IsAddress(target)) {
    struct stat info {};
    const std::string path = directory.empty() || target[0] == '/' ? target : directory + "/" + target;
    if (stat(path.c_str(), &info) != 0) {
      const int code = errno == ENOTDIR ? SE_ERR_PNF : SE_ERR_FNF;
      return failed(code, ResultReason(code));
    }
  }
  std::function<void(int)> ended;
  if (failedLater) {
    ended = [failedLater](int status) {
      const std::string why = HandlerEndReason(status);
      if (!why.empty()) failedLater(why);
    };
  }
  // The desktop's handler takes the address as one argument, whatever characters it holds.
  const int error = Spawn({"xdg-open", target}, directory, ended);
  if (error == 0) return kShellSuccess;
  return failed(error == ENOMEM ? SE_ERR_OOM : SE_ERR_NOASSOC,
                "xdg-open could not be started (" + std::generic_category().message(error) + ")");
}

bool OpenWithDesktopOrSay(const std::string& target, const std::function<void(const std::string& reason)>& say) {
  std::string reason;
  const int result = OpenWithDesktop(target, "", &reason, [say](const std::string& later) {
    PostToWindowThread([say, later] { say(later); });
  });
  if (result > 32) return true;
  say(reason);
  return false;
}

}  // namespace vtui

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int) {
  const auto result = [](int code) { return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(code)); };
  if (!file || !*file) return result(SE_ERR_FNF);
  const std::string verb = operation ? operation : "open";
  if (!verb.empty() && verb != "open") return result(SE_ERR_NOASSOC);
  const std::string target = file;
  const std::string folder = directory ? directory : "";
  if (parameters && *parameters) {
    // A program with its parameters, split as its own command line would be.
    std::vector<std::string> words = vtui::SplitCommandLine(std::string("x ") + parameters);
    words[0] = target;
    const int error = Spawn(words, folder);
    if (error == 0) return result(kShellSuccess);
    return result(error == ENOENT ? SE_ERR_FNF : error == EACCES ? SE_ERR_ACCESSDENIED : SE_ERR_NOASSOC);
  }
  return result(vtui::OpenWithDesktop(target, folder, nullptr, nullptr));
}

UINT WinExec(LPCSTR commandLine, UINT) {
  const std::vector<std::string> words = vtui::SplitCommandLine(commandLine ? commandLine : "");
  if (words.empty() || words[0].empty()) return 0;
  const int error = Spawn(words, "");
  if (error == 0) return 33;
  if (error == ENOENT) return SE_ERR_FNF;
  if (error == ENOTDIR) return SE_ERR_PNF;
  if (error == EACCES || error == ENOEXEC) return ERROR_BAD_FORMAT;
  return 0;
}
