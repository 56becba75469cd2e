#pragma once
// A sound device's output for 16-bit PCM, on Qt Multimedia's QAudioSink. The sink lives on
// a thread of its own with its own event loop, so the renderer's streaming thread can
// write to it and the graph's thread can stop it. Qt stays in the source file.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vtui {

class AudioOutput {
 public:
  /// The default output device opened for the format, or null when the machine has none
  /// (or VT_AUDIO_OUTPUT=none asks for silence, or no application object exists).
  static std::unique_ptr<AudioOutput> Open(int sampleRate, int channels);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  /// Writes the bytes, waiting for room in the device's buffer; false once Abort was called.
  bool Write(const uint8_t* data, size_t bytes);
  /// Lets a waiting Write return; the next Write waits again after Resume.
  void Abort();
  /// Pauses and continues playing (the pause of a graph).
  void Suspend();
  void Resume();
  /// Drops what waits to be played (a flush); played time starts again from 0.
  void Reset();
  /// 0.0 silent to 1.0 full.
  void SetVolume(double linear);
  /// Microseconds of sound played since the start or the last Reset.
  int64_t PlayedMicroseconds() const;

 private:
  struct Impl;
  explicit AudioOutput(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

}  // namespace vtui
