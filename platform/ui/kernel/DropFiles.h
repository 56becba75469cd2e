#pragma once
// Files dropped on a window from the desktop: a window that accepts them (DragAcceptFiles,
// in DropTarget.cpp) gets WM_DROPFILES with a drop handle, reads the paths with DragQueryFile
// and frees the handle with DragFinish. A handle that names no live drop reads as empty.

#include <string>
#include <vector>

#include "WindowMessages.h"

/// The extended style of a window that takes dropped files.
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;

/// Lets the window take dropped files (WS_EX_ACCEPTFILES), or stops it.
void DragAcceptFiles(HWND window, BOOL accept);
/// index 0xFFFFFFFF: the number of files. buffer null: the length of file index without the
/// terminating zero. Otherwise copies file index, cut to size - 1 characters and
/// zero-terminated, and answers the characters copied. 0 for an unknown handle or index.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
/// Where the files were dropped, in the client coordinates of the window that took them;
/// FALSE for an unknown handle.
BOOL DragQueryPoint(HDROP drop, POINT* point);
/// Frees the drop; a handle already freed (or never made) is left alone.
void DragFinish(HDROP drop);

namespace vtui {

/// A drop of these paths at point, as the window system's drop makes it (also for tests);
/// freed with DragFinish.
HDROP MakeDrop(const std::vector<std::string>& files, POINT point);

}  // namespace vtui
