#pragma once
// Glyphs for the device context: measured and drawn by the toolkit onto a surface's pixels.
// Without a running toolkit application, sizes are estimated from the font height and
// nothing is drawn, so code without a window can still lay text out.

#include <string>

#include "GdiTypes.h"
#include "Surface.h"

namespace vtui {

class GdiText {
 public:
  /// The toolkit's family for a face name: the dialog faces map to DejaVu Sans.
  static std::string FamilyFor(const char* faceName);
  /// Width and height of one line of text.
  static SIZE Extent(const LOGFONT& font, const std::string& text);
  static void Metrics(const LOGFONT& font, TEXTMETRIC* metrics);
  /// Draws one line with its cell's top-left corner at (x, y), device coordinates, clipped.
  static void Draw(Surface& surface, const RECT& clip, const LOGFONT& font, int x, int y, const std::string& text,
                   COLORREF colour);
};

}  // namespace vtui
