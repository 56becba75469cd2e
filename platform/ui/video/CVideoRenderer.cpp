/*
 * Renders 24-bit RGB frames into a VideoPicture shared with a CVideoWindow, a child of the owner
 * window set through IVideoWindow. The streaming thread stores each frame and posts
 * kNewPictureMessage to the window through an atomic handle, while the UI thread makes, moves,
 * shows and destroys the window. Window settings (style, position, drain, cursor) are kept in
 * fields, so a window made later, once an owner arrives, gets them. IBasicVideo reports the size
 * and frame time taken from the connection's media type, and GetCurrentImage returns the last
 * frame as a DIB.
 */
#include "CVideoRenderer.h"

#include <cstring>
#include <new>

#include "CVideoWindow.h"
#include "VideoPicture.h"
#include "WindowMessages.h"

namespace {

/// The picture header of a video type, or null.
const BITMAPINFOHEADER* HeaderOf(const CMediaType& type) {
  if (type.majortype != MEDIATYPE_Video || !type.pbFormat) return nullptr;
  // The format block is read only when it is at least as large as the header structure.
  if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER))
    return &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
  if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
    return &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
  return nullptr;
}

REFERENCE_TIME FrameTimeOf(const CMediaType& type) {
  // Only called after HeaderOf accepted the type, so pbFormat is not null here.
  if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER))
    return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
  if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
    return reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->AvgTimePerFrame;
  return 0;
}

}  // namespace

HRESULT CVideoRenderer::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return vt::Guarded([&]() -> HRESULT {
    HRESULT hr = S_OK;
    auto* renderer = new CVideoRenderer(outer, &hr);
    // The added reference keeps the renderer alive through the query; the release frees it if the
    // constructor or the query failed.
    renderer->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = renderer->NonDelegatingQueryInterface(riid, object);
    renderer->NonDelegatingRelease();
    return hr;
  });
}

CVideoRenderer::CVideoRenderer(IUnknown* outer, HRESULT* phr)
    : CBaseRenderer(CLSID_VideoRenderer, "video window renderer", outer, phr),
      m_picture(std::make_shared<vtui::VideoPicture>()),
      m_style(static_cast<LONG>(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) {
  // Frames are shown at their time, not as fast as they come.
  m_bWaitForClock = true;
}

CVideoRenderer::~CVideoRenderer() {
  DestroyVideoWindow();
}

HRESULT CVideoRenderer::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IVideoWindow) return GetInterface(static_cast<IVideoWindow*>(this), object);
  if (riid == IID_IBasicVideo) return GetInterface(static_cast<IBasicVideo*>(this), object);
  return CBaseRenderer::NonDelegatingQueryInterface(riid, object);
}

HRESULT CVideoRenderer::CheckMediaType(const CMediaType* type) {
  const BITMAPINFOHEADER* b = HeaderOf(*type);
  if (!b || type->subtype != MEDIASUBTYPE_RGB24 || b->biBitCount != 24 || b->biCompression != BI_RGB)
    return VFW_E_TYPE_NOT_ACCEPTED;
  // A negative height means a top-down picture; zero width or height, or more than 32768 either
  // way, is refused.
  if (b->biWidth <= 0 || b->biWidth > 32768 || b->biHeight == 0 || b->biHeight < -32768 || b->biHeight > 32768)
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT CVideoRenderer::SetMediaType(const CMediaType* type) {
  const BITMAPINFOHEADER* b = HeaderOf(*type);
  if (!b) return VFW_E_TYPE_NOT_ACCEPTED;
  CAutoLock lock(&m_InterfaceLock);
  m_width = b->biWidth;
  m_topDown = b->biHeight < 0;
  m_height = m_topDown ? -b->biHeight : b->biHeight;
  // Rows are padded to 4 bytes: a width of 101 is 303 bytes of pixels, giving a stride of 304.
  m_stride = static_cast<int>(DibWidthBytes(m_width, 24));
  m_frameTime = FrameTimeOf(*type);
  return S_OK;
}

HRESULT CVideoRenderer::Present(IMediaSample* sample) {
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data)) || !data) return E_POINTER;
  const LONG length = sample->GetActualDataLength();
  // The product is taken in 64 bits, so a stride of 98304 times a height of 32768 still compares
  // correctly.
  if (length < 0 || static_cast<int64_t>(length) < static_cast<int64_t>(m_stride) * m_height) return VFW_E_BUFFER_UNDERFLOW;
  if (!m_picture->Set(data, m_width, m_height, m_stride, m_topDown)) return E_OUTOFMEMORY;
  // The handle is read once; a cleared handle means there is no window, and the frame is only
  // stored.
  const HWND handle = m_windowHandle;
  if (handle && m_picture->TakeNotifyTurn() &&
      !::PostMessage(handle, CVideoWindow::kNewPictureMessage, 0, 0))
    m_picture->NotifyDone();
  return S_OK;
}

HRESULT CVideoRenderer::DoRenderSample(IMediaSample* sample) { return Present(sample); }

// Presents the first frame as it arrives, so a paused graph shows it; the result is dropped.
void CVideoRenderer::OnReceiveFirstSample(IMediaSample* sample) { Present(sample); }

HRESULT CVideoRenderer::Pause() {
  const HRESULT hr = CBaseRenderer::Pause();
  // AutoShow shows the window only once an owner is set, and only when it is hidden.
  if (SUCCEEDED(hr) && m_autoShow && !m_visible && m_owner) {
    m_visible = true;
    ApplyVisibility();
  }
  return hr;
}

bool CVideoRenderer::EnsureWindow() {
  if (m_window && m_window->GetSafeHwnd()) return true;
  CWnd* owner = CWnd::FromHandle(m_owner);
  if (!owner) return false;
  auto window = std::make_unique<CVideoWindow>(m_picture);
  RECT r = m_position;
  // An empty position gives a window of the video's size at the owner's origin.
  if (r.right <= r.left || r.bottom <= r.top) r = RECT{0, 0, m_width, m_height};
  // Always a child and always made hidden; ApplyVisibility shows it.
  const DWORD style = (static_cast<DWORD>(m_style) | WS_CHILD) & ~WS_VISIBLE;
  // A failed creation leaves m_window and the handle unchanged.
  if (!window->CreateEx(0, "VideoRenderer", "ActiveMovie Window", style, r, owner, 0)) return false;
  window->SetDrain(m_drain);
  window->HideCursor(m_cursorHidden);
  m_position = r;
  m_window = std::move(window);
  // The handle is published only after m_window holds the window, so posts go only to a window
  // that exists.
  m_windowHandle = m_window->GetSafeHwnd();
  return true;
}

void CVideoRenderer::DestroyVideoWindow() {
  // The handle is cleared before the window goes, so the streaming thread stops posting to it
  // first.
  m_windowHandle = nullptr;
  m_window.reset();
  m_picture->NotifyDone();
}

void CVideoRenderer::ApplyVisibility() {
  if (!EnsureWindow()) return;
  m_window->ShowWindow(m_visible ? SW_SHOW : SW_HIDE);
  if (m_visible) m_window->Invalidate(FALSE);
}

HRESULT CVideoRenderer::put_WindowStyle(LONG style) {
  // Only child windows here: a style without WS_CHILD is taken as one.
  m_style = static_cast<LONG>(static_cast<DWORD>(style) | WS_CHILD) & ~static_cast<LONG>(WS_VISIBLE);
  // The style is only stored: an existing window keeps its style, and the stored style applies to
  // the next window made.
  return S_OK;
}

HRESULT CVideoRenderer::get_WindowStyle(LONG* style) {
  if (!style) return E_POINTER;
  *style = m_style | (m_visible ? static_cast<LONG>(WS_VISIBLE) : 0);
  return S_OK;
}

HRESULT CVideoRenderer::put_AutoShow(LONG autoShow) {
  m_autoShow = autoShow != OAFALSE;
  return S_OK;
}

HRESULT CVideoRenderer::get_AutoShow(LONG* autoShow) {
  if (!autoShow) return E_POINTER;
  *autoShow = m_autoShow ? OATRUE : OAFALSE;
  return S_OK;
}

HRESULT CVideoRenderer::put_Visible(LONG visible) {
  return vt::Guarded([&]() -> HRESULT {
    m_visible = visible != OAFALSE;
    // m_visible stays set even on failure, so a later put_Owner shows the window.
    if (m_visible && !EnsureWindow()) return VFW_E_NOT_CONNECTED;  // no owner yet
    if (m_window) ApplyVisibility();
    return S_OK;
  });
}

HRESULT CVideoRenderer::get_Visible(LONG* visible) {
  if (!visible) return E_POINTER;
  *visible = m_visible && m_window && m_window->IsWindowVisible() ? OATRUE : OAFALSE;
  return S_OK;
}

HRESULT CVideoRenderer::put_Owner(OAHWND owner) {
  return vt::Guarded([&]() -> HRESULT {
    const HWND handle = reinterpret_cast<HWND>(owner);
    if (handle && !CWnd::FromHandle(handle)) return E_INVALIDARG;
    // The same owner with a window, or no owner before and after, changes nothing; the same owner
    // without a window gets one made again.
    if (handle == m_owner && (!handle || m_window)) return S_OK;
    // A new owner gets a new child window; without one the window goes.
    DestroyVideoWindow();
    m_owner = handle;
    if (m_owner) {
      // E_FAIL leaves the new owner set without a window; a later put_Owner with the same owner
      // tries again.
      if (!EnsureWindow()) return E_FAIL;
      if (m_visible) ApplyVisibility();
    }
    return S_OK;
  });
}

HRESULT CVideoRenderer::get_Owner(OAHWND* owner) {
  if (!owner) return E_POINTER;
  *owner = reinterpret_cast<OAHWND>(m_owner);
  return S_OK;
}

HRESULT CVideoRenderer::put_MessageDrain(OAHWND drain) {
  m_drain = reinterpret_cast<HWND>(drain);
  if (m_window) m_window->SetDrain(m_drain);
  return S_OK;
}

HRESULT CVideoRenderer::get_MessageDrain(OAHWND* drain) {
  if (!drain) return E_POINTER;
  *drain = reinterpret_cast<OAHWND>(m_drain);
  return S_OK;
}

HRESULT CVideoRenderer::SetWindowForeground(LONG focus) {
  if (!m_window) return VFW_E_NOT_CONNECTED;
  m_window->BringWindowToTop();
  if (focus != OAFALSE) m_window->SetFocus();
  return S_OK;
}

HRESULT CVideoRenderer::NotifyOwnerMessage(OAHWND, LONG, LONG_PTR, LONG_PTR) {
  // Palette and display changes mean nothing to a window that draws true colour.
  return S_OK;
}

HRESULT CVideoRenderer::SetWindowPosition(LONG left, LONG top, LONG width, LONG height) {
  if (width < 0 || height < 0) return E_INVALIDARG;
  return vt::Guarded([&]() -> HRESULT {
    // Zero width or height gives an empty rectangle, which GetWindowPosition reports as the
    // video's size at 0,0.
    m_position = RECT{left, top, left + width, top + height};
    if (m_window) m_window->MoveWindow(left, top, width, height, TRUE);
    return S_OK;
  });
}

HRESULT CVideoRenderer::GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) {
  if (!left || !top || !width || !height) return E_POINTER;
  RECT r = m_position;
  if (r.right <= r.left || r.bottom <= r.top) r = RECT{0, 0, m_width, m_height};
  *left = r.left;
  *top = r.top;
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  return S_OK;
}

HRESULT CVideoRenderer::HideCursor(LONG hide) {
  m_cursorHidden = hide != OAFALSE;
  if (m_window) m_window->HideCursor(m_cursorHidden);
  return S_OK;
}

HRESULT CVideoRenderer::get_AvgTimePerFrame(REFTIME* seconds) {
  if (!seconds) return E_POINTER;
  // AvgTimePerFrame is in 100-ns units: 333667 gives 0.0333667 seconds.
  if (!m_pInputPin || !m_pInputPin->IsConnected()) return VFW_E_NOT_CONNECTED;
  *seconds = m_frameTime / 1e7;
  return S_OK;
}

HRESULT CVideoRenderer::get_SourceWidth(LONG* width) {
  if (!width) return E_POINTER;
  if (!m_pInputPin || !m_pInputPin->IsConnected()) return VFW_E_NOT_CONNECTED;
  *width = m_width;
  return S_OK;
}

HRESULT CVideoRenderer::get_SourceHeight(LONG* height) {
  if (!height) return E_POINTER;
  if (!m_pInputPin || !m_pInputPin->IsConnected()) return VFW_E_NOT_CONNECTED;
  *height = m_height;
  return S_OK;
}

HRESULT CVideoRenderer::GetVideoSize(LONG* width, LONG* height) {
  if (!width || !height) return E_POINTER;
  if (!m_pInputPin || !m_pInputPin->IsConnected()) return VFW_E_NOT_CONNECTED;
  *width = m_width;
  *height = m_height;
  return S_OK;
}

HRESULT CVideoRenderer::GetCurrentImage(LONG* bytes, LONG* image) {
  if (!bytes) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    // The DIB is copied into a local vector, so the size checked is the size copied.
    const std::vector<uint8_t> dib = m_picture->Dib();
    if (dib.empty()) return E_UNEXPECTED;  // nothing shown yet
    // A size above 0x7FFFFFFF does not fit the LONG byte count.
    if (dib.size() > 0x7FFFFFFF) return E_OUTOFMEMORY;
    // A null image asks for the size only; the caller then calls again with a buffer of at least
    // that many bytes.
    if (!image) {
      *bytes = static_cast<LONG>(dib.size());
      return S_OK;
    }
    // A buffer that is too small is refused whole, and nothing is copied.
    if (*bytes < static_cast<LONG>(dib.size())) return E_OUTOFMEMORY;
    std::memcpy(image, dib.data(), dib.size());
    *bytes = static_cast<LONG>(dib.size());
    return S_OK;
  });
}
