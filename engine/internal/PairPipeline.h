#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "iSeqImageBuffer.h"

class iIntCube;
class iVectorR;

/// The motion of frame pairs estimated on tasks that keep running between the engine's
/// calls: a pair starts as soon as its frames are buffered, and the call that needs it
/// waits for that pair alone. Up to depth pairs are in flight, each on a PairEstimator of
/// its own; the luminance of a frame is taken once, on a task of its own, and serves both
/// pairs it belongs to. Pair r is the motion from frame r + 1 to frame r + 2.
///
/// Pairs start and finish in order, from the engine's thread, inside its arena. The tasks
/// read the buffered frames through their views: the buffer must keep a frame until
/// waitForFrame says no task reads it any more.
class PairPipeline {
public:
  /// quality: the motion estimator's mode; depth: pairs in flight at most (at least 1);
  /// fieldMode: the luminance is reduced to half its columns; firstPair: the first to start;
  /// histSamples: the samples of the scene-cut histogram taken of each frame beside its
  /// luminance (0: none).
  PairPipeline(int quality, long depth, bool fieldMode, long firstPair, long histSamples = 0);
  /// Waits for the tasks still running.
  ~PairPipeline();
  PairPipeline(const PairPipeline&) = delete;
  PairPipeline& operator=(const PairPipeline&) = delete;

  /// Pairs in flight at most.
  long depth() const { return m_depth; }
  /// The next pair to start.
  long nextPair() const { return m_next; }
  /// The oldest pair started and not finished (nextPair() when none).
  long firstPair() const { return m_first; }
  /// True when another pair may start (fewer than depth in flight).
  bool hasRoom() const { return m_next - m_first < m_depth; }
  /// True when the next pair to start reads its earlier frame too (no pair before shares it).
  bool needsEarlier() const { return m_nextLum == m_next + 1; }

  /// Starts pair nextPair() from the views of its frames (earlier is read only when no
  /// pair before shares it).
  void start(const iSeqImageBuffer::FrameView& earlier, const iSeqImageBuffer::FrameView& later);
  /// Waits for pair firstPair() and hands over its motion (4 parameters) or its failure
  /// (the luminance's failure in lumFailure, the estimation's in failure).
  void finish(iVectorR& params, std::exception_ptr& lumFailure, std::exception_ptr& failure);
  /// The histogram of frame `frame` taken beside its luminance, and its grid step;
  /// null when there is none (not taken, failed, or the entry moved on). Valid until the next
  /// start.
  const iIntCube* histogramOf(long frame, long& step);
  /// Waits until no task reads frame `frame` any more.
  void waitForFrame(long frame);
  /// Waits for every task; the pairs stay in flight.
  void waitAll();

private:
  struct Slot;
  struct Lum;

  Slot& slotOf(long pair) { return *m_slots[static_cast<size_t>(pair % m_depth)]; }
  Lum& lumOf(long frame) { return *m_lums[static_cast<size_t>(frame % (m_depth + 1))]; }
  /// Starts the luminance of frame on pair owner's group.
  void startLuminance(long frame, long owner, const iSeqImageBuffer::FrameView& view);
  /// The luminance task of frame, then the estimations it makes ready.
  void takeLuminance(long frame);
  /// True when pair's frames both have their luminance (under m_mutex).
  bool lumsReady(long pair);
  /// The estimation task of pair.
  void estimate(long pair);

  const long m_depth;
  const bool m_fieldMode;
  const long m_histSamples;
  std::vector<std::unique_ptr<Slot>> m_slots;  ///< pair r in element r % depth
  std::vector<std::unique_ptr<Lum>> m_lums;    ///< frame f in element f % (depth + 1)
  long m_first = 0;  ///< the engine's thread only
  long m_next = 0;   ///< the engine's thread only
  long m_nextLum = 1;  ///< the next frame whose luminance starts; the engine's thread only
  std::mutex m_mutex;  ///< guards the flags of the slots and the luminance entries
};
