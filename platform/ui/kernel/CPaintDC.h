#pragma once
// The DC of a WM_PAINT handler: clipped to the part that waits to be painted, with the
// background erased first (WM_ERASEBKGND) when that was asked for; the part counts as painted.

#include "CDC.h"

class CWnd;

/// What BeginPaint tells: the part to paint and whether its background still needs erasing.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};

class CPaintDC : public CDC {
public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC() override = default;

  PAINTSTRUCT m_ps{};

protected:
  CWnd* m_pWnd;
};
