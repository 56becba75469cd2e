/*
 * Three entry points (images, packed B-G-R bytes, and images with histograms taken beforehand)
 * wrap their frames in small adaptors and hand them to one template decision, so every kind of
 * frame gets the same verdict and changes the same state. The decision first looks for plain
 * frames, then takes hue-saturation-value histograms on a sampling grid and reports a cut when
 * their distance exceeds the mean of the recent distances by CritVal. Between calls the second
 * frame's histogram and its total are kept as the next pair's first, which only holds when
 * consecutive pairs come in order. Every cut and every reset drops that cache and refills the
 * distance history.
 */
#include "iHSVSceCutDet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "ErrExit.h"
#include "iImage.h"
#include "iXRGB.h"

namespace {
namespace scenecut {

/// Length of the history before the setters run.
constexpr long kInitialHistory = 4;
/// Distance of the history after a reset: no real distance exceeds it, so the first pair
/// after a reset is never a cut on histogram grounds.
constexpr RealDat kResetDistance = 2.0f;
/// Weights of the shifted and the unshifted sums along the hue and saturation axes, and
/// along the value axis.
constexpr double kHSShifted = 0.2;
constexpr double kHSSame = 0.6;
// Each pair of weights adds up to 1 (2 x 0.2 + 0.6 and 2 x 0.25 + 0.5), so when the shifted sums
// equal d0 an axis term is d0 itself.
constexpr double kVShifted = 0.25;
constexpr double kVSame = 0.5;

/// |w - c2 * count| with the difference rounded to single precision.
inline double Term(double w, double c2, int32_t count) {
  // Example: w 0.25, c2 0.1 and count 2 give |0.25 - 0.2| = 0.05.
  return std::fabs(static_cast<double>(static_cast<float>(w - c2 * static_cast<double>(count))));
}

/// The frame reads isSceneCut makes, on an image; a histogram taken beforehand (held, of
/// the default bins with grid step heldStep) serves when it was taken the same way.
class ImageFrame {
public:
  // Neither the image nor the held histogram is owned; without a held histogram every histogram is
  // computed from the image.
  explicit ImageFrame(const iImage* image, const iIntCube* held = nullptr, long heldStep = 0)
      : m_image(image), m_held(held), m_heldStep(heldStep) {}
  long rows() const { return m_image->Getnv(); }
  long cols() const { return m_image->Getnh(); }
  bool isConstant(iVectorR& colour, RealDat tol) const { return m_image->isConstant(colour, tol); }
  bool isEqual(const iVectorR& colour, RealDat tol) const { return m_image->isEqual(colour, tol); }
  void defaultBins(long& nH, long& nS, long& nV) const { m_image->GetDefaultHistBins(nH, nS, nV); }
  void hist(iIntCube& h, long nH, long nS, long nV, long step) const {
    long dH = 0, dS = 0, dV = 0;
    m_image->GetDefaultHistBins(dH, dS, dV);
    // A held histogram taken with another grid step, or on bins other than the image's defaults,
    // is ignored and the histogram is computed afresh.
    if (m_held != nullptr && step == m_heldStep && nH == dH && nS == dS && nV == dV) {
      h = *m_held;
      return;
    }
    m_image->SubHistHSV(h, nH, nS, nV, step);
  }

private:
  const iImage* m_image;
  const iIntCube* m_held;
  long m_heldStep;
};

/// The same reads on packed bytes, with the values of the colour frame they widen to.
class PackedBytesFrame {
public:
  explicit PackedBytesFrame(const iHSVSceCutDet::PackedFrame& frame) : m_frame(frame) {}
  long rows() const { return m_frame.rows; }
  long cols() const { return m_frame.cols; }
  // isConstant writes the reference colour into colour, and the later isEqual test compares
  // against that colour.
  bool isConstant(iVectorR& colour, RealDat tol) const {
    return iXRGB::isConstantOfBGR(m_frame.bgr, m_frame.rows, m_frame.cols, colour, tol);
  }
  bool isEqual(const iVectorR& colour, RealDat tol) const {
    return iXRGB::isEqualOfBGR(m_frame.bgr, m_frame.rows, m_frame.cols, colour, tol);
  }
  void defaultBins(long& nH, long& nS, long& nV) const { iXRGB::DefaultHistBins(nH, nS, nV); }
  void hist(iIntCube& h, long nH, long nS, long nV, long step) const {
    // The histogram taken beforehand serves when it was taken the same way.
    long dH = 0, dS = 0, dV = 0;
    iXRGB::DefaultHistBins(dH, dS, dV);
    if (m_frame.hist != nullptr && step == m_frame.histStep && nH == dH && nS == dS && nV == dV) {
      h = *m_frame.hist;
      return;
    }
    iXRGB::SubHistHSVOfBGR(m_frame.bgr, m_frame.rows, m_frame.cols, h, nH, nS, nV, step);
  }

private:
  // Holds a copy of the frame's pointers, not of its bytes, which must outlive this adaptor.
  iHSVSceCutDet::PackedFrame m_frame;
};

}  // namespace scenecut
}  // namespace

// reset fills the four initial entries with 2.0, so a DiffVecLength other than 4 resizes to their
// mean, which is again 2.0; an invalid setting ends the program through ErrExit.
iHSVSceCutDet::iHSVSceCutDet(RealDat critVal, long diffVecLength, RealDat planeTol, long nToBeUsed)
    : prevHist(std::make_unique<iIntCube>()),
      curHist(std::make_unique<iIntCube>()),
      diffHistory(scenecut::kInitialHistory, iClear::Yes) {
  reset();
  setCritVal(critVal);
  setDiffVecLength(diffVecLength);
  setPlaneTol(planeTol);
  setNToBeUsed(nToBeUsed);
}

// Both histograms are copied into new objects, so a clone and its original never share a cache.
iHSVSceCutDet::iHSVSceCutDet(const iHSVSceCutDet& other)
    : iSceneCutDetector(other),
      prevIsPlain(other.prevIsPlain),
      PlaneTol(other.PlaneTol),
      planeColour(other.planeColour),
      CritVal(other.CritVal),
      prevHist(std::make_unique<iIntCube>(*other.prevHist)),
      curHist(std::make_unique<iIntCube>(*other.curHist)),
      prevSum(other.prevSum),
      curSum(other.curSum),
      NToBeUsed(other.NToBeUsed),
      diffHistory(other.diffHistory),
      havePrevHist(other.havePrevHist) {}

iHSVSceCutDet::~iHSVSceCutDet() = default;

iSceneCutDetector* iHSVSceCutDet::clone() const {
  return new iHSVSceCutDet(*this);
}

void iHSVSceCutDet::setCritVal(RealDat value) {
  // Written as !(value > 0) so that not a number is refused as well.
  if (!(value > 0))
    ErrExit("iHSVSceCutDet::setCritVal", "CritVal (%g) must be > 0", static_cast<double>(value));
  CritVal = value;
}

void iHSVSceCutDet::setDiffVecLength(long length) {
  if (length < 1) ErrExit("iHSVSceCutDet::setDiffVecLength", "DiffLevLength (%ld) must be > 0", length);
  if (length == diffHistory.GetLength()) return;
  const RealDat mean = static_cast<RealDat>(diffHistory.Mean());
  // Example: the history [0.1, 0.3] resized to 3 becomes [0.2, 0.2, 0.2].
  diffHistory.Resize(length);
  diffHistory = mean;
}

void iHSVSceCutDet::setPlaneTol(RealDat value) {
  if (!(value > 0))
    ErrExit("iHSVSceCutDet::setPlaneTol", "PlaneTol (%g) must be > 0", static_cast<double>(value));
  PlaneTol = value;
}

void iHSVSceCutDet::setNToBeUsed(long value) {
  if (value < 1) ErrExit("iHSVSceCutDet::setNToBeUsed", "NToBeUsed (%ld) must be > 0", value);
  NToBeUsed = value;
}

void iHSVSceCutDet::setSensitivity(RealDat sensitivity) {
  const double x = sensitivity;
  // Sensitivity 1 or 2 and 0 or -1 give a of 0 (after clamping); 7 gives a = 5, so CritVal 0.3125
  // and a history of max(1, 4 - 5) = 1 distance.
  double a = x > 0 ? x - 2.0 : -x - 1.0;
  // Clamped to [0, 10]; not a number counts as 0.
  if (!(a >= 0)) a = 0;
  if (a > 10) a = 10;
  setCritVal(static_cast<RealDat>(0.25 + 0.0125 * a));
  // Rounds half up: a = 1.4 keeps 3 distances, a = 2.5 keeps 1.
  setDiffVecLength(std::max(1L, 4L - static_cast<long>(std::trunc(a + 0.5))));
}

void iHSVSceCutDet::reset() {
  prevIsPlain = false;
  prevSum = -1;
  curSum = -1;
  havePrevHist = false;
  // Sets every entry, whatever the history's length.
  diffHistory = scenecut::kResetDistance;
}

bool iHSVSceCutDet::resetAndTest(const iImage* first, const iImage* second) {
  reset();
  return isSceneCut(first, second);
}

long iHSVSceCutDet::GridStep(long nv, long nh, long nToBeUsed) {
  // A frame with no pixels, or a nonpositive count, samples every pixel.
  if (nv <= 0 || nh <= 0 || nToBeUsed <= 0) return 1;
  const double q = static_cast<double>(nv * nh) / static_cast<double>(nToBeUsed);
  // Example: 480 x 640 with NToBeUsed 10000 gives sqrt(30.72) = 5.54, rounded to step 6.
  const double step = std::trunc(std::sqrt(q) + 0.5);
  return step < 1 ? 1 : static_cast<long>(step);
}

bool iHSVSceCutDet::isSceneCut(const iImage* first, const iImage* second) {
  if (!first || !second) ErrExit("iHSVSceCutDet::isSceneCut", "first and second must point to images");
  return decide(scenecut::ImageFrame(first), scenecut::ImageFrame(second));
}

bool iHSVSceCutDet::isSceneCut(const PackedFrame& first, const PackedFrame& second) {
  if (!first.bgr || !second.bgr)
    ErrExit("iHSVSceCutDet::isSceneCut", "first and second must point to images");
  return decide(scenecut::PackedBytesFrame(first), scenecut::PackedBytesFrame(second));
}

bool iHSVSceCutDet::isSceneCut(const HeldImage& first, const HeldImage& second) {
  if (!first.image || !second.image)
    ErrExit("iHSVSceCutDet::isSceneCut", "first and second must point to images");
  return decide(scenecut::ImageFrame(first.image, first.hist, first.histStep),
                scenecut::ImageFrame(second.image, second.hist, second.histStep));
}

template <class Frame>
bool iHSVSceCutDet::decide(const Frame& first, const Frame& second) {
  const long step = GridStep(first.rows(), first.cols(), NToBeUsed);

  // A plain first frame: the pair is a cut unless the second has the same colour.
  if (!havePrevHist) prevIsPlain = first.isConstant(planeColour, PlaneTol);
  if (prevIsPlain) {
    // Two plain frames of one colour are no cut; nothing is cached, so the next call tests its
    // first frame again.
    if (second.isEqual(planeColour, PlaneTol)) return false;
    reset();
    return true;
  }
  // Also replaces planeColour with the second frame's colour.
  prevIsPlain = second.isConstant(planeColour, PlaneTol);
  if (prevIsPlain) {
    reset();
    return true;
  }

  if (!havePrevHist) {
    long nH = 0;
    long nS = 0;
    long nV = 0;
    first.defaultBins(nH, nS, nV);
    first.hist(*prevHist, nH, nS, nV, step);
    prevSum = -1;
  }
  // The second histogram takes the first one's dimensions so that histDistance can compare them
  // bin by bin.
  second.hist(*curHist, prevHist->GetnPlanes(), prevHist->GetnRows(), prevHist->GetnCols(), step);
  curSum = -1;

  const RealDat d = histDistance();
  const double mean = diffHistory.Mean();
  // Example: history all 0.1 and CritVal 0.25: d = 0.36 is a cut (0.26 >= 0.25), d = 0.3 is not.
  if (static_cast<double>(d) - mean >= static_cast<double>(CritVal)) {
    reset();
    return true;
  }
  // The second frame's histogram serves as the first's in the next call.
  std::swap(prevHist, curHist);
  std::swap(prevSum, curSum);
  // The first distance after a reset replaces all the 2.0 entries; later distances push out the
  // oldest.
  if (havePrevHist)
    diffHistory.ShiftLeft(d);
  else
    diffHistory = d;
  havePrevHist = true;
  return false;
}

RealDat iHSVSceCutDet::histDistance() {
  const iIntCube& P = *prevHist;
  const iIntCube& C = *curHist;
  const long nH = P.GetnPlanes();
  const long nS = P.GetnRows();
  const long nV = P.GetnCols();
  if (C.GetnPlanes() != nH || C.GetnRows() != nS || C.GetnCols() != nV)
    ErrExit("iHSVSceCutDet::histDistance", "histograms differ in size: (%ld,%ld,%ld) (%ld,%ld,%ld)", nH, nS,
            nV, C.GetnPlanes(), C.GetnRows(), C.GetnCols());
  if (prevSum <= 0) prevSum = P.Sum();
  if (curSum <= 0) curSum = C.Sum();
  // An empty histogram, as of a frame without pixels, gives the largest distance.
  if (prevSum <= 0 || curSum <= 0) return scenecut::kResetDistance;

  const double c1 = static_cast<float>(1.0 / static_cast<double>(prevSum));
  const double c2 = static_cast<float>(1.0 / static_cast<double>(curSum));
  // Sums for the same bin and for a unit shift down (m) and up (p) along each axis.
  double d0 = 0, dHm = 0, dHp = 0, dSm = 0, dSp = 0, dVm = 0, dVp = 0;
  const int32_t* p = P.Data();
  const int32_t* c = C.Data();
  const long strideS = nV;
  // Value is the fastest axis, then saturation, then hue.
  const long strideH = nS * nV;
  for (long h = 0; h < nH; ++h) {
    for (long s = 0; s < nS; ++s) {
      const long base = h * strideH + s * strideS;
      for (long v = 0; v < nV; ++v) {
        const long i = base + v;
        // Each previous bin is compared with the current histogram's bin at the same place and one
        // step off along each axis; bins at an edge lack that neighbour, so the shifted sums there
        // have fewer terms.
        const double w = static_cast<float>(c1 * static_cast<double>(p[i]));
        d0 += scenecut::Term(w, c2, c[i]);
        if (h > 0) dHm += scenecut::Term(w, c2, c[i - strideH]);
        if (h + 1 < nH) dHp += scenecut::Term(w, c2, c[i + strideH]);
        if (s > 0) dSm += scenecut::Term(w, c2, c[i - strideS]);
        if (s + 1 < nS) dSp += scenecut::Term(w, c2, c[i + strideS]);
        if (v > 0) dVm += scenecut::Term(w, c2, c[i - 1]);
        if (v + 1 < nV) dVp += scenecut::Term(w, c2, c[i + 1]);
      }
    }
  }
  // An axis with a single bin has no shifted sums and contributes d0 alone.
  const double aH = nH > 1 ? scenecut::kHSShifted * (dHm + dHp) + scenecut::kHSSame * d0 : d0;
  const double aS = nS > 1 ? scenecut::kHSShifted * (dSm + dSp) + scenecut::kHSSame * d0 : d0;
  const double aV = nV > 1 ? scenecut::kVShifted * (dVm + dVp) + scenecut::kVSame * d0 : d0;
  // Example: all of prevHist in one inner bin and all of curHist one step up in value (nV of 4 or
  // more): d0 = 2, dVp = 0 and dVm = 2 give aV = 1.5, aH = aS = 2, so the distance is 1.83 rather
  // than 2.
  return static_cast<RealDat>((aH + aS + aV) / 3.0);
}
