#pragma once
// A bitmap drawn with one colour left out (white by default).

#include "CDC.h"

class CQXTransBmp : public CBitmap {
 public:
  CQXTransBmp() = default;
  ~CQXTransBmp() override = default;

  int GetWidth() const;
  int GetHeight() const;
  void SetTransparentColor(COLORREF colour);
  COLORREF GetTransparentColor() const { return m_TransparentColour; }
  /// Draws the bitmap at (x, y); its pixels of the transparent colour leave the target as it was.
  void DrawTransparent(CDC* dc, int x, int y);

 private:
  void BuildMask(CDC* dc);

  COLORREF m_TransparentColour = RGB(255, 255, 255);
  CBitmap m_Mask;
};
