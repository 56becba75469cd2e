#pragma once
// The times of the frames the engine holds: each sample handed to the engine queues its start
// and stop times, and the frame that leaves later takes the oldest pair. The queue has its
// own lock: the streaming thread fills and empties it while other threads read its head.

#include <cstddef>
#include <deque>

#include "CCritSec.h"
#include "MediaInterfaces.h"

/// The times of one sample; a sample without times queues that it had none.
struct TimePair {
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  bool timeValid = false;
  bool stopValid = false;
};

class CTimeQueue {
public:
  /// Appends the sample's times at the tail.
  void Push(IMediaSample* sample);
  /// Stamps out with the head pair (or clears its times when that sample had none) and
  /// removes it; false, with out untouched, when the queue is empty.
  bool Pop(IMediaSample* out);
  /// Removes the head pair of a frame that never leaves the filter.
  void DropHead();
  /// The head pair's times; false, with both untouched, when the queue is empty or the head
  /// sample had no times.
  bool Head(REFERENCE_TIME* start, REFERENCE_TIME* stop);
  void Clear();
  size_t Size();

private:
  CCritSec m_TimeQueueLock;
  std::deque<TimePair> m_TimeQueue;
};
