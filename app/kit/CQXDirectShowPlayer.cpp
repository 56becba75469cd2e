#include "CQXDirectShowPlayer.h"

#include <cmath>
#include <cstdint>

#include "MediaErrors.h"

namespace {
/// Frames as a slider takes them: truncated toward zero, not a number as 0, clamped to the
/// 32-bit range (a double outside a long's range must not be converted).
long TruncFrames(double frames) {
  if (!(frames == frames)) return 0;
  if (frames >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (frames <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<long>(std::trunc(frames));
}
}  // namespace

BEGIN_MESSAGE_MAP(CQXDirectShowPlayer, CQXAbstractMediaPlayer)
  ON_WM_SIZE()
  ON_WM_SHOWWINDOW()
  ON_WM_LBUTTONDOWN()
  ON_MESSAGE(WM_DIRECTSHOW_STATE, OnStateChanged)
  ON_MESSAGE(WM_DIRECTSHOW_IGNORED_1, OnIgnored)
  ON_MESSAGE(WM_DIRECTSHOW_IGNORED_2, OnIgnored)
  ON_MESSAGE(WM_DIRECTSHOW_EVENT, OnGraphEvent)
  ON_MESSAGE(WM_DIRECTSHOW_OPENED, OnVideoOpened)
  ON_MESSAGE(WM_DIRECTSHOW_IGNORED_3, OnIgnored)
  ON_MESSAGE(WM_DIRECTSHOW_ERROR, OnPlayerError)
END_MESSAGE_MAP()

CQXDirectShowPlayer::CQXDirectShowPlayer() = default;

CQXDirectShowPlayer::~CQXDirectShowPlayer() {
  // The graph goes while this object, the owner of its video window, is still whole.
  m_directShow.Close();
}

BOOL CQXDirectShowPlayer::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                                 UINT id, void* context) {
  return CWnd::Create(className, windowName, style, rect, parent, id, context);
}

BOOL CQXDirectShowPlayer::Open(LPCSTR path) { return m_directShow.Open(path, this); }

BOOL CQXDirectShowPlayer::Open(const std::string& path) { return Open(path.c_str()); }

BOOL CQXDirectShowPlayer::Play() {
  m_directShow.Play();
  return TRUE;
}

BOOL CQXDirectShowPlayer::Pause() {
  m_directShow.Pause();
  return TRUE;
}

BOOL CQXDirectShowPlayer::StepTo(double position, double target) {
  if (target == position) return FALSE;
  SetPosition(target, TRUE);
  return TRUE;
}

BOOL CQXDirectShowPlayer::StepForward() {
  const double position = GetPosition(TRUE);
  const double duration = GetDuration();
  double target = position + 1.0 / GetFrameRate();
  if (target > duration) target = duration;
  return StepTo(position, target);
}

BOOL CQXDirectShowPlayer::StepBackward() {
  const double position = GetPosition(TRUE);
  double target = position - 1.0 / GetFrameRate();
  if (target < 0.0) target = 0.0;
  return StepTo(position, target);
}

BOOL CQXDirectShowPlayer::SeekToEnd() {
  Pause();
  SetPosition(GetDuration(), TRUE);
  return FALSE;
}

BOOL CQXDirectShowPlayer::SeekToStart() {
  Pause();
  SetPosition(0.0, TRUE);
  return TRUE;
}

BOOL CQXDirectShowPlayer::SetPosition(double seconds, BOOL) {
  m_directShow.SetPosition(seconds);
  return TRUE;
}

BOOL CQXDirectShowPlayer::SetStartTime(double seconds) {
  m_startTime = seconds;
  m_directShow.SetStartTime(seconds);
  return TRUE;
}

BOOL CQXDirectShowPlayer::SetStopTime(double seconds) {
  m_stopTime = seconds;
  m_directShow.SetStopTime(seconds);
  return TRUE;
}

BOOL CQXDirectShowPlayer::IsOpen() { return m_directShow.GetState() != CDirectShow::kClosed; }

BOOL CQXDirectShowPlayer::IsPlaying() { return m_directShow.GetState() == CDirectShow::kPlaying; }

double CQXDirectShowPlayer::GetPosition(BOOL) { return m_directShow.GetPosition(); }

CQXTimeCode CQXDirectShowPlayer::GetTimeCode() {
  // Without a graph the position is -1, which a time code would show as negative numbers.
  const double position = GetPosition(TRUE);
  return CQXTimeCode(position > 0.0 ? position : 0.0, GetFrameRate());
}

double CQXDirectShowPlayer::GetDuration() { return m_directShow.GetDuration(); }

long CQXDirectShowPlayer::GetVideoWidth() { return m_directShow.GetVideoWidth(); }

long CQXDirectShowPlayer::GetVideoHeight() { return m_directShow.GetVideoHeight(); }

void CQXDirectShowPlayer::EnableAudio(bool on) {
  CQXAbstractMediaPlayer::EnableAudio(on);
  m_directShow.EnableAudio(on);
}

double CQXDirectShowPlayer::GetFrameRate() { return m_directShow.GetFrameRate(); }

void CQXDirectShowPlayer::SetFrameRate(double rate) { m_directShow.SetFrameRate(rate); }

long CQXDirectShowPlayer::GetFrameCount() {
  const long frames = TruncFrames(GetDuration() * GetFrameRate());
  return frames > 0 ? frames : 0;
}

long CQXDirectShowPlayer::FrameFromTime(double seconds) {
  const double duration = GetDuration();
  if (!(duration > 0.0)) return 0;
  return TruncFrames(GetFrameCount() * seconds / duration + 0.5);
}

double CQXDirectShowPlayer::TimeFromFrame(long frame) {
  const long frames = GetFrameCount();
  if (frames <= 0) return 0.0;
  return GetDuration() * frame / frames;
}

void CQXDirectShowPlayer::ResizeVideo(int width, int height) { m_directShow.SetVideoWindowSize(width, height); }

void CQXDirectShowPlayer::OnSize(UINT type, int cx, int cy) {
  CQXAbstractMediaPlayer::OnSize(type, cx, cy);
  m_directShow.SetVideoWindowSize(cx, cy);
}

void CQXDirectShowPlayer::OnShowWindow(BOOL show, UINT status) { CQXAbstractMediaPlayer::OnShowWindow(show, status); }

void CQXDirectShowPlayer::OnLButtonDown(UINT flags, CPoint point) {
  CQXAbstractMediaPlayer::OnLButtonDown(flags, point);
  if (m_listener) m_listener->OnPlayerClicked(1, 0, point.x, point.y);
}

LRESULT CQXDirectShowPlayer::OnStateChanged(WPARAM state, LPARAM) {
  if (m_listener) {
    if (state == CDirectShow::kOpen || state == CDirectShow::kPaused)
      m_listener->OnPlaybackStopped();
    else if (state == CDirectShow::kPlaying)
      m_listener->OnPlaybackStarted();
  }
  return 1;
}

LRESULT CQXDirectShowPlayer::OnGraphEvent(WPARAM, LPARAM) {
  const long code = m_directShow.GetEventCode();
  // A damaged file ends its stream with an error instead of reaching its end: without this
  // the player would stay playing on its last frame.
  if (code == EC_ERRORABORT) {
    m_directShow.StopOnStreamFailure();
    return 1;
  }
  if (m_listener && (code == EC_COMPLETE || code == EC_PAUSED) && m_directShow.GetState() == CDirectShow::kPlaying &&
      m_directShow.GetPosition() == m_directShow.GetDuration()) {
    // The pause reports the stop once; the end of the clip is reported once more.
    m_directShow.Pause();
    m_listener->OnPlaybackStopped();
  }
  return 1;
}

LRESULT CQXDirectShowPlayer::OnVideoOpened(WPARAM, LPARAM) {
  if (m_listener) m_listener->OnVideoOpened();
  return 1;
}

LRESULT CQXDirectShowPlayer::OnPlayerError(WPARAM text, LPARAM) {
  if (!m_listener) return 1;
  // The sender's text lives for this message only and may be reused by a failure reported
  // while the listener runs (a warning box's loop): the listener gets a copy of its own.
  const char* sent = reinterpret_cast<const char*>(text);
  const std::string copy = sent ? sent : "";
  m_listener->OnPlayerError(copy.c_str());
  return 1;
}
