#pragma once
// The installed test hooks as the dialogs ask for them (each empty when none is set).

#include "DialogTestHooks.h"

namespace vtui {

std::function<int(HWND, const std::string&, const std::string&, UINT)> MessageBoxHook();
std::function<bool(const BROWSEINFO&, std::string*)> FolderDialogHook();
std::function<bool(bool, std::vector<std::string>*)> FileDialogHook();
std::function<int(const std::string&)> ShellOpenHook();
/// Routes MessageBoxA through the layer's boxes; done once when the layer loads.
void InstallMessageBoxes();
/// A display the user sees (not the offscreen or minimal platforms of tests and servers), on
/// which a dialog can wait for an answer.
bool HasDisplay();

}  // namespace vtui
