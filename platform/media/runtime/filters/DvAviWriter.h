#pragma once
// The writer of type-1 DV AVI files: one interleaved 'iavs' stream whose chunks are whole
// DV frames (video with its audio), an 'idx1' index, and, once the file grows beyond the
// RIFF limit (1 GB), OpenDML extension: further 'AVIX' RIFF chunks, a standard index per
// RIFF and a super index in the header. With interleaving on (capture or full), frames
// are grouped in 'rec ' lists of the interleaving time (one second by default).

#include <cstdint>
#include <vector>

#include "ByteSink.h"
#include "MediaInterfaces.h"

class CDvAviWriter {
 public:
  static constexpr uint64_t kDefaultRiffLimit = 1ull << 30;
  /// Standard indexes the super index has room for (that many RIFF chunks).
  static constexpr size_t kSuperIndexEntries = 256;

  /// info: the stream format, or null to read it from the first frame.
  CDvAviWriter(CByteSink* sink, const DVINFO* info, InterleavingMode mode, REFERENCE_TIME interleave,
               uint64_t riffLimit = kDefaultRiffLimit);
  CDvAviWriter(const CDvAviWriter&) = delete;
  CDvAviWriter& operator=(const CDvAviWriter&) = delete;

  /// Appends one DV frame; every frame has the size of the first (144000 bytes for PAL,
  /// 120000 for NTSC DV25).
  HRESULT WriteFrame(const BYTE* data, size_t size);
  /// Closes the last RIFF and completes the header and indexes.
  HRESULT Finish();

  uint32_t Frames() const { return m_frames; }
  bool UsesOpenDml() const { return m_openDml; }

 private:
  struct Chunk {
    int64_t offset;  ///< of the chunk header
    uint32_t size;
  };
  struct IndexEntry {
    int64_t offset;  ///< of the standard index chunk
    uint32_t size;
    uint32_t frames;
  };

  HRESULT Put(int64_t offset, const std::vector<BYTE>& bytes);
  HRESULT WriteHeader();
  HRESULT OpenRec();
  HRESULT CloseRec();
  /// Ends the current RIFF: its standard index (OpenDML), its 'idx1' (first RIFF only)
  /// and its sizes.
  HRESULT CloseRiff();
  HRESULT StartAvix();
  /// Bytes the current RIFF still needs after its frames: indexes and list headers.
  uint64_t ClosingBytes(size_t chunks) const;

  CByteSink* m_sink;
  DVINFO m_info{};
  bool m_haveInfo = false;
  InterleavingMode m_mode;
  REFERENCE_TIME m_interleave;
  uint64_t m_riffLimit;
  HRESULT m_error = S_OK;

  bool m_started = false;
  bool m_finished = false;
  bool m_pal = true;
  uint32_t m_frameSize = 0;
  uint32_t m_framesPerRec = 1;
  int64_t m_offset = 0;
  int64_t m_riffStart = 0;
  int64_t m_moviStart = 0;  ///< of the LIST header of the current 'movi'
  bool m_firstRiff = true;
  bool m_openDml = false;
  std::vector<Chunk> m_chunks;  ///< of the current RIFF
  std::vector<IndexEntry> m_superIndex;
  int64_t m_recStart = -1;
  uint32_t m_recFrames = 0;
  uint32_t m_frames = 0;
  uint32_t m_firstRiffFrames = 0;
};
