#pragma once
// The field assembler of the interlaced route: pairs of consecutive bottom-up 24-bit RGB
// fields become frames twice as high at half the rate; by the field order the first field
// of a pair holds the top rows (top field first) or the bottom ones. A field left alone at
// the end of the stream becomes a frame of its own, its rows doubled.

#include <vector>

#include "CTransformFilter.h"
#include "SystemFilters.h"

class CFieldAssembler : public CTransformFilter, public ITarvelleAssembler {
 public:
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);
  explicit CFieldAssembler(IUnknown* outer);
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  HRESULT CheckInputType(const CMediaType* type) override;
  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
  HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* receivePin) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT StartStreaming() override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT EndFlush() override;

  HRESULT GetFieldSettings(int* fieldOrder, int* reserved) override;
  HRESULT SetFieldSettings(int fieldOrder, int reserved) override;

 private:
  /// Builds and delivers a frame of the held field and second (the held one again when null).
  HRESULT DeliverFrame(const BYTE* second, REFERENCE_TIME stop);

  int m_fieldOrder = kTopFieldFirst;
  std::vector<BYTE> m_held;
  bool m_haveHeld = false;
  REFERENCE_TIME m_heldStart = 0;
  REFERENCE_TIME m_heldStop = 0;
  bool m_heldTimeValid = false;
};
