#pragma once
// The writer of every AVI file but type-1 DV: libavformat's AVI muxer (OpenDML beyond its
// own limit) writing through a byte sink. Video streams are compressed packets or
// bottom-up RGB bitmaps; audio streams are packets of a codec AVI carries or PCM. Video
// time stamps become frame numbers; PCM audio is one continuous stream, padded with
// silence or trimmed so that it starts with the video. Interleaved, packets wait until
// every stream that has not ended has one, and go out in time order: the file holds the
// streams side by side however far one runs ahead of the other on its way here (how far
// is the caller's to bound), and a stream that ends early leaves no block behind.

#include <list>
#include <memory>
#include <vector>

#include "ByteSink.h"
#include "CMediaType.h"
#include "FfmpegTypes.h"

class CLavfAviWriter {
 public:
  explicit CLavfAviWriter(CByteSink* sink);
  ~CLavfAviWriter();
  CLavfAviWriter(const CLavfAviWriter&) = delete;
  CLavfAviWriter& operator=(const CLavfAviWriter&) = delete;

  /// True for the types AVI can carry (what the multiplexer's inputs accept).
  static bool Carries(const AM_MEDIA_TYPE& type);

  /// Adds a stream before Start; answers its number.
  HRESULT AddStream(const AM_MEDIA_TYPE& type, int* index);
  /// Writes the header. Without interleaving (none, none buffered) packets are written
  /// as they come; capture and full interleave them by time.
  HRESULT Start(InterleavingMode mode);
  /// Writes one sample of a stream (its data and times).
  HRESULT Write(int index, const BYTE* data, size_t size, bool timeValid, REFERENCE_TIME start, bool keyFrame);
  /// A stream has ended: the others no longer wait for it.
  HRESULT EndStream(int index);
  /// Writes what is held and the trailer (index, header sizes).
  HRESULT Finish();

 private:
  struct Stream {
    AVStream* stream = nullptr;
    AVRational timeBase{1, 1};
    bool video = false;
    int pcmBlock = 0;  ///< bytes of one sample frame of PCM audio, else 0
    int sampleRate = 0;
    int64_t next = 0;  ///< next time stamp in timeBase
    int64_t lastDts = AV_NOPTS_VALUE;  ///< of the last packet, in the muxer's time base
    bool first = true;
    bool ended = false;
    std::list<vt::ff::PacketPtr> held;  ///< packets waiting for the other streams
  };
  static int WritePacket(void* opaque, uint8_t* buffer, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);
  HRESULT Put(Stream& s, const BYTE* data, size_t size, int64_t pts, bool keyFrame);
  /// Writes held packets in time order while every stream that has not ended has one
  /// (all of them when all is set).
  HRESULT WriteHeld(bool all);
  HRESULT WritePacket(AVPacket* packet);

  CByteSink* m_sink;
  AVFormatContext* m_context = nullptr;
  AVIOContext* m_io = nullptr;
  std::vector<Stream> m_streams;
  vt::ff::PacketPtr m_packet;
  int64_t m_position = 0;
  int64_t m_size = 0;
  HRESULT m_sinkError = S_OK;
  bool m_interleaved = true;
  bool m_started = false;
  bool m_finished = false;
};
