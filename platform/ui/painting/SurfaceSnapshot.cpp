/*
 * Writes a Surface to a PNG file, copying each pixel into a toolkit image with its alpha forced to
 * opaque.
 */
#include "SurfaceSnapshot.h"

#include <QImage>
#include <filesystem>

namespace vtui {

bool SaveSurfacePng(const Surface& surface, const std::string& path) {
  // Rejects an empty surface, and any whose buffer length is not width × height; a 4 × 3 surface
  // needs exactly 12 pixels.
  if (surface.width <= 0 || surface.height <= 0 ||
      surface.pixels.size() != static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height))
    return false;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  QImage image(surface.width, surface.height, QImage::Format_RGB32);
  for (int y = 0; y < surface.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < surface.width; ++x) row[x] = 0xFF000000u | surface.Row(y)[x];
  }
  return image.save(QString::fromStdString(path), "PNG");
}

}  // namespace vtui
