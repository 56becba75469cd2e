#pragma once
// A progress bar painted as a horizontal gradient, with the percentage (and optionally the
// upper bound) centred over it; other colours show a finished run.

#include "CProgressCtrl.h"
#include "CQXFont.h"
#include "CQXQShade.h"

class CQXGradientPrgCtrl : public CProgressCtrl {
 public:
  CQXGradientPrgCtrl();
  ~CQXGradientPrgCtrl() override = default;

  /// The normal colours, the bounds, the position at the lower bound.
  void SetRange(int lower, int upper);
  /// Stores the position and hands it to the control (which repaints).
  int SetPos(int position);
  int GetPos() const { return m_Position; }
  int GetLower() const { return m_Lower; }
  int GetUpper() const { return m_Upper; }
  /// The colours of a finished run until SetNormalColors or SetRange; repaints.
  void SetCompleteColors();
  void SetNormalColors();
  bool IsComplete() const { return m_Complete; }
  void ShowText(bool show) { m_ShowText = show; }
  /// Adds the upper bound to the text: "25% (200)".
  void ShowCount(bool show) { m_ShowCount = show; }
  void SetTextColor(COLORREF colour) { m_TextColour = colour; }
  CQXFont& GetFont() { return m_Font; }
  CQXQShade& GetShade() { return m_Shade; }

 protected:
  DECLARE_MESSAGE_MAP()

  void OnPaint();
  BOOL OnEraseBkgnd(CDC* dc);

 private:
  void UseColours(COLORREF start, COLORREF end);

  CQXQShade m_Shade;
  COLORREF m_NormalStart = 0x6A51FD;
  COLORREF m_NormalEnd = 0x50FAFE;
  COLORREF m_TextColour = 0;
  CQXFont m_Font;
  COLORREF m_CompleteStart = 0x56B841;
  COLORREF m_CompleteEnd = 0xCAF3AB;
  int m_Lower = 0;
  int m_Upper = 100;
  int m_Position = 0;
  bool m_ShowText = true;
  bool m_ShowCount = false;
  bool m_Complete = false;
};
