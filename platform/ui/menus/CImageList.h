#pragma once
// A list of equally sized images cut from bitmaps, drawn with their mask (the pixels of the
// mask colour stay transparent), as the owner-drawn menus take their items' images.

#include <memory>
#include <vector>

#include "CObject.h"
#include "GdiTypes.h"
#include "Surface.h"

class CBitmap;
class CDC;

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;

class CImageList : public CObject {
public:
  CImageList() = default;
  ~CImageList() override = default;

  /// Images of width x height; ILC_MASK keeps masks. FALSE for a bad size or a second Create.
  BOOL Create(int width, int height, UINT flags, int initial, int grow);
  BOOL DeleteImageList();
  /// Cuts the bitmap into images left to right; pixels of maskColour are transparent. The
  /// first new image's index, -1 on failure.
  int Add(CBitmap* bitmap, COLORREF maskColour);
  int GetImageCount() const { return static_cast<int>(m_images.size()); }
  /// The colour masked pixels get with ILD_NORMAL; CLR_NONE leaves them transparent.
  COLORREF SetBkColor(COLORREF colour);
  COLORREF GetBkColor() const { return m_background; }
  /// Draws image index with its top-left corner at point.
  BOOL Draw(CDC* dc, int index, POINT point, UINT style);
  /// The image's pixels and mask (true: transparent); false for a bad index.
  bool GetImage(int index, vtui::Surface* pixels, std::vector<bool>* mask) const;

private:
  struct Image {
    vtui::Surface pixels;
    std::vector<bool> transparent;
  };
  bool m_created = false;
  bool m_masked = false;
  int m_width = 0;
  int m_height = 0;
  COLORREF m_background = CLR_NONE;
  std::vector<Image> m_images;
};
