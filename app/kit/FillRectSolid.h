#pragma once
// A solid rectangle through a brush of its own, as the kit's painters fill.

#include "CDC.h"

/// Fills (left, top) to (right, bottom) with PATCOPY of a solid brush of the colour; the DC's
/// brush is left as it was.
void FillRectSolid(CDC* dc, int left, int top, int right, int bottom, COLORREF colour);
