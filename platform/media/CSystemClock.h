#pragma once
// The system's reference clock: CLOCK_MONOTONIC in 100 ns units. Advise requests are kept
// in time order and signalled by one thread of the clock's own, started by the first
// request, that sleeps until the earliest is due.

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "CUnknown.h"
#include "MediaInterfaces.h"

class CSystemClock : public CUnknown, public IReferenceClock {
 public:
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);
  /// The monotonic time every system clock shows, in 100 ns units.
  static REFERENCE_TIME Now();

  CSystemClock(IUnknown* outer, HRESULT* phr);
  ~CSystemClock() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  HRESULT GetTime(REFERENCE_TIME* time) override;
  HRESULT AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT event, DWORD_PTR* cookie) override;
  HRESULT AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME period, HSEMAPHORE semaphore,
                         DWORD_PTR* cookie) override;
  HRESULT Unadvise(DWORD_PTR cookie) override;

 private:
  struct Advise {
    REFERENCE_TIME due;
    REFERENCE_TIME period;  ///< 0 for a one-shot request
    LONG_PTR handle;
  };
  HRESULT AddAdvise(REFERENCE_TIME due, REFERENCE_TIME period, LONG_PTR handle, DWORD_PTR* cookie);
  void ThreadProc();

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::map<DWORD_PTR, Advise> m_advises;
  DWORD_PTR m_nextCookie = 1;
  bool m_quit = false;
  std::thread m_thread;
};
