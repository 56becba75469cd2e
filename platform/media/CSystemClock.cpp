/*
 * Implements the system reference clock over CLOCK_MONOTONIC, with advise requests in a map keyed
 * by increasing cookies. AddAdvise starts the single worker thread on the first request and wakes
 * it. The thread holds the lock except while waiting; it writes to the eventfd of each due
 * request, drops one-shot requests, moves periodic ones forward, and sleeps until the earliest due
 * time or a change. The destructor sets m_quit under the lock and joins the thread.
 */
#include "CSystemClock.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace {

/// Writes 1 to an eventfd; a full counter or a closed descriptor is the owner's affair.
void Signal(LONG_PTR handle) {
  const uint64_t one = 1;
  if (write(static_cast<int>(handle), &one, sizeof one) < 0) {
    // Nothing to do: the waiter has gone.
  }
}

}  // namespace

HRESULT CSystemClock::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return vt::Guarded([&]() -> HRESULT {
    HRESULT hr = S_OK;
    auto* clock = new CSystemClock(outer, &hr);
    // The temporary reference keeps the clock alive across QueryInterface; dropping it leaves only
    // the reference handed to the caller, if any.
    clock->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = clock->NonDelegatingQueryInterface(riid, object);
    clock->NonDelegatingRelease();
    return hr;
  });
}

REFERENCE_TIME CSystemClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // tv_sec 3 and tv_nsec 250 give 30000000 + 2 = 30000002 units.
  return static_cast<REFERENCE_TIME>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
}

CSystemClock::CSystemClock(IUnknown* outer, HRESULT* phr) : CUnknown("system clock", outer, phr) {}

CSystemClock::~CSystemClock() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Set and notified under the lock, which the thread holds from checking m_quit until it waits,
    // so the wake-up cannot be missed.
    m_quit = true;
    m_changed.notify_all();
  }
  if (m_thread.joinable()) m_thread.join();
}

HRESULT CSystemClock::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IReferenceClock) return GetInterface(static_cast<IReferenceClock*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(riid, object);
}

HRESULT CSystemClock::GetTime(REFERENCE_TIME* time) {
  if (!time) return E_POINTER;
  *time = Now();
  return S_OK;
}

HRESULT CSystemClock::AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT event,
                                 DWORD_PTR* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  // The last test keeps baseTime + streamTime from overflowing.
  if (event < 0 || baseTime < 0 || streamTime < 0 || baseTime > INT64_MAX - streamTime) return E_INVALIDARG;
  return AddAdvise(baseTime + streamTime, 0, event, cookie);
}

HRESULT CSystemClock::AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME period, HSEMAPHORE semaphore,
                                     DWORD_PTR* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (semaphore < 0 || startTime < 0 || period <= 0) return E_INVALIDARG;
  return AddAdvise(startTime, period, semaphore, cookie);
}

HRESULT CSystemClock::AddAdvise(REFERENCE_TIME due, REFERENCE_TIME period, LONG_PTR handle, DWORD_PTR* cookie) {
  return vt::Guarded([&]() -> HRESULT {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_thread.joinable()) m_thread = std::thread(&CSystemClock::ThreadProc, this);
    const DWORD_PTR id = m_nextCookie++;
    m_advises[id] = Advise{due, period, handle};
    *cookie = id;
    m_changed.notify_all();
    return S_OK;
  });
}

HRESULT CSystemClock::Unadvise(DWORD_PTR cookie) {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_advises.erase(cookie) ? S_OK : S_FALSE;
}

void CSystemClock::ThreadProc() {
  std::unique_lock<std::mutex> guard(m_lock);
  while (!m_quit) {
    const REFERENCE_TIME now = Now();
    REFERENCE_TIME next = INT64_MAX;
    for (auto it = m_advises.begin(); it != m_advises.end();) {
      Advise& a = it->second;
      if (a.due <= now) {
        Signal(a.handle);
        if (a.period == 0) {
          it = m_advises.erase(it);
          continue;
        }
        // A periodic request that fell behind signals once and continues from now.
        a.due = std::max(a.due + a.period, now - (now - a.due) % a.period + a.period);
      }
      next = std::min(next, a.due);
      ++it;
    }
    if (next == INT64_MAX) {
      m_changed.wait(guard);
    } else {
      // The wait runs on the steady clock, which is CLOCK_MONOTONIC here as well.
      m_changed.wait_for(guard, std::chrono::microseconds((next - now + 9) / 10));
    }
  }
}
