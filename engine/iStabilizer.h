#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "VisibilityWindow.h"
#include "iSeqImageBuffer.h"

class iImage;
class iVectorUC;
class ParallelArena;

namespace Korvane {

class iSeqStabilizer;

/// The one object through which a caller drives the engine: push every frame with
/// putNextImage, ask for a stabilized frame after each push with getNextImage, mark the end
/// with setLastImage, drain with getNextImage until it returns 0, then ask for the window that
/// stayed visible in every frame.
///
/// The k-th frame out is the stabilized k-th frame in. The first one comes out once m + 2
/// frames have been put (m the largest filter length), so the output lags the input by m + 1
/// frames (more with the look-ahead); frames that are still held when the input ends
/// come out while draining.
///
/// The engine's parallel work runs on threads of its own arena: setThreadCount caps them, so
/// that a host running several engines, or a decoder and an encoder beside one, decides how
/// many processors each may take. The output does not depend on the count.
class iStabilizer {
public:
  /// Builds the engine (checking the lengths and the flag combinations) and its two buffers.
  /// filterLengths: vertical pan, horizontal pan, zoom, rotation, in frames. A flag counts
  /// only when it is exactly 1. quality is the motion estimator's mode, 3 to 7.
  iStabilizer(const iVectorUC& filterLengths, long limitToWindow, long crop, long fill, long zeroRotation,
              long integerPan, long zoomUp, long keepAspect, long fields, long quality);
  /// Closes the buffers and destroys the engine while the buffers still exist; never throws.
  virtual ~iStabilizer();
  iStabilizer(const iStabilizer&) = delete;
  iStabilizer& operator=(const iStabilizer&) = delete;

  /// Stores a copy of the next incoming frame, dropping the oldest one when the buffer is full
  /// (once no task reads it), and starts the motion of the pair it completes on the engine's
  /// threads; that work goes on after the call returns.
  void putNextImage(const iImage& img);
  /// putNextImage of a colour frame given as nv x nh pixels of B, G, R bytes, row by row (24-bit
  /// BGR, top row first): the buffer keeps the bytes as they are, so the caller's conversion to
  /// a colour image and the buffer's back to bytes both fall away. The frames are the same.
  void putNextBGR(const unsigned char* bgr, long nv, long nh);
  /// putNextBGR of rows that lie rowStride bytes apart, the top row at top: a negative stride
  /// reads a bottom-up bitmap from its last row on (padding between rows is skipped). The
  /// buffer keeps the rows' bytes one after the other; the frames are the same.
  void putNextBGR(const unsigned char* top, long nv, long nh, ptrdiff_t rowStride);
  /// 1 with the next stabilized frame copied into out (which takes its size); 0 when no frame
  /// can be produced yet, or any more once the end has been marked and everything came out.
  long getNextImage(iImage& out);
  /// getNextImage for colour frames wanted as 24-bit bytes: 1 with the next stabilized frame
  /// (which must be nv x nh, else ErrExit) written as B, G, R bytes into the rows at top,
  /// rowStride bytes apart (negative for a bottom-up bitmap, top then its last row); the
  /// padding between rows keeps what it held. Blackening, clipping and packing are one pass,
  /// and the bytes are those of getNextImage's frame with every word above 255 as 255.
  long getNextBGR(unsigned char* top, long nv, long nh, ptrdiff_t rowStride);
  /// Marks the end of the input: from now on getNextImage no longer waits for frames.
  void setLastImage();
  /// How many more frames must be put before the first stabilized frame can be produced.
  long getPendingImageCount() const;
  /// Checks and stores the window the output must keep covered; failures reach the caller.
  long setVisibilityWindow(const VisibilityWindow& w);
  /// The window that every corrected frame covers, in the frame's columns.
  void getBestVisibilityWindow(VisibilityWindow& w);

  /// Bytes that running on frames of nv x nh takes at most, estimated from measured figures:
  /// the engine's working frames and planes at its quality, the buffered frames, the caller's
  /// input and output frame, what the look-ahead adds (its motion beside the warp, a pair
  /// estimator for each frame beyond the first), and the freed planes that the allocator's
  /// pools of threads beyond eight keep.
  uint64_t estimateMemory(long nv, long nh) const;
  /// Refuses (ErrExit) frames of nv x nh whose estimated need exceeds the memory available,
  /// before anything of their size is allocated; putNextImage checks its first frame so.
  void checkMemoryFor(long nv, long nh) const;
  /// The available memory the check compares with, in bytes; 0 (the start) reads the system's
  /// figure (MemAvailable, lowered by the cgroup limits on the process's path) at every check.
  void setAvailableMemory(uint64_t bytes) { m_availableMemory = bytes; }

  /// Slots of the input buffer: max(2m, m + 3) when filling, else m + 3 (and one more per
  /// frame of look-ahead).
  long getInputCapacity() const { return inputBuffer.getCapacity(); }

  /// Caps the threads of this engine's work at n, the calling thread included, from the next
  /// call on (the pair tasks running now end first); 0 (the start) follows the process default
  /// (SetParallelThreadCount, else the processors of the affinity mask). Counts above 64 are
  /// taken as 64.
  void setThreadCount(long n);
  /// The threads the engine's work uses now.
  long getThreadCount() const;

  /// Most frames of look-ahead.
  static constexpr long kMaxLookAhead = 8;
  /// Frame pixels of all the pairs estimated at once that LookAheadFor keeps to.
  static constexpr long kPixelsInFlight = 6500000;
  /// Frames of more pixels than this take at most kLargeFrameLookAhead pairs at once.
  static constexpr long kLargeFramePixels = 500000;
  /// Most pairs at once of large frames.
  static constexpr long kLargeFrameLookAhead = 3;
  /// The look-ahead that keeps threads busy on frames of nv x nh: a pair on each of them but
  /// the one that warps; large frames take at most kLargeFrameLookAhead (more at once cost
  /// processor time without shortening the run), and the pairs' frames stay within
  /// kPixelsInFlight (more crowd the caches and the memory); at least 1, at most
  /// kMaxLookAhead.
  static long LookAheadFor(long threads, long nv, long nh);
  /// frames 1 to kMaxLookAhead turns the look-ahead on, 0 (the start) off; only before the
  /// first frame. With it every frame comes out that many puts later (after m + 2 + frames
  /// frames), and the motion of up to that many pairs into the frames put since is estimated
  /// on other threads between the calls and while a frame is warped, each on its own thread
  /// when there are several; the frames are the same. With filling it stays off.
  void setLookAhead(long frames);
  /// The look-ahead in frames; 0 when off.
  long getLookAhead() const { return m_lookAhead; }

private:
  // putNextImage and getNextImage, run inside the arena.
  void putNextImageHere(const iImage& img);
  void putNextBGRHere(const unsigned char* bgr, long nv, long nh, ptrdiff_t rowStride);
  /// Frees the slot of the oldest frame when the buffer is full; for the frame of nv x nh that
  /// comes next, whose size (the first frame's) fixes everything the engine allocates.
  void makeRoomFor(long nv, long nh);
  /// getNextImage's steps, write() producing the frame (true when it did).
  template <class Write>
  long getNextImageHere(Write&& write);

  std::unique_ptr<ParallelArena> m_threads;  ///< where the per-frame work runs
  // The engine holds plain pointers to both buffers and closes them when it is destroyed, so
  // it must go while they still exist; it is therefore held through a pointer and destroyed
  // first, explicitly, by the destructor.
  std::unique_ptr<iSeqStabilizer> m_engine;
  iSeqImageBuffer inputBuffer;   ///< incoming frames, numbered from 1
  iSeqImageBuffer outputBuffer;  ///< the engine's output sequence; frames go straight to the caller
  long nextImageNumber = 1;      ///< number the next incoming frame receives
  int newImagePending = 0;       ///< 1 after putNextImage, 0 once the engine has produced a frame
  long m_longest = 0;            ///< largest filter length m
  long m_fill = 0;               ///< the fill flag as given
  long m_lookAhead = 0;          ///< frames the output waits beyond m + 1 for the look-ahead
  long m_quality = 0;            ///< the motion estimator's quality, for the memory estimate
  uint64_t m_availableMemory = 0;  ///< figure for checkMemoryFor; 0: the system's
};

}  // namespace Korvane
