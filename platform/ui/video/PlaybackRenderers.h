#pragma once
// The playback renderers of a program with a window.

namespace vtui {

/// Puts the window layer's video renderer (a child window of its owner) and audio renderer
/// (the sound device, silent but timed without one) in place of the media runtime's null
/// renderers, for CoCreateInstance and intelligent connect, and lends the runtime the
/// layer's PostMessage for graph events (IMediaEventEx::SetNotifyWindow). Call once at
/// start-up, before graphs are built; a program without a window does not, and keeps the
/// null renderers.
void RegisterVideoRenderers();

}  // namespace vtui
