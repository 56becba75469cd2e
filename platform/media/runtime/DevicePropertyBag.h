#pragma once
// The read-only property bag of a device: texts by name.

#include <atomic>
#include <map>
#include <string>

#include "ComInterfaces.h"

class CDevicePropertyBag final : public IPropertyBag {
 public:
  explicit CDevicePropertyBag(std::map<std::u16string, std::u16string> values) : m_values(std::move(values)) {}
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  /// A text as VT_BSTR (the variant must be VT_EMPTY or VT_BSTR); a missing name gives
  /// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
  HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override;
  HRESULT Write(LPCOLESTR name, VARIANT* value) override;

 private:
  ~CDevicePropertyBag() = default;
  std::atomic<ULONG> m_refs{1};
  std::map<std::u16string, std::u16string> m_values;
};
