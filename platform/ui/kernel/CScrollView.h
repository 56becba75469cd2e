#pragma once
// A window whose drawing is larger than its client area: it keeps a scroll position inside
// the total size, shows a side's scroll bar only while the total passes the client there,
// and prepares the DC so that OnDraw draws in logical coordinates (text mapping mode: one
// logical unit per pixel).

#include <memory>

#include "CWnd.h"

constexpr int MM_TEXT = 1;
// Scroll bars of a window.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_BOTH = 3;

class CScrollView : public CWnd {
public:
  /// Page and line steps taken from the total size: a page is a tenth of it, a line a tenth
  /// of a page.
  static const SIZE sizeDefault;

  CScrollView();
  ~CScrollView() override;

  /// The scrolled area, a page's and a line's step (MM_TEXT only: other modes are refused
  /// and change nothing); the position is kept inside the new area.
  void SetScrollSizes(int mapMode, SIZE total, const SIZE& page = sizeDefault,
                      const SIZE& line = sizeDefault);
  CSize GetTotalSize() const { return m_total; }
  /// The scroll position in logical units (the same as device units in MM_TEXT).
  CPoint GetScrollPosition() const { return m_position; }
  CPoint GetDeviceScrollPosition() const { return m_position; }
  /// Moves to the position, kept within 0 .. total - client on each side, and repaints.
  void ScrollToPosition(POINT position);

  /// A bar's position, range (0 .. total - 1) and farthest position.
  int GetScrollPos(int bar) const;
  int SetScrollPos(int bar, int position, BOOL redraw = TRUE);
  void GetScrollRange(int bar, int* minPos, int* maxPos) const;
  int GetScrollLimit(int bar) const;

  /// Called once the window is made, before it first paints; sets the sizes there.
  virtual void OnInitialUpdate() {}
  /// Moves the viewport origin by the scroll position.
  virtual void OnPrepareDC(CDC* dc);
  /// Draws the content in logical coordinates.
  virtual void OnDraw(CDC* dc) = 0;

protected:
  DECLARE_MESSAGE_MAP()

  void OnPaint();
  void OnSize(UINT type, int cx, int cy);
  void OnHScroll(UINT code, UINT position, CWnd* scrollBar);
  void OnVScroll(UINT code, UINT position, CWnd* scrollBar);
  /// Three lines a notch: down the vertical bar, or sideways when there is only a horizontal one.
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point);

private:
  struct Bars;
  /// The step a scroll code asks for on one side; the position it leads to.
  int ScrolledTo(int bar, UINT code, UINT position) const;
  /// Shows the bars the sizes need, clamps the position and brings the bars to it.
  void UpdateBars();
  CSize ClientSize() const;

  int m_mapMode = 0;
  CSize m_total;
  CSize m_page;
  CSize m_line;
  CPoint m_position;
  std::unique_ptr<Bars> m_bars;
};
