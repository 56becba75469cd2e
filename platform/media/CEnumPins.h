#pragma once
// Enumerators over a filter's pins and a pin's preferred media types. Each takes a
// snapshot when it is made, so a change of the filter does not invalidate it.

#include <atomic>
#include <vector>

#include "CMediaType.h"
#include "MediaInterfaces.h"

class CBaseFilter;
class CBasePin;

class CEnumPins final : public IEnumPins {
 public:
  explicit CEnumPins(CBaseFilter* filter);
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumPins** copy) override;

 private:
  CEnumPins() = default;
  ~CEnumPins();
  std::atomic<ULONG> m_refs{1};
  std::vector<IPin*> m_pins;
  size_t m_position = 0;
};

class CEnumMediaTypes final : public IEnumMediaTypes {
 public:
  explicit CEnumMediaTypes(CBasePin* pin);
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumMediaTypes** copy) override;

 private:
  CEnumMediaTypes() = default;
  ~CEnumMediaTypes() = default;
  std::atomic<ULONG> m_refs{1};
  std::vector<CMediaType> m_types;
  size_t m_position = 0;
};
