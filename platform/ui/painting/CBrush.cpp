/*
 * Brushes are GdiObjectData records of kind Brush that hold a 24-bit colour; CBrush attaches one
 * it creates and fails when it already holds a handle. System colour brushes are made once,
 * flagged stock, and answered from a table.
 */
#include "CBrush.h"

#include <array>

#include "GdiObjectData.h"
#include "SystemMetrics.h"

BOOL CBrush::CreateSolidBrush(COLORREF colour) {
  if (m_hObject != nullptr) return FALSE;
  return Attach(::CreateSolidBrush(colour));
}

BOOL CBrush::CreateSysColorBrush(int index) { return CreateSolidBrush(GetSysColor(index)); }

HBRUSH CreateSolidBrush(COLORREF colour) {
  auto* data = new vtui::GdiObjectData;
  data->kind = vtui::GdiKind::Brush;
  // The top byte of the COLORREF is dropped.
  data->colour = colour & 0xFFFFFF;
  return data;
}

HBRUSH GetSysColorBrush(int index) {
  // One permanent brush per system colour, as the system keeps them.
  static std::array<HBRUSH, COLOR_INFOBK + 1>* brushes = [] {
    auto* table = new std::array<HBRUSH, COLOR_INFOBK + 1>{};
    for (int i = 0; i <= COLOR_INFOBK; ++i) {
      HBRUSH brush = CreateSolidBrush(GetSysColor(i));
      brush->stock = true;
      (*table)[static_cast<size_t>(i)] = brush;
    }
    return table;
  }();
  // An index outside the table gets null.
  if (index < 0 || index > COLOR_INFOBK) return nullptr;
  return (*brushes)[static_cast<size_t>(index)];
}
