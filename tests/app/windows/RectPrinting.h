#pragma once
// Rectangles in test failures as their four edges.

#include <ostream>

#include "CRect.h"

inline void PrintTo(const CRect& rect, std::ostream* out) {
  *out << "(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ")";
}
