#pragma once
// An owner-drawn button showing one of up to four bitmaps by its state (up, down, focused,
// disabled).

#include "CBitmap.h"
#include "CButton.h"

class CBitmapButton : public CButton {
public:
  CBitmapButton() = default;
  ~CBitmapButton() override = default;

  /// Loads the bitmaps of the program's resources by id (0: none); FALSE when the first one
  /// is missing.
  BOOL LoadBitmaps(UINT up, UINT down = 0, UINT focus = 0, UINT disabled = 0);
  /// Sizes the button to its up bitmap.
  void SizeToContent();
  void DrawItem(LPDRAWITEMSTRUCT item) override;

  CBitmap m_bitmap;
  CBitmap m_bitmapSel;
  CBitmap m_bitmapFocus;
  CBitmap m_bitmapDisabled;
};
