#pragma once
// Plays one video file through a filter graph inside a window of the program: the graph's
// video window becomes a child of the owner window, and every state change, graph event,
// finished open and failure reaches the owner as a window message.

#include <string>

#include "MediaInterfaces.h"
#include "UiTypes.h"

class CWnd;

/// Sent to the owner on every state change: wParam the new state (0 to 3), lParam 0.
constexpr UINT WM_DIRECTSHOW_STATE = 3025;
/// Posted by the graph for each of its events: lParam the graph's event interface.
constexpr UINT WM_DIRECTSHOW_EVENT = 3037;
/// Sent to the owner when a file was opened and cued.
constexpr UINT WM_DIRECTSHOW_OPENED = 3074;
/// Sent to the owner for a failed step: wParam the failure text, valid during the message only.
constexpr UINT WM_DIRECTSHOW_ERROR = 4023;

class CDirectShow {
 public:
  static constexpr int kClosed = 0;
  static constexpr int kOpen = 1;  ///< stopped on the first frame
  static constexpr int kPaused = 2;
  static constexpr int kPlaying = 3;

  CDirectShow();
  virtual ~CDirectShow();
  CDirectShow(const CDirectShow&) = delete;
  CDirectShow& operator=(const CDirectShow&) = delete;

  /// Renders the file into a graph whose video window is a child of owner and cues it; TRUE
  /// also when that file is open already, FALSE after a failure (reported to the owner).
  BOOL Open(LPCSTR fileName, CWnd* owner);
  /// Hides the video window, releases the graph and its interfaces; state 0. The name stays.
  void Close();
  // Play, Pause, SetPosition and SetVideoWindowSize answer S_FALSE without a graph and
  // report their failures to the owner.
  /// Runs the graph, from the start when it stands at the end.
  HRESULT Play();
  /// Pauses the graph on the frame it shows.
  HRESULT Pause();
  /// Seeks to that time in seconds.
  HRESULT SetPosition(double seconds);
  /// Seconds; 0 when the graph cannot tell, -1 without a graph.
  double GetPosition();
  /// Seconds; 0 when the graph cannot tell, -1 without a graph.
  double GetDuration();
  /// Places the video window at the owner's top left corner with that size.
  HRESULT SetVideoWindowSize(int width, int height);
  /// The video's width in pixels; -1 without a graph.
  long GetVideoWidth();
  /// The video's height in pixels; -1 without a graph.
  long GetVideoHeight();
  /// Full volume when on, silence when off.
  void EnableAudio(bool on);
  /// The code of the next graph event, 0 when none waits.
  long GetEventCode();
  /// Pauses a playback whose stream failed (a damaged file) where it stands, and reports
  /// the playback failure to the owner.
  void StopOnStreamFailure();

  /// Kept for the player window; playback does not use them.
  void SetStartTime(double seconds) { m_startTime = seconds; }
  void SetStopTime(double seconds) { m_stopTime = seconds; }
  double GetStartTime() const { return m_startTime; }
  double GetStopTime() const { return m_stopTime; }
  /// 0 closed, 1 open, 2 paused, 3 playing.
  int GetState() const { return m_state; }
  /// Seconds per frame: 1 before a video is open, then 1 / the frame rate.
  double GetFrameTime() const { return m_frameTime; }
  /// Frames per second: 25 until a video gives its own.
  double GetFrameRate() const { return m_frameRate; }
  /// A rate that is not a positive number counts as 25 frames per second.
  void SetFrameRate(double rate);
  /// The file last opened (also after Close or a failure).
  const std::string& GetFileName() const { return m_fileName; }

  /// Frames per second for a frame time the video reported (hr its result): 25 when the
  /// time could not be read or gives no positive finite rate.
  static double RateFromFrameTime(HRESULT hr, double frameTime);

 private:
  /// Creates the graph and its control, event, video window and position interfaces; false
  /// when any is missing (each failure reported).
  bool CreateGraph();
  /// Sends the text of textId to the owner when hr is a failure; answers hr.
  HRESULT Report(HRESULT hr, UINT textId);
  void SetState(int state);
  /// Sends to the owner while it has a window.
  void SendToOwner(UINT message, WPARAM wParam, LPARAM lParam);
  /// True when the rendered graph shows a video (it knows the video's size).
  bool HasVideo();

  double m_frameTime = 1.0;
  double m_frameRate = 25.0;
  double m_startTime = 0.0;
  double m_stopTime = 0.0;
  int m_state = kClosed;
  OAEVENT m_eventHandle = 0;  ///< not waited on
  CWnd* m_owner = nullptr;
  std::string m_fileName;
  IGraphBuilder* m_graph = nullptr;
  IMediaEventEx* m_event = nullptr;
  IMediaControl* m_control = nullptr;
  IMediaPosition* m_position = nullptr;
  IVideoWindow* m_videoWindow = nullptr;
  IBasicVideo* m_basicVideo = nullptr;
  IBasicAudio* m_basicAudio = nullptr;
};
