#pragma once
// Off-screen drawing over a rectangle of a target DC, copied to the target when it goes.

#include "CDC.h"

class CQXMemDC : public CDC {
 public:
  /// A memory DC compatible with the target holding a bitmap of the rectangle's size.
  CQXMemDC(CDC* target, const RECT& rect);
  /// Copies the rectangle back to the target with SRCCOPY and releases the bitmap.
  ~CQXMemDC() override;

 private:
  CBitmap m_Bitmap;
  CBitmap* m_OldBitmap = nullptr;
  CDC* m_Target;
  RECT m_Rect;
};
