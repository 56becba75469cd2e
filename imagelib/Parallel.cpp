#include "Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

int DefaultThreadCount() {
  if (const char* env = std::getenv("VG_THREADS")) {
    const int n = std::atoi(env);
    if (n > 0) return std::min(n, 64);
  }
  const unsigned hw = std::thread::hardware_concurrency();
  return hw == 0 ? 1 : static_cast<int>(std::min(hw, 64u));
}

std::atomic<int> g_override{0};

// A small persistent pool: one job at a time, chunks handed out through an atomic counter.
class Pool {
public:
  static Pool& Get() {
    static Pool pool;
    return pool;
  }

  void Run(long nChunks, int nThreads, void (*chunk)(void*, long), void* context) {
    std::unique_lock<std::mutex> runLock(m_runMutex);  // one job at a time
    EnsureWorkers(nThreads - 1);
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      // A worker that woke late for the previous job may still be inside Work(); the
      // counters must not be reset under it, or it could take a chunk of this job twice.
      m_done.wait(lock, [this] { return m_busy == 0; });
      m_chunk = chunk;
      m_context = context;
      m_nChunks = nChunks;
      m_next = 0;
      m_pending = nChunks;
      m_error = nullptr;
      m_active = nThreads - 1;
      ++m_generation;
    }
    m_wake.notify_all();
    Work();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_pending == 0 && m_busy == 0; });
    m_chunk = nullptr;
    if (m_error) std::rethrow_exception(m_error);
  }

  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    for (auto& t : m_workers) t.join();
  }

private:
  void EnsureWorkers(int n) {
    while (static_cast<int>(m_workers.size()) < n) {
      const int index = static_cast<int>(m_workers.size());
      m_workers.emplace_back([this, index] { WorkerLoop(index); });
    }
  }

  void WorkerLoop(int index) {
    unsigned long seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [&] { return m_stop || (m_generation != seen && index < m_active); });
        if (m_stop) return;
        seen = m_generation;
        if (!m_chunk) continue;  // that job ended before this worker woke
        ++m_busy;
      }
      Work();
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_busy;
      }
      m_done.notify_all();
    }
  }

  void Work() {
    for (;;) {
      const long i = m_next.fetch_add(1);
      if (i >= m_nChunks) return;
      try {
        m_chunk(m_context, i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_error) m_error = std::current_exception();
      }
      if (m_pendingDec() == 0) m_done.notify_all();
    }
  }

  long m_pendingDec() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return --m_pending;
  }

  std::mutex m_runMutex;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  std::vector<std::thread> m_workers;
  void (*m_chunk)(void*, long) = nullptr;
  void* m_context = nullptr;
  long m_nChunks = 0;
  std::atomic<long> m_next{0};
  long m_pending = 0;
  int m_busy = 0;
  int m_active = 0;
  unsigned long m_generation = 0;
  bool m_stop = false;
  std::exception_ptr m_error;
};

thread_local bool t_inParallel = false;

}  // namespace

int ParallelThreadCount() {
  const int o = g_override.load();
  if (o > 0) return o;
  static const int def = DefaultThreadCount();
  return def;
}

void SetParallelThreadCount(int n) { g_override.store(n > 0 ? std::min(n, 64) : 0); }

void ParallelRows(long n, long minChunk, const std::function<void(long, long)>& body) {
  if (n <= 0) return;
  if (minChunk < 1) minChunk = 1;
  // Chunking depends only on n and minChunk, never on the thread count.
  const long nChunks = std::max(1L, std::min(n / minChunk, 64L));
  const int nThreads = static_cast<int>(std::min<long>(ParallelThreadCount(), nChunks));
  auto chunkRange = [&](long c, long& b, long& e) {
    b = n * c / nChunks;
    e = n * (c + 1) / nChunks;
  };
  // Nested calls and single-threaded settings run inline, in chunk order.
  if (nThreads <= 1 || t_inParallel) {
    for (long c = 0; c < nChunks; ++c) {
      long b, e;
      chunkRange(c, b, e);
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
  Pool::Get().Run(nChunks, nThreads, runChunk, &job);
}
