#pragma once
// Forward motion compensation of one segment and the merging of two reconstructions: the
// region mover carries the segment S of an image along per-pixel motion fields DV, DH into a
// new picture, each source cell mapped as a quadrangle onto the target grid and filled
// bilinearly, a depth field Z deciding overlaps; the merger blends two reconstructions by
// their shapes and a blend field. The YUV 4:2:0 forms are declared with iYUV420.

#include "iTypes.h"

class iImageR;
class iImageUC;
class iUcharField;

/// Moves the segment S of I along DV, DH (I's size; target = source + displacement) into an
/// nv x nh picture: I becomes the moved picture, S its shape (where the coverage reaches
/// threshold), the result the coverage (0 .. 1). Nothing changes when a check refuses the call.
iImageR MoveRegion(iImageR& I, iImageUC& S, iImageR DV, iImageR DH, iImageR Z, long nv, long nh,
                   RealDat threshold);

/// R and S become the merge of R1 (shape S1) and R2 (shape S2): where both are set
/// R2 B + (1 - B) R1, where one is set that one, elsewhere 0. All of one size.
void CombRecs(iImageR& R, iImageUC& S, const iImageR& R1, const iUcharField& S1, const iImageR& R2,
              const iUcharField& S2, const iImageR& B);
