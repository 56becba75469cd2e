#pragma once
// A horizontal slider that paints itself, with an optional box showing its value at the
// right end. Every change the user makes is sent to the parent (WM_SLIDER_CHANGED), which
// reads the new position with GetPos.

#include <string>

#include "CQXFont.h"
#include "CWnd.h"

/// Sent (not posted) to the slider's parent after each change the user made; wParam and
/// lParam 0.
constexpr UINT WM_SLIDER_CHANGED = 2024;

class CQXSliderCtrl : public CWnd {
 public:
  CQXSliderCtrl() = default;
  ~CQXSliderCtrl() override = default;

  /// A child window of the parent (style as given, WS_CHILD added).
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  /// Stores the range (span at least 1) and keeps the offset within the new span; no repaint.
  void SetRange(int minimum, int maximum);
  /// Moves to the position (clamped to the range) and repaints at once when it changed;
  /// sends nothing.
  void SetPos(int position);
  int GetPos() const;
  int GetRangeMin() const { return static_cast<int>(m_Minimum); }
  int GetRangeMax() const { return static_cast<int>(m_Maximum); }
  /// Shows the value box (40 pixels by default) at the right end.
  void ShowValueBox(bool show) { m_ValueBox = show; }
  void SetValueBoxWidth(int width) { m_ValueBoxWidth = width; }
  /// Shown in the value box instead of the offset when not empty.
  void SetValueBoxText(const std::string& text) { m_ValueBoxText = text; }
  CQXFont& GetFont() { return m_Font; }
  /// The thumb's centre in client coordinates, as last painted.
  int GetThumbX() const { return m_ThumbX; }

 protected:
  DECLARE_MESSAGE_MAP()

  BOOL OnEraseBkgnd(CDC* dc);
  void OnPaint();
  void OnLButtonDown(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  LRESULT OnNcHitTest(CPoint point);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  UINT OnGetDlgCode();

 private:
  /// Takes the offset under the point; true when it changed.
  bool TrackTo(CPoint point);
  /// Tells the parent and repaints.
  void Changed();
  void Repaint();

  CQXFont m_Font;
  bool m_ValueBox = false;
  std::string m_ValueBoxText;
  int m_ThumbX = 4;
  long m_Offset = 0;
  long m_Minimum = 0;
  long m_Maximum = 0;
  long m_Span = 1;
  int m_ValueBoxWidth = 40;
};
