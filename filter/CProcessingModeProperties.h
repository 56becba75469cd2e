#pragma once
// The Modes page: what the filter is doing (state, warning, counts, output frame times,
// visibility window, parameter error), read once when the page is shown.

#include "BelvantisInterfaces.h"
#include "CBasePropertyPage.h"

class CProcessingModeProperties : public CBasePropertyPage {
 public:
  /// The module's factory entry.
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
  CProcessingModeProperties(IUnknown* outer, HRESULT* phr);
  ~CProcessingModeProperties() override;

  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnDisconnect() override;
  HRESULT OnActivate() override;

 private:
  II_BV_Processing* m_pProcessing = nullptr;
  II_BV_Params* m_pParams = nullptr;
  /// The last output frame times read; an empty time queue leaves them as they were.
  REFERENCE_TIME m_OutputStart = 0;
  REFERENCE_TIME m_OutputStop = 0;
  BOOL m_bActivated = FALSE;
};
