/*
 * Keeps a locked first-in, first-out queue of sample times. Push records a sample's times at the
 * tail. Pop stamps the head pair onto an outgoing sample. DropHead, Head, Clear and Size manage or
 * inspect the queue under the same lock.
 */
#include "CTimeQueue.h"

void CTimeQueue::Push(IMediaSample* sample) {
  TimePair pair;
  const HRESULT hr = sample->GetTime(&pair.start, &pair.stop);
  // Any success code marks the start as valid, but only S_OK marks the stop as valid. A success
  // code other than S_OK keeps just the start.
  pair.timeValid = SUCCEEDED(hr);
  pair.stopValid = hr == S_OK;
  if (!pair.timeValid) pair.start = pair.stop = 0;
  CAutoLock lock(&m_TimeQueueLock);
  m_TimeQueue.push_back(pair);
}

bool CTimeQueue::Pop(IMediaSample* out) {
  TimePair pair;
  {
    CAutoLock lock(&m_TimeQueueLock);
    if (m_TimeQueue.empty()) return false;
    pair = m_TimeQueue.front();
    m_TimeQueue.pop_front();
  }
  // SetTime runs after the lock is released, so the outgoing sample is never touched while the
  // lock is held.
  if (!pair.timeValid)
    out->SetTime(nullptr, nullptr);
  else
    out->SetTime(&pair.start, pair.stopValid ? &pair.stop : nullptr);
  return true;
}

void CTimeQueue::DropHead() {
  CAutoLock lock(&m_TimeQueueLock);
  if (!m_TimeQueue.empty()) m_TimeQueue.pop_front();
}

bool CTimeQueue::Head(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
  CAutoLock lock(&m_TimeQueueLock);
  if (m_TimeQueue.empty() || !m_TimeQueue.front().timeValid) return false;
  *start = m_TimeQueue.front().start;
  *stop = m_TimeQueue.front().stop;
  return true;
}

void CTimeQueue::Clear() {
  CAutoLock lock(&m_TimeQueueLock);
  m_TimeQueue.clear();
}

size_t CTimeQueue::Size() {
  CAutoLock lock(&m_TimeQueueLock);
  return m_TimeQueue.size();
}
