#pragma once
// Window classes as the framework registers them: a name that carries a cursor and a
// background brush for the windows created with it.

#include <string>

#include "GdiTypes.h"
#include "WindowMessages.h"

/// A class name for these looks; the same looks give the same name.
LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                           HICON icon = nullptr);

namespace vtui {

/// The cursor and brush of a class name (null for names not registered here).
void ClassLook(const std::string& className, HCURSOR* cursor, HBRUSH* brush);

}  // namespace vtui
