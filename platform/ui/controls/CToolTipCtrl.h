#pragma once
// A tooltip control ("tooltips_class32"): tools are rectangles of their windows with a text;
// mouse messages the owner relays (TTM_RELAYEVENT) show a tool's text when the mouse rests
// over it. A text of LPSTR_TEXTCALLBACK is asked of the owner with TTN_NEEDTEXT.

#include <string>
#include <vector>

#include "CRect.h"
#include "CWnd.h"
#include "ControlMessages.h"

class CToolTipCtrl : public CWnd {
public:
  CToolTipCtrl() = default;
  ~CToolTipCtrl() override = default;

  /// A tooltip control for the owner's tools; FALSE without an owner window.
  BOOL Create(CWnd* owner, DWORD style = 0);
  /// Whether it was created (has a window).
  bool IsCreated() const { return m_hWnd != nullptr; }
  /// Registers a tool: a rectangle of window's client area (null: the whole window) with its
  /// text and id. Texts are kept to 79 characters.
  BOOL AddTool(CWnd* window, LPCSTR text = LPSTR_TEXTCALLBACK, LPCRECT rect = nullptr, UINT_PTR id = 0);
  BOOL AddTool(CWnd* window, const std::string& text, LPCRECT rect = nullptr, UINT_PTR id = 0);
  /// A tool whose text is the string resource textId of the program.
  BOOL AddTool(CWnd* window, UINT textId, LPCRECT rect = nullptr, UINT_PTR id = 0);
  void DelTool(CWnd* window, UINT_PTR id = 0);
  int GetToolCount() const;
  /// The tool's text as stored (empty for none or a callback tool).
  std::string GetToolText(UINT_PTR id) const;
  void GetText(std::string& text, CWnd* window, UINT_PTR id = 0) const;
  void UpdateTipText(LPCSTR text, CWnd* window, UINT_PTR id = 0);
  void UpdateTipText(const std::string& text, CWnd* window, UINT_PTR id = 0);
  void SetToolRect(CWnd* window, UINT_PTR id, LPCRECT rect);
  /// TTDT_AUTOMATIC sets the initial delay (and the others from it).
  void SetDelayTime(DWORD kind, int milliseconds);
  void SetDelayTime(UINT delay) { SetDelayTime(TTDT_AUTOMATIC, static_cast<int>(delay)); }
  int GetDelayTime(DWORD kind = TTDT_INITIAL) const;
  void Activate(BOOL activate);
  /// Hides the tip now.
  void Pop();
  int SetMaxTipWidth(int width);
  /// Takes a mouse message the owner saw (TTM_RELAYEVENT).
  void RelayEvent(const MSG* message);
  /// How many messages were relayed.
  int GetRelayedCount() const;
};
