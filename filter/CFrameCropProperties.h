#pragma once
// The Resulting Image page: the target window within the frame (optionally locked to the
// frame's aspect ratio) and whether it is zoomed up to the full frame.

#include "BelvantisInterfaces.h"
#include "CBasePropertyPage.h"

class CFrameCropProperties : public CBasePropertyPage {
 public:
  /// The module's factory entry.
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
  CFrameCropProperties(IUnknown* outer, HRESULT* phr);
  ~CFrameCropProperties() override;

  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnDisconnect() override;
  HRESULT OnActivate() override;
  HRESULT OnDeactivate() override;
  HRESULT OnApplyChanges() override;
  INT_PTR OnReceiveMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowWindowValues();
  void SetX(int x);
  void SetY(int y);
  void SetWidth(int width);
  void SetHeight(int height);
  /// A width within 1 and what stays of the frame right of x (a bound just below the next
  /// integer, so the integer part is at most frame width - x).
  double LimitWidth(double width) const;
  double LimitHeight(double height) const;
  /// The value an edit or up-down of the window stands for goes through its setter.
  void SetValueOfControl(int id, long long value);
  int ValueOfControl(int id) const;

  II_BV_Params* m_pParams = nullptr;
  int m_FrameWidth = 0;
  int m_FrameHeight = 0;
  int m_X = 0;
  int m_Y = 0;
  int m_Width = 0;
  int m_Height = 0;
  BOOL m_AspectLock = TRUE;
  BOOL m_ZoomFrames = FALSE;
  BOOL m_FillPixels = FALSE;
  BOOL m_EntireFrame = FALSE;
  BOOL m_bActivated = FALSE;
};
