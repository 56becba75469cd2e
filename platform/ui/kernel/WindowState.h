#pragma once
// What the layer keeps of a window beside its Parts-visible members. Toolkit-free: the
// widget is only pointed to.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CRect.h"
#include "ClassProcedure.h"
#include "GdiTypes.h"
#include "Surface.h"
#include "WindowMessages.h"

class CFont;
class CMenu;
class CWnd;
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

namespace vtui {

class WindowWidget;

struct WindowState {
  WindowWidget* widget = nullptr;
  CWnd* parent = nullptr;
  /// A top-level window's owner.
  CWnd* owner = nullptr;
  /// RunModalLoop: whether it runs, and the value EndModalLoop gave.
  bool inModalLoop = false;
  int modalResult = -1;
  /// Child windows in creation order.
  std::vector<CWnd*> children;
  /// The client size WM_SIZE last told.
  SIZE sentSize{-1, -1};
  DWORD style = 0;
  DWORD exStyle = 0;
  UINT id = 0;
  std::string text;
  std::string className;
  /// The menu bar's menu.
  HMENU menu = nullptr;
  CFont* font = nullptr;
  /// The class's cursor (null: the arrow) and background brush (null: no erase).
  HCURSOR classCursor = nullptr;
  HBRUSH classBrush = nullptr;
  std::shared_ptr<Surface> surface = std::make_shared<Surface>();
  /// The part waiting for WM_PAINT, in client coordinates; empty when none.
  CRect invalid;
  bool eraseNeeded = false;
  /// User timer id -> the toolkit's timer id, and the procedures of timers that have one.
  std::map<UINT_PTR, int> timers;
  std::map<UINT_PTR, TIMERPROC> timerProcs;
  DWORD trackFlags = 0;
  DWORD hoverTime = 400;
  bool mouseInside = false;
  bool destroying = false;
  bool painting = false;
  /// The window class's default processing (standard controls), or null.
  std::unique_ptr<ClassProcedure> classProc;
  /// EnableToolTips: the tips of the window's children show through a tooltip control of the
  /// window's own (made at the first mouse message), which holds the tool hit last.
  bool toolTips = false;
  std::shared_ptr<CWnd> toolTip;
  HWND tipWindow = nullptr;
  UINT_PTR tipId = 0;
};

/// Brings the backing pixels to the client size and tells WM_SIZE when it changed.
void SyncClientSize(CWnd* window);

}  // namespace vtui
