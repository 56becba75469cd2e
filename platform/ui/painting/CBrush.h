#pragma once
// A solid brush.

#include "CGdiObject.h"

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  /// A solid brush of the colour.
  explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
  ~CBrush() override = default;

  /// FALSE when a brush is already held.
  BOOL CreateSolidBrush(COLORREF colour);
  /// A brush of a system colour (COLOR_* index).
  BOOL CreateSysColorBrush(int index);
  static CBrush* FromHandle(HBRUSH brush) { return static_cast<CBrush*>(CGdiObject::FromHandle(brush)); }
};

/// A brush handle no wrapper owns; deleted with ::DeleteObject.
HBRUSH CreateSolidBrush(COLORREF colour);
/// The permanent brush of a system colour.
HBRUSH GetSysColorBrush(int index);
