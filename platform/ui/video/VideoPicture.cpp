/*
 * Keeps the latest frame as packed bottom-up 24-bit rows and, once a target size is known, a
 * scaled 32-bit copy for the window. Set copies and scales on the producer's thread, so that a
 * paint at the target size only copies. DrawInto reuses that copy when the surface matches the
 * target and otherwise scales on the caller's thread. SetTargetSize only invalidates the copy; the
 * next Set rebuilds it. The frame, the scaled copy and the single cached libswscale context are
 * touched only under m_lock.
 */
#include "VideoPicture.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <new>

#include "MediaTypes.h"
#include "Surface.h"

namespace vtui {

VideoPicture::~VideoPicture() { sws_freeContext(m_scaler); }

void VideoPicture::SetTargetSize(int width, int height) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Negative sizes clamp to 0, and a 0 in either dimension stops Set from making a scaled copy.
  width = std::max(0, width);
  height = std::max(0, height);
  // An unchanged size keeps the scaled copy valid, so repeated WM_SIZE messages at one size cost
  // nothing.
  if (width == m_targetWidth && height == m_targetHeight) return;
  m_targetWidth = width;
  m_targetHeight = height;
  m_scaledValid = false;
}

bool VideoPicture::Set(const uint8_t* rows, int width, int height, int stride, bool topDown) {
  // The 32768 cap keeps width * 3 and the row offsets within int arithmetic.
  if (!rows || width <= 0 || height <= 0 || width > 32768 || height > 32768) return false;
  // packed is the row size DibWidthBytes gives for 24-bit pixels; any bytes past width * 3 in each
  // row are zeroed below.
  const int packed = static_cast<int>(DibWidthBytes(width, 24));
  // Each source row must hold width * 3 bytes: a frame 10 pixels wide needs a stride of at least
  // 30.
  if (stride < width * 3) return false;
  std::lock_guard<std::mutex> guard(m_lock);
  try {
    m_frame.resize(static_cast<size_t>(packed) * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int y = 0; y < height; ++y) {
    // Stored bottom-up as the renderer's DIB has it.
    const uint8_t* from = rows + static_cast<size_t>(topDown ? height - 1 - y : y) * static_cast<size_t>(stride);
    // For a top-down source, stored row 0 comes from source row height - 1, so m_frame is always
    // bottom-up.
    uint8_t* to = m_frame.data() + static_cast<size_t>(y) * static_cast<size_t>(packed);
    std::memcpy(to, from, static_cast<size_t>(width) * 3);
    std::memset(to + width * 3, 0, static_cast<size_t>(packed - width * 3));
  }
  m_width = width;
  m_height = height;
  m_stride = packed;
  m_scaledValid = false;
  if (m_targetWidth > 0 && m_targetHeight > 0) {
    try {
      m_scaled.resize(static_cast<size_t>(m_targetWidth) * static_cast<size_t>(m_targetHeight));
    } catch (const std::bad_alloc&) {
      return false;
    }
    // The scaled copy is top-down, exactly target-sized and tightly packed, so its pixel stride
    // equals the target width.
    m_scaledValid = ScaleLocked(m_targetWidth, m_targetHeight, m_scaled.data(), m_targetWidth);
  }
  return true;
}

bool VideoPicture::ScaleLocked(int width, int height, uint32_t* pixels, int pixelStride) {
  if (m_frame.empty() || width <= 0 || height <= 0) return false;
  // The cached context is reused while the sizes and formats stay the same; when either size
  // changes, libswscale frees it and makes a new one.
  m_scaler = sws_getCachedContext(m_scaler, m_width, m_height, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_BGR0,
                                  SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!m_scaler) return false;
  // The last stored row is the top one: read upwards with a negative stride.
  const uint8_t* source[4] = {m_frame.data() + static_cast<size_t>(m_height - 1) * static_cast<size_t>(m_stride),
                              nullptr, nullptr, nullptr};
  const int sourceStride[4] = {-m_stride, 0, 0, 0};
  // BGR0 bytes are 0x00RRGGBB pixels on a little-endian machine, the surface's format.
  uint8_t* target[4] = {reinterpret_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
  const int targetStride[4] = {pixelStride * 4, 0, 0, 0};
  // sws_scale answers the number of output rows written, so anything but the full height counts as
  // failure.
  if (sws_scale(m_scaler, source, sourceStride, 0, m_height, target, targetStride) != height) return false;
  // libswscale fills the fourth byte with 0xFF; the surface's pixels keep it 0 (colours
  // compare whole).
  for (int y = 0; y < height; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(pixelStride);
    for (int x = 0; x < width; ++x) row[x] &= 0x00FFFFFFu;
  }
  return true;
}

bool VideoPicture::HasFrame() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return !m_frame.empty();
}

bool VideoPicture::DrawInto(Surface& surface) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_frame.empty() || surface.width <= 0 || surface.height <= 0) return false;
  const size_t count = static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height);
  if (surface.pixels.size() < count) return false;
  // Only a surface of exactly the target size can take the copy: with a target of 640 x 480 and a
  // surface of 800 x 600, the frame is scaled again straight into the surface.
  if (m_scaledValid && surface.width == m_targetWidth && surface.height == m_targetHeight) {
    std::copy_n(m_scaled.data(), count, surface.pixels.data());
    return true;
  }
  // The result goes straight into the surface, with a stride of one surface row.
  return ScaleLocked(surface.width, surface.height, surface.pixels.data(), surface.width);
}

std::vector<uint8_t> VideoPicture::Dib() const {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_frame.empty()) return {};
  // The rows follow the header directly. A positive biHeight marks them bottom-up, which matches
  // m_frame's order, so they are copied as they are.
  std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + m_frame.size());
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = m_width;
  header.biHeight = m_height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(m_frame.size());
  std::memcpy(dib.data(), &header, sizeof header);
  std::memcpy(dib.data() + sizeof header, m_frame.data(), m_frame.size());
  return dib;
}

int VideoPicture::Width() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_width;
}

int VideoPicture::Height() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_height;
}

}  // namespace vtui
