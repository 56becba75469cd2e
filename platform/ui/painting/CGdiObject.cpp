/*
 * Keeps each handle's data tied to at most one owning wrapper and, failing that, one lent wrapper.
 * Attach and Detach maintain the data's back-pointer, and FromHandle follows it. The free
 * DeleteObject clears both wrappers' handles before freeing the data, so neither wrapper frees it
 * again. Stock objects are built once, on first use, in a table that is never freed, each with a
 * permanent wrapper.
 */
#include "CGdiObject.h"

#include <array>

#include "CBitmap.h"
#include "CBrush.h"
#include "CFont.h"
#include "CPalette.h"
#include "CPen.h"
#include "GdiObjectData.h"
#include "SystemMetrics.h"

namespace {

// Stock objects and their permanent wrappers live for the whole program, so a handle taken
// from GetStockObject stays valid in every DC that still holds it.
struct StockTable {
  // Sized so every index up to DEFAULT_GUI_FONT fits; an index the constructor never fills stays
  // null, so GetStockObject returns null for it.
  std::array<vtui::GdiObjectData*, DEFAULT_GUI_FONT + 1> objects{};

  StockTable() {
    auto brush = [&](int index, COLORREF colour, bool hollow) {
      auto* data = new vtui::GdiObjectData;
      data->kind = vtui::GdiKind::Brush;
      data->colour = colour;
      data->hollow = hollow;
      Adopt(index, data, new CBrush);
    };
    auto pen = [&](int index, COLORREF colour, int style) {
      auto* data = new vtui::GdiObjectData;
      data->kind = vtui::GdiKind::Pen;
      data->colour = colour;
      data->penStyle = style;
      Adopt(index, data, new CPen);
    };
    brush(WHITE_BRUSH, RGB(255, 255, 255), false);
    brush(LTGRAY_BRUSH, RGB(192, 192, 192), false);
    brush(GRAY_BRUSH, RGB(128, 128, 128), false);
    brush(DKGRAY_BRUSH, RGB(64, 64, 64), false);
    brush(BLACK_BRUSH, RGB(0, 0, 0), false);
    brush(NULL_BRUSH, 0, true);
    pen(WHITE_PEN, RGB(255, 255, 255), PS_SOLID);
    pen(BLACK_PEN, 0, PS_SOLID);
    pen(NULL_PEN, 0, PS_NULL);
    for (int index : {ANSI_VAR_FONT, SYSTEM_FONT, DEFAULT_GUI_FONT}) {
      auto* data = new vtui::GdiObjectData;
      data->kind = vtui::GdiKind::Font;
      data->font.lfHeight = -11;
      data->font.lfWeight = index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
      data->font.lfCharSet = DEFAULT_CHARSET;
      data->font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      const char face[] = "MS Shell Dlg";
      static_assert(sizeof(face) <= LF_FACESIZE, "stock face fits");
      for (size_t i = 0; i < sizeof(face); ++i) data->font.lfFaceName[i] = face[i];
      Adopt(index, data, new CFont);
    }
  }

  // The stock flag makes DeleteObject keep the data and stops Attach from taking over the wrapper
  // pointer.
  void Adopt(int index, vtui::GdiObjectData* data, CGdiObject* wrapper) {
    data->stock = true;
    data->wrapper = wrapper;
    wrapper->m_hObject = data;
    objects[static_cast<size_t>(index)] = data;
  }
};

StockTable& Stock() {
  static StockTable* table = new StockTable;  // never destroyed: DCs may outlive static objects
  return *table;
}

}  // namespace

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (object == nullptr || m_hObject != nullptr) return FALSE;
  m_hObject = object;
  // A stock handle keeps its permanent wrapper as owner, so FromHandle on it never returns an
  // object that may be destroyed first.
  if (!object->stock) object->wrapper = this;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ object = m_hObject;
  m_hObject = nullptr;
  // Only the recorded owner clears the back-pointer; detaching a stock handle from another object
  // leaves the permanent wrapper in place.
  if (object != nullptr && object->wrapper == this) object->wrapper = nullptr;
  return object;
}

BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return FALSE;
  // Detach first clears this object's handle and back-pointer; for a stock handle the free
  // function then returns TRUE without freeing anything.
  HGDIOBJ object = Detach();
  return ::DeleteObject(object);
}

BOOL CGdiObject::CreateStockObject(int index) { return Attach(GetStockObject(index)); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object) {
  if (object == nullptr) return nullptr;
  if (object->wrapper != nullptr) return object->wrapper;
  // A handle made by CreateSolidBrush, GetSysColorBrush... gets a wrapper that lives as long
  // as the handle, so callers may keep the pointer while they use the handle.
  if (object->temporary == nullptr) {
    // Each of the five kinds gets a wrapper of its own class, so the static_cast in
    // CFont::FromHandle and the others matches.
    switch (object->kind) {
      case vtui::GdiKind::Bitmap: object->temporary = new CBitmap; break;
      case vtui::GdiKind::Brush: object->temporary = new CBrush; break;
      case vtui::GdiKind::Pen: object->temporary = new CPen; break;
      case vtui::GdiKind::Font: object->temporary = new CFont; break;
      case vtui::GdiKind::Palette: object->temporary = new CPalette; break;
    }
  }
  object->temporary->m_hObject = object;  // again, in case a caller detached it
  return object->temporary;
}

HGDIOBJ GetStockObject(int index) {
  // Negative or larger indexes give null rather than reading outside the table.
  if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
  return Stock().objects[static_cast<size_t>(index)];
}

BOOL DeleteObject(HGDIOBJ object) {
  if (object == nullptr) return FALSE;
  if (object->stock) return TRUE;
  // The owner keeps its pointer, but its handle becomes null, so its destructor's DeleteObject
  // returns FALSE instead of freeing again.
  if (object->wrapper != nullptr) object->wrapper->m_hObject = nullptr;
  if (object->temporary != nullptr) {
    object->temporary->m_hObject = nullptr;  // lent only: its destructor must not delete again
    delete object->temporary;
  }
  delete object;
  return TRUE;
}
