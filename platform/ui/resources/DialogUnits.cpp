/*
 * Measures a dialog font's base units by drawing text into a memory DC, converts dialog-unit
 * rectangles to pixels with them, and finds a module's dialog template; GetDialogBaseUnits packs
 * the default font's units into one LONG.
 */
#include "DialogUnits.h"

#include "CDC.h"
#include "CFont.h"
#include "SystemMetrics.h"

namespace vtui {

SIZE DialogBaseUnits(int pointSize, const std::string& faceName) {
  if (pointSize <= 0) return DialogBaseUnits(8, "MS Shell Dlg");
  LOGFONT lf{};
  // Points to pixels at 96 dpi, rounded by MulDiv: 8 point gives -11, and the minus asks for the
  // character height rather than the cell height.
  lf.lfHeight = -MulDiv(pointSize, 96, 72);
  lf.lfWeight = FW_NORMAL;
  faceName.copy(lf.lfFaceName, LF_FACESIZE - 1);
  CFont font;
  font.CreateFontIndirect(&lf);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(&font);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // Halving extent/26 plus one rounds the 52-letter average: cx 338 gives 338/26 = 13, then
  // (13+1)/2 = 7, as 6.5 rounds up.
  const SIZE extent = dc.GetTextExtent(kLetters, 52);
  // Windows rounds the average of the 52 letters to the nearest pixel.
  return SIZE{(extent.cx / 26 + 1) / 2, tm.tmHeight};
}

void DialogUnitsToPixels(SIZE baseUnits, RECT* rect) {
  if (!rect) return;
  // MulDiv rounds: 10 units across with cx 7 is 70/4 = 17.5, so 18 pixels.
  rect->left = MulDiv(rect->left, baseUnits.cx, 4);
  rect->right = MulDiv(rect->right, baseUnits.cx, 4);
  rect->top = MulDiv(rect->top, baseUnits.cy, 8);
  rect->bottom = MulDiv(rect->bottom, baseUnits.cy, 8);
}

const vt::DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCE(id), RT_DIALOG);
  if (!found) return nullptr;
  return static_cast<const vt::DialogTemplate*>(LockResource(LoadResource(module, found)));
}

}  // namespace vtui

LONG GetDialogBaseUnits() {
  const SIZE base = vtui::DialogBaseUnits(0, "");
  return static_cast<LONG>((static_cast<DWORD>(base.cy) << 16) | (static_cast<DWORD>(base.cx) & 0xFFFF));
}
