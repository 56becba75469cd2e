#pragma once
// The system device enumerator: monikers of the devices of a category.

#include "CUnknown.h"
#include "MediaInterfaces.h"

class CSystemDeviceEnum : public CUnknown, public ICreateDevEnum {
 public:
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);
  CSystemDeviceEnum(IUnknown* outer, HRESULT* phr) : CUnknown("system device enumerator", outer, phr) {}
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;
  HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** monikers, DWORD flags) override;
};
