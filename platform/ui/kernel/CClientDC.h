#pragma once
// A DC over a window's client area: it draws straight into the window's backing pixels.

#include "CDC.h"

class CWnd;

class CClientDC : public CDC {
public:
  explicit CClientDC(CWnd* window);
  ~CClientDC() override = default;

protected:
  CWnd* m_pWnd;
};
