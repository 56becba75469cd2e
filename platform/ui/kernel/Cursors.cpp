/*
 * Maps the standard IDC_ numbers to toolkit cursor shapes, and uses the number itself as the
 * cursor handle, so a handle turns back into a shape with a cast and a table lookup. LoadCursor
 * makes these handles. SetCursor records the handle in g_cursor, where GetCursor reads it, and
 * applies its shape to the capture window's widget, or else to the widget under the mouse.
 */
#include "Cursors.h"

#include <QApplication>
#include <QWidget>

#include "CWnd.h"
#include "WindowWidget.h"

namespace {

struct Shape {
  UINT id;
  Qt::CursorShape shape;
};
constexpr Shape kShapes[] = {
    {32512, Qt::ArrowCursor},     {32513, Qt::IBeamCursor},     {32514, Qt::WaitCursor},
    {32515, Qt::CrossCursor},     {32516, Qt::UpArrowCursor},   {32642, Qt::SizeFDiagCursor},
    {32643, Qt::SizeBDiagCursor}, {32644, Qt::SizeHorCursor},   {32645, Qt::SizeVerCursor},
    {32646, Qt::SizeAllCursor},   {32648, Qt::ForbiddenCursor}, {32649, Qt::PointingHandCursor},
    {32650, Qt::BusyCursor},      {32651, Qt::WhatsThisCursor}};

HCURSOR g_cursor = nullptr;

}  // namespace

// A standard cursor's handle is its IDC_ number.
HCURSOR LoadCursor(HINSTANCE module, LPCSTR name) {
  const auto id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
  // A module's own cursor is refused, and so is any number missing from the table; only standard
  // shapes load.
  if (module) return nullptr;
  for (const Shape& s : kShapes)
    if (s.id == id) return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(id));
  return nullptr;
}

UINT CursorShapeId(HCURSOR cursor) {
  const auto id = static_cast<UINT>(reinterpret_cast<uintptr_t>(cursor));
  for (const Shape& s : kShapes)
    if (s.id == id) return id;
  return 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
  const HCURSOR previous = g_cursor;
  g_cursor = cursor;
  // A handle that is not in the table, such as a null one LoadCursor answered, keeps this blank
  // shape.
  Qt::CursorShape shape = Qt::BlankCursor;  // a null cursor hides it, as on Windows
  for (const Shape& s : kShapes)
    if (reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(s.id)) == cursor) shape = s.shape;
  // The widget under the mouse shows it; with a capture, the capture's.
  CWnd* window = CWnd::GetCapture();
  QWidget* widget = window ? window->Widget() : QApplication::widgetAt(QCursor::pos());
  // With no widget under the mouse, nothing is drawn, but g_cursor has still changed.
  if (widget) widget->setCursor(shape);
  return previous;
}

HCURSOR GetCursor() {
  return g_cursor;
}
