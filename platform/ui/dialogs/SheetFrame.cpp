/*
 * Lays out a property sheet's tab control and button row, using dialog units converted to pixels
 * of the system font. Measure turns the fixed measures into pixels, and both FrameSize and Create
 * use it, so the rectangles Create makes fit the size FrameSize reports.
 */
#include "SheetFrame.h"

#include <algorithm>

#include "DialogUnits.h"
#include "MessageSink.h"
#include "SystemMetrics.h"

namespace vtui {

namespace {

/// The frame's measures in dialog units of the system's dialog font: the margin, the tab
/// row's height above the page, the border round the page, and a button's size and gap.
constexpr int kMargin = 7;
constexpr int kTabRow = 14;
constexpr int kBorder = 2;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 6;

struct Measures {
  int margin, tabRow, borderX, borderY, buttonWidth, buttonHeight, gap;
};

// X measures scale by base.cx/4 and y measures by base.cy/8. With base units of 8x16, the margin
// is 14, the tab row 28, the borders 4, a button 100x28 and the gap 12.
Measures Measure() {
  const SIZE base = DialogBaseUnits(0, "");
  return Measures{MulDiv(kMargin, base.cx, 4),       MulDiv(kTabRow, base.cy, 8),
                  MulDiv(kBorder, base.cx, 4),       MulDiv(kBorder, base.cy, 8),
                  MulDiv(kButtonWidth, base.cx, 4),  MulDiv(kButtonHeight, base.cy, 8),
                  MulDiv(kButtonGap, base.cx, 4)};
}

}  // namespace

SIZE SheetFrame::FrameSize(SIZE pageSize) {
  const Measures m = Measure();
  const int tabWidth = pageSize.cx + 2 * m.borderX;
  const int tabHeight = m.tabRow + pageSize.cy + 2 * m.borderY;
  // The button row needs room for three buttons even beside a narrow page.
  const int rowWidth = 3 * m.buttonWidth + 2 * m.gap;
  // With those units, a 200x150 page gives tabs 208 wide but a button row 324 wide, so the frame
  // is 352x256.
  return SIZE{std::max(tabWidth, rowWidth) + 2 * m.margin, m.margin + tabHeight + m.margin + m.buttonHeight + m.margin};
}

bool SheetFrame::Create(CWnd* host, SIZE pageSize, bool apply) {
  if (!host || !host->m_hWnd) return false;
  const Measures m = Measure();
  const SIZE frame = FrameSize(pageSize);
  // The tab control spans the frame's width, which is wider than the page when the button row sets
  // that width.
  const int tabWidth = frame.cx - 2 * m.margin;
  const int tabHeight = m.tabRow + pageSize.cy + 2 * m.borderY;
  const RECT tabs{m.margin, m.margin, m.margin + tabWidth, m.margin + tabHeight};
  m_page = RECT{tabs.left + m.borderX, tabs.top + m.tabRow + m.borderY, tabs.left + m.borderX + pageSize.cx,
                tabs.top + m.tabRow + m.borderY + pageSize.cy};
  if (!m_tabs.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, tabs, host, kTabId)) return false;
  // The row is right-aligned: OK, Cancel, Apply, as the system's sheets order them.
  const int top = tabs.bottom + m.margin;
  // Buttons are placed right to left, and each one moves right left by a width and a gap. Apply is
  // made first so it lands rightmost; without it, Cancel does.
  int right = frame.cx - m.margin;
  const auto place = [&](CButton& button, const char* text, UINT id, DWORD style) {
    const RECT r{right - m.buttonWidth, top, right, top + m.buttonHeight};
    right -= m.buttonWidth + m.gap;
    return button.Create(text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, r, host, id) != FALSE;
  };
  if (apply && !place(m_apply, "&Apply", kApplyId, BS_PUSHBUTTON | WS_DISABLED)) return false;
  if (!place(m_cancel, "Cancel", IDCANCEL, BS_PUSHBUTTON)) return false;
  if (!place(m_ok, "OK", IDOK, BS_DEFPUSHBUTTON)) return false;
  return true;
}

int SheetFrame::AddTab(const std::string& title) {
  return static_cast<int>(m_tabs.InsertItem(m_tabs.GetItemCount(), title.c_str()));
}

void SheetFrame::RemoveTab(int index) {
  m_tabs.DeleteItem(index);
}

void SheetFrame::SelectTab(int index) {
  m_tabs.SetCurSel(index);
}

int SheetFrame::SelectedTab() const {
  return m_tabs.GetCurSel();
}

void SheetFrame::EnableApply(bool enable) {
  // Does nothing when the sheet was made without Apply.
  if (m_apply.m_hWnd) m_apply.EnableWindow(enable);
}

bool SheetFrame::IsApplyEnabled() const {
  return m_apply.m_hWnd && m_apply.IsWindowEnabled();
}

void SheetFrame::CancelToClose() {
  // Relabels OK by WM_SETTEXT; the button keeps its IDOK id.
  if (m_ok.m_hWnd) m_ok.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Close"));
  if (m_cancel.m_hWnd) m_cancel.EnableWindow(FALSE);
}

}  // namespace vtui
