// CBelvantisFilter: media types and connection. The filter takes 24-bit RGB video with a
// video-info header and gives the same type, at the input frame size or at the size of the
// target window.

#include <cstdint>

#include "BitmapRows.h"
#include "CBelvantisFilter.h"

namespace {

/// The video-info header of a type whose block holds one, else null.
const VIDEOINFOHEADER* VideoInfo(const CMediaType* type) {
  if (*type->FormatType() != FORMAT_VideoInfo || !type->Format() ||
      type->FormatLength() < sizeof(VIDEOINFOHEADER))
    return nullptr;
  return reinterpret_cast<const VIDEOINFOHEADER*>(type->Format());
}

}  // namespace

bool CBelvantisFilter::IsRGB24Video(const CMediaType* type) {
  const VIDEOINFOHEADER* vih = VideoInfo(type);
  if (*type->Type() != MEDIATYPE_Video || *type->Subtype() != MEDIASUBTYPE_RGB24 || !vih ||
      vih->bmiHeader.biBitCount != 24)
    return false;
  // Bottom-up frames with pixels, whose every size fits the 32-bit fields that carry it.
  const int64_t width = vih->bmiHeader.biWidth, height = vih->bmiHeader.biHeight;
  return width > 0 && height > 0 && bitmaprows::FitsInt32(width, height);
}

HRESULT CBelvantisFilter::CheckInputType(const CMediaType* type) {
  if (!type) return E_POINTER;
  if (*type->FormatType() != FORMAT_VideoInfo) return E_INVALIDARG;
  return IsRGB24Video(type) ? S_OK : E_FAIL;
}

HRESULT CBelvantisFilter::CheckTransform(const CMediaType* in, const CMediaType* out) {
  if (!in || !out) return E_POINTER;
  if (!IsRGB24Video(in)) return E_FAIL;
  // The size is not examined (a wrong one shows at every sample), but the header must be
  // there: every frame is written through it.
  if (!VideoInfo(out)) return E_FAIL;
  if (*out->Type() == *in->Type() && *out->Subtype() == *in->Subtype() &&
      out->IsTemporalCompressed() == in->IsTemporalCompressed())
    return S_OK;
  return E_FAIL;
}

HRESULT CBelvantisFilter::GetMediaType(int position, CMediaType* type) {
  if (!type) return E_POINTER;
  if (!m_pInput || !m_pInput->IsConnected()) return E_UNEXPECTED;
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  const HRESULT hr = type->Set(m_pInput->CurrentMediaType());
  if (FAILED(hr)) return hr;
  if (*type->Type() == MEDIATYPE_Video && type->Format() && type->FormatLength() >= sizeof(VIDEOINFOHEADER)) {
    CAutoLock lock(&m_ParamsLock);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(type->Format());
    vih->rcSource = RECT{0, 0, m_OutputWidth, m_OutputHeight};
    vih->rcTarget = vih->rcSource;
    vih->bmiHeader.biWidth = m_OutputWidth;
    vih->bmiHeader.biHeight = m_OutputHeight;
    vih->bmiHeader.biSizeImage = static_cast<DWORD>(m_OutputImageSize);
    // The samples carry output frames, not input frames.
    type->lSampleSize = static_cast<ULONG>(m_OutputImageSize);
  }
  return S_OK;
}

HRESULT CBelvantisFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (!allocator || !request) return E_POINTER;
  if (!m_pInput || !m_pInput->IsConnected()) return E_UNEXPECTED;
  // The frames waiting in the output queue and the one the engine writes next; delivering
  // directly, one.
  request->cBuffers = COutputQueue::Allowed() ? kOutputQueueDepth + 1 : 1;
  request->cbBuffer = m_OutputImageSize;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  if (actual.cBuffers < 1 || actual.cbBuffer < m_OutputImageSize) return E_FAIL;
  m_State = kReadyForProcessing;
  return S_OK;
}

HRESULT CBelvantisFilter::BreakConnect(PIN_DIRECTION direction) {
  CTransformFilter::BreakConnect(direction);
  CAutoLock lock(&m_ParamsLock);
  if (direction == PINDIR_INPUT || !m_pInput || !m_pInput->IsConnected()) {
    // The window is kept for the next input; the frame size is learnt again from it.
    m_State = kNotConnected;
    m_FrameWidth = 0;
    m_FrameHeight = 0;
  } else {
    m_State = kConnectedToInput;
  }
  return S_OK;
}

HRESULT CBelvantisFilter::CompleteConnect(PIN_DIRECTION direction, IPin* receivePin) {
  HRESULT hr = CTransformFilter::CompleteConnect(direction, receivePin);
  {
    CAutoLock lock(&m_ParamsLock);
    const bool outputConnected = m_pOutput && m_pOutput->IsConnected();
    // An input that completes while the output is connected has the output connected again
    // below, with the type that follows from the new frame: until then the output size may
    // still follow it (a run with the old size would deliver nothing).
    const bool outputToReconnect = direction == PINDIR_INPUT && outputConnected;
    if ((direction == PINDIR_OUTPUT || outputConnected) && !outputToReconnect &&
        m_State < kReadyForProcessing)
      m_State = kReadyForProcessing;
    if (m_pInput && m_pInput->IsConnected()) {
      if (m_State < kConnectedToInput) {
        m_State = kConnectedToInput;
        ResetState();
      }
      if (m_FrameWidth == 0 || m_FrameHeight == 0) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(m_pInput->CurrentMediaType().Format());
        m_FrameWidth = vih->bmiHeader.biWidth;
        m_FrameHeight = vih->bmiHeader.biHeight;
        const bool inside = m_Window.right <= m_FrameWidth && m_Window.bottom <= m_FrameHeight &&
                            m_Window.right - m_Window.left > 0 && m_Window.bottom - m_Window.top > 0;
        if (!inside) m_Window = RECT{0, 0, m_FrameWidth, m_FrameHeight};
        UpdateOutputSize(m_Window.right - m_Window.left, m_Window.bottom - m_Window.top, m_ZoomFrames);
      }
    } else {
      m_State = kNotConnected;
    }
  }
  if (direction == PINDIR_INPUT && m_pOutput && m_pOutput->IsConnected()) {
    // The output type follows from the input: have it offered again. When the downstream
    // pin cannot take it, the input's connection fails with that code.
    IPin* peer = nullptr;
    if (SUCCEEDED(m_pOutput->ConnectedTo(&peer)) && peer) {
      hr = ReconnectPin(peer, nullptr);
      peer->Release();
    }
  }
  return hr;
}

RECT CBelvantisFilter::EffectiveWindow() const {
  if (m_Window.right - m_Window.left <= 0 || m_Window.bottom - m_Window.top <= 0)
    return RECT{0, 0, m_FrameWidth, m_FrameHeight};
  return m_Window;
}

int CBelvantisFilter::UpdateOutputSize(int width, int height, int zoomFrames) {
  CAutoLock lock(&m_ParamsLock);
  // A window without width or height stands for the whole frame, as zooming does.
  if (ZoomsUp(zoomFrames) || width <= 0 || height <= 0) {
    width = m_FrameWidth;
    height = m_FrameHeight;
  }
  if ((width != m_OutputWidth || height != m_OutputHeight) && m_State > kConnectedToInput) {
    RecordError(85);
    return 0;
  }
  m_OutputWidth = width;
  m_OutputHeight = height;
  m_OutputImageSize = static_cast<int>((3 * int64_t{width} + width % 4) * height);
  return 1;
}
