#pragma once
// Dialog units: a dialog template's measure, a quarter of the font's average character width
// across and an eighth of its height down, as Windows converts them.

#include <string>

#include "ModuleResources.h"
#include "UiTypes.h"

namespace vtui {

/// The base units of a dialog font: the average width of the 52 letters (rounded as Windows
/// does) and the character height, in pixels at 96 dpi. Point size 0: the system's dialog
/// font, 8 point "MS Shell Dlg".
SIZE DialogBaseUnits(int pointSize, const std::string& faceName);
/// Converts a rectangle from dialog units to pixels with these base units.
void DialogUnitsToPixels(SIZE baseUnits, RECT* rect);
/// The dialog template id of the module (null: the program); null when missing.
const vt::DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id);

}  // namespace vtui

/// The system dialog font's base units: width in the low word, height in the high word.
LONG GetDialogBaseUnits();
