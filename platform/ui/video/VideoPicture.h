#pragma once
// The picture a video renderer shows, shared by the renderer's streaming thread and its
// window's thread: the latest frame as it came (bottom-up 24-bit rows, for GetCurrentImage
// and for repaints at a new size), and the same frame scaled to the window's client size
// in the window's pixel format, converted with libswscale on the streaming thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

struct SwsContext;

namespace vtui {

struct Surface;

class VideoPicture {
 public:
  VideoPicture() = default;
  ~VideoPicture();
  VideoPicture(const VideoPicture&) = delete;
  VideoPicture& operator=(const VideoPicture&) = delete;

  /// The size the scaled picture gets (the window's client size; 0 x 0: none is made).
  void SetTargetSize(int width, int height);
  /// Takes a frame of width x height: rows of stride bytes, bottom-up unless topDown.
  /// False when the frame does not fit (stride too small) or memory ran out.
  bool Set(const uint8_t* rows, int width, int height, int stride, bool topDown);
  /// True once a frame was taken.
  bool HasFrame() const;
  /// Draws the picture over the whole surface (scaled anew when the surface's size is not
  /// the target's); false without a frame.
  bool DrawInto(Surface& surface);
  /// The frame as a packed DIB: a BITMAPINFOHEADER of 40 bytes and the bottom-up rows.
  std::vector<uint8_t> Dib() const;
  int Width() const;
  int Height() const;
  /// True when the caller is to tell the window of a new picture: no word is on its way.
  bool TakeNotifyTurn() { return !m_notifyPending.exchange(true); }
  /// The window took the word (or it could not be sent): the next picture sends one again.
  void NotifyDone() { m_notifyPending = false; }

 private:
  /// Scales the stored frame to width x height 0x00RRGGBB pixels; lock held.
  bool ScaleLocked(int width, int height, uint32_t* pixels, int pixelStride);

  mutable std::mutex m_lock;
  int m_width = 0;
  int m_height = 0;
  int m_stride = 0;
  std::vector<uint8_t> m_frame;  ///< bottom-up rows of m_stride bytes
  int m_targetWidth = 0;
  int m_targetHeight = 0;
  std::vector<uint32_t> m_scaled;  ///< top-down, target size, valid when m_scaledValid
  bool m_scaledValid = false;
  SwsContext* m_scaler = nullptr;
  std::atomic<bool> m_notifyPending{false};
};

}  // namespace vtui
