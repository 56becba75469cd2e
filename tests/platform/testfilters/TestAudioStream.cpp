/*
 * Supplies the test source's audio pin, which sends silent PCM blocks with time stamps.
 * GetMediaType builds the only format the pin offers, and CheckMediaType accepts only an exact
 * match of it. DecideBufferSize and FillBuffer both size a block with BlockBytes, which reads the
 * source's configured block time. FillBuffer sends audioBlocks blocks and then returns S_FALSE.
 * OnThreadCreate resets the block counter, so each streaming thread starts again at time 0.
 */
#include "TestAudioStream.h"

#include <cstring>

#include "TestSource.h"

namespace {

constexpr DWORD kRate = 48000;
constexpr WORD kChannels = 2;
constexpr WORD kBits = 16;

}  // namespace

CTestAudioStream::CTestAudioStream(HRESULT* phr, CTestSource* source)
    : CSourceStream("test audio stream", phr, source, u"Audio"), m_source(source) {}

LONG CTestAudioStream::BlockBytes() const {
  // Frames per block come from the block time in 100 ns units, and the integer division truncates.
  // With the default 200000: 200000 * 48000 / 10000000 = 960 frames, which is 960 * 2 channels * 2
  // bytes = 3840 bytes.
  const LONGLONG frames = m_source->Config().audioBlockTime * kRate / UNITS;
  return static_cast<LONG>(frames * kChannels * (kBits / 8));
}

HRESULT CTestAudioStream::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  // Only position 0 exists, so the pin offers exactly one type.
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  auto* wfx = reinterpret_cast<WAVEFORMATEX*>(type->AllocFormatBuffer(sizeof(WAVEFORMATEX)));
  if (!wfx) return E_OUTOFMEMORY;
  wfx->wFormatTag = WAVE_FORMAT_PCM;
  wfx->nChannels = kChannels;
  wfx->nSamplesPerSec = kRate;
  wfx->wBitsPerSample = kBits;
  // 2 channels * 16 bits / 8 = 4 bytes per frame, so nAvgBytesPerSec is 48000 * 4 = 192000.
  wfx->nBlockAlign = kChannels * kBits / 8;
  wfx->nAvgBytesPerSec = kRate * wfx->nBlockAlign;
  type->SetType(&MEDIATYPE_Audio);
  type->SetSubtype(&MEDIASUBTYPE_PCM);
  type->SetFormatType(&FORMAT_WaveFormatEx);
  type->SetSampleSize(wfx->nBlockAlign);
  return S_OK;
}

HRESULT CTestAudioStream::CheckMediaType(const CMediaType* type) {
  CMediaType mine;
  // The offered type is rebuilt and compared whole, so any difference in format block or subtype
  // is rejected.
  if (GetMediaType(0, &mine) != S_OK) return E_FAIL;
  return mine == *type ? S_OK : E_FAIL;
}

HRESULT CTestAudioStream::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  request->cBuffers = 4;
  request->cbBuffer = BlockBytes();
  ALLOCATOR_PROPERTIES actual;
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  // Smaller buffers than one block are refused; a lower buffer count than 4 is accepted.
  return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

HRESULT CTestAudioStream::OnThreadCreate() {
  m_next = 0;
  return S_OK;
}

HRESULT CTestAudioStream::FillBuffer(IMediaSample* sample) {
  const TestSourceConfig& c = m_source->Config();
  // With zero blocks configured the stream ends on the first call.
  if (m_next >= c.audioBlocks) return S_FALSE;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  const LONG bytes = BlockBytes();
  std::memset(data, 0, static_cast<size_t>(bytes));
  sample->SetActualDataLength(bytes);
  // Block n spans n to n+1 block times; for example, block 2 at the default is 400000 to 600000.
  REFERENCE_TIME start = m_next * c.audioBlockTime, stop = (m_next + 1) * c.audioBlockTime;
  sample->SetTime(&start, &stop);
  sample->SetSyncPoint(TRUE);
  ++m_next;
  return S_OK;
}
