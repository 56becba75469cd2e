#pragma once
// The window layer's version, which it also answers in the place of the common-controls
// library: programs written for Windows check that library's version before they start.

#include <string>

#include "Module.h"

namespace vtui {

/// The layer's interface revision, for the programs that load it.
extern const int kLayerRevision;
/// The version the layer answers through DllGetVersion: it answers the messages and
/// notifications of the common controls of that version that the programs use.
constexpr DWORD kCommonControlsMajor = 6;
constexpr DWORD kCommonControlsMinor = 0;
/// The path of the layer's own shared library.
std::string LayerModulePath();

}  // namespace vtui

/// Fills in the layer's version (kCommonControlsMajor.kCommonControlsMinor); E_INVALIDARG
/// for a null record or one whose cbSize is too small.
extern "C" HRESULT DllGetVersion(DLLVERSIONINFO* info);
