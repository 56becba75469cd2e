#pragma once
// A static control ("Static"): a text, a bitmap or a frame, coloured by its parent's answer
// to WM_CTLCOLORSTATIC.

#include "CWnd.h"
#include "ControlMessages.h"

class CStatic : public CWnd {
public:
  CStatic() = default;
  ~CStatic() override = default;

  /// A child static with the text, SS_* style and id (statics without one use 0xFFFF).
  BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
  /// Shows the bitmap (SS_BITMAP); answers the previous one. The caller keeps it alive.
  HBITMAP SetBitmap(HBITMAP bitmap);
  HBITMAP GetBitmap() const;
};
