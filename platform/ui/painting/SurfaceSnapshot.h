#pragma once
// Pictures of drawings for a person to look at: a surface written as a PNG file.

#include <string>

#include "Surface.h"

namespace vtui {

/// Writes the surface as a PNG file, creating its folder; false when it cannot be written.
bool SaveSurfacePng(const Surface& surface, const std::string& path);

}  // namespace vtui
