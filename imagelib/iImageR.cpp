// iImageR: construction, storage and the slots that are not kernels.
// Later sections hold the filters and pyramids, fields and expansion, global warps and
// histograms; each section keeps the checks and the thin per-slot code, and the heavy
// loops live in the stage files beside it.

#include "iImageR.h"

#include "ErrExit.h"

// ==== Section: construction, storage, non-kernel slots ====

// ==== Section: filters and pyramids ====

// ==== Section: fields and expansion ====

// ==== Section: global warps ====

// ==== Section: HSV histogram ====

// ==== Section: slots built in later work ====
