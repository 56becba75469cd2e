#pragma once
// Texts with a blank to fill, as the window texts of a language module carry them ("%.2f%%
// Completed of ", "The File %s already exists."). The module is outside text: only the
// conversions the texts use are filled in, and nothing else in it is read as one.

#include <string>

/// The format with "%s" replaced by text, "%f" or "%.Nf" (N up to 9) by number with that
/// many decimals (6 without), "%%" by "%"; any other '%' stays as it stands.
std::string FormatResourceText(const std::string& format, const std::string& text, double number);
