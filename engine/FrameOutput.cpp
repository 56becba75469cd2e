#include "FrameOutput.h"

#include <typeinfo>

#include "ErrExit.h"
#include "iImage.h"
#include "iImageR.h"
#include "iRGB.h"
#include "iXRGB.h"

namespace {

// Every caller of the block copy hands it a block that fits; a block that does not is a
// fault of the caller, reported instead of cut silently.
void CheckBlock(const iImage& src, long fromV, long fromH, long rows, long cols, const iImage& dst, long toV,
                long toH) {
  const bool inside = rows > 0 && cols > 0 && fromV >= 0 && fromH >= 0 && toV >= 0 && toH >= 0 &&
                      rows <= src.Getnv() - fromV && cols <= src.Getnh() - fromH &&
                      rows <= dst.Getnv() - toV && cols <= dst.Getnh() - toH;
  if (!inside) {
    ErrExit("CopyImageBlock", "block %ldx%ld from (%ld,%ld) of %ldx%ld to (%ld,%ld) of %ldx%ld does not fit",
            rows, cols, fromV, fromH, src.Getnv(), src.Getnh(), toV, toH, dst.Getnv(), dst.Getnh());
  }
}

void CopyPlane(const iRealField& src, long fromV, long fromH, long rows, long cols, iRealField& dst, long toV,
               long toH) {
  dst.CopyBlock(src, fromV, fromH, rows, cols, toV, toH);
}

}  // namespace

void EnsureImageLike(std::unique_ptr<iImage>& img, const iImage& like) {
  if (!img || typeid(*img) != typeid(like)) img.reset(like.NewInstance());
}

void CopyImageBlock(const iImage& src, long fromV, long fromH, long rows, long cols, iImage& dst, long toV,
                    long toH) {
  CheckBlock(src, fromV, fromH, rows, cols, dst, toV, toH);
  if (typeid(src) != typeid(dst)) ErrExit("CopyImageBlock", "source and target must be images of one class");
  // Exact classes only: a derived class may carry more than its base's pixels.
  if (typeid(src) == typeid(iXRGB)) {
    static_cast<iXRGB&>(dst).CopyBlock(static_cast<const iXRGB&>(src), fromV, fromH, rows, cols, toV, toH);
  } else if (typeid(src) == typeid(iRGB)) {
    const auto& s = static_cast<const iRGB&>(src);
    auto& d = static_cast<iRGB&>(dst);
    CopyPlane(s.GetR(), fromV, fromH, rows, cols, d.GetR(), toV, toH);
    CopyPlane(s.GetG(), fromV, fromH, rows, cols, d.GetG(), toV, toH);
    CopyPlane(s.GetB(), fromV, fromH, rows, cols, d.GetB(), toV, toH);
  } else if (typeid(src) == typeid(iImageR)) {
    CopyPlane(static_cast<const iImageR&>(src), fromV, fromH, rows, cols, static_cast<iImageR&>(dst), toV,
              toH);
  } else {
    CopyImageBlockGeneric(src, fromV, fromH, rows, cols, dst, toV, toH);
  }
}

void CopyImageBlockGeneric(const iImage& src, long fromV, long fromH, long rows, long cols, iImage& dst,
                           long toV, long toH) {
  CheckBlock(src, fromV, fromH, rows, cols, dst, toV, toH);
  const std::unique_ptr<iImage> block(src.Clone());
  block->ModifyBorders(-fromV, -(src.Getnv() - fromV - rows), -fromH, -(src.Getnh() - fromH - cols));
  dst.PutBlock(block.get(), toV, toH);
}
