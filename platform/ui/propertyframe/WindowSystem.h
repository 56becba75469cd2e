#pragma once
// The start of the toolkit's application for a program that shows windows now and then (a
// developer tool), which must say so plainly when there is no display to show them on.

#include <string>

namespace vtui {

/// Starts the toolkit's application once (arguments it knows are taken out of argv); false
/// with the reason when no display can be reached. QT_QPA_PLATFORM, when set, chooses the
/// platform (offscreen runs without a display); for X11 the server must take the connection.
bool StartWindowSystem(int& argc, char** argv, std::string* why);

}  // namespace vtui
