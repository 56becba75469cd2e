#include "HornSchunckWork.h"

HornSchunckWork::HornSchunckWork() = default;

void HornSchunckWork::Prepare(long nv, long nh) {
  if (nv == m_nv && nh == m_nh && m_CV.Getnv() == nv + 2) return;
  // Forget the old size first, so that a failed allocation leaves no half-sized state.
  m_nv = 0;
  m_nh = 0;
  m_CV.Resize(nv + 2, nh + 2);
  m_CH.Resize(nv + 2, nh + 2);
  m_CT.Resize(nv + 2, nh + 2);
  m_dV.Resize(nv + 2, nh + 2);
  m_dH.Resize(nv + 2, nh + 2);
  m_mask.Resize(nv + 2, nh + 2);
  m_nv = nv;
  m_nh = nh;
}

std::atomic<long>* HornSchunckWork::WavefrontCounters(long n) {
  if (n > m_counterCount) {
    m_counters = std::make_unique<std::atomic<long>[]>(static_cast<size_t>(n));
    m_counterCount = n;
  }
  return m_counters.get();
}
