#pragma once
// Horn & Schunck optical flow on one pyramid level, solved by successive over-relaxation
// as an increment on top of a prior motion, with a validity mask and a boundary list for
// the cells that the prior moves out of the image.

#include <cstdint>
#include <vector>

#include "iImageR.h"
#include "Neigh.h"

class HornSchunckWork;

/// Motion (Dv rows, Dh columns, in pixels of this level) between I1 and I2 on the grid of
/// relpos, on top of the prior (priorV, priorH: the coarser level's motion when reduced is
/// set, else images of this level, usually Dv and Dh themselves). first set means no
/// motion exists yet; it is cleared once a field is produced. MaxBlurRange < 1 means no
/// local smoothing. work (optional) is storage reused between calls; without it the
/// calling thread's own cache is used. Returns the number of iterations.
int16_t EstMovHS_inter(iImageR& Dv, iImageR& Dh, unsigned char& first, const iImageR& priorV, const iImageR& priorH,
                       unsigned char reduced, const iImageR& I1, const iImageR& I2, float relpos, float alpha,
                       int32_t maxIter, int32_t minIter, float stop, int32_t MaxBlurRange,
                       HornSchunckWork* work = nullptr);

/// Boundary list of the masked iteration: fields dV, dH and mask S of (nvLast+1) x (nhLast+1)
/// with a one-sample margin (the mask's margin clear), valid box rows [vFirst, vEnd) and
/// columns [hFirst, hEnd). Fills list (previous entries dropped) and zeroes every target.
void createBorderArr(std::vector<Neigh>& list, RealDat* const* dV, RealDat* const* dH, const unsigned char* const* S,
                     long nvLast, long nhLast, long vFirst, long vEnd, long hFirst, long hEnd);

/// Frees the working storage that EstMovHS_inter keeps for the calling thread.
void FreeHornSchunckCache();
