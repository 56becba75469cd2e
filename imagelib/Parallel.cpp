#include "Parallel.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

namespace pool {
/// Most chunks of one job.
constexpr long kMaxChunks = 64;
/// Low bits of the claim word: the next chunk of the job; the high bits: the job's number.
constexpr int kIndexBits = 16;
constexpr uint64_t kIndexMask = (uint64_t{1} << kIndexBits) - 1;
static_assert(kMaxChunks < static_cast<long>(kIndexMask), "a chunk index and its end fit the index bits");
/// How long an idle worker, or the caller waiting for its helpers, polls before it sleeps.
/// Waking a sleeping thread costs tens of microseconds, longer than many jobs last, and
/// the parallel kernels of one frame come a fraction of a millisecond apart.
constexpr auto kSpinTime = std::chrono::microseconds(200);
/// Pauses between two looks at the clock (and yields of the time slice) while polling.
constexpr int kPausesPerClockRead = 32;
constexpr size_t kCacheLine = 64;
}  // namespace pool

int DefaultThreadCount() {
  if (const char* env = std::getenv("VG_THREADS")) {
    const int n = std::atoi(env);
    if (n > 0) return std::min(n, 64);
  }
  const unsigned hw = std::thread::hardware_concurrency();
  return hw == 0 ? 1 : static_cast<int>(std::min(hw, 64u));
}

std::atomic<int> g_override{0};

/// Polls done() for up to pool::kSpinTime; true once it holds. The time slice is offered
/// now and then, so that a busy machine loses little to the polling.
template <class Done>
bool SpinUntil(Done done) {
  const auto end = std::chrono::steady_clock::now() + pool::kSpinTime;
  for (;;) {
    for (int i = 0; i < pool::kPausesPerClockRead; ++i) {
      if (done()) return true;
      _mm_pause();
    }
    if (std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::yield();
  }
}

using ChunkFn = void (*)(void*, long);

// A small persistent pool: one job at a time, chunks handed out through an atomic claim
// word that holds the job's number beside the next chunk index. A worker that comes late,
// even after its job has ended and another has begun, can only claim chunks of the job it
// read, so the caller never has to wait for stragglers: it returns as soon as every chunk
// is done.
class Pool {
public:
  static Pool& Get() {
    static Pool pool;
    return pool;
  }

  void Run(long nChunks, int nHelpers, ChunkFn chunk, void* context) {
    std::lock_guard<std::mutex> runLock(m_runMutex);  // one job at a time
    EnsureWorkers(nHelpers);
    uint64_t job;
    bool wake;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      job = m_job.load(std::memory_order_relaxed) + 1;
      m_chunk = chunk;
      m_context = context;
      m_nChunks = nChunks;
      m_slots = nHelpers;
      m_error = nullptr;
      m_pending.store(nChunks, std::memory_order_relaxed);
      m_claim.store(ClaimWord(job, 0), std::memory_order_relaxed);
      m_job.store(job, std::memory_order_release);
      // Polling workers join by themselves. Waking a sleeper costs the waker about as
      // much as a small job, so the caller wakes one and each helper that joins wakes
      // the next (see WorkerLoop).
      wake = nHelpers > 0 && m_sleeping > 0;
    }
    if (wake) m_wake.notify_one();
    Work(job, chunk, context, nChunks);
    auto finished = [this] { return m_pending.load(std::memory_order_acquire) == 0; };
    std::unique_lock<std::mutex> lock(m_mutex, std::defer_lock);
    if (!SpinUntil(finished)) {
      lock.lock();
      m_done.wait(lock, finished);
    } else {
      lock.lock();
    }
    if (m_error) {
      std::exception_ptr e = m_error;
      m_error = nullptr;
      std::rethrow_exception(e);
    }
  }

  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop.store(true);
    }
    m_wake.notify_all();
    for (auto& t : m_workers) t.join();
  }

private:
  static uint64_t ClaimWord(uint64_t job, long index) {
    return (job << pool::kIndexBits) | static_cast<uint64_t>(index);
  }

  void EnsureWorkers(int n) {
    while (static_cast<int>(m_workers.size()) < n) {
      // The new worker starts after the current job: it joins from the next one on.
      const uint64_t seen = m_job.load(std::memory_order_relaxed);
      m_workers.emplace_back([this, seen] { WorkerLoop(seen); });
    }
  }

  void WorkerLoop(uint64_t seen) {
    for (;;) {
      SpinUntil([&] { return m_stop.load() || m_job.load(std::memory_order_acquire) != seen; });
      ChunkFn chunk;
      void* context;
      long nChunks;
      bool wakeNext;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_stop.load() && m_job.load(std::memory_order_relaxed) == seen) {
          ++m_sleeping;
          m_wake.wait(lock, [&] { return m_stop.load() || m_job.load(std::memory_order_relaxed) != seen; });
          --m_sleeping;
        }
        if (m_stop.load()) return;
        seen = m_job.load(std::memory_order_relaxed);
        if (m_slots == 0) continue;  // enough helpers on this job already
        --m_slots;
        chunk = m_chunk;
        context = m_context;
        nChunks = m_nChunks;
        wakeNext = m_slots > 0 && m_sleeping > 0;
      }
      if (wakeNext && m_claim.load(std::memory_order_relaxed) < ClaimWord(seen, nChunks)) m_wake.notify_one();
      Work(seen, chunk, context, nChunks);
    }
  }

  // Runs chunks of job `job` until none is left. The job's chunk and context stay valid
  // while a chunk of it is claimed but not done, since the caller waits for that.
  void Work(uint64_t job, ChunkFn chunk, void* context, long nChunks) {
    const uint64_t mine = ClaimWord(job, 0);
    for (;;) {
      uint64_t word = m_claim.load(std::memory_order_acquire);
      long index;
      do {
        if ((word & ~pool::kIndexMask) != mine) return;  // a later job
        index = static_cast<long>(word & pool::kIndexMask);
        if (index >= nChunks) return;
      } while (!m_claim.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel,
                                              std::memory_order_acquire));
      try {
        chunk(context, index);
      } catch (...) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_error) m_error = std::current_exception();
      }
      if (m_pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // The caller checks the count under the mutex before it sleeps: taking the mutex
        // here means it either sees zero or is already waiting for this notification.
        { std::lock_guard<std::mutex> lock(m_mutex); }
        m_done.notify_all();
      }
    }
  }

  std::mutex m_runMutex;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  std::vector<std::thread> m_workers;
  // The current job; written under m_mutex, before its number is published.
  ChunkFn m_chunk = nullptr;
  void* m_context = nullptr;
  long m_nChunks = 0;
  int m_slots = 0;     ///< helpers that may still join the current job
  int m_sleeping = 0;  ///< workers blocked on m_wake
  std::exception_ptr m_error;
  // Idle workers poll m_job and m_stop; claims and completions write m_claim and
  // m_pending. Separate cache lines keep the writes from disturbing the pollers.
  alignas(pool::kCacheLine) std::atomic<uint64_t> m_job{0};
  std::atomic<bool> m_stop{false};
  alignas(pool::kCacheLine) std::atomic<uint64_t> m_claim{0};
  std::atomic<long> m_pending{0};
};

thread_local bool t_inParallel = false;

// Calls body over the chunks of [0, n), on the pool when usePool and it has any point.
void RunChunks(long n, long minChunk, bool usePool, const std::function<void(long, long)>& body) {
  if (n <= 0) return;
  if (minChunk < 1) minChunk = 1;
  // Chunking depends only on n and minChunk, never on the thread count.
  const long nChunks = std::max(1L, std::min(n / minChunk, pool::kMaxChunks));
  const int nThreads = static_cast<int>(std::min<long>(ParallelThreadCount(), nChunks));
  // Nested calls, single-threaded settings and small jobs run inline, in chunk order.
  if (!usePool || nThreads <= 1 || t_inParallel) {
    for (long c = 0; c < nChunks; ++c) {
      const long b = n * c / nChunks;
      const long e = n * (c + 1) / nChunks;
      if (b < e) body(b, e);
    }
    return;
  }
  // The pool gets a plain function and a pointer, so starting a job allocates nothing.
  struct Job {
    const std::function<void(long, long)>* body;
    long n;
    long nChunks;
  } job{&body, n, nChunks};
  auto runChunk = [](void* context, long c) {
    const Job& j = *static_cast<const Job*>(context);
    const long b = j.n * c / j.nChunks;
    const long e = j.n * (c + 1) / j.nChunks;
    struct Mark {
      bool was = t_inParallel;
      Mark() { t_inParallel = true; }
      ~Mark() { t_inParallel = was; }
    } mark;
    if (b < e) (*j.body)(b, e);
  };
  Pool::Get().Run(nChunks, nThreads - 1, runChunk, &job);
}

}  // namespace

int ParallelThreadCount() {
  const int o = g_override.load();
  if (o > 0) return o;
  static const int def = DefaultThreadCount();
  return def;
}

void SetParallelThreadCount(int n) {
  g_override.store(n > 0 ? std::min(n, 64) : 0);
}

void ParallelRows(long n, long minChunk, const std::function<void(long, long)>& body) {
  RunChunks(n, minChunk, true, body);
}

void ParallelRowsIfWorth(long n, long minChunk, long workPerRow,
                         const std::function<void(long, long)>& body) {
  // n * workPerRow >= kMinWork, without overflow.
  const long w = std::max(1L, workPerRow);
  const long rowsNeeded = parallel::kMinWork / w + (parallel::kMinWork % w != 0);
  RunChunks(n, minChunk, n >= rowsNeeded, body);
}
