#pragma once
// The frame the stabilizer writes: blocks of frames copied into images that are kept from
// frame to frame, so that cropping and the side-by-side view allocate nothing once the
// sizes have settled.

#include <memory>

class iImage;

/// img holds an image of like's exact class (a new empty one when it held none or another
/// class); its contents are left as they are when the class matches.
void EnsureImageLike(std::unique_ptr<iImage>& img, const iImage& like);

/// Copies rows x cols pixels of src from (fromV, fromH) to (toV, toH) of dst, both of one
/// class; the block must lie inside both images. The frame classes copy directly, any other
/// class through CopyImageBlockGeneric.
void CopyImageBlock(const iImage& src, long fromV, long fromH, long rows, long cols, iImage& dst, long toV,
                    long toH);
/// The same through the image interface alone: a clone of src cut to the block and pasted
/// into dst. Allocates; serves the classes without a direct copy.
void CopyImageBlockGeneric(const iImage& src, long fromV, long fromH, long rows, long cols, iImage& dst,
                           long toV, long toH);
