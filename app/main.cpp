// vantaglide: stabilizes a video from the command line without a window, or opens its main
// window when the command line gives no job and a display is there.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "CImgStabApp.h"
#include "CTerminalProgress.h"
#include "LocalMediaFile.h"
#include "MessageSink.h"
#include "WindowSystem.h"
#include "filters/TemporaryOutput.h"

namespace {

namespace exit_status {
constexpr int kCompleted = 0;
constexpr int kFailed = 1;
constexpr int kNoJob = 2;
constexpr int kInterrupted = 130;
}  // namespace exit_status

std::atomic<int>* g_stop = nullptr;
// The first stop signal's number, with kFromParent added when the parent sent it. Kept apart
// from the run's stop flag, which the start of a run clears: an interrupt while the graph is
// being built is passed on at the run's first progress message.
std::atomic<int> g_interrupted{0};
constexpr int kFromParent = 0x100;
// While a job runs from the command line: a batch script that got the stop signal as well
// passes it on, and its copy must not end the stop it repeats.
std::atomic<bool> g_parentRepeatsStop{true};
// Whether the one signal from elsewhere that may follow the parent's as the same stop has come.
std::atomic<bool> g_sameStopFromElsewhere{false};
// While the window is open a stop signal closes it through this pipe's read end.
int g_closePipe = -1;

// Ctrl-C, a kill, a closed terminal and Ctrl-\ all ask for the same clean stop.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A parent outside the program's PID namespace is 0, as is every sender from outside.
bool SentByParent(const siginfo_t* info) {
  return info && info->si_code == SI_USER && info->si_pid != 0 && info->si_pid == getppid();
}

extern "C" void OnSignal(int number, siginfo_t* info, void*) {
  int first = 0;
  if (!g_interrupted.compare_exchange_strong(first, number | (SentByParent(info) ? kFromParent : 0))) {
    if (g_parentRepeatsStop.load() && number == (first & ~kFromParent)) {
      // The parent (a batch script) sending the signal of the stop under way repeats it.
      if (SentByParent(info)) return;
      // A signal sent to each process of a batch step in turn (Slurm's linuxproc tracking)
      // may reach the program after the script's copy of it: once, that is the same stop.
      if ((first & kFromParent) && !g_sameStopFromElsewhere.exchange(true)) return;
    }
    // Any other second stop signal ends the program at once, by that signal (its exit
    // status tells so), without the run's half-written output.
    const int saved = errno;
    vt::RemoveRecordedTemporaryOutputs();
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(number, &fallback, nullptr);
    // The first process of a PID namespace (a container's) is spared a signal's default
    // action, even its own: it ends with the status a shell gives for the signal.
    if (getpid() == 1) _exit(128 + number);
    // Blocked until this handler returns, then delivered.
    raise(number);
    errno = saved;
    return;
  }
  if (g_stop) g_stop->store(1);
  if (g_closePipe >= 0) {
    const int saved = errno;
    const char byte = 1;
    if (write(g_closePipe, &byte, 1) < 0) {
      // A full pipe already holds a request to close.
    }
    errno = saved;
  }
}

// A closed standard stream would be taken by the next file the program opens, and the
// progress line or a message would then be written into that file.
void KeepStandardStreamsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) close(null);
  }
}

}  // namespace

int main(int argc, char** argv) {
  KeepStandardStreamsOpen();
  static CImgStabApp app;
  CImgStabAppSettings& settings = app.GetSettings();
  g_stop = &settings.stopRequested;
  // A first stop signal stops the run cleanly (the destination is not left half-written).
  struct sigaction action = {};
  action.sa_sigaction = OnSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (int number : kStopSignals) sigaddset(&action.sa_mask, number);
  for (int number : kStopSignals) sigaction(number, &action, nullptr);
  // A stop also ends an open of the source under way, and the job opens it no more.
  vt::ff::SetOpenStopFlag(&g_interrupted);
  // A reader of the progress (or of the list) that went away is no reason to lose the
  // output: the write fails with EPIPE instead, and the progress line stops.
  signal(SIGPIPE, SIG_IGN);

  HRESULT result = S_OK;
  // The progress line needs the source's length, known once the options were read: the
  // receiver is installed by the first progress message.
  struct LateProgress : CProcessObserver {
    CImgStabApp* app;
    std::unique_ptr<CTerminalProgress> line;
    bool gone = false;
    void PostMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
      if (g_interrupted.load()) app->RequestStop();
      if (gone) return;
      if (!line) {
        const CImgStabAppSettings& s = app->GetSettings();
        const long long frames = CTerminalProgress::FramesOf(s.sourceDuration, s.frameTime);
        line = std::make_unique<CTerminalProgress>(stderr, isatty(STDERR_FILENO) != 0, frames);
      }
      line->PostMessage(message, wparam, lparam);
      // Standard error can no longer be written (its reader went away): no more progress.
      if (std::ferror(stderr)) {
        std::clearerr(stderr);
        gone = true;
      }
    }
  } late;
  late.app = &app;
  settings.notifyWindow = &late;

  const CImgStabApp::Outcome outcome = app.InitInstance(argc, argv, &result);
  // A job run from the command line ends here without the shut-down: the stored settings
  // stay as they were.
  if (outcome == CImgStabApp::Outcome::kJobRan) {
    if (result == S_OK) return exit_status::kCompleted;
    if (result != E_ABORT) return exit_status::kFailed;
    const std::string text = app.LoadAppString(app_strings::kInterrupted);
    MessageBoxA(nullptr, CImgStabApp::FormatWithCode(text, settings.job.destination, result).c_str(), nullptr,
                MB_OK | MB_ICONWARNING);
    return exit_status::kInterrupted;
  }
  if (outcome == CImgStabApp::Outcome::kHelp) return exit_status::kCompleted;
  // A refused command line changed nothing to write back.
  if (outcome == CImgStabApp::Outcome::kBadOptions) return exit_status::kNoJob;
  // A source that could not be used and the compressor list end the start as the window's
  // message loop would: the settings and the favourite compressor are written back.
  if (app.SourceRefused() || app.CompressorListShown()) {
    app.ExitInstance();
    return app.SourceRefused() ? exit_status::kFailed : exit_status::kCompleted;
  }
  // The window: only now does the toolkit start, so a run of a job never needs a display.
  std::string why;
  if (!vtui::StartWindowSystem(argc, argv, &why)) {
    app.ExitInstance();
    const std::string text = CImgStabApp::FormatWithCode(app.LoadAppString(app_strings::kNoDisplay), why, S_OK);
    std::fprintf(stderr, "vantaglide: %s\n", text.c_str());
    return exit_status::kNoJob;
  }
  // The window asks before a run is given up: a stop signal closes it as its close box would
  // (a second one, from any sender, still ends the program at once).
  g_stop = nullptr;
  g_parentRepeatsStop.store(false);
  vt::ff::SetOpenStopFlag(nullptr);
  const bool stoppedEarly = g_interrupted.load();
  int closePipe[2];
  if (pipe2(closePipe, O_CLOEXEC | O_NONBLOCK) == 0) g_closePipe = closePipe[1];
  const int started = app.InitMainWindow();
  if (started != 1) {
    app.ExitInstance();
    if (started == 0) return exit_status::kCompleted;  // the display cannot show the window
    std::fprintf(stderr, "vantaglide: the main window could not be created\n");
    return exit_status::kFailed;
  }
  if (g_closePipe >= 0) app.CloseMainWindowWhenReadable(closePipe[0]);
  // A signal that came before the pipe was there closes the window as soon as it is shown.
  if (stoppedEarly && g_closePipe >= 0) {
    const char byte = 1;
    if (write(g_closePipe, &byte, 1) < 0) {
      // Already full: the close is on its way.
    }
  }
  app.Run();
  // The frame is gone: the settings it changed, and the favourite, are written back.
  app.ExitInstance();
  return exit_status::kCompleted;
}
