#pragma once
// A DC over a whole window. The window system draws the frame and the menu bar, so the
// window's own pixels are its client area: this DC draws there, in window coordinates.

#include "CDC.h"

class CWnd;

class CWindowDC : public CDC {
public:
  explicit CWindowDC(CWnd* window);
  ~CWindowDC() override = default;

protected:
  CWnd* m_pWnd;
};
