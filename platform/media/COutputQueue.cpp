/*
 * Decouples a sender from a downstream pin through a worker thread and a fixed ring of items:
 * samples, ends of stream and new segments. Receive, EOS and NewSegment enqueue under m_lock and
 * block while the ring is full. ThreadProc takes items off and delivers them without the lock
 * held. One condition variable, m_changed, serves every wait. The first refused sample's result is
 * kept in m_hr and returned to later Receive calls until EndFlush clears it. BeginFlush and Abort
 * discard whatever is queued.
 */
#include "COutputQueue.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "CUnknown.h"

bool COutputQueue::Allowed() {
  const char* value = std::getenv("VT_OUTPUT_QUEUES");
  // Queues are on unless the variable is exactly "0".
  return !value || std::strcmp(value, "0") != 0;
}

COutputQueue::COutputQueue(IPin* pin, LONG depth, HRESULT* phr) : m_pPin(pin) {
  HRESULT hr = S_OK;
  if (!pin) {
    hr = E_POINTER;
  } else if (FAILED(pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin))) ||
             !m_pInputPin) {
    m_pInputPin = nullptr;
    hr = E_NOINTERFACE;
  } else {
    try {
      // Depth below 1 becomes 1. The thread starts only after the ring is sized. A failure to size
      // the ring or start the thread is reported as E_OUTOFMEMORY.
      m_items.resize(static_cast<size_t>(depth < 1 ? 1 : depth));
      m_thread = std::thread(&COutputQueue::ThreadProc, this);
    } catch (...) {
      hr = E_OUTOFMEMORY;
    }
  }
  // The pin is referenced even on failure, because the destructor always releases m_pPin.
  if (m_pPin) m_pPin->AddRef();
  if (phr && FAILED(hr)) *phr = hr;
}

COutputQueue::~COutputQueue() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Queued samples are released, and the exit flag wakes both the worker and any blocked sender.
    DiscardLocked();
    m_aborted = true;
    m_exit = true;
    m_changed.notify_all();
  }
  // The join comes before the pins are released, because the worker uses them.
  if (m_thread.joinable()) m_thread.join();
  if (m_pInputPin) m_pInputPin->Release();
  if (m_pPin) m_pPin->Release();
}

bool COutputQueue::Push(std::unique_lock<std::mutex>& guard, const Item& item) {
  // Example: with depth 4, head 2 and count 3, the wait passes and the item goes into slot (2+3)%4
  // = 1.
  m_changed.wait(guard, [&] { return m_aborted || m_flushing || m_count < m_items.size(); });
  // A thread that never started could never drain the ring, so the item is refused.
  if (m_aborted || m_flushing || !m_thread.joinable()) return false;
  m_items[(m_head + m_count) % m_items.size()] = item;
  ++m_count;
  if (static_cast<LONG>(m_count) > m_highWater) m_highWater = static_cast<LONG>(m_count);
  m_changed.notify_all();
  return true;
}

void COutputQueue::DiscardLocked() {
  for (; m_count > 0; --m_count) {
    Item& item = m_items[m_head];
    if (item.sample) item.sample->Release();
    item = Item{};
    m_head = (m_head + 1) % m_items.size();
  }
  m_changed.notify_all();
}

HRESULT COutputQueue::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  std::unique_lock<std::mutex> guard(m_lock);
  if (m_aborted) return VFW_E_WRONG_STATE;
  if (m_flushing) return S_FALSE;
  // Marks that the sender has seen the refusal, so its next EOS is queued as one allowed to pass.
  if (m_hr != S_OK) {
    m_refusalAnswered = true;
    return m_hr;
  }
  // The queue holds its own reference. The worker releases it after delivery, or DiscardLocked
  // releases it.
  sample->AddRef();
  Item item;
  item.sample = sample;
  if (Push(guard, item)) return S_OK;
  sample->Release();
  return m_aborted ? VFW_E_WRONG_STATE : S_FALSE;
}

HRESULT COutputQueue::EOS() {
  std::unique_lock<std::mutex> guard(m_lock);
  Item item;
  item.kind = m_refusalAnswered ? Kind::EndOfStreamAfterRefusal : Kind::EndOfStream;
  return Push(guard, item) ? S_OK : (m_aborted ? VFW_E_WRONG_STATE : S_FALSE);
}

HRESULT COutputQueue::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  std::unique_lock<std::mutex> guard(m_lock);
  Item item;
  item.kind = Kind::NewSegment;
  item.start = start;
  item.stop = stop;
  item.rate = rate;
  return Push(guard, item) ? S_OK : (m_aborted ? VFW_E_WRONG_STATE : S_FALSE);
}

HRESULT COutputQueue::BeginFlush() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_flushing = true;
    DiscardLocked();
  }
  // Called without m_lock, so the worker can take the lock again once a delivery it is making
  // returns.
  return m_pPin->BeginFlush();
}

HRESULT COutputQueue::EndFlush() {
  {
    std::unique_lock<std::mutex> guard(m_lock);
    // Waits for any delivery in flight, so downstream EndFlush cannot overtake a late sample.
    m_changed.wait(guard, [&] { return !m_busy || m_exit; });
  }
  const HRESULT hr = m_pPin->EndFlush();
  std::lock_guard<std::mutex> guard(m_lock);
  // Flushing ends only after downstream EndFlush, and any kept refusal is forgotten.
  m_flushing = false;
  m_hr = S_OK;
  m_refusalAnswered = false;
  m_changed.notify_all();
  return hr;
}

void COutputQueue::Abort() {
  std::lock_guard<std::mutex> guard(m_lock);
  // Nothing clears m_aborted, so an abort lasts for the life of the queue.
  m_aborted = true;
  DiscardLocked();
}

bool COutputQueue::Aborted() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_aborted;
}

void COutputQueue::WaitIdle() {
  std::unique_lock<std::mutex> guard(m_lock);
  // Returns once the ring is empty and no item is being delivered, or when the queue is exiting.
  m_changed.wait(guard, [&] { return (m_count == 0 && !m_busy) || m_exit; });
}

LONG COutputQueue::HighWater() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_highWater;
}

void COutputQueue::ThreadProc() {
  std::unique_lock<std::mutex> guard(m_lock);
  for (;;) {
    m_changed.wait(guard, [&] { return m_exit || m_count > 0; });
    if (m_exit) break;
    // The slot is freed before the lock is dropped, and the notify lets a blocked sender fill it.
    Item item = m_items[m_head];
    m_items[m_head] = Item{};
    m_head = (m_head + 1) % m_items.size();
    --m_count;
    // Behind a refusal only an end of stream sent after it was answered goes on.
    const bool deliver = m_hr == S_OK || item.kind == Kind::EndOfStreamAfterRefusal;
    // m_busy marks a delivery in flight for EndFlush and WaitIdle.
    m_busy = true;
    m_changed.notify_all();
    guard.unlock();
    HRESULT hr = S_OK;
    if (deliver) {
      hr = vt::Guarded([&]() -> HRESULT {
        switch (item.kind) {
          case Kind::Sample: return m_pInputPin->Receive(item.sample);
          case Kind::EndOfStream:
          case Kind::EndOfStreamAfterRefusal: return m_pPin->EndOfStream();
          case Kind::NewSegment: return m_pPin->NewSegment(item.start, item.stop, item.rate);
        }
        return S_OK;
      });
    }
    guard.lock();
    // Only a refused sample stops the stream: a direct delivery answers the others' results
    // to nobody who acts on them. The refusal is kept before the buffer goes back, so the
    // filter that waits for that buffer hears of it with its next delivery.
    if (item.kind == Kind::Sample && deliver && hr != S_OK && m_hr == S_OK && !m_flushing && !m_aborted) m_hr = hr;
    if (item.sample) {
      // The sample is released without the lock held, since the release may hand the buffer back
      // to its allocator.
      guard.unlock();
      item.sample->Release();
      guard.lock();
    }
    // Clearing m_busy and notifying wakes any waiting EndFlush or WaitIdle.
    m_busy = false;
    m_changed.notify_all();
  }
}
