/*
 * Serves a fixed list of device entries as COM monikers. Next turns the entry at the current
 * position into a new CDeviceMoniker and advances the position. Skip and Reset only move the
 * position. Clone copies the list and the position into a separate enumerator that then moves on
 * its own.
 */
#include "EnumDeviceMonikers.h"

#include <new>

HRESULT CEnumDeviceMonikers::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IEnumMoniker) {
    *object = static_cast<IEnumMoniker*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CEnumDeviceMonikers::AddRef() { return ++m_refs; }

ULONG CEnumDeviceMonikers::Release() {
  const ULONG n = --m_refs;
  if (n == 0) delete this;
  return n;
}

HRESULT CEnumDeviceMonikers::Next(ULONG count, IMoniker** monikers, ULONG* fetched) {
  if (!monikers) return E_POINTER;
  // A null fetched pointer is accepted only when exactly one moniker is asked for.
  if (count != 1 && !fetched) return E_INVALIDARG;
  ULONG n = 0;
  while (n < count && m_position < m_entries.size()) {
    monikers[n] = new (std::nothrow) CDeviceMoniker(m_entries[m_position]);
    if (!monikers[n]) break;
    ++m_position;
    ++n;
  }
  if (fetched) *fetched = n;
  // Fewer than asked, because the list ended or memory ran out, gives S_FALSE: asking for 3 with 2
  // left fetches 2.
  return n == count ? S_OK : S_FALSE;
}

HRESULT CEnumDeviceMonikers::Skip(ULONG count) {
  const size_t left = m_entries.size() - m_position;
  // The move is clamped at the end: skipping 5 with 2 left moves 2 and gives S_FALSE.
  m_position += count > left ? left : count;
  return count > left ? S_FALSE : S_OK;
}

HRESULT CEnumDeviceMonikers::Reset() {
  m_position = 0;
  return S_OK;
}

HRESULT CEnumDeviceMonikers::Clone(IEnumMoniker** copy) {
  if (!copy) return E_POINTER;
  auto* c = new (std::nothrow) CEnumDeviceMonikers(m_entries);
  if (!c) return E_OUTOFMEMORY;
  c->m_position = m_position;
  *copy = c;
  return S_OK;
}
