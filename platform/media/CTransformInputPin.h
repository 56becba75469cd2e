/*
 * Declares CBaseInputPin overrides that route connection, type and streaming calls to a
 * CTransformFilter. It exposes the negotiated input type so the filter and the output pin can test
 * transforms against it.
 */
#pragma once
// Input pin of a CTransformFilter: hands every connection step and sample to the filter.

#include "CBaseInputPin.h"

class CTransformFilter;

class CTransformInputPin : public CBaseInputPin {
 public:
  CTransformInputPin(const char* objectName, CTransformFilter* filter, HRESULT* phr, LPCWSTR name);

  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
  HRESULT QueryId(LPWSTR* id) override;

  // Returns the base pin's m_mt by reference, so the caller sees later type changes.
  const CMediaType& CurrentMediaType() const { return m_mt; }

 protected:
  CTransformFilter* m_pTransformFilter;
};
