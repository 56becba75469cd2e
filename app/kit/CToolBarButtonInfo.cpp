/*
 * Paints one bar button from its own fields: a separator as a thin etched line, otherwise the
 * image for the given state centred in m_rect, then its resource string beside or below the image
 * as m_textPlacement says. The state is passed in rather than read from m_state, so the owning bar
 * can draw its hot button as hover.
 */
#include "CToolBarButtonInfo.h"

#include "CDC.h"
#include "CWinApp.h"
#include "ModuleResources.h"
#include "SystemMetrics.h"

namespace {
constexpr COLORREF kHoverText = 0xF5F5F5;
}  // namespace

void CToolBarButtonInfo::Reset() {
  m_rect.SetRectEmpty();
  m_textId = 0;
  m_state = kNormal;
  m_command = -1;
  m_textPlacement = kTextBelow;
}

void CToolBarButtonInfo::Draw(CDC* dc, int state) {
  if (state == kSeparator) {
    // A separator is a 2-pixel-wide 3D line at the horizontal centre, inset 4 pixels at the top
    // and 2 at the bottom.
    const int centre = (m_rect.left + m_rect.right) / 2;
    CRect line(centre - 1, m_rect.top + 4, centre + 1, m_rect.bottom - 2);
    dc->Draw3dRect(&line, GetSysColor(COLOR_BTNSHADOW), 0xFFFFFF);
    return;
  }
  CQXImage* image = state == kHover ? &m_hover : state == kDisabled ? &m_disabled
                    : (state == 3 || state == kChecked) ? &m_checked : &m_normal;
  int imageWidth = 0;
  if (!image->IsEmpty()) {
    imageWidth = static_cast<int>(image->GetWidth());
    const int x = m_textPlacement == kTextBeside ? m_rect.left : m_rect.left + (m_rect.Width() - imageWidth) / 2;
    const int y = m_rect.top + (m_rect.Height() - static_cast<int>(image->GetHeight())) / 2;
    image->Draw(dc, x, y);
  } else if (state == kDisabled) {
    // A disabled button with no disabled image still reserves the normal image's width, so text
    // beside it stays in the same place.
    imageWidth = static_cast<int>(m_normal.GetWidth());
  }
  if (m_textPlacement == kNoText || m_textId == 0) return;
  char text[256] = {};
  if (LoadString(AfxGetResourceHandle(), m_textId, text, sizeof text) <= 0) return;
  CRect box = m_rect;
  UINT format = DT_VCENTER | DT_SINGLELINE;
  if (m_textPlacement == kTextBeside) {
    box.left += imageWidth;
  } else {
    // Text below the image takes the bottom 18 pixels of the rectangle, centred.
    box.top = box.bottom - 18;
    format |= DT_CENTER;
  }
  const COLORREF old = dc->GetTextColor();
  // Disabled text is embossed: a light copy one pixel down and right, then shadow-coloured text
  // over it in the unshifted box.
  if (state == kDisabled) {
    CRect shifted = box;
    shifted.OffsetRect(1, 1);
    dc->SetTextColor(kHoverText);
    dc->DrawText(text, -1, &shifted, format);
    dc->SetTextColor(GetSysColor(COLOR_BTNSHADOW));
  } else {
    dc->SetTextColor(state == kHover ? kHoverText : 0x000000);
  }
  dc->DrawText(text, -1, &box, format);
  dc->SetTextColor(old);
}
