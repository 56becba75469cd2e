#pragma once
// An owner-drawn image button that lights up while the mouse is over it: four images
// (normal, pressed, hover, disabled), a text beside the image and an optional 3D frame,
// drawn off-screen over the look set's colour or a tiled background image.

#include "CBitmapButton.h"
#include "CQXGuiSet.h"
#include "CQXImage.h"

class CQXHoverButton : public CBitmapButton {
 public:
  /// Visual states.
  enum State { kNormal = 0, kPressed = 1, kHover = 2, kDisabled = 3 };

  CQXHoverButton() = default;
  ~CQXHoverButton() override = default;

  /// Loads the four images from the program's bitmap resources; 1.
  int SetImages(UINT normalId, UINT pressedId, UINT hoverId, UINT disabledId);
  /// The tiled background (not owned; null: the look set's colour) and the 3D frame; true.
  bool SetBackground(CQXImage* image, bool frame3d);
  /// Sets the visual state (1 pushed, 2 hover, 3 disabled window, anything else normal) and
  /// answers the check state from before.
  int SetState(int state);
  int GetVisualState() const { return m_State; }
  bool IsTracking() const { return m_Tracking; }
  bool Has3dFrame() const { return m_Frame3d; }
  CQXGuiSet& GetGuiSet() { return m_GuiSet; }
  void DrawItem(LPDRAWITEMSTRUCT item) override;

 protected:
  DECLARE_MESSAGE_MAP()

  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  BOOL OnEraseBkgnd(CDC* dc);
  void OnMouseLeave();

 private:
  void DrawBackground(CDC* dc, const CRect& client);
  CQXImage& ImageFor(UINT itemState);

  bool m_Tracking = false;
  int m_State = kNormal;
  CQXImage m_PressedImage;
  CQXImage m_HoverImage;
  CQXImage m_NormalImage;
  CQXImage m_DisabledImage;
  UINT m_LastItemAction = 0;
  UINT m_LastItemState = 0;
  CQXGuiSet m_GuiSet;
  CQXImage* m_BackgroundImage = nullptr;
  bool m_Frame3d = false;
};
