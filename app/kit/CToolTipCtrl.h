#pragma once
// The least of a tooltip control the panes need: it is created, keeps its tools and takes
// the relayed mouse messages; it shows nothing yet.

#include <string>
#include <vector>

#include "CObject.h"
#include "CRect.h"
#include "WindowMessages.h"

class CWnd;

/// TTM_SETDELAYTIME's kinds.
constexpr int TTDT_AUTOMATIC = 0;

class CToolTipCtrl : public CObject {
 public:
  CToolTipCtrl() = default;
  ~CToolTipCtrl() override = default;

  /// A tooltip control for the owner's tools; FALSE without an owner window.
  BOOL Create(CWnd* owner, DWORD style = 0);
  void DestroyWindow();
  /// Whether it was created (what a window handle answers for a real control).
  bool IsCreated() const { return m_owner != nullptr; }
  /// Registers a tool: a rectangle of the owner's client area with its text and id.
  BOOL AddTool(CWnd* window, const std::string& text, LPCRECT rect, UINT_PTR id);
  void DelTool(CWnd* window, UINT_PTR id);
  int GetToolCount() const { return static_cast<int>(m_tools.size()); }
  /// The tool's text; empty when there is no such tool.
  std::string GetToolText(UINT_PTR id) const;
  void SetDelayTime(DWORD kind, int milliseconds);
  int GetDelayTime() const { return m_delay; }
  /// Takes a mouse message the owner saw (TTM_RELAYEVENT); the count of relayed messages.
  void RelayEvent(const MSG* message);
  int GetRelayedCount() const { return m_relayed; }

 private:
  struct Tool {
    UINT_PTR id;
    std::string text;
    CRect rect;
  };
  CWnd* m_owner = nullptr;
  std::vector<Tool> m_tools;
  int m_delay = 0;
  int m_relayed = 0;
};
