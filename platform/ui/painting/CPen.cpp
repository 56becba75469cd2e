/*
 * Makes a pen record of one of three styles, raising the width to at least 1 and keeping only the
 * colour's low 24 bits.
 */
#include "CPen.h"

#include "GdiObjectData.h"

BOOL CPen::CreatePen(int style, int width, COLORREF colour) {
  if (m_hObject != nullptr || (style != PS_SOLID && style != PS_DOT && style != PS_NULL)) return FALSE;
  auto* data = new vtui::GdiObjectData;
  data->kind = vtui::GdiKind::Pen;
  data->penStyle = style;
  data->penWidth = width < 1 ? 1 : width;
  data->colour = colour & 0xFFFFFF;
  return Attach(data);
}
