#pragma once
// A child window that shows one video and is driven by its owner: open, play, pause, steps,
// seeking, frame and time conversions for a position slider, the video's size and its sound.
// Derived players implement it over a playback engine and report to a listener.

#include "CQXAbstractMediaPlayerListener.h"
#include "CQXTimeCode.h"
#include "CWnd.h"

class CQXAbstractMediaPlayer : public CWnd {
 public:
  CQXAbstractMediaPlayer();
  ~CQXAbstractMediaPlayer() override;

  // The order of these operations is fixed: owners written against it call them by place.
  /// The listener told about the video; not owned (null: none).
  virtual void SetListener(CQXAbstractMediaPlayerListener* listener) { m_listener = listener; }
  /// Opens the file as the player's video; FALSE on failure.
  virtual BOOL Open(LPCSTR path) = 0;
  virtual BOOL Play() = 0;
  virtual BOOL Pause() = 0;
  virtual BOOL Reserved1() = 0;
  virtual BOOL Reserved2(long first, long second) = 0;
  /// One frame on; 0 when the position does not change.
  virtual BOOL StepForward() = 0;
  /// One frame back; 0 when the position does not change.
  virtual BOOL StepBackward() = 0;
  virtual BOOL SeekToEnd() = 0;
  virtual BOOL SeekToStart() = 0;
  virtual void Reserved3() = 0;
  /// Seeks to that time; flag is not used.
  virtual BOOL SetPosition(double seconds, BOOL flag) = 0;
  virtual BOOL SetStartTime(double seconds) = 0;
  virtual BOOL SetStopTime(double seconds) = 0;
  virtual BOOL RefreshVideo() = 0;
  virtual BOOL Reserved4() = 0;
  virtual BOOL Reserved5() = 0;
  /// A pointer kept for the owner.
  virtual void SetUserData(void* data) { m_userData = data; }
  virtual void* GetUserData() { return m_userData; }
  virtual BOOL IsOpen() = 0;
  virtual BOOL IsPlaying() = 0;
  /// Seconds; flag is not used.
  virtual double GetPosition(BOOL flag) = 0;
  /// The position as a time code at the video's frame rate.
  virtual CQXTimeCode GetTimeCode() = 0;
  virtual double GetDuration() = 0;
  virtual BOOL Reserved6(long value) = 0;
  virtual long GetVideoWidth() = 0;
  virtual long GetVideoHeight() = 0;
  virtual double GetStartTime() = 0;
  virtual double GetStopTime() = 0;
  /// Sound on or off.
  virtual void EnableAudio(bool on) { m_audio = on; }
  virtual bool IsAudioEnabled() { return m_audio; }
  virtual void SetOptionA(bool on) { m_optionA = on; }
  virtual void SetOptionB(bool on) { m_optionB = on; }
  virtual bool GetOptionA() { return m_optionA; }
  virtual bool GetOptionB() { return m_optionB; }
  virtual void Reserved7(long /*value*/) {}
  virtual double GetFrameRate() = 0;
  virtual void SetFrameRate(double rate) = 0;
  /// Whole frames of the video.
  virtual long GetFrameCount() = 0;
  /// The frame shown at that time, for a position slider.
  virtual long FrameFromTime(double seconds) = 0;
  /// The time of that frame.
  virtual double TimeFromFrame(long frame) = 0;
  /// Sizes the video to width x height pixels.
  virtual void ResizeVideo(int width, int height) = 0;

  CQXAbstractMediaPlayerListener* GetListener() const { return m_listener; }

 protected:
  // No message map of its own: the window's messages are CWnd's until a player adds its own.
  void* m_userData = nullptr;
  CQXAbstractMediaPlayerListener* m_listener = nullptr;
  double m_startTime = 0.0;
  double m_stopTime = 0.0;
  bool m_audio = true;
  bool m_optionA = true;
  bool m_optionB = true;
};
