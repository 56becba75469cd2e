/*
 * Loads up to four state bitmaps from the program's resources and copies the one that matches the
 * owner-draw state into the button's rectangle.
 */
#include "CBitmapButton.h"

#include "BitmapResource.h"
#include "CDC.h"
#include "ModuleResources.h"

namespace {

void Load(CBitmap& bitmap, UINT id) {
  // Any earlier bitmap is released first, so an id of 0 or a failed load leaves the slot empty.
  bitmap.DeleteObject();
  if (HBITMAP loaded = id ? LoadBitmap(nullptr, MAKEINTRESOURCE(id)) : nullptr) bitmap.Attach(loaded);
}

}  // namespace

BOOL CBitmapButton::LoadBitmaps(UINT up, UINT down, UINT focus, UINT disabled) {
  Load(m_bitmap, up);
  Load(m_bitmapSel, down);
  Load(m_bitmapFocus, focus);
  Load(m_bitmapDisabled, disabled);
  return m_bitmap.GetSafeHandle() != nullptr;
}

void CBitmapButton::SizeToContent() {
  BITMAP info{};
  if (!m_bitmap.GetBitmap(&info)) return;
  SetWindowPos(nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT item) {
  if (!item) return;
  // The state picks the bitmap; a missing one falls back to the up bitmap.
  CBitmap* bitmap = &m_bitmap;
  // Selected wins over focused, and focused over disabled: a button that is both focused and
  // disabled shows the focus bitmap.
  if ((item->itemState & ODS_SELECTED) && m_bitmapSel.GetSafeHandle())
    bitmap = &m_bitmapSel;
  else if ((item->itemState & ODS_FOCUS) && m_bitmapFocus.GetSafeHandle())
    bitmap = &m_bitmapFocus;
  else if ((item->itemState & ODS_DISABLED) && m_bitmapDisabled.GetSafeHandle())
    bitmap = &m_bitmapDisabled;
  if (!bitmap->GetSafeHandle()) return;
  CDC* dc = CDC::FromHandle(item->hDC);
  CDC memory;
  if (!memory.CreateCompatibleDC(dc)) return;
  // The memory DC's previous bitmap is put back after the copy, so the button's bitmap isn't left
  // selected in it.
  CBitmap* old = memory.SelectObject(bitmap);
  const CRect r(item->rcItem);
  dc->BitBlt(r.left, r.top, r.Width(), r.Height(), &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}
