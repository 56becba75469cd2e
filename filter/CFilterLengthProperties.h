#pragma once
// The Smoothing page: the filter lengths of horizontal pan, vertical pan, zoom and rotation,
// each shown within 10 to 40 frames.

#include "BelvantisInterfaces.h"
#include "CBasePropertyPage.h"

class CFilterLengthProperties : public CBasePropertyPage {
 public:
  /// The module's factory entry.
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
  CFilterLengthProperties(IUnknown* outer, HRESULT* phr);
  ~CFilterLengthProperties() override;

  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnDisconnect() override;
  HRESULT OnActivate() override;
  HRESULT OnDeactivate() override;
  HRESULT OnApplyChanges() override;
  INT_PTR OnReceiveMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  /// Clamps the four lengths to 10..40 and writes them into their edits.
  void ShowLengths();
  /// The length an edit or up-down of the dialog stands for; null for other controls.
  int* LengthOfControl(int id);

  II_BV_Params* m_pParams = nullptr;
  int m_HPan = 0;
  int m_VPan = 0;
  int m_Zoom = 0;
  int m_Rotation = 0;
  BOOL m_bActivated = FALSE;
};
