// The system reference clock: monotonic time in 100 ns units, one-shot and periodic advise
// requests signalled through eventfd descriptors, and requests taken back.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "CSystemClock.h"
#include "PlatformTestSupport.h"

namespace {

using vt::ComPtr;

/// An eventfd closed at the end of the scope.
struct EventFd {
  explicit EventFd(int flags = 0) : fd(eventfd(0, EFD_CLOEXEC | flags)) {}
  ~EventFd() {
    if (fd >= 0) close(fd);
  }
  /// Waits up to limitMs for a signal and takes it: the count read, 0 when none came.
  uint64_t Take(int limitMs) const {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, limitMs) != 1) return 0;
    uint64_t value = 0;
    return read(fd, &value, sizeof value) == sizeof value ? value : 0;
  }
  int fd;
};

ComPtr<IReferenceClock> MakeClock() {
  ComPtr<IReferenceClock> clock;
  EXPECT_EQ(S_OK, CSystemClock::CreateInstance(nullptr, IID_IReferenceClock, clock.putVoid()));
  return clock;
}

TEST(SystemClock, TimeIsMonotonicInHundredNanosecondUnits) {
  ComPtr<IReferenceClock> clock = MakeClock();
  REFERENCE_TIME a = 0, b = 0;
  ASSERT_EQ(S_OK, clock->GetTime(&a));
  usleep(20000);
  ASSERT_EQ(S_OK, clock->GetTime(&b));
  // At least the 20 ms slept; the upper bound only says the unit is not a coarser one.
  EXPECT_GE(b - a, 200000);
  EXPECT_LT(b - a, 200000 * 1000);
  EXPECT_EQ(E_POINTER, clock->GetTime(nullptr));
}

TEST(SystemClock, AdviseTimeSignalsOnceWhenTheTimeHasCome) {
  ComPtr<IReferenceClock> clock = MakeClock();
  EventFd event;
  REFERENCE_TIME now = 0;
  clock->GetTime(&now);
  DWORD_PTR cookie = 0;
  // Base time plus stream time, as a renderer asks for a sample's start.
  ASSERT_EQ(S_OK, clock->AdviseTime(now, 300000, event.fd, &cookie));
  EXPECT_NE(0u, cookie);
  EXPECT_EQ(1u, event.Take(20000));
  REFERENCE_TIME after = 0;
  clock->GetTime(&after);
  EXPECT_GE(after, now + 300000);
  EXPECT_EQ(0u, event.Take(100));  // once only
  EXPECT_EQ(S_FALSE, clock->Unadvise(cookie));  // already done
}

TEST(SystemClock, AdvisePeriodicSignalsUntilUnadvised) {
  ComPtr<IReferenceClock> clock = MakeClock();
  EventFd semaphore(EFD_SEMAPHORE);
  REFERENCE_TIME now = 0;
  clock->GetTime(&now);
  DWORD_PTR cookie = 0;
  ASSERT_EQ(S_OK, clock->AdvisePeriodic(now, 100000, semaphore.fd, &cookie));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(1u, semaphore.Take(20000)) << i;
  EXPECT_EQ(S_OK, clock->Unadvise(cookie));
  // The clock signals under the lock that Unadvise takes: every signal given before it is
  // counted already (more than one on a slow machine), and after them nothing more.
  while (semaphore.Take(0) == 1) {
  }
  EXPECT_EQ(0u, semaphore.Take(300));
}

TEST(SystemClock, RefusesRequestsItCannotKeep) {
  ComPtr<IReferenceClock> clock = MakeClock();
  DWORD_PTR cookie = 0;
  EXPECT_EQ(E_POINTER, clock->AdviseTime(0, 0, 0, nullptr));
  EXPECT_EQ(E_INVALIDARG, clock->AdviseTime(0, 0, -1, &cookie));
  EXPECT_EQ(E_INVALIDARG, clock->AdviseTime(INT64_MAX, 1, 0, &cookie));
  EXPECT_EQ(E_INVALIDARG, clock->AdvisePeriodic(0, 0, 0, &cookie));
  EXPECT_EQ(E_INVALIDARG, clock->AdvisePeriodic(0, -5, 0, &cookie));
  EXPECT_EQ(S_FALSE, clock->Unadvise(12345));
}

TEST(SystemClock, IsABuiltInClass) {
  platformtest::ComScope com;
  ComPtr<IReferenceClock> clock;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                                   clock.putVoid()));
  REFERENCE_TIME t = 0;
  EXPECT_EQ(S_OK, clock->GetTime(&t));
  EXPECT_GT(t, 0);
}

}  // namespace
