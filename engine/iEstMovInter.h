#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "iBorderSize.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iTypes.h"
#include "iVectorI.h"
#include "iVectorR.h"
#include "iVectorUC.h"

class iGlobalTrafo;
class HornSchunckWork;

/// Motion between two grey images of the same size: dense Horn & Schunck motion on image
/// pyramids from coarse to fine, reduced to one global transform. The pyramid of the second
/// image serves as the first image's pyramid of the next pair, so each frame is reduced once.
class iEstMovInter {
public:
  /// Solver settings of one pyramid level.
  struct LevelParams {
    int32_t maxIter;          ///< maximal number of solver iterations
    int32_t minIter;          ///< minimal number of solver iterations
    RealDat alpha;            ///< smoothness weight
    RealDat stop;             ///< convergence threshold
    RealDat stillThreshold1;  ///< change threshold of the still masks
    RealDat stillThreshold2;  ///< structure threshold of the still masks
  };

  /// Records the algorithm (0 only), the mode and the quality id (3 to 7, checked at the first
  /// estimation); allocates nothing.
  iEstMovInter(int algorithm, int directMode, int qualityId);
  ~iEstMovInter();
  iEstMovInter(const iEstMovInter&) = delete;
  iEstMovInter& operator=(const iEstMovInter&) = delete;

  /// True when quality id detects black borders and crops them (and so must see the pairs in
  /// order).
  static bool QualityDetectsBorders(int id) { return id == 6; }
  /// Selects the motion algorithm; only 0 (Horn & Schunck) exists.
  void setAlgorithm(int id);
  /// Selects the quality id 3 to 7: skipped finest levels, blur ranges, still areas, border
  /// cropping. Applied at once when the level tables exist, else at the first estimation.
  void setQualityMode(int id);

  /// Motion from I1 (relative position 0) to I2 (position 1) on the grid of relpos: T (arriving
  /// with the model type to fit) gets the global transform at full resolution, Dv and Dh the
  /// dense motion of the output level (ReduceFact asks for a reduced one). Returns the number of
  /// solver iterations over all levels.
  int16_t estMotion(iImageR& Dv, iImageR& Dh, iGlobalTrafo& T, const iImageR& I1, const iImageR& I2, float relpos,
                    int8_t ReduceFact);
  /// The next call's I1 is this call's I2 (same object, same contents): its pyramid is reused.
  void nextPair();
  /// The next pair has nothing in common with the last one: every pyramid is refilled and the
  /// borders are detected again; the storage stays.
  void invalidate();
  /// Frees every pyramid, the level tables and the border sizes; the next estimation starts
  /// from scratch (also for another image size).
  void freeAll();
  /// Follows the black borders over the pair (I1, I2) exactly as estMotion would, without
  /// estimating: pairs go in order, with invalidate() at a cut between them. The result is
  /// the borders that pair's estimation crops; null when this quality detects none (or the
  /// images differ in size, which the estimation refuses).
  const iBorderSize* trackBorders(const iImageR& I1, const iImageR& I2);
  /// From now on the estimations crop given (null: nothing) instead of detecting borders of
  /// their own, so that pairs may be estimated out of order while another instance follows
  /// the borders in order (trackBorders). Other borders than before free what was built.
  void useBorders(const iBorderSize* given);

  // ---- Observers ----
  /// Number of pyramid levels (0 before the first estimation).
  long getLevels() const { return levels; }
  /// The quality id last given.
  int getQualityId() const { return qualityId; }
  int getAlgorithm() const { return algorithm; }
  bool usesBlurRange() const { return useBlurRange != 0; }
  bool usesStillArea() const { return useStillArea != 0; }
  bool detectsBorders() const { return detectBorders != 0; }
  /// 1 where the solver runs on that level.
  const iVectorUC& getLevelActive() const { return levelActive; }
  /// MaxBlurRange per level (meaningful from the first active level on).
  const iVectorI& getMaxBlurRange() const { return maxBlurRange; }
  /// Solver settings of level i; only while the level tables exist.
  const LevelParams& getLevelParams(long i) const;
  /// The border sizes in force; null until the first detection.
  const iBorderSize* getBorders() const { return borders.get(); }
  bool areBordersKnown() const { return bordersKnown != 0; }
  /// States of the image pyramids and of the still masks: 0 absent, 1 stale, 2 valid.
  uint8_t getStateImg1() const { return stateImg1; }
  uint8_t getStateImg2() const { return stateImg2; }
  uint8_t getStateStill() const { return stateStill; }
  bool areParamsSet() const { return paramsSet != 0; }
  bool areMotionPyramidsBuilt() const { return motPyrBuilt != 0; }
  /// Level i of the first or second image pyramid while it is valid between estimations
  /// (owned levels only: level 0 is the caller's image unless borders are cropped).
  const iImageR* getImgLevel(int which, long i) const;

private:
  /// Image pyramid: levels 1 and up are owned; level 0 refers to the caller's image during an
  /// estimation, or is owned while borders are cropped.
  struct ImagePyramid {
    std::vector<std::unique_ptr<iImageR>> owned;
    const iImageR* ref0 = nullptr;
    const iImageR& level(long i) const;
  };
  /// Motion pyramid: owned images, and per level the image the estimation writes to (the
  /// caller's motion image may stand in for a level during one estimation).
  struct MotionPyramid {
    std::vector<std::unique_ptr<iImageR>> owned;
    std::vector<iImageR*> target;
    void restoreTargets();
    void clear();
  };

  void setParameter(const iImageR& I1);
  void applyQualityMode();
  void buildImgPyramid(ImagePyramid& pyr, long nvp, long nhp, bool crop);
  void reducePyramid(ImagePyramid& pyr);
  void prepareImgPyramid(ImagePyramid& pyr, uint8_t& state, const iImageR& I, long nvp, long nhp, bool crop);
  void buildStillAreaPyramids();
  void calcStillAreaPyramids();
  void buildMotionPyramids(long nvc, long nhc, bool crop);
  long estMotionPre(const iImageR& I1, const iImageR& I2, long ReduceFact);
  void setMotionImgs(iImageR& Dv, iImageR& Dh, long nv, long nh, long r);
  long estMotionLevels(float relpos, long r);
  void getMotionImgs(iImageR& Dv, iImageR& Dh, long r);
  void releaseImgLevel0();
  void abortEstimation();
  void freeStillPyramids();
  /// Borders are detected and at least one is not zero: level 0 is the cropped inner block.
  bool cropInForce() const;
  /// Borders of I2 with the first-detection rule: limited by those of I1, which are limited
  /// by a fifth of each side.
  iBorderSize detectBorderPair(const iImageR& I1, const iImageR& I2) const;
  /// One step of the border rules for the pair (I1, I2): detects them first, then checks
  /// them; false when they changed (the caller frees everything and steps again).
  bool updateBorders(const iImageR& I1, const iImageR& I2);

  ImagePyramid imgPyr1;
  ImagePyramid imgPyr2;
  MotionPyramid motPyrV;
  MotionPyramid motPyrH;
  std::vector<iImageUC> stillPyrV;
  std::vector<iImageUC> stillPyrH;
  int32_t directMode = 0;
  int32_t qualityId = 100;
  int32_t useBlurRange = 1;
  int32_t useStillArea = 0;
  uint8_t stateImg1 = 0;
  uint8_t stateImg2 = 0;
  uint8_t motPyrBuilt = 0;
  uint8_t stateStill = 0;
  uint8_t paramsSet = 0;
  int32_t levels = 0;
  iVectorI maxBlurRange;
  iVectorUC levelActive;
  iVectorR smoothMask;
  std::vector<LevelParams> levelParams;
  RealDat stop = 0.1f;
  int32_t algorithm = 0;
  int32_t detectBorders = 0;
  std::unique_ptr<iBorderSize> borders;
  uint8_t bordersKnown = 0;
  bool m_givenBorders = false;  ///< borders come from useBorders, not from detection
  bool m_haveGiven = false;     ///< useBorders gave borders (else none)
  iBorderSize m_given{0, 0, 0, 0};
  RealDat maxDifferenceOne = 12.0f;
  RealDat maxDifferenceTwo = 45.0f;
  RealDat maxBorderIntensity = 30.0f;
  RealDat maxBorderFraction = 0.2f;
  RealDat recheckFactor = 1.5f;

  // Working storage kept across pairs so that a constant frame size allocates nothing.
  long m_paramNv = 0;             ///< image size the level tables were set for
  long m_paramNh = 0;
  iImageUC m_validMask;           ///< vectors that take part in the global fit
  iImageUC m_stillA;              ///< still masks of the output level
  iImageUC m_stillB;
  std::vector<std::unique_ptr<HornSchunckWork>> m_solverWork;  ///< one per level
};
