#pragma once
// What a decimal-number edit lets through, and how its text reads as a number. Kept apart
// from the control so the rules read (and test) without a window.

#include <string>

#include "UiTypes.h"

/// Whether the number edit passes a typed character on: backspace and digits always; "e" or
/// "E" once, not first and not right after a leading "-"; "." and "," once each, never
/// after the exponent (caret is the character index where it would go). Everything else,
/// the minus sign and control characters included, is refused.
bool NumberEditAccepts(UINT character, const std::string& text, int caret);

/// The edit's text as a number: read in the C locale up to the first character that does
/// not belong to it; a single "," (and no ".") is read as the decimal point, since the edit
/// lets either be typed. 0 when nothing reads.
double NumberEditValue(const std::string& text);

/// The value as the edit shows it ("%G", C locale).
std::string NumberEditText(double value);
