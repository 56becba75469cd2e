#include "iSeqStabilizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "CorrectionSmoothing.h"
#include "ErrExit.h"
#include "FrameOutput.h"
#include "FrameReading.h"
#include "VisibilityPolygon.h"
#include "iEstMovInter.h"
#include "iException.h"
#include "iHSVSceCutDet.h"
#include "iImage.h"
#include "iSequence.h"
#include "iXRGB.h"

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

namespace {

constexpr const char* kEstWhere = "iSeqStabilizer::estNextCorr";
// Rows of the pair tables and slots of the corrections added when they are full.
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

// params = the four motion parameters of pair row r.
void GetPairRow(const iImageR& pairMotion, long r, iVectorR& params) {
  if (params.GetLength() != N_GLOBAL_PARAMETERS) params.Resize(N_GLOBAL_PARAMETERS);
  const RealDat* row = pairMotion.Rows()[r];
  for (long i = 0; i < N_GLOBAL_PARAMETERS; ++i) params.SetElement(i, row[i]);
}

}  // namespace

uint8_t iSeqStabilizer::estNextCorr() {
  if (input == nullptr) ErrExit(kEstWhere, "Connection to input sequence not established");
  if (!input->isOpen()) input->open();

  // This frame's correction starts as the identity.
  const size_t slot = static_cast<size_t>(correctionCount);
  if (slot >= corrections.capacity()) corrections.reserve(corrections.capacity() + kMotionGrowth);
  while (corrections.size() <= slot) corrections.emplace_back(iTrafoType::kSimilarity);
  corrections[slot].SetIdentity(iTrafoType::kSimilarity);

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
  if (r >= pairCount || slot == 0) {
    ErrExit(kEstWhere, "motion into frame %ld is unknown: %ld pairs estimated", n,
            static_cast<long>(pairCount));
  }
  if (pairContinuous.GetElement(r) == 1) {
    // P = M x C^-1: the motion into frame n with the previous frame's correction taken out.
    GetPairRow(pairMotion, r, motionParams);
    iGlobalTrafo P(Vector2Trafo(motionParams));
    iGlobalTrafo previousInverse(corrections[slot - 1]);
    previousInverse.Invert();
    P.MultRight(previousInverse);
    motionParams = Trafo2Vector(P.GetTrafoMatrix());
    corrections[slot].SetTrafoMatrix(getCorrection(n - 1, motionParams));
    ++correctionCount;
    // The polygon sees the correction before it is limited.
    updateIntersectionPolygon(correctionCount - 1);
    if (limitToWindow == 1) limitCorrection(corrections[slot]);
    return 1;
  }
  // A scene cut lies before frame n: it keeps the identity and the motion history restarts.
  ++correctionCount;
  finishZoomUp();
  return 1;
}

bool iSeqStabilizer::estimatePairsUpTo(long target) {
  // The next read becomes frame pairCount + 1; every image moved over or read is counted, so
  // that the input goes back to frame n + 2 afterwards.
  long moved = static_cast<long>(pairCount) - currentFrameNumber - 1;
  input->skipImages(moved);
  iImageR* lumEarlier = &lumA;
  iImageR* lumLater = &lumB;
  try {
    if (ReadFrameInto(*input, m_pairA)) {
      ++moved;
      takeLuminance(*m_pairA, *lumEarlier);
      while (pairCount < target) {
        if (!ReadFrameInto(*input, m_pairB)) break;
        ++moved;
        takeLuminance(*m_pairB, *lumLater);
        if (pairMotion.Getnv() <= pairCount) {
          pairMotion.ModifyBorders(0, kMotionGrowth, 0, 0);
          pairContinuous.ModifyBorders(0, kMotionGrowth);
        }
        const bool cut =
            estimatePairMotion(m_pairA.get(), m_pairB.get(), *lumEarlier, *lumLater, motionParams);
        RealDat* row = pairMotion.Rows()[pairCount];
        for (long i = 0; i < N_GLOBAL_PARAMETERS; ++i) row[i] = motionParams.GetElement(i);
        pairContinuous.SetElement(pairCount, cut ? 0 : 1);
        ++pairCount;
        // The later frame is the earlier one of the next pair; its luminance stays where it is.
        std::swap(m_pairA, m_pairB);
        std::swap(lumEarlier, lumLater);
      }
    }
  } catch (const iException& e) {
    input->skipImages(-moved);
    if (!IsNotBufferedError(e)) throw;
    return false;
  }
  input->skipImages(-moved);
  return true;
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

// ==== Section: frame output ====

namespace {

constexpr const char* kWriteWhere = "iSeqStabilizer::writeNextImage";
// Neighbours on each side that the filling looks at, at most.
constexpr long kMaxFillNeighbours = 100;
// Dilation passes that fill what no neighbour covers.
constexpr long kFillDilatePasses = 50;

}  // namespace

void iSeqStabilizer::applyCorrection(iGlobalTrafo& T) {
  constexpr const char* where = "iSeqStabilizer::applyCorrection";
  if (!stabilized) ErrExit(where, "inconsistency with pIstabilized");
  const long k = currentFrameNumber - 1;
  if (currentImage == nullptr || k < 0 || k >= correctionCount) {
    ErrExit(where, "frame %ld has no correction (%ld computed)", currentFrameNumber,
            static_cast<long>(correctionCount));
  }
  T = corrections[static_cast<size_t>(k)];
  if (zoomUp == 1 && windowSet == 1) {
    iGlobalTrafo Z(iTrafoType::kAffine);
    getZoomingUpTrafo(Z);
    T.MultLeft(Z);
  }
  if (fields == 1) {
    // From the engine's half columns to the frame's columns: T = A x T x B.
    iGlobalTrafo A(iTrafoType::kAffine);
    A.SetElement(1, 1, 2.0f);
    iGlobalTrafo B(iTrafoType::kAffine);
    B.SetElement(1, 1, 0.5f);
    T.MultLeft(A);
    T.MultRight(B);
  }
  // The warp needs output positions to source positions.
  T.Invert();
  stabilized->MoveBackGlobalBorderCubic(validMask, currentImage, T, 0, 0, 0, 0);
}

uint8_t iSeqStabilizer::getNextImage(iImage*& out) {
  const uint8_t status = estNextCorr();
  const long n = currentFrameNumber;
  out = nullptr;
  if (status != 0) {
    const long nv = currentImage->Getnv();
    const long nh = currentImage->Getnh();
    if (n == 1) {
      out = currentImage;
      if (stabilized) {
        stabilized->Resize(nv, nh);
      } else {
        stabilized.reset(currentImage->Clone());
      }
      validMask.Resize(nv, nh);
      validMask = 1;
    } else if (status == 1) {
      iGlobalTrafo T(iTrafoType::kSimilarity);
      applyCorrection(T);
      if (zoomUp == 0) {
        if (fill == 1) {
          fillUncovered(T);
        } else if (fill == 0) {
          blackenUncovered();
        }
      }
      out = stabilized.get();
    } else {
      // The last frame goes out as it came in.
      out = currentImage;
      validMask.Resize(nv, nh);
      validMask = 1;
      if (stabilized) {
        stabilized->SetEqual(currentImage);
      } else {
        stabilized.reset(currentImage->Clone());
      }
    }
    if (zoomUp == 1 && status == 2) {
      // The first and the last frame are zoomed too, with their identity corrections.
      iGlobalTrafo T(iTrafoType::kSimilarity);
      applyCorrection(T);
      out = stabilized.get();
    } else if (status == 1 && iImageAs<iXRGB>(stabilized.get()) != nullptr) {
      // The bicubic warp may overshoot the source's range.
      stabilized->Clip();
    }
    ++currentFrameNumber;
  }
  return status;
}

void iSeqStabilizer::blackenUncovered() {
  if (validMask.isFull()) return;
  // Zeros of the warped frame's own class and size (in field mode: full columns).
  const long nv = stabilized->Getnv();
  const long nh = stabilized->Getnh();
  EnsureImageLike(m_black, *stabilized);
  if (m_black->Getnv() != nv || m_black->Getnh() != nh) m_black->ResizeAndClear(nv, nh);
  validMask.Not();
  try {
    stabilized->SetEqual(m_black.get(), validMask);
  } catch (...) {
    validMask.Not();
    throw;
  }
  validMask.Not();
}

void iSeqStabilizer::fillUncovered(const iGlobalTrafo& T) {
  if (fields == 1) ErrExit("iSeqStabilizer::getNextImage", "filling for fields not implemented yet");
  fillMask.Resize(frameRows, frameCols);
  const long n = currentFrameNumber;
  const long longest = static_cast<long>(filterLengths.GetMax());
  const long N = std::max(std::min(longest, kMaxFillNeighbours), std::min(n - 1, kMaxFillNeighbours));
  iGlobalTrafo forward(T);
  iGlobalTrafo backward(T);
  bool forwardOn = true;
  bool backwardOn = true;
  EnsureImageLike(m_fillWork, *stabilized);
  // While filling, validMask marks the pixels still to be filled.
  validMask.Not();
  try {
    for (long j = 1; j < N && !validMask.isEmpty(); ++j) {
      // Frame n + j, while no cut lies between it and frame n and its motion is known.
      if (forwardOn && n + j - 2 < pairCount) {
        if (pairContinuous.GetElement(n + j - 2) == 0) {
          forwardOn = false;
        } else {
          GetPairRow(pairMotion, n + j - 2, motionParams);
          forward.MultLeft(iGlobalTrafo(Vector2Trafo(motionParams)));
          if (fillFromNeighbour(n + j, forward) == NeighbourRead::NotBuffered) forwardOn = false;
        }
      }
      // Frame n - j, while no cut lies between it and frame n and it is still buffered.
      if (n - j - 1 >= 0) {
        if (!backwardOn || pairContinuous.GetElement(n - j - 1) == 0) {
          backwardOn = false;
        } else {
          GetPairRow(pairMotion, n - j - 1, motionParams);
          backward.MultLeft(iGlobalTrafo(InvertSimilarityTrafo(Vector2Trafo(motionParams))));
          if (fillFromNeighbour(n - j, backward) == NeighbourRead::NotBuffered) backwardOn = false;
        }
      }
    }
  } catch (...) {
    validMask.Not();
    throw;
  }
  validMask.Not();
  // What no neighbour covers comes from the valid pixels around it.
  if (!validMask.isFull()) stabilized->Dilate8(validMask, kFillDilatePasses);
}

iSeqStabilizer::NeighbourRead iSeqStabilizer::fillFromNeighbour(long frameNo, const iGlobalTrafo& Tn) {
  // The main reads stand at frame n + 2; the input goes back there whatever the read gives.
  long moved = frameNo - (currentFrameNumber + 2);
  input->skipImages(moved);
  bool read = false;
  try {
    read = ReadFrameInto(*input, m_fillFrame);
  } catch (const iException& e) {
    input->skipImages(-moved);
    if (!IsNotBufferedError(e)) throw;
    return NeighbourRead::NotBuffered;
  }
  if (read) ++moved;
  input->skipImages(-moved);
  if (!read) return NeighbourRead::NoImage;

  m_fillWork->MoveBackGlobalBorderCubic(fillMask, m_fillFrame.get(), Tn, 0, 0, 0, 0);
  // Only pixels at least one pixel inside the neighbour's valid area are taken.
  fillMask.Not();
  fillMask.Dilate8(1);
  fillMask.Not();
  fillMask.And(validMask);
  stabilized->SetEqual(m_fillWork.get(), fillMask);
  // Those pixels are filled now.
  fillMask.Not();
  validMask.And(fillMask);
  return NeighbourRead::Used;
}

bool iSeqStabilizer::writeNextImage() {
  if (input == nullptr || output == nullptr) {
    ErrExit(kWriteWhere, "Connection to input and/or output not established");
  }
  if (!output->isOpen()) output->open();
  iImage* out = nullptr;
  if (getNextImage(out) == 0 || out == nullptr) return false;
  if (!output->writeImage(composeOutput(*out))) {
    --currentFrameNumber;
    return false;
  }
  return true;
}

const iImage& iSeqStabilizer::composeOutput(const iImage& out) {
  const bool cropped = crop == 1 && (sideBySide == 0 || sideBySide == 1);
  const bool besides = sideBySide == 1 && (crop == 0 || crop == 1);
  if (!cropped && !besides) return out;
  const iImage& incoming = *currentImage;
  if (!cropped) {
    // The incoming frame on the left, the stabilized one on the right.
    const long nv = incoming.Getnv();
    const long nh = incoming.Getnh();
    EnsureImageLike(m_written, incoming);
    m_written->Resize(nv, 2 * nh);
    CopyImageBlock(incoming, 0, 0, nv, nh, *m_written, 0, 0);
    CopyImageBlock(out, 0, 0, nv, nh, *m_written, 0, nh);
    return *m_written;
  }
  const long up = requestedWindow.up;
  const long down = requestedWindow.down;
  const long left = requestedWindow.left;
  const long right = requestedWindow.right;
  const long rows = out.Getnv() - up - down;
  const long cols = out.Getnh() - left - right;
  if (rows < 1 || cols < 1) {
    ErrExit(kWriteWhere,
            "window borders (up %ld, down %ld, left %ld, right %ld) leave nothing of a %ldx%ld frame", up,
            down, left, right, out.Getnv(), out.Getnh());
  }
  EnsureImageLike(m_written, out);
  if (!besides) {
    m_written->Resize(rows, cols);
    CopyImageBlock(out, up, left, rows, cols, *m_written, 0, 0);
  } else {
    // The incoming frame's window on the left, the stabilized frame's window on the right.
    m_written->Resize(rows, 2 * cols);
    CopyImageBlock(incoming, up, left, rows, cols, *m_written, 0, 0);
    CopyImageBlock(out, up, left, rows, cols, *m_written, 0, cols);
  }
  return *m_written;
}

}  // namespace Korvane
