/*
 * Shows an owner-drawn menu item as a Qt widget that speaks the owner-draw protocol: on
 * construction it asks the owner for a size with WM_MEASUREITEM, and each paint sends WM_DRAWITEM
 * with a fresh pixel surface behind a CDC before copying the result to the screen. Every call
 * reads the item from the model by menu and position, so a change shows at the next paint. Hover
 * sends WM_MENUSELECT and repaints as selected, and a left release triggers the item's action.
 */
#include "OwnerDrawnItem.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "CDC.h"
#include "CMenu.h"
#include "CWnd.h"
#include "MenuModel.h"
#include "SystemMetrics.h"

namespace vtui {

// MF_GRAYED gives both ODS_GRAYED and ODS_DISABLED, MF_DISABLED alone gives only ODS_DISABLED; a
// missing item gives 0.
UINT OwnerDrawState(HMENU menu, UINT position, bool selected) {
  const MenuData* data = MenuDataOf(menu);
  if (!data || position >= data->items.size()) return 0;
  const UINT flags = data->items[position].flags;
  return (selected ? ODS_SELECTED : 0) | ((flags & MF_GRAYED) ? ODS_GRAYED : 0) |
         ((flags & (MF_GRAYED | MF_DISABLED)) ? ODS_DISABLED : 0) | ((flags & MF_CHECKED) ? ODS_CHECKED : 0);
}

namespace {

// COLORREF holds 0x00BBGGRR and the surface 0x00RRGGBB, the layout QImage::Format_RGB32 reads:
// RGB(255, 0, 0), stored as 0x0000FF, becomes 0xFF0000.
uint32_t SurfacePixel(COLORREF c) {
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

}  // namespace

void DrawSubmenuArrow(Surface& item, uint32_t colour) {
  // The room never exceeds the item: an item 10 pixels wide gets a 10-pixel room starting at its
  // left edge.
  const int room = std::min(kSubmenuArrowRoom, item.width);
  if (room <= 0 || item.height <= 0) return;
  auto mask = std::make_shared<Surface>();
  mask->width = room;
  mask->height = item.height;
  // The arrow is drawn onto a white mask; only the pixels it turned black are copied into the
  // item, in the given colour, so the owner's drawing shows around it.
  mask->pixels.assign(static_cast<size_t>(room) * static_cast<size_t>(item.height), 0xFFFFFF);
  CDC maskDc;
  maskDc.AttachSurface(mask);
  RECT box{0, 0, room, item.height};
  maskDc.DrawFrameControl(&box, DFC_MENU, DFCS_MENUARROW);
  const int left = item.width - room;
  for (int y = 0; y < item.height; ++y)
    for (int x = 0; x < room; ++x)
      if ((mask->Row(y)[x] & 0xFFFFFF) == 0) item.Row(y)[left + x] = colour;
}

OwnerDrawnItem::OwnerDrawnItem(HWND owner, HMENU menu, UINT position, QAction* action)
    : m_owner(owner), m_menu(menu), m_position(position), m_action(action) {
  setMouseTracking(true);
  // Each paint fills every pixel, so the toolkit need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  const QSize size = Measure();
  // The fixed size makes the toolkit's layout use the owner's measure; an owner that does not
  // answer leaves it 0 by 0.
  setFixedSize(size);
}

QSize OwnerDrawnItem::Measure() const {
  const MenuData* data = MenuDataOf(m_menu);
  if (!data || m_position >= data->items.size()) return QSize(0, 0);
  const MenuItem& item = data->items[m_position];
  MEASUREITEMSTRUCT measure{ODT_MENU, 0, item.id, 0, 0, item.data};
  ::SendMessage(m_owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
  return QSize(static_cast<int>(measure.itemWidth), static_cast<int>(measure.itemHeight));
}

void OwnerDrawnItem::SetMenuWidth(int width) {
  // setFixedSize made the measured width the minimum, so an item is never narrowed below it.
  setFixedWidth(std::max(width, minimumWidth()));
}

void OwnerDrawnItem::SetSelected(bool selected) {
  // Repeated enter or leave events send WM_MENUSELECT once per change.
  if (m_selected == selected) return;
  m_selected = selected;
  const MenuData* data = MenuDataOf(m_menu);
  if (selected && data && m_position < data->items.size()) {
    const MenuItem& item = data->items[m_position];
    // An item with a submenu reports its position in place of an id, as the toolkit menus' own
    // items do.
    const UINT id = item.popup ? m_position : item.id;
    ::SendMessage(m_owner, WM_MENUSELECT,
                  MAKEWPARAM(static_cast<int>(id), static_cast<int>(item.flags | MF_MOUSESELECT) & 0xFFFF),
                  reinterpret_cast<LPARAM>(m_menu));
  }
  update();
}

void OwnerDrawnItem::paintEvent(QPaintEvent*) {
  const MenuData* data = MenuDataOf(m_menu);
  if (!data || m_position >= data->items.size() || width() <= 0 || height() <= 0) return;
  const MenuItem& item = data->items[m_position];
  auto surface = std::make_shared<Surface>();
  surface->width = width();
  surface->height = height();
  // The owner draws over the menu's own background, as on Windows: what it leaves is that colour.
  surface->pixels.assign(static_cast<size_t>(width()) * static_cast<size_t>(height()),
                         SurfacePixel(GetSysColor(COLOR_MENU)));
  CDC dc;
  dc.AttachSurface(surface);
  const UINT state = OwnerDrawState(m_menu, m_position, m_selected);
  DRAWITEMSTRUCT draw{ODT_MENU,
                      0,
                      item.id,
                      ODA_DRAWENTIRE,
                      state,
                      reinterpret_cast<HWND>(m_menu),
                      &dc,
                      RECT{0, 0, width(), height()},
                      item.data};
  ::SendMessage(m_owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
  // The system, not the owner, draws the arrow of an item that opens a submenu.
  if (item.popup) {
    const COLORREF colour = (state & ODS_DISABLED)   ? GetSysColor(COLOR_GRAYTEXT)
                            : (state & ODS_SELECTED) ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                     : GetSysColor(COLOR_MENUTEXT);
    DrawSubmenuArrow(*surface, SurfacePixel(colour));
  }
  QPainter painter(this);
  // The image uses the surface's pixels without copying them; the surface outlives it within this
  // call.
  const QImage image(reinterpret_cast<const uchar*>(surface->pixels.data()), surface->width, surface->height,
                     surface->width * 4, QImage::Format_RGB32);
  painter.drawImage(0, 0, image);
}

void OwnerDrawnItem::enterEvent(QEnterEvent*) {
  SetSelected(true);
}
void OwnerDrawnItem::leaveEvent(QEvent*) {
  SetSelected(false);
}

void OwnerDrawnItem::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_action->isEnabled()) return;
  // Triggering reaches the handler connected in AddItem, which chooses the item's command.
  m_action->trigger();
  // The choice closes the whole menu, as a click on an ordinary item does.
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

}  // namespace vtui
