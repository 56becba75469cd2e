#pragma once
// Frame corrections from measured motion: the four-parameter similarity and its matrix,
// averaging of the coming motions, and the limit that keeps a window covered.

#include "VisibilityWindow.h"
#include "iTypes.h"

class iGlobalTrafo;
class iImageR;
class iRealField;
class iVectorR;
class iVectorUC;

/// Number of global motion parameters: pan along v, pan along h, zoom, rotation.
constexpr long N_GLOBAL_PARAMETERS = 4;

/// The similarity matrix of (pan v, pan h, zoom, rotation): rows (s cos, -s sin, pan v),
/// (s sin, s cos, pan h), (0, 0, 1) with s = 1 + zoom.
iRealField Vector2Trafo(const iVectorR& p);
/// The four parameters of a 3x3 similarity, read from a00, a10, a02 and a12.
iVectorR Trafo2Vector(const iRealField& T);
/// Closed-form inverse of a 3x3 similarity; a degenerate or non-finite one fails.
iRealField InvertSimilarityTrafo(const iRealField& T);
/// Replaces the motion T by the fraction c (0..1) of it; with panCorrection 1 the pan is
/// re-expressed in the scaled rotation and zoom.
void ScaleGlobalMotion(iRealField& T, RealDat c, long panCorrection);
/// Re-expresses the pan of a parameter vector in its own rotated and zoomed frame.
void CorrectPan(iVectorR& p);
/// params = the four motion parameters of row r of a pair table (resized to 4 if needed).
void PairRow(const iImageR& pairMotion, long r, iVectorR& params);

/// Borders of the area that every corrected frame covers, centre-relative; down and right
/// hold the negated border.
struct CorrectionExtents {
  RealDat up = 0;     ///< >= 0
  RealDat down = 0;   ///< <= 0
  RealDat right = 0;  ///< <= 0
  RealDat left = 0;   ///< >= 0
};

/// What the smoothing of one frame's correction reads.
struct SmoothingInput {
  const iImageR& pairMotion;         ///< row r: motion from frame r + 1 to r + 2
  const iVectorUC& pairContinuous;   ///< entry r: 0 at a scene cut
  long pairCount;                    ///< rows of pairMotion in use
  const iVectorUC& filterLengths;    ///< averaging length of each parameter
  bool zeroRotation;                 ///< the smoothed rotation is 0
  bool integerPan;                   ///< the correction's pans are whole pixels
};

/// The correction of frame k + 1, whose motion from the corrected previous frame is p: the
/// frame is made to move by the average of the coming motions instead. Raises extents by the
/// correction's pans.
iRealField SmoothCorrection(const SmoothingInput& in, long k, const iVectorR& p, CorrectionExtents& extents);

/// Reduces the correction C until the window stays covered by the corrected frame of
/// frameRows x frameCols: pans are clamped to the borders, other motions are scaled by 0.9
/// up to 50 times. Does nothing unless the window has a size.
void LimitCorrectionToWindow(iGlobalTrafo& C, const VisibilityWindow& window, const iVectorUC& filterLengths,
                             long frameRows, long frameCols);
