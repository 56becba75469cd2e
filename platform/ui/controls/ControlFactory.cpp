/*
 * Creates dialog-template controls as child windows of a dialog and recognises the standard
 * control class names. CreateControlWindow makes a wrapper object for the item's class, creates
 * the window with the item's styles and rectangle, then gives a picture static its bitmap.
 */
#include "ControlFactory.h"

#include <QApplication>
#include <algorithm>
#include <cctype>

#include "BitmapResource.h"
#include "ClassProcedure.h"
#include "ControlMessages.h"
#include "StaticProcedure.h"

namespace vtui {

// Compares by length first, then character by character with tolower, so "combobox" and "COMBOBOX"
// both match "ComboBox".
bool IsStandardControlClass(const std::string& name) {
  static const char* const kClasses[] = {"Button",           "Edit",           "Static",
                                         "ComboBox",         "ListBox",        "msctls_updown32",
                                         "msctls_trackbar32", "msctls_progress32", "SysTabControl32",
                                         "tooltips_class32"};
  for (const char* known : kClasses) {
    const std::string k = known;
    if (k.size() == name.size() &&
        std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return true;
  }
  return false;
}

CWnd* CreateControlWindow(const vt::DialogControlTemplate& item, const RECT& pixels, CWnd* dialog,
                          HINSTANCE module) {
  // Nothing is created without a live dialog window and a running toolkit application; the caller
  // gets null.
  if (!dialog || !dialog->GetSafeHwnd() || !QApplication::instance()) return nullptr;
  CWnd* control = MakeLayerOwnedWrapper(item.className);
  // A child window's control id travels in the menu-handle parameter, widened through uintptr_t.
  const HMENU id = reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id));
  // An item whose text is a resource number gets empty window text; only the bitmap case below
  // uses that number.
  const char* text = item.textResource ? "" : item.text.c_str();
  // A failed creation after the window existed destroyed it, and its object with it.
  if (!control->CreateEx(item.exStyle, item.className.c_str(), text, item.style | WS_CHILD, pixels.left,
                         pixels.top, pixels.right - pixels.left, pixels.bottom - pixels.top, dialog->GetSafeHwnd(),
                         id))
    return nullptr;
  // Any other control kind with a resource-number text keeps its empty text.
  if (item.textResource && (item.style & SS_TYPEMASK) == SS_BITMAP) {
    // A picture static names its bitmap by resource number; it keeps the bitmap.
    if (HBITMAP bitmap = LoadBitmap(module, MAKEINTRESOURCE(item.textResource)))
      control->SendMessage(STM_SETIMAGE, IMAGE_BITMAP | kStaticOwnsImage, reinterpret_cast<LPARAM>(bitmap));
  }
  return control;
}

}  // namespace vtui
