// Per-frame motion of the sequence stabilizer: reading the next frame, estimating the pairs
// ahead of it and computing its correction.

#include <algorithm>
#include <cstdint>
#include <utility>

#include "CorrectionSmoothing.h"
#include "ErrExit.h"
#include "FrameReading.h"
#include "VisibilityPolygon.h"
#include "iEstMovInter.h"
#include "iException.h"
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
  while (pairCount < target) {
    const PairRead read = readNextPair();
    if (read == PairRead::NotBuffered) return false;
    if (read == PairRead::End) break;
    estimateReadPair();
  }
  return true;
}

iSeqStabilizer::PairRead iSeqStabilizer::readNextPair() {
  // The next read becomes frame pairCount + 1; every image moved over or read is counted, so
  // that the input goes back to where it stood afterwards.
  long moved = static_cast<long>(pairCount) - currentFrameNumber - 1;
  input->skipImages(moved);
  try {
    const iImage* earlier = nullptr;
    if (m_heldFrame == pairCount + 1) {
      // The later frame of the last pair, still in its holder.
      earlier = m_pairA.get();
      input->skipImages(1);
    } else {
      m_heldFrame = -1;
      earlier = NextFrame(*input, m_pairA);
    }
    if (earlier == nullptr) {
      input->skipImages(-moved);
      return PairRead::End;
    }
    ++moved;
    const iImage* later = NextFrame(*input, m_pairB);
    if (later == nullptr) {
      input->skipImages(-moved);
      return PairRead::End;
    }
    ++moved;
    m_readEarlier = earlier;
    m_readLater = later;
  } catch (const iException& e) {
    input->skipImages(-moved);
    if (!IsNotBufferedError(e)) throw;
    return PairRead::NotBuffered;
  }
  input->skipImages(-moved);
  if (pairMotion.Getnv() <= pairCount) {
    pairMotion.ModifyBorders(0, kMotionGrowth, 0, 0);
    pairContinuous.ModifyBorders(0, kMotionGrowth);
  }
  return PairRead::Read;
}

void iSeqStabilizer::estimateReadPair() {
  const iImage* earlier = m_readEarlier;
  const iImage* later = m_readLater;
  m_readEarlier = m_readLater = nullptr;
  // The luminance of frame pairCount + 1 is usually still there from the previous pair,
  // where that frame was the later one.
  iImageR* lumEarlier = m_lumInB ? &lumB : &lumA;
  iImageR* lumLater = m_lumInB ? &lumA : &lumB;
  m_heldFrame = -1;
  if (m_lumFrame != pairCount + 1) {
    m_lumFrame = -1;
    takeLuminance(*earlier, *lumEarlier);
    m_lumFrame = pairCount + 1;
  }
  takeLuminance(*later, *lumLater);
  const bool cut = estimatePairMotion(earlier, later, *lumEarlier, *lumLater, m_pairParams);
  RealDat* row = pairMotion.Rows()[pairCount];
  for (long i = 0; i < N_GLOBAL_PARAMETERS; ++i) row[i] = m_pairParams.GetElement(i);
  pairContinuous.SetElement(pairCount, cut ? 0 : 1);
  ++pairCount;
  // The later frame is the earlier one of the next pair; its luminance stays where it is,
  // and so does the frame when it was read into its holder.
  const bool laterHeld = later == m_pairB.get();
  std::swap(m_pairA, m_pairB);
  m_heldFrame = laterHeld ? pairCount + 1 : -1;
  m_lumInB = lumLater == &lumB;
  m_lumFrame = pairCount + 1;
}

void iSeqStabilizer::takeLuminance(const iImage& frame, iImageR& lum) {
  if (fields == 1) {
    frame.GetYReal(m_lumFull);
    lum.ReduceHorizontalTo(m_lumFull, FieldReductionMask());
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
