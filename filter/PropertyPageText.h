#pragma once
// What the filter's property pages share: numbers typed into their edits, the filter's BSTRs
// shown as texts, the box that reports a refused apply, and taking hold of the filter's parameters.

#include <string>

#include "BelvantisInterfaces.h"
#include "WinTypes.h"

namespace pagetext {

/// The leading decimal digits of text as a number: no sign, no blanks, empty gives 0. More
/// digits than 32 bits hold wrap around, as the edit's number always did.
int ParseDecimal(const std::string& text);

/// The text of a BSTR the caller owns, which is freed.
std::string TakeBstr(BSTR text);

/// Shows the filter's last parameter error in a box captioned with the page's title.
void ShowParameterError(II_BV_Params* params, HWND owner, const std::string& title);

/// Asks object for its parameters and, when it has them, puts them in place of those held:
/// E_POINTER without an object, E_NOINTERFACE without the interface (the held one stays).
HRESULT HoldParams(IUnknown* object, II_BV_Params** held);

}  // namespace pagetext
