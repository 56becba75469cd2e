#pragma once
// The kit's font: rebuilt from a face name, a height and style bits whenever one changes.

#include <string>

#include "CArchive.h"
#include "CFont.h"

class CQXFont : public CFont {
 public:
  /// Style bits.
  enum : BYTE { styleBold = 1, styleItalic = 2, styleUnderline = 4, styleStrikeOut = 8 };

  /// "MS Shell Dlg", 8 points at the screen's pixels per inch, no style bits.
  CQXFont();
  ~CQXFont() override = default;

  /// Recreates the font when the height (LOGFONT lfHeight) changed.
  void SetHeight(LONG height);
  LONG GetHeight() const { return m_Height; }
  /// Recreates the font when the name differs; names are cut at 31 characters.
  void SetFaceName(const std::string& faceName);
  const std::string& GetFaceName() const { return m_FaceName; }
  /// Height = -MulDiv(points, pixels per inch, 72), through SetHeight.
  void SetPointSize(int points);
  /// Recreates the font when the style bits changed.
  void SetStyle(BYTE style);
  BYTE GetStyle() const { return m_Style; }
  /// Weight 700 when any style bit is set (so italic alone is bold too), else 400.
  void RecreateFont();
  /// Face name, height (32-bit), pitch-and-family byte, style byte. Loading reads all four
  /// before it changes anything, so a short archive, or a height beyond 32768 pixels either
  /// way, throws CFileException and leaves the font as it was.
  void Serialize(CArchive& archive) override;

 private:
  int m_PixelsPerInch;
  LONG m_Height;
  BYTE m_PitchAndFamily = 0;
  BYTE m_Style = 0;
  std::string m_FaceName;
};
