#pragma once
// The Motion page: the engine's quality (interpolation mode), typed as a number.

#include "BelvantisInterfaces.h"
#include "CBasePropertyPage.h"

class CMotionEstimationProperties : public CBasePropertyPage {
 public:
  /// The module's factory entry.
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
  CMotionEstimationProperties(IUnknown* outer, HRESULT* phr);
  ~CMotionEstimationProperties() override;

  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnDisconnect() override;
  HRESULT OnActivate() override;
  HRESULT OnDeactivate() override;
  HRESULT OnApplyChanges() override;
  INT_PTR OnReceiveMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  /// A number typed into the mode's edit, read when the edit loses the focus.
  void TakeTypedMode();
  void ShowMode();

  II_BV_Params* m_pParams = nullptr;
  int m_Mode = 0;
  BOOL m_bActivated = FALSE;
};
