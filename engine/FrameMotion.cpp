// Per-frame motion of the sequence stabilizer: reading the next frame, estimating the pairs
// ahead of it and computing its correction.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>

#include "CorrectionSmoothing.h"
#include "ErrExit.h"
#include "FrameReading.h"
#include "PairEstimator.h"
#include "PairPipeline.h"
#include "Parallel.h"
#include "VisibilityPolygon.h"
#include "iEstMovInter.h"
#include "iBorderSize.h"
#include "iException.h"
#include "iHSVSceCutDet.h"
#include "iSeqImageBuffer.h"
#include "iImage.h"
#include "iSceneCutDetector.h"
#include "iSeqStabilizer.h"
#include "iSequence.h"

namespace Korvane {

namespace {

constexpr const char* kEstWhere = "iSeqStabilizer::estNextCorr";
// Rows of the pair tables and room for corrections added when they are full.
constexpr long kMotionGrowth = 100;
// The motion of a pair is measured on the earlier frame's grid (relative position 0), and the
// dense motion handed back is reduced 2:1.
constexpr float kPairRelPos = 0.0f;
constexpr int8_t kPairReduceFact = 2;

// Low-pass of the field mode's reduction to half the columns.
const iVectorR& FieldReductionMask() {
  static const iVectorR mask("0.25, 0.5, 0.25");
  return mask;
}

// How the cut decision reads a pair's frames: straight from the buffer, both as packed
// bytes or both as the buffered images, each with the histogram its task took; or, when
// neither holds (or the detector judges in no such way), as frames read by readNextPairs.
enum class CutFrames { Read, Packed, Images };

// The views of pair's two frames in source for the cut decision (see CutFrames).
CutFrames FramesForCut(iSceneCutDetector* detector, const iSeqImageBuffer& source, long pair,
                       iHSVSceCutDet::PackedFrame* packed, iHSVSceCutDet::HeldImage* images) {
  if (dynamic_cast<iHSVSceCutDet*>(detector) == nullptr) return CutFrames::Read;
  iSeqImageBuffer::FrameView views[2];
  for (long k = 0; k < 2; ++k) {
    if (!source.viewFrame(pair + 1 + k, views[k])) return CutFrames::Read;
  }
  if (views[0].bgr != nullptr && views[1].bgr != nullptr) {
    for (long k = 0; k < 2; ++k)
      packed[k] = iHSVSceCutDet::PackedFrame{views[k].bgr, views[k].rows, views[k].cols};
    return CutFrames::Packed;
  }
  if (views[0].image != nullptr && views[1].image != nullptr) {
    for (long k = 0; k < 2; ++k) images[k].image = views[k].image;
    return CutFrames::Images;
  }
  return CutFrames::Read;
}

}  // namespace

uint8_t iSeqStabilizer::estNextCorr() {
  if (input == nullptr) ErrExit(kEstWhere, "Connection to input sequence not established");
  if (!input->isOpen()) input->open();

  // This frame's correction starts as the identity.
  const size_t at = static_cast<size_t>(correctionCount);
  if (at >= corrections.capacity()) corrections.reserve(corrections.capacity() + kMotionGrowth);
  while (corrections.size() <= at) corrections.emplace_back(iTrafoType::kSimilarity);
  corrections[at].SetIdentity(iTrafoType::kSimilarity);

  const long n = currentFrameNumber;
  long count = 0;
  if (n == 1) {
    // A frame that is not buffered yet is not an error: the frame is not ready (status 0)
    // and the next call reads it again.
    try {
      if (!readFirstImage()) return 0;
    } catch (const iException& e) {
      if (!IsNotBufferedError(e)) throw;
      return 0;
    }
    try {
      // A missing second frame shows at the next call.
      input->readImage(nextImage, count);
    } catch (const iException& e) {
      if (!IsNotBufferedError(e)) throw;
      input->skipImages(-1);
      reset();
      return 0;
    }
    if (n > correctionCount) ++correctionCount;
    const long rows = currentImage->Getnv();
    const long cols = fields == 1 ? currentImage->Getnh() / 2 : currentImage->Getnh();
    if (rows > INT32_MAX || cols > INT32_MAX)
      ErrExit(kEstWhere, "frame size %ldx%ld is too large", rows, cols);
    frameRows = static_cast<int32_t>(rows);
    frameCols = static_cast<int32_t>(cols);
    polygon = FrameOutline(frameRows, frameCols);
    yuvInput = IsYuv420Frame(currentImage) ? 1 : 0;
    return 2;
  }

  swapImages();
  if (currentImage == nullptr) {
    delete nextImage;
    nextImage = nullptr;
    return 0;
  }
  bool haveNext = false;
  try {
    haveNext = input->readImage(nextImage, count);
  } catch (const iException& e) {
    if (!IsNotBufferedError(e)) throw;
    swapImages();
    return 0;
  }
  if (!haveNext) {
    // The last frame keeps the identity.
    delete nextImage;
    nextImage = nullptr;
    if (n > correctionCount) ++correctionCount;
    finishZoomUp();
    return 2;
  }
  if (n <= correctionCount) return 1;

  const long target = n + static_cast<long>(filterLengths.GetMax());
  if (target > pairCount && !estimatePairsUpTo(target)) {
    // Frame n is not ready: the input goes back before frame n + 1 and frame n becomes the
    // frame read ahead again. The image object that held frame n - 1 now holds frame n + 1;
    // the next call reads into it again.
    input->skipImages(-1);
    swapImages();
    return 0;
  }

  // Pair n - 2 is the motion from frame n - 1 to frame n; frame n + 1 was read, so it is
  // known (and frame n - 1 has its correction) unless the input lost frames on the way.
  const long r = n - 2;
  if (r >= pairCount || at == 0) {
    ErrExit(kEstWhere, "motion into frame %ld is unknown: %ld pairs estimated", n,
            static_cast<long>(pairCount));
  }
  if (pairContinuous.GetElement(r) == 1) {
    // P = M x C^-1: the motion into frame n with the previous frame's correction taken out.
    PairRow(pairMotion, r, motionParams);
    iGlobalTrafo P(Vector2Trafo(motionParams));
    iGlobalTrafo previousInverse(corrections[at - 1]);
    previousInverse.Invert();
    P.MultRight(previousInverse);
    motionParams = Trafo2Vector(P.GetTrafoMatrix());
    corrections[at].SetTrafoMatrix(getCorrection(n - 1, motionParams));
    ++correctionCount;
    // The polygon sees the correction before it is limited.
    updateIntersectionPolygon(correctionCount - 1);
    if (limitToWindow == 1) limitCorrection(corrections[at]);
    return 1;
  }
  // A scene cut lies before frame n: it keeps the identity and the motion history restarts.
  ++correctionCount;
  finishZoomUp();
  return 1;
}

bool iSeqStabilizer::estimatePairsUpTo(long target) {
  if (pairsOnTasks()) return finishPairsUpTo(target);
  while (pairCount < target) {
    // As many pairs at once as the look-ahead's (whose frames and luminance stay held), the
    // last run reaching into the look-ahead.
    bool notBuffered = false;
    const long read = readNextPairs(std::max(m_lookAhead, 1L), notBuffered);
    estimateReadPairs();
    if (pairCount >= target) break;
    if (notBuffered) return false;
    if (read == 0) break;  // the end of the input
  }
  return true;
}

void iSeqStabilizer::setPairSource(iSeqImageBuffer* buffer) {
  m_pipeline.reset();
  m_pairSource = buffer;
}

bool iSeqStabilizer::pairsOnTasks() const {
  return m_pairSource != nullptr && estimator &&
         !iEstMovInter::QualityDetectsBorders(estimator->getQualityId());
}

void iSeqStabilizer::startPairs() {
  if (!pairsOnTasks()) return;
  const long depth = std::max(m_lookAhead, 1L);
  // A pipeline out of step with the pairs known (after a failure, or a new depth) starts
  // over from the next pair.
  if (m_pipeline && (m_pipeline->firstPair() != pairCount || m_pipeline->depth() != depth))
    m_pipeline.reset();
  if (!m_pipeline) {
    const auto* hsv = dynamic_cast<const iHSVSceCutDet*>(sceneCutDetector.get());
    m_pipeline = std::make_unique<PairPipeline>(estimator->getQualityId(), depth, fields == 1, pairCount,
                                                hsv != nullptr ? hsv->GetNToBeUsed() : 0);
  }
  while (m_pipeline->hasRoom()) {
    const long r = m_pipeline->nextPair();
    iSeqImageBuffer::FrameView earlier;
    iSeqImageBuffer::FrameView later;
    if (m_pipeline->needsEarlier() && !m_pairSource->viewFrame(r + 1, earlier)) break;
    if (!m_pairSource->viewFrame(r + 2, later)) break;
    m_pipeline->start(earlier, later);
  }
}

void iSeqStabilizer::waitForFrame(long frame) {
  if (m_pipeline) m_pipeline->waitForFrame(frame);
}

void iSeqStabilizer::waitForPairs() {
  if (m_pipeline) m_pipeline->waitAll();
}

void iSeqStabilizer::stopPairs() { m_pipeline.reset(); }

bool iSeqStabilizer::finishPairsUpTo(long target) {
  if (m_readParams.empty()) m_readParams.emplace_back(N_GLOBAL_PARAMETERS, iClear::Yes);
  while (pairCount < target) {
    startPairs();
    if (m_pipeline->nextPair() <= pairCount) {
      // A frame of the pair is missing: the end of the input, or not buffered yet.
      if (m_pairSource->isLastImageFlagged()) break;
      return false;
    }
    // The frames for the cut come first: a pair whose frame went missing meanwhile stays.
    // Buffered frames are judged where they are, packed ones from their bytes, without
    // copying or widening them.
    iHSVSceCutDet::PackedFrame packed[2];
    iHSVSceCutDet::HeldImage images[2];
    const CutFrames cutFrames =
        FramesForCut(sceneCutDetector.get(), *m_pairSource, pairCount, packed, images);
    const bool viewed = cutFrames != CutFrames::Read;
    if (viewed) {
      m_heldFrame = -1;
    } else {
      bool notBuffered = false;
      if (readNextPairs(1, notBuffered) < 1) {
        if (notBuffered) return false;
        break;
      }
    }
    std::exception_ptr lumFailure;
    std::exception_ptr failure;
    m_pipeline->finish(m_readParams[0], lumFailure, failure);
    if (lumFailure) std::rethrow_exception(lumFailure);
    // The histograms the pair's tasks took of its frames, now that they are done.
    for (long k = 0; k < 2 && viewed; ++k) {
      const long frame = pairCount + 1 + k;
      if (cutFrames == CutFrames::Packed)
        packed[k].hist = m_pipeline->histogramOf(frame, packed[k].histStep);
      else
        images[k].hist = m_pipeline->histogramOf(frame, images[k].histStep);
    }
    // Scene cuts follow from the pairs before: decided in order. A pair at a cut was
    // estimated for nothing; its failure does not count.
    auto* const hsv = static_cast<iHSVSceCutDet*>(sceneCutDetector.get());
    const bool cut = cutFrames == CutFrames::Packed ? hsv->isSceneCut(packed[0], packed[1])
                     : cutFrames == CutFrames::Images
                         ? hsv->isSceneCut(images[0], images[1])
                         : sceneCutDetector->isSceneCut(m_readFrames[0], m_readFrames[1]);
    if (cut) estimator->invalidate();
    if (!cut && failure) std::rethrow_exception(failure);
    growPairTables(1);
    storePair(pairCount, cut, m_readParams[0]);
    ++pairCount;
    if (viewed) continue;
    // The later frame is the earlier one of the next pair; it stays when it was read into
    // its holder.
    const bool laterHeld = m_readFrames[1] == m_frameHolders[1].get();
    std::swap(m_frameHolders[0], m_frameHolders[1]);
    m_readFrames[0] = m_readFrames[1];
    m_heldFrame = laterHeld ? pairCount + 1 : -1;
  }
  startPairs();
  return true;
}

long iSeqStabilizer::readNextPairs(long maxPairs, bool& notBuffered) {
  notBuffered = false;
  m_readPairs = 0;
  if (maxPairs < 1) return 0;
  const size_t frames = static_cast<size_t>(maxPairs) + 1;
  if (m_frameHolders.size() < frames) {
    m_frameHolders.resize(frames);
    m_readFrames.resize(frames, nullptr);
  }
  // The next read becomes frame pairCount + 1; every image moved over or read is counted, so
  // that the input goes back to where it stood afterwards.
  long moved = static_cast<long>(pairCount) - currentFrameNumber - 1;
  input->skipImages(moved);
  long pairs = 0;
  try {
    if (m_heldFrame == pairCount + 1) {
      // The later frame of the last pair, still in its holder.
      input->skipImages(1);
    } else {
      m_heldFrame = -1;
      m_readFrames[0] = NextFrame(*input, m_frameHolders[0]);
      if (m_readFrames[0] == nullptr) {
        input->skipImages(-moved);
        return 0;
      }
    }
    ++moved;
    for (size_t k = 1; k < frames; ++k) {
      const iImage* later = NextFrame(*input, m_frameHolders[k]);
      if (later == nullptr) break;
      ++moved;
      m_readFrames[k] = later;
      ++pairs;
    }
  } catch (const iException& e) {
    input->skipImages(-moved);
    if (!IsNotBufferedError(e)) throw;
    // The pairs read before the missing frame are complete.
    notBuffered = true;
    m_readPairs = pairs;
    return pairs;
  }
  input->skipImages(-moved);
  m_readPairs = pairs;
  return pairs;
}

void iSeqStabilizer::estimateReadPairs() {
  const long pairs = m_readPairs;
  m_readPairs = 0;
  if (pairs < 1) return;
  growPairTables(pairs);
  const size_t frames = static_cast<size_t>(pairs) + 1;
  while (m_frameLum.size() < frames) m_frameLum.push_back(std::make_unique<iImageR>());
  if (fields == 1) {
    while (m_frameLumFull.size() < frames) m_frameLumFull.push_back(std::make_unique<iImageR>());
  }
  m_readCut.resize(std::max(m_readCut.size(), static_cast<size_t>(pairs)));
  m_readBorders.resize(std::max(m_readBorders.size(), static_cast<size_t>(pairs)), nullptr);
  m_borderStore.resize(std::max(m_borderStore.size(), static_cast<size_t>(pairs)));
  while (m_readParams.size() < static_cast<size_t>(pairs)) m_readParams.emplace_back(N_GLOBAL_PARAMETERS, iClear::Yes);

  // The luminance of frame pairCount + 1 is usually still there from the last pair, where
  // that frame was the later one. Each frame's is taken on its own task.
  const long firstLum = m_lumFrame == pairCount + 1 ? 1 : 0;
  m_lumFrame = -1;
  m_heldFrame = -1;
  const auto luminance = [&](long i) {
    const size_t k = static_cast<size_t>(i);
    takeLuminance(*m_readFrames[k], *m_frameLum[k], fields == 1 ? *m_frameLumFull[k] : *m_frameLum[k]);
  };
  const long lumCount = pairs + 1 - firstLum;
  ParallelRows(lumCount, 1, [&](long b, long e) {
    for (long i = b; i < e; ++i) luminance(firstLum + i);
  });

  // Scene cuts and black borders follow from the pair before: they are decided in order.
  // Without borders the motion does not wait for them: every pair is estimated at the same
  // time (a pair at a cut for nothing), and a pair's failure counts only when it is no cut.
  const bool bordersFirst = iEstMovInter::QualityDetectsBorders(estimator->getQualityId());
  const auto decideInOrder = [&] {
    for (long p = 0; p < pairs; ++p) {
      const size_t k = static_cast<size_t>(p);
      const bool cut = sceneCutDetector->isSceneCut(m_readFrames[k], m_readFrames[k + 1]);
      m_readCut[k] = cut ? 1 : 0;
      m_readBorders[k] = nullptr;
      if (cut) {
        // Nothing of this pair carries over to the next one.
        estimator->invalidate();
        continue;
      }
      if (!bordersFirst) continue;
      const iBorderSize* borders = estimator->trackBorders(*m_frameLum[k], *m_frameLum[k + 1]);
      if (borders != nullptr) {
        if (!m_borderStore[k]) m_borderStore[k] = std::make_unique<iBorderSize>(0, 0, 0, 0);
        *m_borderStore[k] = *borders;
        m_readBorders[k] = m_borderStore[k].get();
      }
    }
  };

  // The motion: the pairs in runs of consecutive ones, one estimator each, so that the frame
  // between two pairs of a run is reduced once. A single run keeps its threaded loops; several
  // run at once, each on one thread.
  const long runs = std::min(pairs, static_cast<long>(ParallelThreadCount()));
  while (m_pairEstimators.size() < static_cast<size_t>(runs))
    m_pairEstimators.push_back(std::make_unique<PairEstimator>(estimator->getQualityId()));
  m_readFailure.assign(static_cast<size_t>(pairs), nullptr);
  const long first = pairCount;
  const auto estimateRun = [&](long g) {
    PairEstimator& est = *m_pairEstimators[static_cast<size_t>(g)];
    for (long p = pairs * g / runs; p < pairs * (g + 1) / runs; ++p) {
      const size_t k = static_cast<size_t>(p);
      if (bordersFirst || runs == 1) {
        if (m_readCut[k] == 1) continue;
        est.estimate(first + p, *m_frameLum[k], *m_frameLum[k + 1], m_readBorders[k], m_readParams[k]);
        continue;
      }
      try {
        est.estimate(first + p, *m_frameLum[k], *m_frameLum[k + 1], nullptr, m_readParams[k]);
      } catch (...) {
        m_readFailure[k] = std::current_exception();
      }
    }
  };
  if (bordersFirst || runs == 1) {
    decideInOrder();
    if (runs == 1) {
      estimateRun(0);
    } else {
      ParallelRows(runs, 1, [&](long b, long e) {
        for (long g = b; g < e; ++g) estimateRun(g);
      });
    }
  } else {
    // Job 0 decides the cuts, the others estimate; each job runs on one thread.
    ParallelRows(runs + 1, 1, [&](long b, long e) {
      for (long g = b; g < e; ++g) {
        if (g == 0) {
          decideInOrder();
        } else {
          estimateRun(g - 1);
        }
      }
    });
  }
  for (long p = 0; p < pairs; ++p) {
    const size_t k = static_cast<size_t>(p);
    if (m_readFailure[k] && m_readCut[k] != 1) std::rethrow_exception(m_readFailure[k]);
  }

  for (long p = 0; p < pairs; ++p) {
    const size_t k = static_cast<size_t>(p);
    storePair(first + p, m_readCut[k] == 1, m_readParams[k]);
  }
  pairCount += static_cast<int32_t>(pairs);
  // The estimator of the last run goes first, for the next run that starts at its frame.
  std::swap(m_pairEstimators[0], m_pairEstimators[static_cast<size_t>(runs - 1)]);
  // The last frame is the earlier one of the next pair; its luminance stays, and so does the
  // frame when it was read into its holder.
  const size_t last = static_cast<size_t>(pairs);
  const bool laterHeld = m_readFrames[last] == m_frameHolders[last].get();
  std::swap(m_frameHolders[0], m_frameHolders[last]);
  std::swap(m_frameLum[0], m_frameLum[last]);
  m_readFrames[0] = m_readFrames[last];
  m_heldFrame = laterHeld ? pairCount + 1 : -1;
  m_lumFrame = pairCount + 1;
}

void iSeqStabilizer::growPairTables(long pairs) {
  if (pairMotion.Getnv() >= pairCount + pairs) return;
  pairMotion.ModifyBorders(0, pairCount + pairs - pairMotion.Getnv() + kMotionGrowth, 0, 0);
  pairContinuous.ModifyBorders(0, pairCount + pairs - pairContinuous.GetLength() + kMotionGrowth);
}

void iSeqStabilizer::storePair(long r, bool cut, const iVectorR& params) {
  RealDat* row = pairMotion.Rows()[r];
  for (long i = 0; i < N_GLOBAL_PARAMETERS; ++i) row[i] = cut ? 0.0f : params.GetElement(i);
  pairContinuous.SetElement(r, cut ? 0 : 1);
}

void iSeqStabilizer::takeLuminance(const iImage& frame, iImageR& lum, iImageR& full) const {
  if (fields == 1) {
    frame.GetYReal(full);
    lum.ReduceHorizontalTo(full, FieldReductionMask());
  } else {
    frame.GetYReal(lum);
  }
}

bool iSeqStabilizer::estimatePairMotion(const iImage* A, const iImage* B, const iImageR& lumEarlier,
                                        const iImageR& lumLater, iVectorR& params) {
  if (sceneCutDetector->isSceneCut(A, B)) {
    // Nothing of this pair carries over to the next one.
    estimator->invalidate();
    if (params.GetLength() != N_GLOBAL_PARAMETERS) params.Resize(N_GLOBAL_PARAMETERS);
    params = 0.0f;
    return true;
  }
  iGlobalTrafo T(iTrafoType::kSimilarity);
  estimator->estMotion(motionV, motionH, T, lumEarlier, lumLater, kPairRelPos, kPairReduceFact);
  // B's pyramid serves as the next pair's A.
  estimator->nextPair();
  params = Trafo2Vector(T.GetTrafoMatrix());
  return false;
}

}  // namespace Korvane
