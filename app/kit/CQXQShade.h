#pragma once
// A two-colour gradient painter that keeps the gradient's bitmap for the next paint of the
// same size.

#include "CDC.h"

class CQXQShade {
 public:
  CQXQShade(COLORREF start, COLORREF end);
  virtual ~CQXQShade() = default;

  /// Stores a different colour and drops the cached bitmap.
  void SetStartColor(COLORREF colour);
  void SetEndColor(COLORREF colour);
  COLORREF GetStartColor() const { return m_StartColour; }
  COLORREF GetEndColor() const { return m_EndColour; }
  /// false: top to bottom; true: left to right. The cache stays.
  void SetHorizontal(bool horizontal) { m_Horizontal = horizontal; }
  /// The screen's bits per pixel times planes that the constructor read; below 16 the
  /// gradient is a solid fill. A display of few colours sets it.
  void SetColourDepth(int depth) { m_ColourDepth = depth; }
  /// Paints the rectangle; an empty one draws nothing.
  void Paint(CDC* dc, int left, int top, int right, int bottom);
  /// Width of the cached bitmap, 0 when there is none.
  int GetCachedWidth() const { return m_CachedWidth; }
  int GetCachedHeight() const { return m_CachedHeight; }

 private:
  void DropCache();
  void Build(CDC* dc, int width, int height);

  int m_ColourDepth;
  bool m_Horizontal = false;
  int m_CachedWidth = 0;
  int m_CachedHeight = 0;
  CBitmap m_Cached;
  COLORREF m_StartColour;
  COLORREF m_EndColour;
};
