#include "DcTestSupport.h"
#include "SurfaceSnapshot.h"

namespace dctest {

void SaveSnapshot(const vtui::Surface& surface, const std::string& name) {
  vtui::SaveSurfacePng(surface, std::string(VT_SNAPSHOT_DIR) + "/" + name + ".png");
}

}  // namespace dctest
