#pragma once
// Delivers an output pin's samples, and the end of stream and new segments between them, to
// the connected input pin on a thread of its own, so that the filter upstream goes on with its
// next sample while the filters downstream work on this one. A few items wait at most: a full
// queue blocks the filter that delivers, so memory stays flat. Everything leaves in the order
// it came. The first answer downstream other than S_OK is kept and given to the next Receive,
// as a direct delivery would have answered; the samples queued behind it are thrown away, and
// so is an end of stream queued before it (upstream would not have sent it), while one sent
// after the refusal was answered still goes.

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "MediaInterfaces.h"

class COutputQueue {
 public:
  /// Starts the thread that delivers to pin (which must answer IMemInputPin) with room for
  /// depth items (at least 1); *phr gets a failure when the thread or the room cannot be had.
  COutputQueue(IPin* pin, LONG depth, HRESULT* phr);
  /// Throws away what waits and ends the thread once its delivery in progress returns.
  ~COutputQueue();
  COutputQueue(const COutputQueue&) = delete;
  COutputQueue& operator=(const COutputQueue&) = delete;

  /// Queues the sample (with a reference of its own), waiting while the queue is full: S_OK,
  /// the kept answer once downstream refused one, S_FALSE while flushing, VFW_E_WRONG_STATE
  /// after Abort.
  HRESULT Receive(IMediaSample* sample);
  /// Queues an end of stream behind the samples.
  HRESULT EOS();
  /// Queues a new segment behind the samples.
  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
  /// Throws away what waits and passes the flush on at once: it must reach a thread that
  /// blocks downstream.
  HRESULT BeginFlush();
  /// Waits for a delivery in progress, passes the end of the flush on and forgets a refusal.
  HRESULT EndFlush();
  /// Throws away what waits and refuses everything after, waking a filter that waits for
  /// room: the filter is stopping.
  void Abort();
  /// Whether Abort was called.
  bool Aborted();
  /// Waits until everything queued has left (delivered or thrown away).
  void WaitIdle();
  /// The most items that have waited at once since the queue started.
  LONG HighWater();

  /// Whether this process delivers through queues: not when the environment variable
  /// VT_OUTPUT_QUEUES is 0 (to compare, or to look for a fault).
  static bool Allowed();

 private:
  enum class Kind { Sample, EndOfStream, EndOfStreamAfterRefusal, NewSegment };
  struct Item {
    Kind kind = Kind::Sample;
    IMediaSample* sample = nullptr;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    double rate = 1.0;
  };

  /// Waits for room and appends the item (under the lock); false when it was refused.
  bool Push(std::unique_lock<std::mutex>& guard, const Item& item);
  /// Releases every waiting sample (under the lock).
  void DiscardLocked();
  void ThreadProc();

  IPin* m_pPin;
  IMemInputPin* m_pInputPin = nullptr;
  std::mutex m_lock;
  std::condition_variable m_changed;
  /// A ring of fixed room: queueing never allocates.
  std::vector<Item> m_items;
  size_t m_head = 0;
  size_t m_count = 0;
  LONG m_highWater = 0;
  bool m_busy = false;
  bool m_flushing = false;
  bool m_aborted = false;
  bool m_exit = false;
  HRESULT m_hr = S_OK;
  /// True once a refusal was given to the filter upstream.
  bool m_refusalAnswered = false;
  std::thread m_thread;
};
