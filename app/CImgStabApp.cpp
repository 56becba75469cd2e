#include "CImgStabApp.h"

#include <glob.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <strings.h>
#include <vector>

#include "Automation.h"
#include "CAboutBoxDlg.h"
#include "CFailureHint.h"
#include "CInfoFiltergraph.h"
#include "COptionCheck.h"
#include "CWinApp.h"
#include "CMainFrame.h"
#include "CVantaglideFiltergraph.h"
#include "DialogUnits.h"
#include "DisplaySettings.h"
#include "LocalMediaFile.h"
#include "MessageQueue.h"
#include "PlaybackRenderers.h"
#include "UiVersion.h"
#include "MediaErrors.h"
#include "CQXFileInfo.h"
#include "CRQRegistry.h"
#include "Com.h"
#include "MessageSink.h"
#include "Module.h"
#include "ModuleResources.h"

namespace {

constexpr WORD kEnglish = 1033;
constexpr WORD kGerman = 1031;

using GetLanguageFunction = WORD (*)();
using GetLanguageNameFunction = void (*)(char* buffer, int size);

// The program's path without its extension.
std::string WithoutExtension(const std::string& path) {
  std::string folder, name;
  CQXFileInfo::SplitPath(path, &folder, &name, nullptr);
  return folder + name;
}

// The favourite's values in the section "Favorite": its name, then its six numbers.
constexpr const char* kFavoriteNames[] = {"name",          "bitrate",  "bitrate_valid", "quality",
                                          "quality_valid", "keyframe", "keyframe_valid"};

std::vector<std::string> FavoriteTexts(const CTesselineCompressor& favorite) {
  const CCompressorSetting& s = favorite.GetSetting();
  using Settings = CImgStabAppSettings;
  return {favorite.GetName(),
          Settings::NumberText(s.bitrate),
          Settings::NumberText(s.bitrate_valid),
          Settings::NumberText(s.quality),
          Settings::NumberText(s.quality_valid),
          Settings::NumberText(s.keyframe),
          Settings::NumberText(s.keyframe_valid)};
}

}  // namespace

namespace {
CImgStabApp* g_App = nullptr;
}  // namespace

CImgStabApp* GetImgStabApp() { return g_App; }

BEGIN_MESSAGE_MAP(CImgStabApp, CCmdTarget)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

CImgStabApp::CImgStabApp() {
  m_Settings.SetFavoriteSource([this]() -> const CTesselineCompressor* { return m_Favorite.get(); });
  // The windows' look; a missing bitmap leaves its image empty and the panes plain.
  m_DialogBackground.LoadBitmapResource(142);
  m_ButtonBackground.LoadBitmapResource(143);
  g_App = this;
}

CImgStabApp::~CImgStabApp() {
  if (g_App == this) g_App = nullptr;
  JoinProcessing();
  if (m_LanguageModule && AfxGetResourceHandle() == m_LanguageModule) AfxSetResourceHandle(nullptr);
  if (m_LanguageModule) FreeLibrary(m_LanguageModule);
}

std::string CImgStabApp::LoadAppString(UINT id) const {
  std::string text;
  if (vt::LoadModuleString(m_Resources, id, &text)) return text;
  // A language module without the text: the program's own.
  if (m_Resources && vt::LoadModuleString(nullptr, id, &text)) return text;
  return {};
}

CImgStabApp::Outcome CImgStabApp::InitInstance(int argc, const char* const* argv, HRESULT* result) {
  if (result) *result = S_OK;
  theRegistry.SetRoot("Korvane", "Vantaglide Application", nullptr);
  m_Settings.Load();
  FindLanguageModules();
  SetLanguage(m_Settings.language);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  m_Compressors.Enumerate(1);
  // The command line is checked before anything runs: a mistyped option or value stops
  // the program instead of running a job the user did not ask for.
  CCommandLineInfoEx info;
  info.ParseCommandLine(argc, argv);
  if (COptionCheck::WantsHelp(info)) {
    std::string help = FormatWithCode(LoadAppString(app_strings::kHelp), vt::RegistryStorePath(), S_OK);
    if (help.empty() || help.back() != '\n') help += '\n';
    std::fwrite(help.data(), 1, help.size(), stdout);
    std::fflush(stdout);
    return Outcome::kHelp;
  }
  const std::vector<std::string> errors = COptionCheck::Errors(info, m_Compressors.GetCount());
  if (!errors.empty()) {
    for (const std::string& error : errors) MessageBoxA(nullptr, error.c_str(), nullptr, MB_OK | MB_ICONERROR);
    return Outcome::kBadOptions;
  }
  for (const std::string& warning : COptionCheck::Warnings(info, m_Settings.outputMode, ProgramPath()))
    MessageBoxA(nullptr, ("warning: " + warning).c_str(), nullptr, MB_OK | MB_ICONWARNING);
  if (ParseCommandLineOptions(argc, argv)) {
    if (const std::string warning = COptionCheck::WholeFrameWarning(m_Settings.job); !warning.empty())
      MessageBoxA(nullptr, ("warning: " + warning).c_str(), nullptr, MB_OK | MB_ICONWARNING);
    const HRESULT hr = StartProcessing(1);
    if (result) *result = hr;
    return Outcome::kJobRan;
  }
  // The display checks and the main frame come with the window. The favourite is read so
  // that the shut-down writes it back whole.
  m_VersionInfo = std::make_unique<CQXVersionInfo>();
  LoadFavoriteCompressor();
  return Outcome::kNoJob;
}

DWORD GetDllVersion(LPCSTR libraryName) {
  if (!libraryName || !*libraryName) return 0;
  std::string path = libraryName;
  // The common controls are the window layer's here: the layer answers their version, so the
  // check of the start finds it missing only when the layer itself lacks the export.
  if (strcasecmp(libraryName, "comctl32.dll") == 0) path = vtui::LayerModulePath();
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) return 0;
  DWORD version = 0;
  if (auto get = reinterpret_cast<DLLGETVERSIONPROC>(GetProcAddress(module, "DllGetVersion"))) {
    DLLVERSIONINFO info{};
    info.cbSize = sizeof info;
    if (get(&info) >= 0) version = (info.dwMajorVersion << 16) | (info.dwMinorVersion & 0xFFFF);
  }
  FreeLibrary(module);
  return version;
}

int CImgStabApp::CheckDisplayDepth(int bitsPerPixel) const {
  if (bitsPerPixel >= 24) return 1;
  // Text 175 carries a "%d" for the depth; nothing else in it is a conversion.
  std::string text = LoadAppString(app_strings::kDisplayDepth);
  const size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(bitsPerPixel));
  MessageBoxA(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONERROR);
  return bitsPerPixel >= 16 ? 1 : 0;
}

int CImgStabApp::InitMainWindow() {
  DEVMODEA mode;
  if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) &&
      !CheckDisplayDepth(static_cast<int>(mode.dmBitsPerPel)))
    return 0;
  m_Compressors.Remove("<Same as Input>");
  if (m_Compressors.GetCount() < 2)
    MessageBoxA(nullptr, LoadAppString(app_strings::kNoCompressors).c_str(), nullptr, MB_OK | MB_ICONERROR);
  if (GetDllVersion("comctl32.dll") < 0x40046)
    MessageBoxA(nullptr, LoadAppString(app_strings::kCommonControls).c_str(), nullptr, MB_OK | MB_ICONERROR);
  if (!m_VersionInfo) m_VersionInfo = std::make_unique<CQXVersionInfo>();
  if (!m_Favorite) LoadFavoriteCompressor();
  // The media pane plays through the window layer's renderers in place of the null ones.
  static const bool renderers = (vtui::RegisterVideoRenderers(), true);
  (void)renderers;
  if (!m_WinApp) m_WinApp = std::make_unique<CWinApp>("Vantaglide Application");
  auto* frame = new CMainFrame;
  m_WinApp->m_pMainWnd = frame;
  if (!frame->LoadFrame(128, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
    // A frame that could not be made has deleted itself with its window, if it had one.
    if (m_WinApp->m_pMainWnd == frame) {
      m_WinApp->m_pMainWnd = nullptr;
      delete frame;
    }
    return -1;
  }
  frame->TrimLanguageMenu();
  frame->RestoreWindowPlacement(SW_SHOWNORMAL);
  frame->ShowWindow(SW_SHOW);
  frame->UpdateWindow();
  // A source the command line named, without a job to run: the window opens with it.
  if (m_SourceFromCommandLine && !m_Settings.job.source.empty()) frame->SetSourceVideo(m_Settings.job.source);
  return 1;
}

int CImgStabApp::Run() {
  if (!m_WinApp || !GetMainFrame()) return 0;
  return m_WinApp->Run();
}

CMainFrame* CImgStabApp::GetMainFrame() const {
  // The frame deletes itself with its window; the layer forgets it as the main window then.
  return m_WinApp ? static_cast<CMainFrame*>(m_WinApp->m_pMainWnd) : nullptr;
}

void CImgStabApp::CloseMainWindowWhenReadable(int fd) {
  if (CMainFrame* frame = GetMainFrame()) vtui::CloseWhenReadable(fd, frame->m_hWnd);
}

namespace {
// The measuring dialog has nothing to do with its messages.
INT_PTR MeasuringProcedure(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
}  // namespace

int CImgStabApp::MeasureDialogTemplate(UINT templateId, DLGPROC procedure, LPARAM value, int* width,
                                       int* height) const {
  // The forms' templates are child dialogs, which the window layer makes only inside a
  // parent: a hidden window stands for the desktop that owns the dialog.
  CWnd desktop;
  if (!desktop.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr)) return 0;
  // The program's own resources, whatever the language: the sizes the layout is made for.
  HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCE(templateId), desktop.m_hWnd,
                                   procedure ? procedure : MeasuringProcedure, value);
  CWnd* window = dialog ? CWnd::FromHandle(dialog) : nullptr;
  int made = 0;
  if (window) {
    CRect rect;
    window->GetWindowRect(&rect);
    if (width) *width = rect.Width();
    if (height) *height = rect.Height();
    window->DestroyWindow();
    made = 1;
  }
  desktop.DestroyWindow();
  return made;
}

int CImgStabApp::ExitInstance() {
  m_VersionInfo.reset();
  if (m_Favorite) {
    // As the settings: what the program left as it was read does not undo a change made in
    // the store meanwhile.
    theRegistry.SetSection("Favorite");
    const std::vector<std::string> now = FavoriteTexts(*m_Favorite);
    for (size_t i = 0; i < now.size(); ++i) {
      const bool text = i == 0;
      const CImgStabAppSettings::StoredValue read =
          i < m_FavoriteRead.size()
              ? m_FavoriteRead[i]
              : CImgStabAppSettings::StoredValue{kFavoriteNames[i], text, std::nullopt, std::nullopt};
      CImgStabAppSettings::WriteBack(read, now[i]);
    }
    m_Favorite.reset();
  }
  m_Settings.Save();
  return 0;
}

void CImgStabApp::FindLanguageModules() {
  m_LanguageIds.clear();
  m_LanguagePaths.clear();
  m_LanguageNames.clear();
  const std::string program = m_ProgramPath.empty() ? vt::ModuleFileName(nullptr) : m_ProgramPath;
  std::string folder;
  CQXFileInfo::SplitPath(program, &folder, nullptr, nullptr);
  // Brackets and other pattern characters in the folder's name are taken literally.
  std::string pattern;
  for (char c : folder) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') pattern += '\\';
    pattern += c;
  }
  pattern += "Va*.dll";
  glob_t found{};
  if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; ++i) {
      const std::string path = found.gl_pathv[i];
      struct stat st;
      if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      HMODULE module = LoadLibraryA(path.c_str());
      if (!module) continue;
      auto getLanguage = reinterpret_cast<GetLanguageFunction>(GetProcAddress(module, "GetLanguage"));
      if (getLanguage) {
        char name[260] = {};
        if (auto getName = reinterpret_cast<GetLanguageNameFunction>(GetProcAddress(module, "GetLanguageName")))
          getName(name, sizeof name);
        name[sizeof name - 1] = '\0';
        m_LanguageIds.push_back(getLanguage());
        m_LanguagePaths.push_back(path);
        m_LanguageNames.push_back(name);
      }
      FreeLibrary(module);
    }
  }
  globfree(&found);
  m_LanguageIds.push_back(kEnglish);
  m_LanguagePaths.push_back(program);
  m_LanguageNames.push_back("English");
}

int CImgStabApp::SetLanguage(int id) {
  const std::string program = m_ProgramPath.empty() ? vt::ModuleFileName(nullptr) : m_ProgramPath;
  const std::string base = WithoutExtension(program);
  if (id == kEnglish) {
    m_Settings.SetLanguage(kEnglish);
    m_Resources = nullptr;
    AfxSetResourceHandle(nullptr);
    m_HelpFile = base + ".HLP";
    return 1;
  }
  if (id == kGerman) m_HelpFile = base + "GER" + ".HLP";
  std::string path;
  for (size_t i = 0; i < m_LanguageIds.size(); ++i) {
    if (m_LanguageIds[i] == id) {
      path = m_LanguagePaths[i];
      break;
    }
  }
  HMODULE module = path.empty() ? nullptr : LoadLibraryA(path.c_str());
  std::string reason = module || path.empty() ? std::string() : vt::LastLoadError();
  if (module && !vt::ResourcesOfModule(module)) {
    // A loaded module keeps the resources its file held when it was loaded (also when the
    // file has gone since); one without any would leave the windows without menus and texts.
    struct stat st;
    reason = stat(path.c_str(), &st) != 0 ? std::strerror(errno) : "its resources cannot be read";
    FreeLibrary(module);
    module = nullptr;
  }
  if (!module) {
    const std::string text = LanguageFailureText(id, path, reason);
    MessageBoxA(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONERROR);
    return 0;
  }
  if (m_LanguageModule) FreeLibrary(m_LanguageModule);
  m_LanguageModule = module;
  m_Settings.SetLanguage(id);
  m_Resources = module;
  // The windows load their menus, dialogs and texts from the language's module.
  AfxSetResourceHandle(module);
  return 1;
}

std::string CImgStabApp::LanguageName(int id) const {
  for (size_t i = 0; i < m_LanguageIds.size(); ++i)
    if (m_LanguageIds[i] == id && !m_LanguageNames[i].empty()) return m_LanguageNames[i];
  if (id == kEnglish) return "English";
  if (id == kGerman) return "German";
  return "language " + std::to_string(id);
}

std::string CImgStabApp::LanguageFailureText(int id, const std::string& path, const std::string& reason) const {
  // The interface is the program's own (English) until a module has been loaded.
  const std::string current = LanguageName(m_Resources ? m_Settings.language : kEnglish);
  if (path.empty()) {
    std::string folder;
    CQXFileInfo::SplitPath(ProgramPath(), &folder, nullptr, nullptr);
    return "there is no language module for " + LanguageName(id) + " (" + std::to_string(id) +
           ") beside the program (a file Va*.dll in " + (folder.empty() ? std::string("./") : folder) +
           "): the interface stays in " + current;
  }
  return "the language module " + path + " could not be loaded" + (reason.empty() ? "" : " (" + reason + ")") +
         ": the interface stays in " + current;
}

void CImgStabApp::SetFavoriteCompressor(const std::string& name, const CCompressorSetting& setting) {
  m_Favorite.reset();
  if (m_Compressors.Select(name)) {
    m_Favorite = std::make_unique<CTesselineCompressor>(name, 0, nullptr, 0);
    m_Favorite->SetSetting(setting);
  }
}

void CImgStabApp::LoadFavoriteCompressor() {
  CCompressorSetting setting;
  theRegistry.SetSection("Favorite");
  const struct {
    const char* name;
    int* field;
  } values[] = {{"bitrate", &setting.bitrate},   {"bitrate_valid", &setting.bitrate_valid},
                {"quality", &setting.quality},   {"quality_valid", &setting.quality_valid},
                {"keyframe", &setting.keyframe}, {"keyframe_valid", &setting.keyframe_valid}};
  for (const auto& v : values) {
    DWORD value = 0;
    if (theRegistry.ReadDword(v.name, &value) == S_OK) *v.field = static_cast<int>(value);
  }
  char name[CRQRegistry::kMaxText];
  if (theRegistry.ReadString("name", name) == S_OK && m_Compressors.Select(name)) {
    m_Favorite = std::make_unique<CTesselineCompressor>(name, 0, nullptr, 0);
    m_Favorite->SetSetting(setting);
  }
  // What the store held and what became of it, for the shut-down to tell the program's
  // changes from those made in the store meanwhile.
  m_FavoriteRead.clear();
  const std::vector<std::string> loaded =
      m_Favorite ? FavoriteTexts(*m_Favorite) : std::vector<std::string>();
  for (size_t i = 0; i < std::size(kFavoriteNames); ++i) {
    const bool text = i == 0;
    std::optional<std::string> made;
    if (i < loaded.size()) made = loaded[i];
    m_FavoriteRead.push_back(CImgStabAppSettings::StoredValue{
        kFavoriteNames[i], text, CImgStabAppSettings::ReadStored(kFavoriteNames[i], text), made});
  }
}

void CImgStabApp::ReadSourceVideoInfo() {
  const std::u16string source = vt::Utf8ToUtf16(m_Settings.job.source);
  CInfoFiltergraph first;
  first.Open(source.c_str());
  LONGLONG duration = 0;
  first.GetDuration(&duration);
  m_Settings.sourceDuration = duration;
  BITMAPINFOHEADER header = m_Settings.sourceFormat;
  // The format block needs a graph of its own (reading the header disconnected the video);
  // a source without video to render has none, and is not opened again for it.
  if (first.GetBitmapInfoHeader(&header) == S_OK) {
    m_Settings.sourceFormat = header;
    CInfoFiltergraph second;
    if (second.Open(source.c_str()) >= 0) {
      VIDEOINFOHEADER info{};
      VIDEOINFOHEADER2 info2{};
      int kind = 0;
      second.GetVideoInfo(&info, &info2, &kind);
      if (kind == 1) m_Settings.frameTime = info.AvgTimePerFrame;
      if (kind == 2) m_Settings.frameTime = info2.AvgTimePerFrame;
    }
  }
  m_Settings.job.inputWidth = m_Settings.sourceFormat.biWidth;
  m_Settings.job.inputHeight = m_Settings.sourceFormat.biHeight;
}

std::string CImgStabApp::MakeDestinationName(const std::string& source) const {
  std::string folder, name;
  CQXFileInfo::SplitPath(source, &folder, &name, nullptr);
  // The folder is kept with its trailing separator, but one typed into the registry may lack
  // it: only a separator is taken off, and one is put back before the name.
  std::string workDir = m_Settings.workDir;
  while (workDir.size() > 1 && workDir.back() == '/') workDir.pop_back();
  bool folderExists = false;
  if (!workDir.empty()) {
    CQXFileInfo info(workDir);
    folderExists = info.IsDirectory();
  }
  const std::string suffix = LoadAppString(app_strings::kSuffix);
  if (m_Settings.useWorkDir && folderExists)
    return workDir + (workDir.back() == '/' ? "" : "/") + name + suffix + ".avi";
  return folder + name + suffix + ".avi";
}

void CImgStabApp::OnAppAbout() {
  CAboutBoxDlg dialog;
  if (dialog.DoModal() == -1) ShowDialogFailure("the about box", dialog.m_nIDHelp);
}

UINT CImgStabApp::MissingDialogTemplate(std::initializer_list<UINT> ids) const {
  for (UINT id : ids)
    if (!vtui::FindDialogTemplate(AfxGetResourceHandle(), id)) return id;
  return 0;
}

void CImgStabApp::ShowDialogFailure(const std::string& what, UINT templateId) const {
  const HINSTANCE module = AfxGetResourceHandle();
  std::string why = "its window could not be created";
  if (!vtui::FindDialogTemplate(module, templateId)) {
    const std::string path = vt::ModuleFileName(module);
    const std::string owner = (module ? "the language module " : "the program ") + path;
    const std::string dialog = "dialog " + std::to_string(templateId);
    struct stat st;
    if (vt::ResourcesOfModule(module))
      why = owner + " has no " + dialog;
    else if (stat(path.c_str(), &st) != 0)
      why = "its " + dialog + " could not be read from " + owner + " (" + std::strerror(errno) + ")";
    else
      why = "its " + dialog + " could not be read from " + owner + " (its resources cannot be read)";
  }
  MessageBoxA(nullptr, (what + " could not be made: " + why).c_str(), nullptr, MB_OK | MB_ICONERROR);
}

void CImgStabApp::ShowSettingsReport() const {
  const CStabilizationJob& j = m_Settings.job;
  std::string text;
  auto line = [&text](const char* label, const std::string& value) { text += label + value + "\n"; };
  auto number = [&line](const char* label, int value) { line(label, std::to_string(value)); };
  line("Input File:             ", j.source);
  line("Output File:            ", j.destination);
  line("Compressor Name:     ", j.compressorName);
  number("Compressor Bitrate:     ", j.bitrate);
  number("Use Bitrate:            ", j.bitrate_valid);
  number("Compressor Quality:     ", j.quality);
  number("Use Quality:            ", j.quality_valid);
  number("Compressor KeyFrame:    ", j.keyframe);
  number("Use KeyFrame:           ", j.keyframe_valid);
  number("Use Aspect ratio:       ", j.useAspectRatio);
  number("Motion Estimation Mode: ", j.motionEstimationMode);
  number("Fill Edges:             ", j.fillEdges);
  number("Zoom Mode:              ", j.zoomMode);
  number("Crop Mode:              ", j.cropMode);
  number("Hor. Pan:               ", j.rangeHorizontalPan);
  number("Vert Pan:               ", j.rangeVerticalPan);
  number("Zoom:                   ", j.rangeZoom);
  number("Rot:                    ", j.rangeRotation);
  number("Input Image Width:      ", j.inputWidth);
  number("Input Image Height:     ", j.inputHeight);
  number("Target left:            ", j.targetLeft);
  number("Target top:             ", j.targetTop);
  number("Target Width:           ", j.targetWidth);
  number("Target Height:          ", j.targetHeight);
  MessageBoxA(nullptr, text.c_str(), nullptr, MB_OK);
}

HRESULT CImgStabApp::StartProcessing(int runHere) {
  JoinProcessing();
  // Taken here, on the thread that changes the settings: the run reads only this copy (and
  // the stop flag and the receiver, which stay where they are).
  m_Run.job = m_Settings.job;
  m_Run.outputMode = m_Settings.outputMode;
  m_Run.dvAviFileType = m_Settings.dvAviFileType;
  m_Run.dvResolution = m_Settings.dvResolution;
  m_Run.dvVideoFormat = m_Settings.dvVideoFormat;
  m_Run.inWindow = m_Settings.notifyWindow != nullptr && m_Settings.notifyWindow->ShowsInWindow();
  m_RunResult = S_OK;
  m_Settings.stopRequested.store(0);
  if (runHere) return ProcessVideoThread(this);
  m_Thread = std::thread([this] { ProcessVideoThread(this); });
  return S_OK;
}

void CImgStabApp::JoinProcessing() {
  if (m_Thread.joinable()) m_Thread.join();
}

bool CImgStabApp::SameFile(const std::string& source, const std::string& destination) {
  struct stat a, b;
  if (stat(source.c_str(), &a) != 0 || stat(destination.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// ---------------------------------------------------------------------------------------
// The processing run

namespace {

void Post(CProcessObserver* window, UINT message, WPARAM wparam) {
  if (window) window->PostMessage(message, wparam, 0);
}

// A message of the run for the user: through the receiver, which may keep it for its window.
void Say(CProcessObserver* window, const std::string& text, UINT type) {
  if (text.empty()) return;
  if (window)
    window->ShowMessage(text, type);
  else
    MessageBoxA(nullptr, text.c_str(), nullptr, type);
}

}  // namespace

std::string CImgStabApp::ProgramPath() const {
  return m_ProgramPath.empty() ? vt::ModuleFileName(nullptr) : m_ProgramPath;
}

CFailureHint::Context CImgStabApp::HintContext() const {
  // The run's job as it was started: the builders change their own copy (halved heights,
  // the compressor found for "<Same as Input>").
  const CStabilizationJob& job = m_Run.job;
  CFailureHint::Context context;
  context.source = job.source;
  context.destination = job.destination;
  context.compressorName = job.compressorName;
  context.outputMode = m_Run.outputMode;
  context.width = job.inputWidth;
  context.height = job.inputHeight;
  for (size_t i = 0; i < m_Compressors.GetCount(); ++i) context.compressors.push_back(m_Compressors.GetAt(i)->GetName());
  context.programPath = ProgramPath();
  context.inWindow = m_Run.inWindow;
  return context;
}

std::string CImgStabApp::FailureMessage(HRESULT code, const std::string& message) const {
  return CFailureHint::CauseFirst(CFailureHint::ForFailure(code, HintContext()), message);
}

UINT CImgStabApp::BuildFailureMessage(HRESULT code) {
  const uint32_t c = static_cast<uint32_t>(code);
  if ((c & 0xF0000000u) != 0xE0000000u) return app_strings::kBuildFailed;
  switch ((c >> 16) & 0xFFF) {
    case 0x100: return app_strings::kDirectShow;
    case 0x101: return app_strings::kRendering;
    case 0x102: return c == 0xE1020002u ? app_strings::kFilterInsertion : app_strings::kFilterMissing;
    case 0x103: return app_strings::kCompressor;
    case 0x104: return app_strings::kInterlace;
    default: return app_strings::kBuildFailed;
  }
}

std::string CImgStabApp::FormatWithCode(const std::string& format, const std::string& text, HRESULT code) {
  // The format comes from a language module: only its "%s" and "%x" are filled in, and
  // nothing else in it is read as a conversion.
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(code));
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      const char c = format[i + 1];
      if (c == 's' || c == 'x' || c == '%') {
        out += c == 's' ? text : (c == 'x' ? std::string(hex) : std::string("%"));
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

HRESULT CImgStabApp::ProcessVideoThread(CImgStabApp* app) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  CImgStabAppSettings& settings = app->m_Settings;
  // The builders change their own copy of the run's job.
  CStabilizationJob job = app->m_Run.job;
  const int outputMode = app->m_Run.outputMode;
  DvOptions dv;
  dv.dvAviFileType = app->m_Run.dvAviFileType;
  dv.dvResolution = app->m_Run.dvResolution;
  dv.dvVideoFormat = app->m_Run.dvVideoFormat;
  // Messages go through the receiver, never straight to a window: the window's thread may be
  // waiting for this one (closing while it runs), and a box shown through it would wait for
  // that thread in turn.
  CProcessObserver* const window = settings.notifyWindow;
  DWORD fourcc = 0;
  HRESULT fourccResult;
  {
    CInfoFiltergraph info;
    const std::u16string source = vt::Utf8ToUtf16(job.source);
    fourccResult = info.Open(source.c_str());
    if (SUCCEEDED(fourccResult)) fourccResult = info.GetFourcc(&fourcc);
  }
  HRESULT result = S_OK;
  bool stopped = false;
  {
    // Writing the destination would replace the source before it was read: refused
    // before anything is written.
    if (SameFile(job.source, job.destination)) {
      Say(window, app->LoadAppString(app_strings::kSameFile), MB_OK | MB_ICONERROR);
      app->m_RunResult = E_INVALIDARG;
      Post(window, WM_PROCESS_DONE, 1);
      CoUninitialize();
      return E_INVALIDARG;
    }
    CVantaglideFiltergraph graph;
    if (outputMode == 0) {
      result = graph.BuildAviGraph(job, fourcc);
    } else if (dv.dvAviFileType == 1) {
      result = graph.BuildDvGraphType1(job, dv, fourcc);
    } else if (dv.dvAviFileType == 2) {
      result = graph.BuildDvGraphType2(job, dv, fourcc);
    } else {
      // No graph for another DV type: the run fails with the general message.
      result = FAILED(fourccResult) ? fourccResult : E_INVALIDARG;
    }
    if (result != S_OK && vt::ff::OpenStopped()) {
      // A stop came and the source was not opened again: the run stops here, as stopped.
      result = E_ABORT;
      app->m_RunResult = result;
      Post(window, WM_PROCESS_DONE, 0);
    } else if (result != S_OK) {
      // A value the filter refused: its own reason says more than the family's text.
      const std::string text = graph.ParameterError().empty() ? app->LoadAppString(BuildFailureMessage(result))
                                                              : graph.ParameterError();
      std::string message;
      if (!text.empty()) message = FormatWithCode(app->LoadAppString(app_strings::kErrorFormat), text, result);
      // The cause leads: the family's text names a system part that is rarely what failed.
      Say(window, app->FailureMessage(result, message), MB_OK | MB_ICONERROR);
      app->m_RunResult = result;
      Post(window, WM_PROCESS_DONE, 1);
    } else {
      RunNotify notify;
      notify.window = window;
      notify.stopRequested = &settings.stopRequested;
      result = graph.RunGraph(notify, &stopped);
      // A stop before the source's readers opened it fails the start with the stop's code.
      if (result == E_ABORT && vt::ff::OpenStopped()) {
        result = S_OK;
        stopped = true;
      }
      if (result >= 0) {
        result = stopped ? E_ABORT : S_OK;
        app->m_RunResult = result;
        Post(window, WM_PROCESS_DONE, 0);
      } else {
        // The runtime's text for the whole code, with the code, and on the next line what the
        // stabilization filter found (the engine's own text when it failed).
        char text[512] = {};
        AMGetErrorTextA(result, text, sizeof text);
        std::string message;
        if (text[0]) message = FormatWithCode(app->LoadAppString(app_strings::kErrorFormat), text, result);
        if (!graph.RunWarning().empty()) message += (message.empty() ? "" : "\n") + graph.RunWarning();
        Say(window, app->FailureMessage(result, message), MB_OK | MB_ICONWARNING);
        app->m_RunResult = result;
        Post(window, WM_PROCESS_DONE, 1);
      }
    }
  }
  CoUninitialize();
  return result;
}

// ---------------------------------------------------------------------------------------
// The command line

namespace {

// The C library's decimal conversion: leading digits, 0 without any, limited to int.
int ToInt(const std::string& text) {
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int>(v);
}

}  // namespace

int CImgStabApp::MillisecondsToFrames(int milliseconds, int64_t frameTime) {
  const long double t = frameTime != 0 ? static_cast<long double>(frameTime) : 400000.0L;
  const long double frames = static_cast<long double>(milliseconds) / t * 10000.0L + 0.5L;
  if (!(frames > static_cast<long double>(INT32_MIN))) return INT32_MIN;
  if (!(frames < static_cast<long double>(INT32_MAX))) return INT32_MAX;
  return static_cast<int>(frames);
}

int CImgStabApp::ParseCommandLineOptions(int argc, const char* const* argv) {
  CCommandLineInfoEx info;
  info.ParseCommandLine(argc, argv);
  CStabilizationJob& job = m_Settings.job;
  // A missing flag or switch turns its value off for a batch run only: an interactive start
  // keeps what the user chose last time.
  const CStabilizationJob stored = job;
  std::string value;
  m_SourceRefused = false;
  m_ListShown = false;
  m_SourceFromCommandLine = false;
  if (info.GetOptionExact("?", nullptr)) {
    // The list goes to standard output, so that it can be read by a script.
    std::string list;
    for (size_t i = 0; i < m_Compressors.GetCount(); ++i)
      list += std::to_string(i) + ":  " + m_Compressors.GetAt(i)->GetName() + "\n";
    std::fwrite(list.data(), 1, list.size(), stdout);
    std::fflush(stdout);
    m_ListShown = true;
  }
  bool sourceAccepted = false;
  if (info.GetOption("in", &value)) {
    CQXFileInfo file;
    if (file.SetPath(value) && !file.IsDirectory()) {
      job.source = value;
      sourceAccepted = true;
    } else {
      m_SourceRefused = true;
      const std::string message =
          CFailureHint::CauseFirst(CFailureHint::ForSource(value), LoadAppString(app_strings::kVideoInvalid));
      MessageBoxA(nullptr, message.c_str(), nullptr, MB_OK | MB_ICONERROR);
    }
  }
  const bool hasOut = info.GetOption("out", &value);
  if (hasOut) {
    job.destination = value;
    if (sourceAccepted) {
      // The source's size, duration and frame time, as choosing a source in the window reads
      // them: the DV encoder picks PAL or NTSC from the height, the progress line needs the
      // length, and the options in milliseconds below the decoded video's frame time (every
      // container has one there, not only AVI).
      m_Settings.frameTime = 0;
      ReadSourceVideoInfo();
      if (m_Settings.frameTime < 0) m_Settings.frameTime = 0;
    }
  }
  if (info.GetOption("compindex", &value)) {
    const int index = ToInt(value);
    if (index >= 0 && static_cast<size_t>(index) < m_Compressors.GetCount())
      job.compressorName = m_Compressors.GetAt(static_cast<size_t>(index))->GetName();
  }
  if (info.GetOption("compr", &value)) job.compressorName = value;
  job.bitrate_valid = info.GetOption("cbitr", &value) ? 1 : 0;
  if (job.bitrate_valid) job.bitrate = ToInt(value);
  job.quality_valid = info.GetOption("cqual", &value) ? 1 : 0;
  if (job.quality_valid) job.quality = ToInt(value);
  job.keyframe_valid = info.GetOption("ckey", &value) ? 1 : 0;
  if (job.keyframe_valid) job.keyframe = ToInt(value);
  if (info.GetOption("me", &value)) job.motionEstimationMode = ToInt(value);
  job.zoomMode = info.GetOption("zm", nullptr) ? 1 : 0;
  job.cropMode = info.GetOption("cm", nullptr) ? 1 : 0;
  if (info.GetOption("x", &value)) job.targetLeft = ToInt(value);
  if (info.GetOption("y", &value)) job.targetTop = ToInt(value);
  if (info.GetOption("dx", &value)) job.targetWidth = ToInt(value);
  if (info.GetOption("dy", &value)) job.targetHeight = ToInt(value);
  job.useAspectRatio = info.GetOption("ka", nullptr) ? 1 : 0;
  if (info.GetOption("fvpan", &value)) job.rangeVerticalPan = MillisecondsToFrames(ToInt(value), m_Settings.frameTime);
  if (info.GetOption("fhpan", &value))
    job.rangeHorizontalPan = MillisecondsToFrames(ToInt(value), m_Settings.frameTime);
  if (info.GetOption("fzoom", &value)) job.rangeZoom = MillisecondsToFrames(ToInt(value), m_Settings.frameTime);
  if (info.GetOption("frot", &value)) job.rangeRotation = MillisecondsToFrames(ToInt(value), m_Settings.frameTime);
  if (!(sourceAccepted && hasOut)) {
    m_SourceFromCommandLine = sourceAccepted;
    if (!job.bitrate_valid) job.bitrate_valid = stored.bitrate_valid;
    if (!job.quality_valid) job.quality_valid = stored.quality_valid;
    if (!job.keyframe_valid) job.keyframe_valid = stored.keyframe_valid;
    if (!info.GetOption("zm", nullptr)) job.zoomMode = stored.zoomMode;
    if (!info.GetOption("cm", nullptr)) job.cropMode = stored.cropMode;
    if (!info.GetOption("ka", nullptr)) job.useAspectRatio = stored.useAspectRatio;
    return 0;
  }
  return 1;
}
