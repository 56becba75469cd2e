/*
 * Runs the program's main window: it builds six child panes, lays them out from a few visibility
 * flags and two splitter sizes, routes commands through them, and drives the stabilization run.
 * Source and destination choices from file dialogs go into the application's job, after which
 * UpdateControls and RefreshSettingsPanes bring the panes in line. OnStart checks the job, steps a
 * batch list and starts the run. The run thread reports back through ProcessObserver, whose posted
 * progress and done messages land in OnProcessProgress and OnProcessDone, and whose queued message
 * boxes are shown later on this thread. Pane visibility and window placement are read at start and
 * written back at teardown.
 */
#include "CMainFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "AcceleratorTable.h"
#include "CAVIOptionsPage.h"
#include "CAppOptionsPage.h"
#include "CCmdUI.h"
#include "CCompressorDlg.h"
#include "CCompressorFavoriteDlg.h"
#include "CDVOptionsPage.h"
#include "CFailureHint.h"
#include "CFileDialog.h"
#include "CImgStabApp.h"
#include "CMainToolbarWnd.h"
#include "CMediaViewWnd.h"
#include "CMenu.h"
#include "CPaintDC.h"
#include "CPropertySheet.h"
#include "CQXFileInfo.h"
#include "CQXMemDC.h"
#include "CRQRegistry.h"
#include "CSBDestination.h"
#include "CSettingsCalcView.h"
#include "CSettingsView.h"
#include "CSourceProbe.h"
#include "CStatusWnd.h"
#include "CTimeLineFrameWnd.h"
#include "CWinApp.h"
#include "Cursors.h"
#include "FillRectSolid.h"
#include "HelpCommands.h"
#include "MessageBoxes.h"
#include "MessageSink.h"
#include "ResourceTextFormat.h"
#include "ShellCommands.h"
#include "SystemMetrics.h"
#include "WindowClasses.h"
#include "WindowPlacementText.h"

namespace {

namespace commands {
// Menu and toolbar command identifiers, each mapped in the message map below; four of them also
// arrive as toolbar buttons through OnToolbarCommand.
constexpr UINT kOpenSource = 32771;
constexpr UINT kStart = 32772;
constexpr UINT kHelp = 32773;
constexpr UINT kToggleButtonBar = 32774;
constexpr UINT kToggleStatus = 32775;
constexpr UINT kToggleMedia = 32779;
constexpr UINT kSetDestination = 32783;
constexpr UINT kToggleFileSettings = 32785;
constexpr UINT kStop = 32787;
constexpr UINT kSettingsReport = 32790;
constexpr UINT kCompressorAsk = 32791;
constexpr UINT kCompressorFavorite = 32793;
constexpr UINT kCompressorSame = 32792;
constexpr UINT kFavoriteSettings = 32794;
constexpr UINT kToggleCalcSettings = 32795;
constexpr UINT kToggleWorkDir = 32797;
constexpr UINT kSetWorkDir = 32798;
constexpr UINT kEnglish = 32799;
constexpr UINT kGerman = 32800;
constexpr UINT kWebPage = 32805;
constexpr UINT kOptions = 32809;
}  // namespace commands

namespace strings {
// String resource identifiers read through LoadResourceString; kOptionsCaption goes straight to
// the property sheet as its caption id.
constexpr UINT kProduct = 128;
constexpr UINT kSizesDiffer = 133;
constexpr UINT kCompleted = 144;
constexpr UINT kChooseFolder = 177;
constexpr UINT kWebPage = 189;
constexpr UINT kRegionalWebPage = 190;
constexpr UINT kOpenTitle = 262;
constexpr UINT kDestinationTitle = 263;
constexpr UINT kReplace = 264;
constexpr UINT kStillProcessing = 267;
constexpr UINT kCropWithDv = 268;
constexpr UINT kOptionsCaption = 57344;
}  // namespace strings

// kMenu names both the menu and the accelerator table loaded in the constructor;
// kFileSettingsDialog is the template measured there to size the left column.
constexpr UINT kMenu = 128;
constexpr UINT kFileSettingsDialog = 145;
// Window size used by RestoreWindowPlacement when no saved placement can be read, centred on the
// screen.
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
constexpr DWORD kPaneStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
// The source dialog's types after the one of every video the program reads.
constexpr const char* kVideoFilters =
    "AVI Files (*.avi)|*.avi|MPEG Files (*.mpg;*.mpeg;*.m1v)|*.mpg;*.m1v;*.mpeg|ASF Files (*.asf)|*.asf|"
    "All Files (*.*)|*.*||";
constexpr const char* kAviFilter = "AVI Files (*.avi)|*.avi||";
// Character counts of the file dialogs' name buffers: one path for a single choice, and a far
// larger one for multi-select, where the dialog writes the folder and every chosen name into the
// same buffer.
constexpr size_t kPathBuffer = 260;
constexpr size_t kMultiSelectBuffer = 65536;

// The file name with its extension.
std::string FileNameOf(const std::string& path) {
  // Only the name and extension are asked for; the folder part of the path is dropped.
  std::string name, extension;
  CQXFileInfo::SplitPath(path, nullptr, &name, &extension);
  return name + extension;
}


// Replaces the pane in slot with a fresh one: any old window is destroyed and the old object
// deleted first, so a second call, as after a language switch, never leaves two windows behind. On
// a failed Create the slot stays null, which is why later uses check both the pointer and
// GetSafeHwnd. The new pane starts with an empty rectangle; OnSize gives it its place.
template <class Pane>
Pane* MakePane(Pane*& slot, CWnd* parent) {
  // The frame owns its panes: their windows do not delete them.
  if (slot && slot->GetSafeHwnd()) slot->DestroyWindow();
  delete slot;
  slot = nullptr;
  auto* pane = new Pane;
  pane->m_bAutoDelete = FALSE;
  if (!pane->Create(nullptr, "", kPaneStyle, CRect(0, 0, 0, 0), parent)) {
    delete pane;
    return nullptr;
  }
  slot = pane;
  return pane;
}

}  // namespace

// Toolbar buttons and the run's progress and completion arrive as application messages; menu
// commands and their update handlers share the identifiers above.
BEGIN_MESSAGE_MAP(CMainFrame, CMediaFrameBaseWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_TOOLBAR_BUTTON, OnToolbarCommand)
  ON_MESSAGE(WM_PROCESS_PROGRESS, OnProcessProgress)
  ON_MESSAGE(WM_PROCESS_DONE, OnProcessDone)
  ON_COMMAND(commands::kOpenSource, OnOpenSourceVideo)
  ON_COMMAND(commands::kSetDestination, OnSetDestinationVideo)
  ON_COMMAND(commands::kStart, OnStart)
  ON_COMMAND(commands::kStop, OnStop)
  ON_COMMAND(commands::kHelp, OnHelp)
  ON_COMMAND(commands::kToggleButtonBar, OnToggleButtonBar)
  ON_COMMAND(commands::kToggleFileSettings, OnToggleFileSettings)
  ON_COMMAND(commands::kToggleCalcSettings, OnToggleCalcSettings)
  ON_COMMAND(commands::kToggleMedia, OnToggleMedia)
  ON_COMMAND(commands::kToggleStatus, OnToggleStatus)
  ON_COMMAND(commands::kEnglish, OnLanguageEnglish)
  ON_COMMAND(commands::kGerman, OnLanguageGerman)
  ON_COMMAND(commands::kOptions, OnOptions)
  ON_COMMAND(commands::kWebPage, OnWebPage)
  ON_COMMAND(commands::kSettingsReport, OnShowSettingsReport)
  ON_COMMAND(commands::kCompressorAsk, OnCompressorModeAsk)
  ON_COMMAND(commands::kCompressorSame, OnCompressorModeSame)
  ON_COMMAND(commands::kCompressorFavorite, OnCompressorModeFavorite)
  ON_COMMAND(commands::kFavoriteSettings, OnFavoriteCompressorSettings)
  ON_COMMAND(commands::kToggleWorkDir, OnToggleWorkingDirectory)
  ON_COMMAND(commands::kSetWorkDir, OnSetWorkingDirectory)
  ON_UPDATE_COMMAND_UI(commands::kOpenSource, OnUpdateOpenSource)
  ON_UPDATE_COMMAND_UI(commands::kSetDestination, OnUpdateSetDestination)
  ON_UPDATE_COMMAND_UI(commands::kStart, OnUpdateStart)
  ON_UPDATE_COMMAND_UI(commands::kStop, OnUpdateStop)
  ON_UPDATE_COMMAND_UI(commands::kHelp, OnUpdateHelp)
  ON_UPDATE_COMMAND_UI(commands::kToggleButtonBar, OnUpdateToggleButtonBar)
  ON_UPDATE_COMMAND_UI(commands::kToggleFileSettings, OnUpdateToggleFileSettings)
  ON_UPDATE_COMMAND_UI(commands::kToggleCalcSettings, OnUpdateToggleCalcSettings)
  ON_UPDATE_COMMAND_UI(commands::kToggleMedia, OnUpdateToggleMedia)
  ON_UPDATE_COMMAND_UI(commands::kToggleStatus, OnUpdateToggleStatus)
  ON_UPDATE_COMMAND_UI(commands::kEnglish, OnUpdateLanguageEnglish)
  ON_UPDATE_COMMAND_UI(commands::kGerman, OnUpdateLanguageGerman)
  ON_UPDATE_COMMAND_UI(commands::kCompressorAsk, OnUpdateCompressorModeAsk)
  ON_UPDATE_COMMAND_UI(commands::kCompressorSame, OnUpdateCompressorModeSame)
  ON_UPDATE_COMMAND_UI(commands::kCompressorFavorite, OnUpdateCompressorModeFavorite)
  ON_UPDATE_COMMAND_UI(commands::kToggleWorkDir, OnUpdateToggleWorkingDirectory)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() {
  // The accelerators share the menu's resource id; PreTranslateMessage uses them and the
  // destructor frees them.
  m_accelerators = LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(kMenu));
  m_acceleratorsEnabled = true;
  m_guiSet.SetWindowBkColor(kFrameColour);
  // Pane visibility comes from the saved settings; without the application object the members keep
  // their defaults.
  if (CImgStabApp* app = GetImgStabApp()) {
    const CImgStabAppSettings& settings = app->GetSettings();
    m_buttonBarShown = settings.IsPaneVisible(kButtonBar) != 0;
    m_fileSettingsShown = settings.IsPaneVisible(kFileSettings) != 0;
    m_calcSettingsShown = settings.IsPaneVisible(kCalcSettings) != 0;
    m_mediaShown = settings.IsPaneVisible(kMedia) != 0;
    m_statusShown = settings.IsPaneVisible(kStatus) != 0;
  }
  int width = 0;
  int height = 0;
  const CImgStabApp* app = GetImgStabApp();
  // The left column is sized from the file settings dialog template plus a 30-pixel margin: a
  // template measuring 300 by 200 gives a column 330 wide and a file pane 230 high. A failed
  // measure keeps the defaults.
  if (app && app->MeasureDialogTemplate(kFileSettingsDialog, nullptr, 0, &width, &height)) {
    m_columnWidth = width + 30;
    m_fileHeight = height + 30;
  }
  m_spawn.LoadToolBarImages(128);
  m_spawn.AppendToolBarImages(178);
  m_spawn.AppendToolBarImages(1064);
}

CMainFrame::~CMainFrame() {
  // The visibility flags go back to the settings so the next start shows the same panes; the panes
  // are deleted here because their windows do not delete them.
  if (CImgStabApp* app = GetImgStabApp()) {
    CImgStabAppSettings& settings = app->GetSettings();
    settings.SetPaneVisible(kButtonBar, m_buttonBarShown);
    settings.SetPaneVisible(kFileSettings, m_fileSettingsShown);
    settings.SetPaneVisible(kCalcSettings, m_calcSettingsShown);
    settings.SetPaneVisible(kMedia, m_mediaShown);
    settings.SetPaneVisible(kStatus, m_statusShown);
  }
  delete m_buttonBar;
  delete m_settingsView;
  delete m_settingsCalcView;
  delete m_mediaView;
  delete m_statusWnd;
  delete m_timeLine;
  if (m_accelerators) DestroyAcceleratorTable(m_accelerators);
}

// ---------------------------------------------------------------------------------------
// Creation

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CMediaFrameBaseWnd::PreCreateWindow(cs)) return FALSE;
  // The client edge is removed, and the class gets an arrow cursor and no background brush, so the
  // frame's background is left to OnPaint.
  cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
  cs.lpszClass = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
  return TRUE;
}

BOOL CMainFrame::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, void* context) {
  // The title is the resource string up to its first newline: "A\nB" gives "A", and a string
  // without a newline is kept whole because find gives npos and substr then takes everything.
  std::string title = LoadResourceString(resourceId);
  title = title.substr(0, title.find('\n'));
  if (!Create(nullptr, title.c_str(), style, kDefaultRect, parent, MAKEINTRESOURCE(resourceId), 0, context))
    return FALSE;
  // Without a creation context nothing else sends the initial update, so the frame sends it to all
  // its descendants.
  if (!context) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
  return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
  if (CMediaFrameBaseWnd::OnCreate(cs) == -1) return -1;
  if (CImgStabApp* app = GetImgStabApp()) {
    CImgStabAppSettings& settings = app->GetSettings();
    // The stored compressor mode is passed back through its setter, as
    // OnFavoriteCompressorSettings also does after its dialog.
    settings.SetCompressorMode(settings.compressorMode);
    // The processing run reports to this window.
    m_observer.m_window = m_hWnd;
    // The settings hold the observer by address; OnDestroy clears that pointer again only while it
    // still points here.
    settings.notifyWindow = &m_observer;
  }
  // CreatePanes' result becomes OnCreate's: 0 when every pane was made, 1 otherwise.
  return CreatePanes();
}

// Also called after a language switch, where MakePane replaces each existing pane. On success the
// title is reset to the bare product name and the settings panes are filled from the current job.
int CMainFrame::CreatePanes() {
  // Each pane in turn; a pane that cannot be made stops the rest.
  const bool made = MakePane(m_buttonBar, this) && MakePane(m_settingsView, this) &&
                    MakePane(m_settingsCalcView, this) && MakePane(m_mediaView, this) &&
                    MakePane(m_statusWnd, this) && MakePane(m_timeLine, this);
  if (!made) return 1;
  UpdateControls();
  SetWindowText(GetProductName().c_str());
  RefreshSettingsPanes();
  return 0;
}

// ---------------------------------------------------------------------------------------
// Layout

CMainFrame::Layout CMainFrame::GetLayout() const {
  // Gathers everything PaneRect needs into one value, so the layout arithmetic reads no window
  // state; splitter drags change columnWidth and fileHeight, the toggles change the flags.
  Layout layout;
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  layout.width = client.Width();
  layout.height = client.Height();
  layout.columnWidth = m_columnWidth;
  layout.fileHeight = m_fileHeight;
  layout.buttonBar = m_buttonBarShown;
  layout.fileSettings = m_fileSettingsShown;
  layout.calcSettings = m_calcSettingsShown;
  layout.media = m_mediaShown;
  layout.status = m_statusShown;
  layout.timeLine = m_timeLineShown;
  return layout;
}

CRect CMainFrame::GetPaneRect(UINT code) const { return PaneRect(code, GetLayout()); }

// The left column holds file settings above calc settings with a horizontal splitter between;
// media takes the remaining width, with a vertical splitter on the column's right edge. Example:
// an 800x600 client, column 330, file height 300, only file settings and media shown, no bars: f
// grows from 300 to 600 because calc settings is hidden, so file settings is
// (0,0,330-kSplitterSize,600) and media is (330,0,800,600).
CRect CMainFrame::PaneRect(UINT code, const Layout& l) {
  const bool F = l.fileSettings;
  const bool S = l.calcSettings;
  const bool M = l.media;
  const int W = l.width;
  const int H = l.height;
  const int b = l.buttonBar ? kButtonBarHeight : 0;
  const int t = l.timeLine ? kTimeLineHeight : 0;
  const int s = l.status ? kStatusHeight : 0;
  // A splitter exists only between two shown neighbours: the vertical one between column and
  // media, the horizontal one between the two settings panes.
  const int gv = F && M ? kSplitterSize : 0;
  const int gh = S && F ? kSplitterSize : 0;
  int cw = F || S ? l.columnWidth : 0;
  // With no media beside it the column spans the window: a width of 800 makes cw 800 whatever
  // columnWidth holds.
  if ((F || S) && !M) cw = W;
  int m = M ? W - l.columnWidth : 0;
  // Media alone spans the whole width.
  if (M && !F && !S) m = W;
  int f = F ? l.fileHeight : 0;
  // r is the height left for calc settings below the bars, the file pane and the splitter; when
  // calc settings is hidden that height goes to the file pane instead and r drops to zero.
  int r = H - f - s - b - gh;
  if (F && !S) f += r;
  if (!S) r = 0;
  switch (code) {
    case kButtonBar: return CRect(0, 0, l.buttonBar ? W : 0, b);
    case kTimeLine: return CRect(0, b, l.timeLine ? W : 0, b + t);
    case kFileSettings: return CRect(0, b + t, cw - gv, b + t + f);
    case kHorizontalSplitter: return CRect(0, b + t + f, cw - gv, b + t + f + gh);
    case kCalcSettings: return CRect(0, b + t + f + gh, cw - gv, b + t + f + gh + r - t);
    case kMedia: return CRect(cw, b + t, cw + m, H - s);
    case kStatus: return CRect(0, H - s, W, H);
    case kVerticalSplitter: return CRect(cw - gv, b + t, cw, H - s);
    default: return CRect(0, 0, 0, 0);
  }
}

// Moves each pane that has a window to its rectangle; a hidden pane is not hidden as a window but
// gets a rectangle with no area. The full invalidate repaints the splitter strips.
void CMainFrame::OnSize(UINT type, int cx, int cy) {
  CMediaFrameBaseWnd::OnSize(type, cx, cy);
  struct {
    CWnd* pane;
    UINT code;
  } const panes[] = {{m_buttonBar, kButtonBar},     {m_timeLine, kTimeLine}, {m_settingsView, kFileSettings},
                     {m_settingsCalcView, kCalcSettings}, {m_mediaView, kMedia},   {m_statusWnd, kStatus}};
  for (const auto& p : panes)
    if (p.pane && p.pane->GetSafeHwnd()) p.pane->MoveWindow(GetPaneRect(p.code), TRUE);
  Invalidate();
}

void CMainFrame::RelayoutPanes() {
  CRect client;
  GetClientRect(&client);
  // Reuses OnSize with the current client size, so a flag or splitter change lays out exactly as a
  // resize would.
  OnSize(SIZE_RESTORED, client.Width(), client.Height());
}

// Maps a pane code to its visibility member; the splitter codes and any other code give null.
bool* CMainFrame::PaneFlag(UINT code) {
  switch (code) {
    case kButtonBar: return &m_buttonBarShown;
    case kFileSettings: return &m_fileSettingsShown;
    case kCalcSettings: return &m_calcSettingsShown;
    case kMedia: return &m_mediaShown;
    case kStatus: return &m_statusShown;
    case kTimeLine: return &m_timeLineShown;
    default: return nullptr;
  }
}

CMediaFrameBaseWnd* CMainFrame::GetPane(UINT code) const {
  switch (code) {
    case kButtonBar: return m_buttonBar;
    case kFileSettings: return m_settingsView;
    case kCalcSettings: return m_settingsCalcView;
    case kMedia: return m_mediaView;
    case kStatus: return m_statusWnd;
    case kTimeLine: return m_timeLine;
    default: return nullptr;
  }
}

bool CMainFrame::IsPaneShown(UINT code) const { return *const_cast<CMainFrame*>(this)->PaneFlag(code); }

// Flips the flag and lays out again at once; the settings only learn the new state in the
// destructor.
void CMainFrame::TogglePane(UINT code) {
  bool* flag = PaneFlag(code);
  *flag = !*flag;
  RelayoutPanes();
}

// With media or file settings shown only the two splitter strips are filled with the frame colour;
// otherwise everything below the time line is drawn by DrawBackground. In both branches the paint
// DC goes out of scope before Default runs.
void CMainFrame::OnPaint() {
  if (m_mediaShown || m_fileSettingsShown) {
    {
      CPaintDC dc(this);
      for (UINT code : {kVerticalSplitter, kHorizontalSplitter}) {
        const CRect strip = GetPaneRect(code);
        FillRectSolid(&dc, strip.left, strip.top, strip.right, strip.bottom, m_guiSet.GetWindowBkColor());
      }
    }
    Default();
    return;
  }
  {
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    client.top = GetPaneRect(kTimeLine).bottom;
    // Drawing goes to a memory DC covering the area from the time line's bottom down; the old font
    // is put back before that DC is released.
    CQXMemDC dc(&paint, client);
    dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = dc.SelectObject(&m_guiSet.GetFont());
    DrawBackground(&dc);
    dc.SelectObject(oldFont);
  }
  Default();
}

// ---------------------------------------------------------------------------------------
// Splitters

void CMainFrame::OnLButtonDown(UINT flags, CPoint point) {
  // A press on a splitter takes the mouse capture so the drag keeps arriving outside the strip;
  // m_dragMode 0 marks the vertical splitter, 1 the horizontal one. A press elsewhere starts no
  // drag.
  if (GetPaneRect(kVerticalSplitter).PtInRect(point)) {
    SetCapture();
    m_dragMode = 0;
    SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
  } else if (GetPaneRect(kHorizontalSplitter).PtInRect(point)) {
    SetCapture();
    m_dragMode = 1;
    SetCursor(LoadCursor(nullptr, IDC_SIZENS));
  }
  CMediaFrameBaseWnd::OnLButtonDown(flags, point);
}

void CMainFrame::OnMouseMove(UINT flags, CPoint point) {
  if (GetPaneRect(kVerticalSplitter).PtInRect(point)) {
    // The cursor shown before entering a strip is remembered, to be put back when the mouse leaves
    // with no capture held, or at release.
    m_savedCursor = GetCursor();
    SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
  } else if (GetPaneRect(kHorizontalSplitter).PtInRect(point)) {
    m_savedCursor = GetCursor();
    SetCursor(LoadCursor(nullptr, IDC_SIZENS));
  } else if (m_savedCursor && GetCapture() == nullptr) {
    SetCursor(m_savedCursor);
  }
  // Only while this window holds the capture does a move resize, setting the dragged splitter at
  // the pointer.
  if (GetCapture() == this) {
    if (m_dragMode == 1) {
      // The file pane's height is measured from below the bars: with both bars hidden and the
      // pointer at y 250, fileHeight becomes 250.
      const int top = (m_buttonBarShown ? kButtonBarHeight : 0) + (m_timeLineShown ? kTimeLineHeight : 0);
      m_fileHeight = point.y - top;
    } else {
      CRect client;
      GetClientRect(&client);
      // The column ends at the pointer: in an 800-wide client with x at 300, the column is 300 and
      // the remaining width 500.
      m_columnWidth = point.x;
      m_remainingWidth = client.Width() - point.x;
    }
    RelayoutPanes();
  }
  CMediaFrameBaseWnd::OnMouseMove(flags, point);
}

void CMainFrame::OnLButtonUp(UINT flags, CPoint point) {
  if (GetCapture() != nullptr) {
    ReleaseCapture();
    // Ending the drag puts back the cursor remembered on entering the strip.
    if (m_savedCursor) SetCursor(m_savedCursor);
  }
  CMediaFrameBaseWnd::OnLButtonUp(flags, point);
}

// ---------------------------------------------------------------------------------------
// Command routing

BOOL CMainFrame::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  // Commands go to the panes first in this order, then to the frame's own map, then to the
  // application; the first handler found ends the search, so a pane handling an id hides the
  // frame's handler for it.
  CWnd* const panes[] = {m_buttonBar, m_settingsView, m_settingsCalcView, m_timeLine, m_mediaView, m_statusWnd};
  for (CWnd* pane : panes)
    if (pane && pane->GetSafeHwnd() && pane->OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
  if (CMediaFrameBaseWnd::OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
  // Last the application object, whose map holds the About command.
  CImgStabApp* app = GetImgStabApp();
  return app && app->OnCmdMsg(id, code, extra, handlerInfo);
}

BOOL CMainFrame::PreTranslateMessage(MSG* message) {
  if (m_acceleratorsEnabled && m_accelerators) {
    // WM_KEYDOWN through WM_SYSCHAR covers the key and character messages; only those are offered
    // to the accelerator table, and a translated one is consumed.
    const bool key = message->message >= WM_KEYDOWN && message->message <= WM_SYSCHAR;
    if (key && TranslateAccelerator(m_hWnd, m_accelerators, message)) return TRUE;
    return CMediaFrameBaseWnd::PreTranslateMessage(message);
  }
  return CMediaFrameBaseWnd::PreTranslateMessage(message);
}

// Toolbar buttons reach the same handlers as the menu; Exit posts WM_CLOSE so OnClose still asks
// about a running job. Unknown ids are ignored, and the result is always 1.
LRESULT CMainFrame::OnToolbarCommand(WPARAM command, LPARAM) {
  switch (command) {
    case commands::kOpenSource: OnOpenSourceVideo(); break;
    case commands::kStart: OnStart(); break;
    case commands::kHelp: OnHelp(); break;
    case commands::kStop: OnStop(); break;
    case ID_APP_EXIT: PostMessage(WM_CLOSE); break;
    default: break;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------
// Helpers

bool CMainFrame::Processing() const {
  const CImgStabApp* app = GetImgStabApp();
  return app && app->IsProcessing() != 0;
}

std::string CMainFrame::LoadResourceString(UINT id) {
  const CImgStabApp* app = GetImgStabApp();
  // An empty string when there is no application object.
  return app ? app->LoadAppString(id) : std::string();
}

// Every box the frame shows this way is captioned with the product name and owned by this window.
int CMainFrame::ShowBox(const std::string& text, UINT type) const {
  const std::string caption = GetProductName();
  return MessageBox(m_hWnd, text.c_str(), caption.c_str(), type);
}

std::string CMainFrame::GetProductName() const {
  const CImgStabApp* app = GetImgStabApp();
  if (!app || !app->GetVersionInfo()) return {};
  return app->GetVersionInfo()->GetProductName();
}

std::string CMainFrame::InitialFolder() const {
  const CImgStabApp* app = GetImgStabApp();
  if (!app) return {};
  const CImgStabAppSettings& settings = const_cast<CImgStabApp*>(app)->GetSettings();
  return settings.useWorkDir ? settings.workDir : std::string();
}

std::string CMainFrame::ProgressTitle(const std::string& format, WPARAM hundredths, const std::string& source,
                                      const std::string& productName) {
  // Single precision, as the title always showed it.
  const float percent = hundredths == 0 ? 0.0f : static_cast<float>(hundredths) * 0.01f;
  return FormatResourceText(format, std::string(), percent) + FileNameOf(source) + " - " + productName;
}

std::string CMainFrame::FileDialogErrorText(DWORD error, const char* buffer) {
  char text[128];
  if (error == FNERR_BUFFERTOOSMALL) {
    // The dialog writes the size it needs into the buffer's first two bytes.
    const unsigned needed = buffer ? static_cast<unsigned char>(buffer[0]) | (static_cast<unsigned char>(buffer[1]) << 8) : 0;
    // Low byte first: bytes 0x10 and 0x01 give 272 characters. Any other error is shown by its
    // hexadecimal code; snprintf cuts either text to the 128-byte buffer.
    std::snprintf(text, sizeof text, "Filename buffer too small. It needs to be %d characters in size.",
                  static_cast<int>(needed));
  } else {
    std::snprintf(text, sizeof text, "Common dialog error! (%x)", static_cast<unsigned>(error));
  }
  return text;
}

// ---------------------------------------------------------------------------------------
// Operations of the settings forms

void CMainFrame::OnOpenSourceVideo() {
  // Single mode opens one file and makes it the source at once; batch mode lets several be chosen,
  // adds them to the batch list and makes the last one the source. Without the application object
  // nothing happens.
  CImgStabApp* app = GetImgStabApp();
  if (!app) return;
  CImgStabAppSettings& settings = app->GetSettings();
  const std::string title = LoadResourceString(strings::kOpenTitle);
  const std::string folder = InitialFolder();
  // Every video the program reads shows at first, not only AVI files.
  const std::string filter = CSourceProbe::VideoFileFilter() + kVideoFilters;
  if (!settings.batchMode) {
    CFileDialog dialog(TRUE, nullptr, settings.job.source.c_str(),
                       OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, filter.c_str(), this);
    // The current source prefills the dialog; the zero-filled buffer and a copy of at most size-1
    // characters keep it terminated however long the path is.
    std::vector<char> buffer(kPathBuffer, '\0');
    std::strncpy(buffer.data(), settings.job.source.c_str(), buffer.size() - 1);
    dialog.m_ofn.lpstrFile = buffer.data();
    dialog.m_ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    // title and folder live until the function returns, so these pointers stay valid through
    // DoModal; an empty folder leaves the starting folder to the dialog.
    dialog.m_ofn.lpstrTitle = title.c_str();
    dialog.m_ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    if (dialog.DoModal() == IDOK) SetSourceVideo(dialog.GetPathName());
    return;
  }
  CFileDialog dialog(TRUE, nullptr, nullptr,
                     OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER,
                     filter.c_str(), this);
  std::vector<char> buffer(kMultiSelectBuffer, '\0');
  std::strncpy(buffer.data(), settings.job.source.c_str(), buffer.size() - 1);
  dialog.m_ofn.lpstrFile = buffer.data();
  dialog.m_ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  dialog.m_ofn.lpstrTitle = title.c_str();
  if (dialog.DoModal() != IDOK) {
    // A dialog that failed says why; one the user cancelled says nothing.
    if (const DWORD error = CommDlgExtendedError()) ShowBox(FileDialogErrorText(error, buffer.data()), MB_OK);
    return;
  }
  // Each chosen file goes to the head of the list, so the batch runs them last chosen first.
  std::string last;
  // Files A, B, C returned in that order leave the list starting C, B, A ahead of what it already
  // held, and C becomes the source.
  for (POSITION at = dialog.GetStartPosition(); at != nullptr;) {
    last = dialog.GetNextPathName(at);
    settings.batchList.insert(settings.batchList.begin(), last);
  }
  // The files just chosen run from the list's head at the next Start, whatever Start ran
  // before (a single run leaves the list without a position).
  if (last.empty()) return;
  m_batchRestart = true;
  // Setting the source also reads its format, which OnStart compares each batch item against.
  SetSourceVideo(last);
}

// Only AVI names are offered; replacing an existing file is asked about at Start, not here, since
// the dialog gets no overwrite prompt flag.
void CMainFrame::OnSetDestinationVideo() {
  CImgStabApp* app = GetImgStabApp();
  if (!app) return;
  const std::string title = LoadResourceString(strings::kDestinationTitle);
  const std::string folder = InitialFolder();
  CStabilizationJob& job = app->GetJob();
  CFileDialog dialog(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, kAviFilter, this);
  std::vector<char> buffer(kPathBuffer, '\0');
  std::strncpy(buffer.data(), job.destination.c_str(), buffer.size() - 1);
  dialog.m_ofn.lpstrFile = buffer.data();
  dialog.m_ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  dialog.m_ofn.lpstrTitle = title.c_str();
  dialog.m_ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  if (dialog.DoModal() == IDOK) SetDestinationVideo(dialog.GetPathName());
}

// Open videos are closed before the job changes; the destination is derived from the new source,
// the target rectangle goes to all zeros before the format is read, and motion correction is reset
// to 0.
void CMainFrame::SetSourceVideo(const std::string& path) {
  CImgStabApp* app = GetImgStabApp();
  if (!app) return;
  if (m_mediaView && m_mediaView->GetSafeHwnd()) m_mediaView->CloseAllVideos();
  CStabilizationJob& job = app->GetJob();
  job.source = path;
  job.destination = app->MakeDestinationName(path);
  job.targetLeft = 0;
  job.targetTop = 0;
  job.targetWidth = 0;
  job.targetHeight = 0;
  app->ReadSourceVideoInfo();
  if (m_settingsCalcView && m_settingsCalcView->GetSafeHwnd()) m_settingsCalcView->SetMotionCorrection(0);
  UpdateControls();
  RefreshSettingsPanes();
  // A file that cannot be stabilized is said so now, with what to do, not first at Start.
  if (const std::string cause = CFailureHint::ForSource(path); !cause.empty()) ShowBox(cause, MB_OK | MB_ICONWARNING);
}

// Closes only the media pane's video at index 1 before the new destination is stored.
void CMainFrame::SetDestinationVideo(const std::string& path) {
  CImgStabApp* app = GetImgStabApp();
  if (!app) return;
  if (m_mediaView && m_mediaView->GetSafeHwnd()) m_mediaView->CloseVideo(1);
  app->GetJob().destination = path;
  RefreshSettingsPanes();
}

// Reloads the file settings pane from the job and redisplays the calculation values; a pane
// without a window is skipped.
void CMainFrame::RefreshSettingsPanes() {
  if (m_settingsView && m_settingsView->GetSafeHwnd()) m_settingsView->ReloadFromJob();
  if (m_settingsCalcView && m_settingsCalcView->GetSafeHwnd()) m_settingsCalcView->RedisplayValues();
}

// Start is enabled on the toolbar only when CQXFileInfo accepts the source path, not merely when
// it is non-empty as the menu rule checks. The settings and media panes each get the processing
// state through EnableFrame.
void CMainFrame::UpdateControls() {
  if (!m_hWnd) return;
  CImgStabApp* app = GetImgStabApp();
  const bool processing = Processing();
  if (m_buttonBar && m_buttonBar->GetSafeHwnd()) {
    bool sourceExists = false;
    if (app && !app->GetJob().source.empty()) {
      CQXFileInfo info;
      sourceExists = info.SetPath(app->GetJob().source) != 0;
    }
    m_buttonBar->EnableButton(commands::kOpenSource, !processing, false);
    m_buttonBar->EnableButton(commands::kStart, !processing && sourceExists, false);
    m_buttonBar->EnableButton(commands::kStop, processing, false);
    m_buttonBar->Invalidate();
  }
  CMediaFrameBaseWnd* const panes[] = {m_settingsView, m_settingsCalcView, m_mediaView};
  for (CMediaFrameBaseWnd* pane : panes)
    if (pane && pane->GetSafeHwnd()) pane->EnableFrame(processing);
}

void CMainFrame::PlayVideo(int index) {
  if (m_mediaView && m_mediaView->GetSafeHwnd()) m_mediaView->PlayVideo(index);
}

// ---------------------------------------------------------------------------------------
// Processing

void CMainFrame::EndBatch(bool clearSource) {
  // Leaves the batch with an empty list and no position, and marks the next Start to read the list
  // from its head; the source is kept unless clearSource. Both callers have checked the
  // application object first.
  CImgStabAppSettings& settings = GetImgStabApp()->GetSettings();
  m_batchRestart = true;
  if (clearSource) settings.job.source.clear();
  settings.job.destination.clear();
  settings.batchList.clear();
  settings.batchPosition = CImgStabAppSettings::kNoPosition;
}

// The checks run in order: compressor choice for output mode 0, crop warning for mode 1, next
// batch item and its frame size, source equal to destination, and replacing an existing
// destination. A failing check leaves ok false and starts nothing; the status pane and controls
// are updated either way.
void CMainFrame::OnStart() {
  CImgStabApp* app = GetImgStabApp();
  if (!app) return;
  CImgStabAppSettings& settings = app->GetSettings();
  CStabilizationJob& job = settings.job;
  m_batchRanOut = false;
  // After a new file choice or the end of a batch the list is read from its head again; an empty
  // list gets no position.
  if (m_batchRestart) {
    settings.batchPosition = settings.batchList.empty() ? CImgStabAppSettings::kNoPosition : 0;
    m_batchRestart = false;
  }
  // A run already going only refreshes the controls; the restart mark above is still consumed.
  if (Processing()) {
    UpdateControls();
    return;
  }
  if (m_mediaView && m_mediaView->GetSafeHwnd()) m_mediaView->CloseAllVideos();

  bool ok = false;
  // Output mode 0 asks for a compressor only in compressor mode 0; a dialog that could not be
  // shown gives -1, is reported, and counts as not confirmed. An output mode other than 0 or 1
  // leaves ok false.
  if (settings.outputMode == 0) {
    if (settings.compressorMode != 0) {
      ok = true;
    } else {
      CCompressorDlg dialog(this);
      const INT_PTR answer = dialog.DoModal();
      if (answer == -1) app->ShowDialogFailure("the compressor dialog", CCompressorDlg::IDD);
      ok = answer == IDOK;
    }
  } else if (settings.outputMode == 1) {
    // Crop mode 1 in this output mode only warns; the run still starts.
    if (job.cropMode == 1) ShowBox(LoadResourceString(strings::kCropWithDv), MB_OK);
    ok = true;
  }

  if (ok && settings.batchMode) {
    // The frame size held before the item is taken is what the item must match: a previous 720x576
    // source followed by a 640x480 item ends the batch, clears the source and says the sizes
    // differ.
    const LONG width = settings.sourceFormat.biWidth;
    const LONG height = settings.sourceFormat.biHeight;
    job.source = settings.GetNextBatchItem();
    // An empty item means the list is used up: the batch ends without a message, and m_batchRanOut
    // keeps the last run's outcome in the status pane.
    if (job.source.empty()) {
      ok = false;
      EndBatch(false);
      m_batchRanOut = true;
    } else {
      job.destination = app->MakeDestinationName(job.source);
      app->ReadSourceVideoInfo();
      UpdateControls();
      RefreshSettingsPanes();
      if (settings.sourceFormat.biWidth != width || settings.sourceFormat.biHeight != height) {
        ok = false;
        EndBatch(true);
        ShowBox(LoadResourceString(strings::kSizesDiffer), MB_OK);
      }
    }
  }

  // The run would write its result over the file it reads.
  if (ok && CImgStabApp::SameFile(job.source, job.destination)) {
    ok = false;
    ShowBox(app->LoadAppString(app_strings::kSameFile), MB_OK | MB_ICONERROR);
  }

  // With overwrite 0 an existing destination that is not a folder needs confirmation; anything but
  // OK starts nothing.
  if (ok && settings.overwrite == 0) {
    CQXFileInfo destination;
    if (destination.SetPath(job.destination) && !destination.IsDirectory()) {
      const std::string text =
          FormatResourceText(LoadResourceString(strings::kReplace), FileNameOf(job.destination), 0.0);
      if (ShowBox(text, MB_ICONQUESTION | MB_OKCANCEL) != IDOK) ok = false;
    }
  }

  // An existing destination stays until the run's writer puts the new file in its place: a
  // run that fails or is stopped leaves it as it was.
  if (ok) {
    app->StartProcessing(0);
    app->SetProcessing(1);
  }
  if (m_statusWnd && m_statusWnd->GetSafeHwnd()) {
    // A batch that ran out started nothing: its last run's outcome stays in the caption.
    if (!m_batchRanOut) m_statusWnd->SetOutcome(std::string());
    // A zero progress is posted to the status pane whether or not a run started.
    m_statusWnd->PostMessage(WM_PROCESS_PROGRESS, 0, 0);
  }
  UpdateControls();
}

// Only asks the run to stop; the run ends on its own and its done message does the rest.
void CMainFrame::OnStop() {
  if (Processing()) GetImgStabApp()->RequestStop();
}

// wparam carries progress in hundredths of a percent and lparam the value named frames; both go to
// the status pane unchanged before the title is rebuilt.
LRESULT CMainFrame::OnProcessProgress(WPARAM hundredths, LPARAM frames) {
  if (m_statusWnd && m_statusWnd->GetSafeHwnd()) m_statusWnd->PostMessage(WM_PROCESS_PROGRESS, hundredths, frames);
  // The running job's source: the settings' job may have been changed since the start.
  const CImgStabApp* app = GetImgStabApp();
  const std::string source = app ? app->GetRunJob().source : std::string();
  SetWindowText(ProgressTitle(LoadResourceString(strings::kCompleted), hundredths, source, GetProductName()).c_str());
  return 1;
}

// Joins the ended run, turns its outcome into status text and a title, shows the run's queued
// messages, then either starts the next batch item or leaves the batch.
LRESULT CMainFrame::OnProcessDone(WPARAM failed, LPARAM frames) {
  CImgStabApp* app = GetImgStabApp();
  if (app) {
    // The run has posted its last message: its thread is ending.
    app->JoinProcessing();
    app->SetProcessing(0);
  }
  // A stop is no completion; a stop that came after the writer had put the file in place
  // leaves a completed run.
  const bool stopped = failed == 0 && app && app->GetRunResult() == E_ABORT;
  const bool completed = failed == 0 && !stopped;
  const std::string source = app ? FileNameOf(app->GetRunJob().source) : std::string();
  std::string outcome;
  if (completed)
    outcome = FormatResourceText(LoadResourceString(strings::kCompleted), std::string(), 100.0) + source;
  else
    outcome = FormatResourceText(
        LoadResourceString(stopped ? app_strings::kRunStopped : app_strings::kRunFailed), source, 0.0);
  if (m_statusWnd && m_statusWnd->GetSafeHwnd()) {
    // A completion posts 10000 hundredths, the full 100 percent; a stop or failure posts 0.
    m_statusWnd->PostMessage(WM_PROCESS_PROGRESS, completed ? 10000 : 0, frames);
    m_statusWnd->SetOutcome(outcome);
  }
  // A completed run's title is the bare product name; a stop or failure keeps the outcome in front
  // of it.
  const std::string outcomeTitle = completed ? GetProductName() : outcome + " - " + GetProductName();
  SetWindowText(outcomeTitle.c_str());
  // What the run had to say about its failure, shown on this thread: the run did not wait.
  const HWND window = m_hWnd;
  // The whole queue is taken at once under the observer's lock, so no lock is held while the boxes
  // are open.
  for (const auto& [text, type] : m_observer.TakeMessages()) {
    MessageBoxA(nullptr, text.c_str(), nullptr, type);
    // Closed while the box was open (a stop signal does that): the frame is gone.
    if (!::IsWindow(window)) return 0;
  }
  // batchGoesOn is set whenever a further Start was made, even if that Start found the list empty,
  // which m_batchRanOut then reports.
  bool batchGoesOn = false;
  if (app && app->GetSettings().batchMode) {
    // Stop ends the whole batch, also when the file had just been completed.
    if (stopped || app->GetSettings().stopRequested.load() != 0) {
      EndBatch(false);
    } else {
      // Cleared so the nested Start continues from the list's current position rather than its
      // head.
      m_batchRestart = false;
      OnStart();
      batchGoesOn = true;
    }
  }
  RefreshSettingsPanes();
  UpdateControls();
  // The next start of a batch has cleared the status pane, unless the batch ran out: the title
  // goes with the pane.
  SetWindowText(batchGoesOn && !m_batchRanOut ? GetProductName().c_str() : outcomeTitle.c_str());
  return 1;
}

// Does nothing once OnDestroy has cleared m_window, so a run still reporting during teardown posts
// to no window.
void CMainFrame::ProcessObserver::PostMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (m_window) ::PostMessage(m_window, message, wparam, lparam);
}

// Queues a message for this thread to show later in OnProcessDone or to print in OnDestroy; the
// lock guards the queue against the frame taking it at the same moment.
void CMainFrame::ProcessObserver::ShowMessage(const std::string& text, UINT type) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_messages.emplace_back(text, type);
}

// Swaps the queue for an empty one under the lock and returns the old content, so each message is
// taken exactly once.
std::vector<std::pair<std::string, UINT>> CMainFrame::ProcessObserver::TakeMessages() {
  std::lock_guard<std::mutex> hold(m_lock);
  return std::exchange(m_messages, {});
}

// ---------------------------------------------------------------------------------------
// Other commands

void CMainFrame::OnHelp() {
  // Does nothing when no help file is known; HELP_FINDER opens the help's topics.
  const CImgStabApp* app = GetImgStabApp();
  if (!app || app->GetHelpFile().empty()) return;
  WinHelp(m_hWnd, app->GetHelpFile().c_str(), HELP_FINDER, 0);
}

// The application changes its language first; the menu and every pane are then rebuilt from their
// resources.
void CMainFrame::SwitchLanguage(int id) {
  CImgStabApp* app = GetImgStabApp();
  if (!app) return;
  app->SetLanguage(id);
  ReloadMenuAndPanes();
}

void CMainFrame::OnOptions() {
  CPropertySheet sheet(strings::kOptionsCaption, this);
  CAppOptionsPage appPage;
  CDVOptionsPage dvPage;
  CAVIOptionsPage aviPage;
  sheet.AddPage(&appPage);
  sheet.AddPage(&dvPage);
  sheet.AddPage(&aviPage);
  CImgStabApp* app = GetImgStabApp();
  // A sheet whose later page lacks its template would open with that page empty. The pages'
  // templates: general, DV, AVI.
  if (const UINT missing = app ? app->MissingDialogTemplate({182, 180, CAVIOptionsPage::IDD}) : 0) {
    app->ShowDialogFailure("the options sheet", missing);
    return;
  }
  // DoModal gives -1 when the sheet could not be shown; that is reported under the first page's
  // template id.
  if (sheet.DoModal() == -1 && app) app->ShowDialogFailure("the options sheet", 182);
}

void CMainFrame::OnWebPage() {
  CImgStabApp* app = GetImgStabApp();
  // Region 2 selects the regional address; any other region, or no application object, the general
  // one.
  const bool regional = app && app->GetSettings().region == 2;
  const std::string address = LoadResourceString(regional ? strings::kRegionalWebPage : strings::kWebPage);
  // Opened as the shell's "open" would; a page that cannot be opened is named with the cause,
  // also when the desktop's handler fails after it started (then on this thread once it ended).
  const HWND window = m_hWnd;
  const std::string caption = GetProductName();
  // The lambda holds copies of the handle, caption and address, not the frame, so it can still run
  // after this function returns; a window that no longer exists is not used as the box's owner.
  const auto say = [window, caption, address](const std::string& reason) {
    const std::string text =
        "The web page " + address + " could not be opened: " + reason + ". Open it in a browser yourself.";
    MessageBoxA(::IsWindow(window) ? window : nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
  };
  vtui::OpenWithDesktopOrSay(address, say);
}

void CMainFrame::OnShowSettingsReport() {
  if (CImgStabApp* app = GetImgStabApp()) app->ShowSettingsReport();
}

// Compressor mode 0 makes OnStart ask through the compressor dialog; modes 2 and 1 skip it.
void CMainFrame::OnCompressorModeAsk() {
  if (CImgStabApp* app = GetImgStabApp()) app->GetSettings().SetCompressorMode(0);
}

void CMainFrame::OnCompressorModeSame() {
  if (CImgStabApp* app = GetImgStabApp()) app->GetSettings().SetCompressorMode(2);
}

void CMainFrame::OnCompressorModeFavorite() {
  if (CImgStabApp* app = GetImgStabApp()) app->GetSettings().SetCompressorMode(1);
}

// After the dialog, whatever its answer, the current mode is passed back through
// SetCompressorMode.
void CMainFrame::OnFavoriteCompressorSettings() {
  CCompressorFavoriteDlg dialog(this);
  const INT_PTR answer = dialog.DoModal();
  CImgStabApp* app = GetImgStabApp();
  if (!app) return;
  if (answer == -1) app->ShowDialogFailure("the favourite compressor dialog", CCompressorDlg::IDD);
  app->GetSettings().SetCompressorMode(app->GetSettings().compressorMode);
}

void CMainFrame::OnToggleWorkingDirectory() {
  if (CImgStabApp* app = GetImgStabApp()) app->GetSettings().useWorkDir = !app->GetSettings().useWorkDir;
}

// The chosen folder becomes the working folder and is switched on; a cancelled browser changes
// nothing.
void CMainFrame::OnSetWorkingDirectory() {
  CImgStabApp* app = GetImgStabApp();
  if (!app) return;
  CImgStabAppSettings& settings = app->GetSettings();
  CSBDestination browser(m_hWnd, strings::kChooseFolder);
  browser.SetFlags(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT);
  browser.SetInitialSelection(settings.workDir);
  if (!browser.SelectFolder()) return;
  std::string folder = browser.GetSelectedFolder();
  // The working folder is kept with its trailing separator.
  if (folder.empty() || folder.back() != '/') folder += '/';
  // A choice of C:/video is stored as C:/video/, while one already ending in / is stored as it is.
  settings.workDir = folder;
  settings.useWorkDir = 1;
}

// ---------------------------------------------------------------------------------------
// Update rules

void CMainFrame::OnUpdateOpenSource(CCmdUI* cmdUI) { cmdUI->Enable(!Processing()); }

// In batch mode each item's destination is derived from its source in OnStart, so choosing one by
// hand is disabled.
void CMainFrame::OnUpdateSetDestination(CCmdUI* cmdUI) {
  const CImgStabApp* app = GetImgStabApp();
  const bool batch = app && const_cast<CImgStabApp*>(app)->GetSettings().batchMode;
  cmdUI->Enable(!Processing() && !batch);
}

// The menu's Start needs only a non-empty source, a looser rule than the toolbar's in
// UpdateControls.
void CMainFrame::OnUpdateStart(CCmdUI* cmdUI) {
  const CImgStabApp* app = GetImgStabApp();
  const bool source = app && !const_cast<CImgStabApp*>(app)->GetJob().source.empty();
  cmdUI->Enable(!Processing() && source);
}

void CMainFrame::OnUpdateStop(CCmdUI* cmdUI) { cmdUI->Enable(Processing()); }
void CMainFrame::OnUpdateHelp(CCmdUI* cmdUI) { cmdUI->Enable(TRUE); }
void CMainFrame::OnUpdateToggleButtonBar(CCmdUI* cmdUI) { cmdUI->SetCheck(m_buttonBarShown); }
void CMainFrame::OnUpdateToggleFileSettings(CCmdUI* cmdUI) { cmdUI->SetCheck(m_fileSettingsShown); }
void CMainFrame::OnUpdateToggleCalcSettings(CCmdUI* cmdUI) { cmdUI->SetCheck(m_calcSettingsShown); }
void CMainFrame::OnUpdateToggleMedia(CCmdUI* cmdUI) { cmdUI->SetCheck(m_mediaShown); }
void CMainFrame::OnUpdateToggleStatus(CCmdUI* cmdUI) { cmdUI->SetCheck(m_statusShown); }

// Both language items are disabled during a run; the check follows the stored language id.
void CMainFrame::OnUpdateLanguageEnglish(CCmdUI* cmdUI) {
  CImgStabApp* app = GetImgStabApp();
  cmdUI->Enable(!Processing());
  cmdUI->SetCheck(app && app->GetSettings().language == 1033);
}

void CMainFrame::OnUpdateLanguageGerman(CCmdUI* cmdUI) {
  CImgStabApp* app = GetImgStabApp();
  cmdUI->Enable(!Processing());
  cmdUI->SetCheck(app && app->GetSettings().language == 1031);
}

void CMainFrame::OnUpdateCompressorModeAsk(CCmdUI* cmdUI) {
  CImgStabApp* app = GetImgStabApp();
  cmdUI->SetCheck(app && app->GetSettings().compressorMode == 0);
}

void CMainFrame::OnUpdateCompressorModeSame(CCmdUI* cmdUI) {
  CImgStabApp* app = GetImgStabApp();
  cmdUI->SetCheck(app && app->GetSettings().compressorMode == 2);
}

// Without a favourite compressor the item is disabled, and a stored mode 1 falls back to 0 here,
// so the next Start asks for a compressor.
void CMainFrame::OnUpdateCompressorModeFavorite(CCmdUI* cmdUI) {
  CImgStabApp* app = GetImgStabApp();
  if (app && app->GetFavorite()) {
    cmdUI->SetCheck(app->GetSettings().compressorMode == 1);
    return;
  }
  cmdUI->Enable(FALSE);
  if (app && app->GetSettings().compressorMode == 1) app->GetSettings().compressorMode = 0;
}

// The item is enabled, and its check set, only once a working folder has been chosen.
void CMainFrame::OnUpdateToggleWorkingDirectory(CCmdUI* cmdUI) {
  CImgStabApp* app = GetImgStabApp();
  const bool folder = app && !app->GetSettings().workDir.empty();
  cmdUI->Enable(folder);
  if (folder) cmdUI->SetCheck(app->GetSettings().useWorkDir != 0);
}

// ---------------------------------------------------------------------------------------
// Language

void CMainFrame::ReloadMenuAndPanes() {
  // The old menu is taken off the window before it is destroyed.
  if (CMenu* old = GetMenu()) {
    SetMenu(nullptr);
    old->DestroyMenu();
  }
  CMenu menu;
  if (menu.LoadMenu(kMenu)) {
    SetMenu(&menu);
    // Detach hands the handle to the window, so the local CMenu does not destroy the menu when it
    // goes out of scope.
    menu.Detach();
  }
  TrimLanguageMenu();
  // CreatePanes replaces every pane; the relayout then places the new windows, which start with
  // empty rectangles.
  CreatePanes();
  RelayoutPanes();
  RefreshSettingsPanes();
}

// Works on the menu bar's popup at index 3. With at most one language, the two items just above
// the working-folder toggle are removed when it sits past position 4, the higher position first so
// the lower one still names the right item.
void CMainFrame::TrimLanguageMenu() {
  const CImgStabApp* app = GetImgStabApp();
  CMenu* bar = GetMenu();
  CMenu* settings = bar ? bar->GetSubMenu(3) : nullptr;
  if (!app || !settings) return;
  if (app->GetLanguageCount() <= 1) {
    for (int position = 0; position < settings->GetMenuItemCount(); ++position) {
      if (settings->GetMenuItemID(position) != commands::kToggleWorkDir) continue;
      if (position > 4) {
        settings->RemoveMenu(static_cast<UINT>(position - 1), MF_BYPOSITION);
        settings->RemoveMenu(static_cast<UINT>(position - 2), MF_BYPOSITION);
      }
      break;
    }
  }
  // A language is offered only with its module (English is the program's own): choosing one
  // without it could only fail. A popup left with one language or none goes with the
  // separator below it.
  const std::vector<WORD>& ids = app->GetLanguageIds();
  const bool german = std::find(ids.begin(), ids.end(), 1031) != ids.end();
  for (int position = 0; position < settings->GetMenuItemCount(); ++position) {
    CMenu* languages = settings->GetSubMenu(position);
    // GetMenuState gives -1 for a missing item, so only the popup holding the English item is
    // handled, and the loop stops after the first such popup.
    if (!languages || languages->GetMenuState(commands::kEnglish, MF_BYCOMMAND) == static_cast<UINT>(-1)) continue;
    if (!german) languages->DeleteMenu(commands::kGerman, MF_BYCOMMAND);
    // A popup left with one item or none is deleted; the item that then takes its position goes
    // too when it is a separator, whose ID reads 0.
    if (languages->GetMenuItemCount() <= 1) {
      settings->DeleteMenu(static_cast<UINT>(position), MF_BYPOSITION);
      if (position < settings->GetMenuItemCount() && settings->GetMenuItemID(position) == 0)
        settings->DeleteMenu(static_cast<UINT>(position), MF_BYPOSITION);
    }
    break;
  }
  DrawMenuBar();
}

// ---------------------------------------------------------------------------------------
// Placement and closing

void CMainFrame::SaveWindowPlacement() {
  // Saved as text in the registry's Settings section under winpos; a maximized window is marked so
  // a restore can maximize it again.
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(&placement)) return;
  placement.flags = IsZoomed() ? WPF_RESTORETOMAXIMIZED : 0;
  theRegistry.SetSection("Settings");
  theRegistry.WriteString("winpos", FormatWindowPlacement(placement).c_str());
}

// False when nothing was saved or the text does not parse; a parsed placement always comes back
// with SW_RESTORE, whatever show state was saved.
bool CMainFrame::LoadWindowPlacement(WINDOWPLACEMENT* placement) {
  char text[CRQRegistry::kMaxText] = "";
  theRegistry.SetSection("Settings");
  if (theRegistry.ReadString("winpos", text) != S_OK) text[0] = '\0';
  if (text[0] == '\0' || !ParseWindowPlacement(text, placement)) return false;
  placement->showCmd = SW_RESTORE;
  return true;
}

void CMainFrame::RestoreWindowPlacement(int showCommand) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  CRect wanted;
  if (LoadWindowPlacement(&placement)) {
    // The caller's show command wins unless it is the plain SW_SHOWNORMAL.
    if (showCommand != SW_SHOWNORMAL) placement.showCmd = static_cast<UINT>(showCommand);
    SetWindowPlacement(&placement);
    ShowWindow(static_cast<int>(placement.showCmd));
    wanted = placement.rcNormalPosition;
  } else {
    // Without a saved placement the default size is centred: on a 1920x1080 screen the window
    // spans 560,240 to 1360,840.
    const int left = GetSystemMetrics(SM_CXSCREEN) / 2 - kDefaultWidth / 2;
    const int top = GetSystemMetrics(SM_CYSCREEN) / 2 - kDefaultHeight / 2;
    wanted = CRect(left, top, left + kDefaultWidth, top + kDefaultHeight);
    MoveWindow(&wanted, FALSE);
    ShowWindow(SW_SHOW);
  }
  // The window system adds its frame only when the window is first shown, around a rectangle
  // that was placed without it: placed again now, the window keeps the size it was saved with
  // instead of growing by its frame at every start.
  WINDOWPLACEMENT now{};
  now.length = sizeof now;
  if (!IsZoomed() && !IsIconic() && GetWindowPlacement(&now) && CRect(now.rcNormalPosition) != wanted)
    MoveWindow(&wanted, TRUE);
}

// While a run is going the user must confirm; Cancel keeps the window open and the run going.
void CMainFrame::OnClose() {
  if (Processing() &&
      ShowBox(LoadResourceString(strings::kStillProcessing), MB_ICONQUESTION | MB_OKCANCEL) != IDOK)
    return;
  CMediaFrameBaseWnd::OnClose();
}

void CMainFrame::OnDestroy() {
  // The placement is saved first, while the window still exists.
  SaveWindowPlacement();
  if (CImgStabApp* app = GetImgStabApp()) {
    // A run still going stops first: it posts to this window until it ends. It never waits
    // for this thread (its messages are kept for the frame), so the wait ends.
    if (app->IsProcessing()) app->RequestStop();
    app->JoinProcessing();
    app->SetProcessing(0);
    if (app->GetSettings().notifyWindow == &m_observer) app->GetSettings().notifyWindow = nullptr;
  }
  // From here the observer posts nowhere, even if the settings still hold it.
  m_observer.m_window = nullptr;
  // A failure the run met as the window went still gets said, where no box is needed.
  for (const auto& [text, type] : m_observer.TakeMessages())
    std::fprintf(stderr, "%s: %s\n", vt::ProgramName().c_str(), text.c_str());
  // HELP_QUIT tells the help system the frame no longer needs it.
  if (const CImgStabApp* app = GetImgStabApp()) WinHelp(m_hWnd, app->GetHelpFile().c_str(), HELP_QUIT, 0);
  CMediaFrameBaseWnd::OnDestroy();
}
