#pragma once
// A source filter: output pins only, each a CSourceStream with its own streaming thread.

#include <vector>

#include "CBaseFilter.h"

class CSourceStream;

class CSource : public CBaseFilter {
 public:
  CSource(const char* objectName, IUnknown* outer, REFCLSID clsid, HRESULT* phr = nullptr);
  ~CSource() override;

  int GetPinCount() override;
  CBasePin* GetPin(int n) override;

  /// Called by CSourceStream's constructor; the filter owns the pin from then on.
  HRESULT AddPin(CSourceStream* pin);
  HRESULT RemovePin(CSourceStream* pin);

  CCritSec* pStateLock() { return &m_cStateLock; }

 protected:
  CCritSec m_cStateLock;
  std::vector<CSourceStream*> m_paStreams;
};
