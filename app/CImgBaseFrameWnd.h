#pragma once
// The program's pane frame: the kit's pane whose caption button is a close button, and whose
// caption bar takes no double click (the panes derived from it hide themselves through a
// command of the main window instead).

#include "CMediaFrameBaseWnd.h"

class CImgBaseFrameWnd : public CMediaFrameBaseWnd {
 public:
  CImgBaseFrameWnd() = default;
  ~CImgBaseFrameWnd() override = default;

  /// The kit's background; the caption button drawn again as a close button.
  void DrawBackground(CDC* dc) override;

 protected:
  DECLARE_MESSAGE_MAP()

  /// Default processing only: a double click does not toggle the caption.
  void OnLButtonDblClk(UINT flags, CPoint point);
  /// Posts command to the main window (the derived panes' View command).
  void PostViewCommand(UINT command);
};
