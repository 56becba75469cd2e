#pragma once
// The Version page: the versions and dates of the filter, the engine and the media support
// library.

#include "BelvantisInterfaces.h"
#include "CBasePropertyPage.h"

class CVersionProperties : public CBasePropertyPage {
 public:
  /// The module's factory entry.
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
  CVersionProperties(IUnknown* outer, HRESULT* phr);
  ~CVersionProperties() override;

  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnDisconnect() override;
  HRESULT OnActivate() override;

 private:
  II_BV_Version* m_pVersion = nullptr;
  BOOL m_bActivated = FALSE;
};
