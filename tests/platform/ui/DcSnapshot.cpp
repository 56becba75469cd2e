#include <QImage>
#include <filesystem>

#include "DcTestSupport.h"

namespace dctest {

void SaveSnapshot(const vtui::Surface& surface, const std::string& name) {
  const std::filesystem::path folder(VT_SNAPSHOT_DIR);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  QImage image(surface.width, surface.height, QImage::Format_RGB32);
  for (int y = 0; y < surface.height; ++y)
    for (int x = 0; x < surface.width; ++x) image.setPixel(x, y, 0xFF000000u | surface.Row(y)[x]);
  image.save(QString::fromStdString((folder / (name + ".png")).string()));
}

}  // namespace dctest
