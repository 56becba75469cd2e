#pragma once
// An owner-drawn menu item in a toolkit menu: its size comes from WM_MEASUREITEM and its
// pixels from WM_DRAWITEM, drawn by the owner through the layer's DC.

#include <QWidget>

#include "Surface.h"
#include "WindowMessages.h"

class QAction;

namespace vtui {

class OwnerDrawnItem : public QWidget {
public:
  OwnerDrawnItem(HWND owner, HMENU menu, UINT position, QAction* action);

  /// Asks the owner for the item's size (WM_MEASUREITEM); width and height in pixels.
  QSize Measure() const;
  /// The width the menu gives its items: the widest item's.
  void SetMenuWidth(int width);
  void SetSelected(bool selected);

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  HWND m_owner;
  HMENU m_menu;
  UINT m_position;
  QAction* m_action;
  bool m_selected = false;
};

/// The room at an item's right end where the arrow of a submenu stands, in pixels.
constexpr int kSubmenuArrowRoom = 14;
/// Draws that arrow into an owner-drawn item's pixels, in colour (a surface pixel).
void DrawSubmenuArrow(Surface& item, uint32_t colour);

/// The item's state for DRAWITEMSTRUCT (ODS_*), from the model.
UINT OwnerDrawState(HMENU menu, UINT position, bool selected);

}  // namespace vtui
