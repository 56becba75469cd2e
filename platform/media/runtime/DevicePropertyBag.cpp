/*
 * Serves a fixed set of texts by name as a read-only, reference-counted IPropertyBag that starts
 * with one reference.
 */
#include "DevicePropertyBag.h"

HRESULT CDevicePropertyBag::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IPropertyBag) {
    *object = static_cast<IPropertyBag*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CDevicePropertyBag::AddRef() { return ++m_refs; }

ULONG CDevicePropertyBag::Release() {
  const ULONG n = --m_refs;
  if (n == 0) delete this;
  return n;
}

HRESULT CDevicePropertyBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*) {
  if (!name || !value) return E_POINTER;
  // The lookup is exact and case-sensitive.
  auto it = m_values.find(vt::WideString(name));
  if (it == m_values.end()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // Other variant types are refused before anything is allocated.
  if (value->vt != VT_EMPTY && value->vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
  BSTR text = SysAllocStringLen(it->second.data(), static_cast<UINT>(it->second.size()));
  if (!text) return E_OUTOFMEMORY;
  // The old BSTR is freed only after the new one exists, so on out of memory the variant is
  // unchanged.
  if (value->vt == VT_BSTR) SysFreeString(value->bstrVal);
  value->vt = VT_BSTR;
  value->bstrVal = text;
  return S_OK;
}

// The bag cannot be written.
HRESULT CDevicePropertyBag::Write(LPCOLESTR, VARIANT*) { return E_NOTIMPL; }

