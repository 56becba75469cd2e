/*
 * Opens the default Qt audio device for 16-bit PCM and wraps it so other threads can play through
 * it. Every sink call is sent as a blocking queued call to a context object living on Impl's own
 * thread, where the sink is also made and deleted. Write loops in chunks no larger than the sink's
 * free room and sleeps briefly when the sink is full. Abort sets a flag under the lock that ends
 * that wait and makes Write return false until Resume clears it.
 */
#include "AudioOutput.h"

#include <stdlib.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace vtui {

struct AudioOutput::Impl {
  QThread thread;
  QObject* context = nullptr;  ///< lives on thread: calls to the sink are queued to it
  QAudioSink* sink = nullptr;
  QIODevice* io = nullptr;
  std::mutex lock;
  std::condition_variable wake;
  bool aborted = false;

  /// Runs f on the sink's thread and waits for it.
  template <class F>
  void Call(F f) {
    // BlockingQueuedConnection blocks the caller until f has run on the thread, so f may capture
    // locals by reference; calling this from that thread itself would deadlock.
    QMetaObject::invokeMethod(context, f, Qt::BlockingQueuedConnection);
  }

  ~Impl() {
    if (context) {
      // The sink was made on the thread, so it is stopped and deleted there before the thread's
      // event loop is quit.
      Call([this] {
        if (sink) sink->stop();
        delete sink;
        sink = nullptr;
      });
      context->deleteLater();
    }
    thread.quit();
    thread.wait();
  }
};

std::unique_ptr<AudioOutput> AudioOutput::Open(int sampleRate, int channels) {
  const char* wanted = getenv("VT_AUDIO_OUTPUT");
  if (wanted && std::strcmp(wanted, "none") == 0) return nullptr;
  if (!QCoreApplication::instance() || sampleRate <= 0 || channels <= 0) return nullptr;
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return nullptr;
  QAudioFormat format;
  format.setSampleRate(sampleRate);
  format.setChannelCount(channels);
  format.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(format)) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->context = new QObject;
  impl->context->moveToThread(&impl->thread);
  impl->thread.start();
  bool started = false;
  Impl* p = impl.get();
  impl->Call([p, device, format, &started] {
    p->sink = new QAudioSink(device, format);
    p->io = p->sink->start();
    started = p->io != nullptr && p->sink->error() == QAudio::NoError;
  });
  // Returning null destroys impl, whose destructor deletes the sink that failed to start.
  if (!started) return nullptr;
  return std::unique_ptr<AudioOutput>(new AudioOutput(std::move(impl)));
}

AudioOutput::AudioOutput(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

AudioOutput::~AudioOutput() = default;

bool AudioOutput::Write(const uint8_t* data, size_t bytes) {
  Impl* p = m_impl.get();
  while (bytes > 0) {
    qint64 written = 0;
    p->Call([p, data, bytes, &written] {
      const qint64 room = std::min<qint64>(p->sink->bytesFree(), static_cast<qint64>(bytes));
      if (room > 0) written = p->io->write(reinterpret_cast<const char*>(data), room);
    });
    // Each pass writes part of the data; an Abort seen after a partial write still makes Write
    // return false.
    if (written < 0) return false;
    data += written;
    bytes -= static_cast<size_t>(written);
    std::unique_lock<std::mutex> guard(p->lock);
    if (p->aborted) return false;
    // The device takes a few milliseconds of sound at a time: look again when it may have room.
    if (written == 0) p->wake.wait_for(guard, std::chrono::milliseconds(10), [p] { return p->aborted; });
  }
  return true;
}

void AudioOutput::Abort() {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  m_impl->aborted = true;
  m_impl->wake.notify_all();
}

void AudioOutput::Suspend() {
  Impl* p = m_impl.get();
  p->Call([p] { p->sink->suspend(); });
}

void AudioOutput::Resume() {
  Impl* p = m_impl.get();
  {
    std::lock_guard<std::mutex> guard(p->lock);
    p->aborted = false;
  }
  p->Call([p] { p->sink->resume(); });
}

void AudioOutput::Reset() {
  Impl* p = m_impl.get();
  p->Call([p] {
    p->sink->reset();
    // start() after reset() gives the new QIODevice that later writes go to.
    p->io = p->sink->start();
  });
}

void AudioOutput::SetVolume(double linear) {
  Impl* p = m_impl.get();
  p->Call([p, linear] { p->sink->setVolume(linear); });
}

int64_t AudioOutput::PlayedMicroseconds() const {
  Impl* p = m_impl.get();
  int64_t us = 0;
  p->Call([p, &us] { us = p->sink->processedUSecs(); });
  return us;
}

}  // namespace vtui
