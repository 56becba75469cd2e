/*
 * Holds helpers shared by the property pages: parsing a typed number, converting and freeing
 * BSTRs, reporting parameter errors and swapping in a parameter interface.
 */
#include "PropertyPageText.h"

#include <cstdint>

#include "Automation.h"
#include "MessageSink.h"

namespace pagetext {

int ParseDecimal(const std::string& text) {
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Unsigned arithmetic makes overflow wrap rather than be undefined, and "12x" yields 12.
    value = value * 10u + static_cast<uint32_t>(c - '0');
  }
  return static_cast<int>(value);
}

std::string TakeBstr(BSTR text) {
  if (!text) return std::string();
  const std::string s = vt::Utf16ToUtf8(vt::WideString(text));
  // The BSTR is freed after conversion, so the caller must not use or free it again.
  SysFreeString(text);
  return s;
}

void ShowParameterError(II_BV_Params* params, HWND owner, const std::string& title) {
  int code = 0;
  BSTR text = nullptr;
  // Without params the box shows an empty message.
  if (params) params->GetParameterError(&code, &text);
  const std::string message = TakeBstr(text);
  MessageBoxA(owner, message.c_str(), title.c_str(), MB_OK);
}

HRESULT HoldParams(IUnknown* object, II_BV_Params** held) {
  if (!object) return E_POINTER;
  II_BV_Params* params = nullptr;
  const HRESULT hr = object->QueryInterface(IID_II_BV_Params, reinterpret_cast<void**>(&params));
  if (FAILED(hr) || !params) return E_NOINTERFACE;
  // The held interface is released only after the new one is obtained, so a failed query keeps it.
  vt::SafeRelease(*held);
  *held = params;
  return S_OK;
}

}  // namespace pagetext
