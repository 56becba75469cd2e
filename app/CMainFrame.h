#pragma once
// The program's only top-level window: lays out the button bar, the two settings panes, the
// media, status and timeline panes with two splitter strips, carries menu 128 and its keys,
// routes every command through the panes first, starts and stops processing, runs a batch
// one file after the other, shows the run's progress in its title and the status pane,
// keeps its placement in the registry and switches the language at run time.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "CMediaFrameBaseWnd.h"
#include "ProcessMessages.h"

class CCmdUI;
class CImgStabApp;
class CMainToolbarWnd;
class CMediaViewWnd;
class CSettingsCalcView;
class CSettingsView;
class CStatusWnd;
class CTimeLineFrameWnd;

class CMainFrame : public CMediaFrameBaseWnd {
 public:
  /// Pane codes: the bits of the "viswin" setting and GetPaneRect's argument.
  enum PaneCode : UINT {
    kButtonBar = 1,
    kFileSettings = 2,
    kCalcSettings = 4,
    kMedia = 8,
    kStatus = 16,
    kVerticalSplitter = 32,
    kHorizontalSplitter = 64,
    kTimeLine = 128,
  };
  static constexpr int kButtonBarHeight = 68;
  static constexpr int kStatusHeight = 40;
  static constexpr int kTimeLineHeight = 128;
  static constexpr int kSplitterSize = 4;
  static constexpr COLORREF kFrameColour = 0xA08C8C;

  /// What the layout depends on: the client size, the sizes the user dragged and which panes
  /// are shown.
  struct Layout {
    int width = 0;
    int height = 0;
    int columnWidth = 0;
    int fileHeight = 0;
    bool buttonBar = true;
    bool fileSettings = true;
    bool calcSettings = true;
    bool media = true;
    bool status = true;
    bool timeLine = false;
  };

  CMainFrame();
  ~CMainFrame() override;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* message) override;
  /// The panes first (button bar, file settings, stabilization settings, timeline, media,
  /// status), then the frame's own map, then the application object's.
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
  /// Title and help id from string 128, menu 128; the key table is the constructor's.
  BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                 void* context = nullptr) override;

  /// The rectangle of a pane or splitter code in the current client area.
  CRect GetPaneRect(UINT code) const;
  /// The same for any layout; an unknown code gives an empty rectangle.
  static CRect PaneRect(UINT code, const Layout& layout);
  /// The current layout facts.
  Layout GetLayout() const;

  /// Makes the six panes anew; 1 when a pane window could not be made (the rest are not).
  int CreatePanes();
  /// Moves every pane to its rectangle and repaints.
  void RelayoutPanes();
  /// Loads menu 128 of the current resources, trims it, and makes the panes anew.
  void ReloadMenuAndPanes();
  /// With at most one language, takes the two items above command 32797 out of "&Settings";
  /// then offers only the languages that have a module, and no language popup for one.
  void TrimLanguageMenu();

  /// The placement from "winpos", or a centred 800 x 600 window; then shown.
  void RestoreWindowPlacement(int showCommand);
  void SaveWindowPlacement();
  /// The stored placement with SW_RESTORE; false when "winpos" is missing or not ten numbers.
  bool LoadWindowPlacement(WINDOWPLACEMENT* placement);

  // Operations of the settings forms.
  void OnOpenSourceVideo();
  void OnSetDestinationVideo();
  void SetSourceVideo(const std::string& path);
  void SetDestinationVideo(const std::string& path);
  /// Enables the bar's buttons and the panes by the processing state.
  void UpdateControls();
  /// The settings panes show the job again.
  void RefreshSettingsPanes();
  /// Plays the job's source (0) or destination (1) in the media pane.
  void PlayVideo(int index);

  // Commands.
  void OnStart();
  void OnStop();
  void OnHelp();
  void OnOptions();
  void OnWebPage();
  void OnShowSettingsReport();
  void OnFavoriteCompressorSettings();
  void OnToggleWorkingDirectory();
  void OnSetWorkingDirectory();

  /// The "ProductName" of the program's version block; empty without one.
  std::string GetProductName() const;
  /// String 144 filled in: progress in hundredths of a percent, then the source's file name,
  /// " - " and the product name.
  static std::string ProgressTitle(const std::string& format, WPARAM hundredths, const std::string& source,
                                   const std::string& productName);
  /// The message a failed multi-file open dialog shows: buffer too small (with the size the
  /// dialog asks for), else the error code.
  static std::string FileDialogErrorText(DWORD error, const char* buffer);

  CMainToolbarWnd* GetButtonBar() const { return m_buttonBar; }
  CSettingsView* GetSettingsView() const { return m_settingsView; }
  CSettingsCalcView* GetSettingsCalcView() const { return m_settingsCalcView; }
  CMediaViewWnd* GetMediaView() const { return m_mediaView; }
  CStatusWnd* GetStatusWnd() const { return m_statusWnd; }
  CTimeLineFrameWnd* GetTimeLine() const { return m_timeLine; }
  /// The pane of a code (1, 2, 4, 8, 16 or 128); null for a strip or before the panes exist.
  CMediaFrameBaseWnd* GetPane(UINT code) const;
  bool IsPaneShown(UINT code) const;
  int GetColumnWidth() const { return m_columnWidth; }
  int GetFileSettingsHeight() const { return m_fileHeight; }
  bool GetBatchRestart() const { return m_batchRestart; }

 protected:
  DECLARE_MESSAGE_MAP()

  int OnCreate(LPCREATESTRUCT cs);
  void OnSize(UINT type, int cx, int cy);
  void OnPaint();
  void OnLButtonDown(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnClose();
  void OnDestroy();
  LRESULT OnToolbarCommand(WPARAM command, LPARAM);
  LRESULT OnProcessProgress(WPARAM hundredths, LPARAM frames);
  LRESULT OnProcessDone(WPARAM failed, LPARAM frames);

  void OnToggleButtonBar() { TogglePane(kButtonBar); }
  void OnToggleFileSettings() { TogglePane(kFileSettings); }
  void OnToggleCalcSettings() { TogglePane(kCalcSettings); }
  void OnToggleMedia() { TogglePane(kMedia); }
  void OnToggleStatus() { TogglePane(kStatus); }
  void OnLanguageEnglish() { SwitchLanguage(1033); }
  void OnLanguageGerman() { SwitchLanguage(1031); }
  void OnCompressorModeAsk();
  void OnCompressorModeSame();
  void OnCompressorModeFavorite();

  void OnUpdateOpenSource(CCmdUI* cmdUI);
  void OnUpdateSetDestination(CCmdUI* cmdUI);
  void OnUpdateStart(CCmdUI* cmdUI);
  void OnUpdateStop(CCmdUI* cmdUI);
  void OnUpdateHelp(CCmdUI* cmdUI);
  void OnUpdateToggleButtonBar(CCmdUI* cmdUI);
  void OnUpdateToggleFileSettings(CCmdUI* cmdUI);
  void OnUpdateToggleCalcSettings(CCmdUI* cmdUI);
  void OnUpdateToggleMedia(CCmdUI* cmdUI);
  void OnUpdateToggleStatus(CCmdUI* cmdUI);
  void OnUpdateLanguageEnglish(CCmdUI* cmdUI);
  void OnUpdateLanguageGerman(CCmdUI* cmdUI);
  void OnUpdateCompressorModeAsk(CCmdUI* cmdUI);
  void OnUpdateCompressorModeSame(CCmdUI* cmdUI);
  void OnUpdateCompressorModeFavorite(CCmdUI* cmdUI);
  void OnUpdateToggleWorkingDirectory(CCmdUI* cmdUI);

  void TogglePane(UINT code);
  bool* PaneFlag(UINT code);
  void SwitchLanguage(int id);
  bool Processing() const;
  /// A message box with the product name as caption.
  int ShowBox(const std::string& text, UINT type) const;
  /// The text of a string of the current resources; empty when missing.
  static std::string LoadResourceString(UINT id);
  /// The open dialog's starting folder: the working folder when it is in use.
  std::string InitialFolder() const;
  /// Ends a batch: the next start begins at the head; the list and the named job paths go.
  void EndBatch(bool clearSource);

  /// Receives the processing run's messages on its thread and posts them to the frame.
  class ProcessObserver : public CProcessObserver {
   public:
    void PostMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
    /// Kept for the frame, which shows it when the run's end arrives.
    void ShowMessage(const std::string& text, UINT type) override;
    bool ShowsInWindow() const override { return true; }
    /// The kept messages (text and box type), taken out.
    std::vector<std::pair<std::string, UINT>> TakeMessages();
    HWND m_window = nullptr;

   private:
    std::mutex m_lock;
    std::vector<std::pair<std::string, UINT>> m_messages;
  };

  int m_dragMode = 0;
  HCURSOR m_savedCursor = nullptr;
  bool m_calcSettingsShown = true;
  int m_columnWidth = 0;
  int m_fileHeight = 0;
  int m_remainingWidth = 0;
  bool m_buttonBarShown = true;
  bool m_mediaShown = true;
  bool m_fileSettingsShown = true;
  bool m_statusShown = true;
  bool m_timeLineShown = false;
  CMainToolbarWnd* m_buttonBar = nullptr;
  CSettingsView* m_settingsView = nullptr;
  CSettingsCalcView* m_settingsCalcView = nullptr;
  CMediaViewWnd* m_mediaView = nullptr;
  CStatusWnd* m_statusWnd = nullptr;
  CTimeLineFrameWnd* m_timeLine = nullptr;
  bool m_batchRestart = true;
  /// The last start found the batch's list run out (and started nothing).
  bool m_batchRanOut = false;
  ProcessObserver m_observer;
};
