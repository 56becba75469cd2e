#pragma once
// The video renderer of a program with a window: takes bottom-up (or top-down) 24-bit RGB,
// shows each frame at its time on the graph's clock in a child window of its owner (see
// CVideoWindow), converted to the window's size, and keeps the frame for GetCurrentImage.
// Created under the video renderer's class identifier once RegisterVideoRenderers ran.
// IVideoWindow is called on the owner's (the user interface) thread.

#include <atomic>
#include <memory>

#include "CBaseRenderer.h"

class CVideoWindow;
namespace vtui {
class VideoPicture;
}

class CVideoRenderer : public CBaseRenderer, public IVideoWindow, public IBasicVideo {
 public:
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);
  CVideoRenderer(IUnknown* outer, HRESULT* phr);
  ~CVideoRenderer() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT DoRenderSample(IMediaSample* sample) override;
  void OnReceiveFirstSample(IMediaSample* sample) override;
  /// Shows the window when the graph pauses or runs, if AutoShow is on.
  HRESULT Pause() override;

  // IVideoWindow
  HRESULT put_WindowStyle(LONG style) override;
  HRESULT get_WindowStyle(LONG* style) override;
  HRESULT put_AutoShow(LONG autoShow) override;
  HRESULT get_AutoShow(LONG* autoShow) override;
  HRESULT put_Visible(LONG visible) override;
  HRESULT get_Visible(LONG* visible) override;
  HRESULT put_Owner(OAHWND owner) override;
  HRESULT get_Owner(OAHWND* owner) override;
  HRESULT put_MessageDrain(OAHWND drain) override;
  HRESULT get_MessageDrain(OAHWND* drain) override;
  HRESULT SetWindowForeground(LONG focus) override;
  HRESULT NotifyOwnerMessage(OAHWND window, LONG message, LONG_PTR wParam, LONG_PTR lParam) override;
  HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override;
  HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) override;
  HRESULT HideCursor(LONG hide) override;
  // IBasicVideo
  HRESULT get_AvgTimePerFrame(REFTIME* seconds) override;
  HRESULT get_SourceWidth(LONG* width) override;
  HRESULT get_SourceHeight(LONG* height) override;
  HRESULT GetVideoSize(LONG* width, LONG* height) override;
  HRESULT GetCurrentImage(LONG* bytes, LONG* image) override;

 private:
  /// Takes the sample's picture and tells the window.
  HRESULT Present(IMediaSample* sample);
  /// The window as a child of the owner, made on first need; false without an owner.
  bool EnsureWindow();
  void DestroyVideoWindow();
  void ApplyVisibility();

  std::shared_ptr<vtui::VideoPicture> m_picture;
  std::unique_ptr<CVideoWindow> m_window;
  /// The window's handle for the streaming thread's posts: set once it exists, cleared
  /// before it goes (a post to a gone window is dropped).
  std::atomic<HWND> m_windowHandle{nullptr};
  HWND m_owner = nullptr;
  HWND m_drain = nullptr;
  LONG m_style;
  bool m_visible = false;
  bool m_autoShow = true;
  bool m_cursorHidden = false;
  RECT m_position{0, 0, 0, 0};  ///< in the owner's client area; empty: the video's size
  // The connection's picture (SetMediaType).
  int m_width = 0;
  int m_height = 0;
  int m_stride = 0;
  bool m_topDown = false;
  REFERENCE_TIME m_frameTime = 0;
};
