/*
 * Estimates dense motion between two grey images with a coarse-to-fine Horn & Schunck pyramid,
 * then fits a global pan/zoom/rotation transform to the motion at the output level. estMotion runs
 * the steps in order: estMotionPre builds tables and image and still-area pyramids, setMotionImgs
 * points the motion pyramids at the caller's images, estMotionLevels solves each level, and
 * getMotionImgs copies the result back and restores the pointers. The states stateImg1, stateImg2
 * and stateStill mean 0 for no storage, 1 for storage with stale contents and 2 for filled.
 * nextPair swaps the image pyramids so the previous second image becomes the next first one
 * without being rebuilt. Dark borders, detected or given, can crop every pyramid.
 */
#include "iEstMovInter.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "ErrExit.h"
#include "GlobalFit.h"
#include "HornSchunck.h"
#include "HornSchunckWork.h"
#include "StillArea.h"
#include "iGlobalTrafo.h"

namespace {

namespace estmov {
/// Most pyramid levels; the smallest level keeps at least 4 samples on its shorter side.
constexpr int kMaxLevels = 10;
/// Share of the fit's votes a histogram peak must hold.
constexpr RealDat kAreaRatio = 0.2f;
/// Passes of 8-neighbour growth of the still masks before they leave the fit.
constexpr short kStillDilation = 2;
/// Positions closer than this to 0 or 1 count as lying on an image's grid.
constexpr double kGridTol = 1e-6;
}  // namespace estmov

/// Name of a motion algorithm id; only Horn & Schunck exists.
const char* Enum2String(int id) {
  // Any other id ends in ErrExit; setAlgorithm calls this only for that check.
  if (id == 0) return "Horn&Schunck";
  ErrExit("Enum2String", "Unknown EstMovAlgId");
}

/// M = M and (not SA) and (not SB), in one pass: the same 0/1 bytes as Not and And.
void ExcludeStillPixels(iUcharField& M, const iUcharField& SA, const iUcharField& SB) {
  // All three fields must match M's size; this is checked before any byte is written.
  if (SA.Getnv() != M.Getnv() || SA.Getnh() != M.Getnh() || SB.Getnv() != M.Getnv() || SB.Getnh() != M.Getnh())
    ErrExit("iUcharField::And", "Dimensions of arrays differ");
  const size_t n = M.Size();
  if (n == 0) return;
  unsigned char* m = M.Data();
  const unsigned char* a = SA.Data();
  const unsigned char* b = SB.Data();
  // Example: m=1, a=0, b=0 gives 1; a nonzero byte in either still mask gives 0; any nonzero m
  // byte becomes 1.
  for (size_t i = 0; i < n; ++i) m[i] = (m[i] != 0 && a[i] == 0 && b[i] == 0) ? 1 : 0;
}

/// Size after one 2:1 reduction (halves rounded up).
inline long HalfUp(long n) { return (n + 1) / 2; }

}  // namespace

// ---------------------------------------------------------------- pyramids

const iImageR& iEstMovInter::ImagePyramid::level(long i) const {
  // With a reference, level 0 is the caller's image and is not copied.
  if (i == 0 && ref0) return *ref0;
  // Level 0 without a reference is owned exactly while borders are cropped.
  const iImageR* p = i < static_cast<long>(owned.size()) ? owned[i].get() : nullptr;
  // Example: level 0 without cropping after releaseImgLevel0, whose ref0 is null and whose owned
  // slot is empty.
  if (!p) ErrExit("iEstMovInter::ImagePyramid", "level %ld not available", i);
  return *p;
}

// Points each target back at its owned image, undoing the redirection to the caller's Dv/Dh;
// without cropping, target[0] becomes null because owned[0] is reset.
void iEstMovInter::MotionPyramid::restoreTargets() {
  target.resize(owned.size());
  for (size_t i = 0; i < owned.size(); ++i) target[i] = owned[i].get();
}

void iEstMovInter::MotionPyramid::clear() {
  target.clear();
  owned.clear();
  target.shrink_to_fit();
  owned.shrink_to_fit();
}

// ---------------------------------------------------------------- construction

iEstMovInter::iEstMovInter(int algorithm_, int directMode_, int qualityId_) : smoothMask("0.25, 0.5, 0.25") {
  setAlgorithm(algorithm_);
  directMode = directMode_;
  // Before setParameter the id is only stored; its tables are built later.
  setQualityMode(qualityId_);
}

// Every resource is held by a member; freeAll keeps the teardown order in one place.
iEstMovInter::~iEstMovInter() { freeAll(); }

void iEstMovInter::setAlgorithm(int id) {
  Enum2String(id);
  algorithm = id;
}

void iEstMovInter::setQualityMode(int id) {
  // The same id keeps the tables and pyramid states untouched.
  if (id == qualityId) return;
  // Before parameters exist, any id is accepted here and checked only when setParameter reaches
  // applyQualityMode.
  if (paramsSet && (id < 3 || id > 7)) {
    // Rejected before anything changes, so a refused id leaves the tables consistent and is
    // reported again when given again.
    ErrExit("iEstMovInter::setQualityMode", "unknown quality ID %d", id);
  }
  qualityId = id;
  if (!paramsSet) return;
  applyQualityMode();
}

void iEstMovInter::applyQualityMode() {
  const long L = levels;
  // All levels start active; each quality then switches off some of the finest ones. Example:
  // quality 3 with L=8 turns off levels 0 and 1, so the first active level f is 2; with L=5 only
  // level 0 is off.
  levelActive = static_cast<unsigned char>(1);
  const double s = stop;
  switch (qualityId) {
    case 3:
    case 4:
      if (L > 1) levelActive.SetElement(0, 0);
      if (L > 7) levelActive.SetElement(1, 0);
      useBlurRange = 0;
      useStillArea = qualityId == 4 ? 1 : 0;
      detectBorders = 0;
      break;
    case 5:
    case 6:
      useBlurRange = 1;
      useStillArea = qualityId == 6 ? 1 : 0;
      detectBorders = QualityDetectsBorders(qualityId) ? 1 : 0;
      break;
    case 7:
      if (L > 1) levelActive.SetElement(0, 0);
      if (L > 2) levelActive.SetElement(1, 0);
      if (L > 7) levelActive.SetElement(2, 0);
      useBlurRange = 0;
      useStillArea = 0;
      detectBorders = 0;
      break;
    default:
      ErrExit("iEstMovInter::setQualityMode", "unknown quality ID %d", static_cast<int>(qualityId));
  }
  // Levels below f keep the zero parameters from setParameter. k counts from f, so with stop 0.1:
  // k=0 gives 100 iterations and stop 0.1, k=2 gives 300 and 0.08, and k>=4 gives 0.06.
  const long f = levelActive.FirstNonZero();
  for (long j = f; j < L; ++j) {
    const long k = j - f;
    maxBlurRange.SetElement(j, 6);
    LevelParams& p = levelParams[static_cast<size_t>(j)];
    p.maxIter = static_cast<int32_t>(100 * (k + 1));
    p.minIter = 1;
    p.alpha = 25.0f;
    p.stop = static_cast<RealDat>(k <= 4 ? s - 0.01 * static_cast<double>(k) : std::max(s - 0.04, 0.001));
    // Coarser levels get smaller thresholds: L=10, j=0 gives 2.25 and j=9 gives 0; the second
    // threshold is four times the first.
    p.stillThreshold1 = static_cast<RealDat>(2.5 * static_cast<double>(L - 1 - j) / static_cast<double>(L));
    p.stillThreshold2 = static_cast<RealDat>(4.0 * static_cast<double>(p.stillThreshold1));
  }
  // The three finest active levels override 6 with 3, 4 and 5; with f=0 and L=10 the ranges are
  // 3,4,5,6,6,...
  maxBlurRange.SetElement(f, 3);
  if (f + 1 < L) maxBlurRange.SetElement(f + 1, 4);
  if (f + 2 < L) maxBlurRange.SetElement(f + 2, 5);
  // Still pyramids are freed when the new quality no longer uses them.
  if (!useStillArea && stateStill != 0) freeStillPyramids();
  // Changed parameters make every filled pyramid stale; the storage is kept.
  invalidate();
}

void iEstMovInter::setParameter(const iImageR& I1) {
  levels = estmov::kMaxLevels;
  stop = 0.1f;
  smoothMask = iVectorR("0.25, 0.5, 0.25");
  // Levels are counted by halving the shorter side until it drops below 4. Example: 100 gives 50,
  // 25, 12, 6, 3, so levels=5; if 4 is never reached, levels stays 10.
  long b = std::min(I1.Getnv(), I1.Getnh());
  for (int k = 1; k <= estmov::kMaxLevels; ++k) {
    b /= 2;
    if (b < 4) {
      levels = k;
      break;
    }
  }
  try {
    levelParams.assign(static_cast<size_t>(levels), LevelParams{0, 0, 0.0f, 0.0f, 0.0f, 0.0f});
  } catch (const std::bad_alloc&) {
    ErrExit("iEstMovInter::setParameter", "Allocation error");
  }
  maxBlurRange.Resize(levels);
  maxBlurRange = 0L;
  levelActive.Resize(levels);
  // Kept so estMotionPre and trackBorders can detect a new frame size and free everything.
  m_paramNv = I1.Getnv();
  m_paramNh = I1.Getnh();
  paramsSet = 1;
  applyQualityMode();
}

const iEstMovInter::LevelParams& iEstMovInter::getLevelParams(long i) const {
  if (i < 0 || i >= static_cast<long>(levelParams.size()))
    ErrExit("iEstMovInter::getLevelParams", "level %ld out of range [0;%ld)", i, static_cast<long>(levelParams.size()));
  return levelParams[static_cast<size_t>(i)];
}

// Returns only owned levels, so level 0 is null while it refers to the caller's image.
const iImageR* iEstMovInter::getImgLevel(int which, long i) const {
  const ImagePyramid& pyr = which == 1 ? imgPyr1 : imgPyr2;
  if (i < 0 || i >= static_cast<long>(pyr.owned.size())) return nullptr;
  return pyr.owned[static_cast<size_t>(i)].get();
}

// Cropping needs a quality that detects borders and at least one nonzero side.
bool iEstMovInter::cropInForce() const { return detectBorders && borders && !borders->isEqual(0); }

void iEstMovInter::buildImgPyramid(ImagePyramid& pyr, long nvp, long nhp, bool crop) {
  try {
    pyr.owned.clear();
    pyr.owned.resize(static_cast<size_t>(levels));
  } catch (const std::bad_alloc&) {
    ErrExit("iEstMovInter::buildImgPyramid", "Allocation error");
  }
  pyr.ref0 = nullptr;
  long nvi = nvp;
  long nhi = nhp;
  // Without cropping, level 0 stays empty and prepareImgPyramid points at the caller's image
  // instead.
  if (crop) pyr.owned[0] = std::make_unique<iImageR>(nvp, nhp, iClear::No);
  for (long i = 1; i < levels; ++i) {
    // Example: 100x60 gives 50x30, 25x15 and 13x8.
    nvi = HalfUp(nvi);
    nhi = HalfUp(nhi);
    pyr.owned[static_cast<size_t>(i)] = std::make_unique<iImageR>(nvi, nhi, iClear::No);
  }
}

void iEstMovInter::reducePyramid(ImagePyramid& pyr) {
  // Each level is reduced from the one just finer, so levels must be filled from 1 upward.
  for (long i = 1; i < levels; ++i) pyr.owned[static_cast<size_t>(i)]->ReduceHaar(pyr.level(i - 1));
}

void iEstMovInter::prepareImgPyramid(ImagePyramid& pyr, uint8_t& state, const iImageR& I, long nvp, long nhp,
                                     bool crop) {
  if (state == 0) {
    buildImgPyramid(pyr, nvp, nhp, crop);
    state = 1;
  }
  // State 1 refills the contents. State 2 is reached only through nextPair, where the pyramid
  // already holds this image.
  if (state == 1) {
    if (crop) {
      // The storage may come from a quality without cropping: give level 0 the crop's size.
      if (!pyr.owned[0]) pyr.owned[0] = std::make_unique<iImageR>(nvp, nhp, iClear::No);
      pyr.owned[0]->Resize(nvp, nhp);
      pyr.owned[0]->CopyBlock(I, borders->up, borders->left, nvp, nhp, 0, 0);
      pyr.ref0 = nullptr;
    } else {
      pyr.owned[0].reset();  // left from a quality with cropping
      pyr.ref0 = &I;
    }
    reducePyramid(pyr);
  } else if (!crop) {
    // Same contents as the previous pair's second image, held by the caller's object.
    pyr.ref0 = &I;
  }
  // In state 2 with cropping, the owned cropped copy of level 0 is already correct and is kept.
  state = 2;
}

// Called after every estimation so that no pointer to a caller's image outlives the call.
void iEstMovInter::releaseImgLevel0() {
  imgPyr1.ref0 = nullptr;
  imgPyr2.ref0 = nullptr;
}

void iEstMovInter::freeStillPyramids() {
  stillPyrV.clear();
  stillPyrH.clear();
  stillPyrV.shrink_to_fit();
  stillPyrH.shrink_to_fit();
  stateStill = 0;
}

void iEstMovInter::buildStillAreaPyramids() {
  try {
    stillPyrV.clear();
    stillPyrH.clear();
    stillPyrV.resize(static_cast<size_t>(levels));
    stillPyrH.resize(static_cast<size_t>(levels));
  } catch (const std::bad_alloc&) {
    ErrExit("iEstMovInter::buildStillAreaPyramids", "Allocation error");
  }
  // Only active levels get storage, sized from imgPyr1, so the image pyramids must be prepared
  // first.
  for (long i = 0; i < levels; ++i) {
    if (!levelActive.GetElement(i)) continue;
    const iImageR& img = imgPyr1.level(i);
    stillPyrV[static_cast<size_t>(i)].Resize(img.Getnv(), img.Getnh());
    stillPyrH[static_cast<size_t>(i)].Resize(img.Getnv(), img.Getnh());
  }
  stateStill = 1;
}

void iEstMovInter::calcStillAreaPyramids() {
  for (long i = 0; i < levels; ++i) {
    if (!levelActive.GetElement(i)) continue;
    const LevelParams& p = levelParams[static_cast<size_t>(i)];
    // Each level's masks use that level's two thresholds from applyQualityMode.
    GetStillArea(stillPyrV[static_cast<size_t>(i)], stillPyrH[static_cast<size_t>(i)], imgPyr1.level(i),
                 imgPyr2.level(i), p.stillThreshold1, p.stillThreshold2);
  }
  stateStill = 2;
}

void iEstMovInter::buildMotionPyramids(long nvc, long nhc, bool crop) {
  // Storage is allocated once; later calls only resize.
  if (!motPyrBuilt) {
    try {
      motPyrV.clear();
      motPyrH.clear();
      motPyrV.owned.resize(static_cast<size_t>(levels));
      motPyrH.owned.resize(static_cast<size_t>(levels));
      motPyrV.target.resize(static_cast<size_t>(levels));
      motPyrH.target.resize(static_cast<size_t>(levels));
    } catch (const std::bad_alloc&) {
      ErrExit("iEstMovInter::buildMotionPyramids", "Allocation error");
    }
    motPyrBuilt = 1;
  }
  // Sizes follow the current crop, which a change of quality may have altered since the
  // storage was made; unchanged sizes keep their storage.
  long nvi = nvc;
  long nhi = nhc;
  for (long i = 0; i < levels; ++i) {
    if (i > 0) {
      nvi = HalfUp(nvi);
      nhi = HalfUp(nhi);
    }
    const size_t k = static_cast<size_t>(i);
    // Without cropping, level 0 motion is written straight into the caller's Dv and Dh.
    if (i == 0 && !crop) {
      motPyrV.owned[0].reset();
      motPyrH.owned[0].reset();
      continue;
    }
    for (MotionPyramid* m : {&motPyrV, &motPyrH}) {
      if (!m->owned[k]) m->owned[k] = std::make_unique<iImageR>(nvi, nhi, iClear::No);
      m->owned[k]->Resize(nvi, nhi);
    }
  }
  // Without cropping, target[0] stays null until setMotionImgs sets it.
  motPyrV.restoreTargets();
  motPyrH.restoreTargets();
}

// ---------------------------------------------------------------- estimation

iBorderSize iEstMovInter::detectBorderPair(const iImageR& I1, const iImageR& I2) const {
  const long nv = I1.Getnv();
  const long nh = I1.Getnh();
  // Example: a fraction of 0.25 and nv=480 allow at most 120 rows at the top and bottom.
  const long limV = static_cast<long>(std::trunc(static_cast<double>(maxBorderFraction) * static_cast<double>(nv)));
  const long limH = static_cast<long>(std::trunc(static_cast<double>(maxBorderFraction) * static_cast<double>(nh)));
  const iBorderSize limit(limV, limV, limH, limH);
  iBorderSize b1(0, 0, 0, 0);
  b1.detBorders(I1, maxBorderIntensity, maxDifferenceOne, maxDifferenceTwo, limit);
  iBorderSize b2(0, 0, 0, 0);
  // Bounded by b1, the second image's borders never exceed the first's on any side.
  b2.detBorders(I2, maxBorderIntensity, maxDifferenceOne, maxDifferenceTwo, b1);
  return b2;
}

bool iEstMovInter::updateBorders(const iImageR& I1, const iImageR& I2) {
  // The first detection is always accepted.
  if (!borders) {
    borders = std::make_unique<iBorderSize>(detectBorderPair(I1, I2));
    bordersKnown = 1;
    return true;
  }
  // Known borders are rechecked on I2 alone with maxDifferenceOne scaled by recheckFactor and
  // maxDifferenceTwo divided by twice it, bounded by the current borders, so a difference shows as
  // a smaller side.
  if (bordersKnown) {
    iBorderSize b(0, 0, 0, 0);
    b.detBorders(I2, maxBorderIntensity, maxDifferenceOne * recheckFactor, maxDifferenceTwo / (2.0f * recheckFactor),
                 *borders);
    return b == *borders;
  }
  // After invalidate, a full pair detection must match the stored borders.
  const iBorderSize b2 = detectBorderPair(I1, I2);
  if (!(b2 == *borders)) return false;
  bordersKnown = 1;
  return true;
}

const iBorderSize* iEstMovInter::trackBorders(const iImageR& I1, const iImageR& I2) {
  // The estimation of such a pair refuses it.
  if (I2.Getnv() != I1.Getnv() || I2.Getnh() != I1.Getnh()) return nullptr;
  // A new frame size frees everything, as in estMotionPre.
  if (paramsSet && (I1.Getnv() != m_paramNv || I1.Getnh() != m_paramNh)) freeAll();
  // The same steps as an estimation's, which they must stay in line with.
  for (;;) {
    if (!paramsSet) setParameter(I1);
    if (!detectBorders) return nullptr;
    if (updateBorders(I1, I2)) return borders.get();
    // freeAll resets borders, so the next pass takes the first-detection branch and returns.
    freeAll();
  }
}

void iEstMovInter::useBorders(const iBorderSize* given) {
  // This stays set, so later estimations use the given borders and never detect.
  m_givenBorders = true;
  m_haveGiven = given != nullptr;
  if (given != nullptr) m_given = *given;
  // Example: no borders given and none stored counts as the same, so nothing is freed.
  const bool same = given == nullptr ? !borders : borders && *given == *borders;
  // Pyramids and motion images of other borders have other sizes.
  if (!same) freeAll();
}

long iEstMovInter::estMotionPre(const iImageR& I1, const iImageR& I2, long ReduceFact) {
  const long nv = I1.Getnv();
  const long nh = I1.Getnh();
  if (I2.Getnv() != nv || I2.Getnh() != nh) ErrExit("iEstMovInter::estMotionPre", "Images must have same size");
  // Tables and pyramids made for another frame size would not fit these images.
  if (paramsSet && (nv != m_paramNv || nh != m_paramNh)) freeAll();

  long r = 0;
  long nvp = nv;
  long nhp = nh;
  // Runs twice at most: a change of borders frees everything and starts again.
  for (;;) {
    if (!paramsSet) setParameter(I1);
    // Example: ReduceFact 3 with first active level 2 gives r=2; with first active level 1 it
    // gives 1; negative values give 0.
    r = std::max(static_cast<long>(ReduceFact), 0L);
    if (r != 0) r = std::min({r, levelActive.FirstNonZero(), 2L});
    // Border detection always makes the output level 0, so the crop is pasted back at full size.
    if (detectBorders) r = 0;
    if (!detectBorders) break;
    if (m_givenBorders) {
      // Taken again after everything was freed.
      if (m_haveGiven && !borders) {
        borders = std::make_unique<iBorderSize>(m_given);
        bordersKnown = 1;
      }
      break;
    }
    if (updateBorders(I1, I2)) break;
    freeAll();
  }
  if (detectBorders && borders) {
    // Example: 480 rows with up 60 and low 60 leave 360 rows.
    nvp = nv - borders->up - borders->low;
    nhp = nh - borders->left - borders->right;
  }

  const bool crop = cropInForce();
  prepareImgPyramid(imgPyr1, stateImg1, I1, nvp, nhp, crop);
  prepareImgPyramid(imgPyr2, stateImg2, I2, nvp, nhp, crop);
  // Still areas are computed once per pair; state 2 lasts until nextPair or invalidate.
  if (useStillArea && stateStill != 2) {
    if (stateStill == 0) buildStillAreaPyramids();
    calcStillAreaPyramids();
  }
  return r;
}

void iEstMovInter::setMotionImgs(iImageR& Dv, iImageR& Dh, long nv, long nh, long r) {
  const bool crop = cropInForce();
  const long nvc = crop ? nv - borders->up - borders->low : nv;
  const long nhc = crop ? nh - borders->left - borders->right : nh;
  buildMotionPyramids(nvc, nhc, crop);
  // At level 0 the caller's images take the full frame size; with cropping the owned cropped
  // images are solved and getMotionImgs copies them back.
  if (r == 0) {
    Dv.Resize(nv, nh);
    Dh.Resize(nv, nh);
    if (!crop) {
      motPyrV.target[0] = &Dv;
      motPyrH.target[0] = &Dh;
    }
  } else {
    // The estimation writes level r straight into the caller's images; the owned ones wait.
    const size_t k = static_cast<size_t>(r);
    // Example: a 100x60 crop with r=1 sizes Dv and Dh to 50x30.
    Dv.Resize(motPyrV.owned[k]->Getnv(), motPyrV.owned[k]->Getnh());
    Dh.Resize(motPyrH.owned[k]->Getnv(), motPyrH.owned[k]->Getnh());
    motPyrV.target[k] = &Dv;
    motPyrH.target[k] = &Dh;
  }
}

long iEstMovInter::estMotionLevels(float relpos, long r) {
  unsigned char first = 1;
  long count = 0;
  const long L = levels;
  // Goes from the coarsest level down to r; levels below r are inactive, as r never exceeds the
  // first active level.
  for (long i = L - 1; i >= 0; --i) {
    const size_t k = static_cast<size_t>(i);
    // Levels below the output level hold no motion image and take no part.
    if (!motPyrV.target[k] || !motPyrH.target[k]) continue;
    iImageR& mv = *motPyrV.target[k];
    iImageR& mh = *motPyrH.target[k];
    if (levelActive.GetElement(i)) {
      long mb = -1;
      if (useBlurRange)
        mb = std::min({maxBlurRange.GetElement(i), mv.Getnv() / 2 - 1, mh.Getnh() / 2 - 1});
      const iImageR* priorV = &mv;
      const iImageR* priorH = &mh;
      unsigned char reduced = 0;
      // With still areas, the prior is this level's own image, filled by the expansion from the
      // coarser level; otherwise every level below the coarsest gets the coarser motion as prior,
      // with reduced set.
      if (useStillArea) {
        mv.SetEqual(RealDat(0), stillPyrV[k]);
        mh.SetEqual(RealDat(0), stillPyrH[k]);
      } else if (i < L - 1) {
        reduced = 1;
        priorV = motPyrV.target[k + 1];
        priorH = motPyrH.target[k + 1];
      }
      // Solver work is made per level on first use and kept until freeAll.
      if (m_solverWork.size() < static_cast<size_t>(L)) m_solverWork.resize(static_cast<size_t>(L));
      if (!m_solverWork[k]) m_solverWork[k] = std::make_unique<HornSchunckWork>();
      const LevelParams& p = levelParams[k];
      count += EstMovHS_inter(mv, mh, first, *priorV, *priorH, reduced, imgPyr1.level(i), imgPyr2.level(i), relpos,
                              p.alpha, p.maxIter, p.minIter, p.stop, static_cast<int32_t>(mb),
                              m_solverWork[k].get());
      if (mb < 1) {
        mv.FiltFast(smoothMask);
        mh.FiltFast(smoothMask);
      }
    }
    // While first is still set, the next finer level starts from zero instead of an expansion.
    if (i > r) {
      iImageR& nextV = *motPyrV.target[k - 1];
      iImageR& nextH = *motPyrH.target[k - 1];
      if (first) {
        nextV = RealDat(0);
        nextH = RealDat(0);
      } else {
        nextV.ExpandMotionHaarTo(mv, nextV.Getnv(), nextV.Getnh());
        nextH.ExpandMotionHaarTo(mh, nextH.Getnv(), nextH.Getnh());
      }
    }
  }
  return count;
}

void iEstMovInter::getMotionImgs(iImageR& Dv, iImageR& Dh, long r) {
  if (r == 0 && cropInForce()) {
    const long nv = Dv.Getnv();
    const long nh = Dv.Getnh();
    const long up = borders->up;
    const long low = borders->low;
    const long left = borders->left;
    const long right = borders->right;
    const long inner = nv - up - low;
    for (iImageR* D : {&Dv, &Dh}) {
      // The cropped motion sits at (up, left) and the four bands are zeroed. Example: nv=480 with
      // up and low of 60 leaves 360 inner rows, which the side bands cover, since the top and
      // bottom bands span the full width.
      const iImageR& cropped = *(D == &Dv ? motPyrV : motPyrH).owned[0];
      D->PutBlock(static_cast<const iRealField&>(cropped), up, left);
      if (up) D->SetSubField(0, 0, up, nh, RealDat(0));
      if (low) D->SetSubField(nv - low, 0, low, nh, RealDat(0));
      if (left) D->SetSubField(up, 0, inner, left, RealDat(0));
      if (right) D->SetSubField(up, nh - right, inner, right, RealDat(0));
    }
  }
  // Afterwards no target points at Dv or Dh.
  motPyrV.restoreTargets();
  motPyrH.restoreTargets();
}

// After an exception, the caller's pointers are dropped and everything is freed, so the next call
// starts from nothing.
void iEstMovInter::abortEstimation() {
  releaseImgLevel0();
  if (motPyrBuilt) {
    motPyrV.restoreTargets();
    motPyrH.restoreTargets();
  }
  freeAll();
}

int16_t iEstMovInter::estMotion(iImageR& Dv, iImageR& Dh, iGlobalTrafo& T, const iImageR& I1, const iImageR& I2,
                                float relpos, int8_t ReduceFact) {
  if (directMode == 0) ErrExit("iEstMovInter::estMotion", "Instance is not in direct mode");
  // Not a number also fails this test.
  if (!(relpos >= 0.0f && relpos <= 1.0f))
    ErrExit("iEstMovInter::estMotion", "Relative position (%g) must be in [0;1]", static_cast<double>(relpos));
  try {
    const long r = estMotionPre(I1, I2, ReduceFact);
    setMotionImgs(Dv, Dh, I1.Getnv(), I1.Getnh(), r);
    const long n = estMotionLevels(relpos, r);

    const ImagePyramid* pa = &imgPyr1;
    const ImagePyramid* pb = &imgPyr2;
    const iImageR& motV = *motPyrV.target[static_cast<size_t>(r)];
    // At relpos 0 or 1 the valid mask comes from the image the motion is anchored at, and the swap
    // makes pa that image; between them every pixel is valid.
    if (std::fabs(static_cast<double>(relpos)) < estmov::kGridTol) {
      imgPyr1.level(r).GetStructureMask(m_validMask);
    } else if (std::fabs(static_cast<double>(relpos) - 1.0) < estmov::kGridTol) {
      imgPyr2.level(r).GetStructureMask(m_validMask);
      std::swap(pa, pb);
    } else {
      m_validMask.Resize(motV.Getnv(), motV.Getnh());
      m_validMask = static_cast<unsigned char>(1);
    }
    if (useStillArea) {
      // The thresholds use integer division: r=0 gives 10 and 40, r=1 gives 5 and 20, r=2 gives 3
      // and 13.
      GetStillArea(m_stillA, m_stillB, pa->level(r), pb->level(r), static_cast<float>(10 / (r + 1)),
                   static_cast<float>(40 / (r + 1)));
      m_stillA.Dilate8(estmov::kStillDilation);
      m_stillB.Dilate8(estmov::kStillDilation);
      ExcludeStillPixels(m_validMask, m_stillA, m_stillB);
    }
    EstPanZoomRotwPolygon(T, motV, *motPyrH.target[static_cast<size_t>(r)], m_validMask, estmov::kAreaRatio);
    getMotionImgs(Dv, Dh, r);
    releaseImgLevel0();
    // The transform is fitted at level r and scaled up once per halving; r=2 scales it twice.
    for (long i = 0; i < r; ++i) T.ScaleUpByTwo();
    return static_cast<int16_t>(n);
  } catch (...) {
    abortEstimation();
    throw;
  }
}

// ---------------------------------------------------------------- pair protocol

void iEstMovInter::nextPair() {
  // Missing storage in either pyramid frees everything; a second image not yet filled only makes
  // both stale.
  if (stateImg1 == 0 || stateImg2 == 0) {
    freeAll();
  } else if (stateImg2 != 2) {
    invalidate();
  } else {
    // The filled pyramid of the previous second image becomes the first one, and the other is
    // refilled on the next estimation.
    std::swap(imgPyr1, imgPyr2);
    stateImg1 = 2;
    stateImg2 = 1;
    if (stateStill != 0) stateStill = 1;
  }
}

void iEstMovInter::invalidate() {
  // Storage is kept and contents are marked stale; clearing bordersKnown forces a full pair
  // detection next time.
  if (stateImg1 != 0) stateImg1 = 1;
  if (stateImg2 != 0) stateImg2 = 1;
  if (stateStill != 0) stateStill = 1;
  bordersKnown = 0;
}

void iEstMovInter::freeAll() {
  // Returns the object to its initial state except for the quality, algorithm and given borders;
  // the next estimation calls setParameter again.
  levelParams.clear();
  levelParams.shrink_to_fit();
  imgPyr1 = ImagePyramid();
  imgPyr2 = ImagePyramid();
  motPyrV.clear();
  motPyrH.clear();
  freeStillPyramids();
  borders.reset();
  m_solverWork.clear();
  m_solverWork.shrink_to_fit();
  m_validMask = iImageUC();
  m_stillA = iImageUC();
  m_stillB = iImageUC();
  stateImg1 = 0;
  stateImg2 = 0;
  stateStill = 0;
  motPyrBuilt = 0;
  paramsSet = 0;
  bordersKnown = 0;
  m_paramNv = 0;
  m_paramNh = 0;
}
