#pragma once
// A bar of controls along a frame's edge: updated with the commands of its target.

#include "CFrameWnd.h"
#include "CWnd.h"

class CControlBar : public CWnd {
public:
  CControlBar() = default;
  ~CControlBar() override = default;

  /// Asks target for the state of every item (ON_UPDATE_COMMAND_UI); with
  /// disableIfNoHandler, items nobody handles are disabled.
  virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) = 0;
  DWORD GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(DWORD style) { m_dwStyle = style; }

protected:
  DWORD m_dwStyle = 0;
};

// Bar styles.
constexpr DWORD CBRS_ALIGN_TOP = 0x1000;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
