// vantaglide: stabilizes a video from the command line, without a window.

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
#include "MessageSink.h"

namespace {

namespace exit_status {
constexpr int kCompleted = 0;
constexpr int kFailed = 1;
constexpr int kNoJob = 2;
constexpr int kInterrupted = 130;
}  // namespace exit_status

std::atomic<int>* g_stop = nullptr;
// Kept apart from the run's stop flag, which the start of a run clears: an interrupt while
// the graph is being built is passed on at the run's first progress message.
std::atomic<int> g_interrupted{0};

// Ctrl-C, a kill, a closed terminal and Ctrl-\ all ask for the same clean stop.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void OnSignal(int) {
  // A second stop signal, of any kind, ends the program at once.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (int number : kStopSignals) sigaction(number, &fallback, nullptr);
  g_interrupted.store(1);
  if (g_stop) g_stop->store(1);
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
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int number : kStopSignals) sigaddset(&action.sa_mask, number);
  for (int number : kStopSignals) sigaction(number, &action, nullptr);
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
  // Every other start ends as the window's message loop would: the settings and the
  // favourite compressor are written back.
  app.ExitInstance();
  if (app.SourceRefused()) return exit_status::kFailed;
  if (app.CompressorListShown()) return exit_status::kCompleted;
  // Without a window there is nothing to start: the usage says how to give a job.
  const std::string usage = app.LoadAppString(app_strings::kUsage);
  std::fprintf(stderr, "%s\n", usage.c_str());
  return exit_status::kNoJob;
}
