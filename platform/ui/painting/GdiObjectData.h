#pragma once
// What a drawing object handle points to: one record for every kind of object.

#include <memory>
#include <vector>

#include "GdiTypes.h"
#include "Surface.h"

class CGdiObject;

namespace vtui {

enum class GdiKind { Bitmap, Brush, Pen, Font, Palette };

struct GdiObjectData {
  GdiKind kind = GdiKind::Brush;
  /// Stock objects live for the whole program and are never deleted.
  bool stock = false;
  /// The wrapper that owns the handle, or the permanent one of a stock object.
  CGdiObject* wrapper = nullptr;
  /// A wrapper lent by FromHandle while no wrapper owns the handle; it never deletes the
  /// handle and goes with it.
  CGdiObject* temporary = nullptr;
  /// A bitmap's pixels.
  std::shared_ptr<Surface> surface;
  /// A brush's or pen's colour; a hollow brush or a null pen draws nothing.
  COLORREF colour = 0;
  bool hollow = false;
  int penStyle = PS_SOLID;
  int penWidth = 1;
  LOGFONT font{};
  std::vector<PALETTEENTRY> palette;
};

}  // namespace vtui
