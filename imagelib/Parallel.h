#pragma once
// Row-range parallelism for the per-frame kernels. Work is cut into fixed chunks that do
// not depend on the thread count, and each chunk writes only its own rows, so the bytes
// produced are the same for any number of threads (a setting of 1 included).

#include <functional>

namespace parallel {
/// Work, in simple sample operations, below which handing a job to other threads costs
/// more than it saves: ParallelRowsIfWorth runs smaller jobs inline.
constexpr long kMinWork = 1L << 15;
}  // namespace parallel

/// Number of worker threads (VG_THREADS in the environment, else the hardware count).
int ParallelThreadCount();
/// Overrides the thread count (0 restores the default); for tests and benchmarks.
void SetParallelThreadCount(int n);

/// Calls body(begin, end) over [0, n) in chunks of at least minChunk rows, possibly on
/// several threads; returns when all chunks are done. Small n runs inline.
void ParallelRows(long n, long minChunk, const std::function<void(long begin, long end)>& body);

/// ParallelRows for rows of about workPerRow simple sample operations each (a copy counts
/// less, a long formula more): the same chunks, run inline in order when the whole job
/// (n * workPerRow) is too small for the threads (see parallel::kMinWork).
void ParallelRowsIfWorth(long n, long minChunk, long workPerRow,
                         const std::function<void(long begin, long end)>& body);
