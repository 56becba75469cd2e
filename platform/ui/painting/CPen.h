#pragma once
// A pen: solid, dotted or null, of a width in pixels.

#include "CGdiObject.h"

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
  ~CPen() override = default;

  /// PS_SOLID, PS_DOT or PS_NULL; a width below 1 draws one pixel wide.
  BOOL CreatePen(int style, int width, COLORREF colour);
  static CPen* FromHandle(HPEN pen) { return static_cast<CPen*>(CGdiObject::FromHandle(pen)); }
};
