/*
 * Reference-counted enumerator that owns its entries by value; the count starts at 1 for the
 * creator, and the private destructor leaves Release as the only way to end it.
 */
#pragma once
// Enumerator over the devices of one category.

#include <atomic>
#include <vector>

#include "DeviceMoniker.h"

class CEnumDeviceMonikers final : public IEnumMoniker {
 public:
  explicit CEnumDeviceMonikers(std::vector<vt::DeviceEntry> entries) : m_entries(std::move(entries)) {}
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Next(ULONG count, IMoniker** monikers, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumMoniker** copy) override;

 private:
  ~CEnumDeviceMonikers() = default;
  std::atomic<ULONG> m_refs{1};
  std::vector<vt::DeviceEntry> m_entries;
  // Index of the next entry Next hands out, kept within 0..m_entries.size().
  size_t m_position = 0;
};
