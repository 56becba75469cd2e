#pragma once
// The audio renderer of a program with a window: plays 16-bit PCM through the machine's
// sound device (AudioOutput, on Qt Multimedia) and offers the graph its clock, which then
// follows the sound played. A machine without a sound device (or with VT_AUDIO_OUTPUT=none)
// plays nothing but still keeps time: each sample waits for its time on the system clock,
// which is then the renderer's clock. Volume through IBasicAudio (0 full, -10000 silent).

#include <memory>
#include <mutex>

#include "CBaseRenderer.h"

namespace vtui {
class AudioOutput;
}

class CAudioRenderer : public CBaseRenderer, public IBasicAudio, public IReferenceClock {
 public:
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);
  CAudioRenderer(IUnknown* outer, HRESULT* phr);
  ~CAudioRenderer() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT DoRenderSample(IMediaSample* sample) override;
  HRESULT OnStartStreaming() override;
  HRESULT OnStopStreaming() override;
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;

  /// True while a sound device plays (false: silent, timed by the system clock).
  bool HasDevice();

  // IBasicAudio
  HRESULT put_Volume(LONG volume) override;
  HRESULT get_Volume(LONG* volume) override;
  // IReferenceClock
  HRESULT GetTime(REFERENCE_TIME* time) override;
  HRESULT AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT event, DWORD_PTR* cookie) override;
  HRESULT AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME period, HSEMAPHORE semaphore,
                         DWORD_PTR* cookie) override;
  HRESULT Unadvise(DWORD_PTR cookie) override;

 private:
  /// Moves the clock toward the device's played position (runStart: the run's start on
  /// the clock); m_clockLock held.
  void FollowDeviceLocked(REFERENCE_TIME runStart);

  std::unique_ptr<vtui::AudioOutput> m_output;  ///< while streaming with a device
  IReferenceClock* m_adviser = nullptr;         ///< a system clock that signals advise requests
  LONG m_volume = 0;
  int m_sampleRate = 0;
  int m_channels = 0;
  int m_blockAlign = 0;

  // The clock: system time plus an offset that follows the device while it plays.
  mutable std::mutex m_clockLock;
  REFERENCE_TIME m_offset = 0;
  mutable REFERENCE_TIME m_lastTime = 0;
  REFERENCE_TIME m_firstStart = -1;  ///< stream time of the first sound written since run or flush
};
