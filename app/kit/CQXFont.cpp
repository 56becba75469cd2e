/*
 * Builds a GDI font from a face name, a height and style bits, and saves or restores those values
 * through an archive. The constructor, each setter and loading all end in RecreateFont, which
 * deletes the old font object before creating the new one. A setter given the value already held
 * returns early and leaves the font untouched.
 */
#include "CQXFont.h"

#include <cstring>

#include "CDC.h"
#include "SystemMetrics.h"

namespace {

constexpr size_t kMaxFace = LF_FACESIZE - 1;
// Heights a loaded archive may give, in pixels either way (the text layer negates and scales
// them); beyond this no screen shows the text.
constexpr LONG kMaxLoadedHeight = 32768;

// Falls back to 96 when no display DC can be made; each font reads this once, at construction.
int ScreenPixelsPerInch() {
  CDC screen;
  return screen.CreateDC("DISPLAY", nullptr, nullptr, nullptr) ? screen.GetDeviceCaps(LOGPIXELSY) : 96;
}

}  // namespace

// At 96 pixels per inch the default height is -MulDiv(8, 96, 72) = -11; a negative lfHeight asks
// for character height rather than cell height.
CQXFont::CQXFont() : m_PixelsPerInch(ScreenPixelsPerInch()), m_Height(-MulDiv(8, m_PixelsPerInch, 72)), m_FaceName("MS Shell Dlg") {
  RecreateFont();
}

void CQXFont::SetHeight(LONG height) {
  if (height == m_Height) return;
  m_Height = height;
  RecreateFont();
}

void CQXFont::SetFaceName(const std::string& faceName) {
  // Compared after cutting, so two long names that share their first 31 characters count as equal
  // and cause no rebuild.
  const std::string cut = faceName.substr(0, std::min(faceName.size(), kMaxFace));
  if (cut == m_FaceName) return;
  m_FaceName = cut;
  RecreateFont();
}

void CQXFont::SetPointSize(int points) { SetHeight(-MulDiv(points, m_PixelsPerInch, 72)); }

void CQXFont::SetStyle(BYTE style) {
  if (style == m_Style) return;
  m_Style = style;
  RecreateFont();
}

void CQXFont::RecreateFont() {
  DeleteObject();
  LOGFONT logFont{};
  logFont.lfHeight = m_Height;
  logFont.lfWeight = m_Style != 0 ? FW_BOLD : FW_NORMAL;
  logFont.lfItalic = (m_Style & styleItalic) != 0;
  logFont.lfUnderline = (m_Style & styleUnderline) != 0;
  logFont.lfStrikeOut = (m_Style & styleStrikeOut) != 0;
  logFont.lfCharSet = DEFAULT_CHARSET;
  logFont.lfOutPrecision = OUT_DEFAULT_PRECIS;
  logFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  logFont.lfQuality = DEFAULT_QUALITY;
  logFont.lfPitchAndFamily = VARIABLE_PITCH;
  // The LOGFONT is zero-initialised and at most 31 bytes are copied, so its last byte stays zero
  // and the name stays terminated.
  std::memcpy(logFont.lfFaceName, m_FaceName.data(), std::min(m_FaceName.size(), kMaxFace));
  CreateFontIndirect(&logFont);
}

void CQXFont::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    LOGFONT logFont{};
    // When a GDI font exists, the stored values come from it, so the archive holds what was
    // actually created; otherwise the fields go out as held.
    if (GetLogFont(&logFont) != 0) {
      m_FaceName.assign(logFont.lfFaceName, strnlen(logFont.lfFaceName, kMaxFace));
      m_Height = logFont.lfHeight;
      m_PitchAndFamily = logFont.lfPitchAndFamily;
    }
    archive << m_FaceName << m_Height << m_PitchAndFamily << m_Style;
    return;
  }
  std::string faceName;
  LONG height;
  BYTE pitchAndFamily, style;
  archive >> faceName >> height >> pitchAndFamily >> style;
  if (height < -kMaxLoadedHeight || height > kMaxLoadedHeight)
    throw CFileException(CFileException::genericException, "archived font height out of range");
  m_FaceName = faceName.substr(0, std::min(faceName.size(), kMaxFace));
  m_Height = height;
  m_PitchAndFamily = pitchAndFamily;
  m_Style = style;
  RecreateFont();
}
