// The window side of dropped files: which windows take them. The drop handle's reads are in
// DropFiles.cpp, free of the toolkit.

#include "CWnd.h"
#include "DropFiles.h"
#include "WindowWidget.h"

void DragAcceptFiles(HWND window, BOOL accept) {
  CWnd* target = CWnd::FromHandle(window);
  if (target == nullptr) return;
  if (accept)
    target->ModifyStyleEx(0, WS_EX_ACCEPTFILES);
  else
    target->ModifyStyleEx(WS_EX_ACCEPTFILES, 0);
  if (vtui::WindowWidget* widget = target->Widget()) widget->setAcceptDrops(accept != FALSE);
}
