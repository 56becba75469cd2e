/*
 * Drives one filter graph for a player window. Open closes any earlier graph, creates the graph
 * with its control, event, video window and position interfaces, renders the file, parents the
 * video window to the owner, reads the frame rate and cues the first frame. The playback methods
 * then act on those interfaces and answer S_FALSE or -1 when the one they need is missing. Every
 * failure passes through Report, which sends a resource text to the owner, and every state change
 * passes through SetState. The destructor runs Close, which releases all the interfaces.
 */
#include "CDirectShow.h"

#include <cmath>

#include "Automation.h"
#include "CWinApp.h"
#include "CWnd.h"
#include "Com.h"
#include "MediaInterfaces.h"
#include "ModuleResources.h"

namespace {
// Failure texts of the program's string table.
constexpr UINT kTextNoGraph = 156;
constexpr UINT kTextNoControl = 157;
constexpr UINT kTextNoEvent = 158;
constexpr UINT kTextNoVideoWindow = 159;
constexpr UINT kTextNoPosition = 160;
constexpr UINT kTextNoBasicVideo = 162;
constexpr UINT kTextNoBasicAudio = 163;
constexpr UINT kTextMoveWindow = 164;
constexpr UINT kTextPause = 165;
constexpr UINT kTextPlayback = 166;
constexpr UINT kTextHeight = 168;
constexpr UINT kTextWidth = 169;
constexpr UINT kTextSetPosition = 171;
constexpr UINT kTextNoDecompressor = 257;
constexpr UINT kTextVideoNotRendered = 258;

constexpr double kDefaultRate = 25.0;
// IBasicAudio volumes run from 0, full volume, down to -10000, silence.
constexpr LONG kFullVolume = 0;
constexpr LONG kSilence = -10000;

// Nulling the pointer lets a second Close, and CreateGraph's checks, see the interface as gone.
template <typename T>
void ReleaseInterface(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

template <typename T>
HRESULT QueryGraph(IUnknown* graph, REFIID riid, T** p) {
  return graph->QueryInterface(riid, reinterpret_cast<void**>(p));
}

OAHWND HandleOf(CWnd* window) { return window ? reinterpret_cast<OAHWND>(window->GetSafeHwnd()) : 0; }
}  // namespace

CDirectShow::CDirectShow() = default;

CDirectShow::~CDirectShow() { Close(); }

double CDirectShow::RateFromFrameTime(HRESULT hr, double frameTime) {
  // A frame time of 0.04 s gives 25 frames per second. A failed read, or a time that is zero,
  // negative or NaN (the negated test catches NaN), gives the default 25.
  if (FAILED(hr) || !(frameTime > 0.0)) return kDefaultRate;
  const double rate = 1.0 / frameTime;
  // A tiny positive frame time can make 1.0 / frameTime infinite, and that also falls back to 25.
  return rate > 0.0 && std::isfinite(rate) ? rate : kDefaultRate;
}

void CDirectShow::SetFrameRate(double rate) {
  m_frameRate = rate > 0.0 && std::isfinite(rate) ? rate : kDefaultRate;
}

void CDirectShow::SendToOwner(UINT message, WPARAM wParam, LPARAM lParam) {
  // SendMessage is synchronous, so the owner has handled the message before this returns.
  if (m_owner && m_owner->GetSafeHwnd()) m_owner->SendMessage(message, wParam, lParam);
}

void CDirectShow::SetState(int state) {
  m_state = state;
  SendToOwner(WM_DIRECTSHOW_STATE, static_cast<WPARAM>(state), 0);
}

HRESULT CDirectShow::Report(HRESULT hr, UINT textId) {
  // Report does nothing on success or without an owner, and it hands hr back unchanged so that
  // callers can wrap it in FAILED(...).
  if (FAILED(hr) && m_owner) {
    // The receiver copies the text when it keeps it: it lives for this message only.
    char text[1024] = "";
    LoadString(AfxGetResourceHandle(), textId, text, sizeof text);
    SendToOwner(WM_DIRECTSHOW_ERROR, reinterpret_cast<WPARAM>(text), 0);
  }
  return hr;
}

bool CDirectShow::CreateGraph() {
  // Interfaces already held are kept, and only the missing ones are requested.
  if (!m_graph) {
    const HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                        reinterpret_cast<void**>(&m_graph));
    if (FAILED(Report(hr, kTextNoGraph))) {
      // On failure m_graph is set back to null, so later calls see no graph.
      m_graph = nullptr;
      return false;
    }
  }
  if (!m_control && FAILED(Report(QueryGraph(m_graph, IID_IMediaControl, &m_control), kTextNoControl)))
    m_control = nullptr;
  if (!m_event && FAILED(Report(QueryGraph(m_graph, IID_IMediaEventEx, &m_event), kTextNoEvent)))
    m_event = nullptr;
  if (!m_videoWindow && FAILED(Report(QueryGraph(m_graph, IID_IVideoWindow, &m_videoWindow), kTextNoVideoWindow)))
    m_videoWindow = nullptr;
  if (!m_position && FAILED(Report(QueryGraph(m_graph, IID_IMediaPosition, &m_position), kTextNoPosition)))
    m_position = nullptr;
  // Each missing interface has already been reported on its own before this single false.
  if (!m_control || !m_event || !m_videoWindow || !m_position) return false;
  m_eventHandle = 0;
  // Events arrive as WM_DIRECTSHOW_EVENT through the notify window set in Open, not through this
  // handle.
  m_event->GetEventHandle(&m_eventHandle);
  return true;
}

bool CDirectShow::HasVideo() {
  IBasicVideo* video = nullptr;
  // A graph that rendered only audio either lacks the video interface or reports no positive size,
  // so it counts as having no video.
  if (FAILED(QueryGraph(m_graph, IID_IBasicVideo, &video))) return false;
  LONG width = 0, height = 0;
  const bool shown = SUCCEEDED(video->get_SourceWidth(&width)) && SUCCEEDED(video->get_SourceHeight(&height)) &&
                     width > 0 && height > 0;
  video->Release();
  return shown;
}

BOOL CDirectShow::Open(LPCSTR fileName, CWnd* owner) {
  const std::string name = fileName ? fileName : "";
  // Only an open file is kept: after Close or a failed Open the same name opens again.
  if (m_state != kClosed && name == m_fileName) return TRUE;
  m_owner = owner;
  m_fileName = name;
  // RenderFile takes a wide string, so the UTF-8 name is converted to UTF-16.
  const std::u16string wideName = vt::Utf8ToUtf16(name);
  // Close runs after m_owner is set, so the new owner receives the state-0 message, and the name
  // stored above survives it.
  Close();
  // A graph without one of its interfaces cannot show the video: nothing more is tried.
  if (!CreateGraph()) return FALSE;

  const HRESULT hr = m_graph->RenderFile(wideName.c_str(), nullptr);
  // A missing decompressor gets its own text. E_FAIL is passed because Report sends only for a
  // failure code.
  if (hr == VFW_E_NO_DECOMPRESSOR) {
    Report(E_FAIL, kTextNoDecompressor);
    return FALSE;
  }
  // A file whose video was left out, or that has none, has nothing to show.
  if (hr == VFW_S_VIDEO_NOT_RENDERED || (SUCCEEDED(hr) && !HasVideo())) {
    Report(E_FAIL, kTextVideoNotRendered);
    return FALSE;
  }
  if (FAILED(Report(hr, kTextPlayback))) return FALSE;

  // Owner, child style and message drain tie the video window to the owner: it draws inside the
  // owner, and its mouse and key messages go to the owner.
  m_videoWindow->put_Owner(HandleOf(owner));
  m_videoWindow->put_WindowStyle(static_cast<LONG>(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
  m_videoWindow->put_MessageDrain(HandleOf(owner));
  // The event interface rides in lParam of each WM_DIRECTSHOW_EVENT.
  m_event->SetNotifyWindow(HandleOf(owner), static_cast<LONG>(WM_DIRECTSHOW_EVENT), reinterpret_cast<LONG_PTR>(m_event));
  m_videoWindow->put_Visible(OATRUE);
  m_videoWindow->SetWindowForeground(OATRUE);

  // A failure from here on returns with the graph still held and the state still closed, until the
  // next Open or Close.
  if (FAILED(Report(QueryGraph(m_graph, IID_IBasicVideo, &m_basicVideo), kTextNoBasicVideo))) {
    m_basicVideo = nullptr;
    return FALSE;
  }
  if (FAILED(Report(QueryGraph(m_graph, IID_IBasicAudio, &m_basicAudio), kTextNoBasicAudio))) {
    m_basicAudio = nullptr;
    return FALSE;
  }

  REFTIME frameTime = 0.0;
  const HRESULT timeResult = m_basicVideo->get_AvgTimePerFrame(&frameTime);
  // For example, an average frame time of 0.04 s sets the rate to 25 and the frame time back to
  // 0.04.
  m_frameRate = RateFromFrameTime(timeResult, frameTime);
  m_frameTime = 1.0 / m_frameRate;

  // The first frame shows and the graph stops; a file that cannot give it does not open.
  if (FAILED(Report(m_control->StopWhenReady(), kTextPlayback))) return FALSE;
  SetState(kOpen);
  SendToOwner(WM_DIRECTSHOW_OPENED, 0, 0);
  return TRUE;
}

void CDirectShow::Close() {
  // The video window is hidden and detached from the owner while its interface is still held, and
  // only then released.
  if (m_videoWindow) {
    m_videoWindow->put_Visible(OAFALSE);
    m_videoWindow->put_Owner(0);
    ReleaseInterface(m_videoWindow);
  }
  ReleaseInterface(m_basicAudio);
  ReleaseInterface(m_basicVideo);
  ReleaseInterface(m_control);
  ReleaseInterface(m_position);
  ReleaseInterface(m_event);
  ReleaseInterface(m_graph);
  // State 0 is sent even when nothing was open, as when Open calls Close or the destructor runs.
  SetState(kClosed);
  m_eventHandle = 0;
}

HRESULT CDirectShow::Play() {
  if (!m_control) return S_FALSE;
  // A graph standing exactly at its duration is sought back to 0, so Play restarts it; any earlier
  // position plays on from where it is.
  if (m_position) {
    REFTIME position = 0.0, duration = 0.0;
    if (SUCCEEDED(m_position->get_CurrentPosition(&position)) && SUCCEEDED(m_position->get_Duration(&duration)) &&
        position == duration)
      SetPosition(0.0);
  }
  const HRESULT hr = Report(m_control->Run(), kTextPlayback);
  // Only a successful Run changes the state; a failed one has been reported and keeps the earlier
  // state.
  if (SUCCEEDED(hr)) SetState(kPlaying);
  return hr;
}

HRESULT CDirectShow::Pause() {
  if (!m_control) return S_FALSE;
  const HRESULT hr = Report(m_control->Pause(), kTextPause);
  if (SUCCEEDED(hr)) SetState(kPaused);
  return hr;
}

HRESULT CDirectShow::SetPosition(double seconds) {
  if (!m_position) return S_FALSE;
  return Report(m_position->put_CurrentPosition(seconds), kTextSetPosition);
}

double CDirectShow::GetPosition() {
  // -1 tells "no graph" apart from 0, which means a graph that cannot tell the time.
  if (!m_position) return -1.0;
  REFTIME seconds = 0.0;
  return SUCCEEDED(m_position->get_CurrentPosition(&seconds)) ? seconds : 0.0;
}

double CDirectShow::GetDuration() {
  if (!m_position) return -1.0;
  REFTIME seconds = 0.0;
  return SUCCEEDED(m_position->get_Duration(&seconds)) ? seconds : 0.0;
}

HRESULT CDirectShow::SetVideoWindowSize(int width, int height) {
  if (!m_videoWindow) return S_FALSE;
  // The video window is a child, so (0, 0) is the owner's client top left corner.
  return Report(m_videoWindow->SetWindowPosition(0, 0, width, height), kTextMoveWindow);
}

long CDirectShow::GetVideoWidth() {
  if (!m_basicVideo) return -1;
  LONG width = 0;
  // A failed read is reported and leaves the answer at 0.
  Report(m_basicVideo->get_SourceWidth(&width), kTextWidth);
  return width;
}

long CDirectShow::GetVideoHeight() {
  if (!m_basicVideo) return -1;
  LONG height = 0;
  Report(m_basicVideo->get_SourceHeight(&height), kTextHeight);
  return height;
}

void CDirectShow::EnableAudio(bool on) {
  if (m_basicAudio) m_basicAudio->put_Volume(on ? kFullVolume : kSilence);
}

long CDirectShow::GetEventCode() {
  if (!m_event) return 0;
  LONG code = 0;
  LONG_PTR param1 = 0, param2 = 0;
  // A timeout of 0 returns at once, so when no event waits the failed call gives 0. Each fetched
  // event's parameters are then freed, as the event interface requires.
  if (FAILED(m_event->GetEvent(&code, &param1, &param2, 0))) return 0;
  m_event->FreeEventParams(code, param1, param2);
  return code;
}

void CDirectShow::StopOnStreamFailure() {
  // Only a playing graph is paused and reported; in any other state the call does nothing.
  if (m_state != kPlaying) return;
  Pause();
  Report(E_FAIL, kTextPlayback);
}
