#pragma once
// A window placement as the kit's dialogs keep it in the registry: ten numbers separated by
// commas (flags, show command, minimised x and y, maximised x and y, normal left, top, right
// and bottom).

#include <string>

#include "CWnd.h"

/// The text of a placement.
std::string FormatWindowPlacement(const WINDOWPLACEMENT& placement);
/// Reads exactly ten numbers and nothing after them into the ten fields of placement (its
/// length stays); a missing, extra or out-of-range number, or anything else in the text,
/// gives false and leaves placement untouched.
bool ParseWindowPlacement(const std::string& text, WINDOWPLACEMENT* placement);
