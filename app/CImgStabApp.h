#pragma once
// The application object: settings with the job, the compressor list and the favourite
// compressor, the user-interface languages and the version information. It runs the route
// of the command line (settings, language, compressors, the options, and one job on the
// calling thread) without a window system, and otherwise checks the display, creates the main
// frame and runs the message loop until the frame closes.

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CCmdTarget.h"
#include "CCommandLineInfoEx.h"
#include "CFailureHint.h"
#include "CImgStabAppSettings.h"
#include "CQXImage.h"
#include "CQXVersionInfo.h"
#include "CTesselineCompressors.h"
#include "DialogManager.h"
#include "WinTypes.h"

class CMainFrame;
class CWinApp;

/// String table numbers of the application's texts.
namespace app_strings {
constexpr UINT kFilterInsertion = 152;
constexpr UINT kVideoInvalid = 161;
constexpr UINT kBuildFailed = 174;
constexpr UINT kDisplayDepth = 175;
constexpr UINT kErrorFormat = 179;
constexpr UINT kDirectShow = 180;
constexpr UINT kRendering = 181;
constexpr UINT kFilterMissing = 182;
constexpr UINT kCompressor = 183;
constexpr UINT kNoCompressors = 184;
constexpr UINT kCommonControls = 185;
constexpr UINT kInterlace = 188;
constexpr UINT kSuffix = 259;
// Texts of the route without a window.
constexpr UINT kSameFile = 900;
constexpr UINT kUsage = 901;
constexpr UINT kHelp = 902;
/// A start without a job where no display can be reached: "%s" is the reason.
constexpr UINT kNoDisplay = 903;
/// A stopped run: "%s" is the destination, which was left as it was.
constexpr UINT kInterrupted = 910;
/// The end of a run from the window that was stopped, or failed: "%s" is the source's file
/// name (the status pane and the title show it).
constexpr UINT kRunStopped = 940;
constexpr UINT kRunFailed = 941;
}  // namespace app_strings

class CImgStabApp : public CCmdTarget {
 public:
  CImgStabApp();
  ~CImgStabApp() override;
  CImgStabApp(const CImgStabApp&) = delete;
  CImgStabApp& operator=(const CImgStabApp&) = delete;

  /// How a start without a window ended: a job ran, none was given, the help was shown, or
  /// the options were refused before anything ran.
  enum class Outcome { kJobRan, kNoJob, kHelp, kBadOptions };

  /// Start-up up to the command line; runs a batch job there. Outcome and the job's
  /// result (0 completed, E_ABORT stopped on request, else the failure).
  Outcome InitInstance(int argc, const char* const* argv, HRESULT* result);
  /// Writes the favourite compressor and the settings back.
  int ExitInstance();
  /// The start with a window, once the window system runs: display depth, compressors and
  /// common controls checked, then the main frame created, shown and given the source the
  /// command line named: 1. 0 when the program ends here (a display of fewer than 16 bits),
  /// -1 when the main frame could not be made.
  int InitMainWindow();
  /// The message loop until the main frame is gone; its exit code.
  int Run();
  /// Each time fd has bytes to read, the loop closes the main window as its close box would,
  /// an open modal dialog cancelled first (how a stop signal, whose handler writes to a pipe,
  /// ends the program cleanly).
  void CloseMainWindowWhenReadable(int fd);
  /// The main frame while it exists, else null.
  CMainFrame* GetMainFrame() const;
  /// Text 175 for displays below 24 bits per pixel; 0 when the program cannot start on
  /// that depth (below 16 bits).
  int CheckDisplayDepth(int bitsPerPixel) const;
  /// The size of a dialog template's window from the program's own resources, made unseen
  /// and destroyed again: 1 with the size, 0 when the dialog cannot be created.
  int MeasureDialogTemplate(UINT templateId, DLGPROC procedure, LPARAM value, int* width, int* height) const;

  /// The first of the dialog templates ids that the resources in use (the language's module,
  /// else the program) lack; 0 when all are there.
  UINT MissingDialogTemplate(std::initializer_list<UINT> ids) const;
  /// Says in a box that what (a dialog or the options sheet) could not be made, and why: the
  /// dialog template templateId missing from the resources in use, named with the module's
  /// path, or its window that could not be created.
  void ShowDialogFailure(const std::string& what, UINT templateId) const;

  void FindLanguageModules();
  /// 1 when the language's resources are now in use, else 0 (after a box that names the
  /// missing or unloadable module and the language the interface keeps).
  int SetLanguage(int id);
  void SetFavoriteCompressor(const std::string& name, const CCompressorSetting& setting);
  /// Reads the favourite compressor from the section "Favorite".
  void LoadFavoriteCompressor();
  void ReadSourceVideoInfo();
  std::string MakeDestinationName(const std::string& source) const;
  void ShowSettingsReport() const;

  /// Copies the job and the options of the run from the settings, on the calling thread, then
  /// with runHere runs it there and returns its result; else a worker thread runs it and 0 is
  /// returned.
  HRESULT StartProcessing(int runHere);
  /// The job of the run started last, as the start took it: the run works on it while the
  /// window goes on changing the settings' job.
  const CStabilizationJob& GetRunJob() const { return m_Run.job; }
  /// How the run started last ended: S_OK completed, E_ABORT stopped on request, else its
  /// failure. Valid once its thread has been joined.
  HRESULT GetRunResult() const { return m_RunResult; }
  void RequestStop() { m_Settings.stopRequested.store(1); }
  /// Waits for the worker thread, if any.
  void JoinProcessing();
  /// One run: builds the graph for the job, runs it, reports the outcome.
  static HRESULT ProcessVideoThread(CImgStabApp* app);
  /// Applies the command-line options to the job; 1 for a batch run.
  int ParseCommandLineOptions(int argc, const char* const* argv);

  /// The message of a build failure by the code's family.
  static UINT BuildFailureMessage(HRESULT code);
  /// Whether both paths name one file: the same device and inode, so also through a symbolic
  /// or hard link; a missing file is no file of the other.
  static bool SameFile(const std::string& source, const std::string& destination);
  /// Text 179 filled in: the text, then the code in hexadecimal.
  static std::string FormatWithCode(const std::string& format, const std::string& text, HRESULT code);
  /// A correction range in frames: ms / T * 10000 + 0.5, truncated, where T is the frame
  /// time in 100 ns units (400000 when unknown).
  static int MillisecondsToFrames(int milliseconds, int64_t frameTime);

  /// A text of the current language's string table.
  std::string LoadAppString(UINT id) const;

  /// Whether a job started from the window runs (the main frame sets and clears it).
  int IsProcessing() const { return m_Processing; }
  void SetProcessing(int processing) { m_Processing = processing; }
  /// The tiled background of every pane, form and dialog (bitmap 142).
  CQXImage& GetDialogBackground() { return m_DialogBackground; }
  /// The tiled background of the dialogs' hover buttons (bitmap 143).
  CQXImage& GetButtonBackground() { return m_ButtonBackground; }

  CImgStabAppSettings& GetSettings() { return m_Settings; }
  CStabilizationJob& GetJob() { return m_Settings.job; }
  CTesselineCompressors& GetCompressors() { return m_Compressors; }
  const CTesselineCompressor* GetFavorite() const { return m_Favorite.get(); }
  const CQXVersionInfo* GetVersionInfo() const { return m_VersionInfo.get(); }
  size_t GetLanguageCount() const { return m_LanguageIds.size(); }
  const std::vector<WORD>& GetLanguageIds() const { return m_LanguageIds; }
  const std::vector<std::string>& GetLanguagePaths() const { return m_LanguagePaths; }
  const std::vector<std::string>& GetLanguageNames() const { return m_LanguageNames; }
  const std::string& GetHelpFile() const { return m_HelpFile; }
  /// The "in" option named no usable file.
  bool SourceRefused() const { return m_SourceRefused; }
  /// The "?" option was given.
  bool CompressorListShown() const { return m_ListShown; }
  /// Where the program's own path is taken from (tests set another).
  void SetProgramPath(const std::string& path) { m_ProgramPath = path; }
  /// The program's own path (as set, else the running program's).
  std::string ProgramPath() const;
  /// What a failure's cause is looked for with: the run's job as it was started.
  CFailureHint::Context HintContext() const;
  /// What a failed job shows: the failure's cause when it is known (what failed and what to
  /// do), then the system's message with the code; the message alone without a cause.
  std::string FailureMessage(HRESULT code, const std::string& message) const;

  /// The About command (the Help menu and a click on the button bar's logo): the about box,
  /// modally, also while a job runs.
  void OnAppAbout();

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  /// A language's name for messages: its module's, else English, German or its number.
  std::string LanguageName(int id) const;
  /// Why SetLanguage(id) failed: no module for the language (empty path), or the module at
  /// path that the loader refused with reason.
  std::string LanguageFailureText(int id, const std::string& path, const std::string& reason) const;

  CTesselineCompressors m_Compressors;
  std::unique_ptr<CQXVersionInfo> m_VersionInfo;
  std::thread m_Thread;
  /// What a run works on, copied from the settings when it starts.
  struct RunCopy {
    CStabilizationJob job;
    int outputMode = 1;
    int dvAviFileType = 2;
    int dvResolution = 2012;
    int dvVideoFormat = 2001;
    /// Its messages are shown in the window (their advice names the window's way).
    bool inWindow = false;
  };
  /// Written by StartProcessing only, when no run goes on; read by the run and the window.
  RunCopy m_Run;
  HRESULT m_RunResult = S_OK;
  std::unique_ptr<CTesselineCompressor> m_Favorite;
  /// The favourite's values as LoadFavoriteCompressor read them.
  std::vector<CImgStabAppSettings::StoredValue> m_FavoriteRead;
  CImgStabAppSettings m_Settings;
  int m_Processing = 0;
  std::vector<WORD> m_LanguageIds;
  std::vector<std::string> m_LanguagePaths;
  std::vector<std::string> m_LanguageNames;
  HMODULE m_LanguageModule = nullptr;
  HINSTANCE m_Resources = nullptr;
  std::string m_HelpFile;
  std::string m_ProgramPath;
  bool m_SourceRefused = false;
  bool m_ListShown = false;
  /// The "in" option named a source, to be loaded when the window opens.
  bool m_SourceFromCommandLine = false;
  /// The window layer's application: the loop, idle updates and the main window.
  std::unique_ptr<CWinApp> m_WinApp;
  CQXImage m_DialogBackground;
  CQXImage m_ButtonBackground;
};

/// (major << 16) | minor from the library's DllGetVersion; 0 when the library, the export or
/// the call fails. "comctl32.dll" is answered by the window layer, which stands in for it.
DWORD GetDllVersion(LPCSTR libraryName);

/// The application object the windows serve (the one constructed last and still alive), or
/// null when there is none.
CImgStabApp* GetImgStabApp();
