#pragma once
// A point with the framework's helpers; passes where a POINT is taken.

#include "UiTypes.h"

class CPoint : public POINT {
public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x0, int y0) : POINT{x0, y0} {}
  CPoint(POINT p) : POINT(p) {}
  /// A point packed as the mouse messages' lParam: x in the low word, y in the high, signed.
  explicit CPoint(LPARAM packed)
      : POINT{static_cast<short>(packed & 0xFFFF), static_cast<short>((packed >> 16) & 0xFFFF)} {}
  void Offset(int dx, int dy) { x += dx, y += dy; }
  bool operator==(POINT p) const { return x == p.x && y == p.y; }
  bool operator!=(POINT p) const { return !(*this == p); }
  CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
  CPoint operator-(POINT p) const { return CPoint(x - p.x, y - p.y); }
  CPoint& operator+=(POINT p) { return Offset(p.x, p.y), *this; }
  CPoint& operator-=(POINT p) { return Offset(-p.x, -p.y), *this; }
  operator POINT*() { return this; }
};
