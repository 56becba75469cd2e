#include "PairEstimator.h"

#include "CorrectionSmoothing.h"
#include "iGlobalTrafo.h"
#include "iVectorR.h"

namespace {

// Horn & Schunck (algorithm 0) in direct mode, as the engine's own estimator.
constexpr int kAlgorithm = 0;
constexpr int kDirectMode = 1;
// The pair's motion is measured on the earlier frame's grid, the dense motion reduced 2:1.
constexpr float kRelPos = 0.0f;
constexpr int8_t kReduceFact = 2;

}  // namespace

PairEstimator::PairEstimator(int quality) : m_estimator(kAlgorithm, kDirectMode, quality) {}

void PairEstimator::estimate(long pair, const iImageR& lumEarlier, const iImageR& lumLater,
                             const iBorderSize* borders, iVectorR& params) {
  // The earlier frame's pyramid is still there only when it was the last pair's later one.
  if (m_lastPair < 0 || pair != m_lastPair + 1) m_estimator.invalidate();
  m_lastPair = -1;
  m_estimator.useBorders(borders);
  iGlobalTrafo T(iTrafoType::kSimilarity);
  m_estimator.estMotion(m_motionV, m_motionH, T, lumEarlier, lumLater, kRelPos, kReduceFact);
  m_estimator.nextPair();
  m_lastPair = pair;
  params = Trafo2Vector(T.GetTrafoMatrix());
}
