#pragma once
// Controls from dialog templates: the dialog manager creates each template item with the
// window class its name gives ("Button", "Edit", "Static", "ComboBox", "ListBox",
// "msctls_updown32", "msctls_trackbar32", "msctls_progress32", "SysTabControl32", ...).

#include "CWnd.h"
#include "ModuleResources.h"

namespace vtui {

/// Creates the control the item names, as a child of dialog, with the item's id, text,
/// styles and the given pixel rectangle; an item text that is a resource number names a
/// bitmap of module (a picture static). Names are compared ignoring case; an unknown class
/// gives a plain child window. The window belongs to the dialog: it goes when destroyed (or
/// when a C++ object subclasses it). Null when creation fails.
CWnd* CreateControlWindow(const vt::DialogControlTemplate& item, const RECT& pixels, CWnd* dialog,
                          HINSTANCE module = nullptr);

/// Whether name is one of the standard controls' window classes.
bool IsStandardControlClass(const std::string& name);

}  // namespace vtui
