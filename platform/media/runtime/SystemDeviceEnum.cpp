/*
 * Creates the system device enumerator and answers ICreateDevEnum. CreateClassEnumerator asks
 * vt::DevicesOf for the devices of a category and hands that list to a CEnumDeviceMonikers, which
 * the caller receives.
 */
#include "SystemDeviceEnum.h"

#include "EnumDeviceMonikers.h"

HRESULT CSystemDeviceEnum::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  auto* e = new CSystemDeviceEnum(outer, nullptr);
  // The extra reference keeps the object alive through the query; the release then leaves only the
  // reference the query took, or frees the object when the query fails.
  e->NonDelegatingAddRef();
  const HRESULT hr = e->NonDelegatingQueryInterface(riid, object);
  e->NonDelegatingRelease();
  return hr;
}

HRESULT CSystemDeviceEnum::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_ICreateDevEnum) return GetInterface(static_cast<ICreateDevEnum*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(riid, object);
}

HRESULT CSystemDeviceEnum::CreateClassEnumerator(REFCLSID category, IEnumMoniker** monikers, DWORD) {
  if (!monikers) return E_POINTER;
  *monikers = nullptr;
  return vt::Guarded([&]() -> HRESULT {
    std::vector<vt::DeviceEntry> devices = vt::DevicesOf(category);
    // A category with no devices yields S_FALSE and leaves *monikers null, so a caller that only
    // tests SUCCEEDED must still check the pointer.
    if (devices.empty()) return S_FALSE;
    *monikers = new CEnumDeviceMonikers(std::move(devices));
    return S_OK;
  });
}
