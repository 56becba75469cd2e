#pragma once
// The DV muxer: DV video frames and 16-bit stereo PCM audio (48, 44.1 or 32 kHz) in, DV
// frames with the audio placed inside them out, as the interleaved stream of a type-1 DV
// file. libavformat's DV muxer places the audio; this filter feeds it one frame at a
// time with exactly the audio that frame needs, pads with silence when the audio ends
// first, and holds back the stream that runs ahead (each stream has its own thread).

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "CBaseFilter.h"
#include "DvMuxerInputPin.h"
#include "DvMuxerOutputPin.h"
#include "FfmpegTypes.h"

class CDvMuxer : public CBaseFilter {
 public:
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);
  CDvMuxer(IUnknown* outer, HRESULT* phr);
  ~CDvMuxer() override;

  int GetPinCount() override { return 3; }
  CBasePin* GetPin(int n) override;
  HRESULT Stop() override;
  HRESULT Pause() override;

  // Called by the pins
  HRESULT CheckVideo(const CMediaType* type) const;
  HRESULT CheckAudio(const CMediaType* type) const;
  /// Bytes of one output frame (by the connected video), 0 before it is connected.
  size_t FrameBytes() const;
  HRESULT ReceiveVideo(IMediaSample* sample);
  HRESULT ReceiveAudio(IMediaSample* sample);
  HRESULT EndOfStream(bool video);

 private:
  struct Frame {
    std::vector<BYTE> data;
    REFERENCE_TIME start;
    REFERENCE_TIME stop;
  };
  static int WritePacket(void* opaque, uint8_t* buffer, int size);
  /// Creates libavformat's DV muxer for the connected streams.
  HRESULT Open();
  void Close();
  /// Writes every frame whose audio is there; delivers the finished frames and, when both
  /// streams have ended, the end of stream (muxer lock held).
  HRESULT Pump(std::unique_lock<std::mutex>& lock);
  HRESULT Fail(HRESULT hr);

  CCritSec m_lock;
  CDvMuxerInputPin m_video;
  CDvMuxerInputPin m_audio;
  CDvMuxerOutputPin m_output;

  std::mutex m_muxLock;
  std::condition_variable m_changed;
  AVFormatContext* m_context = nullptr;
  AVIOContext* m_io = nullptr;
  vt::ff::PacketPtr m_packet;
  std::vector<BYTE> m_written;  ///< bytes libavformat gave that are no whole frame yet
  std::deque<Frame> m_frames;   ///< video waiting for its audio
  std::vector<BYTE> m_pcm;      ///< audio waiting for its video
  size_t m_pcmRead = 0;
  bool m_audioConnected = false;
  bool m_audioStarted = false;
  int m_sampleRate = 48000;
  int64_t m_videoPts = 0;
  int64_t m_audioPts = 0;
  bool m_videoFed = false;  ///< the front frame is inside libavformat, waiting for audio
  bool m_videoEnded = false;
  bool m_audioEnded = false;
  bool m_stopping = false;
  bool m_done = false;
  HRESULT m_failed = S_OK;
};
