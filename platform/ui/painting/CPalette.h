#pragma once
// A logical palette: kept, but without effect on 32-bit surfaces.

#include "CGdiObject.h"

class CPalette : public CGdiObject {
 public:
  CPalette() = default;
  ~CPalette() override = default;

  /// Keeps the entries; FALSE for a null palette, a version other than 0x300 or one already held.
  BOOL CreatePalette(const LOGPALETTE* logPalette);
  /// The number of entries, 0 when there is none.
  int GetEntryCount() const;
  /// Copies up to count entries from start; the number copied.
  UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const;
  static CPalette* FromHandle(HPALETTE palette) { return static_cast<CPalette*>(CGdiObject::FromHandle(palette)); }
};
