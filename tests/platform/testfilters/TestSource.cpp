/*
 * Holds the test source's configuration, which the video and audio streams read through Config()
 * while streaming. The video pin is created with the filter, and the audio pin only on the first
 * SetAudio. SetVideo and SetAudio need a stopped filter with no connected pin, and they check this
 * under the state lock. SetFailAt, SetBuffers and SetPattern have no such check. Load parses a
 * .vttest file and passes its values through SetVideo.
 */
#include "TestSource.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>

#include "TestAudioStream.h"
#include "TestVideoStream.h"

CUnknown* CTestSource::CreateInstance(IUnknown* outer, HRESULT* phr) {
  auto* source = new (std::nothrow) CTestSource(outer, phr);
  if (!source && phr) *phr = E_OUTOFMEMORY;
  return source;
}

CTestSource::CTestSource(IUnknown* outer, HRESULT* phr) : CSource("test source", outer, CLSID_TestSource, phr) {
  m_video = new CTestVideoStream(phr, this);  // owned by the source's pin list
}

HRESULT CTestSource::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_ITestSource) return GetInterface(static_cast<ITestSource*>(this), object);
  if (riid == IID_IFileSourceFilter) return GetInterface(static_cast<IFileSourceFilter*>(this), object);
  return CSource::NonDelegatingQueryInterface(riid, object);
}

bool CTestSource::Unconnected() {
  // Any connected pin makes the filter count as connected; otherwise the filter must also be
  // stopped.
  for (int i = 0; i < GetPinCount(); ++i)
    if (GetPin(i)->IsConnected()) return false;
  return IsStopped();
}

HRESULT CTestSource::SetVideo(LONG width, LONG height, LONG frames, REFERENCE_TIME frameTime, LONG bitCount) {
  CAutoLock lock(&m_cStateLock);
  if (!Unconnected()) return VFW_E_ALREADY_CONNECTED;
  // Zero frames is allowed, which gives a stream that ends at once. Sizes are limited to 1 to
  // 8192, and the bit count to 24 or 32.
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192 || frames < 0 || frameTime <= 0 ||
      (bitCount != 24 && bitCount != 32))
    return E_INVALIDARG;
  m_config.width = width;
  m_config.height = height;
  m_config.frames = frames;
  m_config.frameTime = frameTime;
  m_config.bitCount = bitCount;
  return S_OK;
}

HRESULT CTestSource::SetAudio(LONG blocks, REFERENCE_TIME blockTime) {
  CAutoLock lock(&m_cStateLock);
  if (!Unconnected()) return VFW_E_ALREADY_CONNECTED;
  // blockTime may be at most UNITS, which is one second in 100 ns units.
  if (blocks < 0 || blockTime <= 0 || blockTime > UNITS) return E_INVALIDARG;
  m_config.audioBlocks = blocks;
  m_config.audioBlockTime = blockTime;
  // Later calls only update the configuration and reuse the existing pin.
  if (!m_audio) {
    HRESULT hr = S_OK;
    m_audio = new (std::nothrow) CTestAudioStream(&hr, this);
    if (!m_audio) return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CTestSource::SetFailAt(LONG frame) {
  // The value is not range-checked; -1, or any value that never equals a frame index, means no
  // failure.
  m_config.failAt = frame;
  return S_OK;
}

HRESULT CTestSource::SetBuffers(LONG count) {
  // Allowed buffer counts are 1 to 64.
  if (count < 1 || count > 64) return E_INVALIDARG;
  m_config.buffers = count;
  return S_OK;
}

HRESULT CTestSource::GetFramesSent(LONG* count) {
  if (!count) return E_POINTER;
  *count = m_framesSent;
  return S_OK;
}

HRESULT CTestSource::SetPattern(BOOL on) {
  m_config.pattern = on != FALSE;
  return S_OK;
}

HRESULT CTestSource::Load(LPCOLESTR file, const AM_MEDIA_TYPE*) {
  if (!file) return E_POINTER;
  std::ifstream in(vt::Utf16ToUtf8(vt::WideString(file)));
  if (!in) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  LONG width, height, frames, bitCount;
  long long frameTime;
  // The file holds five whitespace-separated numbers, for example "64 48 10 400000 24".
  if (!(in >> width >> height >> frames >> frameTime >> bitCount)) return VFW_E_INVALID_FILE_FORMAT;
  const HRESULT hr = SetVideo(width, height, frames, frameTime, bitCount);
  // A value out of range is reported as a bad file, while a connected filter's error passes
  // through unchanged. m_file changes only on success.
  if (FAILED(hr)) return hr == E_INVALIDARG ? VFW_E_INVALID_FILE_FORMAT : hr;
  m_file = vt::WideString(file);
  return S_OK;
}

HRESULT CTestSource::GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type) {
  if (!file) return E_POINTER;
  *file = static_cast<LPOLESTR>(CoTaskMemAlloc((m_file.size() + 1) * sizeof(OLECHAR)));
  if (!*file) return E_OUTOFMEMORY;
  std::memcpy(*file, m_file.c_str(), (m_file.size() + 1) * sizeof(OLECHAR));
  // The type is only zeroed, never filled in.
  if (type) std::memset(type, 0, sizeof *type);
  return S_OK;
}
