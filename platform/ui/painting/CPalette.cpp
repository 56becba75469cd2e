/*
 * Creates and reads a logical palette. CreatePalette copies the caller's entries into a new record
 * and hands it to Attach; the readers go through m_hObject and answer 0 while no record is held.
 */
#include "CPalette.h"

#include "GdiObjectData.h"

BOOL CPalette::CreatePalette(const LOGPALETTE* logPalette) {
  if (m_hObject != nullptr || logPalette == nullptr || logPalette->palVersion != 0x300) return FALSE;
  auto* data = new vtui::GdiObjectData;
  data->kind = vtui::GdiKind::Palette;
  data->palette.assign(logPalette->palPalEntry, logPalette->palPalEntry + logPalette->palNumEntries);
  return Attach(data);
}

int CPalette::GetEntryCount() const {
  return m_hObject == nullptr ? 0 : static_cast<int>(m_hObject->palette.size());
}

UINT CPalette::GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const {
  if (m_hObject == nullptr || entries == nullptr) return 0;
  UINT copied = 0;
  // Copying stops at the palette's end or after count entries, so a start past the end copies
  // none.
  for (UINT i = start; i < m_hObject->palette.size() && copied < count; ++i) entries[copied++] = m_hObject->palette[i];
  return copied;
}
