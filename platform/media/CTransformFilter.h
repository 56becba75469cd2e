#pragma once
// A filter with one input and one output pin ("XForm In", "XForm Out") that turns each
// input sample into an output sample. Subclasses decide the types (CheckInputType,
// CheckTransform, GetMediaType), the buffers (DecideBufferSize) and the work (Transform,
// or Receive itself). Receive runs on the upstream streaming thread under the receive
// lock; Stop waits for it to end.

#include "CBaseFilter.h"
#include "CTransformInputPin.h"
#include "CTransformOutputPin.h"

class CTransformFilter : public CBaseFilter {
 public:
  CTransformFilter(const char* objectName, IUnknown* outer, REFCLSID clsid);
  ~CTransformFilter() override;

  int GetPinCount() override;
  CBasePin* GetPin(int n) override;
  HRESULT FindPin(LPCWSTR id, IPin** pin) override;
  HRESULT Stop() override;
  HRESULT Pause() override;

  // What subclasses provide
  virtual HRESULT Transform(IMediaSample* in, IMediaSample* out);
  virtual HRESULT CheckInputType(const CMediaType* type) = 0;
  virtual HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) = 0;
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
  virtual HRESULT GetMediaType(int position, CMediaType* type) = 0;

  // Hooks with default behaviour
  virtual HRESULT StartStreaming();
  virtual HRESULT StopStreaming();
  virtual HRESULT CheckConnect(PIN_DIRECTION direction, IPin* pin);
  virtual HRESULT BreakConnect(PIN_DIRECTION direction);
  virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* receivePin);
  virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* type);
  /// Default: a sample of another stream passes through; a media sample is transformed
  /// into a delivery buffer stamped like the input, then delivered.
  virtual HRESULT Receive(IMediaSample* sample);
  virtual HRESULT EndOfStream();
  virtual HRESULT BeginFlush();
  virtual HRESULT EndFlush();
  virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  /// A delivery buffer carrying the input sample's times, flags and media times.
  HRESULT InitializeOutputSample(IMediaSample* sample, IMediaSample** out);

 protected:
  friend class CTransformInputPin;
  friend class CTransformOutputPin;
  /// Creates the pins on first use; the base filter asks for them.
  bool MakePins();

  bool m_bEOSDelivered = false;
  bool m_bSampleSkipped = false;
  bool m_bQualityChanged = false;
  CCritSec m_csFilter;
  CCritSec m_csReceive;
  CTransformInputPin* m_pInput = nullptr;
  CTransformOutputPin* m_pOutput = nullptr;
};
