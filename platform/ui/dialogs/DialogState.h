#pragma once
// What a dialog keeps beside its MFC members: its font and base units, its default button,
// whether it runs modally and the dialog procedure of a dialog made by the Win32 calls.

#include <memory>

#include "CFont.h"
#include "DialogManager.h"

namespace vtui {

struct DialogState {
  /// The template's font, given to every control; null for the system font.
  std::unique_ptr<CFont> font;
  /// Dialog base units of the template's font.
  SIZE baseUnits{0, 0};
  /// The default push button's id (DM_SETDEFID); IDOK until changed.
  UINT defId = IDOK;
  bool modal = false;
  /// EndDialog ran (during WM_INITDIALOG, before the loop started).
  bool ended = false;
  int result = 0;
  /// A dialog of CreateDialogParam and DialogBoxParam: its procedure, asked first.
  DLGPROC proc = nullptr;
  /// WM_INITDIALOG's lParam of a modal dialog.
  LPARAM initParam = 0;
  /// A dialog of CreateDialogParam goes with its window.
  bool autoDelete = false;
};

}  // namespace vtui
