/*
 * Answers DllGetVersion with the common-controls version the layer stands in for, and finds the
 * path of the layer's own library.
 */
#include "UiVersion.h"

namespace vtui {

extern const int kLayerRevision = 1;

std::string LayerModulePath() {
  // kLayerRevision lives in this library, so its address identifies the module.
  return vt::ModuleFileName(vt::ModuleOfAddress(&kLayerRevision));
}

}  // namespace vtui

extern "C" HRESULT DllGetVersion(DLLVERSIONINFO* info) {
  if (!info || info->cbSize < sizeof(DLLVERSIONINFO)) return E_INVALIDARG;
  info->dwMajorVersion = vtui::kCommonControlsMajor;
  info->dwMinorVersion = vtui::kCommonControlsMinor;
  info->dwBuildNumber = static_cast<DWORD>(vtui::kLayerRevision);
  info->dwPlatformID = 2;  // DLLVER_PLATFORM_NT
  return S_OK;
}
