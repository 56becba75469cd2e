// vantaglide: stabilizes a video from the command line, without a window.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>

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

extern "C" void OnSignal(int) {
  g_interrupted.store(1);
  if (g_stop) g_stop->store(1);
}

}  // namespace

int main(int argc, char** argv) {
  static CImgStabApp app;
  CImgStabAppSettings& settings = app.GetSettings();
  g_stop = &settings.stopRequested;
  // A first interrupt stops the run cleanly (the destination is not left half-written);
  // a second one ends the program at once.
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  HRESULT result = S_OK;
  // The progress line needs the source's length, known once the options were read: the
  // receiver is installed by the first progress message.
  struct LateProgress : CProcessObserver {
    CImgStabApp* app;
    std::unique_ptr<CTerminalProgress> line;
    void PostMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
      if (g_interrupted.load()) app->RequestStop();
      if (!line) {
        const CImgStabAppSettings& s = app->GetSettings();
        const long long frames = CTerminalProgress::FramesOf(s.sourceDuration, s.frameTime);
        line = std::make_unique<CTerminalProgress>(stderr, isatty(STDERR_FILENO) != 0, frames);
      }
      line->PostMessage(message, wparam, lparam);
    }
  } late;
  late.app = &app;
  settings.notifyWindow = &late;

  const CImgStabApp::Outcome outcome = app.InitInstance(argc, argv, &result);
  if (outcome == CImgStabApp::Outcome::kJobRan) {
    if (result == S_OK) return exit_status::kCompleted;
    return result == E_ABORT ? exit_status::kInterrupted : exit_status::kFailed;
  }
  if (app.SourceRefused()) return exit_status::kFailed;
  if (app.CompressorListShown()) return exit_status::kCompleted;
  // Without a window there is nothing to start: the usage says how to give a job.
  const std::string usage = app.LoadAppString(app_strings::kUsage);
  std::fprintf(stderr, "%s\n", usage.c_str());
  return exit_status::kNoJob;
}
