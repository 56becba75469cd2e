#pragma once
// The frame of a property sheet, for any kind of page: a tab control over the page area and a
// row of OK, Cancel and Apply buttons, laid out in a host window. The host handles the
// buttons' WM_COMMAND (IDOK, IDCANCEL, kApplyId) and the tabs' TCN_SELCHANGING and
// TCN_SELCHANGE (id kTabId), and places each page at PageRect().

#include <string>

#include "CButton.h"
#include "CTabCtrl.h"

namespace vtui {

class SheetFrame {
public:
  /// The tab control's and the Apply button's ids, as the framework numbers them.
  static constexpr UINT kTabId = 0x3020;
  static constexpr UINT kApplyId = 0x3021;

  /// Makes the tab control and the buttons in host, whose client area becomes the frame's
  /// size around a page area of pageSize pixels. Without apply the row has OK and Cancel
  /// only; Apply starts disabled. FALSE when a window could not be made.
  bool Create(CWnd* host, SIZE pageSize, bool apply);
  /// The client size the frame needs around a page area of pageSize pixels.
  static SIZE FrameSize(SIZE pageSize);

  /// Adds a tab at the end; its index.
  int AddTab(const std::string& title);
  void RemoveTab(int index);
  /// Shows tab index as selected (no notification).
  void SelectTab(int index);
  int SelectedTab() const;
  /// The page area in the host's client coordinates.
  RECT PageRect() const { return m_page; }
  void EnableApply(bool enable);
  bool IsApplyEnabled() const;
  /// Changes can no longer be taken back: OK reads Close and Cancel is disabled.
  void CancelToClose();

  CTabCtrl& Tabs() { return m_tabs; }
  CButton& OkButton() { return m_ok; }
  CButton& CancelButton() { return m_cancel; }
  /// The Apply button; it has no window without the apply row.
  CButton& ApplyButton() { return m_apply; }

private:
  CTabCtrl m_tabs;
  CButton m_ok;
  CButton m_cancel;
  CButton m_apply;
  RECT m_page{0, 0, 0, 0};
};

}  // namespace vtui
