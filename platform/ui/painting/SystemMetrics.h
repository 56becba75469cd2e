#pragma once
// The system's colours and metrics: one table each, of the classic desktop's values at 96 dpi.

#include "GdiTypes.h"

/// The colour of a COLOR_* index; 0 for an unknown index.
COLORREF GetSysColor(int index);
/// The size of an SM_* index in pixels; 0 for an unknown index. The screen's size is the real
/// one on a display, else 1920 x 1080.
int GetSystemMetrics(int index);
/// MulDiv: number * numerator / denominator rounded half away from zero, -1 when the
/// denominator is 0 or the result does not fit 32 bits.
int MulDiv(int number, int numerator, int denominator);
