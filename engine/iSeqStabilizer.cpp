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

// ==== Section: smoothing and limiting ====

// ==== Section: visibility window ====

// ==== Section: per-frame motion ====

// ==== Section: frame output ====

}  // namespace Korvane
