#pragma once
// Test hook of the property frame: window tests drive a modal frame from inside its loop,
// without a display and without a person.

#include <functional>

class CPropertyFrame;

namespace vtui {

/// Every property frame calls the hook once it is shown, from inside its modal loop; the hook
/// may choose pages, read them and press the buttons (a frame the hook leaves open stays open).
/// An empty function removes the hook.
void SetPropertyFrameHook(std::function<void(CPropertyFrame& frame)> hook);

/// The layer's own: the hook a shown frame calls (empty when none).
const std::function<void(CPropertyFrame& frame)>& PropertyFrameHook();

}  // namespace vtui
