// The sequence stabilizer's members and set-up. Its other stages are members too, in the
// files of those stages: CorrectionSmoothing.cpp, VisibilityPolygon.cpp, FrameMotion.cpp and
// FrameOutput.cpp.

#include "iSeqStabilizer.h"

#include <algorithm>
#include <cstdint>

#include "CorrectionSmoothing.h"
#include "ErrExit.h"
#include "PairEstimator.h"
#include "PairPipeline.h"
#include "iBorderSize.h"
#include "iEstMovInter.h"
#include "iHSVSceCutDet.h"
#include "iImage.h"

namespace Korvane {

namespace {

constexpr const char* kInitWhere = "iSeqStabilizer::initialize";
// Rows of the pair tables and room for corrections made at the start.
constexpr long kTableGrowth = 100;
// Scene-cut detector settings of the engine.
constexpr RealDat kCutCritVal = 0.25f;
constexpr long kCutDiffVecLength = 4;
constexpr RealDat kCutPlaneTol = 1.5f;
constexpr long kCutNToBeUsed = 25344;
// Motion estimator: Horn & Schunck (algorithm 0) in direct mode.
constexpr int kEstimatorAlgorithm = 0;
constexpr int kEstimatorDirectMode = 1;

// Flags are kept as given (in the range of their 32-bit members): each reader asks for the
// value it means, mostly 1 and in places 0, so that a value such as 2 is neither.
int32_t Flag(long value) {
  return static_cast<int32_t>(std::clamp(value, static_cast<long>(INT32_MIN), static_cast<long>(INT32_MAX)));
}

}  // namespace

iSeqStabilizer::iSeqStabilizer(const iVectorUC& filterLengths, long limitToWindow, long crop, long fill,
                               long zeroRotation, long integerPan, long zoomUp, long keepAspect, long fields,
                               long sideBySide, long quality) {
  initialize(filterLengths, limitToWindow, crop, fill, zeroRotation, integerPan, zoomUp, keepAspect, fields,
             sideBySide, quality);
}

iSeqStabilizer::~iSeqStabilizer() {
  // The tasks read the estimator's settings and the input's frames.
  m_pipeline.reset();
  stabilized.reset();
  estimator.reset();
  sceneCutDetector.reset();
}

void iSeqStabilizer::initialize(const iVectorUC& lengths, long limitToWindowFlag, long cropFlag, long fillFlag,
                                long zeroRotationFlag, long integerPanFlag, long zoomUpFlag, long keepAspectFlag,
                                long fieldsFlag, long sideBySideFlag, long quality) {
  // Whatever fails below leaves no estimator or detector behind.
  m_pipeline.reset();
  estimator.reset();
  sceneCutDetector.reset();
  try {
    if (lengths.GetLength() != N_GLOBAL_PARAMETERS) {
      ErrExit(kInitWhere, "filter length vector has not the correct size: %ld<>N_GLOBAL_PARAMETERS",
              lengths.GetLength());
    }
    filterLengths = lengths;

    limitToWindow = Flag(limitToWindowFlag);
    crop = Flag(cropFlag);
    fill = Flag(fillFlag);
    zeroRotation = Flag(zeroRotationFlag);
    integerPan = Flag(integerPanFlag);
    zoomUp = Flag(zoomUpFlag);
    keepAspect = Flag(keepAspectFlag);
    fields = Flag(fieldsFlag);
    sideBySide = Flag(sideBySideFlag);
    frameRows = -1;
    frameCols = -1;
    window = VisibilityWindow();
    requestedWindow = VisibilityWindow();
    extentUp = extentDown = extentRight = extentLeft = 0;
    pairCount = 0;
    m_lumFrame = -1;
    m_heldFrame = -1;
    m_readPairs = 0;
    // Their pyramids belong to pairs of the last run.
    m_pairEstimators.clear();
    correctionCount = 0;
    windowSet = 0;
    yuvInput = 0;
    zoomSegmentStart = 0;
    stabilized.reset();
    polygon.clear();

    if (zoomUp == 1 && fill == 1) ErrExit(kInitWhere, "zooming up together with filling makes no sense");
    if (crop == 1 && fill == 1) ErrExit(kInitWhere, "cropping together with filling is waste of time");
    if (zoomUp == 1 && integerPan == 1) ErrExit(kInitWhere, "zooming up together with integer pan looses quality");
    if (zoomUp == 1 && crop == 1) ErrExit(kInitWhere, "zooming up together with cropping makes no sense");

    // Out-of-range quality ids stay out of range, so that the estimator refuses them.
    const int qualityId = static_cast<int>(std::clamp(quality, static_cast<long>(INT32_MIN), static_cast<long>(INT32_MAX)));
    estimator = std::make_unique<iEstMovInter>(kEstimatorAlgorithm, kEstimatorDirectMode, qualityId);
    sceneCutDetector = std::make_unique<iHSVSceCutDet>(kCutCritVal, kCutDiffVecLength, kCutPlaneTol, kCutNToBeUsed);

    pairMotion.ResizeAndClear(kTableGrowth, N_GLOBAL_PARAMETERS);
    pairContinuous.ResizeAndClear(kTableGrowth);
    corrections.clear();
    corrections.reserve(kTableGrowth);
    motionParams = iVectorR(N_GLOBAL_PARAMETERS, iClear::Yes);
    m_pairParams = iVectorR(N_GLOBAL_PARAMETERS, iClear::Yes);

    // Integer pans: zoom and rotation are never corrected.
    if (integerPan == 1) {
      filterLengths.SetElement(2, 0);
      filterLengths.SetElement(3, 0);
    }
  } catch (...) {
    estimator.reset();
    sceneCutDetector.reset();
    throw;
  }
}

void iSeqStabilizer::reset() {
  m_pipeline.reset();
  m_lumFrame = -1;
  m_heldFrame = -1;
  iSeqMend::reset();
}

const iGlobalTrafo& iSeqStabilizer::getStoredCorrection(long k) const {
  if (k < 0 || k >= correctionCount || static_cast<size_t>(k) >= corrections.size()) {
    ErrExit("iSeqStabilizer::getStoredCorrection", "index %ld must be in [0,%ld)", k,
            static_cast<long>(correctionCount));
  }
  return corrections[static_cast<size_t>(k)];
}

RealDat iSeqStabilizer::getPairMotion(long r, long i) const {
  if (r < 0 || r >= pairCount || i < 0 || i >= N_GLOBAL_PARAMETERS) {
    ErrExit("iSeqStabilizer::getPairMotion", "pair %ld, parameter %ld must be in [0,%ld) x [0,%ld)", r, i,
            static_cast<long>(pairCount), N_GLOBAL_PARAMETERS);
  }
  return pairMotion.Rows()[r][i];
}

unsigned char iSeqStabilizer::getPairContinuous(long r) const {
  if (r < 0 || r >= pairCount) {
    ErrExit("iSeqStabilizer::getPairContinuous", "pair %ld must be in [0,%ld)", r, static_cast<long>(pairCount));
  }
  return pairContinuous.GetElement(r);
}

}  // namespace Korvane
