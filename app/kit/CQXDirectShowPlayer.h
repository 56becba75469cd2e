#pragma once
// A media player window over one CDirectShow, for which it is also the owner window: the
// playback messages become calls on the listener, and a click in the video reaches it too.

#include <string>

#include "CDirectShow.h"
#include "CQXAbstractMediaPlayer.h"

/// Messages of the playback that the player takes and leaves alone.
constexpr UINT WM_DIRECTSHOW_IGNORED_1 = 3026;
constexpr UINT WM_DIRECTSHOW_IGNORED_2 = 3027;
constexpr UINT WM_DIRECTSHOW_IGNORED_3 = 3076;

class CQXDirectShowPlayer : public CQXAbstractMediaPlayer {
 public:
  CQXDirectShowPlayer();
  ~CQXDirectShowPlayer() override;

  BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
              void* context = nullptr) override;

  BOOL Open(LPCSTR path) override;
  BOOL Play() override;
  BOOL Pause() override;
  BOOL Reserved1() override { return TRUE; }
  BOOL Reserved2(long, long) override { return TRUE; }
  BOOL StepForward() override;
  BOOL StepBackward() override;
  /// Pauses at the end; answers 0.
  BOOL SeekToEnd() override;
  /// Pauses at the start; answers 1.
  BOOL SeekToStart() override;
  void Reserved3() override {}
  BOOL SetPosition(double seconds, BOOL flag) override;
  BOOL SetStartTime(double seconds) override;
  BOOL SetStopTime(double seconds) override;
  BOOL RefreshVideo() override { return TRUE; }
  BOOL Reserved4() override { return TRUE; }
  BOOL Reserved5() override { return TRUE; }
  BOOL IsOpen() override;
  BOOL IsPlaying() override;
  double GetPosition(BOOL flag) override;
  /// A position the graph cannot give (none open) shows as 0.
  CQXTimeCode GetTimeCode() override;
  double GetDuration() override;
  BOOL Reserved6(long) override { return TRUE; }
  long GetVideoWidth() override;
  long GetVideoHeight() override;
  double GetStartTime() override { return 0.0; }
  double GetStopTime() override { return GetDuration(); }
  void EnableAudio(bool on) override;
  double GetFrameRate() override;
  void SetFrameRate(double rate) override;
  /// The whole frames of the duration; 0 when there are none.
  long GetFrameCount() override;
  /// 0 when the duration is not positive.
  long FrameFromTime(double seconds) override;
  /// 0 when the frame count is not positive.
  double TimeFromFrame(long frame) override;
  void ResizeVideo(int width, int height) override;
  /// The same as Open of the path's text.
  virtual BOOL Open(const std::string& path);

  CDirectShow& GetDirectShow() { return m_directShow; }

 protected:
  DECLARE_MESSAGE_MAP()

  void OnSize(UINT type, int cx, int cy);
  void OnShowWindow(BOOL show, UINT status);
  void OnLButtonDown(UINT flags, CPoint point);
  LRESULT OnStateChanged(WPARAM state, LPARAM);
  LRESULT OnGraphEvent(WPARAM, LPARAM);
  LRESULT OnVideoOpened(WPARAM, LPARAM);
  LRESULT OnPlayerError(WPARAM text, LPARAM);
  LRESULT OnIgnored(WPARAM, LPARAM) { return 1; }

  /// Seeks to target unless the position stands there already; whether it moved.
  BOOL StepTo(double position, double target);

  CDirectShow m_directShow;
};
