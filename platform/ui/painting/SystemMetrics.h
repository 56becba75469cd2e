#pragma once
// The system's colours and metrics: one table each, of the classic desktop's values at 96 dpi;
// the fonts of the window parts are the desktop's.

#include "GdiTypes.h"

/// The colour of a COLOR_* index; 0 for an unknown index.
COLORREF GetSysColor(int index);
/// The size of an SM_* index in pixels; 0 for an unknown index. The screen's size is the real
/// one on a display, else 1920 x 1080.
int GetSystemMetrics(int index);
/// MulDiv: number * numerator / denominator rounded half away from zero, -1 when the
/// denominator is 0 or the result does not fit 32 bits.
int MulDiv(int number, int numerator, int denominator);

/// The sizes and fonts of the parts of windows, as SPI_GETNONCLIENTMETRICS gives them.
struct NONCLIENTMETRICS {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONT lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONT lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONT lfMenuFont;
  LOGFONT lfStatusFont;
  LOGFONT lfMessageFont;
  int iPaddedBorderWidth;
};
constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;

/// SPI_GETNONCLIENTMETRICS (data: a NONCLIENTMETRICS whose cbSize is set) fills in the metrics
/// and the desktop's fonts for captions, menus, status bars and message boxes (at 96 dpi);
/// without a toolkit they are the dialog face of 8 points. FALSE for any other action or a
/// wrong size.
BOOL SystemParametersInfo(UINT action, UINT param, void* data, UINT winIni);
