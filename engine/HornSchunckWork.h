#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "iImageR.h"
#include "iImageUC.h"
#include "Neigh.h"
#include "Parallel.h"

/// Working storage of the Horn & Schunck solver for one level size. A caller that keeps
/// one per pyramid level (or the solver's own per-thread cache) lets every frame reuse
/// it instead of allocating the fields again.
class HornSchunckWork {
public:
  HornSchunckWork();
  HornSchunckWork(const HornSchunckWork&) = delete;
  HornSchunckWork& operator=(const HornSchunckWork&) = delete;

  /// Sizes the fields for a level of nv x nh; storage of the same size is kept as it is.
  void Prepare(long nv, long nh);
  /// The level size of the last Prepare (0 x 0 before it).
  long Getnv() const { return m_nv; }
  long Getnh() const { return m_nh; }

  /// Task counters of the wavefront sweep, at least n of them.
  std::atomic<long>* WavefrontCounters(long n);

  // Fields of (nv+2) x (nh+2): one margin sample on every side.
  iImageR m_CV;       ///< vertical coefficient
  iImageR m_CH;       ///< horizontal coefficient
  iImageR m_CT;       ///< temporal coefficient (times omega)
  iImageR m_dV;       ///< vertical increment
  iImageR m_dH;       ///< horizontal increment
  iImageUC m_mask;    ///< validity of the cells under the prior motion
  // Corner images of (nv+1) x (nh+1) of the images that lie on the grid.
  iImageR m_corner1;
  iImageR m_corner2;
  // Blur maps of nv x nh.
  iImageUC m_mapV;
  iImageUC m_mapH;
  // Sampled copies for the convergence test and the boundary list of the masked case.
  std::vector<RealDat> m_savedV;
  std::vector<RealDat> m_savedH;
  std::vector<Neigh> m_list;
  std::vector<RealDat> m_rowMax;  ///< per-row maxima of a coefficient field
  ParallelTasks m_sweepTasks;     ///< runs the tasks of the wavefront sweep

private:
  long m_nv = 0;
  long m_nh = 0;
  std::unique_ptr<std::atomic<long>[]> m_counters;
  long m_counterCount = 0;
};
