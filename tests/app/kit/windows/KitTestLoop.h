#pragma once
// The window kit tests' event loop, without the toolkit's headers.

namespace kittest {

/// Delivers what was posted until the queue is empty.
void DeliverPosted();

}  // namespace kittest
