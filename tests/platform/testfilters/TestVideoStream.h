/*
 * Declares the test source filter's video output pin, which is both a CSourceStream and an
 * IMediaSeeking. As a stream it offers and checks media types, agrees buffer sizes with the
 * allocator and fills samples on the base class's streaming thread. As a seeking interface it
 * answers questions about time formats, positions, duration and rate. NonDelegatingQueryInterface,
 * together with DECLARE_IUNKNOWN, lets callers reach IMediaSeeking through the pin's own COM
 * identity.
 */
#pragma once
// The test source's video pin; it also answers for seeking (start position, duration).

#include "CSourceStream.h"
#include "TestFilters.h"

class CTestSource;

class CTestVideoStream : public CSourceStream, public IMediaSeeking {
 public:
  CTestVideoStream(HRESULT* phr, CTestSource* source);
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

  HRESULT GetCapabilities(DWORD* capabilities) override;
  HRESULT CheckCapabilities(DWORD* capabilities) override;
  HRESULT IsFormatSupported(const GUID* format) override;
  HRESULT QueryPreferredFormat(GUID* format) override;
  HRESULT GetTimeFormat(GUID* format) override;
  HRESULT IsUsingTimeFormat(const GUID* format) override;
  HRESULT SetTimeFormat(const GUID* format) override;
  HRESULT GetDuration(LONGLONG* duration) override;
  HRESULT GetStopPosition(LONGLONG* stop) override;
  HRESULT GetCurrentPosition(LONGLONG* current) override;
  HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source, const GUID* sourceFormat) override;
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
  HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
  HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
  HRESULT SetRate(double rate) override;
  HRESULT GetRate(double* rate) override;
  HRESULT GetPreroll(LONGLONG* preroll) override;

 protected:
  // CSourceStream's worker thread calls OnThreadCreate once when it starts, then calls FillBuffer
  // for each sample it delivers.
  HRESULT FillBuffer(IMediaSample* sample) override;
  HRESULT OnThreadCreate() override;

 private:
  CTestSource* m_source;
  LONG m_next = 0;
  LONG m_startFrame = 0;
};
