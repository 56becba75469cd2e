#pragma once
// Masks of the YUV 4:2:0 images: a luminance mask (one byte per pixel) seen at the chroma
// grid, where each chroma sample stands for a 2 x 2 block of luminance pixels.

class iImageUC;
class iUcharField;

namespace yuvmasks {

/// out becomes S reduced 2:1 both ways (ceil): a chroma sample is set (1) when any pixel of
/// its block is set. out keeps its storage when it already has the reduced size.
void ReduceOr(const iUcharField& S, iImageUC& out);
/// The same where a chroma sample is set only when every pixel of its block is set.
void ReduceAnd(const iUcharField& S, iImageUC& out);

}  // namespace yuvmasks
