// Filling the invalid pixels of a YUV 4:2:0 image from their valid neighbours: the
// luminance with its mask, each chroma plane with the mask seen at the chroma grid.

#include "ErrExit.h"
#include "YuvMasks.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iUcharField.h"
#include "iYUV420.h"

void Dilate8(iYUV420& yuv, iUcharField& S, short n) {
  if (yuv.Getnv() != S.Getnv() || yuv.Getnh() != S.Getnh()) ErrExit("Dilate8", "Size of Yuv and S differ");
  if (yuv.Getnv() == 0 || yuv.Getnh() == 0) return;
  // A chroma sample counts as valid only when its whole block is; each plane fills its own
  // copy of that mask, with passes enough to cover the luminance's reach at half size.
  iImageUC chromaU;
  yuvmasks::ReduceAnd(S, chromaU);
  iImageUC chromaV(chromaU);
  const short chromaPasses = static_cast<short>(n / 2 + 2);
  Dilate8(yuv.GetY(), S, n);
  Dilate8(yuv.GetU(), chromaU, chromaPasses);
  Dilate8(yuv.GetV(), chromaV, chromaPasses);
  // What is still invalid becomes 0.
  yuv.ClearInvalidArea(S);
}
