/*
 * A sample is a view into an allocator's buffer, plus flags, stream and media times, and an
 * optional media type copy. Its last Release hands it to the allocator's ReleaseBuffer rather than
 * deleting it, and Reset clears its state before it is handed out again. m_dwFlags holds the
 * sample bits and also records whether the start time, the stop time and the media type are set.
 * GetProperties and SetProperties map these fields to and from a prefix of AM_SAMPLE2_PROPERTIES.
 */
#include "CMediaSample.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "CBaseAllocator.h"

namespace {

// Local names for the AM_SAMPLE_ bits kept in m_dwFlags.
constexpr DWORD kSyncPoint = AM_SAMPLE_SPLICEPOINT;
constexpr DWORD kPreroll = AM_SAMPLE_PREROLL;
constexpr DWORD kDiscontinuity = AM_SAMPLE_DATADISCONTINUITY;
constexpr DWORD kTypeChanged = AM_SAMPLE_TYPECHANGED;
constexpr DWORD kTimeValid = AM_SAMPLE_TIMEVALID;
constexpr DWORD kStopValid = AM_SAMPLE_STOPVALID;

}  // namespace

// The name is unused. The actual length starts at the full buffer length.
CMediaSample::CMediaSample(const char*, CBaseAllocator* allocator, HRESULT* phr, BYTE* buffer, LONG length)
    : m_pBuffer(buffer), m_lActual(length), m_cbBuffer(length), m_pAllocator(allocator) {
  // phr is written only on failure, so callers preset it to S_OK.
  if (phr && !allocator) *phr = E_INVALIDARG;
}

CMediaSample::~CMediaSample() { DeleteMediaType(m_pMediaType); }

HRESULT CMediaSample::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IMediaSample || riid == IID_IMediaSample2) {
    *object = static_cast<IMediaSample2*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CMediaSample::AddRef() { return static_cast<ULONG>(++m_cRef); }

ULONG CMediaSample::Release() {
  const LONG n = --m_cRef;
  // ReleaseBuffer may delete this sample, so the count is read into n first and nothing after it
  // touches members. Extra releases report 0 rather than a negative count.
  if (n == 0) m_pAllocator->ReleaseBuffer(this);  // may delete this sample
  return static_cast<ULONG>(n < 0 ? 0 : n);
}

void CMediaSample::Reset() {
  m_dwFlags = 0;
  m_dwTypeSpecificFlags = 0;
  m_dwStreamId = AM_STREAM_MEDIA;
  m_mediaTimeValid = false;
  // The actual length goes back to the whole buffer.
  m_lActual = m_cbBuffer;
  DeleteMediaType(m_pMediaType);
  m_pMediaType = nullptr;
}

HRESULT CMediaSample::SetPointer(BYTE* buffer, LONG length) {
  // A null buffer is accepted. Only a negative length is refused.
  if (length < 0) return VFW_E_BUFFER_OVERFLOW;
  m_pBuffer = buffer;
  m_cbBuffer = length;
  m_lActual = length;
  return S_OK;
}

HRESULT CMediaSample::GetPointer(BYTE** buffer) {
  if (!buffer) return E_POINTER;
  *buffer = m_pBuffer;
  return S_OK;
}

LONG CMediaSample::GetSize() { return m_cbBuffer; }

HRESULT CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
  if (!start || !stop) return E_POINTER;
  // Example: SetTime(&s, nullptr) sets only the start, so stop comes back as s + 1 with
  // VFW_S_NO_STOP_TIME.
  if (!(m_dwFlags & kTimeValid)) return VFW_E_SAMPLE_TIME_NOT_SET;
  *start = m_Start;
  if (m_dwFlags & kStopValid) {
    *stop = m_End;
    return S_OK;
  }
  *stop = m_Start + 1;
  return VFW_S_NO_STOP_TIME;
}

HRESULT CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
  if (!start) {
    // A stop without a start is refused. Two nulls clear both times.
    if (stop) return VFW_E_TIMEOUT;
    m_dwFlags &= ~(kTimeValid | kStopValid);
    return S_OK;
  }
  m_Start = *start;
  m_dwFlags |= kTimeValid;
  if (stop) {
    m_End = *stop;
    m_dwFlags |= kStopValid;
  } else {
    m_dwFlags &= ~kStopValid;
  }
  return S_OK;
}

HRESULT CMediaSample::IsSyncPoint() { return (m_dwFlags & kSyncPoint) ? S_OK : S_FALSE; }
HRESULT CMediaSample::SetSyncPoint(BOOL sync) {
  // Each setter sets or clears one bit and leaves the other bits as they are.
  m_dwFlags = sync ? (m_dwFlags | kSyncPoint) : (m_dwFlags & ~kSyncPoint);
  return S_OK;
}
HRESULT CMediaSample::IsPreroll() { return (m_dwFlags & kPreroll) ? S_OK : S_FALSE; }
HRESULT CMediaSample::SetPreroll(BOOL preroll) {
  m_dwFlags = preroll ? (m_dwFlags | kPreroll) : (m_dwFlags & ~kPreroll);
  return S_OK;
}
HRESULT CMediaSample::IsDiscontinuity() { return (m_dwFlags & kDiscontinuity) ? S_OK : S_FALSE; }
HRESULT CMediaSample::SetDiscontinuity(BOOL discontinuity) {
  m_dwFlags = discontinuity ? (m_dwFlags | kDiscontinuity) : (m_dwFlags & ~kDiscontinuity);
  return S_OK;
}

LONG CMediaSample::GetActualDataLength() { return m_lActual; }

HRESULT CMediaSample::SetActualDataLength(LONG length) {
  // Valid lengths run from 0 to the buffer size, inclusive.
  if (length < 0 || length > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
  m_lActual = length;
  return S_OK;
}

HRESULT CMediaSample::GetMediaType(AM_MEDIA_TYPE** type) {
  if (!type) return E_POINTER;
  *type = nullptr;
  // A type is reported only while the type-changed bit is set. The caller receives its own copy,
  // made by CreateMediaType.
  if (!(m_dwFlags & kTypeChanged) || !m_pMediaType) return S_FALSE;
  *type = CreateMediaType(m_pMediaType);
  return *type ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMediaSample::SetMediaType(AM_MEDIA_TYPE* type) {
  // The old type is dropped first, so a failed copy leaves no type and the bit cleared.
  DeleteMediaType(m_pMediaType);
  m_pMediaType = nullptr;
  if (!type) {
    m_dwFlags &= ~kTypeChanged;
    return S_OK;
  }
  m_pMediaType = CreateMediaType(type);
  if (!m_pMediaType) {
    m_dwFlags &= ~kTypeChanged;
    return E_OUTOFMEMORY;
  }
  m_dwFlags |= kTypeChanged;
  return S_OK;
}

HRESULT CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* stop) {
  if (!start || !stop) return E_POINTER;
  if (!m_mediaTimeValid) return VFW_E_MEDIA_TIME_NOT_SET;
  *start = m_MediaStart;
  *stop = m_MediaEnd;
  return S_OK;
}

HRESULT CMediaSample::SetMediaTime(LONGLONG* start, LONGLONG* stop) {
  // Two nulls clear the media times. Exactly one null is an error.
  if (!start && !stop) {
    m_mediaTimeValid = false;
    return S_OK;
  }
  if (!start || !stop) return E_POINTER;
  m_MediaStart = *start;
  m_MediaEnd = *stop;
  m_mediaTimeValid = true;
  return S_OK;
}

HRESULT CMediaSample::GetProperties(DWORD size, BYTE* properties) {
  if (!properties) return E_POINTER;
  AM_SAMPLE2_PROPERTIES p{};
  // cbData is how many bytes get copied out. For example, size 8 copies only the first 8 bytes of
  // the structure.
  p.cbData = std::min<DWORD>(size, sizeof p);
  p.dwTypeSpecificFlags = m_dwTypeSpecificFlags;
  p.dwSampleFlags = m_dwFlags & ~kTypeChanged;
  if (m_dwFlags & kTypeChanged) p.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
  p.lActual = m_lActual;
  p.tStart = m_Start;
  p.tStop = m_End;
  p.dwStreamId = m_dwStreamId;
  // This hands out the sample's own type, not a copy. It stays valid only while the sample keeps
  // it.
  p.pMediaType = (m_dwFlags & kTypeChanged) ? m_pMediaType : nullptr;
  p.pbBuffer = m_pBuffer;
  p.cbBuffer = m_cbBuffer;
  std::memcpy(properties, &p, p.cbData);
  return S_OK;
}

HRESULT CMediaSample::SetProperties(DWORD size, const BYTE* properties) {
  if (!properties) return E_POINTER;
  // The fields up to and including the stream id may be set; the rest are fixed.
  constexpr DWORD kSettable = offsetof(AM_SAMPLE2_PROPERTIES, pMediaType);
  // The caller must supply at least the fields before tStart.
  if (size < offsetof(AM_SAMPLE2_PROPERTIES, tStart)) return E_INVALIDARG;
  AM_SAMPLE2_PROPERTIES p{};
  // At most the settable prefix is read, so fields past it stay zero in p.
  std::memcpy(&p, properties, std::min<DWORD>(size, kSettable));
  // The cbData the caller claims must reach tStart and must not exceed the bytes actually given.
  if (p.cbData < offsetof(AM_SAMPLE2_PROPERTIES, tStart) || p.cbData > size) return E_INVALIDARG;
  if (p.lActual < 0 || p.lActual > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
  m_dwTypeSpecificFlags = p.dwTypeSpecificFlags;
  // The type-changed bit keeps the sample's own value. Only SetMediaType changes it.
  m_dwFlags = (m_dwFlags & kTypeChanged) | (p.dwSampleFlags & ~kTypeChanged);
  m_lActual = p.lActual;
  // Times are taken only when cbData covers them, that is, up to the offset of dwStreamId. The
  // stream id is taken only when cbData reaches past it.
  if (p.cbData >= offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId)) {
    m_Start = p.tStart;
    m_End = p.tStop;
  }
  if (p.cbData >= offsetof(AM_SAMPLE2_PROPERTIES, pMediaType)) m_dwStreamId = p.dwStreamId;
  return S_OK;
}
