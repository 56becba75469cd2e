#pragma once
// A font described by a LOGFONT; glyphs are drawn by the toolkit when text is drawn.

#include "CGdiObject.h"

class CFont : public CGdiObject {
 public:
  CFont() = default;
  ~CFont() override = default;

  /// Keeps the description; the face name is cut at 31 characters. FALSE when a font is held.
  BOOL CreateFontIndirect(const LOGFONT* logFont);
  /// A font of a height in tenths of a point at 96 dpi, regular weight.
  BOOL CreatePointFont(int pointSizeTenths, const char* faceName);
  /// Copies the description; 0 when there is no font.
  int GetLogFont(LOGFONT* logFont) const;
  static CFont* FromHandle(HFONT font) { return static_cast<CFont*>(CGdiObject::FromHandle(font)); }
};

/// A font handle no wrapper owns.
HFONT CreateFontIndirect(const LOGFONT* logFont);
