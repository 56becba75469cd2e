#pragma once
// One button of a button bar: four images (normal, hover, disabled, checked), a state, its
// rectangle, command and text.

#include "CObject.h"
#include "CQXImage.h"
#include "CRect.h"

class CDC;

class CToolBarButtonInfo : public CObject {
 public:
  enum State { kNormal = 0, kHover = 1, kDisabled = 2, kSeparator = 4, kChecked = 5 };
  enum TextPlacement { kNoText = 0, kTextBeside = 1, kTextBelow = 3 };

  CToolBarButtonInfo() { Reset(); }
  ~CToolBarButtonInfo() override = default;

  /// Rectangle 0, text 0, state normal, command -1, text below.
  virtual void Reset();
  /// Draws the button as it looks in the given state.
  void Draw(CDC* dc, int state);
  /// Whether the point lies in the button.
  bool HitTest(POINT point) const { return m_rect.PtInRect(point); }

  CQXImage m_normal;
  CQXImage m_hover;
  CQXImage m_disabled;
  CQXImage m_checked;
  int m_state = kNormal;
  CRect m_rect;
  int m_command = -1;
  UINT m_textId = 0;
  int m_textPlacement = kTextBelow;
};
