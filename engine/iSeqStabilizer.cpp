#include "iSeqStabilizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "CorrectionSmoothing.h"
#include "ErrExit.h"
#include "VisibilityPolygon.h"
#include "iEstMovInter.h"
#include "iException.h"
#include "iHSVSceCutDet.h"
#include "iImage.h"
#include "iSequence.h"

namespace Korvane {

// ==== Section: members and set-up ====

namespace {

constexpr const char* kInitWhere = "iSeqStabilizer::initialize";
// Rows of the pair tables and slots of the corrections added at a time.
constexpr long kTableGrowth = 100;
// Scene-cut detector settings of the engine.
constexpr RealDat kCutCritVal = 0.25f;
constexpr long kCutDiffVecLength = 4;
constexpr RealDat kCutPlaneTol = 1.5f;
constexpr long kCutNToBeUsed = 25344;
// Motion estimator: Horn & Schunck (algorithm 0) in direct mode.
constexpr int kEstimatorAlgorithm = 0;
constexpr int kEstimatorDirectMode = 1;

// A flag counts as set only when it is exactly 1.
int32_t Flag(long value) { return value == 1 ? 1 : 0; }

}  // namespace

iSeqStabilizer::iSeqStabilizer(const iVectorUC& filterLengths, long limitToWindow, long crop, long fill,
                               long zeroRotation, long integerPan, long zoomUp, long keepAspect, long fields,
                               long sideBySide, long quality) {
  initialize(filterLengths, limitToWindow, crop, fill, zeroRotation, integerPan, zoomUp, keepAspect, fields,
             sideBySide, quality);
}

iSeqStabilizer::~iSeqStabilizer() {
  stabilized.reset();
  estimator.reset();
  sceneCutDetector.reset();
}

void iSeqStabilizer::initialize(const iVectorUC& lengths, long limitToWindowFlag, long cropFlag, long fillFlag,
                                long zeroRotationFlag, long integerPanFlag, long zoomUpFlag, long keepAspectFlag,
                                long fieldsFlag, long sideBySideFlag, long quality) {
  // Whatever fails below leaves no estimator or detector behind.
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

// ==== Section: smoothing and limiting ====

iRealField iSeqStabilizer::getCorrection(long k, const iVectorR& p) {
  const SmoothingInput in{pairMotion, pairContinuous, pairCount, filterLengths, zeroRotation == 1, integerPan == 1};
  CorrectionExtents extents{extentUp, extentDown, extentRight, extentLeft};
  iRealField C = SmoothCorrection(in, k, p, extents);
  extentUp = extents.up;
  extentDown = extents.down;
  extentRight = extents.right;
  extentLeft = extents.left;
  return C;
}

void iSeqStabilizer::limitCorrection(iGlobalTrafo& C) {
  LimitCorrectionToWindow(C, window, filterLengths, frameRows, frameCols);
}

// ==== Section: visibility window ====

namespace {

constexpr const char* kWindowWhere = "iSeqStabilizer::setVisibilityWindow";
// Tolerance below which a correction leaves the intersection polygon as it is.
constexpr RealDat kIdentityTol = 1e-6f;

}  // namespace

long iSeqStabilizer::setVisibilityWindow(const VisibilityWindow& w) {
  if (w.width == 0) ErrExit(kWindowWhere, "width needs to be nonzero");
  if (w.width < 0) ErrExit(kWindowWhere, "width needs to be positive: %ld", static_cast<long>(w.width));
  if (w.height == 0) ErrExit(kWindowWhere, "height needs to be nonzero");
  if (w.height < 0) ErrExit(kWindowWhere, "height needs to be positive: %ld", static_cast<long>(w.height));
  if (w.left < 0) ErrExit(kWindowWhere, "left border needs to be non-negative");
  if (w.right < 0) ErrExit(kWindowWhere, "right border needs to be non-negative");
  if (w.up < 0) ErrExit(kWindowWhere, "up border needs to be non-negative");
  if (w.down < 0) ErrExit(kWindowWhere, "down border needs to be non-negative");
  // Borders that meet leave a window without pixels: nothing could be kept covered or cropped.
  if (static_cast<long>(w.left) + w.right >= w.width) {
    ErrExit(kWindowWhere, "left and right borders (%ld + %ld) leave no column of width %ld", static_cast<long>(w.left),
            static_cast<long>(w.right), static_cast<long>(w.width));
  }
  if (static_cast<long>(w.up) + w.down >= w.height) {
    ErrExit(kWindowWhere, "up and down borders (%ld + %ld) leave no row of height %ld", static_cast<long>(w.up),
            static_cast<long>(w.down), static_cast<long>(w.height));
  }
  if (yuvInput == 1) {
    if (w.width % 2 != 0) ErrExit(kWindowWhere, "width needs to be even");
    if (w.height % 2 != 0) ErrExit(kWindowWhere, "height needs to be even");
    if (w.left % 2 != 0) ErrExit(kWindowWhere, "left needs to be even");
    if (w.right % 2 != 0) ErrExit(kWindowWhere, "right needs to be even");
    if (w.up % 2 != 0) ErrExit(kWindowWhere, "up needs to be even");
    if (w.down % 2 != 0) ErrExit(kWindowWhere, "down needs to be even");
  }
  requestedWindow = w;
  window = w;
  windowSet = 1;
  if (fields == 1) {
    // The engine works in half columns.
    window.width /= 2;
    window.left /= 2;
    window.right /= 2;
  }
  return 0;
}

void iSeqStabilizer::getBestVisibilityWindow(VisibilityWindow& w) {
  if (correctionCount == 0) {
    w = window;
  } else if (windowSet == 0 && zoomUp == 0 && window.width > 0 && window.height > 0) {
    w = window;
  } else {
    if (frameRows < 1 || frameCols < 1) {
      ErrExit("iSeqStabilizer::getBestVisibilityWindow", "have no info about image size");
    }
    // The run is recomputed without limits and zoom-up; the engine's state is put back after.
    const RealDat savedUp = extentUp, savedDown = extentDown, savedRight = extentRight, savedLeft = extentLeft;
    PointList savedPolygon = polygon;
    const VisibilityWindow savedWindow = window;
    std::vector<iGlobalTrafo> savedCorrections = corrections;
    const auto restore = [&]() {
      extentUp = savedUp;
      extentDown = savedDown;
      extentRight = savedRight;
      extentLeft = savedLeft;
      polygon.swap(savedPolygon);
      window = savedWindow;
      corrections.swap(savedCorrections);
    };
    try {
      extentUp = extentDown = extentRight = extentLeft = 0;
      polygon = FrameOutline(frameRows, frameCols);
      corrections[0].SetIdentity(iTrafoType::kSimilarity);
      iVectorR row(N_GLOBAL_PARAMETERS, iClear::Yes);
      for (long i = 1; i < correctionCount; ++i) {
        if (i < pairCount && pairContinuous.GetElement(i - 1) == 1) {
          pairMotion.GetRow(i - 1, row);
          iGlobalTrafo P(Vector2Trafo(row));
          iGlobalTrafo previousInverse;
          corrections[static_cast<size_t>(i - 1)].GetInverse(previousInverse);
          P.MultRight(previousInverse);
          const iVectorR p = Trafo2Vector(P.GetTrafoMatrix());
          corrections[static_cast<size_t>(i)] = iGlobalTrafo(getCorrection(i, p));
          updateIntersectionPolygon(i);
        } else {
          corrections[static_cast<size_t>(i)].SetIdentity(iTrafoType::kSimilarity);
        }
      }
      convertPolygon2Rectangle();
      w = window;
    } catch (...) {
      restore();
      throw;
    }
    restore();
  }
  if (fields == 1) {
    // Back to the caller's columns.
    w.left *= 2;
    w.right *= 2;
    w.width *= 2;
  }
}

void iSeqStabilizer::updateIntersectionPolygon(long n) {
  // With pans alone the covered area is the rectangle of the extents.
  if (filterLengths.GetElement(2) < 2 && filterLengths.GetElement(3) < 2) return;
  if (n < 0 || n >= correctionCount) {
    ErrExit("iSeqStabilizer::updateIntersectionPolygon", "n=%ld outsided valid range of [0,%ld)", n,
            static_cast<long>(correctionCount));
  }
  const iGlobalTrafo& C = corrections[static_cast<size_t>(n)];
  if (C.isIdentity(kIdentityTol) || polygon.size() < 3) return;
  ClipPolygonByFrame(polygon, C, frameRows, frameCols);
}

void iSeqStabilizer::convertPolygon2Rectangle() {
  if (frameRows < 0 || frameCols < 0) {
    ErrExit("iSeqStabilizer::convertPolygon2Rectangle", "have no info about image size");
  }
  if (filterLengths.GetElement(2) > 1 || filterLengths.GetElement(3) > 1) {
    CorrectionExtents extents{extentUp, extentDown, extentRight, extentLeft};
    PolygonToRectangle(polygon, frameRows, frameCols, keepAspect == 1, extents);
    extentUp = extents.up;
    extentDown = extents.down;
    extentRight = extents.right;
    extentLeft = extents.left;
  }
  bordersToWindow();
}

void iSeqStabilizer::bordersToWindow() {
  CorrectionExtents extents{extentUp, extentDown, extentRight, extentLeft};
  window = BordersToWindow(extents, frameRows, frameCols, keepAspect == 1, yuvInput == 1);
  extentUp = extents.up;
  extentDown = extents.down;
  extentRight = extents.right;
  extentLeft = extents.left;
}

void iSeqStabilizer::getZoomingUpTrafo(iGlobalTrafo& Z) {
  if (frameRows <= 0 || frameCols <= 0) ErrExit("iSeqStabilizer::getZoomingUpTrafo", "have no info about image size");
  ZoomingUpTrafo(Z, window, frameRows, frameCols);
}

void iSeqStabilizer::setZoomUp() {
  iGlobalTrafo Z(iTrafoType::kAffine);
  getZoomingUpTrafo(Z);
  if (currentFrameNumber - 1 > correctionCount) {
    ErrExit("iSeqStabilizer::setZoomUp", "nImg=%ld is larger than number of estimated corrections %ld",
            currentFrameNumber, static_cast<long>(correctionCount));
  }
  const long last = std::min(currentFrameNumber - 2, static_cast<long>(corrections.size()) - 1);
  for (long i = zoomSegmentStart; i <= last; ++i) corrections[static_cast<size_t>(i)].MultLeft(Z);
}

void iSeqStabilizer::finishZoomUp() {
  if (zoomUp != 1 || windowSet != 0) return;
  convertPolygon2Rectangle();
  setZoomUp();
  extentUp = extentDown = extentRight = extentLeft = 0;
  zoomSegmentStart = static_cast<int32_t>(currentFrameNumber - 1);
  polygon = FrameOutline(frameRows, frameCols);
}

void iSeqStabilizer::iterateOnPolygon(PointList::const_iterator& pos, const PointList& list) const {
  if (pos == list.end()) ErrExit("iSeqStabilizer::iterateOnPolygon", "iterator beyond list");
  ++pos;
  if (pos == list.end()) pos = list.begin();
}

// ==== Section: per-frame motion ====

// ==== Section: frame output ====

}  // namespace Korvane
