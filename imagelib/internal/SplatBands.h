#pragma once
// Threads for the forward splats. A splat scatters: any source pixel may land on any output
// row, and the sums of a target depend on the order of its contributions. The output rows are
// therefore cut into bands; every band walks the whole splat in its own order and keeps only
// the targets on its rows, so each target receives its contributions in the one-thread order
// and the bytes do not depend on the thread count. A first pass notes, per unit of the walk
// (a source row or a row of blocks), the output rows it can touch, so that a band skips the
// units that cannot reach it.

#include <algorithm>
#include <utility>
#include <vector>

#include "Parallel.h"

namespace splatbands {

/// Fewest output rows of a band: bands much narrower than typical motion repeat most of
/// the walk.
constexpr long kMinBandRows = 32;

/// Runs walk(u, begin, end) for the units u = 0 .. nUnits - 1 in order, on bands [begin, end)
/// of the nRows output rows; walk must keep only targets on rows begin .. end - 1.
/// reach(u, lo, hi) sets the lowest and highest output row unit u can touch (lo > hi: none).
/// workPerUnit sizes the job for the threads.
template <class Reach, class Walk>
void Run(long nRows, long nUnits, long workPerUnit, Reach reach, Walk walk) {
  if (nRows <= 0 || nUnits <= 0) return;
  thread_local std::vector<std::pair<long, long>> t_reach;
  std::vector<std::pair<long, long>>& rows = t_reach;
  if (rows.size() < static_cast<size_t>(nUnits)) rows.resize(static_cast<size_t>(nUnits));
  std::pair<long, long>* r = rows.data();
  ParallelRowsIfWorth(nUnits, 16, workPerUnit / 4 + 1, [&](long begin, long end) {
    for (long u = begin; u < end; ++u) reach(u, r[u].first, r[u].second);
  });
  ParallelRowsIfWorth(nRows, kMinBandRows, nUnits > 0 ? (workPerUnit * nUnits) / nRows + 1 : 1,
                      [&](long begin, long end) {
                        for (long u = 0; u < nUnits; ++u)
                          if (r[u].first < end && r[u].second >= begin) walk(u, begin, end);
                      });
}

}  // namespace splatbands
