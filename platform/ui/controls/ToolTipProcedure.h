#pragma once
// The tooltip class's procedure ("tooltips_class32"): its tools, delays and the tip shown
// through the toolkit when relayed mouse messages rest over a tool. Seen by the layer only.

#include <memory>
#include <string>
#include <vector>

#include "CRect.h"
#include "ClassProcedure.h"
#include "ControlMessages.h"

class QObject;

namespace vtui {

/// The layer's own question to a tooltip: how many relayed messages it took.
constexpr UINT kToolTipRelayedCount = WM_USER + 0x7F0;

class ToolTipProcedure : public ClassProcedure {
public:
  bool Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
  struct Tool {
    HWND hwnd;
    UINT_PTR id;
    UINT flags;
    CRect rect;
    std::string text;
    bool callback;
    HINSTANCE module;
    UINT resource;  ///< a string resource number in place of the text, 0 when none
    LPARAM lParam;
  };

  Tool* Find(HWND hwnd, UINT_PTR id);
  /// The tool under a relayed mouse message, or null.
  Tool* ToolAt(const MSG& message);
  void Relay(CWnd* window, const MSG& message);
  /// Asks the owner when needed; the text to show, cut to 79 characters.
  std::string TextOf(CWnd* window, Tool& tool);
  void Show(CWnd* window);
  void Hide(CWnd* window);
  /// The mouse leaving over's window ends the tool it rests over: the owner relays nothing
  /// once the mouse is in another window, so coming back onto the same tool shows it again.
  void WatchLeave(CWnd* window, CWnd* over);

  std::vector<Tool> m_tools;
  bool m_active = true;
  int m_initial = 500;
  int m_autoPop = 5000;
  int m_reshow = 100;
  int m_relayed = 0;
  int m_maxWidth = -1;
  /// The tool the mouse rests over (by window and id) and where, in screen pixels.
  bool m_hasCurrent = false;
  HWND m_currentWindow = nullptr;
  UINT_PTR m_currentId = 0;
  POINT m_cursor{0, 0};
  bool m_shown = false;
  std::unique_ptr<QObject> m_leaveWatch;
};

}  // namespace vtui
