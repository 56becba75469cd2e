/*
 * Fills with a temporary brush and selects the DC's old brush back before deleting it, so the new
 * brush is never deleted while selected.
 */
#include "FillRectSolid.h"

void FillRectSolid(CDC* dc, int left, int top, int right, int bottom, COLORREF colour) {
  if (dc == nullptr) return;
  CBrush brush;
  brush.CreateSolidBrush(colour);
  CBrush* previous = dc->SelectObject(&brush);
  dc->PatBlt(left, top, right - left, bottom - top, PATCOPY);
  dc->SelectObject(previous);
  brush.DeleteObject();
}
