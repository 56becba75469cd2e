#include "CFont.h"

#include <cstring>

#include "GdiObjectData.h"

BOOL CFont::CreateFontIndirect(const LOGFONT* logFont) {
  if (m_hObject != nullptr || logFont == nullptr) return FALSE;
  return Attach(::CreateFontIndirect(logFont));
}

BOOL CFont::CreatePointFont(int pointSizeTenths, const char* faceName) {
  LOGFONT logFont{};
  // Tenths of a point at 96 dpi, rounded: 80 (8 points) gives 11 pixels.
  logFont.lfHeight = -((pointSizeTenths * 96 + 360) / 720);
  logFont.lfWeight = FW_NORMAL;
  logFont.lfCharSet = DEFAULT_CHARSET;
  if (faceName != nullptr) std::strncpy(logFont.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirect(&logFont);
}

int CFont::GetLogFont(LOGFONT* logFont) const {
  if (m_hObject == nullptr || logFont == nullptr) return 0;
  *logFont = m_hObject->font;
  return static_cast<int>(sizeof(LOGFONT));
}

HFONT CreateFontIndirect(const LOGFONT* logFont) {
  if (logFont == nullptr) return nullptr;
  auto* data = new vtui::GdiObjectData;
  data->kind = vtui::GdiKind::Font;
  data->font = *logFont;
  // The face name is a C string of at most 31 characters, whatever the caller left in it.
  const size_t length = strnlen(logFont->lfFaceName, LF_FACESIZE - 1);
  std::memset(data->font.lfFaceName, 0, LF_FACESIZE);
  std::memcpy(data->font.lfFaceName, logFont->lfFaceName, length);
  return data;
}
