#pragma once

#include <memory>

#include "iIntCube.h"
#include "iSceneCutDetector.h"
#include "iTypes.h"
#include "iVectorR.h"

/// Scene-cut detector on hue-saturation-value histograms: a pair is a cut when the
/// distance between the histograms of its two frames exceeds the mean of the recent
/// distances by CritVal, or when exactly one of them is plain (one colour), or both are
/// plain in different colours.
class iHSVSceCutDet : public iSceneCutDetector {
 public:
  /// Thresholds checked by the setters; the history starts as after reset.
  iHSVSceCutDet(RealDat CritVal, long DiffVecLength, RealDat PlaneTol, long NToBeUsed);
  /// Copies settings, state, history and both histograms.
  iHSVSceCutDet(const iHSVSceCutDet& other);
  iHSVSceCutDet& operator=(const iHSVSceCutDet&) = delete;
  ~iHSVSceCutDet() override;

  /// Frame of packed 24-bit bytes in the order B, G, R, rows one after the other; hist, when
  /// set, is its histogram on the default bins with grid step histStep, taken beforehand.
  struct PackedFrame {
    const unsigned char* bgr = nullptr;
    long rows = 0;
    long cols = 0;
    const iIntCube* hist = nullptr;
    long histStep = 0;
  };
  /// An image with its histogram on its default bins and grid step histStep, taken
  /// beforehand (when hist is set).
  struct HeldImage {
    const iImage* image = nullptr;
    const iIntCube* hist = nullptr;
    long histStep = 0;
  };

  bool isSceneCut(const iImage* first, const iImage* second) override;
  /// isSceneCut of the colour frames the packed ones widen to, read straight from the bytes
  /// (the same decision and state, without widening a frame).
  bool isSceneCut(const PackedFrame& first, const PackedFrame& second);
  /// isSceneCut of the images, whose histograms taken beforehand serve (the same decision
  /// and state).
  bool isSceneCut(const HeldImage& first, const HeldImage& second);
  bool resetAndTest(const iImage* first, const iImage* second) override;
  /// Forgets the plainness, the cached histogram and the distance history (all 2.0).
  void reset() override;
  /// Sensitivity 1 or 2 (and 0 or -1) gives CritVal 0.25 and 4 distances; higher or lower
  /// values make the detector less ready to report a cut.
  void setSensitivity(RealDat sensitivity) override;
  iSceneCutDetector* clone() const override;

  /// Decision threshold on the distance above the recent mean (> 0).
  void setCritVal(RealDat value);
  /// Number of recent distances averaged (> 0); a new length fills the history with the
  /// mean of the old one.
  void setDiffVecLength(long length);
  /// Tolerance of the plain-colour tests (> 0).
  void setPlaneTol(RealDat value);
  /// Number of pixels the histograms should sample (> 0).
  void setNToBeUsed(long value);

  /// Distance in [0, 2] between the first (prevHist) and second (curHist) histogram of the
  /// current pair, each normalised by its total; 2.0 when either total is 0.
  RealDat histDistance();

  /// Grid step of the histograms for an nv x nh image: about sqrt(nv nh / NToBeUsed), at least 1.
  static long GridStep(long nv, long nh, long NToBeUsed);

  RealDat GetCritVal() const { return CritVal; }
  long GetDiffVecLength() const { return diffHistory.GetLength(); }
  RealDat GetPlaneTol() const { return PlaneTol; }
  long GetNToBeUsed() const { return NToBeUsed; }
  /// The recent distances, oldest first.
  const iVectorR& GetDiffHistory() const { return diffHistory; }

 private:
  /// The decision of isSceneCut on frames of either kind (see the adaptors in the source).
  template <class Frame>
  bool decide(const Frame& first, const Frame& second);

  bool prevIsPlain = false;
  RealDat PlaneTol = 0;
  iVectorR planeColour;  ///< colour of the first pixel of the image last tested for plainness
  RealDat CritVal = 0;
  std::unique_ptr<iIntCube> prevHist;  ///< histogram of the first image of the pair
  std::unique_ptr<iIntCube> curHist;   ///< histogram of the second image of the pair
  long prevSum = -1;                   ///< total of prevHist, -1 while not known
  long curSum = -1;                    ///< total of curHist, -1 while not known
  long NToBeUsed = 1;
  iVectorR diffHistory;       ///< recent distances, oldest first
  bool havePrevHist = false;  ///< prevHist holds the histogram of the next pair's first image
};
