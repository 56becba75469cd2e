#pragma once
// A bitmap: 32-bit colour pixels, or monochrome ones.

#include <memory>

#include "CGdiObject.h"
#include "Surface.h"

class CDC;

class CBitmap : public CGdiObject {
 public:
  CBitmap() = default;
  ~CBitmap() override = default;

  /// A bitmap of the DC's kind (colour for a window or colour bitmap, else monochrome),
  /// black; FALSE for a negative size or one already created.
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  /// A bitmap of 1 bit (monochrome) or of 16, 24 or 32 bits (held as colour), with optional
  /// rows of pixels in the format of that depth, each row padded to 16 bits as GDI does.
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
  /// Wraps given pixels (a window layer's or a resource's image) as a bitmap.
  BOOL CreateFromSurface(std::shared_ptr<vtui::Surface> surface);
  /// Width, height, planes and bits per pixel; 0 when there is no bitmap.
  int GetBitmap(BITMAP* record) const;
  /// The pixels, or null when there is no bitmap.
  std::shared_ptr<vtui::Surface> GetSurface() const;
  static CBitmap* FromHandle(HBITMAP bitmap) { return static_cast<CBitmap*>(CGdiObject::FromHandle(bitmap)); }
};
