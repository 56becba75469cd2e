/*
 * Makes the window layer's video and audio renderers the classes created for the standard renderer
 * identifiers. It also hands the runtime a poster that treats its OAHWND as an HWND and calls
 * PostMessage.
 */
#include "PlaybackRenderers.h"

#include "CAudioRenderer.h"
#include "CVideoRenderer.h"
#include "CWnd.h"
#include "MediaBuiltins.h"

namespace vtui {

namespace {

BOOL PostToWindow(OAHWND window, UINT message, uintptr_t wParam, intptr_t lParam) {
  return ::PostMessage(reinterpret_cast<HWND>(window), message, wParam, lParam);
}

}  // namespace

void RegisterVideoRenderers() {
  vt::ReplaceBuiltinClass(CLSID_VideoRenderer, &CVideoRenderer::CreateInstance);
  vt::ReplaceBuiltinClass(CLSID_DSoundRender, &CAudioRenderer::CreateInstance);
  vt::SetNotifyWindowPoster(&PostToWindow);
}

}  // namespace vtui
