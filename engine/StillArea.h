#pragma once
// Still-area masks: pixels that did not change between two grey images and whose
// structure proves that their motion is zero along one direction.

class iImageR;
class iImageUC;

/// MV (vertical motion pinned) and MH (horizontal motion pinned) become masks of Ir's
/// size: 1 where the pixel differs by less than a between Ir and In and both images have
/// a strong vertical (MV) or horizontal (MH) difference there (above b per pixel of
/// distance), confirmed by a weighted 3 x 3 vote of its neighbours. All 0 when a < 0.1.
void GetStillArea(iImageUC& MV, iImageUC& MH, const iImageR& Ir, const iImageR& In, float a, float b);
